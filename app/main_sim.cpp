// deskhand-sim DESKTOP.json JOURNAL.jsonl [ARGS...]: the agent, unchanged, over a simulated
// desktop; ARGS are the agent's own arguments.
// deskhand-sim --mcp DESKTOP.json JOURNAL.jsonl: the MCP front over a simulated desktop.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/agent.h"
#include "platform/sim/sim_desktop.h"

int main(int argc, char** argv) {
  const bool mcp = argc >= 2 && std::string(argv[1]) == "--mcp";
  if (mcp) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: deskhand-sim DESKTOP.json JOURNAL.jsonl [ARGS...]\n"
                 "       deskhand-sim --mcp DESKTOP.json JOURNAL.jsonl\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "deskhand-sim: cannot read desktop file %s\n", argv[1]);
    return 2;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  auto desktop = deskhand::sim::SimDesktop::load(text.str(), argv[2], error);
  if (!desktop) {
    std::fprintf(stderr, "deskhand-sim: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  deskhand::Platform os = desktop->platform();
  if (mcp) return deskhand::app::runMcp(os);
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 3, argv + argc);
  return deskhand::app::run(os, static_cast<int>(args.size()), args.data());
}
