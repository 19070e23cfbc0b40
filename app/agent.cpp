#include "app/agent.h"

#include <cstdio>
#include <string>
#include <thread>

#include "input/input.h"
#include "mcp/mcp.h"
#include "owner/owner.h"
#include "protocol/protocol.h"
#include "reading/reading.h"
#include "windows/windows.h"

namespace deskhand::app {

void prepare(Platform& os) {
  const platform::Element systemWide = os.ax.systemWide();
  os.ax.setMessagingTimeout(systemWide, 1.5f);
  windows::buildBrowserIds();
  reading::buildActionable();
  input::createSrc(os);
  input::buildKeys();
}

int run(Platform& os, int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  prepare(os);
  if (argc >= 2 && std::string(argv[1]) == "verify-owner") {
    const std::string reason = argc >= 3 ? argv[2] : "";
    os.mainLoop.exit(owner::verifyOwnerCli(os, reason));
  }
  std::thread([&os] { protocol::readRequests(os); }).detach();
  os.mainLoop.runForever();
  return 0;
}

int runMcp(Platform& os) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  prepare(os);
  std::thread([&os] { mcp::serve(os); }).detach();
  os.mainLoop.runForever();
  return 0;
}

}  // namespace deskhand::app
