// A simulated desktop with the start-up state built (event source, key table, other tables), as
// the agent has it when it serves requests.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "app/agent.h"
#include "tests/support/sim_fixture.h"

namespace deskhand::testing {

class PreparedDesktop {
 public:
  explicit PreparedDesktop(std::string_view desktopJson) : sim_(desktopJson), os_(sim_.os()) {
    app::prepare(os_);
  }

  Platform& os() { return os_; }
  std::vector<nlohmann::json> journal() const { return sim_.journal(); }

 private:
  SimFixture sim_;
  Platform os_;
};

}  // namespace deskhand::testing
