// Rules every element reader shares: which elements hold a secret and how an element's
// label is found.
#pragma once

#include <string>
#include <string_view>

#include "ax/ax.h"

namespace deskhand::ax {

inline constexpr std::string_view kSecureTextField = "AXSecureTextField";

// A secret field's value is never read by any reader, whatever its role says.
bool isSecure(std::string_view role, std::string_view subrole);

// The label chain: title when non-empty, else "AXDescription", else (only when valueStep)
// "AXValue", else the "AXValue" of the "AXTitleUIElement"; "" when all are empty. The title is
// handed in because callers read it in one batch with other attributes of the element. The
// title element's value is read from that separate element, so the chain is safe for secure
// fields as long as valueStep is false for them.
std::string labelChain(Platform& os, const Element& element, std::string title, bool valueStep);

// The string a read value holds, in place; "" for any other type.
const std::string& stringIn(const Value& v);

}  // namespace deskhand::ax
