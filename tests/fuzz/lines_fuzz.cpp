// Bytes as the agent's standard input: cut into lines as the reader cuts them, each line read and
// answered as the agent does, over a small simulated desktop. Every object line must get one
// well-formed reply and every other line none; the journal must keep its format.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/agent.h"
#include "platform/sim/sim_desktop.h"
#include "tests/fuzz/checks.h"
#include "text/text.h"

namespace {

using namespace deskhand;

// Reported at exit, so that a run can tell how many lines it tried.
struct Tally {
  std::uint64_t lines = 0;
  std::uint64_t answered = 0;
  ~Tally() {
    std::fprintf(stderr, "lines fed: %llu, answered: %llu\n",
                 static_cast<unsigned long long>(lines), static_cast<unsigned long long>(answered));
  }
} tally;

// Strict JSON whose top level is an object, nested no deeper than the agent reads: what the
// reader must answer, told without the reader's own code.
bool answerable(std::string_view line, bool endedByLineFeed) {
  if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
  const std::string text = text::validUtf8(line);
  if (text.find('\0') != std::string::npos || !nlohmann::json::accept(text)) return false;
  const std::size_t first =
      text.find_first_not_of(" \t\r\n", text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
  if (text[first] != '{') return false;
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > 512) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string desktopText = fuzz::fuzzDesktop();
  std::string error;
  auto desktop = sim::SimDesktop::load(desktopText, "", error);
  if (desktop == nullptr) fuzz::broken("the fuzz desktop does not load", error);
  Platform os = desktop->platform();
  static const bool prepared = (app::prepare(os), true);
  static_cast<void>(prepared);

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const bool endedByLineFeed = end != std::string_view::npos;
    const std::string_view line = rest.substr(0, end);
    rest = endedByLineFeed ? rest.substr(end + 1) : std::string_view();
    ++tally.lines;
    const auto request = protocol::requestFromLine(line, endedByLineFeed);
    if (request.has_value() != answerable(line, endedByLineFeed))
      fuzz::broken(
          request ? "a line that is no JSON object was answered" : "a JSON object line was dropped",
          line);
    if (!request) continue;
    fuzz::serveAndCheck(os, *request);
    ++tally.answered;
  }
  fuzz::checkJournal(desktop->journal());
  return 0;
}
