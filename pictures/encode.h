// Encoders for 32-bit 0x00RRGGBB pixels (the drawing library's RGB24 layout).
#pragma once

#include <optional>
#include <string>

namespace deskhand::pictures {

struct Pixels {
  const unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
};

// The JPEG file at quality 1..100; absent when the encoder fails.
std::optional<std::string> encodeJpeg(const Pixels& pixels, int quality);
// The PNG file at a fast compression level; absent when the encoder fails.
std::optional<std::string> encodePng(const Pixels& pixels);

}  // namespace deskhand::pictures
