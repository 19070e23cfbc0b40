// Checks every field of a desktop document before anything runs, so that the services can trust
// the shapes they read and a malformed desktop is refused with the key that is wrong.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/sim/bytes.h"
#include "platform/sim/model.h"

namespace deskhand::sim {

namespace {

// Top-level keys have no parent path and so get no leading dot: "apps", then "apps[0]", then
// "apps[0].pid".
std::string keyPath(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexPath(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

// The member of an object, or null when the key is absent.
const Json* member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Reads one document into one Desktop in a single pass, stopping at the first failure. References
// between elements are only queued on the way and are resolved at the end. A failed load leaves
// the Desktop partly filled, so the caller has to discard it. The queue is not emptied afterwards,
// so a Loader serves one load.
class Loader {
 public:
  explicit Loader(Desktop& desktop) : d_(desktop) {}

  bool load(const Json& doc);
  const std::string& error() const { return error_; }

 private:
  // A reference waiting for the whole document to be read, since it may name an element that comes
  // later. The path is kept so that an unknown name can still be reported at the key that used it.
  struct PendingRef {
    std::string path;
    std::string name;
    Node** target;  // where the named node goes, or null when only its existence matters
    // The table that was current where the reference was written; the name is looked up from
    // there, not from whatever table is current at the end.
    const RefTable* table;
  };

  // Returns false so that a check can report and leave in one statement. Callers pass the false
  // straight up, which keeps the message of the innermost key.
  bool fail(const std::string& path, std::string_view what) {
    error_ = "desktop key \"" + path + "\": " + std::string(what);
    return false;
  }

  bool int32(const Json& v, const std::string& path, std::int32_t& out);
  bool optionalString(const Json* v, const std::string& path, std::optional<std::string>& out);
  bool boolean(const Json* v, const std::string& path, bool& out);
  bool permissions(const Json& v, const std::string& path, Permissions& out);
  bool app(const Json& v, const std::string& path, App& out);
  Node* element(const Json& v, const std::string& path, Node* parent, std::optional<Pid> owner);
  bool codeTable(const Json& v, const std::string& path,
                 std::vector<std::pair<std::string, int>>& out);
  bool value(const Json& v, const std::string& path);
  bool hit(const Json& v, const std::string& path, Hit& out);
  bool folder(const std::string& folderPath, const Json& v, const std::string& path, Folder& out);
  bool pasteboard(const Json& v, const std::string& path,
                  std::vector<platform::PasteboardItem>& out);
  bool owner(const Json& v, const std::string& path, OwnerSpec& out);
  bool failEvents(const Json& v, const std::string& path);
  bool input(const Json& v, const std::string& path, InputSpec& out);
  bool pasteboardAccess(const Json& v, const std::string& path);
  bool colour(const Json* v, const std::string& path, std::uint32_t& out);
  bool positive(const Json* v, const std::string& path, double& out);
  bool screen(const Json& v, const std::string& path, Display& out);
  bool paint(const Json& v, const std::string& path, Paint& out);
  bool timelineEntry(const Json& v, const std::string& path, TimelineEntry& out);
  bool frontmost(const Json& v, const std::string& path, std::optional<Pid>& out);
  bool resolveRefs();
  // The same as fail() for element(), which signals failure with a null node.
  Node* failNode(const std::string& path, std::string_view what) {
    fail(path, what);
    return nullptr;
  }
  // The Desktop owns each node through a unique_ptr, so the raw pointers kept in parents,
  // children, ref tables and hits stay valid while d_.nodes grows. The node also remembers the
  // table that was current when it was made.
  Node* newNode() {
    Node* node = d_.nodes.emplace_back(std::make_unique<Node>()).get();
    node->refs = refs_;
    return node;
  }

  Desktop& d_;
  std::string error_;
  // Points at the base table except while timelineEntry() reads the apps of an entry.
  RefTable* refs_ = &d_.byRef;  // where the elements being read give their names
  std::vector<PendingRef> pending_;
};

bool Loader::int32(const Json& v, const std::string& path, std::int32_t& out) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Unsigned values are compared as unsigned before any narrowing; a value above the signed 64-bit
  // range would otherwise wrap and might pass. 2147483647 is accepted and 2147483648 refused.
  // Negative numbers take the signed path below, and a fraction such as 1.5 is not an integer for
  // either.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax))
      return fail(path, "integer out of range");
    out = static_cast<std::int32_t>(v.get<std::uint64_t>());
    return true;
  }
  if (!v.is_number_integer()) return fail(path, "expected an integer");
  const auto n = v.get<std::int64_t>();
  if (n < kMin || n > kMax) return fail(path, "integer out of range");
  out = static_cast<std::int32_t>(n);
  return true;
}

bool Loader::optionalString(const Json* v, const std::string& path,
                            std::optional<std::string>& out) {
  // Absent and null mean the same here, and both leave out as the caller had it.
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return fail(path, "expected a string or null");
  out = v->get<std::string>();
  return true;
}

bool Loader::boolean(const Json* v, const std::string& path, bool& out) {
  // Only an absent key keeps the default; unlike in optionalString(), an explicit null is an
  // error.
  if (v == nullptr) return true;
  if (!v->is_boolean()) return fail(path, "expected a boolean");
  out = v->get<bool>();
  return true;
}

bool Loader::permissions(const Json& v, const std::string& path, Permissions& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  // Starts again from the defaults, so a key left out takes its default and not a value out held
  // before.
  out = {};
  return boolean(member(v, "ax"), keyPath(path, "ax"), out.ax) &&
         boolean(member(v, "screen"), keyPath(path, "screen"), out.screen);
}

bool Loader::frontmost(const Json& v, const std::string& path, std::optional<Pid>& out) {
  // Null is a valid answer, no app in front, and is kept apart from an absent key, which the
  // callers test before calling.
  if (v.is_null()) {
    out.reset();
    return true;
  }
  Pid pid = 0;
  if (!int32(v, path, pid)) return false;
  out = pid;
  return true;
}

bool Loader::app(const Json& v, const std::string& path, App& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  const Json* pid = member(v, "pid");
  // The pid is the one required key of an app: it becomes the owner of the elements read below.
  if (pid == nullptr) return fail(keyPath(path, "pid"), "expected an integer");
  if (!int32(*pid, keyPath(path, "pid"), out.pid)) return false;
  if (!optionalString(member(v, "id"), keyPath(path, "id"), out.id) ||
      !optionalString(member(v, "name"), keyPath(path, "name"), out.name) ||
      !optionalString(member(v, "bundleURL"), keyPath(path, "bundleURL"), out.bundleUrl) ||
      !optionalString(member(v, "openError"), keyPath(path, "openError"), out.openError) ||
      !boolean(member(v, "staysBehind"), keyPath(path, "staysBehind"), out.staysBehind) ||
      !boolean(member(v, "fillsLate"), keyPath(path, "fillsLate"), out.fillsLate))
    return false;
  if (const Json* policy = member(v, "policy")) {
    std::int32_t n = 0;
    if (!int32(*policy, keyPath(path, "policy"), n)) return false;
    // Checked before the cast, so that the enum never holds a number outside 0 to 2.
    if (n < 0 || n > 2) return fail(keyPath(path, "policy"), "expected 0, 1 or 2");
    out.policy = static_cast<platform::ActivationPolicy>(n);
  }
  const Json* ax = member(v, "ax");
  // An app without a tree still gets a blank node, so root is non-null for every app that loads. A
  // null from here on can only mean that element() failed and has already set the error.
  out.root = ax != nullptr && !ax->is_null() ? element(*ax, keyPath(path, "ax"), nullptr, out.pid)
                                             : newNode();
  if (out.root == nullptr) return false;
  // Only the blank node needs its pid set here. element() has already given a described root the
  // app's pid, or what its own "pid" key says, and overwriting would lose that.
  if (ax == nullptr || ax->is_null()) out.root->pid = out.pid;
  out.root->applicationOf = out.pid;
  return true;
}

bool Loader::codeTable(const Json& v, const std::string& path,
                       std::vector<std::pair<std::string, int>>& out) {
  if (!v.is_object()) return fail(path, "expected an object of result codes");
  // Each member becomes a name and code pair, so {"AXPress": 0} is stored as ("AXPress", 0). Pairs
  // read before a bad code stay in out, which is harmless only because the whole load then fails.
  for (const auto& [name, code] : v.items()) {
    std::int32_t n = 0;
    if (!int32(code, keyPath(path, name), n)) return false;
    out.emplace_back(name, n);
  }
  return true;
}

// Builds a node and, by recursion, everything under it. Null means failure with the error set;
// nodes made until then stay in d_.nodes. The owner is handed down unchanged: in an app with pid
// 10, an element with its own "pid" of 20 gets 20, while its children still start from 10.
Node* Loader::element(const Json& v, const std::string& path, Node* parent,
                      std::optional<Pid> owner) {
  if (!v.is_object()) return failNode(path, "expected an element object");
  Node* node = newNode();
  node->parent = parent;
  node->pid = owner;
  if (const Json* ref = member(v, "ref")) {
    if (!ref->is_string()) return failNode(keyPath(path, "ref"), "expected a string");
    const auto name = ref->get<std::string>();
    // The emplace both registers the name and detects a repeat. Names need to be unique only
    // within the current table, so a timeline entry can reuse one from the base desktop.
    if (!refs_->names.emplace(name, node).second)
      return failNode(keyPath(path, "ref"), "duplicate ref \"" + name + "\"");
    node->ref = name;
  }
  if (const Json* attrs = member(v, "attrs")) {
    if (!attrs->is_object()) return failNode(keyPath(path, "attrs"), "expected an object");
    // Every value is checked before the object is copied as a whole. The check also queues the
    // references found inside, so it can't be dropped even for attributes known to be well formed.
    for (const auto& [name, item] : attrs->items())
      if (!value(item, keyPath(keyPath(path, "attrs"), name))) return nullptr;
    node->attrs = *attrs;
  }
  if (const Json* children = member(v, "children")) {
    if (!children->is_array())
      return failNode(keyPath(path, "children"), "expected an array of elements");
    // Set even for an empty array, which keeps "has no children" distinct from an element that
    // gives no "children" key.
    node->hasChildren = true;
    for (std::size_t i = 0; i < children->size(); ++i) {
      Node* child = element((*children)[i], indexPath(keyPath(path, "children"), i), node, owner);
      if (child == nullptr) return nullptr;
      node->children.push_back(child);
    }
  }
  if (const Json* actions = member(v, "actions"))
    if (!codeTable(*actions, keyPath(path, "actions"), node->actions)) return nullptr;
  if (const Json* settable = member(v, "settable"))
    if (!codeTable(*settable, keyPath(path, "settable"), node->settable)) return nullptr;
  if (const Json* names = member(v, "actionNames")) {
    // The only form accepted is an object with the single key "error"; anything else leaves code
    // null and is refused below.
    const Json* code = names->is_object() && names->size() == 1 ? member(*names, "error") : nullptr;
    if (code == nullptr)
      return failNode(keyPath(path, "actionNames"), "expected {\"error\": code}");
    std::int32_t n = 0;
    if (!int32(*code, keyPath(keyPath(path, "actionNames"), "error"), n)) return nullptr;
    node->actionNamesError = n;
  }
  if (const Json* pid = member(v, "pid")) {
    // Clearing first makes an explicit null mean "no pid". Without the key, the owner set at the
    // top remains.
    node->pid.reset();
    if (!pid->is_null()) {
      Pid n = 0;
      if (!int32(*pid, keyPath(path, "pid"), n)) return nullptr;
      node->pid = n;
    }
  }
  if (!boolean(member(v, "hiddenUntilPressed"), keyPath(path, "hiddenUntilPressed"),
               node->hiddenUntilPressed))
    return nullptr;
  return node;
}

// Checks the shape of an attribute value and stores nothing but queued references; the caller
// keeps the JSON itself. Arrays are checked item by item at any depth. Objects must have exactly
// one key, which says how the content is to be read.
bool Loader::value(const Json& v, const std::string& path) {
  if (v.is_string() || v.is_boolean() || v.is_number() || v.is_null()) return true;
  if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!value(v[i], indexPath(path, i))) return false;
    return true;
  }
  if (v.is_object() && v.size() == 1) {
    const std::string& kind = v.begin().key();
    const Json& inner = v.begin().value();
    const std::string innerPath = keyPath(path, kind);
    if (kind == "point" || kind == "size") {
      // JSON has no literal for NaN, so the string "NaN" stands for it: {"point": [10, "NaN"]} is
      // accepted, and any other string is refused.
      const auto coordinate = [](const Json& c) {
        return c.is_number() || (c.is_string() && c.get<std::string>() == "NaN");
      };
      if (!inner.is_array() || inner.size() != 2 || !coordinate(inner[0]) || !coordinate(inner[1]))
        return fail(innerPath, "expected two numbers (or \"NaN\")");
      return true;
    }
    if (kind == "url" || kind == "ref") {
      if (!inner.is_string()) return fail(innerPath, "expected a string");
      // The null target means that only the existence of the element is checked later; the
      // attribute goes on holding the name.
      if (kind == "ref") pending_.push_back({innerPath, inner.get<std::string>(), nullptr, refs_});
      return true;
    }
    if (kind == "error") {
      // Only the range check matters here, and the converted number is thrown away.
      std::int32_t code = 0;
      return int32(inner, innerPath, code);
    }
  }
  return fail(path,
              "expected a value: a string, boolean, number, null, array, or an object with one "
              "key \"point\", \"size\", \"url\", \"ref\" or \"error\"");
}

