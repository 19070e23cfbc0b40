#include <limits>

#include "apps/apps.h"
#include "menus/menus.h"
#include "protocol/decode.h"
#include "protocol/protocol.h"

namespace deskhand::protocol {

namespace {

// The keys many commands share, decoded once before the command is chosen.
struct Common {
  std::string cmd;
  std::optional<Pid> pid;  // absent also when the number does not fit a pid
  double x = 0;
  double y = 0;
};

Common decodeCommon(const Json& request) {
  Common c;
  c.cmd = stringAt(request, "cmd").value_or("");
  if (const auto pid = integerAt(request, "pid");
      pid && *pid >= std::numeric_limits<Pid>::min() && *pid <= std::numeric_limits<Pid>::max()) {
    c.pid = static_cast<Pid>(*pid);
  }
  c.x = numberAt(request, "x", 0);
  c.y = numberAt(request, "y", 0);
  return c;
}

Json failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

std::optional<Pid> frontmostPid(Platform& os) {
  const auto app = os.workspace.frontmost();
  if (!app) return std::nullopt;
  return app->pid;
}

Json perms(Platform& os) {
  const bool screen = os.screen.captureAllowed();
  const bool ax = os.ax.trusted();
  return {{"ok", true}, {"screen", screen}, {"ax", ax}};
}

Json askPerm(Platform& os, const Json& request) {
  if (stringAt(request, "what") == "screen") {
    os.screen.requestCapture();
  } else {
    os.ax.trustedWithPrompt();
  }
  return {{"ok", true}};
}

Json frontPid(Platform& os) { return {{"ok", true}, {"pid", frontmostPid(os).value_or(0)}}; }

// "menu_path" and "menu" act on the given pid, else on the frontmost application; never on 0.
std::optional<Pid> menuPid(Platform& os, const Common& c) {
  const std::optional<Pid> pid = c.pid ? c.pid : frontmostPid(os);
  if (!pid || *pid == 0) return std::nullopt;
  return pid;
}

Json menuPathCommand(Platform& os, const Common& c, const Json& request) {
  const auto pid = menuPid(os, c);
  if (!pid) return failure("没有最前面的应用");
  return menus::menuPath(os, *pid, stringsAt(request, "path"));
}

Json menuCommand(Platform& os, const Common& c, const Json& request) {
  const auto pid = menuPid(os, c);
  if (!pid) return failure("没有最前面的应用");
  return menus::pressMenu(os, *pid, stringsAt(request, "path"), stringsAt(request, "expect"));
}

Json openCommand(Platform& os, const Json& request) {
  const auto error =
      apps::openApp(os, stringAt(request, "id").value_or(""),
                    stringAt(request, "name").value_or(""), boolAt(request, "background", false));
  if (error) return failure(*error);
  return {{"ok", true}};
}

}  // namespace

Json handle(Platform& os, const Json& request) {
  const Common c = decodeCommon(request);
  if (c.cmd == "perms") return perms(os);
  if (c.cmd == "ask_perm") return askPerm(os, request);
  if (c.cmd == "front_pid") return frontPid(os);
  if (c.cmd == "menu_path") return menuPathCommand(os, c, request);
  if (c.cmd == "menu") return menuCommand(os, c, request);
  if (c.cmd == "open") return openCommand(os, request);
  return failure("不认识的命令：" + c.cmd);
}

}  // namespace deskhand::protocol
