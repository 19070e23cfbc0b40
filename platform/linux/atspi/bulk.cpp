#include "platform/linux/atspi/bulk.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "platform/linux/atspi/session.h"

namespace deskhand::platform::linux_desktop {

namespace {

// At most this many objects are asked in one wait, so that a walk that stops early (a reply
// limit, the time bound) has asked for few children it never uses.
constexpr std::size_t kLevelObjects = 256;
constexpr std::string_view kNullPath = "/org/a11y/atspi/null";
constexpr std::string_view kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kCollection = "org.a11y.atspi.Collection";

std::shared_ptr<AtspiAccessible> share(AtspiAccessible* node) {
  return shareGObject(static_cast<AtspiAccessible*>(g_object_ref(node)));
}

bool offersCollection(AtspiAccessible* node) {
  GArrayPtr names(atspi_accessible_get_interfaces(node));
  for (guint i = 0; names && i < names->len; ++i) {
    if (std::string_view(g_array_index(names.get(), gchar*, i)) == "Collection") return true;
  }
  return false;
}

// libatspi keeps one object per path of an application, and its event handlers update that
// one: an answer's path must become that same object. Its table is keyed by path; where it
// has none yet, one is made and entered as libatspi enters its own.
class Objects {
 public:
  explicit Objects(AtspiAccessible* parent) : app_(ATSPI_OBJECT(parent)->app) {
    const char* path = ATSPI_OBJECT(parent)->path;
    usable_ = app_ != nullptr && app_->hash != nullptr && app_->bus_name != nullptr &&
              path != nullptr &&
              (app_->root == parent || g_hash_table_lookup(app_->hash, path) == parent);
  }
  // Whether the table is laid out as expected, checked on the parent's own entry.
  bool usable() const { return usable_; }
  const char* busName() const { return app_->bus_name; }

  // A new reference of the object at path; null for the null path.
  AtspiAccessible* at(const char* path) {
    if (path == kNullPath) return nullptr;
    if (path == kRootPath) {
      return app_->root != nullptr ? static_cast<AtspiAccessible*>(g_object_ref(app_->root))
                                   : nullptr;
    }
    if (auto* known = static_cast<AtspiAccessible*>(g_hash_table_lookup(app_->hash, path))) {
      return static_cast<AtspiAccessible*>(g_object_ref(known));
    }
    auto* made = static_cast<AtspiAccessible*>(g_object_new(ATSPI_TYPE_ACCESSIBLE, nullptr));
    ATSPI_OBJECT(made)->app = static_cast<AtspiApplication*>(g_object_ref(app_));
    ATSPI_OBJECT(made)->path = g_strdup(path);
    g_hash_table_insert(app_->hash, g_strdup(path), g_object_ref(made));
    applyCachePolicy(made);
    return made;
  }

 private:
  AtspiApplication* app_;
  bool usable_ = false;
};

// The object of one (bus name, path) of an answer: null for the null path (no object), absent
// for an object of another application (an embedded one), which only libatspi's own reads
// resolve.
std::optional<AtspiAccessible*> objectNamed(ObjectName named, Objects& objects) {
  if (named.path == kNullPath) return nullptr;
  if (std::string_view(named.bus) != objects.busName()) return std::nullopt;
  return objects.at(named.path);
}

// Appends an array of count int32 zeros: an empty set of states or roles, as libatspi writes one.
bool appendZeros(DBusMessageIter* to, int count) {
  DBusMessageIter array;
  if (!dbus_message_iter_open_container(to, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32_AS_STRING, &array))
    return false;
  const dbus_int32_t zero = 0;
  bool ok = true;
  for (int i = 0; i < count; ++i)
    ok = dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &zero) && ok;
  return dbus_message_iter_close_container(to, &array) && ok;
}

// The search of everyChildSearch, built without an object to ask.
DBusMessagePtr everyChildSearchTemplate() {
  DBusMessagePtr call = methodCall("/", kCollection, "GetMatches");
  if (!call) return call;
  const dbus_int32_t matchAll = ATSPI_Collection_MATCH_ALL;
  const dbus_uint32_t canonical = ATSPI_Collection_SORT_ORDER_CANONICAL;
  const dbus_int32_t unlimited = 0;
  const dbus_bool_t no = FALSE;
  DBusMessageIter args;
  DBusMessageIter rule;
  DBusMessageIter empty;
  dbus_message_iter_init_append(call.get(), &args);
  // The rule: states, attributes, roles and interfaces, each empty and matched by every object.
  bool ok = dbus_message_iter_open_container(&args, DBUS_TYPE_STRUCT, nullptr, &rule);
  ok = ok && appendZeros(&rule, 2) &&
       dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
  ok = ok && dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "{ss}", &empty) &&
       dbus_message_iter_close_container(&rule, &empty) &&
       dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
  ok = ok && appendZeros(&rule, 4) &&
       dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
  ok = ok &&
       dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING,
                                        &empty) &&
       dbus_message_iter_close_container(&rule, &empty) &&
       dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll) &&
       dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &no);
  ok = ok && dbus_message_iter_close_container(&args, &rule);
  ok = ok && dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &canonical, DBUS_TYPE_INT32,
                                      &unlimited, DBUS_TYPE_BOOLEAN, &no, DBUS_TYPE_INVALID);
  if (!ok) call.reset();
  return call;
}

