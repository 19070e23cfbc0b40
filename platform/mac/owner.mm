#import <LocalAuthentication/LocalAuthentication.h>

#include "platform/mac/ns_strings.h"
#include "platform/mac/services.h"

namespace deskhand::platform::mac {

struct MacOwner::Context {
  LAContext* context = [[LAContext alloc] init];
};

MacOwner::MacOwner() = default;
MacOwner::~MacOwner() = default;

OwnerAvailability MacOwner::canEvaluate() {
  @autoreleasepool {
    pending_ = std::make_unique<Context>();
    NSError* error = nil;
    OwnerAvailability availability;
    availability.can = [pending_->context canEvaluatePolicy:LAPolicyDeviceOwnerAuthentication
                                                      error:&error];
    if (!availability.can && error != nil)
      availability.error = stringOf(error.localizedDescription);
    return availability;
  }
}

void MacOwner::evaluate(std::string_view reason, std::function<void(OwnerOutcome)> reply) {
  @autoreleasepool {
    // The context that answered canEvaluate, kept alive by the reply block until it has run.
    LAContext* context = pending_ != nullptr ? pending_->context : [[LAContext alloc] init];
    pending_.reset();
    // Valid UTF-8 and never empty, as the seam promises: LocalAuthentication raises on an empty
    // reason, and nothing would catch it.
    NSString* text = nsString(reason);
    [context evaluatePolicy:LAPolicyDeviceOwnerAuthentication
            localizedReason:text
                      reply:^(BOOL success, NSError* error) {
                        @autoreleasepool {
                          (void)context;  // held here: a context that goes away cancels
                          OwnerOutcome outcome;
                          outcome.success = success;
                          if (error != nil) {
                            OwnerError e;
                            if ([error.domain isEqualToString:LAErrorDomain]) e.code = error.code;
                            e.description = stringOf(error.localizedDescription).value_or("");
                            outcome.error = e;
                          }
                          reply(outcome);
                        }
                      }];
  }
}

}  // namespace deskhand::platform::mac
