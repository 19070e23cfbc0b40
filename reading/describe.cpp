#include <array>
#include <string_view>

#include "apps/apps.h"
#include "ax/ax.h"
#include "ax/labels.h"
#include "ax/walk.h"
#include "reading/reading.h"
#include "text/text.h"
#include "windows/windows.h"

namespace deskhand::reading {

using namespace ax;

namespace {

// Parts of a control (its text, its icon) that stand for a container.
constexpr std::array<std::string_view, 3> LEAF_ROLES = {"AXStaticText", "AXImage", "AXGroup"};
// Containers that a leaf is lifted to.
constexpr std::array<std::string_view, 7> PRESS_ROLES = {
    "AXButton", "AXLink", "AXMenuItem", "AXCheckBox", "AXRadioButton", "AXPopUpButton", "AXTab"};
// Roles whose value is what the user reads on them, so it may serve as their label.
constexpr std::array<std::string_view, 4> VALUE_LABEL_ROLES = {"AXButton", "AXLink", "AXMenuItem",
                                                               "AXStaticText"};
constexpr int kMaxLifts = 3;
constexpr std::size_t kLabelChars = 80;
constexpr std::size_t kPlaceholderChars = 80;

template <std::size_t N>
bool among(const std::array<std::string_view, N>& roles, std::string_view role) {
  for (std::string_view r : roles) {
    if (r == role) return true;
  }
  return false;
}

}  // namespace

Json describe(Platform& os, const Element& element) {
  Element current = element;
  std::string role = str(os, current, "AXRole");
  for (int lifts = 0; among(LEAF_ROLES, role);) {
    const Value parentValue = attr(os, current, "AXParent");
    if (parentValue.absent()) break;
    Element parent = asElement(parentValue);
    std::string parentRole = str(os, parent, "AXRole");
    if (among(PRESS_ROLES, parentRole)) {
      current = std::move(parent);
      role = std::move(parentRole);
      break;
    }
    if (role == "AXGroup") break;
    current = std::move(parent);
    role = std::move(parentRole);
    if (++lifts == kMaxLifts) break;
  }

  Batch batch;
  const std::size_t subroleAt = batch.add("AXSubrole");
  const std::size_t titleAt = batch.add("AXTitle");
  const std::size_t placeholderAt = batch.add("AXPlaceholderValue");
  const std::vector<Value> values = batch.read(os, current);
  std::string subrole = asString(values[subroleAt]);
  const bool secure = isSecure(role, subrole);
  const std::string label =
      labelChain(os, current, asString(values[titleAt]), !secure && among(VALUE_LABEL_ROLES, role));
  const Pid pid = os.ax.pidOf(current).value_or(0);

  Json record = {{"role", role}, {"subrole", std::move(subrole)}, {"secure", secure}};
  record["label"] = text::firstCharacters(label, kLabelChars);
  record["placeholder"] = text::firstCharacters(stringIn(values[placeholderAt]), kPlaceholderChars);
  record["title"] = windows::windowTitle(os, pid);
  record["app"] = apps::appInfo(os, pid);
  return record;
}

}  // namespace deskhand::reading
