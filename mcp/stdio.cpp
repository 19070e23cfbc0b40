#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mcp/mcp.h"
#include "protocol/protocol.h"
#include "text/text.h"

namespace deskhand::mcp {

namespace {

// Progress is measured in real time whatever the desktop: it is there to keep the client, which
// waits in real time, from giving up on a call that is still working.
constexpr auto kProgressEvery = std::chrono::seconds(1);

// What the reader needs to know of a message before it is served.
struct Incoming {
  std::string line;
  Json id;             // null for notifications and unreadable messages
  Json progressToken;  // null when the client asked for no progress
};

Incoming classify(std::string line) {
  Incoming in{std::move(line), nullptr, nullptr};
  const Json message = Json::parse(text::validUtf8(in.line), nullptr, false);
  if (!message.is_object()) return in;
  if (const auto id = message.find("id"); id != message.end()) in.id = *id;
  const Json* params = message.contains("params") ? &message["params"] : nullptr;
  if (params && params->is_object() && message.value("method", "") == "tools/call") {
    const auto meta = params->find("_meta");
    if (meta != params->end() && meta->is_object())
      in.progressToken = meta->value("progressToken", Json());
  }
  return in;
}

// The id a notifications/cancelled names; null for any other message.
Json cancelledRequest(std::string_view line) {
  const Json message = Json::parse(text::validUtf8(line), nullptr, false);
  if (!message.is_object() || message.contains("id") ||
      message.value("method", "") != "notifications/cancelled") {
    return nullptr;
  }
  const auto params = message.find("params");
  return params != message.end() && params->is_object() ? params->value("requestId", Json())
                                                        : Json();
}

// Reads messages on the reading thread and serves them one at a time, in order, on the main
// thread, so that the reader stays free to take a cancellation while a call runs. A third
// thread hands each message over and, while a call that asked for progress runs, reports it
// about once a second.
class Conversation {
 public:
  explicit Conversation(Platform& os) : os_(os), session_(os) {}

  void serve() {
    std::thread dispatcher([this] { dispatch(); });
    protocol::readLines(
        os_, [this](std::string_view line, bool endedByLineFeed) { take(line, endedByLineFeed); },
        [this, &dispatcher] {
          {
            std::lock_guard lock(mutex_);
            ended_ = true;
          }
          changed_.notify_all();
          dispatcher.join();
        });
  }

 private:
  void take(std::string_view line, bool endedByLineFeed) {
    // Only a carriage return that came before the line feed belongs to the terminator.
    if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
    const Json cancelled = cancelledRequest(line);
    std::lock_guard lock(mutex_);
    if (!cancelled.is_null()) {
      // Only requests still waiting or running can be cancelled; anything else is forgotten.
      if (isWaitingOrRunning(cancelled)) cancelled_.push_back(cancelled);
    } else {
      waiting_.push_back(classify(std::string(line)));
    }
    changed_.notify_all();
  }

  bool isWaitingOrRunning(const Json& id) const {
    if (running_ && *running_ == id) return true;
    for (const Incoming& in : waiting_) {
      if (in.id == id) return true;
    }
    return false;
  }

  bool isCancelled(const Json& id) const {
    for (const Json& cancelled : cancelled_) {
      if (cancelled == id) return true;
    }
    return false;
  }

  void forgetCancellation(const Json& id) { std::erase(cancelled_, id); }

  void dispatch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return ended_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      Incoming in = std::move(waiting_.front());
      waiting_.pop_front();
      // A request cancelled before its turn is never served, as the protocol asks.
      if (!in.id.is_null() && isCancelled(in.id)) {
        forgetCancellation(in.id);
        continue;
      }
      running_ = in.id;
      bool done = false;
      os_.mainLoop.runAsync([this, &in, &done] { serveOne(in, done); });
      const auto started = std::chrono::steady_clock::now();
      for (int reported = 1; !changed_.wait_for(lock, kProgressEvery, [&] { return done; });
           ++reported) {
        if (!in.progressToken.is_null() && !isCancelled(in.id)) {
          reportProgress(in.progressToken, reported, started);
        }
      }
      forgetCancellation(in.id);
      running_.reset();
    }
  }

  // Runs on the main thread. The answer and the progress reports share the lock, so that no
  // report follows the answer.
  void serveOne(const Incoming& in, bool& done) {
    // A cancelled wait stops at its next wake-up; other calls run to their end.
    const auto answer = session_.receive(in.line, [this, &in] {
      std::lock_guard lock(mutex_);
      return in.id.is_null() || !isCancelled(in.id);
    });
    std::lock_guard lock(mutex_);
    // The protocol asks that a cancelled request get no answer.
    if (answer && !(!in.id.is_null() && isCancelled(in.id))) {
      // Text that is not valid UTF-8 goes out with U+FFFD rather than not at all.
      protocol::writeLine(os_, answer->dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    done = true;
    changed_.notify_all();
  }

  void reportProgress(const Json& token, int reported,
                      std::chrono::steady_clock::time_point started) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    const Json note = {{"jsonrpc", "2.0"},
                       {"method", "notifications/progress"},
                       {"params",
                        {{"progressToken", token},
                         {"progress", reported},
                         {"message", "still working after " + std::to_string(seconds) + " s"}}}};
    protocol::writeLine(os_, note.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

  Platform& os_;
  Session session_;  // used on the main thread only
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Incoming> waiting_;
  std::optional<Json> running_;
  std::vector<Json> cancelled_;  // of requests waiting or running
  bool ended_ = false;
};

}  // namespace

void serve(Platform& os) { Conversation(os).serve(); }

}  // namespace deskhand::mcp
