/*
 * Checks how sway's IPC replies become windows and a layout, and how SwayWindows answers questions
 * from them. The first tests hand JSON text straight to swayViews and swayLayout. The later ones
 * go through a socket: FakeSway listens on a Unix socket, answers on a thread of its own from the
 * same two JSON texts, and records the commands it receives. The numbers expected in both halves
 * therefore come from kTree and kOutputs.
 */
#include "platform/linux/wayland/sway_ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace deskhand::platform::linux_desktop {
namespace {

// Workspace 1 on screen: two tiled windows side by side (the right one focused, with a border,
// and a title bar above its container, whose place deco_rect gives relative to the parent), a
// floating one over the left one, a split container that is no window, and an XWayland window;
// workspace 2 hidden.
constexpr const char* kTree = R"({
  "id": 1, "type": "root", "nodes": [{
    "id": 3, "type": "output", "name": "HEADLESS-1", "nodes": [
      {"id": 4, "type": "workspace", "name": "1", "visible": true,
       "nodes": [
         {"id": 5, "type": "con", "name": "Untitled 1 - Mousepad", "pid": 100,
          "app_id": "mousepad", "focused": false, "visible": true,
          "rect": {"x": 0, "y": 0, "width": 640, "height": 800},
          "window_rect": {"x": 0, "y": 0, "width": 640, "height": 800}},
         {"id": 6, "type": "con", "name": null, "nodes": [
           {"id": 7, "type": "con", "name": "FeatherPad", "pid": 200, "app_id": "featherpad",
            "focused": true, "visible": true,
            "rect": {"x": 640, "y": 25, "width": 640, "height": 375},
            "deco_rect": {"x": 0, "y": 0, "width": 640, "height": 25},
            "window_rect": {"x": 2, "y": 0, "width": 636, "height": 373}},
           {"id": 8, "type": "con", "name": "xterm", "pid": 500, "app_id": null,
            "window_properties": {"class": "XTerm", "instance": "xterm"},
            "focused": false, "visible": true,
            "rect": {"x": 640, "y": 400, "width": 640, "height": 400},
            "window_rect": {"x": 0, "y": 0, "width": 640, "height": 400}}]}],
       "floating_nodes": [
         {"id": 9, "type": "floating_con", "name": "Preferences", "pid": 300,
          "app_id": "mousepad", "focused": false, "visible": true,
          "rect": {"x": 100, "y": 100, "width": 400, "height": 300},
          "window_rect": {"x": 0, "y": 0, "width": 400, "height": 300}}]},
      {"id": 10, "type": "workspace", "name": "2", "visible": false, "nodes": [
         {"id": 11, "type": "con", "name": "Hidden", "pid": 400, "app_id": "gedit",
          "focused": false, "visible": false,
          "rect": {"x": 0, "y": 0, "width": 1280, "height": 800},
          "window_rect": {"x": 0, "y": 0, "width": 1280, "height": 800}}]}]}]})";

// The second output starts 200 above the first, which gives the layout a negative top edge. The
// inactive one must not count.
constexpr const char* kOutputs = R"([
  {"name": "HEADLESS-1", "active": true, "rect": {"x": 0, "y": 0, "width": 1280, "height": 800}},
  {"name": "HEADLESS-2", "active": true,
   "rect": {"x": 1280, "y": -200, "width": 1024, "height": 768}},
  {"name": "OFF", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}])";

// The hidden workspace's window is listed too, with visible false, so leaving it out is up to
// whoever uses the list. Container 6 has children but no pid and yields no view of its own.
TEST(SwayIpc, ReadsTheWindowsOfTheTreeFrontToBack) {
  const std::vector<SwayView> views = swayViews(kTree);
  std::vector<Pid> order;
  for (const SwayView& view : views) order.push_back(view.pid);
  // The focused one, then the floating one, then the rest in the tree's order.
  EXPECT_EQ(order, (std::vector<Pid>{200, 300, 100, 500, 400}));
  const SwayView& featherpad = views[0];
  EXPECT_EQ(featherpad.id, 7);
  EXPECT_EQ(featherpad.appId, "featherpad");
  EXPECT_EQ(featherpad.name, "FeatherPad");
  EXPECT_TRUE(featherpad.focused);
  EXPECT_FALSE(featherpad.floating);
  EXPECT_TRUE(views[1].floating);
  EXPECT_EQ(views[3].appId, "XTerm");  // an XWayland window is named by its X class
  EXPECT_FALSE(views[4].visible);
}

