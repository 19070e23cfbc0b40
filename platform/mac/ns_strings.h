// Conversions between Foundation strings and UTF-8 bytes. Foundation gives nil, or a null
// UTF8String, where the text has no form in the other encoding; these never pass that on.
#pragma once

#import <Foundation/Foundation.h>

#include <optional>
#include <string>
#include <string_view>

namespace deskhand::platform::mac {

// Nil when s is not valid UTF-8.
NSString* nsString(std::string_view s);
// Absent for nil and for a string with no UTF-8 form (a lone surrogate).
std::optional<std::string> stringOf(NSString* s);

}  // namespace deskhand::platform::mac
