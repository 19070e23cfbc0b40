#import <AppKit/AppKit.h>

#include "platform/mac/services.h"

namespace deskhand::platform::mac {

std::vector<PasteboardItem> MacPasteboard::items() {
  std::vector<PasteboardItem> out;
  for (NSPasteboardItem* item in NSPasteboard.generalPasteboard.pasteboardItems) {
    PasteboardItem saved;
    for (NSPasteboardType type in item.types) {
      NSData* data = [item dataForType:type];
      PasteboardEntry entry{type.UTF8String, std::nullopt};
      if (data != nil) entry.data = std::string(static_cast<const char*>(data.bytes), data.length);
      saved.push_back(std::move(entry));
    }
    out.push_back(std::move(saved));
  }
  return out;
}

std::int64_t MacPasteboard::changeCount() { return NSPasteboard.generalPasteboard.changeCount; }

void MacPasteboard::clear() { [NSPasteboard.generalPasteboard clearContents]; }

void MacPasteboard::setString(std::string_view text) {
  NSString* s = [[NSString alloc] initWithBytes:text.data()
                                         length:text.size()
                                       encoding:NSUTF8StringEncoding];
  [NSPasteboard.generalPasteboard setString:(s != nil ? s : @"") forType:NSPasteboardTypeString];
}

void MacPasteboard::write(const std::vector<PasteboardItem>& items) {
  NSMutableArray<NSPasteboardItem*>* objects = [NSMutableArray array];
  for (const PasteboardItem& saved : items) {
    NSPasteboardItem* item = [[NSPasteboardItem alloc] init];
    for (const PasteboardEntry& entry : saved) {
      if (!entry.data) continue;
      [item setData:[NSData dataWithBytes:entry.data->data() length:entry.data->size()]
            forType:@(entry.type.c_str())];
    }
    [objects addObject:item];
  }
  [NSPasteboard.generalPasteboard writeObjects:objects];
}

}  // namespace deskhand::platform::mac
