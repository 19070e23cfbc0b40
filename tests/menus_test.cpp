/*
 * Tests menu path resolution and menu pressing against a simulated desktop written as JSON,
 * comparing the reply and the list of actions and pauses left in the simulator's journal. The
 * builder functions assemble an editor application with awkward menus, which the common fixture
 * loads into a simulator, prepares and passes to the menus functions as a Platform. One table
 * covers paths that are only looked up, another covers presses guarded by the titles seen earlier,
 * and a third sends whole requests through protocol::handle. The third builds its own simulator
 * for every case, because it has to change the desktop before the simulator reads it.
 */
#include "menus/menus.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/agent.h"
#include "protocol/protocol.h"
#include "tests/support/sim_fixture.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

// Also the frontmost pid of the desktop below, so a request that gives no pid reaches the same
// application as one that gives 42.
constexpr Pid kEditor = 42;

Json item(const std::string& ref, const std::string& title, Json attrs = Json::object(),
          int press = 0) {
  // Written over the caller's copy, so a role or title passed in attrs would be replaced; attrs
  // serves to add things such as AXEnabled.
  attrs["AXRole"] = "AXMenuItem";
  attrs["AXTitle"] = title;
  // The number beside an action is the result it ends with and the one the journal shows: Close is
  // built with press -25200, and its effect reads "close AXPress -25200".
  return {{"ref", ref}, {"attrs", attrs}, {"actions", {{"AXPress", press}, {"AXCancel", 0}}}};
}

// owner with its submenu of items as its only child.
Json withMenu(Json owner, const Json& items) {
  // The AXMenu node sits between owner and items but takes up no step in a path: File › Export ›
  // PDF crosses two such nodes and still has three titles.
  owner["children"] = Json::array({{{"attrs", {{"AXRole", "AXMenu"}}}, {"children", items}}});
  return owner;
}

Json barItem(const std::string& ref, const std::string& title, const Json& items,
             bool hiddenUntilPressed = false, int press = 0) {
  Json bar = {{"ref", ref},
              {"attrs", {{"AXRole", "AXMenuBarItem"}, {"AXTitle", title}}},
              {"actions", {{"AXPress", press}, {"AXCancel", 0}}},
              {"hiddenUntilPressed", hiddenUntilPressed}};
  // With no items there is no AXMenu child at all, rather than an empty menu. Edit is built this
  // way, so a path that goes below it has to press, pause, look again and then give up.
  return items.empty() ? bar : withMenu(bar, items);
}

// Builds 42 items: 40 titled ones, one with an empty title after Item 3 and one without a title
// after Item 5. The "Nothing" case expects its error to list Item 1 to Item 30, so the limit of 30
// counts offered titles; counting raw items would stop at Item 28.
Json bigLevel() {
  Json items = Json::array();
  for (int i = 1; i <= 40; ++i) {
    items.push_back(item("big" + std::to_string(i), "Item " + std::to_string(i)));
    // Titles that are empty or unreadable are not offered to the controller.
    if (i == 3) items.push_back({{"attrs", {{"AXRole", "AXMenuItem"}, {"AXTitle", ""}}}});
    if (i == 5) items.push_back({{"attrs", {{"AXRole", "AXMenuItem"}}}});
  }
  return items;
}

// A menu whose list of items holds something that is no element: it reads as an untitled item.
Json oddBarItem() {
  Json odd = barItem("odd", "Odd", Json::array());
  // AXChildren is given by hand so that it can hold a plain string ahead of the reference, while
  // children declares the element that the reference names. The path {"Odd", ""} then lands on the
  // string's entry, and {"Odd", "real"} still finds Real behind it.
  odd["children"] = Json::array(
      {{{"attrs", {{"AXRole", "AXMenu"}, {"AXChildren", {"not an element", {{"ref", "real"}}}}}},
        {"children", Json::array({item("real", "Real")})}}});
  return odd;
}

