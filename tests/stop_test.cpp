// Ending the agent otherwise than by closing its input: a termination, interrupt or hang-up
// signal, or an output the controller closed. A "type" under way puts the pasteboard back
// first, nothing after it runs, and the exit status tells how the agent ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input/input.h"
#include "platform/queue_main_loop.h"
#include "platform/sim/sim_desktop.h"
#include "tests/support/child_process.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using testing::ChildProcess;
using testing::tempPath;
using testing::writeTempFile;

const Json kUsersPasteboard = Json::array({{{"public.utf8-plain-text", "the user's copy"},
                                            {"public.png", {{"base64", "iVBORw0KGgo="}}}}});

std::vector<Json> pasteboardChanges(const std::string& journalPath) {
  std::vector<Json> changes;
  std::ifstream file(journalPath);
  for (std::string line; std::getline(file, line);) {
    Json entry = Json::parse(line);
    if (entry["op"] == "pasteboard") changes.push_back(entry);
  }
  return changes;
}

// The main loop itself: the signal comes while a "type" runs, from another thread as the
// signal watcher sends it; a second "type" already waits in the queue.
TEST(StopDeathTest, SignalDuringATypeEndsTheProcessOnceThePasteboardIsBackAndRunsNothingElse) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string journalPath = tempPath("journal.jsonl");
    EXPECT_EXIT(
        {
          std::string error;
          auto desktop = sim::SimDesktop::load(Json{{"pasteboard", kUsersPasteboard}}.dump(),
                                               journalPath, error);
          Platform os = desktop->platform();
          auto& loop = dynamic_cast<platform::QueueMainLoop&>(os.mainLoop);
          loop.runAsync([&] {
            std::thread([&] { loop.stop(signal); }).join();
            input::typeText(os, "typed", std::nullopt);
          });
          loop.runAsync([&] { input::typeText(os, "typed after the signal", std::nullopt); });
          for (int turn = 0; turn < 10; ++turn) loop.runOnce(0.1);
          std::exit(0);  // the stop was never served
        },
        ::testing::KilledBySignal(signal), "");
    const std::vector<Json> changes = pasteboardChanges(journalPath);
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[1]["items"], Json::array({{{"public.utf8-plain-text", "typed"}}}));
    EXPECT_EQ(changes[3]["do"], "write");
    EXPECT_EQ(changes[3]["items"], kUsersPasteboard);
  }
}

struct Front {
  const char* name;
  std::vector<std::string> mode;  // the arguments before the desktop
  const char* request;
};

const Front kFronts[] = {
    {"line protocol", {}, R"({"cmd":"front_pid","id":1})"},
    {"MCP", {"--mcp"}, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"},
};

ChildProcess start(const Front& front, const std::string& journalPath) {
  std::vector<std::string> args = front.mode;
  args.push_back(writeTempFile("desktop.json", Json{{"pasteboard", kUsersPasteboard}}.dump()));
  args.push_back(journalPath);
  return ChildProcess(DESKHAND_SIM_BINARY, args);
}

TEST(Stop, EachStopSignalEndsEitherFrontWithThatSignalsStatus) {
  for (const Front& front : kFronts) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(front.name) + " " + std::to_string(signal));
      ChildProcess agent = start(front, tempPath("journal.jsonl"));
      agent.write(std::string(front.request) + "\n");
      ASSERT_TRUE(agent.readLine().has_value());  // serving, its signals watched
      agent.signal(signal);
      EXPECT_EQ(agent.wait(), 128 + signal);
      EXPECT_EQ(agent.readRest(), "");
    }
  }
}

// A controller that went away before its reply: the paste still puts the pasteboard back, and
// the agent ends as at the end of its input, not killed by SIGPIPE.
TEST(Stop, ClosedOutputEndsTheAgentWithZeroAfterThePasteboardIsBack) {
  const std::string journalPath = tempPath("journal.jsonl");
  ChildProcess agent = start(kFronts[0], journalPath);
  agent.closeOutput();
  agent.write(R"({"cmd":"type","text":"typed"})"
              "\n");
  EXPECT_EQ(agent.wait(), 0);
  const std::vector<Json> changes = pasteboardChanges(journalPath);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back()["do"], "write");
  EXPECT_EQ(changes.back()["items"], kUsersPasteboard);
}

TEST(Stop, ClosedOutputEndsTheMcpFrontWithZero) {
  ChildProcess agent = start(kFronts[1], tempPath("journal.jsonl"));
  agent.closeOutput();
  agent.write(std::string(kFronts[1].request) + "\n");
  EXPECT_EQ(agent.wait(), 0);
}

}  // namespace
}  // namespace deskhand
