/*
 * Turns one parsed request into one reply. handle decodes the keys many commands share into a
 * Common, then tries the command name against a chain of comparisons; the first match hands the
 * platform and the values it needs to a helper here or straight to the module that does the work.
 * Keys that are missing or of the wrong type become defaults or empty optionals on the way, so the
 * modules get typed values. Refusals come back as replies with "ok" false and an "error" text.
 */
#include <limits>

#include "apps/apps.h"
#include "input/input.h"
#include "menus/menus.h"
#include "pictures/pictures.h"
#include "protocol/decode.h"
#include "protocol/protocol.h"
#include "reading/reading.h"
#include "waiting/waiting.h"
#include "windows/windows.h"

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
  // A missing or mistyped command becomes the empty string, which matches no case in handle and
  // ends in its failure reply.
  c.cmd = stringAt(request, "cmd").value_or("");
  // The range is checked on the 64-bit value before the cast narrows it; otherwise a large number
  // could turn into the pid of another process.
  if (const auto pid = integerAt(request, "pid");
      pid && *pid >= std::numeric_limits<Pid>::min() && *pid <= std::numeric_limits<Pid>::max()) {
    c.pid = static_cast<Pid>(*pid);
  }
  c.x = numberAt(request, "x", 0);
  c.y = numberAt(request, "y", 0);
  return c;
}

Json failure(const std::string& error) { return {{"ok", false}, {"error", error}}; }

Json okOrFailure(const std::optional<std::string>& error) {
  return error ? failure(*error) : Json{{"ok", true}};
}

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
  // An absent "what" compares unequal to the literal, so everything but exactly "screen" takes the
  // other branch. The reply does not tell whether access was granted.
  if (stringAt(request, "what") == "screen") {
    os.screen.requestCapture();
  } else {
    os.ax.trustedWithPrompt();
  }
  return {{"ok", true}};
}

// With no application in front the pid is 0, the value workingPid also reads as none.
Json frontPid(Platform& os) { return {{"ok", true}, {"pid", frontmostPid(os).value_or(0)}}; }

Json elementReply(const std::optional<Json>& element) {
  return {{"ok", true}, {"el", element.value_or(Json(nullptr))}};
}

// The pid "elements", "find", "menu_path" and "menu" work on: the request's, else the
// frontmost application's; 0 and no frontmost application both mean there is none.
std::optional<Pid> workingPid(Platform& os, const Common& c) {
  // An explicit 0 does not fall back: c.pid is set, so the result is empty even with an
  // application in front. A number too large for a pid was dropped by decodeCommon and does fall
  // back.
  const std::optional<Pid> pid = c.pid ? c.pid : frontmostPid(os);
  if (!pid || *pid == 0) return std::nullopt;
  return pid;
}

// Having no application to read is an empty success here, while the two menu commands answer the
// same case with a failure.
Json noElements() { return {{"ok", true}, {"els", Json::array()}}; }

Reply elementsCommand(Platform& os, const Common& c, const Json& request) {
  const auto pid = workingPid(os, c);
  if (!pid) return noElements();
  // The limit is not clamped here: 150 stands in for a missing or fractional value, while 0 or a
  // negative number is passed on as it is.
  return reading::elementsReply(os, *pid, integerAt(request, "limit").value_or(150));
}

Reply findCommand(Platform& os, const Common& c, const Json& request) {
  const auto pid = workingPid(os, c);
  if (!pid) return noElements();
  return reading::findReply(os, *pid, stringAt(request, "text").value_or(""),
                            integerAt(request, "limit").value_or(20));
}

Json menuPathCommand(Platform& os, const Common& c, const Json& request) {
  const auto pid = workingPid(os, c);
  if (!pid) return failure("没有最前面的应用");
  return menus::menuPath(os, *pid, stringsAt(request, "path"));
}

Json menuCommand(Platform& os, const Common& c, const Json& request) {
  const auto pid = workingPid(os, c);
  if (!pid) return failure("没有最前面的应用");
  return menus::pressMenu(os, *pid, stringsAt(request, "path"), stringsAt(request, "expect"));
}

Json openCommand(Platform& os, const Json& request) {
  return okOrFailure(apps::openApp(os, stringAt(request, "id").value_or(""),
                                   stringAt(request, "name").value_or(""),
                                   boolAt(request, "background", false)));
}

Json mouse(Platform& os, const Common& c, const Json& request) {
  // Asked before the request is looked at, so this refusal takes precedence over an unknown kind.
  if (const auto refused = input::whyNoPointer(os)) return failure(*refused);
  // Kept as 64-bit bounds so that clamping comes before the cast: a dy of 2147483648 becomes
  // 2147483647 and then fits.
  constexpr std::int64_t kLinesMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kLinesMax = std::numeric_limits<std::int32_t>::max();
  input::MouseRequest r;
  r.kind = stringAt(request, "kind").value_or("");
  r.at = {c.x, c.y};
  // Left optional: a mouse request without a pid is not redirected to the frontmost application.
  r.pid = c.pid;
  r.rightButton = stringAt(request, "button") == "right";
  r.clicks = clampedIntegerAt(request, "clicks", 1, 3, 1);
  r.mods = stringAt(request, "mods").value_or("");
  r.to = {numberAt(request, "x2", 0), numberAt(request, "y2", 0)};
  // Amounts beyond the scroll event's range are clamped to it rather than refused.
  r.dy = static_cast<std::int32_t>(clampedIntegerAt(request, "dy", kLinesMin, kLinesMax, 0));
  r.dx = static_cast<std::int32_t>(clampedIntegerAt(request, "dx", kLinesMin, kLinesMax, 0));
  return okOrFailure(input::mouseAction(os, r));
}

