// "apps": running regular applications, and installed ones found by search words, in folder
// order, each once, named by the display-name rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/apps.h"
#include "protocol/protocol.h"
#include "reading_desktop.h"

namespace deskhand::testing {
namespace {

Json bundle(const std::string& entry, Json info) { return {{"entry", entry}, {"info", info}}; }

Json running(Pid pid, Json id, Json name, int policy) {
  return {{"pid", pid}, {"id", std::move(id)}, {"name", std::move(name)}, {"policy", policy}};
}

Json appsDesktop() {
  return {
      {"frontmost", 1},
      {"home", "/Users/me"},
      {"apps",
       {running(1, "com.example.editor", "Editor", 0),
        running(2, "com.example.helper", "Helper", 1), running(3, nullptr, "Bare", 0),
        running(4, "com.google.Chrome", "Google Chrome", 0),
        running(5, "com.example.agent", nullptr, 2)}},
      {"files",
       {{"/Applications",
         {bundle("Google Chrome.app", {{"CFBundleIdentifier", "com.google.Chrome"}}),
          bundle("Xchrome.app", {{"CFBundleIdentifier", "com.x.xchrome"}}),
          bundle("Chrome Remote Desktop.app", {{"CFBundleIdentifier", "com.google.remote"},
                                               {"CFBundleDisplayName", "Chrome Remote Desktop"}}),
          "Utilities",
          bundle("微信.app",
                 {{"CFBundleIdentifier", "com.tencent.wechat"}, {"CFBundleDisplayName", "微信"}}),
          bundle("企业微信.app", {{"CFBundleIdentifier", "com.tencent.WeWorkMac"},
                                  {"CFBundleDisplayName", "企业微信"}}),
          bundle("Nameless.app", {{"CFBundleIdentifier", "io.chrome.nameless"},
                                  {"CFBundleDisplayName", 7},
                                  {"CFBundleName", false}}),
          bundle("NoId.app", {{"CFBundleName", "Chrome Without Id"}}), "Chrome Plain.app",
          "chrome notes.txt"}},
        {"/Users/me/Applications",
         {bundle("Chrome Canary.app",
                 {{"CFBundleIdentifier", "com.google.Chrome.canary"}, {"CFBundleName", "Canary"}}),
          bundle("Again.app", {{"CFBundleIdentifier", "com.google.remote"},
                               {"CFBundleDisplayName", "Chrome Again"}})}},
        {"/System/Applications",
         {bundle("Calculator.app", {{"CFBundleIdentifier", "com.apple.calculator"}})}},
        {"/System/Applications/Utilities",
         {bundle("Terminal.app", {{"CFBundleIdentifier", "com.apple.Terminal"}})}},
        {"/Applications/Utilities",
         {bundle("Chrome Helper Tool.app", {{"CFBundleIdentifier", "com.google.tool"}})}}}}};
}

Json runningEntry(Pid pid, const std::string& id, const std::string& name, bool active) {
  return {{"id", id}, {"name", name}, {"pid", pid}, {"active", active}, {"running", true}};
}

Json installed(const std::string& id, const std::string& name) {
  return {{"id", id}, {"name", name}, {"pid", 0}, {"active", false}, {"running", false}};
}

TEST(ReadingAppsTest, ListsRunningThenInstalledApplicationsFoundByWordStarts) {
  const std::vector<Json> runningList = {
      runningEntry(1, "com.example.editor", "Editor", true), runningEntry(3, "", "Bare", false),
      runningEntry(4, "com.google.Chrome", "Google Chrome", false)};
  struct Case {
    Json want;
    std::vector<Json> added;
  };
  const Case cases[] = {
      {nullptr, {}},
      {Json::array(), {}},
      {{"qq"}, {}},         // two Latin letters are no search word
      {"chrome", {}},       // a single string is no list
      {{"chrome", 5}, {}},  // nor is a list holding another type
      {{"CHROME"},
       {installed("com.google.remote", "Chrome Remote Desktop"),
        installed("io.chrome.nameless", "Nameless"),  // after a dot of the identifier
        installed("com.google.Chrome.canary", "Canary"),
        installed("com.google.tool", "Chrome Helper Tool")}},
      {{"微信"}, {installed("com.tencent.wechat", "微信")}},  // not inside 企业微信
      {{"wework"}, {installed("com.tencent.WeWorkMac", "企业微信")}},
      {{"calc", "term"},
       {installed("com.apple.calculator", "Calculator"),
        installed("com.apple.Terminal", "Terminal")}},
      {{"term", "calc"},  // the folders decide the order, not the words
       {installed("com.apple.calculator", "Calculator"),
        installed("com.apple.Terminal", "Terminal")}},
  };
  for (const Case& c : cases) {
    Desktop d(appsDesktop());
    Json request = {{"cmd", "apps"}};
    if (!c.want.is_null()) request["want"] = c.want;
    Json expected = Json::array();
    for (const Json& e : runningList) expected.push_back(e);
    for (const Json& e : c.added) expected.push_back(e);
    EXPECT_EQ(protocol::handle(d.os(), request), Json({{"ok", true}, {"apps", expected}}))
        << c.want.dump();
  }
}

TEST(ReadingAppsTest, MarksNoApplicationActiveWithoutAFrontmostOne) {
  Json desktop = appsDesktop();
  desktop["frontmost"] = nullptr;
  Desktop d(desktop);
  for (const Json& entry : apps::apps(d.os(), {})) EXPECT_EQ(entry.value("active", true), false);
}

TEST(ReadingAppsTest, DescribesTheApplicationOfAPid) {
  Desktop d(appsDesktop());
  EXPECT_EQ(apps::appInfo(d.os(), 2),
            Json({{"id", "com.example.helper"}, {"name", "Helper"}, {"pid", 2}}));
  EXPECT_EQ(apps::appInfo(d.os(), 5),
            Json({{"id", "com.example.agent"}, {"name", ""}, {"pid", 5}}));
  EXPECT_EQ(apps::appInfo(d.os(), 0), Json({{"id", ""}, {"name", ""}, {"pid", 0}}));
  EXPECT_EQ(apps::appInfo(d.os(), 77), Json({{"id", ""}, {"name", ""}, {"pid", 77}}));
}

}  // namespace
}  // namespace deskhand::testing
