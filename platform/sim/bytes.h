// Raw bytes as the desktop file and the journal carry them: UTF-8 text where it is valid,
// base64 otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace deskhand::sim {

bool isValidUtf8(std::string_view bytes);
std::string encodeBase64(std::string_view bytes);
// Absent when the text is not standard base64 (padding optional).
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace deskhand::sim
