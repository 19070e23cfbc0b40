// deskhand-clipboard-keeper WINDOW: serves the clipboard contents read on standard input after
// the agent, whose window WINDOW owns the clipboard, has put them back; see clipboard_keeper.h.
// Ends as soon as another client takes the clipboard.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/x11/clipboard_keeper.h"
#include "platform/linux/x11/clipboard.h"

namespace {

using namespace deskhand::platform::linux_desktop;

std::string readInput() {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

// Answers the agent and lets go of the pipe, so that the agent reads the end of the answer.
void answer(std::string_view line) {
  [[maybe_unused]] const ssize_t n = ::write(1, line.data(), line.size());
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::close(null);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Not in the agent's session or process group: a Ctrl-C meant for the agent, or the
  // agent's terminal closing, must not end the keeper of the user's clipboard.
  ::setsid();
  // An agent killed before reading the answer must not kill the keeper with it.
  ::signal(SIGPIPE, SIG_IGN);
  char* end = nullptr;
  const unsigned long from = std::strtoul(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0') return 2;
  const auto item = parseKeeperContents(readInput());
  auto clipboard = item ? X11Clipboard::open() : nullptr;
  if (!clipboard || !clipboard->takeOver(from, *item)) {
    answer(kNotKept);
    return 0;
  }
  answer(kKept);
  clipboard->waitWhileOwned();
  return 0;
}