// A search of the direct children that every object matches: the call the one-at-a-time read
// makes, so that the answer is the same list in the same order. Null when it cannot be built.
// Copied from one built once: writing the rule's arguments anew costs several times the copy.
DBusMessagePtr everyChildSearch(const char* path) {
  static const DBusMessagePtr search = everyChildSearchTemplate();
  DBusMessagePtr call(search ? dbus_message_copy(search.get()) : nullptr);
  if (call && !dbus_message_set_path(call.get(), path)) call.reset();
  return call;
}

// Where an object carries the time this backend last read its states.
GQuark statesReadQuark() {
  static const GQuark quark = g_quark_from_static_string("deskhand-states-read");
  return quark;
}

// Gives libatspi the states of a GetState answer to hold; true when the object manages its
// descendants.
bool holdAnsweredStates(AtspiAccessible* node, DBusMessage* reply) {
  GObjectPtr<AtspiStateSet> set = statesOfAnswer(reply);
  holdStates(node, set.get());
  return set && atspi_state_set_contains(set.get(), ATSPI_STATE_MANAGES_DESCENDANTS);
}

// Whether a GetInterfaces answer names the Collection interface.
bool namesCollection(DBusMessage* reply) {
  std::optional<std::vector<std::string_view>> names = stringsIn(reply);
  return names && std::find(names->begin(), names->end(), kCollection) != names->end();
}

}  // namespace

GObjectPtr<AtspiStateSet> statesOfAnswer(DBusMessage* reply) {
  std::optional<std::vector<std::uint32_t>> words = uint32sIn(reply);
  if (!words) return nullptr;
  GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
  for (std::size_t i = 0; i < words->size(); ++i) {
    for (std::size_t bit = 0; bit < 32; ++bit) {
      if (((*words)[i] >> bit) & 1U) {
        const auto state = static_cast<AtspiStateType>(i * 32 + bit);
        g_array_append_val(states, state);
      }
    }
  }
  GObjectPtr<AtspiStateSet> set(atspi_state_set_new(states));
  g_array_free(states, TRUE);
  return set;
}

void holdStates(AtspiAccessible* node, AtspiStateSet* set) {
  if (set == nullptr || atspi_state_set_contains(set, ATSPI_STATE_TRANSIENT)) return;
  if (node->states != nullptr) g_object_unref(node->states);
  node->states = static_cast<AtspiStateSet*>(g_object_ref(set));
  node->cached_properties |= ATSPI_CACHE_STATES;
  noteStatesRead(node);
}

bool statesTrusted(AtspiSession& session, AtspiAccessible* node) {
  if (!holds(node, ATSPI_CACHE_STATES)) return false;
  if (shownOnScreen(session.quirks(node),
                    atspi_state_set_contains(node->states, ATSPI_STATE_SHOWING),
                    atspi_state_set_contains(node->states, ATSPI_STATE_VISIBLE))) {
    return true;
  }
  const auto* read = static_cast<const std::chrono::steady_clock::rep*>(
      g_object_get_qdata(G_OBJECT(node), statesReadQuark()));
  return read != nullptr && *read >= session.requestStart().time_since_epoch().count();
}

