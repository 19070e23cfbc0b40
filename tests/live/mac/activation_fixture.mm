// A windowed application that is not a bundle: the agent can only activate it, never reopen it
// by its bundle, so "open" of it takes the activation path.
#import <AppKit/AppKit.h>

int main() {
  @autoreleasepool {
    NSApplication* app = [NSApplication sharedApplication];
    [app setActivationPolicy:NSApplicationActivationPolicyRegular];
    NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(240, 240, 360, 120)
                                                   styleMask:NSWindowStyleMaskTitled
                                                     backing:NSBackingStoreBuffered
                                                       defer:NO];
    window.title = @"Deskhand activation fixture";
    [window orderFront:nil];
    [app run];
  }
  return 0;
}
