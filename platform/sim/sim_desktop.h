// The simulated desktop: a whole desktop loaded from one JSON document, a virtual clock, and a
// journal of every effect the agent has on it. The file and journal formats are a contract
// with tests outside the project; see the project documentation of the simulated desktop.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace deskhand::sim {

class SimDesktop {
 public:
  // Loads a desktop from JSON text. On a malformed desktop returns null and sets error to a
  // message naming the offending key. journalPath "" keeps the journal in memory only.
  static std::unique_ptr<SimDesktop> load(std::string_view desktopJson,
                                          const std::string& journalPath, std::string& error);
  virtual ~SimDesktop() = default;

  virtual Platform platform() = 0;
  // Every journal entry written so far, in order.
  virtual std::vector<nlohmann::json> journal() const = 0;
};

}  // namespace deskhand::sim
