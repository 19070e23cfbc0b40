// The agent where the desktop is missing: started without a display or session bus (over
// SSH, in a container, from a service), and with its display going away mid-session. It must
// answer every request as the platform allows and end normally at the end of input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/live/live_support.h"
#include "tests/support/child_process.h"

namespace deskhand::live {
namespace {

// The agent run by env(1) with the given "-u NAME" removals, then NAME=VALUE assignments. The
// runtime folder is an empty one unless one is assigned, so that no bus is found there either;
// the surrounding session's Wayland display, sway and session type are not inherited.
class AgentIn {
 public:
  explicit AgentIn(std::vector<std::string> environment)
      : process_("/usr/bin/env", withBinary(std::move(environment))) {}
  Json ask(Json request) {
    request["id"] = nextId_++;
    process_.write(request.dump() + "\n");
    std::optional<std::string> line = process_.readLine(std::chrono::seconds(10));
    if (!line) return nullptr;
    Json reply = Json::parse(*line, nullptr, false);
    reply.erase("id");
    return reply;
  }
  std::optional<int> finish() {
    process_.closeStdin();
    return process_.wait(std::chrono::seconds(10));
  }
  std::string errorText() { return process_.errorText(); }

 private:
  static std::vector<std::string> withBinary(std::vector<std::string> environment) {
    std::vector<std::string> args;
    for (const char* inherited :
         {"AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_SESSION_TYPE"}) {
      args.insert(args.end(), {"-u", inherited});
    }
    args.insert(args.end(), environment.begin(), environment.end());
    if (!std::any_of(environment.begin(), environment.end(), [](const std::string& entry) {
          return entry.starts_with("XDG_RUNTIME_DIR=");
        })) {
      const std::string runtime = testing::tempPath("runtime");
      ::mkdir(runtime.c_str(), 0700);
      args.push_back("XDG_RUNTIME_DIR=" + runtime);
    }
    args.push_back(DESKHAND_BINARY);
    return args;
  }
  testing::ChildProcess process_;
  int nextId_ = 1;
};

// What the agent answers where nothing can be read or acted on.
const std::vector<std::pair<Json, Json>> kNothingThere{
    {{{"cmd", "perms"}}, {{"ok", true}, {"ax", false}, {"screen", false}}},
    {{{"cmd", "front_pid"}}, {{"ok", true}, {"pid", 0}}},
    {{{"cmd", "elements"}}, {{"ok", true}, {"els", Json::array()}}},
    {{{"cmd", "elements"}, {"pid", 4242}},
     {{"ok", true},
      {"app", {{"id", ""}, {"name", ""}, {"pid", 4242}}},
      {"dialog", ""},
      {"els", Json::array()},
      {"title", ""}}},
    {{{"cmd", "find"}, {"text", "save"}}, {{"ok", true}, {"els", Json::array()}}},
    {{{"cmd", "at"}, {"x", 10}, {"y", 10}}, {{"ok", true}, {"el", nullptr}}},
    {{{"cmd", "focused"}}, {{"ok", true}, {"el", nullptr}}},
    {{{"cmd", "menu_path"}, {"path", {"File"}}}, {{"ok", false}, {"error", "没有最前面的应用"}}},
};

// Every acting command that needs input, each answered with the same error where none can be
// given; "press" at a point of an application with nothing there to press.
const std::vector<Json> kActing{
    {{"cmd", "mouse"}, {"kind", "click"}, {"x", 5}, {"y", 5}},
    {{"cmd", "mouse"}, {"kind", "move"}, {"x", 5}, {"y", 5}},
    {{"cmd", "mouse"}, {"kind", "drag"}, {"x", 5}, {"y", 5}, {"x2", 50}, {"y2", 50}},
    {{"cmd", "mouse"}, {"kind", "scroll"}, {"dy", 3}},
    {{"cmd", "key"}, {"keys", "cmd+a"}},
    {{"cmd", "type"}, {"text", "hello"}},
    {{"cmd", "press"}, {"pid", 4242}, {"x", 10}, {"y", 10}},
    {{"cmd", "press"}, {"pid", 4242}, {"x", 10}, {"y", 10}, {"double", true}},
};

void expectRefused(AgentIn& agent, const std::string& why) {
  const Json refused = {{"ok", false}, {"error", "这个桌面不接受输入" + why + "，什么都没做"}};
  for (const Json& request : kActing) {
    EXPECT_EQ(agent.ask(request), refused) << request.dump();
  }
}

TEST(LiveNoDesktop, AnswersEveryRequestWithoutDisplayOrBuses) {
  struct Setting {
    const char* name;
    std::vector<std::string> environment;
    std::string why;  // what the error says of the missing input
  };
  for (const Setting& setting :
       {Setting{
            "nothing set", {"-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS"}, "（没有图形显示）"},
        Setting{"a bus that is gone",
                {"-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"},
                "（没有图形显示）"},
        // A Wayland session without an X display: the backend sends input through X only.
        Setting{"a Wayland session",
                {"-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY=wayland-9"},
                "（不支持的 Wayland 会话）"}}) {
    SCOPED_TRACE(setting.name);
    AgentIn agent(setting.environment);
    for (const auto& [request, expected] : kNothingThere) {
      EXPECT_EQ(agent.ask(request), expected) << request.dump();
    }
    expectRefused(agent, setting.why);
    for (const Json& request :
         {Json{{"cmd", "apps"}}, Json{{"cmd", "front"}}, Json{{"cmd", "win"}},
          Json{{"cmd", "menu"}, {"path", {"File", "Open"}}}, Json{{"cmd", "ask_perm"}}}) {
      Json reply = agent.ask(request);
      ASSERT_TRUE(reply.is_object()) << request.dump() << ": no answer";
      EXPECT_TRUE(reply["ok"].is_boolean()) << reply.dump();
    }
    EXPECT_EQ(agent.finish(), 0) << agent.errorText();
    EXPECT_EQ(agent.errorText(), "");
  }
}

// A private X server, so that killing it leaves the desktop of the other tests alone.
class PrivateDisplay {
 public:
  PrivateDisplay() : number_(200 + ::getpid() % 500), server_(argv(number_)) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
    for (int i = 0; i < 200 && ::access(socket.c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::string name() const { return ":" + std::to_string(number_); }
  void kill() { server_.signal(SIGKILL); }

 private:
  static std::vector<std::string> argv(int number) {
    return {"Xvfb", ":" + std::to_string(number), "-nolisten", "tcp", "-screen", "0", "800x600x24"};
  }
  int number_;
  RunningApplication server_;
};

TEST(LiveNoDesktop, DisplayGoingAwayMidSessionEndsNothing) {
  PrivateDisplay display;
  AgentIn agent({"DISPLAY=" + display.name()});
  Json perms = agent.ask({{"cmd", "perms"}});
  ASSERT_EQ(perms["screen"], true) << "the private display did not start";
  EXPECT_EQ(agent.ask({{"cmd", "type"}, {"text", "before"}}), Json({{"ok", true}}));
  EXPECT_EQ(agent.ask({{"cmd", "key"}, {"keys", "esc"}}), Json({{"ok", true}}));
  EXPECT_EQ(agent.ask({{"cmd", "press"}, {"pid", 4242}, {"x", 10}, {"y", 10}}),
            Json({{"ok", true}, {"el", {{"how", "event"}}}}));
  display.kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The buses are still there: only what comes from the display must be missing.
  for (const auto& [request, expected] : kNothingThere) {
    Json reply = agent.ask(request);
    ASSERT_TRUE(reply.is_object()) << request.dump() << ": no answer";
    for (const auto& [key, value] : expected.items()) {
      if (request["cmd"] == "perms" && key == "ax") continue;
      EXPECT_EQ(reply[key], value) << request.dump() << " " << reply.dump();
    }
  }
  expectRefused(agent, "（图形显示已经断开）");
  Json apps = agent.ask({{"cmd", "apps"}});
  ASSERT_TRUE(apps.is_object()) << "no answer";
  EXPECT_EQ(apps["ok"], true) << apps.dump();
  EXPECT_EQ(agent.finish(), 0) << agent.errorText();
}

// A headless weston in a runtime folder of its own: a Wayland compositor that offers none of
// the protocols that synthetic input and the clipboard go through on wlroots compositors.
class PrivateWeston {
 public:
  PrivateWeston() : runtime_(makeRuntime()), server_(argv(runtime_)) {
    const std::string socket = runtime_ + "/" + kSocket;
    for (int i = 0; i < 200 && ::access(socket.c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // What a client of this compositor has in its environment, for env(1).
  std::vector<std::string> environment() const {
    std::vector<std::string> entries{"-u", "DISPLAY", "GDK_BACKEND=wayland"};
    entries.push_back("XDG_RUNTIME_DIR=" + runtime_);
    entries.push_back("WAYLAND_DISPLAY=" + std::string(kSocket));
    return entries;
  }

 private:
  static constexpr const char* kSocket = "wayland-weston";
  static std::string makeRuntime() {
    const std::string runtime = testing::tempPath("weston-runtime");
    ::mkdir(runtime.c_str(), 0700);
    return runtime;
  }
  static std::vector<std::string> argv(const std::string& runtime) {
    return {"/usr/bin/env",
            "-u",
            "DISPLAY",
            "-u",
            "WAYLAND_DISPLAY",
            "XDG_RUNTIME_DIR=" + runtime,
            "weston",
            "--backend=headless-backend.so",
            std::string("--socket=") + kSocket,
            "--idle-time=0"};
  }
  std::string runtime_;
  RunningApplication server_;
};

// Where the agent cannot give input, it still reads what the session's applications show
// through accessibility, and no acting command answers "ok" without acting.
TEST(LiveNoDesktop, WaylandWithoutWlrootsProtocolsReadsAndRefusesToAct) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
  PrivateWeston weston;
  std::vector<std::string> appArgv{"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "-u", "SWAYSOCK"};
  for (const std::string& entry : weston.environment()) appArgv.push_back(entry);
  appArgv.push_back("gtk3-widget-factory");
  RunningApplication app(appArgv);
  AgentIn agent(weston.environment());
  const Json read = settle(
      [&] {
        return agent.ask({{"cmd", "elements"}, {"pid", app.pid()}});
      },
      [](const Json& reply) { return reply.is_object() && !reply.value("els", Json()).empty(); });
  ASSERT_TRUE(read.is_object()) << "no answer";
  EXPECT_EQ(read["ok"], true) << read.dump();
  EXPECT_TRUE(recordWith(read["els"], "AXRadioButton", "Page 2").is_object()) << read.dump();
  EXPECT_EQ(agent.ask({{"cmd", "perms"}})["ax"], true);
  expectRefused(agent, "（不支持的 Wayland 会话）");
  EXPECT_EQ(agent.finish(), 0) << agent.errorText();
}

}  // namespace
}  // namespace deskhand::live
