// deskhand-sim DESKTOP.json JOURNAL.jsonl [ARGS...]: the agent, unchanged, over a simulated
// desktop; ARGS are the agent's own arguments.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/agent.h"
#include "platform/sim/sim_desktop.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: deskhand-sim DESKTOP.json JOURNAL.jsonl [ARGS...]\n");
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
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 3, argv + argc);
  deskhand::Platform os = desktop->platform();
  return deskhand::app::run(os, static_cast<int>(args.size()), args.data());
}
