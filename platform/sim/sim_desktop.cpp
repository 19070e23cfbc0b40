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

}  // namespace

std::unique_ptr<SimDesktop> SimDesktop::load(std::string_view desktopJson,
                                             const std::string& journalPath, std::string& error) {
  bool tooDeep = false;
  // The depth is limited while reading: a value nested deeper than the loader walks is never
  // built, so no document can exhaust the stack of whoever copies or walks it.
  const Json::parser_callback_t depthCheck = [&tooDeep](int depth, Json::parse_event_t event,
                                                        Json&) {
    // depth counts the containers already open around this one.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth > kMaxDesktopDepth) {
      tooDeep = true;
    }
    return !tooDeep;
  };
  Json document;
  try {
    document = Json::parse(desktopJson, depthCheck);
  } catch (const Json::exception& e) {  // syntax, or a number out of range
    error = std::string("desktop: not valid JSON: ") + e.what();
    return nullptr;
  }
  if (tooDeep) {
    error =
        "desktop: nested too deeply (more than " + std::to_string(kMaxDesktopDepth) + " levels)";
    return nullptr;
  }
  auto desktop = loadDesktop(document, error);
  if (desktop == nullptr) return nullptr;
  auto journal = Journal::open(journalPath, error);
  if (journal == nullptr) return nullptr;
  return std::make_unique<LoadedDesktop>(std::move(desktop), std::move(journal));
}

}  // namespace deskhand::sim
