// The agent reading, pressing and waiting on web pages in Firefox (firefox-esr), started once with
// a profile of its own on a local page. Skipped where firefox-esr is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

constexpr const char* kFirefox = "/usr/bin/firefox-esr";
const std::string kPageUrl = std::string("file://") + DESKHAND_LIVE_PAGE;
const std::string kWaitingPageUrl = std::string("file://") + DESKHAND_LIVE_WAITING_PAGE;

bool firefoxInstalled() { return std::filesystem::exists(kFirefox); }

class LiveFirefox : public ::testing::Test {
 protected:
  // A fresh profile that skips the first-run pages, so the fixture is the only tab.
  static void SetUpTestSuite() {
    if (!desktopPresent() || !firefoxInstalled()) return;
    std::string folder = (std::filesystem::temp_directory_path() / "deskhand-firefox.XXXXXX");
    if (::mkdtemp(folder.data()) == nullptr) return;
    profile_ = folder;
    std::ofstream(profile_ / "user.js")
        << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
           "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
           "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
           "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
           "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n";
    app_ = std::make_unique<RunningApplication>(
        std::vector<std::string>{kFirefox, "--no-remote", "--profile", profile_, kPageUrl});
    agent_ = std::make_unique<Agent>();
    // Firefox takes far longer to come up than a toolkit's demo.
    readable_ = waitUntilReadable(*agent_, app_->pid(), std::chrono::seconds(60));
  }
  static void TearDownTestSuite() {
    agent_.reset();
    app_.reset();
    if (!profile_.empty()) std::filesystem::remove_all(profile_);
  }
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    if (!firefoxInstalled()) GTEST_SKIP() << kFirefox << " is not installed";
    ASSERT_TRUE(readable_) << "Firefox never became readable";
  }
  static Json ask(Json request) { return agent_->ask(std::move(request)); }
  static pid_t pid() { return app_->pid(); }

  // The page's records, once Firefox has filled in its controls (it does so after showing it).
  static Json pageElements() {
    return settle(
        [] {
          return ask({{"cmd", "elements"}, {"pid", pid()}})["els"];
        },
        [](const Json& els) {
          return recordWith(els, "AXLink", "A link").is_object() &&
                 recordWith(els, "AXButton", "Press me").is_object();
        });
  }

  static inline std::filesystem::path profile_;
  static inline std::unique_ptr<RunningApplication> app_;
  static inline std::unique_ptr<Agent> agent_;
  static inline bool readable_ = false;
};

TEST_F(LiveFirefox, FrontReportsThePageAddress) {
  const Json front = settle(
      [] {
        return ask({{"cmd", "front"}});
      },
      [](const Json& reply) { return reply.value("url", "") == kPageUrl; });
  EXPECT_EQ(front["url"], kPageUrl) << front.dump();
  EXPECT_EQ(front["app"]["id"], "firefox-esr");
  EXPECT_EQ(front["app"]["pid"], pid());
}

TEST_F(LiveFirefox, ElementsAndFindReadThePage) {
  const Json els = pageElements();
  struct Case {
    const char* role;
    const char* label;
  };
  for (const Case& c :
       {Case{"AXLink", "A link"}, Case{"AXButton", "Press me"}, Case{"AXTextField", "Name"}}) {
    const Json record = recordWith(els, c.role, c.label);
    ASSERT_TRUE(record.is_object()) << c.role << " " << c.label << " in " << els.dump();
    EXPECT_EQ(record["enabled"], true);
    EXPECT_GT(record["w"].get<double>(), 0);
  }
  const Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "press me"}});
  const Json button = recordWith(found["els"], "AXButton", "Press me");
  ASSERT_TRUE(button.is_object()) << found.dump();
  EXPECT_EQ(button["front"], true);
  // Firefox's containers stand for their children in their text with U+FFFC.
  const Json web = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "fixture page"}});
  ASSERT_TRUE(web["els"].is_array() && !web["els"].empty()) << web.dump();
  for (const Json& record : web["els"]) {
    EXPECT_EQ(record["value"].get<std::string>().find("\xEF\xBF\xBC"), std::string::npos)
        << record.dump();
  }
}

// The toolkit's extents, read apart from the agent and placed by the session (sway's tree under
// sway, where Firefox answers relative to its window).
TEST_F(LiveFirefox, ButtonIsWhereTheSessionShowsIt) {
  const Json button = recordWith(pageElements(), "AXButton", "Press me");
  ASSERT_TRUE(button.is_object());
  // Firefox answers (-1, -1, -1, -1) for a control it has not placed yet.
  const Json rects = settle(
      [] {
        return probe({"rects", std::to_string(pid()), "Press me"});
      },
      [](const Json& read) { return read.is_array() && !read.empty() && read[0][2] > 0; });
  ASSERT_TRUE(rects.is_array() && !rects.empty()) << rects.dump();
  const Json& rect = rects[0];
  EXPECT_NEAR(button["x"].get<double>(), rect[0].get<double>(), 1) << rects.dump();
  EXPECT_NEAR(button["y"].get<double>(), rect[1].get<double>(), 1) << rects.dump();
  EXPECT_NEAR(button["w"].get<double>(), rect[2].get<double>(), 1) << rects.dump();
  EXPECT_NEAR(button["h"].get<double>(), rect[3].get<double>(), 1) << rects.dump();
}

