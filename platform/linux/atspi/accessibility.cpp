#include "platform/linux/atspi/accessibility.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/linux/atspi/a11y_bus.h"
#include "platform/linux/atspi/reads.h"
#include "platform/linux/atspi/vocabulary.h"
#include "platform/linux/glib_main_loop.h"

namespace deskhand::platform::linux_desktop {

namespace {

// Result codes beyond the ones the seam names, numbered as the modules' vocabulary does.
constexpr int kAXErrorFailure = -25200;
constexpr int kAXErrorCannotComplete = -25204;

// The action names that mean "press", most specific first; without any of them an object's
// first (default) action is its press.
constexpr std::array<std::string_view, 5> kPressNames{"click", "press", "activate", "jump",
                                                      "toggle"};
constexpr int kCancelAttempts = 3;
constexpr auto kMenuCloseWait = std::chrono::milliseconds(300);
constexpr auto kMenuClosePoll = std::chrono::milliseconds(20);

Element elementOf(GObjectPtr<AtspiAccessible> node) { return wrapNode(node.release()); }

Value elementValue(Element element) { return element ? Value(std::move(element)) : Value(); }

// A text field's "activate" is its Enter key, a confirmation rather than a press: fields have
// no press, and pressing at a field falls through to focusing it.
bool isTextField(AtspiRole role) {
  return role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_PASSWORD_TEXT;
}

// A menu-bar title as toolkits build it: a menu (the title and its menu are one object), or a
// menu item whose child is its popup menu.
bool isMenuTitle(AtspiSession& session, AtspiAccessible* node) {
  const AtspiRole role = session.role(node);
  if (role == ATSPI_ROLE_MENU) return true;
  if (role != ATSPI_ROLE_MENU_ITEM) return false;
  GErrorSlot error;
  GObjectPtr<AtspiAccessible> first(atspi_accessible_get_child_at_index(node, 0, error.out()));
  return first && session.role(first.get()) == ATSPI_ROLE_POPUP_MENU;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The action that presses the object: the one named as a press, most specific first; else the
// first (default) one, where the toolkit offers only presses as actions. Absent for windows: a
// window is not pressed, whatever its toolkit offers.
std::optional<gint> pressAction(NodeFacts& facts, AtspiAction* actions) {
  if (isWindowRole(facts.role()) || isTextField(facts.role())) return std::nullopt;
  GErrorSlot countError;
  const gint count = atspi_action_get_n_actions(actions, countError.out());
  if (countError || count <= 0) return std::nullopt;
  std::optional<gint> chosen;
  std::size_t rank = kPressNames.size();
  for (gint i = 0; i < count; ++i) {
    GErrorSlot error;
    const std::string actionName =
        lowerAscii(takeString(atspi_action_get_action_name(actions, i, error.out())));
    for (std::size_t r = 0; r < rank; ++r) {
      if (actionName == kPressNames[r]) {
        chosen = i;
        rank = r;
      }
    }
  }
  if (chosen || facts.quirks().actionsBesidesPresses) return chosen;
  return 0;
}

}  // namespace

AtspiAccessibility::AtspiAccessibility(AtspiSession& session, SessionWindows& windows,
                                       std::function<bool()> pressEscape)
    : session_(session), windows_(windows), pressEscape_(std::move(pressEscape)) {}

Element AtspiAccessibility::application(Pid pid) {
  return Element(std::make_shared<AtspiElement>(session_.application(pid), Facet::Node, pid));
}

Element AtspiAccessibility::systemWide() {
  return Element(std::make_shared<AtspiElement>(nullptr, Facet::SystemWide, 0));
}

void AtspiAccessibility::setMessagingTimeout(const Element&, float seconds) {
  // AT-SPI has one timeout for all calls; the agent uses the same one everywhere.
  session_.setTimeout(std::chrono::milliseconds(std::lround(seconds * 1000.0f)));
}

Value AtspiAccessibility::copyAttribute(const Element& element, std::string_view name) {
  return std::move(copyAttributes(element, std::span(&name, 1)).front());
}

std::vector<Value> AtspiAccessibility::copyAttributes(const Element& element,
                                                      std::span<const std::string_view> names) {
  std::vector<Value> values(names.size());
  const AtspiElement* ref = unwrap(element);
  if (ref == nullptr) return values;
  if (ref->facet() == Facet::SystemWide) {
    for (std::size_t i = 0; i < names.size(); ++i) values[i] = readSystemWide(names[i]);
    return values;
  }
  AtspiAccessible* node = ref->node();
  NodeFacts facts(session_, node);
  for (std::size_t i = 0; i < names.size() && session_.responsive(node); ++i) {
    CallTimer timer(session_, node);
    values[i] =
        ref->facet() == Facet::Menu ? readMenu(*ref, facts, names[i]) : read(*ref, facts, names[i]);
  }
  return values;
}

Value AtspiAccessibility::read(const AtspiElement& element, NodeFacts& facts,
                               std::string_view name) {
  AtspiAccessible* node = element.node();
  const Attribute attribute = attributeNamed(name);
  if (facts.role() == ATSPI_ROLE_APPLICATION) {
    Value value = readApplication(node, name);
    if (!value.absent()) return value;
  }
  switch (attribute) {
    case Attribute::Role:
      return Value(std::string(translatedRole(facts).role));
    case Attribute::Subrole: {
      const std::string_view subrole = translatedRole(facts).subrole;
      return subrole.empty() ? Value() : Value(std::string(subrole));
    }
    case Attribute::Title:
      return Value(title(facts));
    case Attribute::Description:
      return Value(visibleDescription(session_, node));
    case Attribute::Value:
      return valueOf(facts);
    case Attribute::TitleUIElement:
      return elementValue(labelledBy(session_, node));
    case Attribute::PlaceholderValue: {
      std::optional<std::string> placeholder = objectAttribute(session_, node, "placeholder-text");
      return placeholder ? Value(std::move(*placeholder)) : Value();
    }
    case Attribute::Position: {
      std::optional<AtspiRect> rect = extents(node, Attribute::Position);
      return rect ? Value(Point{double(rect->x), double(rect->y)}) : Value();
    }
    case Attribute::Size: {
      std::optional<AtspiRect> rect = extents(node, Attribute::Size);
      return rect ? Value(Size{double(rect->width), double(rect->height)}) : Value();
    }
    case Attribute::Enabled:
      return Value(facts.usable());
    case Attribute::Focused:
      return Value(facts.has(ATSPI_STATE_FOCUSED));
    case Attribute::Selected:
      return Value(facts.has(ATSPI_STATE_SELECTED));
    case Attribute::Minimized:
      return Value(facts.has(ATSPI_STATE_ICONIFIED));
    case Attribute::ElementBusy:
      return Value(facts.has(ATSPI_STATE_BUSY));
    case Attribute::Children: {
      std::vector<Element> children = childrenOf(session_, element);
      return Value(Value::Array(children.begin(), children.end()));
    }
    case Attribute::Parent: {
      Element parent = parentOf(session_, element);
      const AtspiElement* ref = unwrap(parent);
      // The desktop above the applications is no element of the vocabulary.
      if (ref != nullptr && roleOf(ref->node()) == ATSPI_ROLE_DESKTOP_FRAME) return {};
      return elementValue(std::move(parent));
    }
    case Attribute::Document: {
      std::optional<std::string> url = documentUrl(facts);
      return url ? Value(std::move(*url)) : Value();
    }
    case Attribute::Url: {
      std::optional<std::string> url = documentUrl(facts);
      return url ? Value(Url{std::move(*url)}) : Value();
    }
    default:
      return {};
  }
}

std::optional<AtspiRect> AtspiAccessibility::extents(AtspiAccessible* node, Attribute wanted) {
  if (keptExtents_ && keptExtents_->node.get() == node && keptExtents_->forRead == wanted) {
    std::optional<AtspiRect> rect = keptExtents_->rect;
    keptExtents_.reset();
    return rect;
  }
  std::optional<AtspiRect> rect = screenExtents(node);
  const Attribute other = wanted == Attribute::Position ? Attribute::Size : Attribute::Position;
  keptExtents_ =
      KeptExtents{shareGObject(static_cast<AtspiAccessible*>(g_object_ref(node))), other, rect};
  return rect;
}

Value AtspiAccessibility::readMenu(const AtspiElement& element, NodeFacts& facts,
                                   std::string_view name) {
  switch (attributeNamed(name)) {
    case Attribute::Role:
      return Value("AXMenu");
    case Attribute::Title:
      return Value("");
    case Attribute::Enabled:
      return Value(facts.usable());
    case Attribute::Children: {
      std::vector<Element> children = childrenOf(session_, element);
      return Value(Value::Array(children.begin(), children.end()));
    }
    case Attribute::Parent:
      return elementValue(parentOf(session_, element));
    default:
      return {};
  }
}

Value AtspiAccessibility::readApplication(AtspiAccessible* app, std::string_view name) {
  switch (attributeNamed(name)) {
    case Attribute::Windows: {
      std::vector<Element> windows;
      for (auto& window : windowsOf(session_, app)) windows.push_back(elementOf(std::move(window)));
      return Value(Value::Array(windows.begin(), windows.end()));
    }
    case Attribute::FocusedWindow:
      return elementValue(elementOf(frontWindowOf(app)));
    case Attribute::FocusedUIElement:
      return elementValue(focusedElementOf(app));
    case Attribute::MenuBar:
      return elementValue(wrapNode(menuBarOf(session_, app, frontWindowOf(app)).release(),
                                   Facet::Node, Reach::ClosedMenus));
    default:
      return {};
  }
}

Value AtspiAccessibility::readSystemWide(std::string_view name) {
  const Attribute attribute = attributeNamed(name);
  if (attribute != Attribute::FocusedApplication && attribute != Attribute::FocusedUIElement) {
    return {};
  }
  std::optional<Pid> pid = activePid();
  std::shared_ptr<AtspiAccessible> app = pid ? session_.application(*pid) : nullptr;
  if (!app || !session_.responsive(app.get())) return {};
  CallTimer timer(session_, app.get());
  if (attribute == Attribute::FocusedApplication) {
    return Value(Element(std::make_shared<AtspiElement>(app, Facet::Node, *pid)));
  }
  return elementValue(focusedElementOf(app.get()));
}

std::optional<Pid> AtspiAccessibility::activePid() { return windows_.activePid(); }

GObjectPtr<AtspiAccessible> AtspiAccessibility::frontWindowOf(AtspiAccessible* app) {
  return focusedWindowOf(session_, app, [&]() -> std::optional<std::string> {
    const std::optional<Pid> pid = session_.pidOf(app);
    if (!pid) return std::nullopt;
    const std::vector<ClientWindow> windows = windows_.windowsOf(*pid);
    for (const ClientWindow& window : windows) {
      if (window.active) return window.name;
    }
    if (windows.empty()) return std::nullopt;
    return windows.front().name;
  });
}

Element AtspiAccessibility::focusedElementOf(AtspiAccessible* app) {
  GObjectPtr<AtspiAccessible> window = frontWindowOf(app);
  if (!window) return {};
  return elementOf(focusedInside(session_, window.get()));
}

int AtspiAccessibility::setAttribute(const Element& element, std::string_view name, bool value) {
  if (name == "AXManualAccessibility" || name == "AXEnhancedUserInterface") {
    if (!session_.webAccessibility) session_.webAccessibility = enableScreenReaderStatus();
    if (name == "AXManualAccessibility") wakeWebContent(element);
    return *session_.webAccessibility ? kAXSuccess : kAXErrorFailure;
  }
  const AtspiElement* ref = unwrap(element);
  if (name != "AXFocused" || !value || ref == nullptr || ref->facet() != Facet::Node) {
    return kAXErrorAttributeUnsupported;
  }
  AtspiAccessible* node = ref->node();
  if (!session_.responsive(node)) return kAXErrorCannotComplete;
  CallTimer timer(session_, node);
  // Toolkits let a disabled object take the focus all the same.
  NodeFacts facts(session_, node);
  if (!facts.usable()) return kAXErrorCannotComplete;
  GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(node));
  if (!component) return kAXErrorAttributeUnsupported;
  GErrorSlot error;
  const bool focused = atspi_component_grab_focus(component.get(), error.out());
  return !error && focused ? kAXSuccess : kAXErrorCannotComplete;
}

void AtspiAccessibility::wakeWebContent(const Element& app) {
  const AtspiElement* ref = unwrap(app);
  if (ref == nullptr || ref->node() == nullptr || !session_.responsive(ref->node())) return;
  CallTimer timer(session_, ref->node());
  GErrorSlot error;
  GArrayPtr relations(atspi_accessible_get_relation_set(ref->node(), error.out()));
  if (error || !relations) return;
  for (guint i = 0; i < relations->len; ++i) {
    g_object_unref(g_array_index(relations.get(), AtspiRelation*, i));
  }
}

int AtspiAccessibility::performAction(const Element& element, std::string_view action) {
  const AtspiElement* ref = unwrap(element);
  if (ref == nullptr || ref->node() == nullptr) return kAXErrorFailure;
  AtspiAccessible* node = ref->node();
  if (!session_.responsive(node)) return kAXErrorCannotComplete;
  if (action == "AXPress") {
    CallTimer timer(session_, node);
    return press(node);
  }
  if (action == "AXCancel") return cancelMenu(node);
  return kAXErrorActionUnsupported;
}

int AtspiAccessibility::press(AtspiAccessible* node) {
  NodeFacts facts(session_, node);
  GObjectPtr<AtspiAction> actions(atspi_accessible_get_action_iface(node));
  std::optional<gint> chosen = actions ? pressAction(facts, actions.get()) : std::nullopt;
  if (!chosen) return kAXErrorActionUnsupported;
  // Toolkits report a disabled object's actions as done without doing them.
  if (!facts.usable()) return kAXErrorCannotComplete;
  GErrorSlot error;
  const bool done = atspi_action_do_action(actions.get(), *chosen, error.out());
  return !error && done ? kAXSuccess : kAXErrorCannotComplete;
}

int AtspiAccessibility::cancelMenu(AtspiAccessible* node) {
  // AT-SPI has no action that closes a menu; Escape closes one level of an open menu.
  if (!isMenuTitle(session_, node)) return kAXErrorActionUnsupported;
  for (int attempt = 0; attempt < kCancelAttempts && menuOpen(session_, node); ++attempt) {
    if (!pressEscape_ || !pressEscape_()) return kAXErrorCannotComplete;
    const auto deadline = std::chrono::steady_clock::now() + kMenuCloseWait;
    while (menuOpen(session_, node) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kMenuClosePoll);
      pumpGlib();  // the cached states learn of the closing from the application's events
    }
  }
  return menuOpen(session_, node) ? kAXErrorCannotComplete : kAXSuccess;
}

