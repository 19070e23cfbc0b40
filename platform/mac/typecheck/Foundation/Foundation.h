// GNUstep's Foundation, plus what Apple's Foundation brings that GNUstep lacks: Core Foundation
// and dispatch; see ../README.md.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include_next <Foundation/Foundation.h>

// GNUstep's nil is (id)0, which C++ does not take for an NSError** and the like; Apple's is
// nullptr in C++.
#undef nil
#define nil nullptr

typedef void (^dispatch_block_t)(void);
@protocol OS_dispatch_queue <NSObject>
@end
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;

extern "C" {
dispatch_queue_t dispatch_get_main_queue(void);
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block);
}
