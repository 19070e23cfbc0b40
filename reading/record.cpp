#include "reading/record.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "text/text.h"

namespace deskhand::reading {

namespace {

// The dump of a value that is not worth writing by hand; rare, so its cost does not matter.
void appendDumped(std::string& out, const Json& value) {
  out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void appendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

constexpr std::size_t kLabelChars = 60;
constexpr std::size_t kValueChars = 60;
constexpr std::size_t kPlaceholderChars = 40;

void cut(std::string& text, std::size_t characters) {
  // No text has more characters than bytes: most are kept whole without a look at them.
  if (text.size() > characters) text = text::firstCharacters(text, characters);
}

// One text as a compact JSON string, as the dump writes it.
void appendJsonString(std::string& out, std::string_view text) {
  if (!text::isValidUtf8(text)) {
    appendDumped(out, Json(text));
    return;
  }
  out += '"';
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
    // Plain characters go in as one run: most texts have nothing to escape.
    out.append(text.substr(plainFrom, i - plainFrom));
    plainFrom = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
      }
    }
  }
  out.append(text.substr(plainFrom));
  out += '"';
}

// One number as the dump writes it.
void appendJsonNumber(std::string& out, double number) {
  // Screen coordinates are almost always whole numbers: those below 10^15 are written as their
  // digits and ".0", as the dump writes them; every other number is left to the dump.
  constexpr double kWholeDigitsBelow = 1e15;
  if (number != std::trunc(number) || !(std::fabs(number) < kWholeDigitsBelow) ||
      (number == 0 && std::signbit(number))) {
    appendDumped(out, Json(number));
    return;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(number));
  out.append(digits, end.ptr);
  out += ".0";
}

}  // namespace

void to_json(Json& j, const Record& record) {
  j = {{"role", record.role},
       {"secure", record.secure},
       {"label", record.label},
       {"value", record.value},
       {"placeholder", record.placeholder},
       {"x", record.at.x},
       {"y", record.at.y},
       {"w", record.size.w},
       {"h", record.size.h},
       {"enabled", record.enabled}};
  if (record.front) j["front"] = *record.front;
}

void cutTexts(Record& record) {
  cut(record.label, kLabelChars);
  cut(record.value, kValueChars);
  cut(record.placeholder, kPlaceholderChars);
}

void appendJson(std::string& out, const std::vector<Record>& records) {
  out += '[';
  for (const Record& r : records) {
    if (&r != records.data()) out += ',';
    // The keys in the order the dump writes them: sorted.
    out += "{\"enabled\":";
    appendBool(out, r.enabled);
    if (r.front) {
      out += ",\"front\":";
      appendBool(out, *r.front);
    }
    out += ",\"h\":";
    appendJsonNumber(out, r.size.h);
    out += ",\"label\":";
    appendJsonString(out, r.label);
    out += ",\"placeholder\":";
    appendJsonString(out, r.placeholder);
    out += ",\"role\":";
    appendJsonString(out, r.role);
    out += ",\"secure\":";
    appendBool(out, r.secure);
    out += ",\"value\":";
    appendJsonString(out, r.value);
    out += ",\"w\":";
    appendJsonNumber(out, r.size.w);
    out += ",\"x\":";
    appendJsonNumber(out, r.at.x);
    out += ",\"y\":";
    appendJsonNumber(out, r.at.y);
    out += '}';
  }
  out += ']';
}

}  // namespace deskhand::reading
