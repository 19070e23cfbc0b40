/*
 * Checks both ends of the exchange with KWin: the script text that kwinScript fills in, and the
 * window list that kwinViews reads from the JSON answer. No KWin runs here; the tests compare
 * strings and feed in a made-up answer.
 */
#include "platform/linux/wayland/kwin_script.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace deskhand::platform::linux_desktop {
namespace {

TEST(KwinScript, AsksForTheAnswerAtTheAgentWithItsTokenAndActivatesOnlyWhenAsked) {
  // Without a window to activate the script gets 0 in its activate variable, which the check below
  // relies on.
  const std::string plain = kwinScript(":1.42", "0123abcd", std::nullopt);
  EXPECT_NE(
      plain.find(
          R"(callDBus(":1.42", "/org/deskhand/KWin", "org.deskhand.KWin", "Report", "0123abcd",)"),
      std::string::npos)
      << plain;
  EXPECT_NE(plain.find("var activate = 0;"), std::string::npos);
  EXPECT_EQ(plain.find('%'), std::string::npos) << "a placeholder left";
  EXPECT_NE(kwinScript(":1.42", "t", 4242).find("var activate = 4242;"), std::string::npos);
}

TEST(KwinScript, ReadsWindowsFrontToBack) {
  // The stacking values come as 1, 3, 2, so the expected order of pids 20, 30, 10 can only come
  // from sorting them highest first. The last two elements are malformed and must be dropped
  // without losing the three good ones.
  const nlohmann::json answer = nlohmann::json::array({
      {{"id", "{a}"},
       {"pid", 10},
       {"caption", "Back"},
       {"app", "org.gtk.Demo"},
       {"buffer", {226, 151, 1467, 784}},
       {"frame", {252, 174, 1415, 732}},
       {"active", false},
       {"normal", true},
       {"shown", true},
       {"stacking", 1}},
      {{"id", "{b}"},
       {"pid", 20},
       {"caption", "Front"},
       {"app", "featherpad"},
       {"buffer", {610.0, 290.5, 700, 500}},
       {"frame", {610, 290, 700, 500}},
       {"active", true},
       {"normal", true},
       {"shown", true},
       {"stacking", 3}},
      {{"id", "{c}"},
       {"pid", 30},
       {"caption", "Panel"},
       {"buffer", {0, 1040, 1920, 40}},
       {"frame", {0, 1040, 1920, 40}},
       {"normal", false},
       {"shown", false},
       {"stacking", 2}},
      {{"pid", "not a pid"}},
      "not a window",
  });
  const std::vector<KwinView> views = kwinViews(answer.dump());
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].pid, 20);
  EXPECT_EQ(views[0].name, "Front");
  EXPECT_TRUE(views[0].active);
  // The answer says 290.5; bounds hold whole numbers.
  EXPECT_EQ(views[0].buffer.y, 290);
  EXPECT_EQ(views[1].pid, 30);
  EXPECT_FALSE(views[1].shown);
  EXPECT_FALSE(views[1].normal);
  // This window has no "app" key: a missing field gives an empty string and does not drop the
  // window.
  EXPECT_EQ(views[1].appId, "");
  const KwinView& back = views[2];
  EXPECT_EQ(back.appId, "org.gtk.Demo");
  EXPECT_EQ(back.buffer.x, 226);
  EXPECT_EQ(back.frame.width, 1415);
  EXPECT_NE(back.id, views[0].id);
  // KWin's ids are strings such as "{a}"; the view's numeric id must differ between windows and
  // stay below 2147483648.
  EXPECT_LT(back.id, 1ull << 31);
  // JSON of the wrong shape and text that is no JSON both give an empty list.
  EXPECT_TRUE(kwinViews("{}").empty());
  EXPECT_TRUE(kwinViews("no json").empty());
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
