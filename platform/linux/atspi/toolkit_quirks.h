// How toolkits depart from what AT-SPI promises, and the small functions that make every
// toolkit read alike. They take plain facts (the toolkit's name and version, states, names,
// rectangles), so any read path can call them, one object at a time or in bulk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace deskhand::platform::linux_desktop {

struct ToolkitQuirks {
  // GTK 4 sets SHOWING on its windows only; below them, VISIBLE is what it keeps.
  bool showingOnWindowsOnly = false;
  // GTK 4 sets SENSITIVE on what can be used but never ENABLED.
  bool sensitiveWithoutEnabled = false;
  // GTK 4 answers extents and hit tests relative to the window, even in screen coordinates on
  // X (on Wayland every toolkit does: clients do not know where their windows are).
  bool windowRelativeCoordinates = false;
  // GTK 4 offers commands beside presses as actions (a label's "clipboard.copy"), so only an
  // action named as a press is one, never merely the first.
  bool actionsBesidesPresses = false;
  // GTK 4 keeps the mnemonic underscore in names taken from a control's label ("Page _1").
  bool mnemonicsInNames = false;
  // GTK 4.8 hit-tests widgets rather than accessible objects: over a control's inner parts (a
  // switch's slider) it answers nothing, so what lies under the point is found by extents.
  bool hitTestsMissInnerParts = false;
  // Firefox answers a hit test over content its parent process has not yet cached with
  // nothing below the window, and rightly a moment later.
  bool hitTestsAnswerLate = false;
};

// The quirks of the toolkit an application names (the Application interface's ToolkitName and
// Version, such as "GTK" "4.8.3", "Qt" "5.15.8", "Gecko" "115.0"); none for an unknown one.
ToolkitQuirks quirksOf(std::string_view toolkitName, std::string_view version);

// Whether an object below a window is on screen, by the states its toolkit keeps up to date.
bool shownOnScreen(const ToolkitQuirks& quirks, bool showing, bool visible);
// Whether an object can be used, by the states its toolkit sets.
bool usable(const ToolkitQuirks& quirks, bool sensitive, bool enabled);
// The name as the user reads it: without mnemonic underscores where the toolkit leaves them in
// ("Page _1" -> "Page 1", "a__b" -> "a_b"). textual says that the name is the object's own text
// (labels, text fields), which the toolkit never marks up.
std::string readableName(const ToolkitQuirks& quirks, std::string name, bool textual);
// "S_ave" -> "Save": one underscore marks the next character, two stand for one underscore.
std::string withoutMnemonics(std::string_view name);

struct ScreenOffset {
  int dx = 0;
  int dy = 0;
};
// What turns the object's coordinates into screen coordinates, given whether the session makes
// every toolkit answer relative to its window (Wayland) and where the session shows the
// window's origin; none when the toolkit answers in screen coordinates already, or when the
// window's origin is not known.
std::optional<ScreenOffset> screenOffset(const ToolkitQuirks& quirks, bool sessionRelative,
                                         std::optional<ScreenOffset> clientOrigin);

}  // namespace deskhand::platform::linux_desktop
