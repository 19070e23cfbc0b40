// macOS attributes Accessibility (and Screen Recording) to the responsible process, usually the
// application that started the agent, so users who grant the agent's own binary often see no
// effect. This names both, where the user can act on it.
#pragma once

namespace deskhand::platform::mac {

// Writes one line on standard error: the agent's executable and, when it can be told, the
// nearest ancestor process that is a running application.
void explainAccessibilityNotGranted();

// Writes one line on standard error: typing leaves the clipboard alone because reading it would
// make macOS ask the user (or, when denied, because macOS refuses), and where to allow it.
void explainPasteAccessNotAllowed(bool denied);

}  // namespace deskhand::platform::mac