// An editor whose menus show every rule of resolution: exact over loose spelling, duplicates,
// separators, nested and hidden submenus, disabled and refusing items, a crowded level.
Json editorDesktop() {
  // The order is part of the tests: of two equal titles the earlier wins, so open1 has to stand
  // before open2, and the error for "SAVE" names Save and save in this order.
  const Json file = Json::array(
      {item("new", "New"),
       item("open1", "Open"),
       item("open2", "Open"),
       item("save", "Save"),
       item("save-lower", "save"),
       item("saveas", "Save As…"),
       {{"ref", "separator"}, {"attrs", {{"AXRole", "AXMenuItem"}}}},
       withMenu(item("export", "Export"), Json::array({item("pdf", "PDF"), item("html", "HTML")})),
       item("print", "Print", {{"AXEnabled", false}}),
       item("close", "Close", {{"AXEnabled", "yes"}}, -25200)});
  // The error for an unknown first title lists these titles in this order. View and Window both
  // hide their submenu until pressed, but Window's press ends with -25200, so its submenu stays
  // out of reach.
  const Json bar = Json::array(
      {barItem("file", "File", file), barItem("edit", "Edit", Json::array()),
       barItem("view", "View", Json::array({item("zoom", "Zoom In")}), true),
       barItem("big", "Big", bigLevel()),
       barItem("window", "Window", Json::array({item("minimize", "Minimize")}), true, -25200),
       oddBarItem()});
  // The application names its menu bar through the AXMenuBar attribute, a reference to the child
  // with ref "bar". The second application, pid 7, is running but has no such attribute.
  return {
      {"frontmost", kEditor},
      {"apps",
       Json::array({{{"pid", kEditor},
                     {"id", "com.example.editor"},
                     {"name", "Editor"},
                     {"ax",
                      {{"attrs", {{"AXRole", "AXApplication"}, {"AXMenuBar", {{"ref", "bar"}}}}},
                       {"children", Json::array({{{"ref", "bar"},
                                                  {"attrs", {{"AXRole", "AXMenuBar"}}},
                                                  {"children", bar}}})}}}},
                    {{"pid", 7},
                     {"name", "No Menus"},
                     {"ax", {{"attrs", {{"AXRole", "AXApplication"}}}}}}})}};
}

// What the agent did to the menus, one short line per action or pause, in order.
Strings effects(const testing::SimFixture& sim) {
  Strings out;
  for (const Json& entry : sim.journal()) {
    if (entry["op"] == "action") {
      // The result is dumped as JSON, so a successful press on View reads "view AXPress 0" and a
      // pause of 250 reads "sleep 250". Entries with another op are passed over.
      out.push_back(entry["element"].get<std::string>() + " " + entry["action"].get<std::string>() +
                    " " + entry["result"].dump());
    } else if (entry["op"] == "sleep") {
      out.push_back("sleep " + entry["ms"].dump());
    }
  }
  return out;
}

// os_ is obtained from sim_, so sim_ has to stay declared first: members are built in declaration
// order and destroyed in reverse. The application is prepared before the test body runs, and gtest
// makes a new object per case, so journals start afresh.
class MenusTest : public ::testing::Test {
 protected:
  MenusTest() : sim_(editorDesktop().dump()), os_(sim_.os()) { app::prepare(os_); }
  testing::SimFixture sim_;
  Platform os_;
};

// The separator goes before every title but the first, giving "Item 1、Item 2" and so on; the
// expected error ends right after Item 30, with no mark that more items follow.
std::string firstThirtyBigTitles() {
  std::string out;
  for (int i = 1; i <= 30; ++i) out += (i > 1 ? "、Item " : "Item ") + std::to_string(i);
  return out;
}

// effects is the whole expected list in order, so an extra press or a missing pause fails the case
// even when the reply is right.
struct PathCase {
  Strings path;
  Json reply;
  Strings effects;
};

// Uses WithParamInterface and not TestWithParam, because MenusTest already derives from
// ::testing::Test and a second Test base would make it ambiguous.
class MenuPathTest : public MenusTest, public ::testing::WithParamInterface<PathCase> {};

