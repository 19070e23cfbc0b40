#include "ax/walk.h"

#include <algorithm>

#include "text/text.h"

namespace deskhand::ax {

namespace {
constexpr std::size_t kLabelChars = 60;
constexpr std::size_t kValueChars = 60;
constexpr std::size_t kPlaceholderChars = 40;
}  // namespace

Json listedRecord(const ListedFields& f) {
  Json record(Json::value_t::object);
  Json::object_t& keys = *record.get_ptr<Json::object_t*>();
  const auto put = [&keys](const char* key, Json value) {
    keys.emplace_hint(keys.end(), key, std::move(value));
  };
  put("enabled", f.enabled);
  put("h", f.size.h);
  put("label", text::firstCharacters(f.label, kLabelChars));
  put("placeholder", text::firstCharacters(f.placeholder, kPlaceholderChars));
  put("role", f.role);
  put("secure", f.secure);
  put("value", text::firstCharacters(f.value, kValueChars));
  put("w", f.size.w);
  put("x", f.at.x);
  put("y", f.at.y);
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