TEST(SwayIpc, AWindowsCoordinatesStartWhereTheApplicationDrawsInsideItsContainer) {
  const std::vector<SwayView> views = swayViews(kTree);
  const WindowBounds area = views[0].area();
  // The container's rect plus the offset in window_rect: 640 + 2 = 642 and 25 + 0 = 25. The size
  // is window_rect's own, which leaves out the border.
  EXPECT_EQ(area.x, 642);
  EXPECT_EQ(area.y, 25);
  EXPECT_EQ(area.width, 636);
  EXPECT_EQ(area.height, 373);
}

// Covers an empty reply, broken JSON, a wrong top-level type, a tree without nodes and nodes of
// the wrong type.
TEST(SwayIpc, TakesNoWindowsFromWhatIsNoTree) {
  for (const char* reply : {"", "not json", "[]", "{\"type\": \"root\"}", "{\"nodes\": 3}"}) {
    EXPECT_TRUE(swayViews(reply).empty()) << reply;
  }
}

// The right edge is 1280 + 1024 = 2304. The bottom is the lower of 800 and -200 + 768 = 568, so
// 800, and the height is 800 - (-200) = 1000. With no outputs there is no layout, not an empty
// one.
TEST(SwayIpc, TheLayoutBoundsTheActiveOutputs) {
  std::optional<WindowBounds> layout = swayLayout(kOutputs);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->x, 0);
  EXPECT_EQ(layout->y, -200);
  EXPECT_EQ(layout->width, 2304);
  EXPECT_EQ(layout->height, 1000);
  EXPECT_FALSE(swayLayout("[]"));
  EXPECT_FALSE(swayLayout("{}"));
}

// A sway IPC socket that answers get_tree, get_outputs and commands, and keeps the commands.
class FakeSway {
 public:
  // Any socket file left at this path is removed first, because bind fails on a path that exists.
  FakeSway() {
    path_ = (std::filesystem::temp_directory_path() /
             ("deskhand-sway-" + std::to_string(::getpid()) + ".sock"))
                .string();
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never written, so the path stays terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow.
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    // Started last, when the socket already listens and all members are built; a client that
    // connects before the thread reaches accept waits in the queue.
    server_ = std::thread([this] { serve(); });
  }
  // Shutting the listener down makes the blocked accept fail, which ends serve. The join has to
  // come after that, or it would wait forever, and before the members the thread uses are
  // destroyed.
  ~FakeSway() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    server_.join();
    ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  // Returns a copy made under the lock, since the server thread may append meanwhile.
  std::vector<std::string> commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  // Serves one request per connection, one client at a time, then closes it. A header that arrives
  // incomplete gets no reply.
  void serve() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      // Six bytes of magic, then the payload's length at offset 6 and the message type at offset
      // 10, each four bytes in the machine's own byte order.
      char header[14];
      if (::recv(client, header, sizeof header, MSG_WAITALL) == sizeof header) {
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        // Copied with memcpy because offset 6 is not aligned for a 32-bit read.
        std::memcpy(&length, header + 6, 4);
        std::memcpy(&type, header + 10, 4);
        std::string payload(length, '\0');
        if (length > 0) ::recv(client, payload.data(), length, MSG_WAITALL);
        std::string body = type == 4 ? kTree : type == 3 ? kOutputs : R"([{"success": true}])";
        if (type == 0) {
          // Recorded before the reply goes out, so a caller that has its answer is sure to find
          // the command in commands().
          std::lock_guard lock(mutex_);
          commands_.push_back(payload);
        }
        // The reply repeats the request's magic and type; only the length is its own.
        std::string reply(header, 6);
        const auto size = static_cast<std::uint32_t>(body.size());
        reply.append(reinterpret_cast<const char*>(&size), 4);
        reply.append(reinterpret_cast<const char*>(&type), 4);
        reply += body;
        EXPECT_EQ(::send(client, reply.data(), reply.size(), 0),
                  static_cast<ssize_t>(reply.size()));
      }
      ::close(client);
    }
  }

  std::string path_;
  int listener_ = -1;
  std::thread server_;
  std::mutex mutex_;
  std::vector<std::string> commands_;
};

