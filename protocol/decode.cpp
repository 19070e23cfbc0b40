/*
 * Reads single fields of a request by key without failing on bad input. A missing key, a request
 * that is not an object and a value of the wrong type look alike to the caller, who gets an empty
 * result or the given fallback. The readers find their value through valueAt and check its type
 * before converting.
 */
#include "protocol/decode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace deskhand::protocol {

namespace {

// The pointer leads into request, so it must not outlive it.
const Json* valueAt(const Json& request, std::string_view key) {
  if (!request.is_object()) return nullptr;
  const auto it = request.find(key);
  return it == request.end() ? nullptr : &*it;
}

}  // namespace

std::optional<std::int64_t> integerAt(const Json& request, std::string_view key) {
  const Json* v = valueAt(request, key);
  if (v == nullptr) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // is_number_integer() is true for unsigned values too; those go to the next branch, which caps
  // what int64 cannot hold.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(u);
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 2.0 counts as the integer 2, while 2.5 gives nothing.
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // 2^63 is the first double past the range; compare against it, not against kMax.
    if (d >= 9223372036854775808.0) return kMax;
    // kMin is a power of two and so exact as a double. With both ends handled, the cast below
    // stays within range.
    if (d <= static_cast<double>(kMin)) return kMin;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// With lo 1 and hi 10, a value of 50 gives 10. The fallback is returned as it is, unclamped, and
// lo must not exceed hi.
std::int64_t clampedIntegerAt(const Json& request, std::string_view key, std::int64_t lo,
                              std::int64_t hi, std::int64_t fallback) {
  const auto v = integerAt(request, key);
  return v ? std::clamp(*v, lo, hi) : fallback;
}

double numberAt(const Json& request, std::string_view key, double fallback) {
  const Json* v = valueAt(request, key);
  return v != nullptr && v->is_number() ? v->get<double>() : fallback;
}

std::optional<std::string> stringAt(const Json& request, std::string_view key) {
  const Json* v = valueAt(request, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

bool boolAt(const Json& request, std::string_view key, bool fallback) {
  const Json* v = valueAt(request, key);
  return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}

std::vector<std::string> stringsAt(const Json& request, std::string_view key) {
  const Json* v = valueAt(request, key);
  std::vector<std::string> out;
  if (v == nullptr || !v->is_array()) return out;
  for (const Json& item : *v) {
    // One wrong item voids the whole list: ["a", 1] gives an empty list, not ["a"].
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace deskhand::protocol
