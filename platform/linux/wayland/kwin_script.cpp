/*
 * Lists KWin's windows, and brings one to the front, by loading a small script into KWin over
 * D-Bus and waiting for it to call back with JSON. KwinWindows::ask() makes the whole trip: it
 * writes the script, has KWin load and run it, picks the report out of the incoming messages and
 * unloads it. kwinViews() turns the report into views ordered front to back, so the first match in
 * a search is the topmost window. The answer is kept in known_, and the queries speak of that one
 * moment until activate() replaces it.
 */
#include "platform/linux/wayland/kwin_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/linux/atspi/dbus_messages.h"

namespace deskhand::platform::linux_desktop {

namespace {

using nlohmann::json;

constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";
// The script text spells these three names out, so a change here must be made there too, or ask()
// recognizes no report.
constexpr const char* kReportPath = "/org/deskhand/KWin";
constexpr const char* kReportInterface = "org.deskhand.KWin";
constexpr const char* kReport = "Report";
// KWin runs a script from its event loop at once; one that has not answered by then is stuck.
constexpr int kAnswerMs = 2000;

// The script's body: %ACTIVATE% is the pid whose front window it activates first (0: none);
// %REPLY% and %TOKEN% where the answer goes, called as kReportPath, kReportInterface, kReport
// name it. KWin 6 renamed clientList and activeClient.
constexpr std::string_view kScriptText = R"JS((function () {
  var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
  var activate = %ACTIVATE%;
  var rect = function (r) { return [r.x, r.y, r.width, r.height]; };
  var shown = function (w) {
    return !w.minimized && (w.onAllDesktops || typeof w.desktop !== "number" ||
                            w.desktop === workspace.currentDesktop);
  };
  if (activate > 0) {
    var front = null;
    for (var i = 0; i < list.length; ++i) {
      var w = list[i];
      if (w.pid === activate && (w.normalWindow || w.dialog) &&
          (front === null || w.stackingOrder > front.stackingOrder)) {
        front = w;
      }
    }
    if (front !== null) {
      if (front.minimized) front.minimized = false;
      if ("activeWindow" in workspace) workspace.activeWindow = front;
      else workspace.activeClient = front;
    }
  }
  var windows = [];
  for (var j = 0; j < list.length; ++j) {
    var v = list[j];
    windows.push({id: String(v.internalId), pid: v.pid, caption: v.caption,
                  app: v.desktopFileName || v.resourceClass || "",
                  buffer: rect(v.bufferGeometry), frame: rect(v.frameGeometry),
                  active: v.active, normal: v.normalWindow || v.dialog, shown: shown(v),
                  stacking: v.stackingOrder});
  }
  callDBus("%REPLY%", "/org/deskhand/KWin", "org.deskhand.KWin", "Report", "%TOKEN%",
           JSON.stringify(windows));
})();
)JS";

// The search goes on behind the inserted text, so a replacement is not searched again. The text to
// replace must not be empty, or the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// Reads [x, y, width, height]; anything else gives default bounds, since get() would throw on a
// value that is no number. Fractions are cut toward zero: 10.7 becomes 10.
WindowBounds boundsIn(const json& rect) {
  if (!rect.is_array() || rect.size() != 4) return {};
  for (const json& value : rect) {
    if (!value.is_number()) return {};
  }
  return WindowBounds{
      static_cast<int>(rect[0].get<double>()), static_cast<int>(rect[1].get<double>()),
      static_cast<int>(rect[2].get<double>()), static_cast<int>(rect[3].get<double>())};
}

// Four 32-bit numbers make 32 hex digits. The token ties a report to the question it answers, so a
// late one from an earlier script is not taken for the current.
std::string randomToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the terminating NUL.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", random());
    token += part;
  }
  return token;
}

// A blocking call to KWin; null when it did not answer or answered an error.
DBusMessagePtr callKwin(DBusConnection* bus, DBusMessagePtr call) {
  if (!call || !dbus_message_set_destination(call.get(), kKwin)) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  // Other messages that arrive during the wait stay queued on the connection; ask() relies on that
  // when the report overtakes the reply to run.
  DBusMessage* answer =
      dbus_connection_send_with_reply_and_block(bus, call.get(), kAnswerMs, &error);
  dbus_error_free(&error);
  return DBusMessagePtr(answer);
}

