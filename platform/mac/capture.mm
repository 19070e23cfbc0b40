// Screen capture: ScreenCaptureKit's screenshot call on macOS 14 and later; before, the window
// server's list image, which is deprecated from 14 on and gone from the newest SDK, so it is
// looked up at run time instead of linked.
#include <CoreGraphics/CoreGraphics.h>
#include <ScreenCaptureKit/ScreenCaptureKit.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/mac/services.h"

namespace deskhand::platform::mac {

namespace {

// Long enough for the window server on a busy machine; a capture that takes longer has failed.
constexpr auto kCaptureTimeout = std::chrono::seconds(5);

// The main display's pixels per point in its current mode (2 on a Retina display).
double backingScale(CGDirectDisplayID display) {
  CGDisplayModeRef mode = CGDisplayCopyDisplayMode(display);
  if (mode == nullptr) return 1;
  const std::size_t points = CGDisplayModeGetWidth(mode);
  const std::size_t pixels = CGDisplayModeGetPixelWidth(mode);
  CGDisplayModeRelease(mode);
  return points > 0 && pixels > 0 ? static_cast<double>(pixels) / points : 1;
}

// Draws the image into a capture of width x height pixels (scaling it if the window server
// gave another size); false when no drawing context can be made.
bool drawInto(CGImageRef image, Capture& shot) {
  shot.pixels.assign(static_cast<std::size_t>(shot.width) * shot.height, 0);
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  // 32-bit little-endian words with the alpha byte skipped: 0x00RRGGBB, the layout of Capture.
  CGContextRef context = CGBitmapContextCreate(
      shot.pixels.data(), static_cast<std::size_t>(shot.width),
      static_cast<std::size_t>(shot.height), 8, static_cast<std::size_t>(shot.width) * 4, space,
      static_cast<CGBitmapInfo>(kCGImageAlphaNoneSkipFirst) | kCGBitmapByteOrder32Little);
  CGColorSpaceRelease(space);
  if (context == nullptr) return false;
  CGContextDrawImage(context, CGRectMake(0, 0, shot.width, shot.height), image);
  CGContextRelease(context);
  return true;
}

// What the completion handlers fill in for the thread that waits for them. Shared: after a
// time-out the completion may still come, and must then find it alive.
struct Outcome {
  explicit Outcome(Capture sized) : shot(std::move(sized)) {}
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool drawn = false;
  Capture shot;  // drawn by the completion, read once it has finished

  void finish(bool ok) {
    std::lock_guard lock(mutex);
    drawn = ok;
    finished = true;
    done.notify_all();
  }
  // The capture once drawn; absent when it failed or took too long.
  std::optional<Capture> wait() {
    std::unique_lock lock(mutex);
    if (!done.wait_for(lock, kCaptureTimeout, [this] { return finished; }) || !drawn) {
      return std::nullopt;
    }
    return std::move(shot);
  }
};

__attribute__((availability(macos, introduced = 14.0))) std::optional<Capture> screenshot(
    CGDirectDisplayID displayId, CGRect within, Capture sized) {
  auto outcome = std::make_shared<Outcome>(std::move(sized));
  Capture* target = &outcome->shot;
  [SCShareableContent
      getShareableContentWithCompletionHandler:^(SCShareableContent* content, NSError* error) {
        SCDisplay* display = nil;
        for (SCDisplay* candidate in content.displays) {
          if (candidate.displayID == displayId) display = candidate;
        }
        if (error != nil || display == nil) {
          outcome->finish(false);
          return;
        }
        SCContentFilter* filter = [[SCContentFilter alloc] initWithDisplay:display
                                                          excludingWindows:@[]];
        SCStreamConfiguration* configuration = [[SCStreamConfiguration alloc] init];
        configuration.sourceRect = within;
        configuration.width = static_cast<std::size_t>(target->width);
        configuration.height = static_cast<std::size_t>(target->height);
        configuration.showsCursor = NO;
        [SCScreenshotManager captureImageWithFilter:filter
                                      configuration:configuration
                                  completionHandler:^(CGImageRef image, NSError* captureError) {
                                    outcome->finish(captureError == nil && image != nullptr &&
                                                    drawInto(image, *target));
                                  }];
      }];
  // The completions run on a queue of ScreenCaptureKit's own, never on this thread.
  return outcome->wait();
}

// The window server's list image of a rectangle (global points), as macOS 11 to 13 offer it.
using ListImage = CGImageRef (*)(CGRect, CGWindowListOption, CGWindowID, CGWindowImageOption);

std::optional<Capture> listImage(CGRect rect, Capture shot) {
  static const auto create =
      reinterpret_cast<ListImage>(dlsym(RTLD_DEFAULT, "CGWindowListCreateImage"));
  if (create == nullptr) return std::nullopt;
  CGImageRef image =
      create(rect, kCGWindowListOptionOnScreenOnly, kCGNullWindowID, kCGWindowImageDefault);
  if (image == nullptr) return std::nullopt;
  const bool drawn = drawInto(image, shot);
  CGImageRelease(image);
  if (!drawn) return std::nullopt;
  return shot;
}

}  // namespace

Rect MacScreen::mainDisplay() {
  const CGRect bounds = CGDisplayBounds(CGMainDisplayID());
  return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

std::optional<Capture> MacScreen::capture(const Rect& points) {
  // Without the permission the calls below would show the system's prompt.
  if (!CGPreflightScreenCaptureAccess()) return std::nullopt;
  const CGDirectDisplayID display = CGMainDisplayID();
  Capture shot;
  shot.scale = backingScale(display);
  shot.width = static_cast<int>(std::lround(points.w * shot.scale));
  shot.height = static_cast<int>(std::lround(points.h * shot.scale));
  if (shot.width <= 0 || shot.height <= 0) return std::nullopt;
  if (@available(macOS 14.0, *)) {
    // The source rectangle is in the display's own points.
    const CGRect bounds = CGDisplayBounds(display);
    return screenshot(
        display,
        CGRectMake(points.x - bounds.origin.x, points.y - bounds.origin.y, points.w, points.h),
        std::move(shot));
  }
  return listImage(CGRectMake(points.x, points.y, points.w, points.h), std::move(shot));
}

}  // namespace deskhand::platform::mac
