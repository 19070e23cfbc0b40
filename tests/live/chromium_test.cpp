// The agent reading and acting on a web page in Chromium, started twice: as users start it, and
// with --force-renderer-accessibility (the switch that Electron applications also take). Without
// the switch Chromium builds its accessibility tree only once a client asks, so the suite's first
// read is the one that shows whether the agent waits for it; once more behind another window.
// On Wayland Chromium is a Wayland client. Skipped where chromium is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/live/live_application.h"
#include "tests/support/child_process.h"

namespace deskhand::live {
namespace {

constexpr const char* kChromium = "/usr/bin/chromium";
const std::string kPageUrl = std::string("file://") + DESKHAND_LIVE_CHROMIUM_PAGE;

bool chromiumInstalled() { return std::filesystem::exists(kChromium); }

// When the seat's active keyboard goes (an earlier agent's virtual keyboard, at its exit), sway
// 1.7 names no other keyboard the seat's, yet still says the seat has one: a client that starts
// then gets keyboard focus without ever having been given a keymap, and Chromium 156 dies of it
// (SIGSEGV) as soon as its window is shown. Sway names the active keyboard again whenever its
// keyboards are configured; enabling their events, as they already are, is such a configuration
// and changes nothing else.
void giveTheSeatItsKeyboardAgain() {
  if (std::getenv("SWAYSOCK") == nullptr) return;
  testing::ChildProcess swaymsg("/usr/bin/swaymsg", {"input type:keyboard events enabled"});
  swaymsg.readRest();
  swaymsg.wait();
}

struct AsUsersStartIt {
  static std::vector<std::string> flags() { return {}; }
};
struct WithRendererAccessibility {
  static std::vector<std::string> flags() { return {"--force-renderer-accessibility"}; }
};

// Chromium on the page with a fresh profile, and none of the first-run pages, updates or sync
// that would put other windows and tabs beside the page.
std::vector<std::string> chromiumCommand(const std::filesystem::path& profile,
                                         std::vector<std::string> flags) {
  std::vector<std::string> argv = {kChromium};
  // Chromium refuses to run as root inside its sandbox; users are not root.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  for (const char* flag : {"--no-first-run", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync", "--disable-gpu"}) {
    argv.push_back(flag);
  }
  argv.push_back("--user-data-dir=" + profile.string());
  for (std::string& flag : flags) argv.push_back(std::move(flag));
  argv.push_back(kPageUrl);
  return argv;
}

// A fresh profile folder; empty when none could be made.
std::filesystem::path freshProfile() {
  std::string folder = (std::filesystem::temp_directory_path() / "deskhand-chromium.XXXXXX");
  if (::mkdtemp(folder.data()) == nullptr) return {};
  return folder;
}

// Chromium's helper processes outlive its stopped main process for a moment and may still be
// writing in the profile: what they add is removed on a later try, and what they still write
// after two seconds stays in the temporary folder.
void removeProfile(const std::filesystem::path& profile) {
  std::error_code racedWithChromium;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (std::filesystem::remove_all(profile, racedWithChromium); !racedWithChromium) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// A fresh profile, removed once the Chromium made after it has been stopped.
struct Profile {
  Profile() = default;
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  ~Profile() {
    if (!path.empty()) removeProfile(path);
  }
  std::filesystem::path path = freshProfile();
};

// Waits, as a user would look at the screen, until Chromium's window shows the page in front:
// asked of the session's window list, which reads nothing of the page's accessibility.
bool pageShown(Agent& agent, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const Json win = agent.ask({{"cmd", "win"}, {"pid", pid}});
    const Json front = agent.ask({{"cmd", "front_pid"}});
    if (win.value("ok", false) && front.value("pid", 0) == pid &&
        win["win"].value("title", "").starts_with("Chromium Page")) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

template <typename Start>
class LiveChromium : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!desktopPresent() || !chromiumInstalled()) return;
    profile_ = freshProfile();
    if (profile_.empty()) return;
    giveTheSeatItsKeyboardAgain();
    app_ = std::make_unique<RunningApplication>(chromiumCommand(profile_, Start::flags()));
    agent_ = std::make_unique<Agent>();
    if (!pageShown(*agent_, pid())) return;
    shown_ = true;
    firstFind_ = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "greet"}});
  }
  static void TearDownTestSuite() {
    agent_.reset();
    app_.reset();
    if (!profile_.empty()) removeProfile(profile_);
  }
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (!chromiumInstalled()) GTEST_SKIP() << kChromium << " is not installed";
    ASSERT_TRUE(shown_) << "Chromium never showed the page";
  }

  static Json ask(Json request) { return agent_->ask(std::move(request)); }
  static pid_t pid() { return app_->pid(); }
  // The page's record of this role and label, read afresh: a press may move the page.
  static Json pageRecord(const std::string& role, const std::string& label) {
    return recordWith(ask({{"cmd", "elements"}, {"pid", pid()}})["els"], role, label);
  }
  static Json press(const Json& point) {
    return ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
  }

  static inline std::filesystem::path profile_;
  static inline std::unique_ptr<RunningApplication> app_;
  static inline std::unique_ptr<Agent> agent_;
  static inline bool shown_ = false;
  static inline Json firstFind_;
};

