#include "platform/linux/atspi/reads.h"

#include <chrono>
#include <deque>
#include <string_view>
#include <thread>

#include "platform/linux/atspi/bulk.h"

namespace deskhand::platform::linux_desktop {

namespace {

// Extents of objects that are not laid out (closed menu items) come as the smallest int.
constexpr gint kNowhere = G_MININT32;
// Bounds of the walks that look for one object in a window.
constexpr int kFocusSearchNodes = 3000;
constexpr int kMenuBarSearchNodes = 300;
constexpr int kMenuBarSearchDepth = 4;
constexpr int kHitTestDepth = 64;
constexpr int kHitTestByExtentsNodes = 2000;
// How long a hit test is repeated while the toolkit answers late, and how often.
constexpr auto kLateHitTestWait = std::chrono::milliseconds(1000);
constexpr auto kLateHitTestPoll = std::chrono::milliseconds(50);
constexpr int kWindowSearchDepth = 64;

std::string trimTrailing(std::string text) {
  const auto end = text.find_last_not_of(" \t\r\n\u00a0");
  text.erase(end == std::string::npos ? 0 : end + 1);
  // A lone no-break space is two bytes; the byte-wise search above may leave half of one.
  while (text.size() >= 2 && text.ends_with("\u00a0")) text.resize(text.size() - 2);
  return text;
}

// AT-SPI hypertext (Firefox's windows, tabs and containers) stands for each child object in
// its text with U+FFFC, which is none of the text the user reads.
std::string withoutEmbeddedObjects(std::string text) {
  constexpr std::string_view kEmbeddedObject = "\xEF\xBF\xBC";
  for (std::size_t at = text.find(kEmbeddedObject); at != std::string::npos;
       at = text.find(kEmbeddedObject, at)) {
    text.erase(at, kEmbeddedObject.size());
  }
  return text;
}

bool isCheckable(AtspiRole role) {
  return role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_TOGGLE_BUTTON ||
         role == ATSPI_ROLE_RADIO_BUTTON || role == ATSPI_ROLE_CHECK_MENU_ITEM ||
         role == ATSPI_ROLE_RADIO_MENU_ITEM;
}

bool isNumeric(AtspiRole role) {
  return role == ATSPI_ROLE_SLIDER || role == ATSPI_ROLE_SPIN_BUTTON ||
         role == ATSPI_ROLE_SCROLL_BAR || role == ATSPI_ROLE_PROGRESS_BAR ||
         role == ATSPI_ROLE_LEVEL_BAR || role == ATSPI_ROLE_DIAL;
}

GObjectPtr<AtspiAccessible> childAt(AtspiAccessible* node, gint index) {
  GErrorSlot error;
  GObjectPtr<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, index, error.out()));
  if (error) return nullptr;
  applyCachePolicy(child.get());
  return child;
}

