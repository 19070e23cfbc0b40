// Unicode rules shared by the modules: user-perceived characters, lower-casing, the loose
// normalisation of titles and queries, word starts. All texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace deskhand::text {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view s);
// True when the text is well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool isValidUtf8(std::string_view s);

// Number of extended grapheme clusters.
std::size_t characterCount(std::string_view s);

// The first n extended grapheme clusters; a shorter text stays whole.
std::string firstCharacters(std::string_view s, std::size_t n);

// The text cut into pieces of at most maxUnits UTF-16 code units, in order, between extended
// grapheme clusters; a cluster longer than that is cut between code points. Invalid UTF-8 is
// taken as U+FFFD. No pieces for the empty text; maxUnits must be at least 2.
std::vector<std::string> utf16Pieces(std::string_view s, std::size_t maxUnits);

// Full Unicode lower-case mapping, root locale.
std::string lower(std::string_view s);

// Lower case, then every "…", "...", U+0020 and U+00A0 removed, in that order.
std::string norm(std::string_view s);

// True when some Unicode scalar of the text is above U+2E7F (CJK radicals and beyond).
bool hasScalarAboveU2E7F(std::string_view s);

// True when word occurs in haystack where it begins the haystack or follows a character that is
// neither a letter (general category L) nor a number (N).
bool occursAtWordStart(std::string_view haystack, std::string_view word);

// Equality up to canonical equivalence (NFC); case and spaces significant.
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace deskhand::text
