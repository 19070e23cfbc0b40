// "shot" over the simulated desktop: the picture decoded back to pixels and read through the
// reply's mapping from picture pixels to screen points.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "protocol/protocol.h"
#include "reading_desktop.h"
#include "tests/support/decoded_picture.h"
#include "tests/support/prepared_desktop.h"

namespace deskhand::testing {
namespace {

const Rgb kWhite{255, 255, 255};
const Rgb kBlue{0x33, 0x66, 0xcc};
const Rgb kRed{0xcc, 0x22, 0x11};
const Rgb kBackground{0x10, 0x10, 0x10};
// The marks' magenta, as the drawing library rounds it.
const Rgb kMark{230, 0, 125};

// A 1440 x 900 display: the editor's window at (100, 100) 600 x 400, white, holding an "OK"
// button (blue) and a "Cancel" button (red).
Json paintedDesktop(double scale) {
  Json desktop =
      editorDesktop({window("w", "Report",
                            {control("AXButton", {{"AXTitle", "OK"},
                                                  {"AXPosition", {{"point", {120, 130}}}},
                                                  {"AXSize", {{"size", {80, 30}}}}}),
                             control("AXButton", {{"AXTitle", "Cancel"},
                                                  {"AXPosition", {{"point", {400, 300}}}},
                                                  {"AXSize", {{"size", {120, 40}}}}})})},
                    "w");
  desktop["permissions"] = {{"ax", true}, {"screen", true}};
  desktop["screen"] = {{"w", 1440}, {"h", 900}, {"scale", scale}, {"fill", "#101010"}};
  desktop["paint"] = {{{"rect", {100, 100, 600, 400}}, {"fill", "#FFFFFF"}},
                      {{"rect", {120, 130, 80, 30}}, {"fill", "#3366CC"}},
                      {{"rect", {400, 300, 120, 40}}, {"fill", "#CC2211"}}};
  desktop["windows"] = {
      {{"kCGWindowOwnerPID", kPid},
       {"kCGWindowLayer", 0},
       {"kCGWindowNumber", 5},
       {"kCGWindowName", "Report"},
       {"kCGWindowBounds", {{"X", 100}, {"Y", 100}, {"Width", 600}, {"Height", 400}}}}};
  return desktop;
}

Json shot(PreparedDesktop& desktop, Json request) {
  request["cmd"] = "shot";
  return protocol::handle(desktop.os(), request).object;
}

DecodedPicture pictureOf(const Json& reply) {
  const auto bytes = fromBase64(reply.at("img").get<std::string>());
  EXPECT_TRUE(bytes.has_value());
  const auto picture = decodePicture(bytes.value_or(""), reply.at("mime").get<std::string>());
  EXPECT_TRUE(picture.has_value());
  if (!picture) return {};
  EXPECT_EQ(picture->width, reply.at("w").get<int>());
  EXPECT_EQ(picture->height, reply.at("h").get<int>());
  return *picture;
}

// The picture's colour at a screen point, through the reply's x, y and scale.
Rgb colourAt(const DecodedPicture& picture, const Json& reply, double x, double y) {
  const double scale = reply.at("scale").get<double>();
  return picture.at(static_cast<int>((x - reply.at("x").get<double>()) * scale),
                    static_cast<int>((y - reply.at("y").get<double>()) * scale));
}

struct MappingCase {
  const char* name;
  double displayScale;
  Json request;
  int width;  // expected picture size
  int height;
  int tolerance;  // exact colours unless the picture was shrunk or is a JPEG
};

class ShotMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ShotMappingTest, PaintedColoursAreWhereTheMappingPutsThem) {
  const MappingCase& c = GetParam();
  PreparedDesktop desktop(paintedDesktop(c.displayScale).dump());
  const Json reply = shot(desktop, c.request);
  ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
  EXPECT_EQ(reply["w"], c.width);
  EXPECT_EQ(reply["h"], c.height);
  const DecodedPicture picture = pictureOf(reply);
  ASSERT_GT(picture.width, 0);
  struct Probe {
    double x, y;
    Rgb colour;
  };
  for (const Probe& probe :
       {Probe{160, 145, kBlue}, Probe{125, 135, kBlue}, Probe{195, 155, kBlue},
        Probe{460, 320, kRed}, Probe{650, 450, kWhite}, Probe{110, 490, kWhite}}) {
    EXPECT_TRUE(near(colourAt(picture, reply, probe.x, probe.y), probe.colour, c.tolerance))
        << "at " << probe.x << ", " << probe.y;
  }
  if (c.request.value("screen", false)) {
    EXPECT_TRUE(near(colourAt(picture, reply, 50, 50), kBackground, c.tolerance));
    EXPECT_TRUE(near(colourAt(picture, reply, 1400, 850), kBackground, c.tolerance));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shots, ShotMappingTest,
    ::testing::Values(
        MappingCase{"WindowAtScale1", 1, {{"fmt", "png"}}, 600, 400, 0},
        MappingCase{"WindowAtScale2", 2, {{"fmt", "png"}}, 1200, 800, 0},
        MappingCase{"WindowShrunkAtScale1", 1, {{"fmt", "png"}, {"max", 300}}, 300, 200, 2},
        MappingCase{"WindowShrunkAtScale2", 2, {{"fmt", "png"}, {"max", 450}}, 450, 300, 2},
        MappingCase{
            "ScreenAtScale1", 1, {{"fmt", "png"}, {"screen", true}, {"max", 4096}}, 1440, 900, 0},
        // 2880 x 1800 pixels, shrunk to the default longest side.
        MappingCase{"ScreenAtScale2", 2, {{"fmt", "png"}, {"screen", true}}, 1568, 980, 2},
        MappingCase{"JpegByDefault", 2, Json::object(), 1200, 800, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShotTest, ReplyDescribesTheWindowAndItsMapping) {
  PreparedDesktop desktop(paintedDesktop(2).dump());
  Json reply = shot(desktop, {{"pid", kPid}});
  EXPECT_TRUE(reply["img"].is_string());
  reply.erase("img");
  EXPECT_EQ(reply, Json({{"ok", true},
                         {"mime", "image/jpeg"},
                         {"w", 1200},
                         {"h", 800},
                         {"x", 100.0},
                         {"y", 100.0},
                         {"scale", 2.0},
                         {"app", {{"id", "com.example.editor"}, {"name", "Editor"}, {"pid", kPid}}},
                         {"title", "Report"}}));
  const auto captures = [&] {
    std::vector<Json> found;
    for (const Json& entry : desktop.journal())
      if (entry["op"] == "capture") found.push_back(entry["rect"]);
    return found;
  }();
  EXPECT_EQ(captures, std::vector<Json>{Json({100.0, 100.0, 600.0, 400.0})});
}

TEST(ShotTest, MarksNumberTheElementsInTheOrderElementsListsThem) {
  PreparedDesktop desktop(paintedDesktop(1).dump());
  const Json reply = shot(desktop, {{"marks", true}, {"fmt", "png"}});
  ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
  Json listed = protocol::handle(desktop.os(), {{"cmd", "elements"}});
  Json expected = Json::array();
  int n = 1;
  for (Json record : listed["els"]) {
    record["n"] = n++;
    expected.push_back(record);
  }
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(reply["els"], expected);

  const DecodedPicture picture = pictureOf(reply);
  for (const Json& el : reply["els"]) {
    const double x = el["x"].get<double>();
    const double y = el["y"].get<double>();
    const double h = el["h"].get<double>();
    // The badge in the element's top-left corner, the outline down its left side.
    EXPECT_TRUE(near(colourAt(picture, reply, x + 1, y + 1), kMark, 2)) << el.dump();
    EXPECT_TRUE(near(colourAt(picture, reply, x + 1, y + h - 5), kMark, 2)) << el.dump();
  }
  // Away from the marks the picture is what the screen shows.
  EXPECT_EQ(colourAt(picture, reply, 160, 150).b, kBlue.b);
  EXPECT_TRUE(near(colourAt(picture, reply, 300, 200), kWhite, 0));

  const Json limited = shot(desktop, {{"marks", true}, {"limit", 1}});
  ASSERT_EQ(limited["els"].size(), 1u);
  EXPECT_EQ(limited["els"][0]["label"], "OK");
  EXPECT_EQ(limited["els"][0]["n"], 1);
}

TEST(ShotTest, KeysOfTheWrongTypeCountAsMissing) {
  PreparedDesktop desktop(paintedDesktop(1).dump());
  const Json reply = shot(
      desktop,
      {{"screen", "yes"}, {"marks", 1}, {"fmt", 5}, {"max", "100"}, {"pid", "42"}, {"limit", "1"}});
  ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
  EXPECT_EQ(reply["mime"], "image/jpeg");
  EXPECT_EQ(reply["w"], 600);
  EXPECT_FALSE(reply.contains("els"));
  // Beyond its range, the longest side is taken at the nearest end.
  EXPECT_EQ(shot(desktop, {{"max", 10}})["w"], 64);
  EXPECT_EQ(shot(desktop, {{"max", 100000}, {"screen", true}})["w"], 1440);
}

// A 600 x 400 display at 3 pixels a point, every point a colour of its own: no encoder makes
// this small.
Json busyDesktop() {
  Json paint = Json::array();
  std::uint32_t seed = 12345;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) {
      seed = seed * 1664525 + 1013904223;
      char fill[8];
      std::snprintf(fill, sizeof fill, "#%06X", static_cast<unsigned>(seed >> 8));
      paint.push_back({{"rect", {x, y, 1, 1}}, {"fill", fill}});
    }
  }
  return {{"permissions", {{"screen", true}}},
          {"screen", {{"w", 600}, {"h", 400}, {"scale", 3}}},
          {"paint", std::move(paint)}};
}

TEST(ShotTest, BusyPicturesStayWithinTheBound) {
  PreparedDesktop desktop(busyDesktop().dump());
  const Json jpeg = shot(desktop, {{"screen", true}, {"max", 4096}});
  ASSERT_EQ(jpeg.value("ok", false), true) << jpeg.dump();
  EXPECT_LE(jpeg["img"].get<std::string>().size(), 900'000u);
  pictureOf(jpeg);
  // The quality went down from 80 before the picture shrank.
  const auto quantizer = firstQuantizer(fromBase64(jpeg["img"]).value_or(""));
  ASSERT_TRUE(quantizer.has_value());
  EXPECT_GT(*quantizer, 6);
  EXPECT_LT(jpeg["w"].get<int>(), 1800);

  const Json png = shot(desktop, {{"screen", true}, {"max", 4096}, {"fmt", "png"}});
  ASSERT_EQ(png.value("ok", false), true) << png.dump();
  EXPECT_LE(png["img"].get<std::string>().size(), 900'000u);
  EXPECT_LT(png["w"].get<int>(), 1800);
  EXPECT_NEAR(png["scale"].get<double>(), png["w"].get<double>() / 600, 0.01);
  pictureOf(png);
}

struct ErrorCase {
  const char* name;
  Json change;  // merged into the painted desktop
  Json request;
  const char* error;
  bool captures;  // whether the journal shows a capture
};

class ShotErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ShotErrorTest, FailsWithTheReason) {
  const ErrorCase& c = GetParam();
  Json desktop = paintedDesktop(1);
  desktop.merge_patch(c.change);
  PreparedDesktop prepared(desktop.dump());
  Json request = c.request;
  request["cmd"] = "shot";
  EXPECT_EQ(protocol::handle(prepared.os(), request).object,
            Json({{"ok", false}, {"error", c.error}}));
  bool captured = false;
  for (const Json& entry : prepared.journal()) {
    captured = captured || entry["op"] == "capture";
    EXPECT_NE(entry["op"], "prompt");
  }
  EXPECT_EQ(captured, c.captures);
}

constexpr const char* kNotAllowed =
    "没有截屏的权限（macOS：系统设置 › 隐私与安全性 › 屏幕录制，给启动 Deskhand 的那个应用打开）";
constexpr const char* kNothing = "没有可以截的窗口（没有最前面的窗口）";

INSTANTIATE_TEST_SUITE_P(
    Errors, ShotErrorTest,
    ::testing::Values(
        ErrorCase{"NotAllowed",
                  {{"permissions", {{"screen", false}}}},
                  Json::object(),
                  kNotAllowed,
                  false},
        ErrorCase{"NotAllowedForTheScreen",
                  {{"permissions", {{"screen", false}}}},
                  {{"screen", true}},
                  kNotAllowed,
                  false},
        ErrorCase{
            "NoFrontmostApplication", {{"frontmost", nullptr}}, Json::object(), kNothing, false},
        ErrorCase{"PidWithoutWindow", Json::object(), {{"pid", 7}}, kNothing, false},
        ErrorCase{"PidZero", Json::object(), {{"pid", 0}}, kNothing, false},
        ErrorCase{
            "WindowOffTheDisplay",
            {{"windows",
              {{{"kCGWindowOwnerPID", kPid},
                {"kCGWindowLayer", 0},
                {"kCGWindowNumber", 5},
                {"kCGWindowBounds", {{"X", 2000}, {"Y", 100}, {"Width", 600}, {"Height", 400}}}}}}},
            Json::object(),
            kNothing,
            false},
        // Permission taken away while the elements were read: the capture is refused.
        ErrorCase{"CaptureRefusedMidway",
                  {{"axReadMs", 10},
                   {"timeline", {{{"t", 5}, {"permissions", {{"ax", true}, {"screen", false}}}}}}},
                  {{"marks", true}},
                  "截屏失败，什么都没截到",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deskhand::testing
