// "type" and the user's clipboard (X's CLIPBOARD, or the Wayland compositor's): whatever another
// program copied is there again afterwards, byte for byte, however large and however many
// targets it has; a copy made during the paste wins; and what the agent put back outlives the
// agent, however it ends, through the clipboard manager or the keeper. The other program is
// xclip or the project's peer on X, wl-copy and wl-paste on Wayland, and under GNOME (whose
// Mutter offers no data control) tests/live/mutter_clipboard.py.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/live/live_application.h"
#include "tests/live/live_support.h"
#include "tests/support/child_process.h"

namespace deskhand::live {
namespace {

// The clipboard's bytes for one target ("" when it has none).
std::string clipboardBytes(const std::string& target) {
  if (gnomeSession()) {
    testing::ChildProcess process(DESKHAND_MUTTER_CLIPBOARD, {"paste", target});
    std::string out = process.readRest(std::chrono::seconds(20));
    process.wait();
    return out;
  }
  const bool wayland = waylandSession();
  testing::ChildProcess process(
      wayland ? "/usr/bin/wl-paste" : "/usr/bin/xclip",
      wayland ? std::vector<std::string>{"--no-newline", "--type", target}
              : std::vector<std::string>{"-selection", "clipboard", "-o", "-t", target});
  std::string out = process.readRest(std::chrono::seconds(20));
  process.wait();
  return out;
}

// What the session's clipboard calls UTF-8 text.
std::string textTarget() { return waylandSession() ? "text/plain;charset=utf-8" : "UTF8_STRING"; }

std::vector<std::string> clipboardTargets() {
  std::string listed;
  if (gnomeSession()) {
    testing::ChildProcess process(DESKHAND_MUTTER_CLIPBOARD, {"list"});
    listed = process.readRest(std::chrono::seconds(20));
    process.wait();
  } else if (waylandSession()) {
    testing::ChildProcess process("/usr/bin/wl-paste", {"--list-types"});
    listed = process.readRest(std::chrono::seconds(20));
    process.wait();
  } else {
    listed = clipboardBytes("TARGETS");
  }
  std::istringstream lines(listed);
  std::vector<std::string> targets;
  for (std::string line; std::getline(lines, line);) targets.push_back(line);
  return targets;
}

bool offers(const std::string& target) {
  std::vector<std::string> targets = clipboardTargets();
  return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// Another program owning the clipboard with one target (xclip, or wl-copy); it ends by itself
// once it loses the clipboard. Ready once the clipboard gives these bytes, which no earlier test
// has put there.
class CopiedElsewhere {
 public:
  CopiedElsewhere(const std::string& target, const std::string& bytes)
      : file_(testing::writeTempFile("copied", bytes)), copier_(argv(target, file_)) {
    for (int i = 0; i < 100 && !ready_; ++i) {
      ready_ = clipboardBytes(target) == bytes;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool ready() const { return ready_; }

 private:
  static std::vector<std::string> argv(const std::string& target, const std::string& file) {
    if (gnomeSession()) return {DESKHAND_MUTTER_CLIPBOARD, "copy", target + "=" + file};
    if (!waylandSession()) {
      return {"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", file};
    }
    // wl-copy reads what it offers from its standard input; in the foreground it stays this
    // process, which the test ends.
    return {"/bin/sh", "-c", "exec wl-copy --foreground --type \"$0\" < \"$1\"", target, file};
  }
  std::string file_;
  RunningApplication copier_;
  bool ready_ = false;
};

// The project's clipboard peer (an X client) in one of its modes, once it says "ready".
class Peer {
 public:
  Peer(const std::string& mode, const std::vector<std::pair<std::string, std::string>>& offer)
      : process_(DESKHAND_CLIPBOARD_PEER, arguments(mode, offer)) {
    ready_ = process_.readLine(std::chrono::seconds(10)) == "ready";
  }
  bool ready() const { return ready_; }
  std::optional<std::string> nextLine() { return process_.readLine(std::chrono::seconds(10)); }

 private:
  static std::vector<std::string> arguments(
      const std::string& mode, const std::vector<std::pair<std::string, std::string>>& offer) {
    std::vector<std::string> args{mode};
    for (const auto& [target, bytes] : offer) {
      args.push_back(target + "=" + testing::writeTempFile("offered", bytes));
    }
    return args;
  }
  testing::ChildProcess process_;
  bool ready_ = false;
};

// Another client offering several types at once: the project's X peer, or under GNOME the
// remote-desktop peer. Ready once the clipboard gives the last type's bytes.
class OfferedElsewhere {
 public:
  explicit OfferedElsewhere(const std::vector<std::pair<std::string, std::string>>& offer) {
    if (!gnomeSession()) {
      peer_.emplace("offer", offer);
      ready_ = peer_->ready();
      return;
    }
    std::vector<std::string> argv{DESKHAND_MUTTER_CLIPBOARD, "copy"};
    for (const auto& [target, bytes] : offer) {
      argv.push_back(target + "=" + testing::writeTempFile("offered", bytes));
    }
    copier_.emplace(argv);
    for (int i = 0; i < 100 && !ready_; ++i) {
      ready_ = clipboardBytes(offer.back().first) == offer.back().second;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool ready() const { return ready_; }

 private:
  std::optional<Peer> peer_;
  std::optional<RunningApplication> copier_;
  bool ready_ = false;
};

// Another client copying the moment the clipboard holds what the agent pastes (the X peer's
// copy-during-paste, where wl-copy is the other client).
class CopyWhenHeld {
 public:
  CopyWhenHeld(const std::string& held, const std::string& copied)
      : watcher_([this, held, copied] {
          for (int i = 0; i < 1000; ++i) {
            if (clipboardBytes(textTarget()) == held) {
              copy_.emplace(textTarget(), copied);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~CopyWhenHeld() {
    if (watcher_.joinable()) watcher_.join();
  }
  // Whether the clipboard held the pasted text, and then showed the copy made.
  bool copied() {
    if (watcher_.joinable()) watcher_.join();
    return copy_ && copy_->ready();
  }

 private:
  std::optional<CopiedElsewhere> copy_;
  std::thread watcher_;
};

std::string randomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// "type" into the fixture's empty Search field, which shows what was pasted.
class LiveClipboard : public LiveApplication<FixtureApp> {
 protected:
  void SetUp() override {
    LiveApplication::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Json search = recordWith(elements(), "AXTextField", "Search");
    ASSERT_TRUE(search.is_object()) << elements().dump();
    Json point = centre(search);
    ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
    emptyField();
  }
  static void emptyField() {
    ask({{"cmd", "key"}, {"keys", "cmd+a"}});
    ask({{"cmd", "key"}, {"keys", "delete"}});
    ASSERT_EQ(field(), "");
  }
  static Json type(const std::string& text) { return ask({{"cmd", "type"}, {"text", text}}); }
  // The Search field's text, read through accessibility.
  static std::string field() {
    return recordWith(elements(), "AXTextField", "Search").value("value", "<no Search field>");
  }
};

TEST_F(LiveClipboard, TextCopiedElsewhereIsBackAfterOneTypeAndAfterThree) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
  };
  for (const Case& c :
       {Case{"one", {"你好 world"}}, Case{"three in a row", {"one", "two", "three"}}}) {
    SCOPED_TRACE(c.name);
    emptyField();
    const std::string before = std::string("copied before ") + c.name;
    CopiedElsewhere copied(textTarget(), before);
    ASSERT_TRUE(copied.ready());
    std::string expected;
    for (const std::string& text : c.typed) {
      EXPECT_EQ(type(text)["ok"], true) << text;
      expected += text;
    }
    EXPECT_EQ(field(), expected);
    EXPECT_EQ(clipboardBytes(textTarget()), before);
  }
}

TEST_F(LiveClipboard, FiveMegabyteImageIsBackByteForByte) {
  const std::string image = randomBytes(5 * 1024 * 1024);
  CopiedElsewhere copied("image/png", image);
  ASSERT_TRUE(copied.ready());
  type("over an image");
  EXPECT_EQ(field(), "over an image");
  const std::string after = clipboardBytes("image/png");
  EXPECT_EQ(after.size(), image.size());
  EXPECT_TRUE(after == image) << "the restored image differs";
}

TEST_F(LiveClipboard, EveryTargetIsBackWithTheSameBytes) {
  const bool gnome = gnomeSession();
  if (waylandSession() && !gnome) {
    GTEST_SKIP() << "wl-copy offers one type; the peer offering several is an X client";
  }
  const std::vector<std::pair<std::string, std::string>> offered{
      {gnome ? "text/plain;charset=utf-8" : "UTF8_STRING", "plain text"},
      {"text/html", "<b>rich</b> text"},
      {"application/x-deskhand-test", std::string("\0\1\2binary\xff", 10)},
  };
  OfferedElsewhere peer(offered);
  ASSERT_TRUE(peer.ready());
  type("over several targets");
  EXPECT_EQ(field(), "over several targets");
  for (const auto& [target, bytes] : offered) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(offers(target));
    EXPECT_EQ(clipboardBytes(target), bytes);
  }
}

TEST_F(LiveClipboard, CopyMadeDuringThePasteSurvives) {
  CopiedElsewhere copied(textTarget(), "copied before the paste");
  ASSERT_TRUE(copied.ready());
  // The copy comes while the agent holds the clipboard, well inside the paste's wait: the peer
  // copies 100 ms after the agent took it; wl-copy as soon as wl-paste sees the pasted text.
  // Whether the field got "pasted" or the copy depends on when the toolkit asks, so it is not
  // checked.
  if (gnomeSession()) {
    // A peer started afresh for every look would miss the paste's third of a second.
    testing::ChildProcess later(
        DESKHAND_MUTTER_CLIPBOARD,
        {"copy-when", "pasted",
         textTarget() + "=" + testing::writeTempFile("copied", "copied during the paste")});
    ASSERT_EQ(later.readLine(std::chrono::seconds(10)), "ready");
    type("pasted");
    EXPECT_EQ(clipboardBytes(textTarget()), "copied during the paste");
    return;
  }
  if (waylandSession()) {
    CopyWhenHeld later("pasted", "copied during the paste");
    type("pasted");
    ASSERT_TRUE(later.copied()) << "the clipboard never held the pasted text";
    EXPECT_EQ(clipboardBytes(textTarget()), "copied during the paste");
    return;
  }
  Peer later("copy-during-paste", {{"UTF8_STRING", "copied during the paste"}});
  ASSERT_TRUE(later.ready());
  type("pasted");
  EXPECT_EQ(clipboardBytes("UTF8_STRING"), "copied during the paste");
}

// With no clipboard manager, whatever was copied before is still there once the agent has
// ended, though the program that copied it lost the clipboard to the agent's paste and quit.
TEST(LiveClipboardExit, WhatWasCopiedBeforeOutlivesTheAgent) {
  SKIP_WITHOUT_DESKTOP();
  CopiedElsewhere copied(textTarget(), "kept after the agent");
  ASSERT_TRUE(copied.ready());
  {
    testing::ChildProcess agent(DESKHAND_BINARY, {});
    agent.write(R"({"cmd":"type","text":"typed"})"
                "\n");
    EXPECT_EQ(agent.readLine(std::chrono::seconds(10)), R"({"id":0,"ok":true})");
    agent.closeStdin();
    EXPECT_EQ(agent.wait(), 0);
  }
  EXPECT_EQ(clipboardBytes(textTarget()), "kept after the agent");
}

TEST(LiveClipboardManager, WhatTheAgentPutBackOutlivesItThroughTheManager) {
  SKIP_WITHOUT_DESKTOP();
  if (waylandSession()) GTEST_SKIP() << "the clipboard manager's hand-over is X's";
  Peer manager("manager", {});
  ASSERT_TRUE(manager.ready());
  CopiedElsewhere copied("UTF8_STRING", "kept after exit");
  ASSERT_TRUE(copied.ready());
  {
    testing::ChildProcess agent(DESKHAND_BINARY, {});
    agent.write(R"({"cmd":"type","text":"typed"})"
                "\n");
    EXPECT_EQ(agent.readLine(std::chrono::seconds(10)), R"({"id":0,"ok":true})");
    agent.closeStdin();
    EXPECT_EQ(agent.wait(), 0);
  }
  EXPECT_EQ(manager.nextLine(), "saved 1");
  EXPECT_EQ(manager.nextLine(), "serving");
  EXPECT_EQ(clipboardBytes("UTF8_STRING"), "kept after exit");
}

// The keepers serving the clipboard now (zombies, which serve nothing, not counted).
int keepersRunning() {
  namespace fs = std::filesystem;
  const fs::path keeper = fs::canonical(DESKHAND_CLIPBOARD_KEEPER);
  int count = 0;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(process.path() / "exe", error) == keeper && !error) ++count;
  }
  return count;
}

// Stopped any way but SIGKILL during the paste, the agent leaves the user's clipboard as it
// was, every target byte for byte (an image large enough to be served in pieces among them),
// with exactly one keeper serving it; a copy made afterwards by another client ends the keeper
// and stays.
TEST(LiveClipboardStop, EveryWayOfStoppingTheAgentLeavesTheUsersClipboard) {
  SKIP_WITHOUT_DESKTOP();
  if (waylandSession() && !gnomeSession()) {
    GTEST_SKIP() << "wl-copy offers one type; the peer offering several is an X client";
  }
  struct Case {
    const char* name;
    int signal;       // 0: the output is closed before the reply instead
    bool duringType;  // while the clipboard holds the typed text; else after the reply
    int status;       // as ChildProcess reports it: 128 + the signal when killed by one
  };
  const Case cases[] = {
      {"SIGTERM during type", SIGTERM, true, 128 + SIGTERM},
      {"SIGINT during type", SIGINT, true, 128 + SIGINT},
      {"SIGHUP during type", SIGHUP, true, 128 + SIGHUP},
      {"SIGTERM after type", SIGTERM, false, 128 + SIGTERM},
      {"SIGINT after type", SIGINT, false, 128 + SIGINT},
      {"SIGHUP after type", SIGHUP, false, 128 + SIGHUP},
      {"SIGKILL after type", SIGKILL, false, 128 + SIGKILL},
      {"output closed before the reply", 0, true, 0},
  };
  const std::vector<std::pair<std::string, std::string>> offered{
      {textTarget(), "user-precious-data"},
      {"text/html", "<b>user</b>-precious-data"},
      {"image/png", randomBytes(1024 * 1024)},
      {"application/x-deskhand-test", std::string("\0\1\2binary\xff", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfferedElsewhere peer(offered);
    ASSERT_TRUE(peer.ready());
    {
      // Under GNOME a peer started afresh for every look would miss the paste.
      std::optional<testing::ChildProcess> watcher;
      if (gnomeSession() && c.duringType) {
        watcher.emplace(DESKHAND_MUTTER_CLIPBOARD, std::vector<std::string>{"copy-when", "typed"});
        ASSERT_EQ(watcher->readLine(), "ready");
      }
      testing::ChildProcess agent(DESKHAND_BINARY, {});
      if (c.signal == 0) agent.closeOutput();
      agent.write(R"({"cmd":"type","text":"typed"})"
                  "\n");
      if (watcher) {
        EXPECT_EQ(watcher->readLine(), "held");
      } else if (c.duringType) {
        // The paste has begun once the clipboard holds the typed text; it lasts 300 ms more.
        for (int i = 0; i < 250 && clipboardBytes(textTarget()) != "typed"; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      } else {
        EXPECT_EQ(agent.readLine(), R"({"id":0,"ok":true})");
      }
      if (c.signal != 0) agent.signal(c.signal);
      EXPECT_EQ(agent.wait(), c.status);
    }
    for (const auto& [target, bytes] : offered) {
      SCOPED_TRACE(target);
      EXPECT_TRUE(clipboardBytes(target) == bytes)
          << "differs, " << clipboardBytes(target).size() << " bytes against " << bytes.size();
    }
    EXPECT_EQ(keepersRunning(), 1);
    CopiedElsewhere later(textTarget(), std::string("copied after ") + c.name);
    ASSERT_TRUE(later.ready());
    for (int i = 0; i < 100 && keepersRunning() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(keepersRunning(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(clipboardBytes(textTarget()), std::string("copied after ") + c.name);
  }
}

}  // namespace
}  // namespace deskhand::live
