#include "platform/linux/clipboard_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <vector>

extern char** environ;

namespace deskhand::platform::linux_desktop {

namespace {

using std::chrono::milliseconds;

// Handing over megabytes through a pipe and taking the clipboard take milliseconds; a keeper
// that has not answered by then is stuck.
constexpr milliseconds kKeeperAnswer{5000};

// The keeper in lib/deskhand beside the running executable's folder (bin/ when installed, app/
// in the build folder); empty when the executable is unknown.
std::string keeperPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (self.parent_path().parent_path() / "lib" / "deskhand" / kKeeperName).string();
}

int remainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Writes all of bytes before the deadline; false when the reader went away or took too long.
bool writeAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) return false;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything read before the reader closes its end or the deadline passes.
std::string readAnswer(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string answer;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, remainingMs(deadline)) <= 0) return answer;
    char chunk[64];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answer;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
}

// Closes both ends of a pipe on leaving, whichever were not handed on.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) fd[0] = fd[1] = -1;
  }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  bool open() const { return fd[0] >= 0; }
  void close(int end) {
    ::close(fd[end]);
    fd[end] = -1;
  }
};

// Starts the keeper with its input and output on the pipes and its errors discarded: a keeper
// that outlives the agent must not hold the streams the agent's controller reads.
pid_t spawnKeeper(const std::string& path, const std::string& from, int input, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(from.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

std::string keeperContents(const PasteboardItem& item) {
  std::string bytes;
  for (const PasteboardEntry& entry : item) {
    if (!entry.data) continue;
    bytes += entry.type;
    bytes += '\n';
    bytes += std::to_string(entry.data->size());
    bytes += '\n';
    bytes += *entry.data;
  }
  return bytes;
}

std::optional<PasteboardItem> parseKeeperContents(std::string_view bytes) {
  PasteboardItem item;
  while (!bytes.empty()) {
    const std::size_t typeEnd = bytes.find('\n');
    if (typeEnd == std::string_view::npos) return std::nullopt;
    const std::size_t sizeEnd = bytes.find('\n', typeEnd + 1);
    if (sizeEnd == std::string_view::npos) return std::nullopt;
    std::size_t size = 0;
    const char* first = bytes.data() + typeEnd + 1;
    const char* last = bytes.data() + sizeEnd;
    const auto [end, error] = std::from_chars(first, last, size);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    if (bytes.size() - sizeEnd - 1 < size) return std::nullopt;
    item.push_back(
        {std::string(bytes.substr(0, typeEnd)), std::string(bytes.substr(sizeEnd + 1, size))});
    bytes.remove_prefix(sizeEnd + 1 + size);
  }
  return item;
}

bool KeeperLauncher::entrust(const std::string& from, const PasteboardItem& item) {
  const std::string path = keeperPath();
  Pipe input;
  Pipe output;
  if (path.empty() || !input.open() || !output.open()) return false;
  const pid_t pid = spawnKeeper(path, from, input.fd[0], output.fd[1]);
  input.close(0);
  output.close(1);
  if (pid < 0) return false;
  // Writes that would block wait in poll, where the deadline holds.
  ::fcntl(input.fd[1], F_SETFL, O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + kKeeperAnswer;
  const bool handed = writeAll(input.fd[1], keeperContents(item), deadline);
  input.close(1);  // the end of the contents
  const bool kept = handed && readAnswer(output.fd[0], deadline) == kKept;
  if (!kept) {
    // Whatever it answered, it is no keeper; one that answered nothing must not take the
    // clipboard later.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
  }
  // Until it is reaped its pid stays ours, so it is safe to signal.
  if (previous_ > 0 && ::waitpid(previous_, nullptr, WNOHANG) == 0) {
    ::kill(previous_, SIGKILL);
    ::waitpid(previous_, nullptr, 0);
  }
  previous_ = pid;
  return true;
}

}  // namespace deskhand::platform::linux_desktop
