#include "reading/reading.h"

namespace deskhand::reading {

std::unordered_set<std::string> ACTIONABLE;

void buildActionable() {
  ACTIONABLE = {"AXButton",      "AXTextField",
                "AXTextArea",    "AXSecureTextField",
                "AXCheckBox",    "AXRadioButton",
                "AXPopUpButton", "AXComboBox",
                "AXMenuButton",  "AXLink",
                "AXMenuItem",    "AXMenuBarItem",
                "AXTab",         "AXSlider",
                "AXIncrementor", "AXCell",
                "AXRow",         "AXDisclosureTriangle",
                "AXSearchField", "AXDateField",
                "AXColorWell",   "AXSegmentedControl"};
}

}  // namespace deskhand::reading
