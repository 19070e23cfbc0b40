#include <cstdio>
#include <iostream>
#include <string>

#include "mcp/mcp.h"

namespace deskhand::mcp {
namespace {

// One message per line; text that is not valid UTF-8 goes out with U+FFFD rather than not at all.
void writeMessage(const Json& message) {
  const std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void serve(Platform& os) {
  Session session(os);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!std::cin.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    os.mainLoop.runSync([&] {
      if (const auto message = session.receive(line)) writeMessage(*message);
    });
  }
  os.mainLoop.exit(0);
}

}  // namespace deskhand::mcp
