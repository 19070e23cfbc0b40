/*
 * Turns base64 text into bytes and PNG or JPEG bytes into pixels, and compares colours within a
 * tolerance. Both decoders fill the same layout, three bytes a pixel with no padding between rows,
 * and DecodedPicture::at depends on it for its indexing. firstQuantizer needs no decoding: it
 * walks the segments of the JPEG file itself. Input that cannot be used comes back as an absent
 * value rather than an exception.
 */
#include "tests/support/decoded_picture.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <memory>

namespace deskhand::testing {

Rgb DecodedPicture::at(int x, int y) const {
  // In a picture 10 wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36. Nothing checks the
  // range, so x and y must lie inside the picture.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::optional<std::string> fromBase64(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      // Padding may start only in the last two places.
      if (i + 2 < text.size()) return std::nullopt;
      break;
    }
    const auto value = alphabet.find(text[i]);
    if (value == std::string::npos) return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    // Each character adds six bits and a byte leaves as soon as eight are waiting. For "TQ==", T
    // (19) and Q (16) make 1232 in twelve bits; shifting off the spare four gives 77, the letter
    // M.
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>(bits >> count & 0xff);
    }
  }
  return out;
}

std::optional<DecodedPicture> decodePicture(const std::string& bytes, const std::string& mime) {
  DecodedPicture picture;
  if (mime == "image/png") {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks libpng for rows without padding, as at expects.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
      return std::nullopt;
    }
    return picture;
  }
  if (mime != "image/jpeg") return std::nullopt;
  // The deleter releases the decoder on every return below, and is not called when the handle is
  // null.
  const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
  int subsampling = 0;
  int colourspace = 0;
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!decoder || tjDecompressHeader3(decoder.get(), data, bytes.size(), &picture.width,
                                      &picture.height, &subsampling, &colourspace) != 0) {
    return std::nullopt;
  }
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  // The 0 after the width is the pitch, which again means rows without padding.
  if (tjDecompress2(decoder.get(), data, bytes.size(), picture.rgb.data(), picture.width, 0,
                    picture.height, TJPF_RGB, 0) != 0) {
    return std::nullopt;
  }
  return picture;
}

std::optional<int> firstQuantizer(const std::string& jpeg) {
  // Markers after the start of image: FF, the kind, a two-byte length that counts itself.
  std::size_t at = 2;
  while (at + 4 < jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xff) {
    const auto kind = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length =
        static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
    // The define-quantization-table marker: a byte of precision and table number, then the
    // table in zigzag order, the first value the DC quantizer.
    if (kind == 0xdb && at + 5 < jpeg.size()) return static_cast<unsigned char>(jpeg[at + 5]);
    // The length leaves out the FF and kind bytes, hence the 2: a segment at offset 2 with length
    // 16 is followed by one at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

}  // namespace deskhand::testing
