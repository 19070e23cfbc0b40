#include "platform/linux/atspi/vocabulary.h"

#include <array>
#include <utility>

namespace deskhand::platform::linux_desktop {

// AT-SPI role                                  accessibility role (subrole)
// ---------------------------------------------------------------------------------------------
// push button                                  AXButton
// toggle button, check box                     AXCheckBox
// radio button                                 AXRadioButton
// combo box                                    AXPopUpButton; with a text child or EDITABLE:
//                                              AXComboBox
// text, entry                                  AXTextField; MULTI_LINE: AXTextArea
// password text                                AXTextField (AXSecureTextField)
// label, static                                AXStaticText
// image, icon                                  AXImage
// panel, filler, section, grouping, form       AXGroup
// frame                                        AXWindow (AXStandardWindow)
// dialog, alert, file chooser                  AXWindow (AXDialog)
// menu bar                                     AXMenuBar
// menu directly under a menu bar               AXMenuBarItem, whose only child is an AXMenu
//                                              (the same object) holding the menu's items
// menu inside a menu                           AXMenuItem with such an AXMenu child
// any other menu (a popup, a combo box's list) AXMenu
// popup menu (a menu of its own under an item) AXMenu
// menu item directly under a menu bar          AXMenuBarItem (its menu is a popup-menu child)
// menu item, check / radio / tear-off item     AXMenuItem
// separator inside a menu                      AXMenuItem (untitled, as menus show them)
// link                                         AXLink
// page tab / page tab list                     AXTab / AXTabGroup
// slider                                       AXSlider
// spin button                                  AXIncrementor
// table cell                                   AXCell
// table row, tree item, list item              AXRow
// table, tree table / tree / list, list box    AXTable / AXOutline / AXList
// scroll pane / scroll bar                     AXScrollArea / AXScrollBar
// tool bar / progress bar / level bar          AXToolbar / AXProgressIndicator /
//                                              AXLevelIndicator
// colour chooser / date editor                 AXColorWell / AXDateField
// heading / tool tip                           AXHeading / AXHelpTag
// document web                                 AXWebArea
// application                                  AXApplication
// anything else                                AXUnknown
//
// Attributes: name → AXTitle; description → AXDescription; the text contents, the numeric
// value, or 1 / 0 for CHECKED of checkable roles → AXValue (numbers stay numbers; a password
// text's contents are never read); LABELLED_BY → AXTitleUIElement; the "placeholder-text"
// object attribute → AXPlaceholderValue; screen extents → AXPosition / AXSize; SENSITIVE and
// ENABLED → AXEnabled (see toolkit_quirks.h for toolkits that differ); FOCUSED → AXFocused;
// SELECTED → AXSelected; ICONIFIED → AXMinimized; BUSY → AXElementBusy; the document's "DocURL" →
// AXDocument / AXURL. Names and descriptions lose trailing padding, as the user does not see it.
AxRole translateRole(const RoleContext& c) {
  switch (c.role) {
    case ATSPI_ROLE_PUSH_BUTTON:
      return {"AXButton", ""};
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
      return {"AXCheckBox", ""};
    case ATSPI_ROLE_RADIO_BUTTON:
      return {"AXRadioButton", ""};
    case ATSPI_ROLE_COMBO_BOX:
      return {c.editable ? "AXComboBox" : "AXPopUpButton", ""};
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
      return {c.multiLine ? "AXTextArea" : "AXTextField", ""};
    case ATSPI_ROLE_PASSWORD_TEXT:
      return {"AXTextField", "AXSecureTextField"};
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
      return {"AXStaticText", ""};
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
      return {"AXImage", ""};
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_FORM:
      return {"AXGroup", ""};
    case ATSPI_ROLE_FRAME:
      return {"AXWindow", "AXStandardWindow"};
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
      return {"AXWindow", "AXDialog"};
    case ATSPI_ROLE_MENU_BAR:
      return {"AXMenuBar", ""};
    case ATSPI_ROLE_MENU:
      if (c.parentRole == ATSPI_ROLE_MENU_BAR) return {"AXMenuBarItem", ""};
      if (c.parentRole == ATSPI_ROLE_MENU) return {"AXMenuItem", ""};
      return {"AXMenu", ""};
    case ATSPI_ROLE_POPUP_MENU:
      return {"AXMenu", ""};
    case ATSPI_ROLE_MENU_ITEM:
      return {c.parentRole == ATSPI_ROLE_MENU_BAR ? "AXMenuBarItem" : "AXMenuItem", ""};
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
      return {"AXMenuItem", ""};
    case ATSPI_ROLE_SEPARATOR:
      return {c.parentRole == ATSPI_ROLE_MENU ? "AXMenuItem" : "AXSplitter", ""};
    case ATSPI_ROLE_LINK:
      return {"AXLink", ""};
    case ATSPI_ROLE_PAGE_TAB:
      return {"AXTab", ""};
    case ATSPI_ROLE_PAGE_TAB_LIST:
      return {"AXTabGroup", ""};
    case ATSPI_ROLE_SLIDER:
      return {"AXSlider", ""};
    case ATSPI_ROLE_SPIN_BUTTON:
      return {"AXIncrementor", ""};
    case ATSPI_ROLE_TABLE_CELL:
      return {"AXCell", ""};
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_TREE_ITEM:
    case ATSPI_ROLE_LIST_ITEM:
      return {"AXRow", ""};
    case ATSPI_ROLE_TABLE:
      return {"AXTable", ""};
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_TREE:
      return {"AXOutline", ""};
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
      return {"AXList", ""};
    case ATSPI_ROLE_SCROLL_PANE:
      return {"AXScrollArea", ""};
    case ATSPI_ROLE_SCROLL_BAR:
      return {"AXScrollBar", ""};
    case ATSPI_ROLE_TOOL_BAR:
      return {"AXToolbar", ""};
    case ATSPI_ROLE_PROGRESS_BAR:
      return {"AXProgressIndicator", ""};
    case ATSPI_ROLE_LEVEL_BAR:
      return {"AXLevelIndicator", ""};
    case ATSPI_ROLE_COLOR_CHOOSER:
      return {"AXColorWell", ""};
    case ATSPI_ROLE_DATE_EDITOR:
      return {"AXDateField", ""};
    case ATSPI_ROLE_HEADING:
      return {"AXHeading", ""};
    case ATSPI_ROLE_TOOL_TIP:
      return {"AXHelpTag", ""};
    case ATSPI_ROLE_DOCUMENT_WEB:
      return {"AXWebArea", ""};
    case ATSPI_ROLE_APPLICATION:
      return {"AXApplication", ""};
    default:
      return {"AXUnknown", ""};
  }
}

bool opensMenu(AtspiRole role, AtspiRole parentRole) {
  return role == ATSPI_ROLE_MENU &&
         (parentRole == ATSPI_ROLE_MENU_BAR || parentRole == ATSPI_ROLE_MENU);
}

bool roleNeedsParent(AtspiRole role) {
  return role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_SEPARATOR;
}

Attribute attributeNamed(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Attribute>, 23> kNames{{
      {"AXRole", Attribute::Role},
      {"AXSubrole", Attribute::Subrole},
      {"AXTitle", Attribute::Title},
      {"AXDescription", Attribute::Description},
      {"AXValue", Attribute::Value},
      {"AXTitleUIElement", Attribute::TitleUIElement},
      {"AXPlaceholderValue", Attribute::PlaceholderValue},
      {"AXPosition", Attribute::Position},
      {"AXSize", Attribute::Size},
      {"AXEnabled", Attribute::Enabled},
      {"AXFocused", Attribute::Focused},
      {"AXSelected", Attribute::Selected},
      {"AXMinimized", Attribute::Minimized},
      {"AXChildren", Attribute::Children},
      {"AXParent", Attribute::Parent},
      {"AXWindows", Attribute::Windows},
      {"AXFocusedWindow", Attribute::FocusedWindow},
      {"AXFocusedUIElement", Attribute::FocusedUIElement},
      {"AXFocusedApplication", Attribute::FocusedApplication},
      {"AXMenuBar", Attribute::MenuBar},
      {"AXDocument", Attribute::Document},
      {"AXURL", Attribute::Url},
      {"AXElementBusy", Attribute::ElementBusy},
  }};
  for (const auto& [text, attribute] : kNames) {
    if (text == name) return attribute;
  }
  return Attribute::Unknown;
}

}  // namespace deskhand::platform::linux_desktop
