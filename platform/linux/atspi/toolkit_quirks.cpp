#include "platform/linux/atspi/toolkit_quirks.h"

#include <charconv>

namespace deskhand::platform::linux_desktop {

namespace {

int majorVersion(std::string_view version) {
  int major = 0;
  std::from_chars(version.data(), version.data() + version.size(), major);
  return major;
}

}  // namespace

ToolkitQuirks quirksOf(std::string_view toolkitName, std::string_view version) {
  ToolkitQuirks quirks;
  // GTK 3 names itself "GAIL" or "gtk" through ATK; GTK 4 speaks AT-SPI itself as "GTK".
  if (toolkitName == "GTK" && majorVersion(version) == 4) {
    quirks.showingOnWindowsOnly = true;
    quirks.sensitiveWithoutEnabled = true;
    quirks.windowRelativeCoordinates = true;
    quirks.actionsBesidesPresses = true;
    quirks.mnemonicsInNames = true;
    quirks.hitTestsMissInnerParts = true;
  }
  if (toolkitName == "Gecko") quirks.hitTestsAnswerLate = true;
  return quirks;
}

bool shownOnScreen(const ToolkitQuirks& quirks, bool showing, bool visible) {
  return quirks.showingOnWindowsOnly ? visible : showing;
}

bool usable(const ToolkitQuirks& quirks, bool sensitive, bool enabled) {
  return quirks.sensitiveWithoutEnabled ? sensitive : sensitive && enabled;
}

std::string withoutMnemonics(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '_' && i + 1 < name.size()) ++i;  // keeps the marked character, or one '_'
    result.push_back(name[i]);
  }
  return result;
}

std::string readableName(const ToolkitQuirks& quirks, std::string name, bool textual) {
  if (!quirks.mnemonicsInNames || textual || name.find('_') == std::string::npos) return name;
  return withoutMnemonics(name);
}

std::optional<ScreenOffset> screenOffset(const ToolkitQuirks& quirks, bool sessionRelative,
                                         std::optional<ScreenOffset> clientOrigin) {
  if (!sessionRelative && !quirks.windowRelativeCoordinates) return std::nullopt;
  return clientOrigin;
}

}  // namespace deskhand::platform::linux_desktop
