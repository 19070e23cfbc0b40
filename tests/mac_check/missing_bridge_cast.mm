// expect: requires a bridged cast
#import <Foundation/Foundation.h>

#include "platform/mac/cf_values.h"

CFIndex lengthOf(NSString* text) { return CFStringGetLength((CFStringRef)text); }
