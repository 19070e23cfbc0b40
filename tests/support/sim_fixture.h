// An in-process simulated desktop for tests: load a desktop from JSON, hand its platform to the
// code under test, then read what the code did from the journal.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace deskhand::testing {

class SimFixture {
 public:
  // A malformed desktop fails the current test with the loader's message; the fixture then
  // serves an empty desktop so that the test ends cleanly.
  explicit SimFixture(std::string_view desktopJson);

  Platform os() { return desktop_->platform(); }
  std::vector<nlohmann::json> journal() const { return desktop_->journal(); }
  // The journal entries whose "op" is op, in order.
  std::vector<nlohmann::json> journalOps(std::string_view op) const;

 private:
  std::unique_ptr<sim::SimDesktop> desktop_;
};

}  // namespace deskhand::testing
