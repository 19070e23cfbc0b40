// Owner verification from outside: deskhand-sim DESKTOP JOURNAL verify-owner [reason].
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

struct Verification {
  std::string out;
  std::string err;
  std::optional<int> status;
  Strings reasons;  // of the owner checks the journal shows
};

Verification verifyOwner(const Json& owner, const Strings& reasonArgs) {
  const std::string journal = testing::tempPath("journal.jsonl");
  Strings args{testing::writeTempFile("desktop.json", Json({{"owner", owner}}).dump()), journal,
               "verify-owner"};
  args.insert(args.end(), reasonArgs.begin(), reasonArgs.end());
  testing::ChildProcess child(DESKHAND_SIM_BINARY, args);
  Verification run;
  run.out = child.readRest();
  run.status = child.wait();
  run.err = child.errorText();
  std::ifstream file(journal);
  for (std::string line; std::getline(file, line);) {
    const Json entry = Json::parse(line);
    if (entry["op"] == "owner") run.reasons.push_back(entry["reason"]);
  }
  return run;
}

struct OutcomeCase {
  std::string name;
  Json owner;
  std::string line;
  int status;
};

class OwnerOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OwnerOutcomeTest, PrintsOneLineAndExitsWithItsStatus) {
  const OutcomeCase& c = GetParam();
  const Verification run = verifyOwner(c.owner, {});
  EXPECT_EQ(run.out, c.line + "\n");
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  // The check itself is only started when the policy can be evaluated.
  EXPECT_EQ(run.reasons, c.status == 4 ? Strings{} : Strings{"验证是你本人"});
}

Json evaluated(bool success, Json code, Json description) {
  return {{"can", true}, {"success", success}, {"code", code}, {"description", description}};
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OwnerOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Verified", evaluated(true, nullptr, nullptr), "OK", 0},
        OutcomeCase{"VerifiedWhateverTheError", evaluated(true, -2, "Canceled by user."), "OK", 0},
        OutcomeCase{"UserCancel", evaluated(false, -2, "Canceled by user."), "CANCEL", 3},
        OutcomeCase{"UserFallback", evaluated(false, -3, "Fallback."), "CANCEL", 3},
        OutcomeCase{"SystemCancel", evaluated(false, -4, "Canceled by system."), "CANCEL", 3},
        OutcomeCase{"AppCancel", evaluated(false, -9, "Canceled by app."), "CANCEL", 3},
        OutcomeCase{"Failed", evaluated(false, -1, "Authentication failed."),
                    "FAIL:Authentication failed.", 1},
        OutcomeCase{"LockedOut", evaluated(false, -8, "Biometry is locked out."),
                    "FAIL:Biometry is locked out.", 1},
        OutcomeCase{"FailedWithoutError", evaluated(false, nullptr, nullptr), "FAIL:", 1},
        OutcomeCase{"NotAvailable",
                    {{"can", false}, {"canError", "Passcode not set."}},
                    "NA:Passcode not set.",
                    4},
        OutcomeCase{"NotAvailableWithoutReason", {{"can", false}}, "NA:", 4}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

TEST(OwnerReason, IsTheFirstArgumentOrTheDefault) {
  const std::vector<std::pair<Strings, std::string>> cases = {
      {{}, "验证是你本人"},
      {{""}, "验证是你本人"},
      {{"付款 5 元给小王"}, "付款 5 元给小王"},
      {{"first", "second", "third"}, "first"},
      // Text the OS cannot show: a stray byte, a cut sequence, an encoded surrogate.
      {{"\xFF"}, "验证是你本人"},
      {{"付款\xE5\x85"}, "验证是你本人"},
      {{"\xED\xA0\x80"}, "验证是你本人"},
  };
  for (const auto& [args, reason] : cases) {
    const Verification run = verifyOwner(evaluated(true, nullptr, nullptr), args);
    EXPECT_EQ(run.reasons, Strings{reason}) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "OK\n");
    EXPECT_EQ(run.status, 0);
  }
}

}  // namespace
}  // namespace deskhand
