// deskhand-clipboard-keeper FROM: serves the clipboard contents read on standard input after the
// agent has put them there; FROM is the agent's X window in decimal, "wayland" or "mutter". See
// clipboard_keeper.h. Ends as soon as another client takes the clipboard.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/clipboard_keeper.h"
#include "platform/linux/wayland/clipboard.h"
#include "platform/linux/wayland/connection.h"
#include "platform/linux/wayland/mutter_clipboard.h"
#include "platform/linux/x11/clipboard.h"

namespace {

using namespace deskhand::platform::linux_desktop;
using deskhand::platform::PasteboardItem;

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

// Takes the clipboard over with item, says whether it could, and serves it while it stays ours.
template <typename Clipboard>
int keepWith(Clipboard* clipboard, const PasteboardItem& item) {
  if (clipboard == nullptr || !clipboard->takeOver(item)) {
    answer(kNotKept);
    return 0;
  }
  answer(kKept);
  clipboard->waitWhileOwned();
  return 0;
}

int keepOnWayland(const PasteboardItem& item) {
  auto connection = WaylandConnection::open();
  auto clipboard = connection ? WaylandClipboard::open(*connection) : nullptr;
  return keepWith(clipboard.get(), item);
}

int keepOnMutter(const PasteboardItem& item) {
  auto session = MutterSession::open();
  auto clipboard = session ? MutterClipboard::open(*session) : nullptr;
  return keepWith(clipboard.get(), item);
}

int keepOnX11(unsigned long from, const PasteboardItem& item) {
  auto clipboard = X11Clipboard::open();
  if (!clipboard || !clipboard->takeOver(from, item)) {
    answer(kNotKept);
    return 0;
  }
  answer(kKept);
  clipboard->waitWhileOwned();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Not in the agent's session or process group: a Ctrl-C meant for the agent, or the
  // agent's terminal closing, must not end the keeper of the user's clipboard.
  ::setsid();
  // An agent killed before reading the answer must not kill the keeper with it.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string_view from = argv[1];
  unsigned long window = 0;
  if (from != kKeeperForWayland && from != kKeeperForMutter) {
    char* end = nullptr;
    window = std::strtoul(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0') return 2;
  }
  const auto item = parseKeeperContents(readInput());
  if (!item) {
    answer(kNotKept);
    return 0;
  }
  if (from == kKeeperForWayland) return keepOnWayland(*item);
  if (from == kKeeperForMutter) return keepOnMutter(*item);
  return keepOnX11(window, *item);
}