// The object's children in one call where it offers the Collection interface: a search of its
// direct children that every object matches answers the same list, in the same order, as asking
// for the children one index at a time, which costs a call per child.
std::optional<std::vector<GObjectPtr<AtspiAccessible>>> collectedChildren(AtspiAccessible* node) {
  GObjectPtr<AtspiCollection> collection(atspi_accessible_get_collection_iface(node));
  if (!collection) return std::nullopt;
  GObjectPtr<AtspiMatchRule> everything(atspi_match_rule_new(
      nullptr, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
      ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
  GErrorSlot error;
  GArrayPtr matches(atspi_collection_get_matches(collection.get(), everything.get(),
                                                 ATSPI_Collection_SORT_ORDER_CANONICAL, 0,
                                                 /*traverse=*/FALSE, error.out()));
  if (error || !matches) return std::nullopt;
  std::vector<GObjectPtr<AtspiAccessible>> children;
  children.reserve(matches->len);
  for (guint i = 0; i < matches->len; ++i) {
    GObjectPtr<AtspiAccessible> child(g_array_index(matches.get(), AtspiAccessible*, i));
    if (!child) continue;
    applyCachePolicy(child.get());
    children.push_back(std::move(child));
  }
  return children;
}

std::vector<GObjectPtr<AtspiAccessible>> childrenOneByOne(AtspiSession& session,
                                                          AtspiAccessible* node) {
  std::vector<GObjectPtr<AtspiAccessible>> result;
  if (!session.responsive(node)) return result;
  {
    CallTimer timer(session, node);
    if (auto collected = collectedChildren(node)) return std::move(*collected);
  }
  if (!session.responsive(node)) return result;
  gint count = 0;
  {
    CallTimer timer(session, node);
    GErrorSlot error;
    count = atspi_accessible_get_child_count(node, error.out());
    if (error) return result;
  }
  for (gint i = 0; i < count && session.responsive(node); ++i) {
    CallTimer timer(session, node);
    if (GObjectPtr<AtspiAccessible> child = childAt(node, i)) result.push_back(std::move(child));
  }
  return result;
}

std::vector<GObjectPtr<AtspiAccessible>> rawChildren(AtspiSession& session, AtspiAccessible* node) {
  ChildrenAhead& ahead = session.childrenAhead();
  std::optional<std::vector<GObjectPtr<AtspiAccessible>>> read;
  if (session.responsive(node)) read = ahead.children(session, node);
  if (!read) {
    read = childrenOneByOne(session, node);
    ahead.handedOut(*read);
  }
  session.readsAhead().handedOut(*read);
  return std::move(*read);
}

// The answer read ahead for the object (see ReadsAhead): absent when the caller reads itself,
// null when the call failed.
std::optional<DBusMessage*> answered(AtspiSession& session, AtspiAccessible* node, AheadCall call) {
  return session.readsAhead().answer(session, node, call);
}

// Gives libatspi the attributes of a GetAttributes answer to hold, as it holds those it reads
// itself, so that this read and the next requests' read them without a call.
void holdAttributes(AtspiAccessible* node,
                    const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
  GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  // A repeated key keeps its last value, as in libatspi's own table.
  for (const auto& [key, value] : pairs) {
    g_hash_table_insert(attributes, g_strndup(key.data(), key.size()),
                        g_strndup(value.data(), value.size()));
  }
  if (node->attributes != nullptr) g_hash_table_unref(node->attributes);
  node->attributes = attributes;
  node->cached_properties |= ATSPI_CACHE_ATTRIBUTES;
}

bool hasTextChild(AtspiSession& session, AtspiAccessible* node) {
  for (auto& child : rawChildren(session, node)) {
    const AtspiRole role = session.role(child.get());
    if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) return true;
  }
  return false;
}

struct HitTestDescent {
  GObjectPtr<AtspiAccessible> node;  // the deepest object reached
  bool answeredNothing = false;      // the last hit test answered no object at all
};

// Asks the toolkit's hit test level by level, from the window down.
HitTestDescent descendTo(AtspiSession& session, AtspiAccessible* window, int x, int y) {
  HitTestDescent descent{
      GObjectPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(window)))};
  for (int depth = 0; depth < kHitTestDepth && session.responsive(descent.node.get()); ++depth) {
    CallTimer timer(session, descent.node.get());
    GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(descent.node.get()));
    if (!component) break;
    GErrorSlot error;
    GObjectPtr<AtspiAccessible> child(atspi_component_get_accessible_at_point(
        component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, error.out()));
    descent.answeredNothing = !error && !child;
    if (error || !child || child.get() == descent.node.get()) break;
    applyCachePolicy(child.get());
    descent.node = std::move(child);
  }
  return descent;
}

bool holds(const AtspiRect& rect, int x, int y) {
  return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height;
}

