#include "platform/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace deskhand::platform {

namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe calls here: write, and errno put back for the interrupted code.
void onSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void watchStopSignals(std::function<void(int signal)> stop) {
  ::signal(SIGPIPE, SIG_IGN);
  if (::pipe(signalPipe) != 0) return;
  // Programs the agent starts must not hold the pipe.
  for (int fd : signalPipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::thread([stop = std::move(stop)] {
    for (;;) {
      unsigned char number = 0;
      const ssize_t n = ::read(signalPipe[0], &number, 1);
      if (n == 1) {
        stop(number);
      } else if (n == 0 || errno != EINTR) {
        return;
      }
    }
  }).detach();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Reads and waits that the signal interrupts go on as before: the stop comes from the pipe.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // One the agent was started with ignored stays ignored: nohup, or a shell that starts it in
    // the background, asks for exactly that.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void endBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  // Only reached when the signal's default action does not end a process.
  std::_Exit(128 + signal);
}

}  // namespace deskhand::platform
