/*
 * Forks and executes a program with pipes on its three standard streams, then lets a test feed its
 * input, read its output under a deadline and collect its exit code. Both output streams are read
 * through fill, which appends to the stream's own buffer; readLine and readRest share outBuffer_,
 * so bytes that arrive after one line are kept for the next call. wait reaps the child once and
 * records the result in status_, which signal and the destructor check so that they never signal a
 * pid already reaped.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace deskhand::testing {

namespace {

// Resetting to -1 makes a second close harmless: after closeStdin the destructor skips in_ rather
// than closing a number that may since have been reused.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string freshFolder() {
  char pattern[] = "/tmp/deskhand-test-XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  if (dir == nullptr) throw std::runtime_error("mkdtemp failed");
  return dir;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    // As a controller starts it, whatever the shell that started the tests ignores.
    for (int number : {SIGINT, SIGHUP, SIGTERM}) ::signal(number, SIG_DFL);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child has to drop its copy of in[1] above all, or its own standard input would never
    // reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  // A child that ends early must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  closeFd(in_);
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  closeFd(out_);
  closeFd(err_);
}

void ChildProcess::write(std::string_view bytes) {
  // A pipe may take only part of the bytes, so the loop goes on with the remainder.
  while (!bytes.empty()) {
    const ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A child that has gone shows up here as a failed write; the remaining bytes are dropped
    // without an error.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ChildProcess::closeStdin() { closeFd(in_); }

void ChildProcess::closeOutput() { closeFd(out_); }

void ChildProcess::signal(int number) {
  if (!status_) ::kill(pid_, number);
}

// Makes one poll and at most one read. False stands alike for a closed descriptor, a timeout, end
// of output and an error.
bool ChildProcess::fill(int fd, std::string& buffer, std::chrono::milliseconds timeout) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  // Fixing the deadline up front keeps a child that trickles bytes from extending the wait with
  // each read.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto newline = outBuffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = outBuffer_.substr(0, newline);
      // With "a\nb" buffered, this call returns "a" and leaves "b" as the start of the next line.
      outBuffer_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !fill(out_, outBuffer_, left)) return std::nullopt;
  }
}

std::string ChildProcess::readRest(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !fill(out_, outBuffer_, left)) break;
  }
  return std::exchange(outBuffer_, std::string());
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // Death by signal is reported as 128 plus the signal number, so SIGKILL (9) gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    // Checked after waitpid, so even a zero timeout looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

std::string ChildProcess::errorText() {
  // The two seconds bound each read, not the whole loop, which ends at end of file or after that
  // long without output.
  while (fill(err_, errBuffer_, std::chrono::milliseconds(2000))) {
  }
  return errBuffer_;
}

std::string writeTempFile(std::string_view name, std::string_view content) {
  const std::string path = freshFolder() + "/" + std::string(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string tempPath(std::string_view name) { return freshFolder() + "/" + std::string(name); }

}  // namespace deskhand::testing
