// The request channel from outside: deskhand-sim as a child process, spoken to line by line.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/child_process.h"

namespace deskhand {
namespace {

using nlohmann::json;
using testing::ChildProcess;
using testing::tempPath;
using testing::writeTempFile;

constexpr const char* kDesktop =
    R"({"frontmost": 42, "apps": [{"pid": 42, "id": "com.example.a", "name": "A"}],
                                     "permissions": {"ax": true, "screen": false}})";

struct Agent {
  explicit Agent(const std::string& desktop = kDesktop, std::vector<std::string> extra = {})
      : journalPath(tempPath("journal.jsonl")),
        child(DESKHAND_SIM_BINARY, args(writeTempFile("desktop.json", desktop), extra)) {}

  std::vector<std::string> args(const std::string& desktopPath, std::vector<std::string> extra) {
    std::vector<std::string> all{desktopPath, journalPath};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }

  json ask(const std::string& line) {
    child.write(line + "\n");
    const auto reply = child.readLine();
    if (!reply) {
      ADD_FAILURE() << "no reply to " << line;
      return json();
    }
    return json::parse(*reply);
  }

  std::vector<json> journal() {
    std::vector<json> entries;
    std::ifstream file(journalPath);
    for (std::string line; std::getline(file, line);) entries.push_back(json::parse(line));
    return entries;
  }

  std::string journalPath;
  ChildProcess child;
};

TEST(Protocol, EchoesTheIdWhateverItsType) {
  Agent agent;
  const std::vector<std::pair<std::string, json>> cases = {
      {R"("abc")", "abc"},
      {"7", 7},
      {"null", nullptr},
      {"[1,{\"a\":2}]", json::parse(R"([1,{"a":2}])")},
      {R"({"k":[true]})", json::parse(R"({"k":[true]})")},
      {"2.5", 2.5},
      {"false", false},
  };
  for (const auto& [id, expected] : cases) {
    const json reply = agent.ask(R"({"cmd":"front_pid","id":)" + id + "}");
    EXPECT_EQ(reply, json({{"ok", true}, {"pid", 42}, {"id", expected}})) << id;
  }
  EXPECT_EQ(agent.ask(R"({"cmd":"front_pid"})"), json({{"ok", true}, {"pid", 42}, {"id", 0}}));
}

TEST(Protocol, DropsLinesThatAreNotObjectsAndAnswersTheNext) {
  Agent agent;
  agent.child.write("\n   \n[1,2]\n42\n\"text\"\nnull\ntrue\n{\"cmd\":\n{\"cmd\":\"perms\"} x\n");
  const json reply = agent.ask(R"({"cmd":"perms","id":"after"})");
  EXPECT_EQ(reply, json({{"ok", true}, {"screen", false}, {"ax", true}, {"id", "after"}}));
}

std::string nestedArrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Echoing a value means copying and writing it, which goes as deep as the value does: a line
// nested past what the JSON readers of the platform accept is dropped like any unreadable line,
// and the agent stays up for the next request.
TEST(Protocol, DropsLinesNestedTooDeeplyAndStaysUp) {
  Agent agent;
  struct Case {
    int depth;  // of the "id" array inside the request object
    bool answered;
  };
  for (const Case& c : {Case{500, true}, Case{100000, false}, Case{1000000, false}}) {
    const std::string id = nestedArrays(c.depth);
    if (c.answered) {
      EXPECT_EQ(agent.ask(R"({"cmd":"front_pid","id":)" + id + "}"),
                json({{"ok", true}, {"pid", 42}, {"id", json::parse(id)}}))
          << c.depth;
    } else {
      agent.child.write(R"({"cmd":"front_pid","id":)" + id + "}\n");
    }
    EXPECT_EQ(agent.ask(R"({"cmd":"front_pid","id":"next"})"),
              json({{"ok", true}, {"pid", 42}, {"id", "next"}}))
        << c.depth;
  }
}

TEST(Protocol, AnswersUnknownCommandsWithTheCommandAsReceived) {
  Agent agent;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "不认识的命令："},
      {R"({"cmd":"PERMS"})", "不认识的命令：PERMS"},
      {R"({"cmd":42})", "不认识的命令："},
      {R"({"cmd":"打开"})", "不认识的命令：打开"},
      {"{\"cmd\":\"a\xff\"}", "不认识的命令：a\xEF\xBF\xBD"},
  };
  for (const auto& [line, error] : cases) {
    EXPECT_EQ(agent.ask(line), json({{"ok", false}, {"error", error}, {"id", 0}})) << line;
  }
}

TEST(Protocol, ReadsCrLfLinesAndAnswersTwoRequestsWrittenAtOnceInOrder) {
  Agent agent;
  agent.child.write("{\"cmd\":\"front_pid\",\"id\":1}\r\n{\"cmd\":\"perms\",\"id\":2}\n");
  EXPECT_EQ(json::parse(agent.child.readLine().value_or("null")).value("id", -1), 1);
  EXPECT_EQ(json::parse(agent.child.readLine().value_or("null")).value("id", -1), 2);
}

TEST(Protocol, AnswersALastLineWithoutLineFeedThenExitsWithZero) {
  Agent agent;
  agent.child.write(R"({"cmd":"front_pid","id":"last"})");
  agent.child.closeStdin();
  EXPECT_EQ(agent.child.readRest(), R"({"id":"last","ok":true,"pid":42})"
                                    "\n");
  EXPECT_EQ(agent.child.wait(), 0);
}

TEST(Protocol, EndOfInputWhileIdleExitsWithZeroAndNoOutput) {
  Agent agent;
  agent.child.closeStdin();
  EXPECT_EQ(agent.child.readRest(), "");
  EXPECT_EQ(agent.child.wait(), 0);
}

TEST(Protocol, FrontPidWithNothingFrontmostIsZero) {
  Agent agent("{}");
  EXPECT_EQ(agent.ask(R"({"cmd":"front_pid"})"), json({{"ok", true}, {"pid", 0}, {"id", 0}}));
}

TEST(Protocol, AskPermPromptsForScreenOnlyWhenAskedExactly) {
  Agent agent;
  for (const char* what : {R"("screen")", R"("Screen")", "1", "null"}) {
    EXPECT_EQ(agent.ask(std::string(R"({"cmd":"ask_perm","what":)") + what + "}"),
              json({{"ok", true}, {"id", 0}}));
  }
  EXPECT_EQ(agent.ask(R"({"cmd":"ask_perm"})"), json({{"ok", true}, {"id", 0}}));
  EXPECT_EQ(agent.ask(R"({"cmd":"perms"})").value("ax", false), true);
  std::vector<std::string> prompts;
  for (const json& entry : agent.journal()) {
    if (entry["op"] == "prompt") prompts.push_back(entry["what"]);
  }
  EXPECT_EQ(prompts, (std::vector<std::string>{"screen", "ax", "ax", "ax", "ax"}));
}

TEST(Protocol, RejectsAMalformedDesktopWithStatusTwoNamingTheKey) {
  ChildProcess child(DESKHAND_SIM_BINARY,
                     {writeTempFile("desktop.json", R"({"apps": [{"pid": "forty-two"}]})"),
                      tempPath("journal.jsonl")});
  child.closeStdin();
  EXPECT_EQ(child.wait(), 2);
  EXPECT_NE(child.errorText().find("pid"), std::string::npos);
}

}  // namespace
}  // namespace deskhand
