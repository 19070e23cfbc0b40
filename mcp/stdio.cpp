#include <iostream>
#include <string>

#include "mcp/mcp.h"
#include "protocol/protocol.h"

namespace deskhand::mcp {

void serve(Platform& os) {
  Session session(os);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!std::cin.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    os.mainLoop.runSync([&] {
      if (const auto message = session.receive(line)) protocol::reply(*message);
    });
  }
  os.mainLoop.exit(0);
}

}  // namespace deskhand::mcp
