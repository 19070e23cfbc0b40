// Runs a built binary as a child process with pipes on its standard streams, so tests can
// speak to it the way a controller does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskhand::testing {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void write(std::string_view bytes);
  void closeStdin();
  // Closes our end of the child's standard output, as a controller that went away does.
  void closeOutput();
  void signal(int number);
  // The next line of standard output without its line feed; absent at end of output or when
  // nothing complete arrives in time.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything left on standard output until the child closes it.
  std::string readRest(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The exit status; absent when the child is still running after the timeout (or was killed).
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Standard error, read after the child has ended.
  std::string errorText();

 private:
  bool fill(int fd, std::string& buffer, std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outBuffer_;
  std::string errBuffer_;
  std::optional<int> status_;
};

// A file in a fresh temporary folder holding content, left for the system to clean up.
std::string writeTempFile(std::string_view name, std::string_view content);
// A path in a fresh temporary folder that does not exist yet.
std::string tempPath(std::string_view name);

}  // namespace deskhand::testing
