// From captured pixels to the encoded picture: scaling, marks, encoding within the size bound.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "pictures/pictures.h"
#include "platform/platform.h"

namespace deskhand::pictures {

// One element to outline, in screen points, with the number its badge shows.
struct Mark {
  platform::Rect rect;
  int n = 0;
};

struct Picture {
  std::string bytes;  // the encoded file
  int width = 0;
  int height = 0;
  double scale = 1;  // picture pixels per screen point
};

// The largest picture, in characters of its base64 text, that a reply carries.
inline constexpr std::size_t kMaxImgChars = 900'000;

// The capture of the screen points from origin on, no longer than maxSide pixels a side, marked
// and encoded so that its base64 text fits kMaxImgChars: a JPEG first gives up quality (80 down
// to 40), then the picture shrinks. Absent when the encoder fails.
std::optional<Picture> compose(const platform::Capture& capture, platform::Point origin,
                               std::span<const Mark> marks, Format format, int maxSide);

// The base64 text of the bytes (standard alphabet, padded).
std::string base64(std::string_view bytes);

}  // namespace deskhand::pictures
