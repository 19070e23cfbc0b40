#include "tests/live/live_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace deskhand::live {

namespace {
bool variableSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
}  // namespace

bool desktopPresent() {
  return (variableSet("DISPLAY") || variableSet("WAYLAND_DISPLAY")) &&
         variableSet("DBUS_SESSION_BUS_ADDRESS");
}

bool waylandSession() { return variableSet("WAYLAND_DISPLAY"); }

bool gnomeSession() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return waylandSession() && desktop != nullptr && std::string_view(desktop) == "GNOME";
}

Agent::Agent() : process_(DESKHAND_BINARY, {}) {}

namespace {
// Sets the variables for the life of the object; the agent started meanwhile inherits them.
class ExtraEnvironment {
 public:
  explicit ExtraEnvironment(const std::vector<std::string>& variables) {
    for (const std::string& variable : variables) {
      const auto equals = variable.find('=');
      names_.push_back(variable.substr(0, equals));
      ::setenv(names_.back().c_str(), variable.substr(equals + 1).c_str(), 1);
    }
  }
  ~ExtraEnvironment() {
    for (const std::string& name : names_) ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::string> names_;
};
}  // namespace

// The variables are set while the child is started, and only then.
Agent::Agent(const std::vector<std::string>& environment)
    : process_((ExtraEnvironment(environment), DESKHAND_BINARY), {}) {}

Json Agent::ask(Json request, std::chrono::milliseconds timeout) {
  request["id"] = nextId_++;
  process_.write(request.dump() + "\n");
  std::optional<std::string> line = process_.readLine(timeout);
  if (!line) return nullptr;
  return Json::parse(*line, nullptr, false);
}

RunningApplication::RunningApplication(const std::vector<std::string>& argv) {
  pid_ = ::fork();
  if (pid_ == 0) {
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
}

RunningApplication::~RunningApplication() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void RunningApplication::signal(int number) const { ::kill(pid_, number); }

bool waitUntilReadable(Agent& agent, pid_t pid, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    Json front = agent.ask({{"cmd", "front_pid"}});
    if (front.is_object() && front.value("pid", 0) == pid) {
      Json listed = agent.ask({{"cmd", "elements"}, {"pid", pid}});
      if (listed.is_object() && listed.contains("els") && !listed["els"].empty()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Json recordWith(const Json& els, const std::string& role, const std::string& label) {
  if (!els.is_array()) return nullptr;
  for (const Json& record : els) {
    if (record.value("role", "") == role && record.value("label", "") == label) return record;
  }
  return nullptr;
}

Json enabledRecordWith(const Json& els, const std::string& role, const std::string& label) {
  if (!els.is_array()) return nullptr;
  for (const Json& record : els) {
    if (record.value("role", "") == role && record.value("label", "") == label &&
        record.value("enabled", false)) {
      return record;
    }
  }
  return nullptr;
}

Json centre(const Json& record) {
  return {{"x", record.value("x", 0.0) + record.value("w", 0.0) / 2},
          {"y", record.value("y", 0.0) + record.value("h", 0.0) / 2}};
}

bool holds(const Json& array, const std::string& text) {
  if (!array.is_array()) return false;
  for (const Json& entry : array) {
    if (entry == text) return true;
  }
  return false;
}

Json probe(const std::vector<std::string>& args) {
  std::vector<std::string> all{DESKHAND_LIVE_PROBE};
  all.insert(all.end(), args.begin(), args.end());
  testing::ChildProcess process("/usr/bin/python3", all);
  // A probe that walks a large tree (GTK 4's widget factory) on a busy machine has been seen to
  // take 19 s; one cut off early reads as null, as if the application had shown nothing.
  std::optional<std::string> line = process.readLine(std::chrono::seconds(60));
  process.wait();
  if (!line) return nullptr;
  return Json::parse(*line, nullptr, false);
}

Json settle(const std::function<Json()>& read, const std::function<bool(const Json&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A single read can outlast the deadline on a busy machine; the verdict is the first read
  // begun after it, so that the application always has the full time to show the effect.
  for (;;) {
    const bool last = std::chrono::steady_clock::now() >= deadline;
    Json value = read();
    if (last || done(value)) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace deskhand::live
