// Under KWin (scripts/headless-desktop --kwin): KWin offers its fake input only to a program whose
// desktop entry lists it, as the installed deskhand.desktop does for the installed agent. For the
// agent under test, the same entry naming the build's binary is put where KWin looks in this
// desktop (its own XDG_DATA_HOME) for as long as the tests run, so that KWin's own check passes
// rather than being switched off. Without such an entry the agent reads and refuses to act. KWin
// reads key codes in the user's layout; the named keys still mean what they name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/live/live_application.h"
#include "tests/live/live_support.h"
#include "tests/support/child_process.h"

namespace deskhand::live {
namespace {

namespace fs = std::filesystem;

bool kwinSession() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return waylandSession() && desktop != nullptr && std::string(desktop) == "KDE";
}

// The entry lives in the headless desktop's own data folder only: never in a user's.
class KwinGrant : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (!kwinSession() || data == nullptr || !fs::exists(fs::path(data) / "applications")) return;
    entry_ = fs::path(data) / "applications" / "deskhand-under-test.desktop";
    std::ofstream(entry_) << "[Desktop Entry]\nType=Application\nName=Deskhand under test\n"
                          << "Exec=" << fs::canonical(DESKHAND_BINARY).string() << "\n"
                          << "NoDisplay=true\n"
                          << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!entry_.empty()) fs::remove(entry_, ignored);
  }

 private:
  fs::path entry_;
};
const auto* const kGrant = ::testing::AddGlobalTestEnvironment(new KwinGrant);

using LiveKwin = LiveApplication<WidgetFactory>;

// A copy of the agent that no desktop entry names: KWin keeps its fake input from it. It still
// reads, and every command that needs input says what is missing instead of answering "ok".
TEST_F(LiveKwin, AnAgentNoEntryAllowsReadsAndRefusesToAct) {
  if (!kwinSession()) GTEST_SKIP() << "KWin's permission check";
  const std::string copy = testing::tempPath("deskhand-without-entry");
  fs::copy_file(DESKHAND_BINARY, copy, fs::copy_options::overwrite_existing);
  ::chmod(copy.c_str(), 0755);
  testing::ChildProcess agent(copy, {});
  auto ask = [&](const Json& request) {
    agent.write(request.dump() + "\n");
    std::optional<std::string> line = agent.readLine(std::chrono::seconds(20));
    return line ? Json::parse(*line, nullptr, false) : Json();
  };
  const Json read = ask({{"cmd", "elements"}, {"pid", pid()}});
  EXPECT_TRUE(recordWith(read["els"], "AXRadioButton", "Page 2").is_object()) << read.dump();
  const Json refused = {
      {"id", 0},
      {"ok", false},
      {"error",
       "这个桌面不接受输入（KWin 没有准许 Deskhand 模拟输入：缺少 Exec 是本程序、列出 "
       "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input 的桌面项），什么都没做"}};
  for (const Json& request :
       {Json{{"cmd", "mouse"}, {"kind", "click"}, {"x", 5}, {"y", 5}},
        Json{{"cmd", "mouse"}, {"kind", "scroll"}, {"dy", 3}},
        Json{{"cmd", "key"}, {"keys", "cmd+a"}}, Json{{"cmd", "type"}, {"text", "hello"}}}) {
    EXPECT_EQ(ask(request), refused) << request.dump();
  }
  agent.closeStdin();
  EXPECT_EQ(agent.wait(), 0);
}

// The front application is the one whose window KWin has active, read apart from the agent.
TEST_F(LiveKwin, FrontIsTheApplicationKwinHasActive) {
  if (!kwinSession()) GTEST_SKIP() << "KWin's own account of its windows";
  const Json placed = probe({"window", std::to_string(pid())});
  ASSERT_TRUE(placed.is_object()) << placed.dump();
  ASSERT_EQ(placed["active"], true) << "the widget factory is not in front: " << placed.dump();
  EXPECT_EQ(ask({{"cmd", "front_pid"}})["pid"], pid());
}

