// The session's accessibility bus launcher (org.a11y.Bus): whether it answers, and its status
// switches that make toolkits expose their accessibility trees.
#pragma once

namespace deskhand::platform::linux_desktop {

// True when the launcher gives the accessibility bus's address.
bool accessibilityBusAnswers();
// Sets org.a11y.Status IsEnabled; true when the bus took it.
bool enableAccessibility();
// Sets ScreenReaderEnabled and IsEnabled, which Chromium and Electron applications wait for
// before they build the accessibility tree of web content; true when the bus took both.
bool enableScreenReaderStatus();

}  // namespace deskhand::platform::linux_desktop
