// The picture of a "shot" reply decoded back to pixels, independently of the agent's encoders'
// settings, so that tests can look at what a client would see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace deskhand::testing {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row after row
  Rgb at(int x, int y) const;
};

// The decoded bytes of a base64 text; absent when it is not base64.
std::optional<std::string> fromBase64(const std::string& text);
// The picture in a PNG or JPEG file (by mime type); absent when it does not decode.
std::optional<DecodedPicture> decodePicture(const std::string& bytes, const std::string& mime);
// The first value of a JPEG file's first quantization table (6 at quality 80 with the standard
// tables, larger at lower qualities); absent when the file has no such table.
std::optional<int> firstQuantizer(const std::string& jpeg);

// Whether two colours differ by at most tolerance in every channel.
bool near(const Rgb& a, const Rgb& b, int tolerance);

}  // namespace deskhand::testing
