/*
 * Answers accessibility queries from the simulated desktop's node tree. An Element wraps a
 * SimElement, which the helpers unwrap to a node or to the pid of an app that does not exist. The
 * element methods take s_.look() first and hold it throughout; read and convert take no lock and
 * rely on their caller's. Setting and acting return codes scripted on the node and journal them,
 * and two side effects, revealed and webAXEnabled, change what later reads and hit tests find.
 */
#include <limits>

#include "platform/sim/services.h"

namespace deskhand::sim {

using platform::Element;
using platform::Value;

namespace {

// An element of this desktop: a node, or the application element of a pid no app has.
struct SimElement final : platform::ElementRef {
  explicit SimElement(Node* n) : node(n) {}
  explicit SimElement(Pid missing) : missingAppPid(missing) {}
  Node* node = nullptr;
  Pid missingAppPid = 0;  // meaningful only without a node
};

// Null when the element holds no SimElement, so callers must check before using the result.
const SimElement* simElement(const Element& element) {
  return dynamic_cast<const SimElement*>(element.ref());
}

Node* nodeOf(const Element& element) {
  const SimElement* e = simElement(element);
  return e == nullptr ? nullptr : e->node;
}

Element elementOf(Node* node) { return Element(std::make_shared<const SimElement>(node)); }

// The pid an element is the application element of, if it is one.
std::optional<Pid> applicationPid(const Element& element) {
  const SimElement* e = simElement(element);
  if (e == nullptr) return std::nullopt;
  // A node that is not an application's root has an empty applicationOf, while a missing app still
  // reports the pid it was asked for.
  return e->node == nullptr ? std::optional<Pid>(e->missingAppPid) : e->node->applicationOf;
}

// How the journal names an element: its ref, "app:PID" for an application element, else null.
Json journalName(const Element& element) {
  const Node* node = nodeOf(element);
  // A ref takes precedence, so an application node that has one is journaled by it and not as
  // "app:PID".
  if (node != nullptr && node->ref) return *node->ref;
  if (const auto pid = applicationPid(element)) return "app:" + std::to_string(*pid);
  return nullptr;
}

double coordinate(const Json& c) {
  // JSON has no literal for NaN, so a string in a coordinate's place stands for it.
  return c.is_string() ? std::numeric_limits<double>::quiet_NaN() : c.get<double>();
}

std::optional<int> lookUp(const std::vector<std::pair<std::string, int>>& table,
                          std::string_view name) {
  // With duplicate names the first entry wins.
  for (const auto& [key, code] : table)
    if (key == name) return code;
  return std::nullopt;
}

}  // namespace

Element SimAccessibility::application(Pid pid) {
  auto lock = s_.look();
  const App* app = s_.app(pid);
  // An unknown pid still yields an element, which keeps the pid for pidOf and equal; attribute
  // reads on it come back empty.
  if (app == nullptr) return Element(std::make_shared<const SimElement>(pid));
  return elementOf(app->root);
}

Element SimAccessibility::systemWide() {
  auto lock = s_.look();
  return elementOf(s_.desktop.systemWide);
}

// The timeout is ignored, but the call still counts as a look at the desktop.
void SimAccessibility::setMessagingTimeout(const Element&, float) { auto lock = s_.look(); }

Value SimAccessibility::convert(const Json& value, const RefTable& refs) const {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::array: {
      Value::Array items;
      for (const Json& item : value) items.push_back(convert(item, refs));
      return items;
    }
    case Json::value_t::object: {
      // The first key names the kind and its value holds the content: {"point": [3, 4]} becomes
      // Point{3, 4}. Any further keys are ignored.
      const std::string& kind = value.begin().key();
      const Json& inner = value.begin().value();
      if (kind == "point") return platform::Point{coordinate(inner[0]), coordinate(inner[1])};
      if (kind == "size") return platform::Size{coordinate(inner[0]), coordinate(inner[1])};
      if (kind == "url") return platform::Url{inner.get<std::string>()};
      if (kind == "ref") return elementOf(refs.find(inner.get<std::string>()));
      return {};  // {"error": code}
    }
    default:
      return {};
  }
}

Value SimAccessibility::read(const Element& element, std::string_view name) {
  // Time is charged before the node is checked, so a read that finds nothing costs as much as one
  // that succeeds.
  s_.advance(s_.desktop.axReadMs);
  Node* node = nodeOf(element);
  if (node == nullptr) return {};
  // This must precede the attrs lookup, or children listed there would show before the press. The
  // answer is an empty array, not an absent value.
  if (name == "AXChildren" && node->hiddenUntilPressed && !node->revealed) return Value::Array{};
  // An attribute written out on the node overrides the AXChildren and AXParent derived from the
  // tree below.
  if (const auto it = node->attrs.find(name); it != node->attrs.end())
    return convert(*it, *node->refs);
  // hasChildren separates a node with an empty child list, which gives an empty array, from one
  // without the attribute, which gives an empty value.
  if (name == "AXChildren" && node->hasChildren) {
    Value::Array children;
    for (Node* child : node->children) children.push_back(elementOf(child));
    return children;
  }
  if (name == "AXParent" && node->parent != nullptr) return elementOf(node->parent);
  return {};
}

