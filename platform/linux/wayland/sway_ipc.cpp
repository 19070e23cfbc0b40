/*
 * Asks sway for its container tree and its outputs and turns the JSON replies into lists of
 * windows and a layout box. Each question opens a new connection through request, so no window
 * state is kept between calls. A tree reply goes through swayViews, which flattens it with collect
 * and sorts it front to back; the SwayWindows methods then filter that list, and those that stop
 * at the first match depend on its order. Failures come back as absent or empty results.
 */
#include "platform/linux/wayland/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace deskhand::platform::linux_desktop {

namespace {

using nlohmann::json;

constexpr std::string_view kMagic = "i3-ipc";
// 6 bytes of magic plus two 32-bit numbers, 6 + 4 + 4 = 14; the payload follows directly.
constexpr std::size_t kHeader = 14;  // magic, payload length, message type
// sway answers from its event loop at once; one that has not answered by then is stuck.
constexpr int kAnswerMs = 2000;

// A missing or null rect gives all zeros, and so does each member that is absent from an object.
WindowBounds boundsIn(const json& rect) {
  if (!rect.is_object()) return {};
  return WindowBounds{rect.value("x", 0), rect.value("y", 0), rect.value("width", 0),
                      rect.value("height", 0)};
}

// Walks the tree depth first, parents before children, so views come out in tree order. The
// floating flag is passed down: what is nested inside a floating container counts as floating too.
void collect(const json& node, bool floating, std::vector<SwayView>& views) {
  if (!node.is_object()) return;
  const json* pid = node.contains("pid") ? &node["pid"] : nullptr;
  // A node without an integer pid, or of another type, yields no view, but its children are still
  // visited below.
  if (pid != nullptr && pid->is_number_integer() &&
      (node.value("type", "") == "con" || node.value("type", "") == "floating_con")) {
    SwayView view;
    view.id = node.value("id", std::int64_t{0});
    view.pid = pid->get<Pid>();
    // An XWayland window has no string here, so its X class is used instead; with neither, appId
    // stays empty.
    if (node.contains("app_id") && node["app_id"].is_string()) {
      view.appId = node["app_id"].get<std::string>();
    } else if (node.contains("window_properties") && node["window_properties"].is_object()) {
      view.appId = node["window_properties"].value("class", "");
    }
    if (node.contains("name") && node["name"].is_string()) view.name = node["name"];
    view.rect = boundsIn(node.value("rect", json()));
    view.windowRect = boundsIn(node.value("window_rect", json()));
    // Never negative, since frame() moves the top edge up by this height and adds it to the
    // window's own.
    view.titleBarHeight = std::max(0, boundsIn(node.value("deco_rect", json())).height);
    view.focused = node.value("focused", false);
    view.visible = node.value("visible", false);
    view.floating = floating;
    views.push_back(std::move(view));
  }
  if (node.contains("nodes") && node["nodes"].is_array()) {
    for (const json& child : node["nodes"]) collect(child, floating, views);
  }
  if (node.contains("floating_nodes") && node["floating_nodes"].is_array()) {
    for (const json& child : node["floating_nodes"]) collect(child, true, views);
  }
}

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a socket closed by the other end an error return; without it SIGPIPE
    // would end the process. A send may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Succeeds only once all size bytes are in, however they are split up: a 14-byte header may come
// as 6 and then 8. The wait of kAnswerMs starts anew for each piece, and a closed socket fails the
// read. A size of 0 succeeds without waiting, so an empty payload is a valid reply.
bool readAll(int fd, char* into, std::size_t size) {
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kAnswerMs) <= 0) return false;
    const ssize_t n = ::read(fd, into, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<SwayView> swayViews(std::string_view treeJson) {
  // With exceptions off, malformed text parses to a value that is no object, and collect then adds
  // nothing.
  const json tree = json::parse(treeJson, nullptr, false);
  std::vector<SwayView> views;
  collect(tree, false, views);
  // The sort must be stable to keep the tree's order among equals: tiled A, focused tiled C and
  // floating B become C, B, A.
  std::stable_sort(views.begin(), views.end(), [](const SwayView& a, const SwayView& b) {
    if (a.focused != b.focused) return a.focused;
    return a.floating && !b.floating;
  });
  return views;
}

std::optional<WindowBounds> swayLayout(std::string_view outputsJson) {
  const json outputs = json::parse(outputsJson, nullptr, false);
  if (!outputs.is_array()) return std::nullopt;
  std::optional<WindowBounds> box;
  for (const json& output : outputs) {
    if (!output.is_object() || !output.value("active", false)) continue;
    const WindowBounds rect = boundsIn(output.value("rect", json()));
    if (rect.width <= 0 || rect.height <= 0) continue;
    if (!box) {
      box = rect;
      continue;
    }
    // The far edges are taken before x and y move, because width and height still count from the
    // old origin. A box of 1920x1080 at (0, 0) joined by 1280x1024 at (-1280, 0) keeps right at
    // 1920 and becomes 3200x1080 at (-1280, 0).
    const int right = std::max(box->x + box->width, rect.x + rect.width);
    const int bottom = std::max(box->y + box->height, rect.y + rect.height);
    box->x = std::min(box->x, rect.x);
    box->y = std::min(box->y, rect.y);
    box->width = right - box->x;
    box->height = bottom - box->y;
  }
  return box;
}

std::string swayFocusCommand(Pid pid) { return "[pid=" + std::to_string(pid) + "] focus"; }

std::optional<std::string> SwayIpc::request(std::uint32_t type, std::string_view payload) const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for the terminating zero, which the zeroed address already supplies.
  if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    std::string message(kMagic);
    // Length and type go out in the machine's own byte order, as i3's format has it. A tree
    // request is the header alone, with length 0 and type 4.
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), sizeof length);
    message.append(reinterpret_cast<const char*>(&type), sizeof type);
    message.append(payload);
    char header[kHeader];
    if (sendAll(fd, message) && readAll(fd, header, kHeader) &&
        std::string_view(header, kMagic.size()) == kMagic) {
      std::uint32_t size = 0;
      std::memcpy(&size, header + kMagic.size(), sizeof size);
      std::string body(size, '\0');
      if (readAll(fd, body.data(), size)) reply = std::move(body);
    }
  }
  ::close(fd);
  return reply;
}

