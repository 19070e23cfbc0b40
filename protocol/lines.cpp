#include <cstdio>
#include <iostream>
#include <string>

#include "protocol/protocol.h"
#include "text/text.h"

namespace deskhand::protocol {

namespace {

// As deep as the platform's JSON readers go. Copying and writing a value (the "id" echo) recurse
// as deep as it is nested, so a deeper line would end the agent instead of being dropped.
constexpr int kMaxNesting = 512;

}  // namespace

std::optional<Json> parseRequest(std::string_view line) {
  bool tooDeep = false;
  const Json::parser_callback_t depthCheck = [&tooDeep](int depth, Json::parse_event_t event,
                                                        Json&) {
    // depth counts the containers already open around this one.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxNesting) {
      tooDeep = true;
    }
    return !tooDeep;
  };
  Json parsed = Json::parse(line, depthCheck, /*allow_exceptions=*/false);
  if (tooDeep || !parsed.is_object()) return std::nullopt;
  return parsed;
}

void serveRequest(Platform& os, const Json& request) {
  Json answer = handle(os, request);
  const auto id = request.find("id");
  answer["id"] = id != request.end() ? *id : Json(0);
  reply(answer);
}

void reply(const Json& object) {
  // Invalid UTF-8 in a reply (a title read from another application, say) is written as U+FFFD
  // rather than failing the write: the controller waits for one reply per request.
  const std::string line = object.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void readRequests(Platform& os) {
  std::string line;
  while (std::getline(std::cin, line)) {
    // Only a carriage return that came before the line feed belongs to the terminator.
    if (!std::cin.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    const auto request = parseRequest(text::validUtf8(line));
    if (!request) continue;
    os.mainLoop.runSync([&] { serveRequest(os, *request); });
  }
  os.mainLoop.exit(0);
}

}  // namespace deskhand::protocol
