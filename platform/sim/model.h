// The simulated desktop as loaded: the parts the file describes, already checked, so that the
// services never meet a value of the wrong type.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace deskhand::sim {

using Json = nlohmann::ordered_json;

struct Node;

// The element names of one tree of elements: the desktop's, or the applications a timeline
// entry brings, which stand for the same desktop later and so may give the same names again.
struct RefTable {
  std::unordered_map<std::string, Node*> names;
  const RefTable* outer = nullptr;  // looked in when a name is not here

  // The named element, or null.
  Node* find(const std::string& name) const {
    const auto it = names.find(name);
    if (it != names.end()) return it->second;
    return outer != nullptr ? outer->find(name) : nullptr;
  }
};

// One accessibility element. Nodes are owned by the Desktop and never move, so elements and
// hits point at them directly.
struct Node {
  std::optional<std::string> ref;
  Json attrs = Json::object();  // attribute name -> checked value
  bool hasChildren = false;     // "children" was given, so "AXChildren" reads from it
  std::vector<Node*> children;
  Node* parent = nullptr;
  std::vector<std::pair<std::string, int>> actions;  // in the file's order
  std::optional<int> actionNamesError;
  std::vector<std::pair<std::string, int>> settable;
  std::optional<Pid> pid;  // what reading its pid gives; absent: the read fails
  bool hiddenUntilPressed = false;
  bool revealed = false;             // "AXPress" succeeded on it since the last "AXCancel"
  std::optional<Pid> applicationOf;  // set on an app's root: the pid it is the application of
  const RefTable* refs = nullptr;    // where the names in its values are looked up
};

struct App {
  Pid pid = 0;
  std::optional<std::string> id;
  std::optional<std::string> name;
  platform::ActivationPolicy policy = platform::ActivationPolicy::Regular;
  std::optional<std::string> bundleUrl;
  std::optional<std::string> openError;
  bool staysBehind = false;  // activating it does not bring it to the front
  bool fillsLate = false;    // its windows may be empty until its accessibility wakes
  Node* root = nullptr;      // never null: an app without "ax" has an element without attributes
};

struct FileEntry {
  std::string name;
  std::optional<Json> info;  // present only on a bundle that can be opened as one
  std::optional<std::string> openError;
};

struct Folder {
  std::string path;
  std::vector<FileEntry> entries;
};

struct Hit {
  double x = 0, y = 0, w = 0, h = 0;
  Node* element = nullptr;
  std::optional<Pid> pid;  // absent: only hit tests rooted at the system-wide element
  bool webAX = false;
};

struct OwnerSpec {
  bool can = false;
  std::optional<std::string> canError;
  bool success = false;
  std::optional<std::int64_t> code;
  std::optional<std::string> description;
};

struct Permissions {
  bool ax = false;
  bool screen = false;
};

// Whether the machine takes synthetic input and has a clipboard to paste through.
struct InputSpec {
  bool events = true;
  bool clipboard = true;
  platform::NoInput why = platform::NoInput::Unknown;  // when events is false
};

// The main display: size in points, pixels per point, background colour (0xRRGGBB).
struct Display {
  double w = 1440;
  double h = 900;
  double scale = 1;
  std::uint32_t fill = 0x000000;
};

// One rectangle of what the display shows, in points.
struct Paint {
  platform::Rect rect;
  std::uint32_t fill = 0;
};

struct TimelineEntry {
  double t = 0;
  std::optional<std::optional<Pid>> frontmost;  // outer: whether the entry changes it
  std::optional<std::vector<platform::PasteboardItem>> pasteboard;
  std::optional<Permissions> permissions;
  std::optional<std::vector<App>> apps;  // the running applications from then on
};

struct Desktop {
  std::optional<Pid> frontmost;
  Permissions permissions;
  std::string home;
  std::vector<App> apps;
  Node* systemWide = nullptr;  // never null
  std::vector<Hit> hits;
  std::optional<nlohmann::json> windows;  // absent: there is no list
  std::vector<Folder> files;
  std::vector<platform::PasteboardItem> pasteboard;
  platform::PasteAccess pasteboardAccess = platform::PasteAccess::Allowed;
  std::optional<OwnerSpec> owner;
  double axReadMs = 0;
  bool failMouse = false;
  bool failKey = false;
  bool failScroll = false;
  InputSpec input;
  Display screen;
  std::vector<Paint> paint;  // in painting order
  std::vector<TimelineEntry> timeline;

  std::vector<std::unique_ptr<Node>> nodes;
  RefTable byRef;                                    // the names given outside the timeline
  std::vector<std::unique_ptr<RefTable>> entryRefs;  // those of each timeline entry's apps
};

// Elements and values nest; a document deeper than this is refused while it is read, so that
// nothing that copies or walks it can exhaust the stack.
constexpr int kMaxDesktopDepth = 200;

// Checks and loads a parsed desktop document. On a malformed one returns null and sets error to
// a message naming the offending key path.
std::unique_ptr<Desktop> loadDesktop(const Json& document, std::string& error);

}  // namespace deskhand::sim