// The deepest shown object below node whose extents hold the point, found by reading extents
// rather than by the toolkit's hit test. Children are tried topmost (last) first; an object
// without a place of its own (GTK 4 gives a stack page no extents) holds what its children
// hold. Null when nothing below node holds the point; budget bounds the objects read.
GObjectPtr<AtspiAccessible> shownDescendantAt(AtspiSession& session, AtspiAccessible* node, int x,
                                              int y, int depth, int& budget) {
  if (depth >= kHitTestDepth) return nullptr;
  std::vector<GObjectPtr<AtspiAccessible>> children = rawChildren(session, node);
  for (auto it = children.rbegin(); it != children.rend() && budget > 0; ++it) {
    AtspiAccessible* child = it->get();
    if (!session.responsive(child)) return nullptr;
    --budget;
    std::optional<AtspiRect> rect;
    {
      CallTimer timer(session, child);
      if (!NodeFacts(session, child).onScreen()) continue;
      rect = extentsOf(session, child);
    }
    const bool placed = rect && rect->width >= 0 && rect->height >= 0;
    if (placed && !holds(*rect, x, y)) continue;
    if (GObjectPtr<AtspiAccessible> deeper =
            shownDescendantAt(session, child, x, y, depth + 1, budget)) {
      return deeper;
    }
    if (placed) return std::move(*it);
  }
  return nullptr;
}

}  // namespace

bool isWindowRole(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_ALERT ||
         role == ATSPI_ROLE_FILE_CHOOSER;
}

bool isTextual(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_WEB:
      return true;
    default:
      return false;
  }
}

GObjectPtr<AtspiAccessible> windowAbove(AtspiSession& session, AtspiAccessible* node) {
  GObjectPtr<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(node)));
  for (int depth = 0; depth < kWindowSearchDepth && session.responsive(current.get()); ++depth) {
    if (isWindowRole(session.role(current.get()))) return current;
    CallTimer timer(session, current.get());
    GErrorSlot error;
    GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(current.get(), error.out()));
    if (error || !parent) break;
    current = std::move(parent);
  }
  return nullptr;
}

bool NodeFacts::onScreen() {
  return shownOnScreen(quirks(), has(ATSPI_STATE_SHOWING), has(ATSPI_STATE_VISIBLE));
}

bool NodeFacts::usable() {
  return linux_desktop::usable(quirks(), has(ATSPI_STATE_SENSITIVE), has(ATSPI_STATE_ENABLED));
}

StateSet::StateSet(AtspiAccessible* node) : set_(atspi_accessible_get_state_set(node)) {}

StateSet::StateSet(AtspiSession& session, AtspiAccessible* node) {
  const bool trusted = statesTrusted(session, node);
  std::optional<DBusMessage*> answer;
  if (!trusted) answer = answered(session, node, AheadCall::States);
  if (!answer) {
    if (!trusted && holds(node, ATSPI_CACHE_STATES)) refreshStates(session, {node});
    const bool held = holds(node, ATSPI_CACHE_STATES);
    set_.reset(atspi_accessible_get_state_set(node));
    if (!held) noteStatesRead(node);
  } else if (*answer != nullptr) {
    set_ = statesOfAnswer(*answer);
    holdStates(node, set_.get());
  }
}

bool StateSet::has(AtspiStateType state) const {
  return set_ && atspi_state_set_contains(set_.get(), state);
}

Element wrapNode(AtspiAccessible* owned, Facet facet, Reach reach) {
  if (owned == nullptr) return {};
  applyCachePolicy(owned);
  return Element(std::make_shared<AtspiElement>(shareGObject(owned), facet, 0, reach));
}

const AtspiElement* unwrap(const Element& element) {
  return dynamic_cast<const AtspiElement*>(element.ref());
}

bool NodeFacts::has(AtspiStateType state) {
  if (!states_) states_.emplace(session_, node_);
  return states_->has(state);
}

AtspiRole roleOf(AtspiAccessible* node) {
  GErrorSlot error;
  const AtspiRole role = atspi_accessible_get_role(node, error.out());
  return error ? ATSPI_ROLE_INVALID : role;
}

