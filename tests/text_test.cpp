#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deskhand::text {
namespace {

// A family of four joined by zero-width joiners: seven code points, one character.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91"
    "\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
const std::string kFlagChina = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
const std::string kDecomposedE = "e\xCC\x81";  // e + combining acute accent

struct CutCase {
  std::string text;
  std::size_t n;
  std::string expected;
  std::size_t count;  // characters in text
};

TEST(TextTest, CutsToUserPerceivedCharacters) {
  const CutCase cases[] = {
      {"Save", 10, "Save", 4},
      {"Save As", 4, "Save", 7},
      {"", 3, "", 0},
      {"a\r\nb", 2, "a\r\n", 3},
      {"ab" + kFamily + "cd", 3, "ab" + kFamily, 5},
      {kFamily + kFamily, 1, kFamily, 2},
      {kFlagChina + "x", 1, kFlagChina, 2},
      {kDecomposedE + "x", 1, kDecomposedE, 2},
      {"保存文件", 2, "保存", 4},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(firstCharacters(c.text, c.n), c.expected) << c.text;
    EXPECT_EQ(characterCount(c.text), c.count) << c.text;
  }
}

struct PiecesCase {
  std::string text;
  std::size_t maxUnits;
  std::vector<std::string> pieces;
};

TEST(TextTest, CutsIntoPiecesOfBoundedUtf16LengthBetweenCharacters) {
  const std::string kZwj = "\xE2\x80\x8D";
  const std::string kMan = "\xF0\x9F\x91\xA8", kWoman = "\xF0\x9F\x91\xA9";
  const std::string kGirl = "\xF0\x9F\x91\xA7", kBoy = "\xF0\x9F\x91\xA6";
  const PiecesCase cases[] = {
      {"", 20, {}},
      {"abc", 20, {"abc"}},
      {std::string(45, 'x'), 20, {std::string(20, 'x'), std::string(20, 'x'), "xxxxx"}},
      {"保存文件", 3, {"保存文", "件"}},
      // The family is eleven units: it moves whole to the next piece rather than being split.
      {"abcdefghij" + kFamily, 20, {"abcdefghij", kFamily}},
      {kFamily + kFamily, 20, {kFamily, kFamily}},
      {"a" + kFlagChina, 4, {"a", kFlagChina}},
      {"a\r\nb", 2, {"a", "\r\n", "b"}},
      {"x" + kDecomposedE, 2, {"x", kDecomposedE}},
      // Longer than a piece: cut between code points, never inside a surrogate pair.
      {kFamily, 4, {kMan + kZwj, kWoman + kZwj, kGirl + kZwj, kBoy}},
      {"a\xFF"
       "b",
       20,
       {"a\xEF\xBF\xBD"
        "b"}},
  };
  for (const PiecesCase& c : cases) {
    EXPECT_EQ(utf16Pieces(c.text, c.maxUnits), c.pieces) << c.text << " / " << c.maxUnits;
  }
}

TEST(TextTest, LowerCasesWithTheFullUnicodeMapping) {
  const std::pair<std::string, std::string> cases[] = {
      {"Save AS", "save as"},
      {"\xC3\x80\xC3\x89T\xC3\x89", "\xC3\xA0\xC3\xA9t\xC3\xA9"},  // ÀÉTÉ
      {"\xC4\xB0", "i\xCC\x87"},  // capital I with dot above becomes two code points
      {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8"},  // Cyrillic
      {"微信 QQ", "微信 qq"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(lower(in), out) << in;
}

TEST(TextTest, NormRemovesEllipsesAndSpacesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"Save As\xE2\x80\xA6", "saveas"},
      {"Save As...", "saveas"},
      {"SAVE AS", "saveas"},
      {"save\xC2\xA0"
       "as",
       "saveas"},
      {". . .", "..."},  // dots are removed before the spaces that separate them
      {"....", "."},
      {"..\xE2\x80\xA6..", "."},  // the ellipsis goes first, joining four dots
      {"\xE2\x80\xA6", ""},
      {"   ", ""},
      {"a\tb\nc", "a\tb\nc"},
      {"Sign in\xE2\x80\xA6", "signin"},
      {"\xE6\x90\x9C\xE7\xB4\xA2 ", "\xE6\x90\x9C\xE7\xB4\xA2"},  // 搜索
      {"a\xE2\x80\x83"
       "b",
       "a\xE2\x80\x83"
       "b"},  // an em space stays
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(norm(in), out) << in;
}

TEST(TextTest, FindsWordsOnlyWhereAWordStarts) {
  struct Case {
    std::string haystack;
    std::string word;
    bool expected;
  };
  const Case cases[] = {
      {"google chrome google chrome.app com.google.chrome", "chrome", true},
      {"xchrome xchrome.app com.x.xchrome", "chrome", false},
      {"xchrome chrome", "chrome", true},  // a later occurrence may start a word
      {"app2chrome", "chrome", false},     // a digit is a number
      {"chromebook", "chrome", true},
      {"com.tencent.xinwechat", "wechat", false},
      {"com.tencent.wechat", "wechat", true},
      {"微信 wechat.app", "微信", true},
      {"企业微信", "微信", false},  // an ideograph is a letter
      {"企业 微信", "微信", true},
      {"企业·微信", "微信", true},  // a punctuation mark
      {"企业（微信）", "微信", true},
      {kDecomposedE + "chrome", "chrome", false},  // the accent belongs to a letter
      {"", "chrome", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(occursAtWordStart(c.haystack, c.word), c.expected) << c.haystack << " / " << c.word;
  }
}

TEST(TextTest, TellsScalarsAboveU2E7F) {
  EXPECT_FALSE(hasScalarAboveU2E7F("qq"));
  EXPECT_FALSE(hasScalarAboveU2E7F("\xE2\xB9\xBF"));  // U+2E7F
  EXPECT_TRUE(hasScalarAboveU2E7F("\xE2\xBA\x80"));   // U+2E80, the first CJK radical
  EXPECT_TRUE(hasScalarAboveU2E7F("q微"));
  EXPECT_FALSE(hasScalarAboveU2E7F("\xC3\xA9t\xC3\xA9"));
}

TEST(TextTest, ComparesUpToCanonicalEquivalence) {
  EXPECT_TRUE(canonicallyEqual("caf\xC3\xA9", "caf" + kDecomposedE));
  EXPECT_TRUE(canonicallyEqual("Save", "Save"));
  EXPECT_FALSE(canonicallyEqual("Save", "save"));
  EXPECT_FALSE(canonicallyEqual("Save As", "SaveAs"));
  EXPECT_FALSE(canonicallyEqual("caf\xC3\xA9", "cafe"));
}

TEST(TextTest, ReplacesInvalidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"保存", "保存"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a\xE4\xBD"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                     // a cut sequence is one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an overlong form is not a character
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(validUtf8(in), out);
}

}  // namespace
}  // namespace deskhand::text
