/*
 * Stands in for the platform's input events: mouse, key, scroll and text posts go to s_.record
 * instead of a real desktop. Each post first takes the lock from s_.look(), then returns false if
 * the desktop has events off or the matching failure switch on; otherwise it records the fields
 * and returns true. A refused post therefore records nothing. The event source is a placeholder,
 * and the posts ignore it.
 */
#include "platform/sim/services.h"

namespace deskhand::sim {

namespace {

// Keeps the key in the record with an explicit null, so a post without a pid still shows "pid".
Json optionalJson(const auto& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

// An empty result means input works; the stored reason is passed on only while events are off.
std::optional<platform::NoInput> SimEvents::noInput() {
  auto lock = s_.look();
  if (s_.desktop.input.events) return std::nullopt;
  return s_.desktop.input.why;
}

platform::EventSource SimEvents::createSource() {
  auto lock = s_.look();
  return platform::EventSource(std::make_shared<int>(0));
}

bool SimEvents::postMouse(const platform::EventSource&, const platform::MouseEvent& event,
                          std::optional<Pid> pid) {
  auto lock = s_.look();
  if (!s_.desktop.input.events || s_.desktop.failMouse) return false;
  s_.record("mouse", {{"type", static_cast<int>(event.type)},
                      {"x", event.at.x},
                      {"y", event.at.y},
                      {"button", static_cast<int>(event.button)},
                      {"clicks", event.clicks},
                      {"flags", optionalJson(event.flags)},
                      {"pid", optionalJson(pid)}});
  return true;
}

bool SimEvents::postKey(const platform::EventSource&, const platform::KeyEvent& event,
                        std::optional<Pid> pid) {
  auto lock = s_.look();
  if (!s_.desktop.input.events || s_.desktop.failKey) return false;
  s_.record("key", {{"code", event.code},
                    {"down", event.down},
                    {"flags", optionalJson(event.flags)},
                    {"pid", optionalJson(pid)}});
  return true;
}

bool SimEvents::postScroll(const platform::EventSource&, const platform::ScrollEvent& event,
                           std::optional<Pid> pid) {
  auto lock = s_.look();
  if (!s_.desktop.input.events || s_.desktop.failScroll) return false;
  s_.record("scroll", {{"dy", event.dy},
                       {"dx", event.dx},
                       {"x", event.at.x},
                       {"y", event.at.y},
                       {"pid", optionalJson(pid)}});
  return true;
}

bool SimEvents::postText(const platform::EventSource&, std::string_view text,
                         std::optional<Pid> pid) {
  auto lock = s_.look();
  // Text has no failure switch of its own: failKey makes both this and postKey refuse.
  if (!s_.desktop.input.events || s_.desktop.failKey) return false;
  s_.record("text", {{"text", std::string(text)}, {"pid", optionalJson(pid)}});
  return true;
}

}  // namespace deskhand::sim