Value SimAccessibility::copyAttribute(const Element& element, std::string_view name) {
  auto lock = s_.look();
  return read(element, name);
}

std::vector<Value> SimAccessibility::copyAttributes(const Element& element,
                                                    std::span<const std::string_view> names) {
  // One look covers the batch, yet each name advances the clock: three names at an axReadMs of 2
  // take 6 ms. Values keep the order of names, with an empty value for a failed read.
  auto lock = s_.look();
  std::vector<Value> values;
  values.reserve(names.size());
  for (std::string_view name : names) values.push_back(read(element, name));
  return values;
}

// The new value is ignored and the node's attributes stay as they are; only the scripted result
// code comes back.
int SimAccessibility::setAttribute(const Element& element, std::string_view name, bool) {
  auto lock = s_.look();
  const Node* node = nodeOf(element);
  const int result =
      node == nullptr
          ? platform::kAXErrorAttributeUnsupported
          : lookUp(node->settable, name).value_or(platform::kAXErrorAttributeUnsupported);
  // Web accessibility is switched on whatever the result code, even when the set is reported as
  // unsupported, and also for the pid of a missing app.
  if (name == "AXManualAccessibility")
    if (const auto pid = applicationPid(element)) s_.webAXEnabled.insert(*pid);
  s_.record("set", {{"element", journalName(element)}, {"attr", name}, {"result", result}});
  return result;
}

int SimAccessibility::performAction(const Element& element, std::string_view action) {
  auto lock = s_.look();
  Node* node = nodeOf(element);
  const int result =
      node == nullptr ? platform::kAXErrorActionUnsupported
                      : lookUp(node->actions, action).value_or(platform::kAXErrorActionUnsupported);
  // Only a successful press reveals hidden children, whereas AXCancel below hides them again
  // whatever its result.
  if (node != nullptr && action == "AXPress" && result == platform::kAXSuccess)
    node->revealed = true;
  if (node != nullptr && action == "AXCancel") node->revealed = false;
  s_.record("action", {{"element", journalName(element)}, {"action", action}, {"result", result}});
  return result;
}

std::optional<std::vector<std::string>> SimAccessibility::actionNames(const Element& element) {
  auto lock = s_.look();
  const Node* node = nodeOf(element);
  // Absent means the names could not be read; a node without actions gives an empty list instead.
  if (node == nullptr || node->actionNamesError) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& [name, code] : node->actions) names.push_back(name);
  return names;
}

Element SimAccessibility::elementAtPosition(const Element& root, float x, float y) {
  auto lock = s_.look();
  const bool systemWide = nodeOf(root) != nullptr && nodeOf(root) == s_.desktop.systemWide;
  const auto rootPid = applicationPid(root);
  if (!systemWide && !rootPid) return {};
  const double px = x;
  const double py = y;
  for (const Hit& hit : s_.desktop.hits) {
    // A system-wide query considers only hits without a pid, and an application query only those
    // with its own pid. The first hit that passes every test wins, so the order of the list
    // matters.
    if (systemWide ? hit.pid.has_value() : hit.pid != rootPid) continue;
    // The far edges are excluded: x 10 with w 5 holds 10 up to but not including 15, so adjoining
    // rectangles never both claim a point.
    if (!(hit.x <= px && px < hit.x + hit.w && hit.y <= py && py < hit.y + hit.h)) continue;
    // Such a hit is passed over until AXManualAccessibility has been set on the application with
    // the element's pid.
    if (hit.webAX && !(hit.element->pid && s_.webAXEnabled.contains(*hit.element->pid))) continue;
    return elementOf(hit.element);
  }
  return {};
}

std::optional<Pid> SimAccessibility::pidOf(const Element& element) {
  auto lock = s_.look();
  const SimElement* e = simElement(element);
  if (e == nullptr) return std::nullopt;
  return e->node == nullptr ? std::optional<Pid>(e->missingAppPid) : e->node->pid;
}

bool SimAccessibility::equal(const Element& a, const Element& b) {
  auto lock = s_.look();
  const SimElement* ea = simElement(a);
  const SimElement* eb = simElement(b);
  if (ea == nullptr || eb == nullptr) return false;
  // Nodes compare by address, so separately made elements for one node are equal. A node never
  // equals a missing app.
  if (ea->node != nullptr || eb->node != nullptr) return ea->node == eb->node;
  return ea->missingAppPid == eb->missingAppPid;
}

bool SimAccessibility::trusted() {
  auto lock = s_.look();
  return s_.permissions.ax;
}

bool SimAccessibility::trustedWithPrompt() {
  auto lock = s_.look();
  // The prompt is only journaled; the answer is the permission as it already stands.
  s_.record("prompt", {{"what", "ax"}});
  return s_.permissions.ax;
}

}  // namespace deskhand::sim
