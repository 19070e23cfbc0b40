/*
 * Checks replies and journals for the fuzz targets and stops the process at the first broken
 * promise. serveAndCheck sends a request through handle and replyLine and reads the line back as
 * JSON; checkJournal goes through the entries it is given one by one. Both report through broken,
 * which does not return, so later checks can build on earlier ones.
 */
#include "tests/fuzz/checks.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace deskhand::fuzz {

using nlohmann::json;

void broken(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "broken promise: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

void serveAndCheck(Platform& os, const protocol::Request& request) {
  const std::string line = protocol::replyLine(protocol::handle(os, request.body), request.idText);
  // With exceptions off, unparsable text gives a discarded value, which is not an object and so
  // fails the next check.
  const json reply = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object()) broken("the reply is not one JSON object", line);
  if (line.find('\n') != std::string::npos) broken("the reply spans lines", line);

  const auto id = request.body.find("id");
  const json expectedId = id != request.body.end() ? *id : json(0);
  if (!reply.contains("id") || reply["id"] != expectedId) broken("the id is not echoed", line);
  // Parsed numbers compare by value, so 1 and 1.0 would pass the check above; the raw text is what
  // shows that the spelling was kept.
  if (line.find("\"id\":" + request.idText) == std::string::npos)
    broken("the id is not echoed in the text it was written in", line);

  if (!reply.contains("ok") || !reply["ok"].is_boolean()) broken("\"ok\" is not a boolean", line);
  const bool ok = reply["ok"].get<bool>();
  // Equal flags mean either success with an error or failure without one.
  if (ok == reply.contains("error")) broken("\"error\" is not present exactly when not ok", line);
  if (!ok && !reply["error"].is_string()) broken("\"error\" is not a string", line);
}

void checkJournal(const std::vector<json>& entries) {
  // The keys each operation promises as numbers; "flags" and "pid" may also be null.
  static const std::map<std::string, std::vector<const char*>> kNumbers = {
      {"mouse", {"type", "x", "y", "button", "clicks"}},
      {"key", {"code"}},
      {"scroll", {"dy", "dx", "x", "y"}},
      {"sleep", {"ms"}},
      {"action", {"result"}},
      {"set", {"result"}},
      {"activate", {"pid", "options"}},
  };
  for (const json& entry : entries) {
    if (!entry.is_object() || !entry.contains("t") || !entry["t"].is_number() ||
        !entry.contains("op") || !entry["op"].is_string())
      broken("a journal entry without a number \"t\" and a string \"op\"", entry.dump());
    const auto numbers = kNumbers.find(entry["op"].get<std::string>());
    // An operation not in the table needs just its "t" and "op".
    if (numbers == kNumbers.end()) continue;
    for (const char* key : numbers->second)
      if (!entry.contains(key) || !entry[key].is_number())
        broken(std::string("journal key \"") + key + "\" is not a number", entry.dump());
  }
}

std::string fuzzDesktop() {
  std::ifstream file(DESKHAND_FUZZ_DESKTOP, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace deskhand::fuzz
