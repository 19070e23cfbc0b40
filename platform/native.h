// The backend of the machine Deskhand was built for.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace deskhand::platform {

// Owns every service of the native backend for the life of the process.
class NativeBackend {
 public:
  virtual ~NativeBackend() = default;
  virtual Platform platform() = 0;
};

std::unique_ptr<NativeBackend> makeNativeBackend();

}  // namespace deskhand::platform