AtspiRole parentRoleOf(AtspiSession& session, AtspiAccessible* node) {
  if (!holds(node, ATSPI_CACHE_PARENT)) {
    if (auto answer = answered(session, node, AheadCall::Parent)) {
      std::optional<ObjectName> named = objectPropertyIn(*answer);
      if (!named) return ATSPI_ROLE_INVALID;
      // A parent in another application is left to libatspi's own read below; one of this
      // application is held as libatspi holds the parent it reads itself.
      if (auto parent = objectOfAnswer(node, *named)) {
        const AtspiRole role = *parent ? roleOf(parent->get()) : ATSPI_ROLE_INVALID;
        if (node->accessible_parent != nullptr) g_object_unref(node->accessible_parent);
        node->accessible_parent = parent->release();
        node->cached_properties |= ATSPI_CACHE_PARENT;
        return role;
      }
    }
  }
  GErrorSlot error;
  GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(node, error.out()));
  return parent ? roleOf(parent.get()) : ATSPI_ROLE_INVALID;
}

AxRole translatedRole(NodeFacts& facts) {
  RoleContext context;
  context.role = facts.role();
  if (roleNeedsParent(context.role)) {
    context.parentRole = parentRoleOf(facts.session(), facts.node());
  }
  if (context.role == ATSPI_ROLE_TEXT || context.role == ATSPI_ROLE_ENTRY) {
    context.multiLine = facts.has(ATSPI_STATE_MULTI_LINE);
  }
  if (context.role == ATSPI_ROLE_COMBO_BOX) {
    context.editable =
        facts.has(ATSPI_STATE_EDITABLE) || hasTextChild(facts.session(), facts.node());
  }
  return translateRole(context);
}

// A name or description: one read ahead is given to libatspi to hold in field, as it holds
// those it reads itself (its handlers of their changes keep them current), for this read and
// the next requests'; otherwise libatspi reads it.
static std::string visibleText(AtspiSession& session, AtspiAccessible* node, AheadCall call,
                               gchar*& field, AtspiCache property,
                               gchar* (*read)(AtspiAccessible*, GError**)) {
  if (!holds(node, property)) {
    if (auto answer = answered(session, node, call)) {
      if (*answer == nullptr) return "";
      std::string text(stringPropertyIn(*answer).value_or(""));
      g_free(field);
      field = g_strdup(text.c_str());
      node->cached_properties |= property;
      return trimTrailing(std::move(text));
    }
  }
  GErrorSlot error;
  return trimTrailing(takeString(read(node, error.out())));
}

std::string visibleName(AtspiSession& session, AtspiAccessible* node) {
  return visibleText(session, node, AheadCall::Name, node->name, ATSPI_CACHE_NAME,
                     atspi_accessible_get_name);
}

std::string visibleDescription(AtspiSession& session, AtspiAccessible* node) {
  return visibleText(session, node, AheadCall::Description, node->description,
                     ATSPI_CACHE_DESCRIPTION, atspi_accessible_get_description);
}

Value valueOf(NodeFacts& facts) {
  AtspiAccessible* node = facts.node();
  const AtspiRole role = facts.role();
  if (role == ATSPI_ROLE_PASSWORD_TEXT || role == ATSPI_ROLE_INVALID) return {};
  if (isCheckable(role)) return Value(facts.has(ATSPI_STATE_CHECKED) ? 1 : 0);
  AtspiSession& session = facts.session();
  if (isNumeric(role)) {
    if (auto answer = answered(session, node, AheadCall::CurrentValue)) {
      if (std::optional<double> current = doublePropertyIn(*answer)) return Value(*current);
    } else if (GObjectPtr<AtspiValue> value{atspi_accessible_get_value_iface(node)}) {
      GErrorSlot error;
      const double current = atspi_value_get_current_value(value.get(), error.out());
      if (!error) return Value(current);
    }
  }
  if (auto answer = answered(session, node, AheadCall::Text)) {
    std::optional<std::string_view> contents = stringIn(*answer);
    if (!contents) return {};
    if (!contents->empty()) return Value(withoutEmbeddedObjects(std::string(*contents)));
  }
  GObjectPtr<AtspiText> text(atspi_accessible_get_text_iface(node));
  if (!text) return {};
  GErrorSlot error;
  std::string contents = takeString(atspi_text_get_text(text.get(), 0, -1, error.out()));
  if (error) return {};
  if (contents.empty()) {
    // GTK 4.8 on Wayland answers "" for the text up to its end (-1): only an end within the
    // character count gives it.
    const gint count = atspi_text_get_character_count(text.get(), error.out());
    if (error) return {};
    if (count > 0) contents = takeString(atspi_text_get_text(text.get(), 0, count, error.out()));
    if (error) return {};
  }
  return Value(withoutEmbeddedObjects(std::move(contents)));
}