// Gives the unique name behind KWin's well-known one, such as :1.23, because that is what messages
// carry as their sender. Absent when nobody owns the name, which is how open() notices that KWin
// is not running.
std::optional<std::string> kwinOwner(DBusConnection* bus) {
  DBusMessagePtr call =
      methodCall("/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", kKwin);
  if (!call || !dbus_message_set_destination(call.get(), "org.freedesktop.DBus")) {
    return std::nullopt;
  }
  DBusError error;
  dbus_error_init(&error);
  DBusMessagePtr answer(
      dbus_connection_send_with_reply_and_block(bus, call.get(), kAnswerMs, &error));
  dbus_error_free(&error);
  if (!answer) return std::nullopt;
  std::optional<std::string_view> owner = stringIn(answer.get());
  if (!owner) return std::nullopt;
  // Copied, because the view points into the answer, which is freed on return.
  return std::string(*owner);
}

// Answers a call to the agent's connection: the script's report, or an error for anything else.
void answer(DBusConnection* bus, DBusMessage* call, bool known) {
  DBusMessagePtr reply(
      known ? dbus_message_new_method_return(call)
            : dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "nothing is served here"));
  // This only queues the reply where it cannot be written at once; later traffic on the connection
  // carries it out.
  if (reply) dbus_connection_send(bus, reply.get(), nullptr);
}

}  // namespace

// The values go into JavaScript string literals unescaped, so replyTo and token must hold no
// quotes or backslashes; a unique bus name and hex digits do not. No pid becomes 0, which the
// script takes as nothing to activate.
std::string kwinScript(std::string_view replyTo, std::string_view token,
                       std::optional<Pid> activate) {
  std::string script(kScriptText);
  replaceAll(script, "%ACTIVATE%", std::to_string(activate.value_or(0)));
  replaceAll(script, "%REPLY%", replyTo);
  replaceAll(script, "%TOKEN%", token);
  return script;
}

std::vector<KwinView> kwinViews(std::string_view answer) {
  // Parsing without exceptions: broken text gives a discarded value, which is no array, and so an
  // empty list.
  const json windows = json::parse(answer, nullptr, false);
  if (!windows.is_array()) return {};
  std::vector<std::pair<double, KwinView>> stacked;
  for (const json& window : windows) {
    // A window without an integer pid is left out, since the queries below match or report windows
    // by pid.
    if (!window.is_object() || !window.contains("pid") || !window["pid"].is_number_integer()) {
      continue;
    }
    KwinView view;
    // Window numbers are small positive integers elsewhere (X ids); so are these.
    view.id = std::hash<std::string>()(window.value("id", "")) & 0x7fffffff;
    view.pid = window["pid"].get<Pid>();
    if (window.contains("caption") && window["caption"].is_string()) view.name = window["caption"];
    if (window.contains("app") && window["app"].is_string()) view.appId = window["app"];
    view.buffer = boundsIn(window.value("buffer", json()));
    view.frame = boundsIn(window.value("frame", json()));
    view.active = window.value("active", false);
    view.normal = window.value("normal", false);
    view.shown = window.value("shown", false);
    // A window that tells no stacking order counts as 0.
    const json stacking = window.value("stacking", json());
    stacked.emplace_back(stacking.is_number() ? stacking.get<double>() : 0, std::move(view));
  }
  // Highest first: orders 2, 5, 3 come out as 5, 3, 2. Equal orders keep the sequence of the
  // report. windowAt() and cluesOf() depend on this, as they take the first match.
  std::stable_sort(stacked.begin(), stacked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<KwinView> views;
  for (auto& [order, view] : stacked) views.push_back(std::move(view));
  return views;
}

// Null when there is no session bus, KWin is not on it, or the folder for the scripts cannot be
// made.
std::unique_ptr<KwinWindows> KwinWindows::open() {
  DBusError error;
  dbus_error_init(&error);
  // A connection of its own: the answers come as calls to it, which nobody else dispatches.
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  dbus_error_free(&error);
  if (bus == nullptr) return nullptr;
  // By default libdbus ends the process when a bus connection drops; here ask() merely gets no
  // answer.
  dbus_connection_set_exit_on_disconnect(bus, false);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = std::string(runtime != nullptr && *runtime != '\0' ? runtime : "/tmp") +
                       "/deskhand-kwin-XXXXXX";
  // KWin is looked for first, so that no folder is left behind without it. mkdtemp writes the
  // final name into the string and makes the folder for this user alone. A private connection has
  // to be closed before its last reference goes.
  if (!kwinOwner(bus) || ::mkdtemp(folder.data()) == nullptr) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return nullptr;
  }
  return std::unique_ptr<KwinWindows>(new KwinWindows(bus, std::move(folder)));
}

