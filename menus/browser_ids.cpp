#include "menus/menus.h"

namespace deskhand::menus {

std::vector<std::string> BROWSER_IDS;

void buildBrowserIds() {
  BROWSER_IDS = {"com.google.chrome", "com.microsoft.edgemac", "com.apple.safari",
                 "org.mozilla.firefox", "com.brave.browser", "com.ziniao", "superbrowser",
                 "com.operasoftware", "com.vivaldi", "com.qihoo", "com.tencent.qqbrowser",
                 "com.sogou",
                 // Linux desktop-entry ids of the same browsers, and of the desktops' own.
                 "firefox", "chromium", "google-chrome", "microsoft-edge", "brave-browser",
                 "vivaldi", "opera", "org.gnome.epiphany"};
}

}  // namespace deskhand::menus
