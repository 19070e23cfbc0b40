// expect: 'kAXValueCGPointType' is deprecated
#include "platform/mac/cf_values.h"

namespace deskhand::platform::mac {

bool isPoint(AXValueRef ax) { return AXValueGetType(ax) == kAXValueCGPointType; }

}  // namespace deskhand::platform::mac
