#include "platform/linux/atspi_bulk.h"

#include <string_view>
#include <unordered_set>

#include "platform/linux/atspi_session.h"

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
std::optional<AtspiAccessible*> objectIn(const gchar* bus, const gchar* path, Objects& objects) {
  if (path == kNullPath) return nullptr;
  if (std::string_view(bus) != objects.busName()) return std::nullopt;
  return objects.at(path);
}

// A search of the direct children that every object matches: the call the one-at-a-time read
// makes, so that the answer is the same list in the same order.
GVariant* everyChildSearch() {
  return g_variant_new_parsed(
      "(([0, 0], 1, @a{ss} {}, 1, [0, 0, 0, 0], 1, @as [], 1, false), @u 1, 0, false)");
}

// Gives libatspi the states of a GetState answer to hold; true when the object manages its
// descendants.
bool holdAnsweredStates(AtspiAccessible* node, GVariant* reply) {
  GObjectPtr<AtspiStateSet> set = statesOfAnswer(reply);
  holdStates(node, set.get());
  return atspi_state_set_contains(set.get(), ATSPI_STATE_MANAGES_DESCENDANTS);
}

bool namesCollection(GVariant* reply) {
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  const gchar* name = nullptr;
  bool found = false;
  while (g_variant_iter_next(names, "&s", &name))
    found = found || std::string_view(name) == kCollection;
  g_variant_iter_free(names);
  return found;
}

}  // namespace

GObjectPtr<AtspiStateSet> statesOfAnswer(GVariant* reply) {
  GVariantIter* words = nullptr;
  g_variant_get(reply, "(au)", &words);
  GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
  guint32 word = 0;
  for (int i = 0; g_variant_iter_next(words, "u", &word); ++i) {
    for (int bit = 0; bit < 32; ++bit) {
      if ((word >> bit) & 1U) {
        const auto state = static_cast<AtspiStateType>(i * 32 + bit);
        g_array_append_val(states, state);
      }
    }
  }
  g_variant_iter_free(words);
  GObjectPtr<AtspiStateSet> set(atspi_state_set_new(states));
  g_array_free(states, TRUE);
  return set;
}

void holdStates(AtspiAccessible* node, AtspiStateSet* set) {
  if (atspi_state_set_contains(set, ATSPI_STATE_TRANSIENT)) return;
  if (node->states != nullptr) g_object_unref(node->states);
  node->states = static_cast<AtspiStateSet*>(g_object_ref(set));
  node->cached_properties |= ATSPI_CACHE_STATES;
}