// "open" of a running application without a desktop entry (the fixture) brings its window in
// front of another's through KWin, as KWin itself then tells.
TEST(LiveKwinActivation, OpenBringsARunningApplicationToTheFront) {
  SKIP_WITHOUT_DESKTOP();
  if (!kwinSession()) GTEST_SKIP() << "activation through KWin";
  Agent agent;
  RunningApplication fixture(FixtureApp::argv());
  ASSERT_TRUE(waitUntilReadable(agent, fixture.pid()));
  RunningApplication other(FeatherPad::argv());
  ASSERT_TRUE(waitUntilReadable(agent, other.pid()));
  ASSERT_EQ(probe({"window", std::to_string(fixture.pid())})["active"], false);
  const Json apps = agent.ask({{"cmd", "apps"}});
  std::string name;
  for (const Json& app : apps["apps"]) {
    if (app.value("pid", 0) == fixture.pid()) name = app.value("name", "");
  }
  ASSERT_FALSE(name.empty()) << apps.dump();
  const Json opened = agent.ask({{"cmd", "open"}, {"name", name}});
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  EXPECT_EQ(probe({"window", std::to_string(fixture.pid())})["active"], true);
  EXPECT_EQ(agent.ask({{"cmd", "front_pid"}})["pid"], fixture.pid());
}

// KWin's keyboard layout, set through its own settings file and reload signal. Only where the
// file does not exist (the headless desktop's fresh settings), which is removed again after.
class KwinLayout {
 public:
  explicit KwinLayout(const std::string& layouts) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config == nullptr || fs::exists(fs::path(config) / "kxkbrc")) return;
    file_ = fs::path(config) / "kxkbrc";
    std::ofstream(file_) << "[Layout]\nLayoutList=" << layouts << "\nUse=true\n";
    reload();
  }
  ~KwinLayout() {
    if (file_.empty()) return;
    std::error_code ignored;
    fs::remove(file_, ignored);
    reload();
  }
  bool set() const { return !file_.empty(); }

 private:
  static void reload() {
    testing::ChildProcess("/usr/bin/dbus-send", {"--session", "--type=signal", "/Layouts",
                                                 "org.kde.keyboard.reloadConfig"})
        .wait();
  }
  fs::path file_;
};

// The named keys keep their US meaning in another layout: on a German keyboard "z" is the key
// marked Z, where a US keyboard has Y, and "-" is where a US keyboard has "/". The agent runs
// before the layout changes, so it follows KWin's change.
TEST(LiveKwinLayout, NamedKeysTypeWhatTheyNameInTheUsersLayout) {
  SKIP_WITHOUT_DESKTOP();
  if (!kwinSession()) GTEST_SKIP() << "KWin's keyboard layout";
  Agent agent;
  RunningApplication editor(FeatherPad::argv());
  ASSERT_TRUE(waitUntilReadable(agent, editor.pid()));
  KwinLayout german("de");
  if (!german.set()) GTEST_SKIP() << "KWin's layout is the user's own here";
  const Json area = enabledRecordWith(
      agent.ask({{"cmd", "elements"}, {"pid", editor.pid()}})["els"], "AXTextArea", "");
  ASSERT_TRUE(area.is_object());
  const Json point = centre(area);
  ASSERT_EQ(
      agent.ask({{"cmd", "mouse"}, {"kind", "click"}, {"x", point["x"]}, {"y", point["y"]}})["ok"],
      true);
  for (const char* keys : {"z", "y", "shift+z", "-", "return", "1"}) {
    ASSERT_EQ(agent.ask({{"cmd", "key"}, {"keys", keys}})["ok"], true) << keys;
  }
  const auto read = [&] {
    return probe({"text", std::to_string(editor.pid()), point["x"].dump(), point["y"].dump()});
  };
  EXPECT_EQ(settle(read, [](const Json& text) { return text == "zyZ-\n1"; }), "zyZ-\n1");
}

}  // namespace
}  // namespace deskhand::live