using Starts = ::testing::Types<AsUsersStartIt, WithRendererAccessibility>;
class StartName {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, AsUsersStartIt> ? "AsUsersStartIt" : "WithRendererAccessibility";
  }
};
TYPED_TEST_SUITE(LiveChromium, Starts, StartName);

// The first request of all, made the moment the page shows.
TYPED_TEST(LiveChromium, FirstFindFindsTheButton) {
  const Json button = recordWith(this->firstFind_["els"], "AXButton", "Greet");
  ASSERT_TRUE(button.is_object()) << this->firstFind_.dump();
  EXPECT_EQ(button["front"], true);
  EXPECT_EQ(this->firstFind_["app"]["id"], "chromium");
}

TYPED_TEST(LiveChromium, FrontReportsThePageAddress) {
  const Json front = this->ask({{"cmd", "front"}});
  EXPECT_EQ(front["url"], kPageUrl) << front.dump();
  EXPECT_EQ(front["app"]["pid"], this->pid());
  EXPECT_TRUE(front.value("title", "").starts_with("Chromium Page")) << front.dump();
}

TYPED_TEST(LiveChromium, ElementsListThePageControls) {
  const Json els = this->ask({{"cmd", "elements"}, {"pid", this->pid()}})["els"];
  struct Case {
    const char* role;
    const char* label;
  };
  for (const Case& c : {Case{"AXLink", "A link"}, Case{"AXButton", "Greet"},
                        Case{"AXCheckBox", "Remember me"}, Case{"AXTextField", "Name"}}) {
    const Json record = recordWith(els, c.role, c.label);
    ASSERT_TRUE(record.is_object()) << c.role << " " << c.label << " in " << els.dump();
    EXPECT_EQ(record["enabled"], true);
    EXPECT_GT(record["w"].get<double>(), 0);
  }
}

TYPED_TEST(LiveChromium, PressChecksTheCheckBox) {
  const Json box = this->pageRecord("AXCheckBox", "Remember me");
  ASSERT_TRUE(box.is_object());
  const Json point = centre(box);
  const Json pressed = this->press(point);
  EXPECT_EQ(pressed["el"]["how"], "press") << pressed.dump();
  const std::vector<std::string> where = {std::to_string(this->pid()),
                                          std::to_string(point["x"].get<double>()),
                                          std::to_string(point["y"].get<double>())};
  std::vector<std::string> args = {"checked"};
  args.insert(args.end(), where.begin(), where.end());
  const Json checked =
      settle([&] { return probe(args); }, [](const Json& read) { return read == true; });
  EXPECT_EQ(checked, true);
}

