// "front", "win" and the dialog and page queries behind them.
#include <gtest/gtest.h>

#include <string>

#include "protocol/protocol.h"
#include "reading_desktop.h"
#include "windows/windows.h"

namespace deskhand::testing {
namespace {

// An application whose focused window "w" has these attributes and children.
Json appWithWindow(Pid pid, const std::string& id, Json windowAttrs = Json::object(),
                   Elements children = Json::array()) {
  // The ref is "w" plus the pid, "w1" for pid 1, because the simulator refuses a desktop in which
  // two elements share a ref.
  Json w = window("w" + std::to_string(pid), "Window", std::move(children));
  // The case's attributes are laid over those that window() set. A case can thus replace the title
  // "Window" with "" or with 3, while a case that names no title keeps "Window".
  for (auto& [key, value] : windowAttrs.items()) w["attrs"][key] = value;
  return application(pid, id, "App " + std::to_string(pid), {w}, w["ref"]);
}

// Checks which text dialogOf gives for an application's focused window: the title of a dialog, a
// fixed word when there is no usable title, or an empty string when no dialog is in front.
TEST(ReadingWindowsTest, TellsTheDialogInFront) {
  struct Case {
    Json windowAttrs;
    Elements children;
    std::string expected;
  };
  // The subrole is what makes a window a dialog here: a dialog or floating window whose title is
  // empty or not a string answers "对话框". Under a standard window a sheet counts when it is a
  // direct child, not inside a group. With two sheets the first one answers, so the title "Second"
  // does not appear.
  const Case cases[] = {
      {{{"AXSubrole", "AXDialog"}, {"AXTitle", ""}}, Json::array(), "对话框"},
      {{{"AXSubrole", "AXDialog"}, {"AXTitle", "Export"}}, Json::array(), "Export"},
      {{{"AXSubrole", "AXSystemDialog"}}, Json::array(), "Window"},
      {{{"AXSubrole", "AXFloatingWindow"}, {"AXTitle", 3}}, Json::array(), "对话框"},
      {{{"AXSubrole", "AXStandardWindow"}},
       {button("Save"), node("AXSheet"), node("AXSheet", {{"AXTitle", "Second"}})},
       "表单（sheet）"},
      {{{"AXSubrole", "AXStandardWindow"}},
       {button("Save"), node("AXGroup", {}, {node("AXSheet")})},
       ""},
      {Json::object(), Json::array(), ""},
  };
  for (const Case& c : cases) {
    Desktop d(Json{{"apps", {appWithWindow(1, "com.example.app", c.windowAttrs, c.children)}}});
    EXPECT_EQ(windows::dialogOf(d.os(), 1), c.expected) << c.windowAttrs.dump();
  }
  // An application without windows and a pid that no application has both give the empty string,
  // the same answer as a window that is no dialog.
  Desktop none(Json{{"apps", {application(1, "com.example.app", "App", Json::array(), "")}}});
  EXPECT_EQ(windows::dialogOf(none.os(), 1), "");
  EXPECT_EQ(windows::dialogOf(none.os(), 99), "");
}

// A web area with this "AXURL" under depth - 1 plain groups.
Json webAreaAt(int depth, Json url, Elements children = Json::array()) {
  Json inner = node("AXWebArea", {{"AXURL", std::move(url)}}, std::move(children));
  // Each pass wraps the area in one more group. Depth 3 runs for d = 3 and d = 2, so the area lies
  // two groups down, on the third level below the window; depth 1 adds no group.
  for (int d = depth; d > 1; --d) inner = node("AXGroup", Json::object(), {inner});
  return inner;
}

// count plain groups, then a web area: it is element count + 2 in the search order.
Json webAreaAfter(int count) {
  Json children = Json::array();
  // The window is element 1 and the groups are elements 2 to count + 1. With 398 groups the area
  // is element 400 and is still found; with 399 it is one past what the search visits.
  for (int i = 0; i < count; ++i) children.push_back(node("AXGroup"));
  children.push_back(webAreaAt(1, {{"url", "https://late.example/"}}));
  return children;
}

// Runs "front" on one application per case and checks the "url" it reports: which bundle
// identifiers count as browsers, where the address is taken from, and how deep and how far the
// search goes.
TEST(ReadingWindowsTest, ReadsThePageAddressOfBrowsersOnly) {
  const Json page = {{"url", "https://example.com/a"}};
  struct Case {
    std::string id;
    Json windowAttrs;
    Elements children;
    std::string expected;
  };
  // For a browser a non-empty "AXDocument" on the window wins over the web area's address, and an
  // empty one falls through to the web area. "AXURL" may be a URL value or a plain string. With
  // the number 7 there, the search goes on into that area's children and finds the inner address.
  const Case cases[] = {
      {"com.example.editor", Json::object(), {webAreaAt(1, page)}, ""},
      {"com.google.Chrome", Json::object(), {webAreaAt(3, page)}, "https://example.com/a"},
      {"com.google.Chrome.canary", Json::object(), {webAreaAt(1, page)}, "https://example.com/a"},
      {"org.mozilla.firefox",
       {{"AXDocument", "https://doc.example/"}},
       {webAreaAt(1, page)},
       "https://doc.example/"},
      // Linux desktop-entry ids make a browser on Linux only, where the workspace says so;
      // here only the fixed fragments count, and an id that merely holds a browser's name is
      // none.
      {"firefox-esr", Json::object(), {webAreaAt(4, page)}, ""},
      {"chromium", Json::object(), {webAreaAt(2, page)}, ""},
      {"org.chromium.Chromium", Json::object(), {webAreaAt(2, page)}, ""},
      {"com.example.opera-notes", Json::object(), {webAreaAt(2, page)}, ""},
      {"org.gnome.Epiphany", Json::object(), {webAreaAt(2, page)}, ""},
      {"com.operasoftware.Opera", Json::object(), {webAreaAt(2, page)}, "https://example.com/a"},
      {"com.apple.Safari", {{"AXDocument", ""}}, {webAreaAt(1, "plain text")}, "plain text"},
      {"com.apple.Safari", Json::object(), {webAreaAt(8, page)}, "https://example.com/a"},
      {"com.apple.Safari", Json::object(), {webAreaAt(9, page)}, ""},  // below depth 8
      {"com.apple.Safari",
       Json::object(),
       {webAreaAt(1, 7, {webAreaAt(1, page)})},
       "https://example.com/a"},  // an address of another type does not end the search
      {"com.apple.Safari", Json::object(), webAreaAfter(398), "https://late.example/"},
      {"com.apple.Safari", Json::object(), webAreaAfter(399), ""},  // the 401st element
  };
  for (const Case& c : cases) {
    Desktop d(
        Json{{"frontmost", 1}, {"apps", {appWithWindow(1, c.id, c.windowAttrs, c.children)}}});
    // The request's pid 2 matches no application in this desktop; "front" must still answer for
    // the frontmost one, pid 1.
    const Json reply = protocol::handle(d.os(), {{"cmd", "front"}, {"pid", 2}});
    EXPECT_EQ(reply, Json({{"ok", true},
                           {"app", {{"id", c.id}, {"name", "App 1"}, {"pid", 1}}},
                           {"title", "Window"},
                           {"url", c.expected}}))
        << c.id << " " << c.children.json.dump().substr(0, 200);
    // Checked in each case, so the two sets must also happen for applications whose "url" stays
    // empty.
    EXPECT_EQ(d.sim().journalOps("set").size(), 2u);  // web content switched on first
  }
}

// A browser is running but the desktop names no "frontmost". The reply is still "ok", with an
// empty "app" and no "url" key at all.
TEST(ReadingWindowsTest, FrontWithoutAFrontmostApplication) {
  Desktop d(Json{{"apps", {appWithWindow(1, "com.google.Chrome")}}});
  EXPECT_EQ(protocol::handle(d.os(), {{"cmd", "front"}}),
            Json({{"ok", true}, {"app", Json::object()}, {"title", ""}}));
}

// The fields are taken as Json and not as numbers, so that cases can pass text, fractions or null
// where the window list normally holds integers. Layer 0 is the layer the "win" command accepts.
Json windowEntry(Json pid, Json number, Json bounds, Json layer = 0) {
  return {{"kCGWindowOwnerPID", std::move(pid)},
          {"kCGWindowLayer", std::move(layer)},
          {"kCGWindowNumber", std::move(number)},
          {"kCGWindowBounds", std::move(bounds)}};
}

Json bounds(double x, double y, double w, double h) {
  return {{"X", x}, {"Y", y}, {"Width", w}, {"Height", h}};
}

// Gives "win" a made-up on-screen window list and checks which entry it picks, how it fills in
// missing parts, and that it answers with the error text when no entry fits.
TEST(ReadingWindowsTest, FindsTheFrontNormalWindow) {
  const Json docAx = {
      {"ok", true},
      {"win",
       {{"id", 7}, {"x", 10.5}, {"y", 20.0}, {"w", 800.0}, {"h", 600.0}, {"title", "Window"}}}};
  const Json noWindow = {{"ok", false}, {"error", "这个应用没有开着的窗口"}};
  Json named = windowEntry(1, 7, bounds(10.5, 20, 800, 600));
  named["kCGWindowName"] = "";
  struct Case {
    std::string what;
    // The on-screen list in front-to-back order; null stands for a desktop that can give no list.
    // Lists of one entry are built with Json::array, because braces around a single Json value may
    // be taken as a copy of that value.
    Json windows;
    Json request;
    Json reply;
  };
  // In the first case the 40 by 300 palette, the entry of pid 2 and the entry on layer 3 are
  // passed over; window 7 then wins over 8 because it comes earlier. Without "kCGWindowName" the
  // title is "Window", the one the application's own window carries, but an empty name in the list
  // is kept. A "Width" of 60 and "Height" of 50 are enough, and the text "5" for "X" reads as 0.
  const Case cases[] = {
      {"palette, other pid, other layer, then the document",
       {windowEntry(1, 3, bounds(0, 0, 40, 300)), windowEntry(2, 4, bounds(0, 0, 900, 900)),
        windowEntry(1, 5, bounds(0, 0, 900, 900), 3), windowEntry(1, 7, bounds(10.5, 20, 800, 600)),
        windowEntry(1, 8, bounds(0, 0, 900, 900))},
       {{"cmd", "win"}, {"pid", 1}},
       docAx},
      {"found by bundle identifier",
       Json::array({windowEntry(1, 7, bounds(10.5, 20, 800, 600))}),
       {{"cmd", "win"}, {"id", "com.example.app"}},
       docAx},
      {"an empty window name is kept",
       Json::array({named}),
       {{"cmd", "win"}, {"pid", 1}},
       {{"ok", true},
        {"win", {{"id", 7}, {"x", 10.5}, {"y", 20.0}, {"w", 800.0}, {"h", 600.0}, {"title", ""}}}}},
      {"integral numbers of another JSON type and missing coordinates",
       Json::array({windowEntry(1.0, 7.0, {{"Width", 60}, {"Height", 50}, {"X", "5"}})}),
       {{"cmd", "win"}, {"pid", 1}},
       {{"ok", true},
        {"win",
         {{"id", 7}, {"x", 0.0}, {"y", 0.0}, {"w", 60.0}, {"h", 50.0}, {"title", "Window"}}}}},
      {"ill-typed fields",
       {windowEntry("1", 7, bounds(0, 0, 900, 900)), windowEntry(1, 7.5, bounds(0, 0, 900, 900)),
        windowEntry(1, 7, "bounds"), windowEntry(1, 7, bounds(0, 0, 900, 900), "0")},
       {{"cmd", "win"}, {"pid", 1}},
       noWindow},
      {"the pid wins over the identifier",
       Json::array({windowEntry(1, 7, bounds(10.5, 20, 800, 600))}),
       {{"cmd", "win"}, {"pid", 2}, {"id", "com.example.app"}},
       noWindow},
      {"no pid, no identifier",
       Json::array({windowEntry(1, 7, bounds(10.5, 20, 800, 600))}),
       {{"cmd", "win"}},
       noWindow},
      {"an identifier differing in case",
       Json::array({windowEntry(1, 7, bounds(10.5, 20, 800, 600))}),
       {{"cmd", "win"}, {"id", "com.example.App"}},
       noWindow},
      {"no list", nullptr, {{"cmd", "win"}, {"pid", 1}}, noWindow},
  };
  for (const Case& c : cases) {
    Desktop d(Json{{"apps", {appWithWindow(1, "com.example.app")}}, {"windows", c.windows}});
    EXPECT_EQ(protocol::handle(d.os(), c.request), c.reply) << c.what;
  }
}

}  // namespace
}  // namespace deskhand::testing