KwinWindows::KwinWindows(DBusConnection* bus, std::string folder)
    : bus_(bus), folder_(std::move(folder)) {}

// Taking an error code keeps a failed removal from throwing out of the destructor.
KwinWindows::~KwinWindows() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  dbus_connection_close(bus_);
  dbus_connection_unref(bus_);
}

// Returns the report's JSON, or nothing when a step fails or the time runs out. With a pid the
// script activates first and lists afterwards, so the report already tells of the change.
std::optional<std::string> KwinWindows::ask(std::optional<Pid> activate) {
  std::optional<std::string> kwin = kwinOwner(bus_);
  const char* self = dbus_bus_get_unique_name(bus_);
  if (!kwin || self == nullptr) return std::nullopt;
  const std::string token = randomToken();
  // The process id and a running count, as in deskhand-4242-1, give each run its own name; KWin
  // does not load a second script under a name still loaded.
  const std::string plugin =
      "deskhand-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_);
  const std::string file = folder_ + "/" + plugin + ".js";
  {
    // O_EXCL insists on a new file and never writes through an existing one or a link.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    const std::string script = kwinScript(self, token, activate);
    const bool written =
        ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(fd);
    // A partial write counts as a failure, as KWin would be given half a script.
    if (!written) {
      ::unlink(file.c_str());
      return std::nullopt;
    }
  }
  std::optional<std::string> report;
  DBusMessagePtr loaded = callKwin(
      bus_, methodCall("/Scripting", kScripting, "loadScript", file.c_str(), plugin.c_str()));
  // Stays -1 when the call fails, which is also how KWin says that it loaded nothing.
  dbus_int32_t id = -1;
  if (loaded && dbus_message_get_type(loaded.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    dbus_message_get_args(loaded.get(), nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID);
  }
  if (id >= 0) {
    // KWin 5 puts each script at /ID, KWin 6 at /Scripting/ScriptID.
    const std::string paths[] = {"/" + std::to_string(id),
                                 "/Scripting/Script" + std::to_string(id)};
    bool started = false;
    // For id 3 these are /3 and /Scripting/Script3. The path that does not exist answers an error,
    // which callKwin() makes null; stopping at the first success keeps the script from running
    // twice.
    for (const std::string& path : paths) {
      DBusMessagePtr ran = callKwin(bus_, methodCall(path.c_str(), "org.kde.kwin.Script", "run"));
      if (ran && dbus_message_get_type(ran.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        started = true;
        break;
      }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    // The queue is emptied before the socket is waited on: the report may have come in while the
    // call to run was blocking, and waiting first could sleep out the whole time with the answer
    // at hand.
    while (started && !report && dbus_connection_get_is_connected(bus_)) {
      DBusMessagePtr message(dbus_connection_pop_message(bus_));
      if (!message) {
        // The time left is worked out anew for each wait, so unrelated messages do not start the
        // two seconds over.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        dbus_connection_read_write(bus_, static_cast<int>(left));
        continue;
      }
      // Signals, such as the bus's own NameAcquired, need no reply.
      if (dbus_message_get_type(message.get()) != DBUS_MESSAGE_TYPE_METHOD_CALL) continue;
      const char* sender = dbus_message_get_sender(message.get());
      const char* from = nullptr;
      const char* answered = nullptr;
      // A report counts when the interface, member and path fit, the sender is the KWin found at
      // the start and both strings are there. The arguments are read last, so from and answered
      // are set whenever this is true.
      const bool ours = dbus_message_is_method_call(message.get(), kReportInterface, kReport) &&
                        dbus_message_has_path(message.get(), kReportPath) && sender != nullptr &&
                        *kwin == sender &&
                        dbus_message_get_args(message.get(), nullptr, DBUS_TYPE_STRING, &from,
                                              DBUS_TYPE_STRING, &answered, DBUS_TYPE_INVALID);
      answer(bus_, message.get(), ours);
      // A report with another token has been answered like any other but is dropped. The text is
      // copied into report, as answered points into the message, which is freed at the end of this
      // turn.
      if (ours && token == from) report = answered;
    }
  }
  // Whatever became of it, the script leaves KWin with the question.
  callKwin(bus_, methodCall("/Scripting", kScripting, "unloadScript", plugin.c_str()));
  ::unlink(file.c_str());
  return report;
}

// A failed question is remembered too, with given false, so that later queries do not wait for
// KWin again. The reference holds until activate() resets known_.
const std::vector<KwinView>& KwinWindows::views() {
  if (!known_) {
    std::optional<std::string> report = ask(std::nullopt);
    known_ = Answer{report.has_value(), report ? kwinViews(*report) : std::vector<KwinView>{}};
  }
  return known_->views;
}

std::optional<nlohmann::json> KwinWindows::onScreenList() {
  const std::vector<KwinView>& all = views();
  // Tells no answer from KWin apart from a desktop without windows, which gives an empty array.
  // views() has to come first, as it fills known_.
  if (!known_->given) return std::nullopt;
  json list = json::array();
  for (const KwinView& view : all) {
    if (!view.shown) continue;
    list.push_back(normalWindowEntry(view.pid, view.id, view.name, view.frame));
  }
  return list;
}

std::optional<Pid> KwinWindows::activePid() {
  for (const KwinView& view : views()) {
    if (view.active) return view.pid;
  }
  return std::nullopt;
}

// Names each pid once, in the order of its topmost window; minimized windows and those on other
// desktops count as well.
std::vector<Pid> KwinWindows::pidsWithWindows() {
  std::vector<Pid> pids;
  for (const KwinView& view : views()) {
    if (std::find(pids.begin(), pids.end(), view.pid) == pids.end()) pids.push_back(view.pid);
  }
  return pids;
}

// Front to back, and just the windows shown now, unlike pidsWithWindows() and cluesOf().
std::vector<ClientWindow> KwinWindows::windowsOf(Pid pid) {
  std::vector<ClientWindow> windows;
  for (const KwinView& view : views()) {
    if (view.pid != pid || !view.shown) continue;
    windows.push_back({view.id, view.name, view.frame, view.active, view.buffer});
  }
  return windows;
}

// Where two frames overlap, the one stacked higher comes first in views() and is returned; with
// orders 5 and 3 it is the 5.
std::optional<std::pair<Pid, ClientWindow>> KwinWindows::windowAt(double x, double y) {
  for (const KwinView& view : views()) {
    if (!view.shown || !view.frame.contains(x, y)) continue;
    return std::pair{view.pid,
                     ClientWindow{view.id, view.name, view.frame, view.active, view.buffer}};
  }
  return std::nullopt;
}

// Hidden windows count here. The class name comes from the topmost window that has an app id; a
// single normal window is enough for hasNormalWindow.
WindowClues KwinWindows::cluesOf(Pid pid) {
  WindowClues clues;
  for (const KwinView& view : views()) {
    if (view.pid != pid) continue;
    clues.hasWindows = true;
    clues.hasNormalWindow = clues.hasNormalWindow || view.normal;
    if (clues.className.empty()) clues.instance = clues.className = view.appId;
  }
  return clues;
}

bool KwinWindows::activate(Pid pid) {
  std::optional<std::string> report = ask(pid);
  // Dropped even when no report came: the script may have changed the front window before it
  // failed to answer, so the old list can no longer be relied on.
  known_.reset();
  if (!report) return false;
  known_ = Answer{true, kwinViews(*report)};
  // Success is read from the report and not assumed: the window KWin calls active must belong to
  // the pid. When none is active the answer is false.
  for (const KwinView& view : known_->views) {
    if (view.active) return view.pid == pid;
  }
  return false;
}

}  // namespace deskhand::platform::linux_desktop