std::optional<std::string> objectAttribute(AtspiSession& session, AtspiAccessible* node,
                                           const char* name) {
  const auto valueIn = [name](GHashTable* attributes) -> std::optional<std::string> {
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  if (!holds(node, ATSPI_CACHE_ATTRIBUTES)) {
    if (auto answer = answered(session, node, AheadCall::Attributes)) {
      auto pairs = pairsIn(*answer);
      if (!pairs) return std::nullopt;
      holdAttributes(node, *pairs);
      return valueIn(node->attributes);
    }
  }
  GErrorSlot error;
  GHashTablePtr attributes(atspi_accessible_get_attributes(node, error.out()));
  if (error || !attributes) return std::nullopt;
  return valueIn(attributes.get());
}

std::optional<AtspiRect> extentsOf(AtspiSession& session, AtspiAccessible* node) {
  if (auto answer = answered(session, node, AheadCall::Extents)) {
    std::optional<Extents> read = extentsIn(*answer);
    if (!read || read->x == kNowhere || read->y == kNowhere) return std::nullopt;
    return AtspiRect{read->x, read->y, read->width, read->height};
  }
  GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(node));
  if (!component) return std::nullopt;
  GErrorSlot error;
  std::unique_ptr<AtspiRect, GFree> rect(
      atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
  if (error || !rect || rect->x == kNowhere || rect->y == kNowhere) return std::nullopt;
  return *rect;
}

std::vector<Element> childrenOf(AtspiSession& session, const AtspiElement& element) {
  AtspiAccessible* node = element.node();
  const Reach reach = element.reach();
  std::vector<Element> result;
  if (element.facet() == Facet::Node &&
      opensMenu(session.role(node), parentRoleOf(session, node))) {
    // The menu is this same object; on screen only while it is open.
    if (reach == Reach::OnScreen && !menuOpen(session, node)) return result;
    result.push_back(wrapNode(
        GObjectPtr<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(node))).release(),
        Facet::Menu, reach));
    return result;
  }
  for (auto& child : rawChildren(session, node)) {
    if (reach == Reach::OnScreen) {
      if (!session.responsive(child.get())) break;
      CallTimer timer(session, child.get());
      if (!NodeFacts(session, child.get()).onScreen()) continue;
    }
    result.push_back(wrapNode(child.release(), Facet::Node, reach));
  }
  return result;
}

Element parentOf(AtspiSession& session, const AtspiElement& element) {
  AtspiAccessible* node = element.node();
  if (element.facet() == Facet::Menu) {
    return wrapNode(static_cast<AtspiAccessible*>(g_object_ref(node)), Facet::Node,
                    element.reach());
  }
  GErrorSlot error;
  GObjectPtr<AtspiAccessible> parent(atspi_accessible_get_parent(node, error.out()));
  if (error || !parent) return {};
  const bool inMenu = opensMenu(roleOf(parent.get()), parentRoleOf(session, parent.get()));
  return wrapNode(parent.release(), inMenu ? Facet::Menu : Facet::Node, element.reach());
}

