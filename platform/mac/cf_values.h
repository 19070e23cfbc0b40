// Conversions between Core Foundation values and the seam's types; nothing of Core Foundation
// leaves platform/mac/.
#pragma once

#include <ApplicationServices/ApplicationServices.h>

#include <string>
#include <utility>

#include "platform/platform.h"

namespace deskhand::platform::mac {

// Owns one retain of an accessibility element.
class MacElement : public ElementRef {
 public:
  explicit MacElement(AXUIElementRef ref) : ref_(ref) { CFRetain(ref_); }
  ~MacElement() override { CFRelease(ref_); }
  MacElement(const MacElement&) = delete;
  MacElement& operator=(const MacElement&) = delete;
  AXUIElementRef get() const { return ref_; }

 private:
  AXUIElementRef ref_;
};

// Owns a Core Foundation object obtained under the Create or Copy rule.
template <typename T>
class CfOwned {
 public:
  CfOwned() = default;
  explicit CfOwned(T ref) : ref_(ref) {}
  ~CfOwned() { release(); }
  CfOwned(const CfOwned&) = delete;
  CfOwned& operator=(const CfOwned&) = delete;
  CfOwned(CfOwned&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CfOwned& operator=(CfOwned&& other) noexcept {
    if (this != &other) {
      release();
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  T get() const { return ref_; }
  // For a Copy or Create call's out-parameter; the holder must be empty.
  T* out() { return &ref_; }

 private:
  void release() {
    if (ref_ != nullptr) CFRelease(ref_);
    ref_ = nullptr;
  }

  T ref_ = nullptr;
};

Element wrap(AXUIElementRef ref);
// The AX element behind a handle; null for an empty handle.
AXUIElementRef unwrap(const Element& element);
std::string toString(CFStringRef s);
// Holds null when s is not valid UTF-8.
CfOwned<CFStringRef> toCfString(std::string_view s);
// Absent for null, an AX error value, and types the seam has no place for.
Value toValue(CFTypeRef value);
// Plain property-list values (numbers keep integer or floating type) as JSON.
nlohmann::json toJson(CFTypeRef value);

}  // namespace deskhand::platform::mac
