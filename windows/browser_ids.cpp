#include "windows/windows.h"

namespace deskhand::windows {

std::vector<std::string> BROWSER_IDS;

void buildBrowserIds() {
  BROWSER_IDS = {"com.google.chrome",   "com.microsoft.edgemac", "com.apple.safari",
                 "org.mozilla.firefox", "com.brave.browser",     "com.ziniao",
                 "superbrowser",        "com.operasoftware",     "com.vivaldi",
                 "com.qihoo",           "com.tencent.qqbrowser", "com.sogou"};
}

}  // namespace deskhand::windows