std::optional<std::vector<std::string>> AtspiAccessibility::actionNames(const Element& element) {
  const AtspiElement* ref = unwrap(element);
  if (ref == nullptr || ref->node() == nullptr) return std::nullopt;
  AtspiAccessible* node = ref->node();
  if (!session_.responsive(node)) return std::nullopt;
  CallTimer timer(session_, node);
  std::vector<std::string> names;
  NodeFacts facts(session_, node);
  GObjectPtr<AtspiAction> actions(atspi_accessible_get_action_iface(node));
  if (actions && pressAction(facts, actions.get())) names.push_back("AXPress");
  if (isMenuTitle(session_, node)) names.push_back("AXCancel");
  return names;
}

Element AtspiAccessibility::elementAtPosition(const Element& root, float x, float y) {
  const AtspiElement* ref = unwrap(root);
  if (ref == nullptr) return {};
  // AT-SPI hit-tests whole pixels: the one that holds the point.
  const int px = static_cast<int>(std::floor(x));
  const int py = static_cast<int>(std::floor(y));
  if (ref->facet() == Facet::SystemWide) {
    std::optional<std::pair<Pid, ClientWindow>> window = windows_.windowAt(x, y);
    std::shared_ptr<AtspiAccessible> app = window ? session_.application(window->first) : nullptr;
    if (!app) return {};
    return hitTestApplication(app.get(), px, py, window->second.name);
  }
  AtspiAccessible* node = ref->node();
  if (!session_.responsive(node)) return {};
  if (ref->facet() == Facet::Node && roleOf(node) == ATSPI_ROLE_APPLICATION) {
    return hitTestApplication(node, px, py, std::nullopt);
  }
  return hitTestFrom(node, px, py);
}

