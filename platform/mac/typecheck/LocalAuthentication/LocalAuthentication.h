// LocalAuthentication as the macOS backend uses it; see ../README.md.
#pragma once

#import <Foundation/Foundation.h>

enum LAPolicy : NSInteger {
  LAPolicyDeviceOwnerAuthenticationWithBiometrics = 1,
  LAPolicyDeviceOwnerAuthentication = 2,
};

extern "C" NSString* const LAErrorDomain;

@interface LAContext : NSObject
- (BOOL)canEvaluatePolicy:(LAPolicy)policy error:(NSError**)error;
- (void)evaluatePolicy:(LAPolicy)policy
       localizedReason:(NSString*)localizedReason
                 reply:(void (^)(BOOL success, NSError* error))reply;
@end
