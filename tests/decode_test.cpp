/*
 * Holds the decoding helpers to one rule: a value is used when its type fits and otherwise treated
 * as missing, with integers saturating and clamping instead of failing.
 */
#include "protocol/decode.h"

#include <gtest/gtest.h>

#include <limits>

namespace deskhand::protocol {
namespace {

// 9223372036854775808.0 is 2^63, one past the largest signed 64-bit integer, so it tries
// saturation right at the edge; 2.0 counts as an integer while true and "2" do not.
TEST(Decode, IntegersAcceptIntegralNumbersOnly) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::pair<Json, std::optional<std::int64_t>>> cases = {
      {7, 7},
      {-3, -3},
      {2.0, 2},
      {2.5, std::nullopt},
      {"2", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      {Json::array({1}), std::nullopt},
      {18446744073709551615ULL, kMax},
      {1e30, kMax},
      {-1e30, kMin},
      {9223372036854775808.0, kMax},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(integerAt(Json{{"k", value}}, "k"), expected) << value.dump();
  }
  EXPECT_EQ(integerAt(Json::object(), "k"), std::nullopt);
}

TEST(Decode, ClampsAndFallsBack) {
  EXPECT_EQ(clampedIntegerAt(Json{{"c", 9}}, "c", 1, 3, 1), 3);
  EXPECT_EQ(clampedIntegerAt(Json{{"c", -5}}, "c", 1, 3, 1), 1);
  // 2.5 is neither rounded nor cut to 2: it takes the fallback, here 1, whereas 2.0 is a plain 2.
  EXPECT_EQ(clampedIntegerAt(Json{{"c", 2.5}}, "c", 1, 3, 1), 1);
  EXPECT_EQ(clampedIntegerAt(Json{{"c", 2.0}}, "c", 1, 3, 1), 2);
}

TEST(Decode, OtherTypesCountAsMissing) {
  const Json request = Json::parse(
      R"({"n": 1.5, "s": "x", "b": true, "list": ["a", "b"], "mixed": ["a", 1], "one": "a"})");
  EXPECT_EQ(numberAt(request, "n", 0), 1.5);
  EXPECT_EQ(numberAt(request, "s", 0), 0);
  EXPECT_EQ(stringAt(request, "s"), "x");
  EXPECT_EQ(stringAt(request, "n"), std::nullopt);
  EXPECT_TRUE(boolAt(request, "b", false));
  EXPECT_FALSE(boolAt(request, "n", false));
  EXPECT_EQ(stringsAt(request, "list"), (std::vector<std::string>{"a", "b"}));
  // One wrong element empties the whole list instead of being skipped.
  EXPECT_TRUE(stringsAt(request, "mixed").empty());
  EXPECT_TRUE(stringsAt(request, "one").empty());
}

}  // namespace
}  // namespace deskhand::protocol
