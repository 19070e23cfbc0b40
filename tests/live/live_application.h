// A test suite that starts one real application before its first test and stops it after its
// last, so that a suite pays for the application's start-up once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/live/live_support.h"

#define SKIP_WITHOUT_DESKTOP()                             \
  if (!::deskhand::live::desktopPresent())                 \
  GTEST_SKIP() << "no display or session bus; run inside " \
                  "scripts/headless-desktop"

namespace deskhand::live {

// Traits name the application: static std::vector<std::string> argv().
template <typename Traits>
class LiveApplication : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!desktopPresent()) return;
    app_ = std::make_unique<RunningApplication>(Traits::argv());
    agent_ = std::make_unique<Agent>();
    readable_ = waitUntilReadable(*agent_, app_->pid());
  }
  static void TearDownTestSuite() {
    agent_.reset();
    app_.reset();
  }
  void SetUp() override {
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE(readable_) << "the application never became readable";
  }
  static Json ask(Json request) { return agent_->ask(std::move(request)); }
  static pid_t pid() { return app_->pid(); }
  static Json elements() { return ask({{"cmd", "elements"}, {"pid", pid()}})["els"]; }

  static inline std::unique_ptr<RunningApplication> app_;
  static inline std::unique_ptr<Agent> agent_;
  static inline bool readable_ = false;
};

// The applications the live tests start.
struct FixtureApp {
  static std::vector<std::string> argv() { return {"/usr/bin/python3", DESKHAND_LIVE_FIXTURE}; }
};
struct WidgetFactory {
  static std::vector<std::string> argv() { return {"gtk3-widget-factory"}; }
};
struct WidgetFactory4 {
  static std::vector<std::string> argv() { return {"gtk4-widget-factory"}; }
};
struct Mousepad {
  // Settings in memory: killed, it leaves its session marked unfinished in dconf, and the next
  // start asks in a dialog whether to restore it.
  static std::vector<std::string> argv() {
    return {"/usr/bin/env", "GSETTINGS_BACKEND=memory", "mousepad", "--disable-server"};
  }
};
struct FeatherPad {
  // Standalone: not handed to an instance that another test left running.
  static std::vector<std::string> argv() { return {"featherpad", "--standalone"}; }
};

}  // namespace deskhand::live
