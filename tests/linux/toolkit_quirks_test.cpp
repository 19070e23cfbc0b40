/*
 * Checks how the name and version a toolkit reports become a set of quirk flags, and how those
 * flags steer the helpers that judge visibility and usability, clean up names and pick a
 * coordinate offset. Each test walks a table of cases through quirksOf and compares the answers
 * with plain expected values. The helpers take the quirks as an argument, so no running
 * application or accessibility bus is needed.
 */
#include "platform/linux/atspi/toolkit_quirks.h"

#include <gtest/gtest.h>

namespace deskhand::platform::linux_desktop {
namespace {

TEST(ToolkitQuirks, OnlyGtk4DepartsFromWhatAtSpiPromises) {
  struct Case {
    const char* name;
    const char* version;
    bool gtk4;
  };
  // The name alone does not decide: "GTK" with 3.24.38 or with an empty version must leave all six
  // flags off, while 4.8.3 and 4.14.0 turn them on.
  for (const Case& c :
       {Case{"GTK", "4.8.3", true}, Case{"GTK", "4.14.0", true}, Case{"GTK", "3.24.38", false},
        Case{"GAIL", "3.24.38", false}, Case{"gtk", "3.24.38", false}, Case{"Qt", "5.15.8", false},
        Case{"Gecko", "115.9.0", false}, Case{"Chromium", "120.0", false}, Case{"", "", false},
        Case{"GTK", "", false}}) {
    SCOPED_TRACE(std::string(c.name) + " " + c.version);
    const ToolkitQuirks quirks = quirksOf(c.name, c.version);
    EXPECT_EQ(quirks.showingOnWindowsOnly, c.gtk4);
    EXPECT_EQ(quirks.sensitiveWithoutEnabled, c.gtk4);
    EXPECT_EQ(quirks.windowRelativeCoordinates, c.gtk4);
    EXPECT_EQ(quirks.actionsBesidesPresses, c.gtk4);
    EXPECT_EQ(quirks.mnemonicsInNames, c.gtk4);
    EXPECT_EQ(quirks.hitTestsMissInnerParts, c.gtk4);
  }
}

TEST(ToolkitQuirks, OnlyGeckoAnswersHitTestsLate) {
  // The version stays the same for every name, so only the name can make the answer differ.
  for (const char* name : {"Gecko", "GTK", "GAIL", "Qt", "Chromium", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(quirksOf(name, "115.9.0").hitTestsAnswerLate, std::string(name) == "Gecko");
  }
}

TEST(ToolkitQuirks, ShownAndUsableFollowTheStatesTheToolkitSets) {
  const ToolkitQuirks gtk4 = quirksOf("GTK", "4.8.3");
  const ToolkitQuirks other = quirksOf("Qt", "5.15.8");
  struct Case {
    const ToolkitQuirks* quirks;
    bool first;   // SHOWING / SENSITIVE
    bool second;  // VISIBLE / ENABLED
    bool shown;
    bool usable;
  };
  for (const Case& c : {
           Case{&other, true, true, true, true},
           Case{&other, true, false, true, false},   // SENSITIVE alone is not enough
           Case{&other, false, true, false, false},  // VISIBLE alone: a closed menu's item
           Case{&gtk4, false, true, true, false},    // GTK 4 never sets SHOWING below windows
           Case{&gtk4, true, false, false, true},    // nor ENABLED
           Case{&gtk4, false, false, false, false},
       }) {
    // One pair of booleans feeds both helpers with different meanings. For GTK 4, false and true
    // read as VISIBLE without SHOWING, which is shown, and as ENABLED without SENSITIVE, which is
    // not usable.
    EXPECT_EQ(shownOnScreen(*c.quirks, c.first, c.second), c.shown);
    EXPECT_EQ(usable(*c.quirks, c.first, c.second), c.usable);
  }
}

TEST(ToolkitQuirks, MnemonicUnderscoresLeaveGtk4NamesOfControlsOnly) {
  const ToolkitQuirks gtk4 = quirksOf("GTK", "4.8.3");
  const ToolkitQuirks gtk3 = quirksOf("GAIL", "3.24.38");
  struct Case {
    const char* name;
    bool textual;
    const char* gtk4;
  };
  // A doubled underscore stands for one literal underscore, so "a__b" becomes "a_b"; a last
  // underscore has no character to mark and stays. Textual names are content, so theirs are kept.
  for (const Case& c :
       {Case{"Page _1", false, "Page 1"}, Case{"S_elect", false, "Select"},
        Case{"a__b", false, "a_b"}, Case{"trailing_", false, "trailing_"}, Case{"_", false, "_"},
        Case{"", false, ""}, Case{"no marks", false, "no marks"},
        Case{"file_name.txt", true, "file_name.txt"}, Case{"_Open 文件", false, "Open 文件"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readableName(gtk4, c.name, c.textual), c.gtk4);
    EXPECT_EQ(readableName(gtk3, c.name, c.textual), c.name);
  }
}

TEST(ToolkitQuirks, WindowRelativeCoordinatesTakeTheClientWindowsOrigin) {
  const ToolkitQuirks gtk4 = quirksOf("GTK", "4.8.3");
  const ToolkitQuirks gtk3 = quirksOf("GAIL", "3.24.38");
  const ToolkitQuirks qt5 = quirksOf("Qt", "5.15.8");
  // The two values differ, so swapped axes would fail the checks below.
  const ScreenOffset origin{122, 101};
  struct Case {
    const char* what;
    const ToolkitQuirks& quirks;
    bool sessionRelative;
    std::optional<ScreenOffset> origin;
    bool offset;
  };
  for (const Case& c : {
           // An offset is expected when the toolkit or the session is window-relative, and only if
           // the origin is known.
           Case{"GTK 4 on X", gtk4, false, origin, true},
           Case{"GTK 3 on X answers in screen points", gtk3, false, origin, false},
           Case{"GTK 3 on Wayland", gtk3, true, origin, true},
           Case{"Qt 5 on Wayland", qt5, true, origin, true},
           Case{"GTK 4, window unknown", gtk4, false, std::nullopt, false},
           Case{"Wayland, window unknown", qt5, true, std::nullopt, false},
       }) {
    SCOPED_TRACE(c.what);
    std::optional<ScreenOffset> offset = screenOffset(c.quirks, c.sessionRelative, c.origin);
    ASSERT_EQ(offset.has_value(), c.offset);
    // Rows that expect no offset end here, as there is nothing to dereference.
    if (offset) {
      EXPECT_EQ(offset->dx, 122);
      EXPECT_EQ(offset->dy, 101);
    }
  }
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
