// GNUstep's AppKit, plus the classes and methods of Apple's AppKit that GNUstep lacks; see
// ../README.md.
#pragma once

#include_next <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

typedef NSString* NSPasteboardType;

enum NSPasteboardAccessBehavior : NSInteger {
  NSPasteboardAccessBehaviorDefault = 0,
  NSPasteboardAccessBehaviorAsk = 1,
  NSPasteboardAccessBehaviorAlwaysAllow = 2,
  NSPasteboardAccessBehaviorAlwaysDeny = 3,
} __attribute__((availability(macos, introduced = 15.4)));

@interface NSPasteboard (DeclaredForTheTypeCheck)
@property(readonly, copy) NSArray<NSPasteboardItem*>* pasteboardItems;
- (NSInteger)clearContents;
- (BOOL)writeObjects:(NSArray<id<NSPasteboardWriting>>*)objects;
@property(readonly) NSPasteboardAccessBehavior accessBehavior
    __attribute__((availability(macos, introduced = 15.4)));
@end

@interface NSApplication (DeclaredForTheTypeCheck)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
@end

@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace (DeclaredForTheTypeCheck)
- (NSURL*)URLForApplicationWithBundleIdentifier:(NSString*)bundleIdentifier;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler;
@end
