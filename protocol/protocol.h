// The request channel: the line reader, the reply writer and the dispatcher.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "reading/reading.h"

namespace deskhand::protocol {

using Json = nlohmann::json;

// One reply: a JSON object, and for "elements" and "find" the records of its "els". Those are
// written straight from the records: a walk lists thousands, and building each as a JSON value
// only to write it would cost more than the walk itself.
struct Reply {
  Reply(Json object) : object(std::move(object)) {}
  Reply(reading::RecordsReply records)
      : object(std::move(records.object)), els(std::move(records.els)) {}
  Json object;
  std::optional<std::vector<reading::Record>> els;
};

// The reply as one JSON object, "els" included (nlohmann's conversion hook: Json j = reply).
void to_json(Json& j, const Reply& reply);

// Asked at every wake-up of a command that waits ("wait"); false ends the wait there, as when
// its time runs out.
using KeepGoing = std::function<bool()>;

// One reply for one request; never fails.
Reply handle(Platform& os, const Json& request, const KeepGoing& keepGoing = {});

// One accepted request: the object, and its "id" as the compact JSON text the controller wrote
// ("0" when it has none), so that the echo gives back every number exactly as written.
struct Request {
  Json body;
  std::string idText;
};

// The request a line holds; absent when the line is to be dropped (not a JSON object).
std::optional<Request> parseRequest(std::string_view line);
// What the reader makes of one line read from standard input: its terminator removed (a
// carriage return only when a line feed followed it), invalid UTF-8 replaced, then parsed.
std::optional<Request> requestFromLine(std::string_view line, bool endedByLineFeed);
// Handles one request on the calling thread and writes its reply with the "id" echoed.
void serveRequest(Platform& os, const Request& request);
// The reply as one compact JSON line, without the line feed, with idText as its "id" whatever
// "id" the reply holds; invalid UTF-8 in its texts is written as U+FFFD.
std::string replyLine(const Reply& reply, std::string_view idText);
// Writes one reply as a compact JSON line and flushes it, as writeLine does.
void reply(Platform& os, const Reply& reply, std::string_view idText);
// Writes one line to standard output with its line feed and flushes it. When the output is
// broken (the controller closed it), nothing can reach the controller any more: the process
// ends as at the end of input, with status 0.
void writeLine(Platform& os, std::string_view line);
// Reads standard input line by line, calling onLine on the reading thread with each line and
// whether a line feed ended it; at the end of input calls atEnd (when given) on the reading
// thread, then ends the process with status 0.
void readLines(Platform& os, const std::function<void(std::string_view, bool)>& onLine,
               const std::function<void()>& atEnd = {});
// The reader: reads standard input line by line, hands each request to the main thread and
// waits for its reply; ends the process with status 0 at the end of input.
void readRequests(Platform& os);

}  // namespace deskhand::protocol