bool Loader::hit(const Json& v, const std::string& path, Hit& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  const Json* rect = member(v, "rect");
  if (rect == nullptr || !rect->is_array() || rect->size() != 4 ||
      !std::all_of(rect->begin(), rect->end(), [](const Json& n) { return n.is_number(); }))
    return fail(keyPath(path, "rect"), "expected [x, y, w, h] numbers");
  out.x = (*rect)[0].get<double>();
  out.y = (*rect)[1].get<double>();
  out.w = (*rect)[2].get<double>();
  out.h = (*rect)[3].get<double>();
  const Json* element = member(v, "element");
  if (element == nullptr || !element->is_string())
    return fail(keyPath(path, "element"), "expected the ref of an element");
  // Stores the address of a field inside out, so the hit must not move before resolveRefs() runs.
  // load() gives d_.hits its full size before reading any of them for this reason.
  pending_.push_back({keyPath(path, "element"), element->get<std::string>(), &out.element, refs_});
  if (const Json* pid = member(v, "pid"); pid != nullptr && !pid->is_null()) {
    Pid n = 0;
    if (!int32(*pid, keyPath(path, "pid"), n)) return false;
    out.pid = n;
  }
  return boolean(member(v, "webAX"), keyPath(path, "webAX"), out.webAX);
}

