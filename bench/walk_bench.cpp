// The agent's own cost per node of the "elements" and "find" walks over generated simulated
// trees, beside the simulated desktop's own cost for the same calls.
//
// Each walk is timed twice: as the agent runs it, and as a replay of exactly the accessibility
// calls that walk made, straight into the simulated desktop. The difference is ours.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/agent.h"
#include "platform/sim/sim_desktop.h"
#include "reading/reading.h"

namespace deskhand {
namespace {

using Json = nlohmann::json;
using platform::Element;
using platform::Value;

constexpr Pid kPid = 42;
constexpr int kBranching = 8;
// Big enough that no walk ends on its limit: every bench walk ends on its node bound or on an
// exhausted queue.
constexpr std::int64_t kNoLimit = 1'000'000'000;

// Node i of a heap-shaped tree: its children are kBranching * i + 1 ... A mix of what windows
// hold: containers, buttons, texts, fields and check boxes, all with a place on screen.
Json treeNode(int i, int count) {
  Json attrs = {{"AXPosition", {{"point", {i % 1000, i / 1000}}}},
                {"AXSize", {{"size", {60, 20}}}}};
  const std::string n = std::to_string(i);
  switch (i % 5) {
    case 0:
      attrs["AXRole"] = i == 0 ? "AXWindow" : "AXGroup";
      attrs["AXTitle"] = i == 0 ? "Window" : "";
      break;
    case 1:
      attrs["AXRole"] = "AXButton";
      attrs["AXTitle"] = "Button " + n;
      break;
    case 2:
      attrs["AXRole"] = "AXStaticText";
      attrs["AXValue"] = "Some text " + n;
      break;
    case 3:
      attrs["AXRole"] = "AXTextField";
      attrs["AXTitle"] = "Field " + n;
      attrs["AXValue"] = "typed " + n;
      attrs["AXPlaceholderValue"] = "Type here";
      break;
    default:
      attrs["AXRole"] = "AXCheckBox";
      attrs["AXDescription"] = "Check " + n;
      attrs["AXEnabled"] = false;
      break;
  }
  Json children = Json::array();
  for (int c = kBranching * i + 1; c <= kBranching * i + kBranching && c < count; ++c) {
    children.push_back(treeNode(c, count));
  }
  Json node = {{"attrs", std::move(attrs)}, {"children", std::move(children)}};
  if (i == 0) node["ref"] = "w";
  return node;
}

std::string treeDesktop(int count) {
  const Json app = {{"pid", kPid},
                    {"id", "com.example.big"},
                    {"name", "Big"},
                    {"ax",
                     {{"attrs",
                       {{"AXRole", "AXApplication"},
                        {"AXFocusedWindow", {{"ref", "w"}}},
                        {"AXWindows", {{{"ref", "w"}}}}}},
                      {"children", {treeNode(0, count)}}}}};
  return Json({{"frontmost", kPid}, {"axReadMs", 0}, {"apps", {app}}}).dump();
}

// Forwards to the simulated desktop, recording every call so that it can be replayed, and
// counting the nodes a walk takes (each reads "AXRole" once).
class RecordingAccessibility final : public platform::Accessibility {
 public:
  explicit RecordingAccessibility(platform::Accessibility& sim) : sim_(sim) {}

  std::vector<std::function<void()>> calls;
  std::int64_t nodes = 0;

  Element application(Pid pid) override {
    calls.push_back([this, pid] { benchmark::DoNotOptimize(sim_.application(pid)); });
    return sim_.application(pid);
  }
  Element systemWide() override { return sim_.systemWide(); }
  void setMessagingTimeout(const Element& e, float s) override {
    calls.push_back([this, e, s] { sim_.setMessagingTimeout(e, s); });
    sim_.setMessagingTimeout(e, s);
  }
  Value copyAttribute(const Element& e, std::string_view name) override {
    if (name == "AXRole") ++nodes;
    calls.push_back([this, e, name] { benchmark::DoNotOptimize(sim_.copyAttribute(e, name)); });
    return sim_.copyAttribute(e, name);
  }
  std::vector<Value> copyAttributes(const Element& e,
                                    std::span<const std::string_view> names) override {
    for (std::string_view name : names) nodes += name == "AXRole" ? 1 : 0;
    std::vector<std::string_view> kept(names.begin(), names.end());
    calls.push_back([this, e, kept] { benchmark::DoNotOptimize(sim_.copyAttributes(e, kept)); });
    return sim_.copyAttributes(e, names);
  }
  int setAttribute(const Element& e, std::string_view name, bool value) override {
    calls.push_back([this, e, name, value] { sim_.setAttribute(e, name, value); });
    return sim_.setAttribute(e, name, value);
  }
  int performAction(const Element& e, std::string_view action) override {
    return sim_.performAction(e, action);
  }
  std::optional<std::vector<std::string>> actionNames(const Element& e) override {
    return sim_.actionNames(e);
  }
  Element elementAtPosition(const Element& root, float x, float y) override {
    return sim_.elementAtPosition(root, x, y);
  }
  std::optional<Pid> pidOf(const Element& e) override { return sim_.pidOf(e); }
  bool equal(const Element& a, const Element& b) override {
    calls.push_back([this, a, b] { benchmark::DoNotOptimize(sim_.equal(a, b)); });
    return sim_.equal(a, b);
  }
  bool trusted() override { return sim_.trusted(); }
  bool trustedWithPrompt() override { return sim_.trustedWithPrompt(); }