std::optional<GObjectPtr<AtspiAccessible>> objectOfAnswer(AtspiAccessible* asked, const gchar* bus,
                                                          const gchar* path) {
  Objects objects(asked);
  if (!objects.usable()) return std::nullopt;
  std::optional<AtspiAccessible*> object = objectIn(bus, path, objects);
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
// then the children of the counted ones by index.
bool ChildrenAhead::readLevel(AtspiSession& session, AtspiAccessible* node) {
  Objects objects(node);
  if (!objects.usable()) return false;
  struct Member {
    Shared node;
    bool searched = false;  // offers the Collection interface
    gint count = 0;
    std::vector<Shared> children = {};
    bool failed = false;
  };
  std::vector<Member> level;
  level.push_back(Member{.node = share(node)});
  const AtspiApplication* app = ATSPI_OBJECT(node)->app;
  std::deque<Shared> later;
  std::unordered_set<AtspiAccessible*> chosen{node};  // an object handed out twice is asked once
  while (!waiting_.empty() && level.size() < kLevelObjects) {
    Shared next = std::move(waiting_.front());
    waiting_.pop_front();
    if (known_.contains(next.get()) || !chosen.insert(next.get()).second) continue;
    if (ATSPI_OBJECT(next.get())->app == app) {
      level.push_back(Member{.node = std::move(next)});
    } else {
      later.push_back(std::move(next));
    }
  }
  waiting_.insert(waiting_.begin(), later.begin(), later.end());
  const auto call = [&](const Member& m, const char* interface, const char* method,
                        GVariant* arguments) {
    return PipelinedCall{ATSPI_OBJECT(m.node.get())->path, interface, method, arguments};
  };
  const auto send = [&](std::vector<PipelinedCall>& calls) {
    PipelinedAnswers answers = callAll(ATSPI_OBJECT(node)->app, calls, session.timeout());
    if (answers.timedOut) session.markUnresponsive(node);
    calls.clear();
    return answers;
  };
  std::vector<PipelinedCall> calls;

  // What each offers: objects that manage their descendants are left to be read when asked.
  std::vector<std::pair<std::size_t, bool>> asked;  // member, whether states (else interfaces)
  for (std::size_t i = 0; i < level.size(); ++i) {
    AtspiAccessible* member = level[i].node.get();
    if (holds(member, ATSPI_CACHE_STATES)) {
      level[i].failed = atspi_state_set_contains(member->states, ATSPI_STATE_MANAGES_DESCENDANTS);
    } else {
      calls.push_back(call(level[i], kAccessible, "GetState", nullptr));
      asked.emplace_back(i, true);
    }
    if (holds(member, ATSPI_CACHE_INTERFACES)) {
      level[i].searched = offersCollection(member);
    } else {
      calls.push_back(call(level[i], kAccessible, "GetInterfaces", nullptr));
      asked.emplace_back(i, false);
    }
  }
  PipelinedAnswers answers = send(calls);
  if (answers.timedOut) return known_.emplace(node, Known{level.front().node, {}}), true;
  for (std::size_t a = 0; a < asked.size(); ++a) {
    Member& member = level[asked[a].first];
    GVariant* reply = answers.replies[a].get();
    if (reply == nullptr) {
      member.failed = true;
    } else if (asked[a].second) {
      member.failed = holdAnsweredStates(member.node.get(), reply) || member.failed;
    } else {
      member.searched = namesCollection(reply);
    }
  }

  // The children of the searchable ones, the counts of the others.
  std::vector<std::size_t> members;
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (level[i].failed) continue;
    members.push_back(i);
    calls.push_back(level[i].searched
                        ? call(level[i], kCollection, "GetMatches", everyChildSearch())
                        : call(level[i], "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", kAccessible, "ChildCount")));
  }
  answers = send(calls);
  if (answers.timedOut) return known_.emplace(node, Known{level.front().node, {}}), true;
  for (std::size_t a = 0; a < members.size(); ++a) {
    Member& member = level[members[a]];
    GVariant* reply = answers.replies[a].get();
    member.failed = reply == nullptr;
    if (member.failed) continue;
    if (!member.searched) {
      GVariant* boxed = nullptr;
      g_variant_get(reply, "(v)", &boxed);
      VariantPtr count(boxed);
      member.count =
          g_variant_is_of_type(boxed, G_VARIANT_TYPE_INT32) ? g_variant_get_int32(boxed) : 0;
      continue;
    }
    Objects parent(member.node.get());
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(so))", &iter);
    const gchar* childBus = nullptr;
    const gchar* path = nullptr;
    while (!member.failed && g_variant_iter_next(iter, "(&s&o)", &childBus, &path)) {
      std::optional<AtspiAccessible*> child = objectIn(childBus, path, parent);
      member.failed = !child || !parent.usable();
      if (child && *child != nullptr) member.children.push_back(shareGObject(*child));
    }
    g_variant_iter_free(iter);
  }

  // The children of the counted ones, by index.
  std::vector<std::size_t> indexed;
  for (std::size_t i = 0; i < level.size(); ++i) {
    if (level[i].failed || level[i].searched) continue;
    for (gint c = 0; c < level[i].count; ++c) {
      indexed.push_back(i);
      calls.push_back(call(level[i], kAccessible, "GetChildAtIndex", g_variant_new("(i)", c)));
    }
  }
  answers = send(calls);
  if (answers.timedOut) return known_.emplace(node, Known{level.front().node, {}}), true;
  for (std::size_t a = 0; a < indexed.size(); ++a) {
    Member& member = level[indexed[a]];
    GVariant* reply = answers.replies[a].get();
    // A child that cannot be read is left out, as the one-at-a-time read leaves it out.
    if (member.failed || reply == nullptr) continue;
    Objects parent(member.node.get());
    const gchar* childBus = nullptr;
    const gchar* path = nullptr;
    g_variant_get(reply, "((&s&o))", &childBus, &path);
    std::optional<AtspiAccessible*> child = objectIn(childBus, path, parent);
    member.failed = !child || !parent.usable();
    if (child && *child != nullptr) member.children.push_back(shareGObject(*child));
  }

  for (Member& member : level) {
    if (!member.failed) {
      AtspiAccessible* key = member.node.get();
      known_.emplace(key, Known{std::move(member.node), std::move(member.children)});
    }
  }
  return known_.contains(node);
}

}  // namespace deskhand::platform::linux_desktop