void noteStatesRead(AtspiAccessible* node) {
  g_object_set_qdata_full(
      G_OBJECT(node), statesReadQuark(),
      new std::chrono::steady_clock::rep(
          std::chrono::steady_clock::now().time_since_epoch().count()),
      [](gpointer read) { delete static_cast<std::chrono::steady_clock::rep*>(read); });
}

void refreshStates(AtspiSession& session, const std::vector<AtspiAccessible*>& nodes) {
  if (nodes.empty()) return;
  std::vector<DBusMessagePtr> calls;
  for (AtspiAccessible* node : nodes) {
    calls.push_back(methodCall(ATSPI_OBJECT(node)->path, kAccessible, "GetState"));
  }
  PipelinedAnswers answers =
      callAll(ATSPI_OBJECT(nodes.front())->app, std::move(calls), session.timeout());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (answers.replies[i]) holdStates(nodes[i], statesOfAnswer(answers.replies[i].get()).get());
  }
}

std::optional<GObjectPtr<AtspiAccessible>> objectOfAnswer(AtspiAccessible* asked,
                                                          ObjectName named) {
  Objects objects(asked);
  if (!objects.usable()) return std::nullopt;
  std::optional<AtspiAccessible*> object = objectNamed(named, objects);
  if (!object) return std::nullopt;
  return GObjectPtr<AtspiAccessible>(*object);
}

void ChildrenAhead::beginRequest() {
  known_.clear();
  waiting_.clear();
}

void ChildrenAhead::handedOut(const std::vector<GObjectPtr<AtspiAccessible>>& children) {
  if (!on_) return;
  for (const auto& child : children) waiting_.push_back(share(child.get()));
}

std::optional<std::vector<GObjectPtr<AtspiAccessible>>> ChildrenAhead::children(
    AtspiSession& session, AtspiAccessible* node) {
  if (!on_) return std::nullopt;
  if (!known_.contains(node) && !readLevel(session, node)) return std::nullopt;
  const auto known = known_.find(node);
  std::vector<GObjectPtr<AtspiAccessible>> children;
  children.reserve(known->second.children.size());
  for (const auto& child : known->second.children) {
    children.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(child.get())));
  }
  handedOut(children);
  return children;
}

// The objects of a level are read in up to three steps of calls sent together, each making the
// calls that reading one object at a time makes: what each object offers (where libatspi does
// not hold it), then its children through a search where it offers one, else its child count,
// then the children of the counted ones by index. Whatever can be asked early is: the search or
// count of an object whose offers libatspi holds goes with the first step, and so does the count
// of an object whose offers are asked there (a count is harmless to ask of any object, and one
// that offers no search then needs no step for it).
struct ChildrenAhead::Level {
  enum class Ask { States, Interfaces, Count, Search };
  struct Member {
    Shared node;
    bool searched = false;  // offers the Collection interface
    bool searchAsked = false;
    std::optional<gint> count = std::nullopt;  // absent until answered
    std::vector<Shared> children = {};
    bool failed = false;

    // Takes in a child an answer names; one that cannot be resolved fails the member, so that
    // the caller reads its children itself.
    void adopt(ObjectName named) {
      Objects parent(node.get());
      std::optional<AtspiAccessible*> child = objectNamed(named, parent);
      failed = !child || !parent.usable();
      if (child && *child != nullptr) children.push_back(shareGObject(*child));
    }
  };
  std::vector<Member> members;
  std::vector<std::pair<std::size_t, Ask>> asked;  // the member and read of each call
  std::size_t firstCall = 0;                       // where the asked calls start among those sent

  AtspiAccessible* first() const { return members.front().node.get(); }