Element labelledBy(AtspiSession& session, AtspiAccessible* node) {
  if (auto answer = answered(session, node, AheadCall::Relations)) {
    std::optional<std::vector<Relation>> relations = relationsIn(*answer);
    if (!relations) return {};
    // The first target of the first relation of that type that names an object, as below.
    std::optional<GObjectPtr<AtspiAccessible>> label{nullptr};
    for (std::size_t i = 0; label && !*label && i < relations->size(); ++i) {
      const Relation& relation = (*relations)[i];
      if (relation.type == ATSPI_RELATION_LABELLED_BY && !relation.targets.empty())
        label = objectOfAnswer(node, relation.targets.front());
    }
    // A label in another application is left to libatspi's own read below.
    if (label) return wrapNode(label->release());
  }
  GErrorSlot error;
  GArrayPtr relations(atspi_accessible_get_relation_set(node, error.out()));
  if (error || !relations) return {};
  Element label;
  for (guint i = 0; i < relations->len; ++i) {
    AtspiRelation* relation = g_array_index(relations.get(), AtspiRelation*, i);
    if (!label && atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
        atspi_relation_get_n_targets(relation) > 0) {
      label = wrapNode(atspi_relation_get_target(relation, 0));
    }
    g_object_unref(relation);
  }
  return label;
}

bool menuOpen(AtspiSession& session, AtspiAccessible* menu) {
  // A menu bar's titles are asked one after another: their first items are read together.
  if (auto answer = answered(session, menu, AheadCall::FirstChild)) {
    std::optional<ObjectName> named = objectIn(*answer);
    if (!named) return false;
    // An item of another application is left to libatspi's own read below.
    if (auto first = objectOfAnswer(menu, *named)) {
      return *first && StateSet(first->get()).has(ATSPI_STATE_SHOWING);
    }
  }
  GErrorSlot error;
  GObjectPtr<AtspiAccessible> first(atspi_accessible_get_child_at_index(menu, 0, error.out()));
  return first && StateSet(first.get()).has(ATSPI_STATE_SHOWING);
}

std::optional<std::string> documentUrl(NodeFacts& facts) {
  if (facts.role() != ATSPI_ROLE_DOCUMENT_WEB) return std::nullopt;
  GObjectPtr<AtspiDocument> document(atspi_accessible_get_document_iface(facts.node()));
  if (!document) return std::nullopt;
  for (const char* key : {"DocURL", "URI"}) {
    GErrorSlot error;
    std::string url = takeString(atspi_document_get_document_attribute_value(
        document.get(), const_cast<char*>(key), error.out()));
    if (!error && !url.empty()) return url;
  }
  return std::nullopt;
}

std::vector<GObjectPtr<AtspiAccessible>> windowsOf(AtspiSession& session, AtspiAccessible* app) {
  std::vector<GObjectPtr<AtspiAccessible>> windows;
  for (auto& child : rawChildren(session, app)) {
    if (!isWindowRole(roleOf(child.get()))) continue;
    StateSet states(child.get());
    if (states.has(ATSPI_STATE_SHOWING) || states.has(ATSPI_STATE_ICONIFIED)) {
      windows.push_back(std::move(child));
    }
  }
  return windows;
}

GObjectPtr<AtspiAccessible> focusedWindowOf(
    AtspiSession& session, AtspiAccessible* app,
    const std::function<std::optional<std::string>()>& sessionFrontTitle) {
  std::vector<GObjectPtr<AtspiAccessible>> shown;
  for (auto& window : windowsOf(session, app)) {
    StateSet states(window.get());
    if (states.has(ATSPI_STATE_ACTIVE)) return std::move(window);
    if (!states.has(ATSPI_STATE_ICONIFIED)) shown.push_back(std::move(window));
  }
  if (shown.empty()) return nullptr;
  if (const auto front = sessionFrontTitle ? sessionFrontTitle() : std::nullopt) {
    for (auto& window : shown) {
      if (takeString(atspi_accessible_get_name(window.get(), nullptr)) == *front) {
        return std::move(window);
      }
    }
  }
  return std::move(shown.front());
}

