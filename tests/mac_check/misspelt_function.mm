// expect: use of undeclared identifier 'AXUIElementCopyAtributeValue'
#include "platform/mac/cf_values.h"

namespace deskhand::platform::mac {

Value titleOf(AXUIElementRef element) {
  CfOwned<CFTypeRef> value;
  if (AXUIElementCopyAtributeValue(element, toCfString("AXTitle").get(), value.out()) !=
      kAXErrorSuccess) {
    return Value();
  }
  return toValue(value.get());
}

}  // namespace deskhand::platform::mac
