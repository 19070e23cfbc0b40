// Builders of simulated desktops for the tests of reading other applications: elements,
// windows and applications as the simulated desktop's JSON describes them.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/agent.h"
#include "support/sim_fixture.h"

namespace deskhand::testing {

using Json = nlohmann::json;

inline constexpr Pid kPid = 42;

// A list of elements or windows. Braces around a single JSON value are left by the language to
// the compiler (GCC makes a one-element array, Clang copies the value), so a braced list of
// elements is taken here as a list, whatever its length.
struct Elements {
  Elements(std::initializer_list<Json> items) : json(Json::array()) {
    for (const Json& item : items) json.push_back(item);
  }
  Elements(Json array) : json(std::move(array)) {}
  Json json;
};

// An element of a role with further attributes and children.
inline Json node(const std::string& role, Json attrs = Json::object(),
                 Elements children = Json::array()) {
  attrs["AXRole"] = role;
  return {{"attrs", std::move(attrs)}, {"children", std::move(children.json)}};
}

inline Json withRef(Json element, const std::string& ref) {
  element["ref"] = ref;
  return element;
}

// An element with a place on screen, big enough to be listed.
inline Json control(const std::string& role, Json attrs = Json::object(),
                    Elements children = Json::array()) {
  if (!attrs.contains("AXPosition")) attrs["AXPosition"] = {{"point", {10, 20}}};
  if (!attrs.contains("AXSize")) attrs["AXSize"] = {{"size", {80, 24}}};
  return node(role, std::move(attrs), std::move(children));
}

inline Json button(const std::string& title, Elements children = Json::array()) {
  return control("AXButton", {{"AXTitle", title}}, std::move(children));
}

inline Json window(const std::string& ref, const std::string& title, Elements children) {
  return withRef(control("AXWindow", {{"AXTitle", title}, {"AXSize", {{"size", {800, 600}}}}},
                         std::move(children)),
                 ref);
}

// A running regular application whose focused window is the first of windows (none when
// focusedRef is empty), with "AXWindows" listing windows in order.
inline Json application(Pid pid, const std::string& id, const std::string& name,
                        Elements windows, const std::string& focusedRef) {
  Json attrs = {{"AXRole", "AXApplication"}};
  if (!focusedRef.empty()) attrs["AXFocusedWindow"] = {{"ref", focusedRef}};
  Json refs = Json::array();
  for (const Json& w : windows.json) refs.push_back(Json{{"ref", w.at("ref")}});
  attrs["AXWindows"] = refs;
  return {{"pid", pid},
          {"id", id},
          {"name", name},
          {"ax", {{"attrs", std::move(attrs)}, {"children", std::move(windows.json)}}}};
}

// A desktop whose frontmost application is pid kPid, an editor with these windows.
inline Json editorDesktop(Elements windows, const std::string& focusedRef) {
  return {{"frontmost", kPid},
          {"apps",
           {application(kPid, "com.example.editor", "Editor", std::move(windows), focusedRef)}}};
}

// A loaded desktop with the start-up tables built, as every request finds it.
class Desktop {
 public:
  explicit Desktop(const Json& desktop) : sim_(desktop.dump()), os_(sim_.os()) {
    app::prepare(os_);
  }
  Platform& os() { return os_; }
  const SimFixture& sim() const { return sim_; }
  // Virtual milliseconds spent so far: with "axReadMs" 1, the number of attributes read.
  double elapsedMs() { return os_.clock.nowSeconds() * 1000.0; }

 private:
  SimFixture sim_;
  Platform os_;
};

}  // namespace deskhand::testing