Element AtspiAccessibility::hitTestApplication(AtspiAccessible* app, int x, int y,
                                               const std::optional<std::string>& windowName) {
  GObjectPtr<AtspiAccessible> best;
  int bestScore = -1;
  for (auto& window : windowsOf(session_, app)) {
    std::optional<AtspiRect> rect = screenExtents(window.get());
    if (!rect || x < rect->x || y < rect->y || x >= rect->x + rect->width ||
        y >= rect->y + rect->height) {
      continue;
    }
    NodeFacts facts(session_, window.get());
    if (facts.has(ATSPI_STATE_ICONIFIED)) continue;
    // The window the session shows there wins; else the active one; else the first.
    const int score = (windowName && title(facts) == *windowName ? 2 : 0) +
                      (facts.has(ATSPI_STATE_ACTIVE) ? 1 : 0);
    if (score > bestScore) {
      bestScore = score;
      best = std::move(window);
    }
  }
  if (!best) return {};
  return hitTestFrom(best.get(), x, y);
}

Element AtspiAccessibility::hitTestFrom(AtspiAccessible* node, int x, int y) {
  // Toolkits that answer in window coordinates take the point in them too.
  const ScreenOffset offset = screenOffsetOf(node).value_or(ScreenOffset{});
  return elementOf(deepestAt(session_, node, x - offset.dx, y - offset.dy));
}

