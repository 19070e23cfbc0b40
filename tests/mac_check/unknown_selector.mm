// expect: no visible @interface for 'NSPasteboard' declares the selector 'clearContent'
#import <AppKit/AppKit.h>

void empty() { [NSPasteboard.generalPasteboard clearContent]; }
