#include <cstdio>
#include <memory>

#include "owner/owner.h"
#include "text/text.h"

namespace deskhand::owner {

namespace {

// Carries the result from the OS's reply thread to the waiting main thread; only the main
// thread touches it.
struct VerifyBox {
  bool done = false;
  int code = 1;
  std::string out = "FAIL:";
};

void printLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool isCancel(std::int64_t code) { return code == -2 || code == -3 || code == -4 || code == -9; }

}  // namespace

int verifyOwnerCli(Platform& os, const std::string& reason) {
  const platform::OwnerAvailability availability = os.owner.canEvaluate();
  if (!availability.can) {
    printLine("NA:" + availability.error.value_or(""));
    return 4;
  }
  auto box = std::make_shared<VerifyBox>();
  // The OS refuses to show a reason that has no text, and raises on it.
  const bool usable = !reason.empty() && text::isValidUtf8(reason);
  os.owner.evaluate(usable ? reason : "验证是你本人", [&os, box](platform::OwnerOutcome outcome) {
    int code = 1;
    std::string out = "FAIL:";
    if (outcome.success) {
      code = 0;
      out = "OK";
    } else if (outcome.error && outcome.error->code && isCancel(*outcome.error->code)) {
      code = 3;
      out = "CANCEL";
    } else if (outcome.error) {
      out += outcome.error->description;
    }
    os.mainLoop.runAsync([box, code, out] {
      box->code = code;
      box->out = out;
      box->done = true;
    });
  });
  while (!box->done) os.mainLoop.runOnce(0.1);
  printLine(box->out);
  return box->code;
}

}  // namespace deskhand::owner