// Once the first title has been found, the expected effects end with AXCancel on that menu-bar
// item, whether or not it was pressed and whether or not the rest of the path resolved. With
// nothing found, as for "Nope" or an empty path, there is nothing to cancel.
TEST_P(MenuPathTest, RepliesAndClosesWhatItOpened) {
  const PathCase& c = GetParam();
  EXPECT_EQ(menus::menuPath(os_, kEditor, c.path), c.reply);
  EXPECT_EQ(effects(sim_), c.effects);
}

// Names the title that has no submenu, New, and not the one wanted below it, Window.
const std::string kNoSubmenuNew =
    "「New」下面没有子菜单，不能再往下点（它本身是一个命令，AI 不按中间这一层）";

// Worked through on File: "save" equals one title exactly, so the loose match with Save does not
// count. "SAVE" equals none exactly but loosely matches both Save and save, which is an error
// because their spellings differ. "save as" does not match Save, since a loose match still needs
// the whole title. A disabled item such as Print is no failure here: it resolves and is reported
// with enabled false.
INSTANTIATE_TEST_SUITE_P(
    Resolution, MenuPathTest,
    ::testing::Values(
        // The loose pass forgives case, spaces and the ellipsis, and reports the menu's spelling.
        PathCase{{"File", "save as"},
                 {{"ok", true}, {"titles", {"File", "Save As…"}}, {"enabled", true}},
                 {"file AXCancel 0"}},
        PathCase{{"File", "Save As..."},
                 {{"ok", true}, {"titles", {"File", "Save As…"}}, {"enabled", true}},
                 {"file AXCancel 0"}},
        // An exact title wins over a loose one.
        PathCase{{"File", "save"},
                 {{"ok", true}, {"titles", {"File", "save"}}, {"enabled", true}},
                 {"file AXCancel 0"}},
        PathCase{{"File", "SAVE"},
                 {{"ok", false}, {"error", "「SAVE」有 2 个一样的：Save、save，写出完整的标题"}},
                 {"file AXCancel 0"}},
        // An empty wanted title is the first untitled item: the separator.
        PathCase{{"File", ""},
                 {{"ok", true}, {"titles", {"File", ""}}, {"enabled", true}},
                 {"file AXCancel 0"}},
        PathCase{{"Big", "Nothing"},
                 {{"ok", false},
                  {"error", "菜单里没找到「Nothing」（要写完整的标题），这一层有：" +
                                firstThirtyBigTitles()}},
                 {"big AXCancel 0"}},
        PathCase{{"Nope"},
                 {{"ok", false},
                  {"error",
                   "菜单里没找到「Nope」（要写完整的标题），这一层有：File、Edit、View、Big、Window"
                   "、Odd"}},
                 {}},
        // A command in the middle of a path: the chain holds it, the menu bar item is cancelled.
        PathCase{{"File", "New", "Window"},
                 {{"ok", false}, {"error", kNoSubmenuNew}},
                 {"file AXCancel 0"}},
        PathCase{{"File", "Export", "pdf"},
                 {{"ok", true}, {"titles", {"File", "Export", "PDF"}}, {"enabled", true}},
                 {"file AXCancel 0"}},
        PathCase{{"File", "Print"},
                 {{"ok", true}, {"titles", {"File", "Print"}}, {"enabled", false}},
                 {"file AXCancel 0"}},
        // One title: the menu-bar item alone, never opened.
        PathCase{
            {"File"}, {{"ok", true}, {"titles", {"File"}}, {"enabled", true}}, {"file AXCancel 0"}},
        // A submenu that only exists while open: one press, a pause, a second look.
        PathCase{{"View", "Zoom In"},
                 {{"ok", true}, {"titles", {"View", "Zoom In"}}, {"enabled", true}},
                 {"view AXPress 0", "sleep 250", "view AXCancel 0"}},
        PathCase{{"Edit", "Undo"},
                 {{"ok", false},
                  {"error",
                   "「Edit」下面没有子菜单，不能再往下点（它本身是一个命令，AI 不按中间这一层）"}},
                 {"edit AXPress 0", "sleep 250", "edit AXCancel 0"}},
        // A refused press leaves the submenu hidden; the pause still comes.
        PathCase{
            {"Window", "Minimize"},
            {{"ok", false},
             {"error",
              "「Window」下面没有子菜单，不能再往下点（它本身是一个命令，AI 不按中间这一层）"}},
            {"window AXPress -25200", "sleep 250", "window AXCancel 0"}},
        PathCase{{"Odd", ""},
                 {{"ok", true}, {"titles", {"Odd", ""}}, {"enabled", true}},
                 {"odd AXCancel 0"}},
        PathCase{{"Odd", "real"},
                 {{"ok", true}, {"titles", {"Odd", "Real"}}, {"enabled", true}},
                 {"odd AXCancel 0"}},
        PathCase{{}, {{"ok", false}, {"error", "没说点哪个菜单（path 是空的）"}}, {}}));

