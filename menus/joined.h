// Joining titles into one text for the menu replies and messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace deskhand::menus {

inline std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace deskhand::menus
