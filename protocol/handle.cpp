#include <limits>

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

}  // namespace

Json handle(Platform& os, const Json& request) {
  const Common c = decodeCommon(request);
  if (c.cmd == "perms") return perms(os);
  if (c.cmd == "ask_perm") return askPerm(os, request);
  if (c.cmd == "front_pid") return frontPid(os);
  return failure("不认识的命令：" + c.cmd);
}

}  // namespace deskhand::protocol
