#include "platform/mac/cf_values.h"

#include <vector>

namespace deskhand::platform::mac {

Element wrap(AXUIElementRef ref) {
  if (ref == nullptr) return Element();
  return Element(std::make_shared<MacElement>(ref));
}

AXUIElementRef unwrap(const Element& element) {
  const auto* mac = static_cast<const MacElement*>(element.ref());
  return mac != nullptr ? mac->get() : nullptr;
}

std::string toString(CFStringRef s) {
  if (s == nullptr) return {};
  if (const char* fast = CFStringGetCStringPtr(s, kCFStringEncodingUTF8)) return fast;
  const CFIndex length = CFStringGetLength(s);
  CFIndex bytes = 0;
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                   &bytes);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(out.data()), bytes, nullptr);
  return out;
}

CfOwned<CFStringRef> toCfString(std::string_view s) {
  return CfOwned<CFStringRef>(
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(s.data()),
                              static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8, false));
}

Value toValue(CFTypeRef value) {
  if (value == nullptr) return Value();
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return Value(toString(static_cast<CFStringRef>(value)));
  if (type == CFBooleanGetTypeID())
    return Value(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0);
  if (type == CFNumberGetTypeID()) {
    double d = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d);
    return Value(d);
  }
  if (type == AXUIElementGetTypeID()) return Value(wrap(static_cast<AXUIElementRef>(value)));
  if (type == CFURLGetTypeID()) {
    // The string of a URL made against a base is only its relative part.
    CfOwned<CFURLRef> absolute(CFURLCopyAbsoluteURL(static_cast<CFURLRef>(value)));
    if (absolute.get() == nullptr) return Value();
    return Value(Url{toString(CFURLGetString(absolute.get()))});
  }
  if (type == AXValueGetTypeID()) {
    const auto ax = static_cast<AXValueRef>(value);
    switch (AXValueGetType(ax)) {
      case kAXValueTypeCGPoint: {
        CGPoint p = CGPointZero;
        AXValueGetValue(ax, kAXValueTypeCGPoint, &p);
        return Value(Point{p.x, p.y});
      }
      case kAXValueTypeCGSize: {
        CGSize s = CGSizeZero;
        AXValueGetValue(ax, kAXValueTypeCGSize, &s);
        return Value(Size{s.width, s.height});
      }
      default:
        return Value();
    }
  }
  if (type == CFArrayGetTypeID()) {
    const auto array = static_cast<CFArrayRef>(value);
    Value::Array items;
    const CFIndex count = CFArrayGetCount(array);
    items.reserve(static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i) items.push_back(toValue(CFArrayGetValueAtIndex(array, i)));
    return Value(std::move(items));
  }
  return Value();
}

nlohmann::json toJson(CFTypeRef value) {
  if (value == nullptr) return nullptr;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) return toString(static_cast<CFStringRef>(value));
  if (type == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
  if (type == CFNumberGetTypeID()) {
    const auto number = static_cast<CFNumberRef>(value);
    if (CFNumberIsFloatType(number)) {
      double d = 0;
      CFNumberGetValue(number, kCFNumberDoubleType, &d);
      return d;
    }
    long long i = 0;
    CFNumberGetValue(number, kCFNumberLongLongType, &i);
    return static_cast<std::int64_t>(i);
  }
  if (type == CFArrayGetTypeID()) {
    nlohmann::json out = nlohmann::json::array();
    const auto array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      out.push_back(toJson(CFArrayGetValueAtIndex(array, i)));
    }
    return out;
  }
  if (type == CFDictionaryGetTypeID()) {
    const auto dict = static_cast<CFDictionaryRef>(value);
    const CFIndex count = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    std::vector<const void*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    nlohmann::json out = nlohmann::json::object();
    for (CFIndex i = 0; i < count; ++i) {
      const auto key = static_cast<CFTypeRef>(keys[static_cast<std::size_t>(i)]);
      // Keys that are not strings make the entry something other than a string-keyed map.
      if (CFGetTypeID(key) != CFStringGetTypeID()) return nullptr;
      out[toString(static_cast<CFStringRef>(key))] = toJson(values[static_cast<std::size_t>(i)]);
    }
    return out;
  }
  return nullptr;
}

}  // namespace deskhand::platform::mac
