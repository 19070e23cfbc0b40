#include "platform/mac/ns_strings.h"

namespace deskhand::platform::mac {

NSString* nsString(std::string_view s) {
  return [[NSString alloc] initWithBytes:s.data() length:s.size() encoding:NSUTF8StringEncoding];
}

std::optional<std::string> stringOf(NSString* s) {
  const char* utf8 = s != nil ? s.UTF8String : nullptr;
  if (utf8 == nullptr) return std::nullopt;
  return std::string(utf8);
}

}  // namespace deskhand::platform::mac