// Two causes share one reply: pid 7 runs without a menu bar, and pid 999 is not on the desktop.
// Neither gets the "not found" error with its list of titles, and no action is taken.
TEST_F(MenusTest, AnApplicationWithoutMenuBarIsToldApart) {
  EXPECT_EQ(menus::menuPath(os_, 7, {"File"}),
            Json({{"ok", false}, {"error", "这个应用没有菜单栏（或辅助功能读不到）"}}));
  EXPECT_EQ(menus::menuPath(os_, 999, {"File"})["error"], "这个应用没有菜单栏（或辅助功能读不到）");
  EXPECT_TRUE(effects(sim_).empty());
}

TEST_F(MenusTest, DuplicateExactTitlesResolveToTheFirst) {
  // Resolving alone leaves the menu as it is: the effects at the end hold only the later press and
  // no AXCancel for this call. Closing is the work of menuPath and pressMenu.
  const menus::MenuResolution r = menus::resolveMenu(os_, kEditor, {"File", "Open"});
  ASSERT_EQ(r.error, "");
  // One element per title, File and Open; the AXMenu between them is not part of the chain.
  ASSERT_EQ(r.chain.size(), 2u);
  EXPECT_EQ(r.titles, (Strings{"File", "Open"}));
  EXPECT_EQ(menus::pressMenu(os_, kEditor, {"File", "Open"}, {"File", "Open"}),
            Json({{"ok", true}, {"label", "Open"}, {"titles", {"File", "Open"}}}));
  EXPECT_EQ(effects(sim_), Strings{"open1 AXPress 0"});
}

// A failed resolution still returns the elements found so far, and the menu-bar item to cancel is
// the first of them. New counts as resolved, because it was found and only lacks a submenu, so the
// first path keeps two entries; "Nope" was not found, so the second keeps just File.
TEST_F(MenusTest, FailedResolutionKeepsWhatResolvedBefore) {
  const menus::MenuResolution r = menus::resolveMenu(os_, kEditor, {"File", "New", "Window"});
  EXPECT_EQ(r.titles, (Strings{"File", "New"}));
  EXPECT_EQ(r.chain.size(), 2u);
  EXPECT_EQ(r.error, kNoSubmenuNew);
  const menus::MenuResolution missing = menus::resolveMenu(os_, kEditor, {"File", "Nope"});
  EXPECT_EQ(missing.titles, Strings{"File"});
  EXPECT_EQ(missing.chain.size(), 1u);
}

// path says what to look for and may be spelled loosely; expect holds the titles as seen earlier
// and has to equal the resolved ones exactly, in number and spelling.
struct PressCase {
  Strings path;
  Strings expect;
  Json reply;
  Strings effects;
};

class PressMenuTest : public MenusTest, public ::testing::WithParamInterface<PressCase> {};

