// macOS attributes Accessibility (and Screen Recording) to the responsible process, usually the
// application that started the agent, so users who grant the agent's own binary often see no
// effect. This names both, where the user can act on it.
#pragma once

namespace deskhand::platform::mac {

// Writes one line on standard error: the agent's executable and, when it can be told, the
// nearest ancestor process that is a running application.
void explainAccessibilityNotGranted();

}  // namespace deskhand::platform::mac
