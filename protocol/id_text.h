// The "id" of a request line as the controller wrote it. The JSON reader turns an integer past
// the 64-bit range into a double, and writes numbers in its own form ("1E2" as 100.0); the echo
// must give back the very number text instead, so it is taken from the line itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace deskhand::protocol {

// The value of the last top-level "id" member of objectText, a line already read as a JSON
// object, as compact JSON text (the value's own text without the blanks between its tokens);
// absent when the object has no "id".
std::optional<std::string> idText(std::string_view objectText);

}  // namespace deskhand::protocol
