#import <AppKit/AppKit.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "platform/mac/cf_values.h"
#include "platform/mac/ns_strings.h"
#include "platform/mac/services.h"

namespace deskhand::platform::mac {

namespace {

RunningApp recordOf(NSRunningApplication* app) {
  RunningApp r;
  r.pid = app.processIdentifier;
  r.bundleId = stringOf(app.bundleIdentifier);
  r.name = stringOf(app.localizedName);
  r.policy = static_cast<ActivationPolicy>(app.activationPolicy);
  if (app.bundleURL != nil) r.bundleUrl = stringOf(app.bundleURL.path);
  return r;
}

std::optional<std::string> infoString(NSBundle* bundle, NSString* key) {
  id value = [bundle objectForInfoDictionaryKey:key];
  if (![value isKindOfClass:[NSString class]]) return std::nullopt;
  return stringOf(value);
}

// The application comes forward a moment after it is asked to.
constexpr int kFrontChecks = 10;
constexpr useconds_t kFrontCheckPauseUs = 50'000;

// What the application itself says of being frontmost; absent when it cannot be asked (without
// Accessibility, for one).
std::optional<bool> saysFrontmost(AXUIElementRef app, CFStringRef frontmost) {
  CfOwned<CFTypeRef> value;
  if (AXUIElementCopyAttributeValue(app, frontmost, value.out()) != kAXErrorSuccess ||
      value.get() == nullptr || CFGetTypeID(value.get()) != CFBooleanGetTypeID()) {
    return std::nullopt;
  }
  return CFBooleanGetValue(static_cast<CFBooleanRef>(value.get())) != 0;
}

}  // namespace

MacWorkspace::MacWorkspace(OwedCompletions& owed) : owed_(owed) {}

std::optional<RunningApp> MacWorkspace::frontmost() {
  @autoreleasepool {
    NSRunningApplication* app = NSWorkspace.sharedWorkspace.frontmostApplication;
    if (app == nil) return std::nullopt;
    return recordOf(app);
  }
}

std::vector<RunningApp> MacWorkspace::running() {
  @autoreleasepool {
    std::vector<RunningApp> out;
    for (NSRunningApplication* app in NSWorkspace.sharedWorkspace.runningApplications) {
      out.push_back(recordOf(app));
    }
    return out;
  }
}

std::optional<RunningApp> MacWorkspace::byPid(Pid pid) {
  @autoreleasepool {
    NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
    if (app == nil) return std::nullopt;
    return recordOf(app);
  }
}

std::optional<std::string> MacWorkspace::urlForBundleIdentifier(std::string_view identifier) {
  @autoreleasepool {
    NSString* name = nsString(identifier);
    if (name == nil) return std::nullopt;
    NSURL* url = [NSWorkspace.sharedWorkspace URLForApplicationWithBundleIdentifier:name];
    if (url == nil) return std::nullopt;
    return stringOf(url.path);
  }
}

std::optional<std::vector<std::string>> MacWorkspace::listFolder(std::string_view path) {
  @autoreleasepool {
    NSString* folder = nsString(path);
    if (folder == nil) return std::nullopt;
    NSArray<NSString*>* names = [NSFileManager.defaultManager contentsOfDirectoryAtPath:folder
                                                                                  error:nil];
    if (names == nil) return std::nullopt;
    std::vector<std::string> out;
    for (NSString* name in names) {
      if (auto text = stringOf(name)) out.push_back(std::move(*text));
    }
    return out;
  }
}

std::optional<BundleInfo> MacWorkspace::bundle(std::string_view path) {
  @autoreleasepool {
    NSString* folder = nsString(path);
    NSBundle* bundle = folder != nil ? [[NSBundle alloc] initWithPath:folder] : nil;
    if (bundle == nil) return std::nullopt;
    BundleInfo info;
    info.identifier = stringOf(bundle.bundleIdentifier);
    info.displayName = infoString(bundle, @"CFBundleDisplayName");
    info.name = infoString(bundle, @"CFBundleName");
    return info;
  }
}

std::string MacWorkspace::homeFolder() {
  @autoreleasepool {
    return stringOf(NSHomeDirectory()).value_or("");
  }
}

bool MacWorkspace::fileExists(std::string_view path) {
  @autoreleasepool {
    NSString* file = nsString(path);
    return file != nil && [NSFileManager.defaultManager fileExistsAtPath:file];
  }
}

bool MacWorkspace::openApplication(std::string_view bundleUrl, bool activates,
                                   OpenCompletion completion) {
  @autoreleasepool {
    owed_.add();
    OwedCompletions* owed = &owed_;
    NSString* path = nsString(bundleUrl);
    if (path == nil) {
      // NSURL refuses a nil path by raising; the completion still comes, as the OS's would.
      try {
        std::thread([owed, completion = std::move(completion)] {
          completion("the bundle path is not valid UTF-8");
          owed->settle();
        }).detach();
      } catch (const std::system_error&) {
        owed->settle();
        return false;
      }
      return true;
    }
    NSWorkspaceOpenConfiguration* configuration = [NSWorkspaceOpenConfiguration configuration];
    configuration.activates = activates;
    // The system owns the threads that run its completion handlers.
    [NSWorkspace.sharedWorkspace
        openApplicationAtURL:[NSURL fileURLWithPath:path]
               configuration:configuration
           completionHandler:^(NSRunningApplication*, NSError* error) {
             @autoreleasepool {
               completion(error != nil ? stringOf(error.localizedDescription).value_or("")
                                       : std::optional<std::string>());
             }
             owed->settle();
           }];
    return true;
  }
}

bool MacWorkspace::activate(Pid pid, unsigned options) {
  @autoreleasepool {
    NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
    if (app == nil) return false;
    [app activateWithOptions:options];
    // Before macOS 14 that activates only while no application is active, which is hardly ever
    // the case; from 14 on it is a request the system may ignore. Setting the application
    // element's frontmost attribute brings it forward.
    CfOwned<AXUIElementRef> element(AXUIElementCreateApplication(pid));
    const CfOwned<CFStringRef> frontmost = toCfString("AXFrontmost");
    AXUIElementSetAttributeValue(element.get(), frontmost.get(), kCFBooleanTrue);
    for (int check = 0; check < kFrontChecks; ++check) {
      const std::optional<bool> front = saysFrontmost(element.get(), frontmost.get());
      if (front.value_or(true)) return true;
      usleep(kFrontCheckPauseUs);
    }
    return false;
  }
}

}  // namespace deskhand::platform::mac
