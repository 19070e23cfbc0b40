#include "protocol/id_text.h"

#include <nlohmann/json.hpp>

namespace deskhand::protocol {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks a text that is known to be one valid JSON object, token by token.
class ObjectScanner {
 public:
  explicit ObjectScanner(std::string_view text) : s_(text) {}

  std::optional<std::string> idValue() {
    // The JSON reader skips a byte order mark in front of the object; so must the scan.
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    skipBlanks();
    ++i_;  // '{'
    std::optional<std::string> id;
    for (skipBlanks(); s_[i_] != '}';) {
      const std::size_t keyStart = i_;
      i_ = stringEnd(i_);
      const bool isId = keyIsId(s_.substr(keyStart, i_ - keyStart));
      skipBlanks();
      ++i_;  // ':'
      skipBlanks();
      const std::size_t valueStart = i_;
      i_ = valueEnd(i_);
      // A repeated key keeps its last value, as it does in the parsed object.
      if (isId) id = compact(s_.substr(valueStart, i_ - valueStart));
      skipBlanks();
      if (s_[i_] == ',') {
        ++i_;
        skipBlanks();
      }
    }
    return id;
  }

 private:
  void skipBlanks() {
    while (i_ < s_.size() && isBlank(s_[i_])) ++i_;
  }

  // The index just past the string token that starts at at.
  std::size_t stringEnd(std::size_t at) const {
    std::size_t j = at + 1;
    while (s_[j] != '"') j += s_[j] == '\\' ? 2 : 1;
    return j + 1;
  }

  // The index just past the value that starts at at.
  std::size_t valueEnd(std::size_t at) const {
    if (s_[at] == '"') return stringEnd(at);
    if (s_[at] != '{' && s_[at] != '[') {
      std::size_t j = at;
      while (j < s_.size() && !isBlank(s_[j]) && s_[j] != ',' && s_[j] != '}' && s_[j] != ']') ++j;
      return j;
    }
    int depth = 0;
    std::size_t j = at;
    do {
      if (s_[j] == '"') {
        j = stringEnd(j);
        continue;
      }
      if (s_[j] == '{' || s_[j] == '[') ++depth;
      if (s_[j] == '}' || s_[j] == ']') --depth;
      ++j;
    } while (depth > 0);
    return j;
  }

  static bool keyIsId(std::string_view key) {
    if (key == "\"id\"") return true;
    // Escapes may spell the same key ("\u0069d").
    if (key.find('\\') == std::string_view::npos) return false;
    return nlohmann::json::parse(key, nullptr, false) == "id";
  }

  // The value without the blanks between its tokens; blanks inside strings stay.
  static std::string compact(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    bool inString = false;
    for (std::size_t j = 0; j < value.size(); ++j) {
      const char c = value[j];
      if (inString) {
        out += c;
        if (c == '\\') {
          out += value[++j];
        } else if (c == '"') {
          inString = false;
        }
      } else if (!isBlank(c)) {
        out += c;
        inString = c == '"';
      }
    }
    return out;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<std::string> idText(std::string_view objectText) {
  return ObjectScanner(objectText).idValue();
}

}  // namespace deskhand::protocol