// No answer and no windows look the same here: both give an empty list.
std::vector<SwayView> SwayWindows::views() const {
  std::optional<std::string> tree = ipc_.request(SwayIpc::kGetTree);
  return tree ? swayViews(*tree) : std::vector<SwayView>{};
}

std::optional<WindowBounds> SwayWindows::layout() const {
  std::optional<std::string> outputs = ipc_.request(SwayIpc::kGetOutputs);
  return outputs ? swayLayout(*outputs) : std::nullopt;
}

std::optional<nlohmann::json> SwayWindows::onScreenList() {
  // Asks for the tree itself instead of calling views(), to tell a silent sway (absent) from a
  // session with nothing visible (an empty array).
  std::optional<std::string> tree = ipc_.request(SwayIpc::kGetTree);
  if (!tree) return std::nullopt;
  json list = json::array();
  for (const SwayView& view : swayViews(*tree)) {
    if (!view.visible) continue;
    list.push_back(normalWindowEntry(view.pid, view.id, view.name, view.frame()));
  }
  return list;
}

std::optional<Pid> SwayWindows::activePid() {
  for (const SwayView& view : views()) {
    if (view.focused) return view.pid;
  }
  return std::nullopt;
}

std::vector<Pid> SwayWindows::pidsWithWindows() {
  std::vector<Pid> pids;
  for (const SwayView& view : views()) {
    // Keeps the first occurrence, so applications are listed by their frontmost window.
    if (std::find(pids.begin(), pids.end(), view.pid) == pids.end()) pids.push_back(view.pid);
  }
  return pids;
}

std::vector<ClientWindow> SwayWindows::windowsOf(Pid pid) {
  std::vector<ClientWindow> windows;
  for (const SwayView& view : views()) {
    if (view.pid != pid || !view.visible) continue;
    // Gives area(), not frame(), because extents are relative to the window: with rect at (100,
    // 50) and windowRect at (2, 0), they count from (102, 50).
    windows.push_back({static_cast<std::uint64_t>(view.id), view.name, view.area(), view.focused});
  }
  return windows;
}

// Tests the point against the frame, so the title bar counts as part of the window: with rect.y 30
// and a bar of 25, it starts at y 5. The first match in the sorted order wins.
std::optional<std::pair<Pid, ClientWindow>> SwayWindows::windowAt(double x, double y) {
  for (const SwayView& view : views()) {
    if (!view.visible || !view.frame().contains(x, y)) continue;
    return std::pair{view.pid, ClientWindow{static_cast<std::uint64_t>(view.id), view.name,
                                            view.area(), view.focused}};
  }
  return std::nullopt;
}

WindowClues SwayWindows::cluesOf(Pid pid) {
  WindowClues clues;
  for (const SwayView& view : views()) {
    if (view.pid != pid) continue;
    clues.hasWindows = true;
    clues.hasNormalWindow = true;  // sway's views are application windows and dialogs alike
    // The first view with a non-empty appId names the application; hidden views count as well.
    if (clues.className.empty()) clues.instance = clues.className = view.appId;
  }
  return clues;
}

bool SwayWindows::activate(Pid pid) {
  std::optional<std::string> reply = ipc_.request(SwayIpc::kRunCommand, swayFocusCommand(pid));
  if (!reply) return false;
  const json answers = json::parse(*reply, nullptr, false);
  // The reply is an array with one result per command; one command was sent, so the first result
  // decides.
  return answers.is_array() && !answers.empty() && answers[0].is_object() &&
         answers[0].value("success", false);
}

}  // namespace deskhand::platform::linux_desktop
