#include "platform/sim/sim_desktop.h"

#include "platform/sim/services.h"

namespace deskhand::sim {

namespace {

class LoadedDesktop final : public SimDesktop {
 public:
  LoadedDesktop(std::unique_ptr<Desktop> desktop, std::unique_ptr<Journal> journal)
      : state_(std::move(desktop), std::move(journal)) {}

  Platform platform() override {
    return Platform{ax_,     events_, workspace_, pasteboard_, windows_,
                    screen_, owner_,  clock_,     mainLoop_,   changes_};
  }
  std::vector<nlohmann::json> journal() const override { return state_.journal().entries(); }

 private:
  State state_;
  SimAccessibility ax_{state_};
  SimEvents events_{state_};
  SimWorkspace workspace_{state_};
  SimPasteboard pasteboard_{state_};
  SimWindows windows_{state_};
  SimScreen screen_{state_};
  SimOwner owner_{state_};
  SimClock clock_{state_};
  SimMainLoop mainLoop_{state_};
  SimChanges changes_{state_};
};

// Whether the text opens more than limit containers inside one another below the top level. A
// scan of the text rather than a check while parsing: the parser's callbacks cost time
// proportional to the array around each object, which makes a long array of objects quadratic.
bool nestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit + 1) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<SimDesktop> SimDesktop::load(std::string_view desktopJson,
                                             const std::string& journalPath, std::string& error) {
  // The depth is checked before anything is built: a value nested deeper than the loader walks
  // is never made, so no document can exhaust the stack of whoever copies or walks it.
  if (nestsDeeperThan(desktopJson, kMaxDesktopDepth)) {
    error =
        "desktop: nested too deeply (more than " + std::to_string(kMaxDesktopDepth) + " levels)";
    return nullptr;
  }
  Json document;
  try {
    document = Json::parse(desktopJson);
  } catch (const Json::exception& e) {  // syntax, or a number out of range
    error = std::string("desktop: not valid JSON: ") + e.what();
    return nullptr;
  }
  auto desktop = loadDesktop(document, error);
  if (desktop == nullptr) return nullptr;
  auto journal = Journal::open(journalPath, error);
  if (journal == nullptr) return nullptr;
  return std::make_unique<LoadedDesktop>(std::move(desktop), std::move(journal));
}

}  // namespace deskhand::sim
