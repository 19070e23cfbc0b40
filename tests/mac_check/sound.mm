// expect: pass
// The same calls as the planted mistakes beside it, made correctly: what fails there fails
// because of the mistake alone.
#import <AppKit/AppKit.h>

#include "platform/mac/cf_values.h"

namespace deskhand::platform::mac {

Value titleOf(AXUIElementRef element) {
  CfOwned<CFTypeRef> value;
  if (AXUIElementCopyAttributeValue(element, toCfString("AXTitle").get(), value.out()) !=
      kAXErrorSuccess) {
    return Value();
  }
  return toValue(value.get());
}

Point pointOf(AXValueRef ax) {
  CGPoint p = CGPointZero;
  AXValueGetValue(ax, kAXValueTypeCGPoint, &p);
  return Point{p.x, p.y};
}

CFIndex lengthOf(NSString* text) { return CFStringGetLength((__bridge CFStringRef)text); }

void empty() { [NSPasteboard.generalPasteboard clearContents]; }

}  // namespace deskhand::platform::mac