// The effects are what show that a refused request left the item alone. On a mismatch below View
// the journal still holds "view AXPress 0", because the submenu must be opened to be read, but no
// press on zoom.
TEST_P(PressMenuTest, PressesOnlyWhatTheControllerSaw) {
  const PressCase& c = GetParam();
  EXPECT_EQ(menus::pressMenu(os_, kEditor, c.path, c.expect), c.reply);
  EXPECT_EQ(effects(sim_), c.effects);
}

// The cases fix the order of checks. Resolution errors come first, so "SAVE" reports its two
// matches although expect differs too. Then the titles are compared: "Save As..." in expect is
// refused, though the same text in path would match "Save As…". Then a disabled item is refused
// without a press. Only then is the item pressed, and a failing result, as for Close, is followed
// by cancelling the menu-bar item.
INSTANTIATE_TEST_SUITE_P(
    Pressing, PressMenuTest,
    ::testing::Values(
        // A successful press ends the menu interaction by itself: nothing is cancelled.
        PressCase{{"File", "save as"},
                  {"File", "Save As…"},
                  {{"ok", true}, {"label", "Save As…"}, {"titles", {"File", "Save As…"}}},
                  {"saveas AXPress 0"}},
        PressCase{{"View", "Zoom In"},
                  {"View", "Zoom In"},
                  {{"ok", true}, {"label", "Zoom In"}, {"titles", {"View", "Zoom In"}}},
                  {"view AXPress 0", "sleep 250", "zoom AXPress 0"}},
        // The path may end at an item with a submenu.
        PressCase{{"File", "Export"},
                  {"File", "Export"},
                  {{"ok", true}, {"label", "Export"}, {"titles", {"File", "Export"}}},
                  {"export AXPress 0"}},
        PressCase{{"File", "save as"},
                  {},
                  {{"ok", false},
                   {"error", "菜单变了（认的时候是「」，现在是「File › Save As…」），没按"}},
                  {"file AXCancel 0"}},
        PressCase{
            {"File", "save as"},
            {"File", "Save As..."},
            {{"ok", false},
             {"error",
              "菜单变了（认的时候是「File › Save As...」，现在是「File › Save As…」），没按"}},
            {"file AXCancel 0"}},
        PressCase{{"File", "save as"},
                  {"file", "Save As…"},
                  {{"ok", false},
                   {"error",
                    "菜单变了（认的时候是「file › Save As…」，现在是「File › Save As…」），没按"}},
                  {"file AXCancel 0"}},
        PressCase{{"File", "save as"},
                  {"File"},
                  {{"ok", false},
                   {"error", "菜单变了（认的时候是「File」，现在是「File › Save As…」），没按"}},
                  {"file AXCancel 0"}},
        PressCase{{"View", "Zoom In"},
                  {"View", "Zoom Out"},
                  {{"ok", false},
                   {"error",
                    "菜单变了（认的时候是「View › Zoom Out」，现在是「View › Zoom In」），没按"}},
                  {"view AXPress 0", "sleep 250", "view AXCancel 0"}},
        PressCase{{"File", "Print"},
                  {"File", "Print"},
                  {{"ok", false}, {"error", "「Print」现在是灰的，点不了"}},
                  {"file AXCancel 0"}},
        // "AXEnabled" that is not a boolean does not stop the press; the refusal does.
        PressCase{{"File", "Close"},
                  {"File", "Close"},
                  {{"ok", false}, {"error", "「Close」按不下去"}},
                  {"close AXPress -25200", "file AXCancel 0"}},
        PressCase{{"File", "SAVE"},
                  {"File", "Save"},
                  {{"ok", false}, {"error", "「SAVE」有 2 个一样的：Save、save，写出完整的标题"}},
                  {"file AXCancel 0"}},
        PressCase{{"Edit", "Undo"},
                  {"Edit", "Undo"},
                  {{"ok", false},
                   {"error",
                    "「Edit」下面没有子菜单，不能再往下点（它本身是一个命令，AI 不按中间这一层）"}},
                  {"edit AXPress 0", "sleep 250", "edit AXCancel 0"}},
        PressCase{{}, {}, {{"ok", false}, {"error", "没说点哪个菜单（path 是空的）"}}, {}}));

