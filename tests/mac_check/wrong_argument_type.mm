// expect: no matching function for call to 'AXValueGetValue'
#include "platform/mac/cf_values.h"

namespace deskhand::platform::mac {

Point pointOf(AXValueRef ax) {
  CGPoint p = CGPointZero;
  AXValueGetValue(ax, 1, &p);  // an integer where the value type enum belongs
  return Point{p.x, p.y};
}

}  // namespace deskhand::platform::mac