  void ask(std::size_t i, Ask what, std::vector<DBusMessagePtr>& calls) {
    const char* path = ATSPI_OBJECT(members[i].node.get())->path;
    if (asked.empty()) firstCall = calls.size();
    asked.emplace_back(i, what);
    switch (what) {
      case Ask::States:
        calls.push_back(methodCall(path, kAccessible, "GetState"));
        break;
      case Ask::Interfaces:
        calls.push_back(methodCall(path, kAccessible, "GetInterfaces"));
        break;
      case Ask::Count:
        calls.push_back(propertyGet(path, kAccessible, "ChildCount"));
        break;
      case Ask::Search:
        calls.push_back(everyChildSearch(path));
        members[i].searchAsked = true;
        break;
    }
  }

  // What each offers, and what can already be asked of its children. Objects that manage their
  // descendants are left to be read when asked: no search is sent before their states are known.
  void askFirst(std::vector<DBusMessagePtr>& calls) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      Member& member = members[i];
      AtspiAccessible* node = member.node.get();
      const bool statesHeld = holds(node, ATSPI_CACHE_STATES);
      const bool interfacesHeld = holds(node, ATSPI_CACHE_INTERFACES);
      if (statesHeld) {
        member.failed = atspi_state_set_contains(node->states, ATSPI_STATE_MANAGES_DESCENDANTS);
      } else {
        ask(i, Ask::States, calls);
      }
      if (interfacesHeld) {
        member.searched = offersCollection(node);
      } else {
        ask(i, Ask::Interfaces, calls);
      }
      if (member.failed) continue;
      if (statesHeld && interfacesHeld && member.searched) {
        ask(i, Ask::Search, calls);
      } else if (!interfacesHeld || !member.searched) {
        ask(i, Ask::Count, calls);
      }
    }
  }

  // The children of the searchable ones whose search waited for their states.
  void askSearches(std::vector<DBusMessagePtr>& calls) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      Member& member = members[i];
      if (member.failed) continue;
      if (member.searched && !member.searchAsked) ask(i, Ask::Search, calls);
      // A count that could not be read: the caller reads the children itself.
      if (!member.searched && !member.count) member.failed = true;
    }
  }

  void take(std::vector<DBusMessagePtr>& replies) {
    for (std::size_t a = 0; a < asked.size(); ++a) {
      Member& member = members[asked[a].first];
      DBusMessage* reply = replies[firstCall + a].get();
      switch (asked[a].second) {
        case Ask::States:
          member.failed =
              reply == nullptr || holdAnsweredStates(member.node.get(), reply) || member.failed;
          break;
        case Ask::Interfaces:
          member.failed = member.failed || reply == nullptr;
          member.searched = reply != nullptr && namesCollection(reply);
          break;
        case Ask::Count:
          if (reply != nullptr) member.count = int32PropertyIn(reply).value_or(0);
          break;
        case Ask::Search: {
          // An answer of another form is no list of children: the caller reads them itself.
          std::optional<std::vector<ObjectName>> named = objectsIn(reply);
          member.failed = member.failed || !named;
          for (std::size_t c = 0; !member.failed && c < named->size(); ++c)
            member.adopt((*named)[c]);
          break;
        }
      }
    }
    asked.clear();
  }

  // The children of the counted ones, by index.
  std::vector<std::size_t> askByIndex(std::vector<DBusMessagePtr>& calls) {
    std::vector<std::size_t> indexed;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].failed || members[i].searched) continue;
      for (gint c = 0; c < *members[i].count; ++c) {
        indexed.push_back(i);
        calls.push_back(methodCall(ATSPI_OBJECT(members[i].node.get())->path, kAccessible,
                                   "GetChildAtIndex", dbus_int32_t{c}));
      }
    }
    return indexed;
  }

  void takeByIndex(const std::vector<std::size_t>& indexed, std::vector<DBusMessagePtr>& replies) {
    for (std::size_t a = 0; a < indexed.size(); ++a) {
      Member& member = members[indexed[a]];
      // A child that cannot be read is left out, as the one-at-a-time read leaves it out.
      std::optional<ObjectName> named = objectIn(replies[a].get());
      if (member.failed || !named) continue;
      member.adopt(*named);
    }
  }
};

