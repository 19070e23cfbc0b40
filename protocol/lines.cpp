#include <cstdio>
#include <iostream>
#include <string>

#include "protocol/id_text.h"
#include "protocol/protocol.h"
#include "text/text.h"

namespace deskhand::protocol {

namespace {

// As deep as the platform's JSON readers go. Copying and writing a value (the "id" echo) recurse
// as deep as it is nested, so a deeper line would end the agent instead of being dropped.
constexpr int kMaxNesting = 512;

std::string dumped(const Json& value) {
  // Invalid UTF-8 in a reply (a title read from another application, say) is written as U+FFFD
  // rather than failing the write: the controller waits for one reply per request.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::optional<Request> parseRequest(std::string_view line) {
  // The JSON reader takes a NUL for the end of its input and would accept the object before it;
  // a NUL is never valid JSON, so the whole line is not.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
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
  return Request{std::move(parsed), idText(line).value_or("0")};
}

std::optional<Request> requestFromLine(std::string_view line, bool endedByLineFeed) {
  // Only a carriage return that came before the line feed belongs to the terminator.
  if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
  return parseRequest(text::validUtf8(line));
}

void to_json(Json& j, const Reply& reply) {
  j = reply.object;
  if (reply.els) j["els"] = *reply.els;
}

void serveRequest(Platform& os, const Request& request) {
  reply(os, handle(os, request.body), request.idText);
}

std::string replyLine(const Reply& reply, std::string_view idText) {
  // The keys come sorted, as a dump writes them; "els" (written straight from its records) and
  // "id" (the text the controller wrote) go in at their places among them.
  std::string line = "{";
  bool elsWritten = !reply.els.has_value();
  bool idWritten = false;
  const auto separate = [&] {
    if (line.size() > 1) line += ',';
  };
  const auto writeOwnKeysBefore = [&](std::optional<std::string_view> next) {
    if (!elsWritten && (!next || *next > "els")) {
      separate();
      line += "\"els\":";
      reading::appendJson(line, *reply.els);
      elsWritten = true;
    }
    if (!idWritten && (!next || *next > "id")) {
      separate();
      line += "\"id\":";
      line += idText;
      idWritten = true;
    }
  };
  for (const auto& [key, value] : reply.object.items()) {
    if ((key == "els" && reply.els) || key == "id") continue;
    writeOwnKeysBefore(key);
    separate();
    line += dumped(Json(key));
    line += ':';
    line += dumped(value);
  }
  writeOwnKeysBefore(std::nullopt);
  line += '}';
  return line;
}

void writeLine(Platform& os, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Status 0, not the SIGPIPE death a write to a closed pipe brings by default: a controller
  // that closed our output has ended the conversation from its side, as closing our input
  // does, and the agent ends as orderly as then (the clipboard handed over); a signal status
  // would read as a crash to whoever supervises the controller.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) os.mainLoop.exit(0);
}

void reply(Platform& os, const Reply& answer, std::string_view idText) {
  writeLine(os, replyLine(answer, idText));
}

void readLines(Platform& os, const std::function<void(std::string_view, bool)>& onLine,
               const std::function<void()>& atEnd) {
  std::string line;
  while (std::getline(std::cin, line)) onLine(line, !std::cin.eof());
  if (atEnd) atEnd();
  os.mainLoop.exit(0);
}

void readRequests(Platform& os) {
  readLines(os, [&os](std::string_view line, bool endedByLineFeed) {
    const auto request = requestFromLine(line, endedByLineFeed);
    if (request) os.mainLoop.runSync([&] { serveRequest(os, *request); });
  });
}

}  // namespace deskhand::protocol
