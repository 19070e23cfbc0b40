// The reading commands from outside: deskhand-sim as a child process, as a controller sees it.
#include <gtest/gtest.h>

#include <string>

#include "reading_desktop.h"
#include "tests/support/child_process.h"

namespace deskhand::testing {
namespace {

// Runs deskhand-sim as a child process on a desktop file and a journal path, writes three commands
// to its stdin and compares each reply line, parsed as JSON, with the expected reply at the same
// place in the list. Closing stdin must then end the process with exit code 0.
TEST(ReadingProtocolTest, AnswersReadingCommandsOverTheLineProtocol) {
  Json desktop =
      editorDesktop({window("w", "Report", {button("Save As\xE2\x80\xA6"), node("AXSheet")})}, "w");
  const std::string journalPath = tempPath("journal.jsonl");
  ChildProcess agent(DESKHAND_SIM_BINARY,
                     {writeTempFile("desktop.json", desktop.dump()), journalPath});
  // The limit is written 1.0, so a whole number in floating form must work as a count. The second
  // and third commands carry no "id", and their replies must hold 0 there.
  agent.write(R"({"cmd":"find","text":"save as","id":7})"
              "\n"
              R"({"cmd":"elements","limit":1.0})"
              "\n"
              R"({"cmd":"front"})"
              "\n");
  const Json app = {{"id", "com.example.editor"}, {"name", "Editor"}, {"pid", kPid}};
  const Json button = {{"role", "AXButton"}, {"secure", false},   {"label", "Save As\xE2\x80\xA6"},
                       {"value", ""},        {"placeholder", ""}, {"x", 10.0},
                       {"y", 20.0},          {"w", 80.0},         {"h", 24.0},
                       {"enabled", true}};
  Json found = button;
  found["front"] = true;
  const Json replies[] = {
      {{"ok", true}, {"id", 7}, {"els", {found}}, {"app", app}, {"title", "Report"}},
      {{"ok", true},
       {"id", 0},
       {"els", {button}},
       {"app", app},
       {"title", "Report"},
       {"dialog", "表单（sheet）"}},
      {{"ok", true}, {"id", 0}, {"app", app}, {"title", "Report"}, {"url", ""}},
  };
  for (const Json& expected : replies) {
    // readLine gives an optional; the assertion stops the test before a missing line is
    // dereferenced.
    const auto line = agent.readLine();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(Json::parse(*line), expected);
  }
  agent.closeStdin();
  EXPECT_EQ(agent.wait(), 0);
}

}  // namespace
}  // namespace deskhand::testing
