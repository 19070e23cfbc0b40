// Bytes as a desktop file: the loader must refuse a malformed one with a message and load any
// other; a loaded desktop then serves a round of requests that read it and act on it, with
// well-formed replies and a journal that keeps its format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/agent.h"
#include "platform/sim/sim_desktop.h"
#include "tests/fuzz/checks.h"

namespace {

using namespace deskhand;

constexpr const char* kRequests[] = {
    R"({"cmd":"perms","id":1})",
    R"({"cmd":"apps","want":["a","notes"]})",
    R"({"cmd":"front_pid"})",
    R"({"cmd":"front"})",
    R"({"cmd":"at","x":10,"y":45})",
    R"({"cmd":"at_in","x":10,"y":45,"pid":42})",
    R"({"cmd":"focused"})",
    R"({"cmd":"elements","limit":50})",
    R"({"cmd":"find","text":"o"})",
    R"({"cmd":"menu_path","path":["File"]})",
    R"({"cmd":"menu","path":["File","Save As…"]})",
    R"({"cmd":"win","pid":42})",
    R"({"cmd":"win","id":"com.example.editor"})",
    R"({"cmd":"press","pid":42,"x":12,"y":45})",
    R"({"cmd":"mouse","kind":"drag","x":-1e308,"y":3,"x2":1e308,"y2":4})",
    R"({"cmd":"key","keys":"cmd+shift+s"})",
    R"({"cmd":"type","text":"héllo"})",
    R"({"cmd":"open","name":"Notes"})",
    R"({"cmd":"open","id":"com.example.editor","background":true})",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto desktop =
      sim::SimDesktop::load(std::string_view(reinterpret_cast<const char*>(data), size), "", error);
  if (desktop == nullptr) {
    if (error.empty()) fuzz::broken("a refused desktop without a message", "");
    return 0;
  }
  Platform os = desktop->platform();
  static const bool prepared = (app::prepare(os), true);
  static_cast<void>(prepared);
  for (const char* line : kRequests) {
    const auto request = protocol::parseRequest(line);
    if (!request) fuzz::broken("a fixed request does not read", line);
    fuzz::serveAndCheck(os, *request);
  }
  fuzz::checkJournal(desktop->journal());
  return 0;
}
