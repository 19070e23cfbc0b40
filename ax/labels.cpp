#include "ax/labels.h"

namespace deskhand::ax {

bool isSecure(std::string_view role, std::string_view subrole) {
  return subrole == kSecureTextField || role == kSecureTextField;
}

std::string labelChain(Platform& os, const Element& element, std::string title, bool valueStep) {
  if (!title.empty()) return title;
  if (std::string description = str(os, element, "AXDescription"); !description.empty()) {
    return description;
  }
  if (valueStep) {
    if (std::string value = str(os, element, "AXValue"); !value.empty()) return value;
  }
  const Value titleElement = attr(os, element, "AXTitleUIElement");
  if (titleElement.absent()) return "";
  return str(os, asElement(titleElement), "AXValue");
}

const std::string& stringIn(const Value& v) {
  static const std::string kNone;
  const std::string* s = v.string();
  return s != nullptr ? *s : kNone;
}

}  // namespace deskhand::ax
