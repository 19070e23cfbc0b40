#import <LocalAuthentication/LocalAuthentication.h>

#include "platform/mac/services.h"

namespace deskhand::platform::mac {

struct MacOwner::Context {
  LAContext* context = [[LAContext alloc] init];
};

MacOwner::MacOwner() : context_(std::make_unique<Context>()) {}
MacOwner::~MacOwner() = default;

OwnerAvailability MacOwner::canEvaluate() {
  NSError* error = nil;
  OwnerAvailability availability;
  availability.can = [context_->context canEvaluatePolicy:LAPolicyDeviceOwnerAuthentication
                                                    error:&error];
  if (!availability.can && error != nil) {
    availability.error = std::string(error.localizedDescription.UTF8String);
  }
  return availability;
}

void MacOwner::evaluate(std::string_view reason, std::function<void(OwnerOutcome)> reply) {
  NSString* text = [[NSString alloc] initWithBytes:reason.data()
                                            length:reason.size()
                                          encoding:NSUTF8StringEncoding];
  [context_->context evaluatePolicy:LAPolicyDeviceOwnerAuthentication
                    localizedReason:(text != nil ? text : @"")
                              reply:^(BOOL success, NSError* error) {
                                OwnerOutcome outcome;
                                outcome.success = success;
                                if (error != nil) {
                                  OwnerError e;
                                  if ([error.domain isEqualToString:LAErrorDomain])
                                    e.code = error.code;
                                  e.description = error.localizedDescription.UTF8String;
                                  outcome.error = e;
                                }
                                reply(outcome);
                              }];
}

}  // namespace deskhand::platform::mac
