// The request channel: the line reader, the reply writer and the dispatcher.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace deskhand::protocol {

using Json = nlohmann::json;

// One reply for one request; never fails.
Json handle(Platform& os, const Json& request);

// The request object a line holds; absent when the line is to be dropped (not a JSON object).
std::optional<Json> parseRequest(std::string_view line);
// Handles one request on the calling thread and writes its reply with the "id" echoed.
void serveRequest(Platform& os, const Json& request);
// Writes one reply as a compact JSON line and flushes it.
void reply(const Json& object);
// The reader: reads standard input line by line, hands each request to the main thread and
// waits for its reply; ends the process with status 0 at the end of input.
void readRequests(Platform& os);

}  // namespace deskhand::protocol
