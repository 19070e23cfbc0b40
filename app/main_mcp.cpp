// deskhand-mcp: the agent's commands as MCP tools over standard input and output, on the
// desktop of the machine it runs on. It takes no arguments.
#include "app/agent.h"
#include "platform/native.h"

int main() {
  auto backend = deskhand::platform::makeNativeBackend();
  deskhand::Platform os = backend->platform();
  return deskhand::app::runMcp(os);
}