std::string AtspiAccessibility::title(NodeFacts& facts) {
  const AtspiRole role = facts.role();
  std::string name =
      readableName(facts.quirks(), visibleName(session_, facts.node()), isTextual(role));
  if (name.empty() && isWindowRole(role)) {
    if (std::optional<ClientWindow> client = clientWindowOf(facts.node())) name = client->name;
  }
  return name;
}

std::optional<ClientWindow> AtspiAccessibility::clientWindowOf(AtspiAccessible* window) {
  const char* path = ATSPI_OBJECT(window)->path;
  const std::string key = busNameOf(window) + (path != nullptr ? path : "");
  if (auto known = clientWindows_.find(key); known != clientWindows_.end()) return known->second;
  std::optional<ClientWindow> client;
  if (std::optional<Pid> pid = session_.pidOf(window)) {
    FrameFacts frame{visibleName(session_, window), std::nullopt};
    if (std::optional<AtspiRect> rect = extentsOf(session_, window)) {
      frame.extents = WindowBounds{rect->x, rect->y, rect->width, rect->height};
    }
    client = pickClientWindow(windows_.windowsOf(*pid), frame);
    if (client) client = withShadow(*client, frame);
  }
  clientWindows_.emplace(key, client);
  return client;
}

std::optional<ScreenOffset> AtspiAccessibility::screenOffsetOf(AtspiAccessible* node) {
  const ToolkitQuirks& quirks = session_.quirks(node);
  const bool sessionRelative = windows_.extentsRelativeToWindow();
  if (!sessionRelative && !quirks.windowRelativeCoordinates) return std::nullopt;
  GObjectPtr<AtspiAccessible> window = windowAbove(session_, node);
  std::optional<ClientWindow> client = window ? clientWindowOf(window.get()) : std::nullopt;
  return screenOffset(
      quirks, sessionRelative,
      client ? std::optional(ScreenOffset{client->area.x, client->area.y}) : std::nullopt);
}