ChildrenAhead::Riders ChildrenAhead::startLevel(AtspiAccessible* node) {
  if (!Objects(node).usable()) return nullptr;
  auto level = std::make_shared<Level>();
  level->members.push_back(Level::Member{.node = share(node)});
  const AtspiApplication* app = ATSPI_OBJECT(node)->app;
  std::deque<Shared> later;
  std::unordered_set<AtspiAccessible*> chosen{node};  // an object handed out twice is asked once
  while (!waiting_.empty() && level->members.size() < kLevelObjects) {
    Shared next = std::move(waiting_.front());
    waiting_.pop_front();
    if (known_.contains(next.get()) || !chosen.insert(next.get()).second) continue;
    if (ATSPI_OBJECT(next.get())->app == app) {
      level->members.push_back(Level::Member{.node = std::move(next)});
    } else {
      later.push_back(std::move(next));
    }
  }
  waiting_.insert(waiting_.begin(), later.begin(), later.end());
  return level;
}

void ChildrenAhead::finishLevel(AtspiSession& session, Level& level,
                                std::vector<DBusMessagePtr>& replies) {
  AtspiAccessible* first = level.first();
  const auto send = [&](std::vector<DBusMessagePtr>& calls) {
    PipelinedAnswers answers =
        callAll(ATSPI_OBJECT(first)->app, std::move(calls), session.timeout());
    calls.clear();
    if (!answers.timedOut) return std::optional(std::move(answers.replies));
    giveUp(session, level);
    return std::optional<std::vector<DBusMessagePtr>>();
  };
  level.take(replies);
  std::vector<DBusMessagePtr> calls;
  level.askSearches(calls);
  if (!calls.empty()) {
    std::optional<std::vector<DBusMessagePtr>> searched = send(calls);
    if (!searched) return;
    level.take(*searched);
  }
  const std::vector<std::size_t> indexed = level.askByIndex(calls);
  if (!calls.empty()) {
    std::optional<std::vector<DBusMessagePtr>> byIndex = send(calls);
    if (!byIndex) return;
    level.takeByIndex(indexed, *byIndex);
  }
  for (Level::Member& member : level.members) {
    if (!member.failed) {
      AtspiAccessible* key = member.node.get();
      known_.emplace(key, Known{std::move(member.node), std::move(member.children)});
    }
  }
}

void ChildrenAhead::giveUp(AtspiSession& session, const Level& level) {
  session.markUnresponsive(level.first());
  known_.emplace(level.first(), Known{level.members.front().node, {}});
}

bool ChildrenAhead::readLevel(AtspiSession& session, AtspiAccessible* node) {
  Riders level = startLevel(node);
  if (!level) return false;
  std::vector<DBusMessagePtr> calls;
  level->askFirst(calls);
  // The reads the walk will make of the objects of the level wait with it.
  ReadsAhead::Riders reads = session.readsAhead().rideAlong(session, node, calls);
  PipelinedAnswers answers = callAll(ATSPI_OBJECT(node)->app, std::move(calls), session.timeout());
  if (answers.timedOut) {
    giveUp(session, *level);
    return true;
  }
  session.readsAhead().take(reads, answers.replies);
  finishLevel(session, *level, answers.replies);
  return known_.contains(node);
}

ChildrenAhead::Riders ChildrenAhead::rideAlong(AtspiSession& session, AtspiAccessible* node,
                                               std::vector<DBusMessagePtr>& calls) {
  if (!on_ || !session.responsive(node)) return nullptr;
  const AtspiApplication* app = ATSPI_OBJECT(node)->app;
  const auto next = std::find_if(waiting_.begin(), waiting_.end(), [&](const Shared& waiting) {
    return ATSPI_OBJECT(waiting.get())->app == app && !known_.contains(waiting.get());
  });
  if (next == waiting_.end()) return nullptr;
  Riders level = startLevel(next->get());
  if (level) level->askFirst(calls);
  return level;
}

void ChildrenAhead::take(AtspiSession& session, const Riders& riders,
                         std::vector<DBusMessagePtr>& replies) {
  if (riders) finishLevel(session, *riders, replies);
}

}  // namespace deskhand::platform::linux_desktop
