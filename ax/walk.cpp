#include "ax/walk.h"

#include <algorithm>

#include "text/text.h"

namespace deskhand::ax {

namespace {
constexpr std::size_t kLabelChars = 60;
constexpr std::size_t kValueChars = 60;
constexpr std::size_t kPlaceholderChars = 40;
}  // namespace

// Every listed record has the same ten keys. Copying a record that already holds them makes no
// key comparisons and no rebalancing; the values then go in walking the keys in their order.
const Json& listedKeys() {
  static const Json keys = {
      {"enabled", nullptr}, {"h", nullptr},      {"label", nullptr}, {"placeholder", nullptr},
      {"role", nullptr},    {"secure", nullptr}, {"value", nullptr}, {"w", nullptr},
      {"x", nullptr},       {"y", nullptr}};
  return keys;
}

Json listedRecord(const ListedFields& f) {
  Json record = listedKeys();
  auto key = record.get_ptr<Json::object_t*>()->begin();
  const auto next = [&key](Json value) { (key++)->second = std::move(value); };
  next(f.enabled);                                                // "enabled"
  next(f.size.h);                                                 // "h"
  next(text::firstCharacters(f.label, kLabelChars));              // "label"
  next(text::firstCharacters(f.placeholder, kPlaceholderChars));  // "placeholder"
  next(f.role);                                                   // "role"
  next(f.secure);                                                 // "secure"
  next(text::firstCharacters(f.value, kValueChars));              // "value"
  next(f.size.w);                                                 // "w"
  next(f.at.x);                                                   // "x"
  next(f.at.y);                                                   // "y"
  return record;
}

Json recordsFor(std::int64_t limit, std::size_t maxNodes) {
  Json records = Json::array();
  if (limit > 0) {
    records.get_ptr<Json::array_t*>()->reserve(std::min(static_cast<std::size_t>(limit), maxNodes));
  }
  return records;
}

}  // namespace deskhand::ax