// Takes each entry either as a bare string, which is just a name, or as an object with "entry" and
// optional "info" and "openError". The order of the array is kept.
bool Loader::folder(const std::string& folderPath, const Json& v, const std::string& path,
                    Folder& out) {
  if (!v.is_array()) return fail(path, "expected an array of entries");
  out.path = folderPath;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Json& entry = v[i];
    const std::string entryPath = indexPath(path, i);
    FileEntry file;
    if (entry.is_string()) {
      file.name = entry.get<std::string>();
    } else if (entry.is_object()) {
      const Json* name = member(entry, "entry");
      if (name == nullptr || !name->is_string())
        return fail(keyPath(entryPath, "entry"), "expected a string");
      file.name = name->get<std::string>();
      // A null "info" counts as absent and leaves file.info at its default.
      if (const Json* info = member(entry, "info"); info != nullptr && !info->is_null()) {
        if (!info->is_object()) return fail(keyPath(entryPath, "info"), "expected an object");
        file.info = *info;
      }
      if (!optionalString(member(entry, "openError"), keyPath(entryPath, "openError"),
                          file.openError))
        return false;
    } else {
      return fail(entryPath, "expected a name or a bundle object");
    }
    out.entries.push_back(std::move(file));
  }
  return true;
}

bool Loader::pasteboard(const Json& v, const std::string& path,
                        std::vector<platform::PasteboardItem>& out) {
  if (!v.is_array()) return fail(path, "expected an array of items");
  // The document's list replaces what out held; it does not add to it.
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string itemPath = indexPath(path, i);
    if (!v[i].is_object()) return fail(itemPath, "expected an object of type -> data");
    platform::PasteboardItem item;
    for (const auto& [type, data] : v[i].items()) {
      const std::string dataPath = keyPath(itemPath, type);
      // Starts without data, and the {"error": true} form leaves it so. A type whose data can't be
      // read thus stays distinct from one holding an empty string.
      platform::PasteboardEntry entry{type, std::nullopt};
      if (data.is_string()) {
        entry.data = data.get<std::string>();
      } else if (const Json* b64 =
                     data.is_object() && data.size() == 1 ? member(data, "base64") : nullptr) {
        if (!b64->is_string()) return fail(keyPath(dataPath, "base64"), "expected a string");
        entry.data = decodeBase64(b64->get<std::string>());
        if (!entry.data) return fail(keyPath(dataPath, "base64"), "not valid base64");
      } else if (data != Json{{"error", true}}) {
        return fail(dataPath, "expected a string, {\"base64\": text} or {\"error\": true}");
      }
      item.push_back(std::move(entry));
    }
    out.push_back(std::move(item));
  }
  return true;
}

