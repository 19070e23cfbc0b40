// Owner verification: asks the OS whether the person at the computer is the device owner.
#pragma once

#include <string>

#include "platform/platform.h"

namespace deskhand::owner {

// Prints one result line on standard output and returns the exit status (0 OK, 3 CANCEL,
// 1 FAIL:, 4 NA:). The dialog shows the reason, or "验证是你本人" when it is empty or not valid
// UTF-8.
int verifyOwnerCli(Platform& os, const std::string& reason);

}  // namespace deskhand::owner
