// Reading children a breadth-first level at a time, and each object's attributes together with
// those of the objects after it, must change nothing but the speed: on each toolkit, the replies
// of "elements" and "find" equal those of an agent that reads one object at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

struct Toolkit {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> searches;  // texts for "find"
};

void PrintTo(const Toolkit& toolkit, std::ostream* out) { *out << toolkit.name; }

bool installed(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// How long a walk may read before it stops with what it has.
constexpr std::chrono::seconds kWalkTimeBudget{3};

class LiveReadAhead : public ::testing::TestWithParam<Toolkit> {};

TEST_P(LiveReadAhead, RepliesEqualThoseOfReadingOneObjectAtATime) {
  SKIP_WITHOUT_DESKTOP();
  const Toolkit& toolkit = GetParam();
  if (!installed(toolkit.argv.front())) GTEST_SKIP() << toolkit.argv.front() << " is not installed";
  RunningApplication app(toolkit.argv);
  Agent ahead;
  Agent oneByOne({"DESKHAND_ATSPI_ONE_BY_ONE=1"});
  ASSERT_TRUE(waitUntilReadable(ahead, app.pid())) << "the application never became readable";

  std::vector<Json> requests{
      {{"cmd", "elements"}, {"pid", app.pid()}, {"limit", 100000}},
      // Stops early: what was read ahead past the limit must not leak into the reply.
      {{"cmd", "elements"}, {"pid", app.pid()}, {"limit", 7}},
  };
  for (const std::string& text : toolkit.searches) {
    requests.push_back({{"cmd", "find"}, {"pid", app.pid()}, {"text", text}, {"limit", 100000}});
  }
  for (const Json& request : requests) {
    SCOPED_TRACE(request.dump());
    // An application can still be moving things when it first becomes readable (FeatherPad run
    // as root slides in a warning bar). A comparison counts only where the application held
    // still across it: the read-ahead reply is asked before and after the slower one.
    Json before, expected, got;
    bool outOfTime = false;
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      before = ahead.ask(request);
      const auto start = std::chrono::steady_clock::now();
      expected = oneByOne.ask(request);
      outOfTime = std::chrono::steady_clock::now() - start >= kWalkTimeBudget;
      got = ahead.ask(request);
    } while (before["els"] != got["els"] && std::chrono::steady_clock::now() < patience);
    ASSERT_EQ(before["els"], got["els"]) << "the application never held still for 10 s";
    ASSERT_EQ(expected["ok"], true) << expected.dump();
    ASSERT_EQ(got["ok"], true) << got.dump();
    EXPECT_FALSE(expected["els"].empty());
    if (outOfTime) {
      // On a busy machine the slow reading can run out of time on a large application: what it
      // listed before stopping must then begin the faster reading's reply.
      ASSERT_LE(expected["els"].size(), got["els"].size());
      EXPECT_EQ(
          Json(std::vector<Json>(got["els"].begin(), got["els"].begin() + expected["els"].size())),
          expected["els"]);
    } else {
      EXPECT_EQ(got["els"], expected["els"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Toolkits, LiveReadAhead,
    ::testing::Values(Toolkit{"Gtk3Fixture", FixtureApp::argv(), {"save"}},
                      Toolkit{"Gtk3WidgetFactory", WidgetFactory::argv(), {"a", "page"}},
                      Toolkit{"Gtk3Mousepad", Mousepad::argv(), {"e"}},
                      Toolkit{"Gtk4PrintEditor", {"gtk4-print-editor"}, {"e"}},
                      Toolkit{"Gtk4WidgetFactory", {"gtk4-widget-factory"}, {"a", "page"}},
                      Toolkit{"Qt5FeatherPad", FeatherPad::argv(), {"e"}}),
    [](const ::testing::TestParamInfo<Toolkit>& info) { return info.param.name; });

}  // namespace
}  // namespace deskhand::live