bool Loader::owner(const Json& v, const std::string& path, OwnerSpec& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  if (!boolean(member(v, "can"), keyPath(path, "can"), out.can) ||
      !optionalString(member(v, "canError"), keyPath(path, "canError"), out.canError) ||
      !boolean(member(v, "success"), keyPath(path, "success"), out.success) ||
      !optionalString(member(v, "description"), keyPath(path, "description"), out.description))
    return false;
  if (const Json* code = member(v, "code"); code != nullptr && !code->is_null()) {
    // The code may use the full signed 64-bit range, which is why int32() isn't used. An unsigned
    // value above that range is refused because the conversion below would wrap it to a negative
    // number.
    if (!code->is_number_integer() ||
        (code->is_number_unsigned() &&
         code->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
      return fail(keyPath(path, "code"), "expected an integer or null");
    out.code = code->get<std::int64_t>();
  }
  return true;
}

// Only ever turns failures on, so repeating a kind changes nothing and an empty array leaves the
// switches alone. "key" also covers text, since SimEvents::postText() tests the same switch as
// postKey().
bool Loader::failEvents(const Json& v, const std::string& path) {
  if (!v.is_array()) return fail(path, "expected an array of \"mouse\", \"key\", \"scroll\"");
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Json& kind = v[i];
    if (kind == "mouse") {
      d_.failMouse = true;
    } else if (kind == "key") {
      d_.failKey = true;
    } else if (kind == "scroll") {
      d_.failScroll = true;
    } else {
      return fail(indexPath(path, i), "expected \"mouse\", \"key\" or \"scroll\"");
    }
  }
  return true;
}

bool Loader::input(const Json& v, const std::string& path, InputSpec& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  if (!boolean(member(v, "events"), keyPath(path, "events"), out.events) ||
      !boolean(member(v, "clipboard"), keyPath(path, "clipboard"), out.clipboard))
    return false;
  // Read whether or not events are on, but SimEvents::noInput() reports it only when they are off.
  // An absent or null reason leaves out.why as it was.
  const Json* why = member(v, "why");
  if (why == nullptr || why->is_null()) return true;
  if (*why == "noDisplay") {
    out.why = platform::NoInput::NoDisplay;
  } else if (*why == "displayGone") {
    out.why = platform::NoInput::DisplayGone;
  } else if (*why == "unsupportedWayland") {
    out.why = platform::NoInput::UnsupportedWayland;
  } else {
    return fail(keyPath(path, "why"),
                "expected \"noDisplay\", \"displayGone\", \"unsupportedWayland\" or null");
  }
  return true;
}

bool Loader::pasteboardAccess(const Json& v, const std::string& path) {
  // Comparing the JSON value with a string is false for other JSON types, so numbers and null end
  // in the error branch without a type check.
  if (v == "allowed") {
    d_.pasteboardAccess = platform::PasteAccess::Allowed;
  } else if (v == "prompt") {
    d_.pasteboardAccess = platform::PasteAccess::WouldPrompt;
  } else if (v == "denied") {
    d_.pasteboardAccess = platform::PasteAccess::Denied;
  } else {
    return fail(path, "expected \"allowed\", \"prompt\" or \"denied\"");
  }
  return true;
}

bool Loader::colour(const Json* v, const std::string& path, std::uint32_t& out) {
  if (v == nullptr) return true;
  // The cast is needed because isxdigit() is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // get_ptr gives null when the value isn't a string, so type and content are checked in one
  // condition. Testing every digit first also keeps std::stoul from throwing or accepting a sign
  // or a space.
  const std::string* text = v->get_ptr<const std::string*>();
  if (text == nullptr || text->size() != 7 || (*text)[0] != '#' ||
      !std::all_of(text->begin() + 1, text->end(), hex))
    return fail(path, "expected a colour \"#RRGGBB\"");
  // "#FF8000" becomes 0xFF8000, which is 16744448: red in the high byte of the three, blue in the
  // low one.
  out = static_cast<std::uint32_t>(std::stoul(text->substr(1), nullptr, 16));
  return true;
}

bool Loader::positive(const Json* v, const std::string& path, double& out) {
  if (v == nullptr) return true;
  // Written as "not greater than zero" so that NaN, for which every ordering comparison is false,
  // is refused along with zero and negatives.
  if (!v->is_number() || !(v->get<double>() > 0) || !std::isfinite(v->get<double>()))
    return fail(path, "expected a positive number");
  out = v->get<double>();
  return true;
}

bool Loader::screen(const Json& v, const std::string& path, Display& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  if (!positive(member(v, "w"), keyPath(path, "w"), out.w) ||
      !positive(member(v, "h"), keyPath(path, "h"), out.h) ||
      !positive(member(v, "scale"), keyPath(path, "scale"), out.scale) ||
      !colour(member(v, "fill"), keyPath(path, "fill"), out.fill))
    return false;
  // A capture holds every pixel in memory: a display no real one comes near would only make
  // the agent run out of it.
  constexpr double kMaxPixelsASide = 16384;
  // Tested after all keys are read, because the limit applies to size times scale and any of them
  // may still be a default. A width of 8192 at scale 2 gives 16384 and passes; 8193 gives 16386
  // and is refused.
  if (out.w * out.scale > kMaxPixelsASide || out.h * out.scale > kMaxPixelsASide)
    return fail(path, "the display is at most 16384 pixels a side");
  return true;
}

bool Loader::paint(const Json& v, const std::string& path, Paint& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  const Json* rect = member(v, "rect");
  if (rect == nullptr || !rect->is_array() || rect->size() != 4 ||
      !std::all_of(rect->begin(), rect->end(), [](const Json& n) { return n.is_number(); }))
    return fail(keyPath(path, "rect"), "expected [x, y, w, h] numbers");
  out.rect = {(*rect)[0].get<double>(), (*rect)[1].get<double>(), (*rect)[2].get<double>(),
              (*rect)[3].get<double>()};
  // colour() accepts a missing value and keeps the default, so the required fill has to be checked
  // for here first.
  if (member(v, "fill") == nullptr) return fail(keyPath(path, "fill"), "expected a colour");
  return colour(member(v, "fill"), keyPath(path, "fill"), out.fill);
}

// Only "t" is required. Each of the other keys fills its own part of the entry, and a key left out
// leaves that part unset.
bool Loader::timelineEntry(const Json& v, const std::string& path, TimelineEntry& out) {
  if (!v.is_object()) return fail(path, "expected an object");
  const Json* t = member(v, "t");
  if (t == nullptr || !t->is_number()) return fail(keyPath(path, "t"), "expected a number");
  out.t = t->get<double>();
  if (const Json* front = member(v, "frontmost")) {
    std::optional<Pid> pid;
    if (!frontmost(*front, keyPath(path, "frontmost"), pid)) return false;
    out.frontmost = pid;
  }
  if (const Json* items = member(v, "pasteboard")) {
    // Made before it is filled, so an empty array gives a present but empty pasteboard, which
    // differs from an entry that doesn't mention the pasteboard at all.
    out.pasteboard.emplace();
    if (!pasteboard(*items, keyPath(path, "pasteboard"), *out.pasteboard)) return false;
  }
  if (const Json* perms = member(v, "permissions")) {
    out.permissions.emplace();
    if (!permissions(*perms, keyPath(path, "permissions"), *out.permissions)) return false;
  }
  if (const Json* running = member(v, "apps")) {
    const std::string appsPath = keyPath(path, "apps");
    if (!running->is_array()) return fail(appsPath, "expected an array of apps");
    out.apps.emplace(running->size());
    // The apps of each entry put their names in a table of their own, so they don't clash with the
    // base desktop or with other entries. The link to the base table is set before any element is
    // read, as references queued here carry this table with them.
    refs_ = d_.entryRefs.emplace_back(std::make_unique<RefTable>()).get();
    refs_->outer = &d_.byRef;
    for (std::size_t i = 0; i < running->size(); ++i)
      if (!app((*running)[i], indexPath(appsPath, i), (*out.apps)[i])) return false;
    // Later elements must register in the base table again. The early returns above skip this,
    // which is fine because a failure ends the load.
    refs_ = &d_.byRef;
  }
  return true;
}

// Looks up the queued references in the order they were read and stops at the first unknown name.
// It needs every ref table complete, since a hit or an attribute may name an element that appears
// further on.
bool Loader::resolveRefs() {
  for (const PendingRef& pending : pending_) {
    Node* named = pending.table->find(pending.name);
    if (named == nullptr)
      return fail(pending.path, "names no element (ref \"" + pending.name + "\")");
    if (pending.target != nullptr) *pending.target = named;
  }
  return true;
}

// Reads the sections one by one and leaves the Desktop's own default where a key is absent, except
// for those that need a value made here, such as systemWide and windows. Keys it doesn't look for
// are ignored.
bool Loader::load(const Json& doc) {
  if (!doc.is_object()) {
    // Set directly because there is no key to name when the document itself has the wrong type.
    error_ = "desktop: expected a JSON object";
    return false;
  }
  if (const Json* v = member(doc, "frontmost"))
    if (!frontmost(*v, "frontmost", d_.frontmost)) return false;
  if (const Json* v = member(doc, "permissions"))
    if (!permissions(*v, "permissions", d_.permissions)) return false;
  if (const Json* v = member(doc, "home")) {
    if (!v->is_string()) return fail("home", "expected a string");
    d_.home = v->get<std::string>();
  }
  if (const Json* v = member(doc, "apps")) {
    if (!v->is_array()) return fail("apps", "expected an array of apps");
    // Sized once, then each app is filled in place at its own index.
    d_.apps.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i)
      if (!app((*v)[i], indexPath("apps", i), d_.apps[i])) return false;
  }
  const Json* system = member(doc, "systemWide");
  // As with an app's root, an absent or null section gives a blank node, so the pointer is
  // non-null after a successful load. There is no owning app, so its elements have no pid unless
  // they give one.
  d_.systemWide = system != nullptr && !system->is_null()
                      ? element(*system, "systemWide", nullptr, std::nullopt)
                      : newNode();
  if (d_.systemWide == nullptr) return false;
  if (const Json* v = member(doc, "hits")) {
    if (!v->is_array()) return fail("hits", "expected an array of hits");
    d_.hits.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i)
      if (!hit((*v)[i], indexPath("hits", i), d_.hits[i])) return false;
  }
  // Three cases are kept apart: an absent key gives an empty list, null leaves d_.windows as the
  // Desktop was created, and an array is copied.
  if (const Json* v = member(doc, "windows"); v == nullptr) {
    d_.windows = nlohmann::json::array();
  } else if (!v->is_null()) {
    if (!v->is_array() ||
        !std::all_of(v->begin(), v->end(), [](const Json& w) { return w.is_object(); }))
      return fail("windows", "expected an array of objects or null");
    // Going through text rebuilds the value as a plain nlohmann::json, the same type the absent
    // case assigns.
    d_.windows = nlohmann::json::parse(v->dump());
  }
  if (const Json* v = member(doc, "files")) {
    if (!v->is_object()) return fail("files", "expected an object of folder -> entries");
    for (const auto& [path, entries] : v->items()) {
      // The reference is good only until the next emplace_back, so each folder is read completely
      // before another is added.
      Folder& f = d_.files.emplace_back();
      if (!folder(path, entries, keyPath("files", path), f)) return false;
    }
  }
  if (const Json* v = member(doc, "pasteboard"))
    if (!pasteboard(*v, "pasteboard", d_.pasteboard)) return false;
  if (const Json* v = member(doc, "pasteboardAccess"))
    if (!pasteboardAccess(*v, "pasteboardAccess")) return false;
  // The owner is created only for a non-null value; without one, d_.owner stays empty.
  if (const Json* v = member(doc, "owner"); v != nullptr && !v->is_null())
    if (!owner(*v, "owner", d_.owner.emplace())) return false;
  if (const Json* v = member(doc, "axReadMs")) {
    // Zero is allowed, and so are fractions.
    if (!v->is_number() || v->get<double>() < 0 || !std::isfinite(v->get<double>()))
      return fail("axReadMs", "expected a non-negative number");
    d_.axReadMs = v->get<double>();
  }
  if (const Json* v = member(doc, "failEvents"))
    if (!failEvents(*v, "failEvents")) return false;
  if (const Json* v = member(doc, "input"))
    if (!input(*v, "input", d_.input)) return false;
  if (const Json* v = member(doc, "screen"))
    if (!screen(*v, "screen", d_.screen)) return false;
  if (const Json* v = member(doc, "paint")) {
    if (!v->is_array()) return fail("paint", "expected an array of painted rectangles");
    d_.paint.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i)
      if (!paint((*v)[i], indexPath("paint", i), d_.paint[i])) return false;
  }
  // Entries at 200, 100 and 100 end up as 100, 100, 200, the two equal ones in document order.
  // Sorting moves entries after their references were queued, but those have null targets, so no
  // queued pointer leads into the timeline.
  if (const Json* v = member(doc, "timeline")) {
    if (!v->is_array()) return fail("timeline", "expected an array of changes");
    d_.timeline.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i)
      if (!timelineEntry((*v)[i], indexPath("timeline", i), d_.timeline[i])) return false;
    // Changes due in one jump of the clock must land in the order they happened, whatever
    // their order in the file.
    std::stable_sort(d_.timeline.begin(), d_.timeline.end(),
                     [](const TimelineEntry& a, const TimelineEntry& b) { return a.t < b.t; });
  }
  // Has to come last: only now are all names registered and all hits at their final addresses.
  return resolveRefs();
}

}  // namespace

// Returns the Desktop only when the whole document was accepted. On failure the partly filled one
// is destroyed with its nodes, and error gets the loader's message; on success error is left
// untouched.
std::unique_ptr<Desktop> loadDesktop(const Json& document, std::string& error) {
  auto desktop = std::make_unique<Desktop>();
  Loader loader(*desktop);
  if (!loader.load(document)) {
    error = loader.error();
    return nullptr;
  }
  return desktop;
}

}  // namespace deskhand::sim
