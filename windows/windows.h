// Windows, pages and dialogs: the queries every reader asks about an application's windows,
// and the replies of "front" and "win".
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace deskhand::windows {

using Json = nlohmann::json;
using platform::Element;

// Lower-case bundle-identifier fragments of browsers; filled once at start-up by
// buildBrowserIds, read-only after. An application is also a browser when the platform says
// so (RunningApp::webBrowser).
extern std::vector<std::string> BROWSER_IDS;
void buildBrowserIds();

// Title of pid's focused window; "" when it has none.
std::string windowTitle(Platform& os, Pid pid);
// On the first read of pid with a focused window, when that window shows nothing yet (no
// children; in a browser, a page without children), switches web accessibility on and waits
// until it does, 2 s at most: applications such as Chromium fill their windows only once woken.
// Then, when pid is a browser whose focused window shows a page still loading (its document busy
// or without a size yet), waits until it has loaded, 1 s at most. Returns at once otherwise.
void settlePage(Platform& os, Pid pid);
// Address of the page in a browser's focused window; "" otherwise.
std::string frontURL(Platform& os, Pid pid);
// The window record of pid's front normal window; absent when none qualifies.
std::optional<Json> frontWindow(Platform& os, Pid pid);
// "" for no dialog, else the dialog's title, "对话框" or "表单（sheet）".
std::string dialogOf(Platform& os, Pid pid);

// The replies of "front" and "win".
Json front(Platform& os);
Json win(Platform& os, std::optional<Pid> pid, std::optional<std::string> bundleId);

}  // namespace deskhand::windows