std::optional<AtspiRect> AtspiAccessibility::screenExtents(AtspiAccessible* node) {
  std::optional<AtspiRect> rect = extentsOf(session_, node);
  if (!rect) return rect;
  if (std::optional<ScreenOffset> offset = screenOffsetOf(node)) {
    rect->x += offset->dx;
    rect->y += offset->dy;
  }
  return rect;
}

std::optional<Pid> AtspiAccessibility::pidOf(const Element& element) {
  const AtspiElement* ref = unwrap(element);
  if (ref == nullptr || ref->facet() == Facet::SystemWide) return std::nullopt;
  if (ref->node() == nullptr)
    return ref->pid() != 0 ? std::optional<Pid>(ref->pid()) : std::nullopt;
  return session_.pidOf(ref->node());
}

bool AtspiAccessibility::equal(const Element& a, const Element& b) {
  const AtspiElement* left = unwrap(a);
  const AtspiElement* right = unwrap(b);
  if (left == nullptr || right == nullptr) return left == right;
  if (left->facet() != right->facet()) return false;
  if (left->facet() == Facet::SystemWide) return true;
  if (left->node() == nullptr || right->node() == nullptr) {
    return left->node() == right->node() && left->pid() == right->pid();
  }
  const char* leftPath = ATSPI_OBJECT(left->node())->path;
  const char* rightPath = ATSPI_OBJECT(right->node())->path;
  return busNameOf(left->node()) == busNameOf(right->node()) && leftPath != nullptr &&
         rightPath != nullptr && std::string_view(leftPath) == rightPath;
}

bool AtspiAccessibility::trusted() { return session_.available() && accessibilityBusAnswers(); }

bool AtspiAccessibility::trustedWithPrompt() {
  enableAccessibility();
  return trusted();
}

}  // namespace deskhand::platform::linux_desktop