Json type(Platform& os, const Common& c, const Json& request) {
  // Checked before the clipboard is saved, so that a refusal leaves it untouched.
  if (const auto refused = input::whyNoTyping(os)) return failure(*refused);
  return okOrFailure(input::typeText(os, stringAt(request, "text").value_or(""), c.pid));
}

Json key(Platform& os, const Common& c, const Json& request) {
  if (const auto refused = input::whyNoInput(os)) return failure(*refused);
  return okOrFailure(input::pressKeys(os, stringAt(request, "keys").value_or(""), c.pid));
}

Json press(Platform& os, const Common& c, const Json& request) {
  if (!c.pid) return failure("没说是哪个应用");
  return reading::pressAt(os, *c.pid, c.x, c.y, boolAt(request, "double", false));
}

Reply waitCommand(Platform& os, const Common& c, const Json& request, const KeepGoing& keepGoing) {
  waiting::Condition condition{.text = stringAt(request, "text").value_or(""),
                               .gone = boolAt(request, "gone", false),
                               .title = stringAt(request, "title").value_or("")};
  // The condition is checked before the pid, so one that cannot be waited for is refused even when
  // no application is in front.
  if (const auto why = waiting::whyNothingToWait(condition)) return failure(*why);
  const auto pid = workingPid(os, c);
  if (!pid) return failure("没有最前面的应用");
  // A negative "ms" becomes 0, one above the limit becomes kMaxWaitMs, and a missing one takes the
  // default. An empty keepGoing counts as leave to go on, so it is tested before it is called.
  waiting::WaitReply waited = waiting::waitFor(
      os, *pid, condition,
      clampedIntegerAt(request, "ms", 0, waiting::kMaxWaitMs, waiting::kDefaultWaitMs),
      [&keepGoing](std::int64_t) { return !keepGoing || keepGoing(); });
  Reply reply(std::move(waited.object));
  reply.els = std::move(waited.els);
  return reply;
}

Json shot(Platform& os, const Common& c, const Json& request) {
  pictures::ShotRequest r;
  r.pid = c.pid;
  r.screen = boolAt(request, "screen", false);
  r.marks = boolAt(request, "marks", false);
  r.limit = integerAt(request, "limit").value_or(150);
  r.format = stringAt(request, "fmt") == "png" ? pictures::Format::png : pictures::Format::jpeg;
  // A size of 10 becomes 64 and 9000 becomes 4096, so the cast to int cannot lose anything.
  r.maxSide = static_cast<int>(clampedIntegerAt(request, "max", 64, 4096, 1568));
  return pictures::shot(os, r);
}

}  // namespace

Reply handle(Platform& os, const Json& request, const KeepGoing& keepGoing) {
  const Common c = decodeCommon(request);
  if (c.cmd == "perms") return perms(os);
  if (c.cmd == "ask_perm") return askPerm(os, request);
  if (c.cmd == "apps")
    return Json{{"ok", true}, {"apps", apps::apps(os, stringsAt(request, "want"))}};
  if (c.cmd == "front_pid") return frontPid(os);
  if (c.cmd == "front") return windows::front(os);
  if (c.cmd == "at") return elementReply(reading::elementAt(os, c.x, c.y, std::nullopt));
  // Without a pid in the request this makes the same call as "at", which ignores a pid even when
  // one is given.
  if (c.cmd == "at_in") return elementReply(reading::elementAt(os, c.x, c.y, c.pid));
  if (c.cmd == "focused") return elementReply(reading::focused(os, c.pid));
  if (c.cmd == "elements") return elementsCommand(os, c, request);
  if (c.cmd == "find") return findCommand(os, c, request);
  if (c.cmd == "menu_path") return menuPathCommand(os, c, request);
  if (c.cmd == "menu") return menuCommand(os, c, request);
  if (c.cmd == "mouse") return mouse(os, c, request);
  if (c.cmd == "type") return type(os, c, request);
  if (c.cmd == "key") return key(os, c, request);
  if (c.cmd == "open") return openCommand(os, request);
  if (c.cmd == "win") return windows::win(os, c.pid, stringAt(request, "id"));
  if (c.cmd == "press") return press(os, c, request);
  if (c.cmd == "wait") return waitCommand(os, c, request, keepGoing);
  if (c.cmd == "shot") return shot(os, c, request);
  return failure("不认识的命令：" + c.cmd);
}

}  // namespace deskhand::protocol
