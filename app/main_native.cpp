// deskhand: the agent over the desktop of the machine it runs on.
#include "app/agent.h"
#include "platform/native.h"

int main(int argc, char** argv) {
  auto backend = deskhand::platform::makeNativeBackend();
  deskhand::Platform os = backend->platform();
  return deskhand::app::run(os, argc, argv);
}