// Presses a text field, types into it and reads the field back apart from the agent; the page's
// button then shows what the page itself received.
TYPED_TEST(LiveChromium, PressFocusesTheFieldThatTypingThenFills) {
  const Json field = this->pageRecord("AXTextField", "Name");
  ASSERT_TRUE(field.is_object());
  const Json point = centre(field);
  const Json pressed = this->press(point);
  EXPECT_EQ(pressed["el"]["how"], "focus") << pressed.dump();
  EXPECT_EQ(pressed["el"]["role"], "AXTextField") << pressed.dump();
  const Json focused = settle(
      [&] {
        return this->ask({{"cmd", "focused"}, {"pid", this->pid()}});
      },
      [](const Json& reply) {
        return reply.value("el", Json::object()).value("label", "") == "Name";
      });
  EXPECT_EQ(focused["el"]["role"], "AXTextField") << focused.dump();

  const std::string typed = "你好🙂";
  EXPECT_EQ(this->ask({{"cmd", "type"}, {"text", typed}})["ok"], true);
  const Json text = settle(
      [&] {
        return probe({"text", std::to_string(this->pid()), std::to_string(point["x"].get<double>()),
                      std::to_string(point["y"].get<double>())});
      },
      [&](const Json& read) { return read == typed; });
  EXPECT_EQ(text, typed);

  const Json greet = this->pageRecord("AXButton", "Greet");
  ASSERT_TRUE(greet.is_object());
  EXPECT_EQ(this->press(centre(greet))["el"]["how"], "press");
  const Json title = settle(
      [&] {
        return probe({"title", std::to_string(this->pid())});
      },
      [&](const Json& read) {
        return read.is_string() && read.get<std::string>().starts_with("Hello " + typed);
      });
  EXPECT_TRUE(title.is_string() && title.get<std::string>().starts_with("Hello " + typed))
      << title.dump();
}

// Last: following the link moves the page.
TYPED_TEST(LiveChromium, PressFollowsTheLink) {
  const Json link = this->pageRecord("AXLink", "A link");
  ASSERT_TRUE(link.is_object());
  const Json pressed = this->press(centre(link));
  EXPECT_EQ(pressed["el"]["how"], "press") << pressed.dump();
  const Json front = settle(
      [&] {
        return this->ask({{"cmd", "front"}});
      },
      [](const Json& reply) { return reply.value("url", "") == kPageUrl + "#second"; });
  EXPECT_EQ(front["url"], kPageUrl + "#second") << front.dump();
}

// While another window is in front, Chromium tells no change of focus in its page: what an agent
// read of the page then, before the check box and then the field took the focus, must not stand
// for where the focus is. Measured: an agent that trusted those states named the page.
TEST(LiveChromiumBehind, PressFocusesTheFieldOfAWindowBehindAnother) {
  SKIP_WITHOUT_DESKTOP();
  if (!chromiumInstalled()) GTEST_SKIP() << kChromium << " is not installed";
  const Profile profile;
  ASSERT_FALSE(profile.path.empty());
  giveTheSeatItsKeyboardAgain();
  RunningApplication chromium(chromiumCommand(profile.path, {}));
  {
    Agent watcher;
    ASSERT_TRUE(pageShown(watcher, chromium.pid())) << "Chromium never showed the page";
  }
  RunningApplication cover({"/usr/bin/python3", DESKHAND_LIVE_FIXTURE});
  Agent agent;
  ASSERT_TRUE(waitUntilReadable(agent, cover.pid()));
  const Json els = agent.ask({{"cmd", "elements"}, {"pid", chromium.pid()}})["els"];
  const auto pressAt = [&](const Json& record) {
    const Json point = centre(record);
    return agent.ask(
        {{"cmd", "press"}, {"pid", chromium.pid()}, {"x", point["x"]}, {"y", point["y"]}});
  };
  const Json box = recordWith(els, "AXCheckBox", "Remember me");
  const Json field = recordWith(els, "AXTextField", "Name");
  ASSERT_TRUE(box.is_object() && field.is_object()) << els.dump();
  EXPECT_EQ(pressAt(box)["el"]["how"], "press");
  const Json pressed = pressAt(field);
  EXPECT_EQ(pressed["el"]["how"], "focus") << pressed.dump();
  const Json focused = settle(
      [&] {
        return agent.ask({{"cmd", "focused"}, {"pid", chromium.pid()}});
      },
      [](const Json& reply) {
        return reply.value("el", Json::object()).value("label", "") == "Name";
      });
  EXPECT_EQ(focused["el"]["role"], "AXTextField") << focused.dump();
}

}  // namespace
}  // namespace deskhand::live
