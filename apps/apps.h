// Applications: the application record, listing running and installed ones, opening one.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace deskhand::apps {

using Json = nlohmann::json;

// {"id", "name", "pid"}; "" for what a pid without a running application lacks.
Json appInfo(Platform& os, Pid pid);
// Running regular applications, then installed ones found by the search words (an array).
Json apps(Platform& os, const std::vector<std::string>& want);
// Opens or activates an application; the error text, absent on success.
std::optional<std::string> openApp(Platform& os, const std::string& id, const std::string& name,
                                   bool background);

}  // namespace deskhand::apps
