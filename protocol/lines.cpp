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

void to_json(Json& j, const Reply& reply) {
  j = reply.object;
  if (reply.els) j["els"] = *reply.els;
}

void serveRequest(Platform& os, const Json& request) {
  Reply answer = handle(os, request);
  const auto id = request.find("id");
  answer.object["id"] = id != request.end() ? *id : Json(0);
  reply(answer);
}

std::string replyLine(const Reply& reply) {
  // Invalid UTF-8 in a reply (a title read from another application, say) is written as U+FFFD
  // rather than failing the write: the controller waits for one reply per request.
  const auto dumped = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  if (!reply.els) return dumped(reply.object);
  // The keys come sorted, as a dump writes them; "els" goes in at its place among them.
  std::string line = "{";
  bool elsWritten = false;
  const auto writeEls = [&] {
    if (line.size() > 1) line += ',';
    line += "\"els\":";
    reading::appendJson(line, *reply.els);
    elsWritten = true;
  };
  for (const auto& [key, value] : reply.object.items()) {
    if (key == "els") continue;
    if (!elsWritten && key > "els") writeEls();
    if (line.size() > 1) line += ',';
    line += dumped(key);
    line += ':';
    line += dumped(value);
  }
  if (!elsWritten) writeEls();
  line += '}';
  return line;
}

void reply(const Reply& reply) {
  const std::string line = replyLine(reply);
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
