// The journal entries an input sequence should leave on the simulated desktop, with the
// virtual time that its pauses add, so tests compare whole sequences in one assertion.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace deskhand::testing {

class ExpectedJournal {
 public:
  using Json = nlohmann::json;

  // flags and pid are null when not set.
  ExpectedJournal& mouse(int type, double x, double y, int button, std::int64_t clicks, Json flags,
                         Json pid) {
    return add("mouse", {{"type", type},
                         {"x", x},
                         {"y", y},
                         {"button", button},
                         {"clicks", clicks},
                         {"flags", flags},
                         {"pid", pid}});
  }
  ExpectedJournal& key(int code, bool down, Json flags, Json pid) {
    return add("key", {{"code", code}, {"down", down}, {"flags", flags}, {"pid", pid}});
  }
  ExpectedJournal& scroll(std::int64_t dy, std::int64_t dx, double x, double y, Json pid) {
    return add("scroll", {{"dy", dy}, {"dx", dx}, {"x", x}, {"y", y}, {"pid", pid}});
  }
  // Characters carried by a key down and up of their own.
  ExpectedJournal& text(const std::string& characters, Json pid) {
    return add("text", {{"text", characters}, {"pid", pid}});
  }
  // transient: the contents were marked as only passing through.
  ExpectedJournal& pasteboard(const std::string& what, Json items, bool transient = false) {
    Json fields = {{"do", what}, {"items", items}};
    if (transient) fields["transient"] = true;
    return add("pasteboard", std::move(fields));
  }
  ExpectedJournal& action(Json element, const std::string& name, int result) {
    return add("action", {{"element", element}, {"action", name}, {"result", result}});
  }
  ExpectedJournal& set(Json element, const std::string& attribute, int result) {
    return add("set", {{"element", element}, {"attr", attribute}, {"result", result}});
  }
  ExpectedJournal& sleep(std::int64_t ms) {
    add("sleep", {{"ms", ms}});
    t_ += ms;
    return *this;
  }

  const std::vector<Json>& entries() const { return entries_; }

 private:
  ExpectedJournal& add(const std::string& op, Json fields) {
    fields["t"] = t_;
    fields["op"] = op;
    entries_.push_back(std::move(fields));
    return *this;
  }

  std::int64_t t_ = 0;
  std::vector<Json> entries_;
};

}  // namespace deskhand::testing
