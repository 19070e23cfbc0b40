// "shot" on X: a 1920 x 1080 screen captured through shared memory (and the plain request for
// comparison), then scaled, marked and encoded. Run inside scripts/headless-desktop --demo, whose
// screen is 1920 x 1080 with gtk3-widget-factory on it; without a display every case is skipped.
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pictures/compose.h"
#include "platform/linux/x11/capture.h"

namespace deskhand {
namespace {

using platform::linux_desktop::X11Display;
using platform::linux_desktop::X11Screen;

X11Display* display() {
  static const std::unique_ptr<X11Display> opened = X11Display::open();
  return opened.get();
}

// One screen for every capture, as the agent has: its shared memory is made once.
std::optional<platform::Capture> captureScreen() {
  static X11Screen screen(display());
  return screen.capture(screen.mainDisplay());
}

// Elements in rows and columns, as a dense window lists them.
std::vector<pictures::Mark> hundredMarks() {
  std::vector<pictures::Mark> marks;
  for (int i = 0; i < 100; ++i) {
    marks.push_back({{40.0 + (i % 10) * 180, 60.0 + (i / 10) * 100, 150, 28}, i + 1});
  }
  return marks;
}

void BM_Capture(benchmark::State& state) {
  if (display() == nullptr) return state.SkipWithError("no X display");
  for (auto _ : state) benchmark::DoNotOptimize(captureScreen());
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);

// The plain request, for comparison: what a server without shared memory costs.
void BM_CapturePlainRequest(benchmark::State& state) {
  if (display() == nullptr) return state.SkipWithError("no X display");
  ::Display* x = display()->get();
  for (auto _ : state) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, 1920, 1080, AllPlanes, ZPixmap);
    benchmark::DoNotOptimize(image);
    if (image != nullptr) XDestroyImage(image);
  }
}
BENCHMARK(BM_CapturePlainRequest)->Unit(benchmark::kMillisecond);

// Capture and JPEG: range(0) is the longest side asked for (1920 keeps every pixel; 1568, the
// default, scales), range(1) the number of marks.
void BM_CaptureAndJpeg(benchmark::State& state) {
  if (display() == nullptr) return state.SkipWithError("no X display");
  const std::vector<pictures::Mark> all = hundredMarks();
  const std::span<const pictures::Mark> marks(all.data(), static_cast<std::size_t>(state.range(1)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto shot = captureScreen();
    const auto picture = pictures::compose(*shot, {0, 0}, marks, pictures::Format::jpeg,
                                           static_cast<int>(state.range(0)));
    bytes = picture->bytes.size();
  }
  state.counters["KB"] = static_cast<double>(bytes) / 1000;
}
BENCHMARK(BM_CaptureAndJpeg)
    ->Args({1920, 0})
    ->Args({1920, 100})
    ->Args({1568, 0})
    ->Args({1568, 100})
    ->Unit(benchmark::kMillisecond);

void BM_CaptureAndPng(benchmark::State& state) {
  if (display() == nullptr) return state.SkipWithError("no X display");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto shot = captureScreen();
    bytes = pictures::compose(*shot, {0, 0}, {}, pictures::Format::png, 1920)->bytes.size();
  }
  state.counters["KB"] = static_cast<double>(bytes) / 1000;
}
BENCHMARK(BM_CaptureAndPng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace deskhand
