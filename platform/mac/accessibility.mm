#include "platform/mac/cf_values.h"
#include "platform/mac/permission_diagnostic.h"
#include "platform/mac/services.h"

namespace deskhand::platform::mac {

Element MacAccessibility::application(Pid pid) {
  CfOwned<AXUIElementRef> app(AXUIElementCreateApplication(pid));
  return wrap(app.get());
}

Element MacAccessibility::systemWide() {
  CfOwned<AXUIElementRef> root(AXUIElementCreateSystemWide());
  return wrap(root.get());
}

void MacAccessibility::setMessagingTimeout(const Element& element, float seconds) {
  if (AXUIElementRef ref = unwrap(element)) AXUIElementSetMessagingTimeout(ref, seconds);
}

Value MacAccessibility::copyAttribute(const Element& element, std::string_view name) {
  AXUIElementRef ref = unwrap(element);
  if (ref == nullptr) return Value();
  const auto cfName = toCfString(name);
  if (cfName.get() == nullptr) return Value();
  CfOwned<CFTypeRef> value;
  if (AXUIElementCopyAttributeValue(ref, cfName.get(), value.out()) != kAXErrorSuccess) {
    return Value();
  }
  return toValue(value.get());
}

std::vector<Value> MacAccessibility::copyAttributes(const Element& element,
                                                    std::span<const std::string_view> names) {
  std::vector<Value> out(names.size());
  AXUIElementRef ref = unwrap(element);
  if (ref == nullptr || names.empty()) return out;
  // A name that cannot be made into a string is left out of the request and reads as absent.
  std::vector<CfOwned<CFStringRef>> owned;
  std::vector<const void*> raw;
  std::vector<std::size_t> slot;  // the entry of out that each requested name fills
  owned.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    CfOwned<CFStringRef> name = toCfString(names[i]);
    if (name.get() == nullptr) continue;
    raw.push_back(name.get());
    slot.push_back(i);
    owned.push_back(std::move(name));
  }
  if (raw.empty()) return out;
  CfOwned<CFArrayRef> cfNames(CFArrayCreate(
      kCFAllocatorDefault, raw.data(), static_cast<CFIndex>(raw.size()), &kCFTypeArrayCallBacks));
  if (cfNames.get() == nullptr) return out;
  CfOwned<CFArrayRef> values;
  // Option 0: a failing attribute gives an AX error value in its place rather than failing all.
  if (AXUIElementCopyMultipleAttributeValues(ref, cfNames.get(), 0, values.out()) !=
          kAXErrorSuccess ||
      values.get() == nullptr) {
    return out;
  }
  const CFIndex count = CFArrayGetCount(values.get());
  for (CFIndex i = 0; i < count && static_cast<std::size_t>(i) < slot.size(); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(values.get(), i);
    if (item != nullptr && CFGetTypeID(item) != CFNullGetTypeID()) {
      out[slot[static_cast<std::size_t>(i)]] = toValue(item);
    }
  }
  return out;
}

int MacAccessibility::setAttribute(const Element& element, std::string_view name, bool value) {
  AXUIElementRef ref = unwrap(element);
  const auto cfName = toCfString(name);
  if (ref == nullptr || cfName.get() == nullptr) return kAXErrorIllegalArgument;
  return AXUIElementSetAttributeValue(ref, cfName.get(), value ? kCFBooleanTrue : kCFBooleanFalse);
}

int MacAccessibility::performAction(const Element& element, std::string_view action) {
  AXUIElementRef ref = unwrap(element);
  const auto cfAction = toCfString(action);
  if (ref == nullptr || cfAction.get() == nullptr) return kAXErrorIllegalArgument;
  return AXUIElementPerformAction(ref, cfAction.get());
}

std::optional<std::vector<std::string>> MacAccessibility::actionNames(const Element& element) {
  AXUIElementRef ref = unwrap(element);
  if (ref == nullptr) return std::nullopt;
  CfOwned<CFArrayRef> names;
  if (AXUIElementCopyActionNames(ref, names.out()) != kAXErrorSuccess || names.get() == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (CFIndex i = 0; i < CFArrayGetCount(names.get()); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(names.get(), i);
    if (CFGetTypeID(item) == CFStringGetTypeID())
      out.push_back(toString(static_cast<CFStringRef>(item)));
  }
  return out;
}

Element MacAccessibility::elementAtPosition(const Element& root, float x, float y) {
  AXUIElementRef ref = unwrap(root);
  if (ref == nullptr) return Element();
  CfOwned<AXUIElementRef> hit;
  if (AXUIElementCopyElementAtPosition(ref, x, y, hit.out()) != kAXErrorSuccess) return Element();
  return wrap(hit.get());
}

std::optional<Pid> MacAccessibility::pidOf(const Element& element) {
  AXUIElementRef ref = unwrap(element);
  pid_t pid = 0;
  if (ref == nullptr || AXUIElementGetPid(ref, &pid) != kAXErrorSuccess) return std::nullopt;
  return pid;
}

bool MacAccessibility::equal(const Element& a, const Element& b) {
  AXUIElementRef ra = unwrap(a);
  AXUIElementRef rb = unwrap(b);
  return ra != nullptr && rb != nullptr && CFEqual(ra, rb);
}

bool MacAccessibility::trusted() {
  const bool granted = AXIsProcessTrusted();
  if (!granted) explainAccessibilityNotGranted();
  return granted;
}

bool MacAccessibility::trustedWithPrompt() {
  const void* keys[] = {kAXTrustedCheckOptionPrompt};
  const void* values[] = {kCFBooleanTrue};
  CfOwned<CFDictionaryRef> options(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                      &kCFTypeDictionaryKeyCallBacks,
                                                      &kCFTypeDictionaryValueCallBacks));
  // Without the options the call still answers, only without the prompt.
  return AXIsProcessTrustedWithOptions(options.get());
}

}  // namespace deskhand::platform::mac
