#import <AppKit/AppKit.h>

#include <cstdio>

#include "platform/mac/services.h"

namespace deskhand::platform::mac {

namespace {

std::optional<std::string> stringOf(NSString* s) {
  if (s == nil) return std::nullopt;
  return std::string(s.UTF8String);
}

NSString* nsString(std::string_view s) {
  return [[NSString alloc] initWithBytes:s.data() length:s.size() encoding:NSUTF8StringEncoding];
}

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

}  // namespace

std::optional<RunningApp> MacWorkspace::frontmost() {
  NSRunningApplication* app = NSWorkspace.sharedWorkspace.frontmostApplication;
  if (app == nil) return std::nullopt;
  return recordOf(app);
}

std::vector<RunningApp> MacWorkspace::running() {
  std::vector<RunningApp> out;
  for (NSRunningApplication* app in NSWorkspace.sharedWorkspace.runningApplications) {
    out.push_back(recordOf(app));
  }
  return out;
}

std::optional<RunningApp> MacWorkspace::byPid(Pid pid) {
  NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
  if (app == nil) return std::nullopt;
  return recordOf(app);
}

std::optional<std::string> MacWorkspace::urlForBundleIdentifier(std::string_view identifier) {
  NSURL* url =
      [NSWorkspace.sharedWorkspace URLForApplicationWithBundleIdentifier:nsString(identifier)];
  if (url == nil) return std::nullopt;
  return stringOf(url.path);
}

std::optional<std::vector<std::string>> MacWorkspace::listFolder(std::string_view path) {
  NSArray<NSString*>* names = [NSFileManager.defaultManager contentsOfDirectoryAtPath:nsString(path)
                                                                                error:nil];
  if (names == nil) return std::nullopt;
  std::vector<std::string> out;
  for (NSString* name in names) out.emplace_back(name.UTF8String);
  return out;
}

std::optional<BundleInfo> MacWorkspace::bundle(std::string_view path) {
  NSBundle* bundle = [[NSBundle alloc] initWithPath:nsString(path)];
  if (bundle == nil) return std::nullopt;
  BundleInfo info;
  info.identifier = stringOf(bundle.bundleIdentifier);
  info.displayName = infoString(bundle, @"CFBundleDisplayName");
  info.name = infoString(bundle, @"CFBundleName");
  return info;
}

std::string MacWorkspace::homeFolder() { return NSHomeDirectory().UTF8String; }

bool MacWorkspace::fileExists(std::string_view path) {
  return [NSFileManager.defaultManager fileExistsAtPath:nsString(path)];
}

bool MacWorkspace::openApplication(std::string_view bundleUrl, bool activates,
                                   OpenCompletion completion) {
  NSWorkspaceOpenConfiguration* configuration = [NSWorkspaceOpenConfiguration configuration];
  configuration.activates = activates;
  [NSWorkspace.sharedWorkspace
      openApplicationAtURL:[NSURL fileURLWithPath:nsString(bundleUrl)]
             configuration:configuration
         completionHandler:^(NSRunningApplication*, NSError* error) {
           completion(error != nil ? stringOf(error.localizedDescription) : std::nullopt);
         }];
  // The system owns the threads that run its completion handlers.
  return true;
}

void MacWorkspace::activate(Pid pid, unsigned options) {
  NSRunningApplication* app = [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
  [app activateWithOptions:options];
}

}  // namespace deskhand::platform::mac
