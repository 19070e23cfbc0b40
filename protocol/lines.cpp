#include <cstdio>
#include <iostream>
#include <string>

#include "protocol/protocol.h"
#include "text/text.h"

namespace deskhand::protocol {

std::optional<Json> parseRequest(std::string_view line) {
  Json parsed = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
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