GObjectPtr<AtspiAccessible> focusedInside(AtspiSession& session, AtspiAccessible* window) {
  std::vector<GObjectPtr<AtspiAccessible>> level;
  level.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
  for (int taken = 0; !level.empty() && taken < kFocusSearchNodes;) {
    if (level.size() > static_cast<std::size_t>(kFocusSearchNodes - taken)) {
      level.resize(kFocusSearchNodes - taken);
    }
    // Chromium tells no change of focus while its window is not active, so states held from
    // an earlier request may name a focus that has moved since: they are asked for again, a
    // level's together.
    std::vector<AtspiAccessible*> held;
    for (const auto& node : level) {
      if (ATSPI_OBJECT(node.get())->app == ATSPI_OBJECT(window)->app &&
          statesTrusted(session, node.get())) {
        held.push_back(node.get());
      }
    }
    refreshStates(session, held);
    std::vector<GObjectPtr<AtspiAccessible>> next;
    for (auto& node : level) {
      ++taken;
      if (!session.responsive(node.get())) return nullptr;
      NodeFacts facts(session, node.get());
      if (facts.has(ATSPI_STATE_FOCUSED)) return std::move(node);
      // Focus can only be on what is shown; lists that manage their descendants may hold
      // thousands of rows, which are not walked.
      if (node.get() != window && !facts.onScreen()) continue;
      if (facts.has(ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
      for (auto& child : rawChildren(session, node.get())) next.push_back(std::move(child));
    }
    level = std::move(next);
  }
  return nullptr;
}

GObjectPtr<AtspiAccessible> menuBarOf(AtspiSession& session, AtspiAccessible* app,
                                      GObjectPtr<AtspiAccessible> front) {
  struct Entry {
    GObjectPtr<AtspiAccessible> node;
    int depth;
  };
  std::deque<Entry> queue;
  if (front) queue.push_back({std::move(front), 0});
  for (auto& window : windowsOf(session, app)) queue.push_back({std::move(window), 0});
  for (int taken = 0; !queue.empty() && taken < kMenuBarSearchNodes; ++taken) {
    Entry entry = std::move(queue.front());
    queue.pop_front();
    if (!session.responsive(entry.node.get())) return nullptr;
    if (roleOf(entry.node.get()) == ATSPI_ROLE_MENU_BAR) return std::move(entry.node);
    if (entry.depth >= kMenuBarSearchDepth) continue;
    for (auto& child : rawChildren(session, entry.node.get())) {
      queue.push_back({std::move(child), entry.depth + 1});
    }
  }
  return nullptr;
}

GObjectPtr<AtspiAccessible> deepestAt(AtspiSession& session, AtspiAccessible* window, int x,
                                      int y) {
  const ToolkitQuirks& quirks = session.quirks(window);
  const auto lateAnswersEnd = std::chrono::steady_clock::now() + kLateHitTestWait;
  HitTestDescent descent = descendTo(session, window, x, y);
  // A window holds something at every point inside it, so a descent that did not leave it
  // met content not filled in yet. (Hit tests start at a window found to hold the point.)
  const bool waitsForLateAnswers = quirks.hitTestsAnswerLate && isWindowRole(session.role(window));
  while (waitsForLateAnswers && descent.node.get() == window && session.responsive(window) &&
         std::chrono::steady_clock::now() < lateAnswersEnd) {
    std::this_thread::sleep_for(kLateHitTestPoll);
    descent = descendTo(session, window, x, y);
  }
  if (descent.answeredNothing && quirks.hitTestsMissInnerParts) {
    int budget = kHitTestByExtentsNodes;
    if (GObjectPtr<AtspiAccessible> below =
            shownDescendantAt(session, descent.node.get(), x, y, 0, budget)) {
      return below;
    }
  }
  return std::move(descent.node);
}

}  // namespace deskhand::platform::linux_desktop
