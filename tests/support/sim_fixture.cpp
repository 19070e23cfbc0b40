/*
 * Loads a simulated desktop for a test, reporting a bad one as a test failure, and picks journal
 * entries by operation.
 */
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace deskhand::testing {

SimFixture::SimFixture(std::string_view desktopJson) {
  std::string error;
  desktop_ = sim::SimDesktop::load(desktopJson, "", error);
  if (desktop_ == nullptr) {
    ADD_FAILURE() << "the test's desktop does not load: " << error;
    // desktop_ must not stay null, because os() and journal() dereference it unchecked.
    desktop_ = sim::SimDesktop::load("{}", "", error);
  }
}

std::vector<nlohmann::json> SimFixture::journalOps(std::string_view op) const {
  std::vector<nlohmann::json> entries;
  for (nlohmann::json& entry : journal())
    if (entry.value("op", "") == op) entries.push_back(std::move(entry));
  return entries;
}

}  // namespace deskhand::testing
