// "shot" on a real X desktop: the fixture's flat-coloured buttons found in the picture where the
// reply's mapping puts the screen points "elements" gives for them.
#include <gtest/gtest.h>

#include <string>

#include "tests/live/live_application.h"
#include "tests/support/decoded_picture.h"

// Wayland capture is not built: "shot" answers its error there, which a test of its own checks.
#define SKIP_UNDER_WAYLAND()                                                             \
  if (::deskhand::live::waylandSession())                                                \
  GTEST_SKIP() << "no capture on Wayland yet: the compositor's screencopy is not used, " \
                  "and \"shot\" answers the capture-failed error there"

namespace deskhand::live {
namespace {

using LivePictures = LiveApplication<FixtureApp>;
using testing::DecodedPicture;
using testing::Rgb;

// The PNG checks below compare with a tolerance of 0, so these two values must equal the fixture's
// button colours exactly; a change of colour there has to be made here too.
const Rgb kSaveBlue{0x22, 0x55, 0xcc};
const Rgb kApplyRed{0xcc, 0x33, 0x22};

// Uses EXPECT rather than ASSERT because a function that returns a value cannot contain ASSERT. A
// picture that does not decode therefore comes back empty, and the tests that sample colours
// assert a width above 0 before they touch a pixel.
DecodedPicture pictureOf(const Json& reply) {
  const auto bytes = testing::fromBase64(reply.value("img", ""));
  EXPECT_TRUE(bytes.has_value());
  const auto picture = testing::decodePicture(bytes.value_or(""), reply.value("mime", ""));
  EXPECT_TRUE(picture.has_value()) << reply.value("mime", "");
  if (!picture) return {};
  EXPECT_EQ(picture->width, reply["w"]);
  EXPECT_EQ(picture->height, reply["h"]);
  return *picture;
}

// The colour the picture shows just inside a record's left edge, half-way down (clear of the
// label drawn in the middle).
Rgb colourBeside(const DecodedPicture& picture, const Json& reply, const Json& record) {
  // The mapping subtracts the picture's origin and then multiplies by the scale, and the cast
  // drops the fraction. With a reply at x 100 and scale 0.5, a record at x 120 is sampled at
  // screen x 123, which is pixel column (123 - 100) * 0.5 = 11.5, cut to 11.
  const double scale = reply["scale"].get<double>();
  const double x = record["x"].get<double>() + 3;
  const double y = record["y"].get<double>() + record["h"].get<double>() / 2;
  return picture.at(static_cast<int>((x - reply["x"].get<double>()) * scale),
                    static_cast<int>((y - reply["y"].get<double>()) * scale));
}

TEST_F(LivePictures, TheWindowsPictureShowsEachButtonWhereItIs) {
  SKIP_UNDER_WAYLAND();
  // The button's place is read once and used for both formats, so the window must stay where it is
  // for the whole loop.
  const Json save = recordWith(elements(), "AXButton", "Save Document");
  ASSERT_TRUE(save.is_object());
  for (const char* format : {"png", "jpeg"}) {
    SCOPED_TRACE(format);
    const Json reply = ask({{"cmd", "shot"}, {"pid", pid()}, {"fmt", format}});
    ASSERT_EQ(reply["ok"], true) << reply.value("error", "");
    EXPECT_EQ(reply["title"], "Deskhand Fixture");
    EXPECT_EQ(reply["app"]["pid"], pid());
    const DecodedPicture picture = pictureOf(reply);
    ASSERT_GT(picture.width, 0);
    const Rgb seen = colourBeside(picture, reply, save);
    // JPEG is lossy and shifts even flat colours a little, hence a tolerance of 10 there and an
    // exact match for PNG.
    EXPECT_TRUE(testing::near(seen, kSaveBlue, std::string(format) == "png" ? 0 : 10))
        << seen.r << " " << seen.g << " " << seen.b;
  }
}

TEST_F(LivePictures, TheScreensPictureShowsTheOtherWindowToo) {
  SKIP_UNDER_WAYLAND();
  const Json found = ask({{"cmd", "find"}, {"pid", pid()}, {"text", "Apply Settings"}});
  const Json apply = recordWith(found["els"], "AXButton", "Apply Settings");
  ASSERT_TRUE(apply.is_object()) << found.dump();
  const Json reply = ask({{"cmd", "shot"}, {"screen", true}, {"fmt", "png"}, {"max", 4096}});
  ASSERT_EQ(reply["ok"], true) << reply.value("error", "");
  // With the origin at 0, 0 and a scale of 1, screen points and pixels coincide, so the colour can
  // be compared exactly without any rounding from the mapping.
  EXPECT_EQ(reply["x"], 0);
  EXPECT_EQ(reply["y"], 0);
  EXPECT_EQ(reply["scale"], 1);
  // A picture of the screen belongs to no single application, so the reply must not name one.
  EXPECT_FALSE(reply.contains("app"));
  const DecodedPicture picture = pictureOf(reply);
  ASSERT_GT(picture.width, 0);
  const Rgb seen = colourBeside(picture, reply, apply);
  EXPECT_TRUE(testing::near(seen, kApplyRed, 0)) << seen.r << " " << seen.g << " " << seen.b;
}

TEST_F(LivePictures, MarksNumberTheElementsInTheirListedOrder) {
  SKIP_UNDER_WAYLAND();
  const Json reply = ask({{"cmd", "shot"}, {"pid", pid()}, {"marks", true}});
  ASSERT_EQ(reply["ok"], true) << reply.value("error", "");
  // Listed after the picture was taken, so the comparison holds only while the application's
  // interface stays the same between the two requests.
  const Json listed = elements();
  ASSERT_EQ(reply["els"].size(), listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // Marks count from 1 while the index counts from 0: the first listed element carries mark 1.
    EXPECT_EQ(reply["els"][i]["n"], i + 1);
    EXPECT_EQ(reply["els"][i]["label"], listed[i]["label"]);
    EXPECT_EQ(reply["els"][i]["role"], listed[i]["role"]);
  }
  // The result is dropped on purpose: the call is made for its own checks that the image decodes
  // and has the size the reply states.
  pictureOf(reply);
}

// Until Wayland capture is built, "shot" there says that it took no picture, never "ok".
TEST_F(LivePictures, ShotFailsWithoutAPictureUnderWayland) {
  // The reverse of the other tests' skip, so on either kind of session part of this suite runs.
  if (!waylandSession()) GTEST_SKIP() << "X captures its screen";
  for (const Json& request :
       {Json{{"cmd", "shot"}, {"pid", pid()}}, Json{{"cmd", "shot"}, {"screen", true}}}) {
    const Json reply = ask(request);
    EXPECT_EQ(reply["ok"], false) << reply.dump();
    EXPECT_EQ(reply["error"], "截屏失败，什么都没截到");
    EXPECT_FALSE(reply.contains("img"));
  }
}

}  // namespace
}  // namespace deskhand::live
