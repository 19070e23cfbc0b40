// What the fuzz targets hold every reply and journal to: the promises a controller and the
// tests outside the project rely on. A broken promise aborts with the offending text, which
// libFuzzer reports as a finding with its input.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "protocol/protocol.h"

namespace deskhand::fuzz {

// Aborts, naming what broke and the text that broke it.
[[noreturn]] void broken(std::string_view what, std::string_view text);

// Handles the request as the agent does and checks its reply line: one JSON object with the
// request's "id" in the very text it was written in (0 when it had none), a boolean "ok", and a
// string "error" exactly when "ok" is false.
void serveAndCheck(Platform& os, const protocol::Request& request);

// Checks every journal entry against the journal format: an object with a number "t", a string
// "op", and numbers wherever the format promises them.
void checkJournal(const std::vector<nlohmann::json>& entries);

// The simulated desktop the line target works on, read once from the source tree.
std::string fuzzDesktop();

}  // namespace deskhand::fuzz
