#include "text/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace deskhand::text {

namespace {

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Removes a literal everywhere, left to right, without rescanning the joined text. Removing only
// shortens the text, so it is compacted in place: no text pays for a copy.
void removeAll(std::string& s, std::string_view what) {
  std::size_t at = s.find(what);
  if (at == std::string::npos) return;
  std::size_t kept = at;
  while (at != std::string::npos) {
    const std::size_t from = at + what.size();
    at = s.find(what, from);
    const std::size_t end = at == std::string::npos ? s.size() : at;
    std::copy(s.data() + from, s.data() + end, s.data() + kept);
    kept += end - from;
  }
  s.resize(kept);
}

// Creating a break iterator costs far more than using one, and texts are cut for every element
// of a walk, so each thread keeps one.
icu::BreakIterator* characterBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
  }();
  return iterator.get();
}

// The byte length of the first n extended grapheme clusters, and how many there were (fewer
// than n when the text ends first).
std::pair<std::size_t, std::size_t> clusterPrefix(std::string_view s, std::size_t n) {
  icu::BreakIterator* it = characterBreaks();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
  if (it == nullptr || U_FAILURE(status)) {
    utext_close(ut);
    return {s.size(), s.size()};
  }
  it->setText(ut, status);
  std::size_t count = 0;
  std::size_t end = 0;
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE && count < n; b = it->next()) {
    ++count;
    end = static_cast<std::size_t>(b);
  }
  utext_close(ut);
  return {end, count};
}

}  // namespace

std::string validUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

bool isValidUtf8(std::string_view s) {
  if (isAscii(s)) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::size_t characterCount(std::string_view s) {
  if (isAscii(s) && s.find('\r') == std::string_view::npos) return s.size();
  return clusterPrefix(s, s.size()).second;
}

std::string firstCharacters(std::string_view s, std::size_t n) {
  if (s.size() <= n) {
    // No text has more clusters than bytes.
    return std::string(s);
  }
  if (isAscii(s) && s.find('\r') == std::string_view::npos) return std::string(s.substr(0, n));
  return std::string(s.substr(0, clusterPrefix(s, n).first));
}

std::vector<std::string> utf16Pieces(std::string_view s, std::size_t maxUnits) {
  const std::string valid = validUtf8(s);
  std::vector<std::string> pieces;
  std::string piece;
  std::size_t units = 0;
  // Appends the code points of [from, to) one at a time, closing a piece whenever the next one
  // would overflow it.
  const auto take = [&](std::size_t from, std::size_t to) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(valid.data());
    auto i = static_cast<int32_t>(from);
    while (i < static_cast<int32_t>(to)) {
      const int32_t start = i;
      UChar32 c;
      U8_NEXT(bytes, i, static_cast<int32_t>(to), c);
      const std::size_t width = U16_LENGTH(c);
      if (units + width > maxUnits) {
        pieces.push_back(std::move(piece));
        piece.clear();
        units = 0;
      }
      piece.append(valid, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
      units += width;
    }
  };
  const auto unitsOf = [&](std::size_t from, std::size_t to) {
    return icu::UnicodeString::fromUTF8(std::string_view(valid).substr(from, to - from)).length();
  };

  icu::BreakIterator* it = characterBreaks();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, valid.data(), static_cast<int64_t>(valid.size()), &status);
  if (it == nullptr || U_FAILURE(status)) {
    utext_close(ut);
    take(0, valid.size());
  } else {
    it->setText(ut, status);
    std::size_t from = 0;
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
      const auto to = static_cast<std::size_t>(b);
      const auto width = static_cast<std::size_t>(unitsOf(from, to));
      // A cluster that fits in a piece of its own is never split across two.
      if (units + width > maxUnits && width <= maxUnits) {
        pieces.push_back(std::move(piece));
        piece.clear();
        units = 0;
      }
      take(from, to);
      from = to;
    }
    utext_close(ut);
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::string lower(std::string_view s) {
  if (isAscii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string norm(std::string_view s) {
  std::string out = lower(s);
  removeAll(out, "\xE2\x80\xA6");  // U+2026 horizontal ellipsis
  removeAll(out, "...");
  removeAll(out, " ");
  removeAll(out, "\xC2\xA0");  // U+00A0 no-break space
  return out;
}

bool hasScalarAboveU2E7F(std::string_view s) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c > 0x2E7F) return true;
  }
  return false;
}

namespace {

// The category of the user-perceived character that ends just before byte offset at: its base
// code point, found by stepping back over combining marks and joiners.
bool letterOrNumberBefore(std::string_view s, std::size_t at) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = static_cast<int32_t>(at);
  while (i > 0) {
    UChar32 c;
    U8_PREV(bytes, 0, i, c);
    if (c < 0) return false;
    const int32_t mask = U_GET_GC_MASK(c);
    if ((mask & U_GC_M_MASK) != 0 || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) continue;
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
  }
  return false;
}

}  // namespace

bool occursAtWordStart(std::string_view haystack, std::string_view word) {
  for (std::size_t at = haystack.find(word); at != std::string_view::npos;
       at = haystack.find(word, at + 1)) {
    if (at == 0 || !letterOrNumberBefore(haystack, at)) return true;
  }
  return false;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const auto normalise = [&](std::string_view s) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    return nfc->normalize(u, status);
  };
  const icu::UnicodeString na = normalise(a);
  const icu::UnicodeString nb = normalise(b);
  return U_SUCCESS(status) && na == nb;
}

}  // namespace deskhand::text