// The first hit test over a freshly shown page is the one Firefox answers late.
TEST_F(LiveFirefox, AtAndPressFindTheButtonUnderThePoint) {
  const Json button = recordWith(pageElements(), "AXButton", "Press me");
  ASSERT_TRUE(button.is_object());
  const Json point = centre(button);
  const Json at = ask({{"cmd", "at"}, {"x", point["x"]}, {"y", point["y"]}});
  EXPECT_EQ(at["el"]["role"], "AXButton") << at.dump();
  EXPECT_EQ(at["el"]["label"], "Press me") << at.dump();

  const Json pressed =
      ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
  ASSERT_EQ(pressed["ok"], true) << pressed.dump();
  EXPECT_EQ(pressed["el"]["how"], "press") << pressed.dump();
  // The page's script renames the window; read back through AT-SPI apart from the agent.
  const Json title = settle(
      [] {
        return probe({"title", std::to_string(pid())});
      },
      [](const Json& read) {
        return read.is_string() && read.get<std::string>().starts_with("Button pressed");
      });
  EXPECT_TRUE(title.is_string() && title.get<std::string>().starts_with("Button pressed"))
      << title.dump();
}

// Each case opens the page that changes after it has loaded in a tab of its own, as an assistant
// goes to a page, so that its changes come while the case waits; the tab is closed after it, back
// to the fixture page the other cases read.
class LiveFirefoxWaiting : public LiveFirefox {
 protected:
  void SetUp() override {
    LiveFirefox::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(ask({{"cmd", "key"}, {"pid", pid()}, {"keys", "ctrl+t"}})["ok"], true);
    opened_ = true;
    ASSERT_EQ(ask({{"cmd", "type"}, {"pid", pid()}, {"text", address()}})["ok"], true);
    ASSERT_EQ(ask({{"cmd", "key"}, {"pid", pid()}, {"keys", "return"}})["ok"], true);
  }
  void TearDown() override {
    if (opened_) ask({{"cmd", "key"}, {"pid", pid()}, {"keys", "ctrl+w"}});
  }
  // A query of the case's own, so that no read of an earlier case's page can count.
  std::string address() const {
    return kWaitingPageUrl + "?" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

 private:
  bool opened_ = false;
};

TEST_F(LiveFirefoxWaiting, FirstFindOnTheNewPageFindsItsControls) {
  const Json front = settle(
      [] {
        return ask({{"cmd", "front"}});
      },
      [&](const Json& reply) { return reply.value("url", "") == address(); });
  ASSERT_EQ(front["url"], address()) << front.dump();
  // The first read once the front page is the new one: no retry.
  const Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "here at once"}});
  EXPECT_TRUE(recordWith(found["els"], "AXButton", "Here at once").is_object()) << found.dump();
}

TEST_F(LiveFirefoxWaiting, WaitsForAButtonThePageAddsAfterLoad) {
  const Json waited =
      ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "arrived late"}, {"ms", 15000}});
  ASSERT_EQ(waited["ok"], true) << waited.dump();
  EXPECT_GT(waited["ms"].get<int>(), 0) << waited.dump();
  const Json button = recordWith(waited["els"], "AXButton", "Arrived late");
  ASSERT_TRUE(button.is_object()) << waited.dump();
  EXPECT_GT(button["w"].get<double>(), 0) << waited.dump();
  EXPECT_EQ(waited["app"]["pid"], pid()) << waited.dump();
}

TEST_F(LiveFirefoxWaiting, WaitsForAButtonThePageRemoves) {
  const Json there =
      ask({{"cmd", "wait"}, {"pid", pid()}, {"text", "leaving soon"}, {"ms", 15000}});
  ASSERT_TRUE(recordWith(there["els"], "AXButton", "Leaving soon").is_object()) << there.dump();
  const Json gone = ask(
      {{"cmd", "wait"}, {"pid", pid()}, {"text", "leaving soon"}, {"gone", true}, {"ms", 15000}});
  ASSERT_EQ(gone["ok"], true) << gone.dump();
  EXPECT_GT(gone["ms"].get<int>(), 0) << gone.dump();
  const Json after = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "leaving soon"}});
  EXPECT_FALSE(recordWith(after["els"], "AXButton", "Leaving soon").is_object()) << after.dump();
}

TEST_F(LiveFirefoxWaiting, WaitsForTheTitleThePageSetsLater) {
  const Json waited =
      ask({{"cmd", "wait"}, {"pid", pid()}, {"title", "all done here"}, {"ms", 15000}});
  ASSERT_EQ(waited["ok"], true) << waited.dump();
  EXPECT_GT(waited["ms"].get<int>(), 0) << waited.dump();
  EXPECT_TRUE(waited["title"].get<std::string>().starts_with("All done here")) << waited.dump();
}

}  // namespace
}  // namespace deskhand::live
