#import <AppKit/AppKit.h>

#include "platform/mac/ns_strings.h"
#include "platform/mac/permission_diagnostic.h"
#include "platform/mac/services.h"

namespace deskhand::platform::mac {

namespace {

// The nspasteboard.org convention: clipboard managers and history tools skip contents that
// carry this type (with empty data), as they are only passing through.
NSString* const kTransientType = @"org.nspasteboard.TransientType";

// By default, and while the user has left it at "ask", a read of the general pasteboard shows
// the user an alert; a behaviour of a later release is taken to ask as well.
PasteAccess accessOf(NSPasteboardAccessBehavior behavior) {
  switch (behavior) {
    case NSPasteboardAccessBehaviorAlwaysAllow:
      return PasteAccess::Allowed;
    case NSPasteboardAccessBehaviorAlwaysDeny:
      return PasteAccess::Denied;
    case NSPasteboardAccessBehaviorDefault:
    case NSPasteboardAccessBehaviorAsk:
      break;
  }
  return PasteAccess::WouldPrompt;
}

}  // namespace

PasteAccess MacPasteboard::access() {
  @autoreleasepool {
    // Before macOS 15.4 every application reads the pasteboard without being asked.
    PasteAccess access = PasteAccess::Allowed;
    if (@available(macOS 15.4, *)) access = accessOf(NSPasteboard.generalPasteboard.accessBehavior);
    if (access != PasteAccess::Allowed && explained_ != access) {
      explainPasteAccessNotAllowed(access == PasteAccess::Denied);
    }
    explained_ = access;
    return access;
  }
}

std::vector<PasteboardItem> MacPasteboard::items() {
  @autoreleasepool {
    std::vector<PasteboardItem> out;
    for (NSPasteboardItem* item in NSPasteboard.generalPasteboard.pasteboardItems) {
      PasteboardItem saved;
      for (NSPasteboardType type in item.types) {
        // A type whose name has no UTF-8 form could not be written back under the same name.
        std::optional<std::string> name = stringOf(type);
        if (!name) continue;
        NSData* data = [item dataForType:type];
        PasteboardEntry entry{std::move(*name), std::nullopt};
        if (data != nil) {
          entry.data = std::string(static_cast<const char*>(data.bytes), data.length);
        }
        saved.push_back(std::move(entry));
      }
      out.push_back(std::move(saved));
    }
    return out;
  }
}

std::int64_t MacPasteboard::changeCount() {
  @autoreleasepool {
    return NSPasteboard.generalPasteboard.changeCount;
  }
}

void MacPasteboard::clear() {
  @autoreleasepool {
    [NSPasteboard.generalPasteboard clearContents];
  }
}

void MacPasteboard::setString(std::string_view text, bool transient) {
  @autoreleasepool {
    NSString* s = nsString(text);
    NSPasteboardItem* item = [[NSPasteboardItem alloc] init];
    [item setString:(s != nil ? s : @"") forType:NSPasteboardTypeString];
    // Both in one item, written at once: a history tool that sees the text sees the marker too.
    if (transient) [item setData:[NSData data] forType:kTransientType];
    [NSPasteboard.generalPasteboard writeObjects:@[ item ]];
  }
}

void MacPasteboard::write(const std::vector<PasteboardItem>& items) {
  @autoreleasepool {
    NSMutableArray<NSPasteboardItem*>* objects = [NSMutableArray array];
    for (const PasteboardItem& saved : items) {
      NSPasteboardItem* item = [[NSPasteboardItem alloc] init];
      for (const PasteboardEntry& entry : saved) {
        NSString* type = nsString(entry.type);
        if (!entry.data || type == nil) continue;
        [item setData:[NSData dataWithBytes:entry.data->data() length:entry.data->size()]
              forType:type];
      }
      [objects addObject:item];
    }
    [NSPasteboard.generalPasteboard writeObjects:objects];
  }
}

}  // namespace deskhand::platform::mac
