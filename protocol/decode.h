// Decoding of request values: a key of the wrong type counts as missing.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskhand::protocol {

using Json = nlohmann::json;

// An integral JSON number (2.0 included), saturated to the 64-bit range; absent otherwise.
std::optional<std::int64_t> integerAt(const Json& request, std::string_view key);
// An integral value within [lo, hi], clamped; fallback when missing or not integral.
std::int64_t clampedIntegerAt(const Json& request, std::string_view key, std::int64_t lo,
                              std::int64_t hi, std::int64_t fallback);
// Any JSON number; fallback otherwise.
double numberAt(const Json& request, std::string_view key, double fallback);
std::optional<std::string> stringAt(const Json& request, std::string_view key);
bool boolAt(const Json& request, std::string_view key, bool fallback);
// An array of strings; empty for anything else (an array with another element included).
std::vector<std::string> stringsAt(const Json& request, std::string_view key);

}  // namespace deskhand::protocol