 private:
  platform::Accessibility& sim_;
};

// Forwards to the simulated clock, recording every reading so that it can be replayed: the
// walks read the clock before each node, and that reading is the OS's cost, not ours.
class RecordingClock final : public platform::Clock {
 public:
  RecordingClock(platform::Clock& sim, std::vector<std::function<void()>>& calls)
      : sim_(sim), calls_(calls) {}

  double nowSeconds() override {
    calls_.push_back([this] { benchmark::DoNotOptimize(sim_.nowSeconds()); });
    return sim_.nowSeconds();
  }
  void sleepMs(std::uint32_t ms) override {
    calls_.push_back([this, ms] { sim_.sleepMs(ms); });
    sim_.sleepMs(ms);
  }

 private:
  platform::Clock& sim_;
  std::vector<std::function<void()>>& calls_;
};

// A walk and the writing of its records as the reply's "els" text.
using Walk = std::function<std::string(Platform&)>;

std::string written(const std::vector<reading::Record>& records) {
  std::string els;
  reading::appendJson(els, records);
  return els;
}

double threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Kept out of line under these names so that scripts/walk-instructions can count the
// instructions of each alone under callgrind.
[[gnu::noinline]] void timedWalk(const Walk& walk, Platform& os) {
  benchmark::DoNotOptimize(walk(os));
}

[[gnu::noinline]] void replayedCalls(const std::vector<std::function<void()>>& calls) {
  for (const auto& call : calls) call();
}

// Times the walk per node taken ("ns_per_node"), then the replay of the calls it made into the
// simulated desktop ("sim_ns_per_node"); the difference is the agent's own cost
// ("own_ns_per_node"). Both are measured in CPU time of this thread, so that a busy machine
// counts alike.
void runWalk(benchmark::State& state, const Walk& walk) {
  const int count = static_cast<int>(state.range(0));
  std::string error;
  const auto desktop = sim::SimDesktop::load(treeDesktop(count), "", error);
  if (desktop == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  Platform os = desktop->platform();
  app::prepare(os);

  RecordingAccessibility recorder(os.ax);
  RecordingClock clock(os.clock, recorder.calls);
  Platform recorded{recorder,  os.events, os.workspace, os.pasteboard, os.windows,
                    os.screen, os.owner,  clock,        os.mainLoop,   os.changes};
  walk(recorded);
  const auto nodes = static_cast<double>(recorder.nodes);

  const double walkStart = threadCpuNs();
  for (auto _ : state) timedWalk(walk, os);
  const double walkNs = (threadCpuNs() - walkStart) / static_cast<double>(state.iterations());

  // The replay runs outside the timed loop, so that the benchmark's own time column is the
  // plain walk's.
  constexpr int kReplays = 20;
  const double replayStart = threadCpuNs();
  for (int r = 0; r < kReplays; ++r) replayedCalls(recorder.calls);
  const double replayNs = (threadCpuNs() - replayStart) / kReplays;

  state.counters["nodes"] = nodes;
  state.counters["replays"] = kReplays;
  state.counters["ns_per_node"] = walkNs / nodes;
  state.counters["sim_ns_per_node"] = replayNs / nodes;
  state.counters["own_ns_per_node"] = (walkNs - replayNs) / nodes;
}

void elementsWalk(benchmark::State& state) {
  runWalk(state, [](Platform& os) { return written(reading::elements(os, kPid, kNoLimit)); });
}

// A query that few elements hold ("Field 1...", one text field in about 45).
void findWalk(benchmark::State& state) {
  runWalk(state, [](Platform& os) {
    return written(reading::findElements(os, kPid, "field 1", kNoLimit));
  });
}

// Texts, fields and check boxes hold "e": three nodes in five are hits, with their geometry and
// state read and a record built.
void findManyHitsWalk(benchmark::State& state) {
  runWalk(state,
          [](Platform& os) { return written(reading::findElements(os, kPid, "e", kNoLimit)); });
}

BENCHMARK(elementsWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(findWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(findManyHitsWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace deskhand