// name becomes part of the gtest name, so it has to be unique in the table and made of letters,
// digits or underscores.
struct DispatchCase {
  std::string name;
  Json desktopChanges;  // keys that replace the editor desktop's; {} changes nothing
  Json request;
  Json reply;
};

class MenuDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(MenuDispatchTest, FillsThePidAndDecodesThePath) {
  const DispatchCase& c = GetParam();
  Json desktop = editorDesktop();
  // A {} in the table makes a null Json, and update() throws on anything but an object, hence the
  // check. The update replaces whole top-level keys: {"frontmost", nullptr} clears the frontmost
  // pid and leaves "apps" untouched.
  if (c.desktopChanges.is_object()) desktop.update(c.desktopChanges);
  testing::SimFixture sim(desktop.dump());
  Platform os = sim.os();
  app::prepare(os);
  EXPECT_EQ(protocol::handle(os, c.request), c.reply);
}

const Json kFileTitles = {{"ok", true}, {"titles", {"File"}}, {"enabled", true}};
// Expected for a null frontmost, for a frontmost pid 5 that no application has, and for a request
// that gives pid 0 itself.
const Json kNoFrontmost = {{"ok", false}, {"error", "没有最前面的应用"}};
// One entry of the wrong type empties the whole path: ["File", 1] gives this error and is not
// shortened to ["File"], which would have succeeded.
const Json kEmptyPath = {{"ok", false}, {"error", "没说点哪个菜单（path 是空的）"}};

// A pid counts when it is a number, so 42.0 works even with no frontmost application. The string
// "7" is ignored: had it been used, the reply would be the missing menu bar of application 7 and
// not Editor's File. An expect that is not a list is taken as empty, so the error shows 「」 as the
// earlier titles and nothing matches.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, MenuDispatchTest,
    ::testing::Values(
        DispatchCase{"Frontmost", {}, {{"cmd", "menu_path"}, {"path", {"File"}}}, kFileTitles},
        DispatchCase{"GivenPid",
                     {{"frontmost", nullptr}},
                     {{"cmd", "menu_path"}, {"pid", 42.0}, {"path", {"File"}}},
                     kFileTitles},
        DispatchCase{"PidAsStringIsAbsent",
                     {},
                     {{"cmd", "menu_path"}, {"pid", "7"}, {"path", {"File"}}},
                     kFileTitles},
        DispatchCase{"NoFrontmost",
                     {{"frontmost", nullptr}},
                     {{"cmd", "menu_path"}, {"path", {"File"}}},
                     kNoFrontmost},
        DispatchCase{"FrontmostNotRunning",
                     {{"frontmost", 5}},
                     {{"cmd", "menu"}, {"path", {"File"}}},
                     kNoFrontmost},
        DispatchCase{"PidZero",
                     {},
                     {{"cmd", "menu"}, {"pid", 0}, {"path", {"File"}}, {"expect", {"File"}}},
                     kNoFrontmost},
        DispatchCase{"PathAsString", {}, {{"cmd", "menu_path"}, {"path", "File"}}, kEmptyPath},
        DispatchCase{
            "PathWithNumber", {}, {{"cmd", "menu_path"}, {"path", {"File", 1}}}, kEmptyPath},
        DispatchCase{"MenuPresses",
                     {},
                     {{"cmd", "menu"}, {"path", {"File", "New"}}, {"expect", {"File", "New"}}},
                     {{"ok", true}, {"label", "New"}, {"titles", {"File", "New"}}}},
        DispatchCase{
            "ExpectOfAnotherType",
            {},
            {{"cmd", "menu"}, {"path", {"File", "New"}}, {"expect", "File › New"}},
            {{"ok", false}, {"error", "菜单变了（认的时候是「」，现在是「File › New」），没按"}}}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace deskhand