TEST(SwayWindows, PlacesAndFindsWindowsThroughTheSocket) {
  // Declared before windows, so the server outlives its client.
  FakeSway sway;
  SwayWindows windows(sway.path());
  EXPECT_TRUE(windows.extentsRelativeToWindow());
  EXPECT_EQ(windows.activePid(), 200);

  // (150, 150) lies in both the floating Preferences window and the tiled Mousepad below it, and
  // the front one wins. (1300, 10) is past the first output's 1280 points, where no window is.
  struct Hit {
    double x;
    double y;
    std::optional<Pid> pid;
  };
  // (700, 10) is on FeatherPad's title bar.
  for (const Hit& hit : {Hit{700, 100, 200}, Hit{700, 10, 200}, Hit{150, 150, 300},
                         Hit{50, 50, 100}, Hit{700, 500, 500}, Hit{1300, 10, std::nullopt}}) {
    auto window = windows.windowAt(hit.x, hit.y);
    EXPECT_EQ(window ? std::optional(window->first) : std::nullopt, hit.pid)
        << hit.x << "," << hit.y;
  }

  // The area here is the inner one, without border and title bar, unlike the bounds in
  // onScreenList below.
  const std::vector<ClientWindow> featherpad = windows.windowsOf(200);
  ASSERT_EQ(featherpad.size(), 1u);
  EXPECT_EQ(featherpad[0].area.x, 642);
  EXPECT_EQ(featherpad[0].area.y, 25);
  EXPECT_TRUE(featherpad[0].active);
  EXPECT_TRUE(windows.windowsOf(400).empty()) << "on a hidden workspace";

  const WindowClues clues = windows.cluesOf(100);
  EXPECT_TRUE(clues.hasWindows);
  EXPECT_EQ(clues.className, "mousepad");
  EXPECT_FALSE(windows.cluesOf(12345).hasWindows);

  EXPECT_EQ(windows.layout()->width, 2304);

  // The entries use the key names of macOS's window list and keep the front-to-back order. For
  // FeatherPad the 25-point title bar is added above the container: y is 25 - 25 = 0 and the
  // height 375 + 25 = 400.
  const nlohmann::json list = *windows.onScreenList();
  ASSERT_EQ(list.size(), 4u) << "the hidden workspace's window is not on screen";
  EXPECT_EQ(list[0]["kCGWindowOwnerPID"], 200);
  // The window with its border and title bar.
  EXPECT_EQ(list[0]["kCGWindowBounds"],
            nlohmann::json({{"X", 640}, {"Y", 0}, {"Width", 640}, {"Height", 400}}));
  // No deco_rect in the tree, so the bounds are the container's rect unchanged.
  EXPECT_EQ(list[1]["kCGWindowBounds"],
            nlohmann::json({{"X", 100}, {"Y", 100}, {"Width", 400}, {"Height", 300}}));
  EXPECT_EQ(list[0]["kCGWindowName"], "FeatherPad");

  // Activation names the process, not a single window: the command selects by pid.
  EXPECT_TRUE(windows.activate(100));
  EXPECT_EQ(sway.commands(), (std::vector<std::string>{"[pid=100] focus"}));
}

// The path does not exist, so connecting fails. The queries then report no value and activate
// reports false, which a caller can tell from an empty list of windows.
TEST(SwayWindows, ASocketThatDoesNotAnswerHasNoWindows) {
  SwayWindows windows("/nonexistent/sway.sock");
  EXPECT_FALSE(windows.activePid());
  EXPECT_FALSE(windows.windowAt(10, 10));
  EXPECT_FALSE(windows.onScreenList());
  EXPECT_FALSE(windows.activate(100));
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
