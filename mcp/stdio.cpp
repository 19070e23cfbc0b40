#include <string>

#include "mcp/mcp.h"
#include "protocol/protocol.h"

namespace deskhand::mcp {

void serve(Platform& os) {
  Session session(os);
  protocol::readLines(os, [&](std::string_view line, bool endedByLineFeed) {
    // Only a carriage return that came before the line feed belongs to the terminator.
    if (endedByLineFeed && line.ends_with('\r')) line.remove_suffix(1);
    os.mainLoop.runSync([&] {
      // Text that is not valid UTF-8 goes out with U+FFFD rather than not at all.
      if (const auto message = session.receive(line)) {
        protocol::writeLine(os, message->dump(-1, ' ', false, Json::error_handler_t::replace));
      }
    });
  });
}

}  // namespace deskhand::mcp
