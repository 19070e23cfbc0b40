#include "platform/mac/permission_diagnostic.h"

#import <AppKit/AppKit.h>
#include <libproc.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/mac/ns_strings.h"

namespace deskhand::platform::mac {

namespace {

// The short flavour, unlike the full one, also answers for processes of other users, so the
// walk passes through the root-owned login between a shell and its terminal.
std::optional<pid_t> parentOf(pid_t pid) {
  proc_bsdshortinfo info{};
  if (proc_pidinfo(pid, PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info) != sizeof info) {
    return std::nullopt;
  }
  return static_cast<pid_t>(info.pbsi_ppid);
}

// The OS keeps the responsible process to itself; the nearest ancestor that is an application
// is what it names in nearly every case.
NSRunningApplication* startingApplication() {
  std::optional<pid_t> pid = getppid();
  while (pid && *pid > 1) {
    NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:*pid];
    if (app != nil) return app;
    pid = parentOf(*pid);
  }
  return nil;
}

// The starting application by name and bundle, or a sentence saying it could not be told.
std::string startingApplicationText() {
  NSRunningApplication* app = startingApplication();
  if (app == nil) return "which could not be told";
  return stringOf(app.localizedName).value_or("?") + " (" +
         stringOf(app.bundleURL.path).value_or("no bundle") + ")";
}

void writeLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void explainAccessibilityNotGranted() {
  @autoreleasepool {
    writeLine("deskhand: Accessibility is not granted to " +
              stringOf(NSBundle.mainBundle.executablePath).value_or("this agent") +
              "; macOS attributes it to the application that started the agent, " +
              startingApplicationText() +
              ": grant that one in System Settings > Privacy & Security > Accessibility\n");
  }
}

void explainPasteAccessNotAllowed(bool denied) {
  @autoreleasepool {
    writeLine(
        std::string("deskhand: macOS ") +
        (denied ? "denies reading the clipboard"
                : "would ask the user before each read of the clipboard") +
        " to the application that started the agent, " + startingApplicationText() +
        ", so \"type\" sends the characters as key events and leaves the clipboard alone; to let it"
        " paste, set that application to allow in System Settings > Privacy & Security >"
        " Paste from Other Apps (it is listed there once macOS has asked about it)\n");
  }
}

}  // namespace deskhand::platform::mac
