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

// The reader holds numbers as 64-bit integers or doubles; the echo must not go through them.
TEST(Protocol, EchoesANumberIdAsTheSameNumberText) {
  Agent agent;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"99999999999999999999", "99999999999999999999"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"18446744073709551616", "18446744073709551616"},
      {"-0", "-0"},
      {"1E2", "1E2"},
      {"2.50", "2.50"},
      {"-1.5e-7", "-1.5e-7"},
      {"12345678901234567890123456789.0e-3", "12345678901234567890123456789.0e-3"},
      {"[ 1e2 , {\"k\" : 1.0} ]", "[1e2,{\"k\":1.0}]"},
      {"\" a  b \"", "\" a  b \""},
  };
  for (const auto& [id, echoed] : cases) {
    agent.child.write(R"({"cmd":"front_pid","id":)" + id + "}\n");
    EXPECT_EQ(agent.child.readLine(), R"({"id":)" + echoed + R"(,"ok":true,"pid":42})") << id;
  }
  // A repeated "id" counts once, with its last value; an escaped key is the same key.
  agent.child.write(R"({"id":1,"cmd":"front_pid","\u0069d":3.10})"
                    "\n");
  EXPECT_EQ(agent.child.readLine(), R"({"id":3.10,"ok":true,"pid":42})");
}

// The JSON reader stops at a NUL as at the end of its input; the line as a whole is no JSON.
TEST(Protocol, DropsALineWithANulByte) {
  Agent agent;
  using namespace std::string_literals;
  agent.child.write("{\"cmd\":\"front_pid\",\"id\":1}\0garbage\n"s);
  agent.child.write("{\"cmd\":\"front_pid\",\"id\":\"a\0b\"}\n"s);
  agent.child.write("\0{\"cmd\":\"front_pid\",\"id\":3}\n"s);
  EXPECT_EQ(agent.ask(R"({"cmd":"front_pid","id":"next"})"),
            json({{"ok", true}, {"pid", 42}, {"id", "next"}}));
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

// Requests written all at once, as a controller that does not wait would write them: the reader,
// the main thread and the thread of the "open" completions all work while the next lines wait.
TEST(Protocol, AnswersPipelinedRequestsInOrder) {
  Agent agent(R"({"frontmost": 42, "apps": [{"pid": 42, "id": "com.example.a", "name": "A",
                   "bundleURL": "/Applications/A.app", "openError": "busy"}]})");
  const std::vector<std::string> requests = {
      R"("cmd":"open","name":"A")",  R"("cmd":"mouse","kind":"click","x":1,"y":2)",
      R"("cmd":"type","text":"hi")", R"("cmd":"key","keys":"cmd+v","pid":42)",
      R"("cmd":"front_pid")",
  };
  constexpr int kRounds = 60;
  std::string lines;
  for (int i = 0; i < kRounds * static_cast<int>(requests.size()); ++i) {
    lines += "{" + requests[static_cast<std::size_t>(i) % requests.size()] +
             ",\"id\":" + std::to_string(i) + "}\n[" + std::to_string(i) + "]\n";
  }
  agent.child.write(lines);
  for (int i = 0; i < kRounds * static_cast<int>(requests.size()); ++i) {
    const auto reply = agent.child.readLine();
    ASSERT_TRUE(reply) << i;
    const json answer = json::parse(*reply);
    ASSERT_EQ(answer["id"], i);
    ASSERT_EQ(answer["ok"], true) << *reply;
  }
  agent.child.closeStdin();
  EXPECT_EQ(agent.child.readRest(), "");
  EXPECT_EQ(agent.child.wait(), 0);
  EXPECT_EQ(agent.child.errorText(), [] {
    std::string failures;
    for (int i = 0; i < kRounds; ++i) failures += "open A: busy\n";
    return failures;
  }());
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

// However deep a desktop nests, reading it must end in the refusal, not in a crash on the way:
// the sibling key after the deep value makes the reader grow the object that holds it.
TEST(Protocol, RejectsADesktopNestedTooDeeplyWithStatusTwo) {
  for (const int depth : {201, 9000, 50000, 1000000}) {
    const std::string desktop =
        R"({"systemWide": {"attrs": {"A": )" + nestedArrays(depth) + R"(, "B": 1}}, "home": "/h"})";
    ChildProcess child(DESKHAND_SIM_BINARY,
                       {writeTempFile("desktop.json", desktop), tempPath("journal.jsonl")});
    child.closeStdin();
    EXPECT_EQ(child.wait(std::chrono::seconds(60)), 2) << depth;
    EXPECT_NE(child.errorText().find("nested too deeply"), std::string::npos) << depth;
  }
}

}  // namespace
}  // namespace deskhand
