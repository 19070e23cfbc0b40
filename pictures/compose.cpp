#include "pictures/compose.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "pictures/encode.h"
#include "pictures/marks.h"

namespace deskhand::pictures {

namespace {

constexpr std::array<int, 5> kJpegQualities = {80, 70, 60, 50, 40};
// Each further try keeps this share of the sides: a few tries reach any bound.
constexpr double kShrinkStep = 0.75;
// A picture this small always fits; shrinking further would only lose it.
constexpr int kSmallestSide = 16;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

std::size_t base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// The capture scaled to width x height pixels with the marks drawn on it; null when the drawing
// library fails (out of memory).
Surface render(const platform::Capture& capture, int width, int height, platform::Point origin,
               std::span<const Mark> marks, double scale) {
  // The capture is only read: the source surface never writes to its pixels.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(capture.pixels.data()));
  const Surface source(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, capture.width,
                                                           capture.height, capture.width * 4));
  Surface target(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  const Context cr(cairo_create(target.get()));
  cairo_save(cr.get());
  cairo_scale(cr.get(), static_cast<double>(width) / capture.width,
              static_cast<double>(height) / capture.height);
  cairo_set_source_surface(cr.get(), source.get(), 0, 0);
  // Unscaled pixels are copied as they are; a shrunk picture is for reading, where a smooth
  // filter keeps text legible.
  const bool unscaled = width == capture.width && height == capture.height;
  cairo_pattern_set_filter(cairo_get_source(cr.get()),
                           unscaled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  cairo_restore(cr.get());
  drawMarks(cr.get(), marks, origin, scale, width, height);
  cairo_surface_flush(target.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return target;
}

bool fits(const std::string& bytes) { return base64Length(bytes.size()) <= kMaxImgChars; }

// The encoded picture: a JPEG at the best quality that fits, or at the lowest; absent when the
// encoder fails.
std::optional<std::string> encode(cairo_surface_t* surface, Format format) {
  const Pixels pixels{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                      cairo_image_surface_get_height(surface),
                      cairo_image_surface_get_stride(surface)};
  if (format == Format::png) return encodePng(pixels);
  std::optional<std::string> bytes;
  for (const int quality : kJpegQualities) {
    bytes = encodeJpeg(pixels, quality);
    if (!bytes || fits(*bytes)) break;
  }
  return bytes;
}

}  // namespace

std::optional<Picture> compose(const platform::Capture& capture, platform::Point origin,
                               std::span<const Mark> marks, Format format, int maxSide) {
  if (capture.width <= 0 || capture.height <= 0 ||
      capture.pixels.size() != static_cast<std::size_t>(capture.width) * capture.height) {
    return std::nullopt;
  }
  const int longest = std::max(capture.width, capture.height);
  double factor = std::min(1.0, static_cast<double>(maxSide) / longest);
  for (;;) {
    const int width = std::max(1, static_cast<int>(std::lround(capture.width * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(capture.height * factor)));
    const bool lastTry = std::max(width, height) <= kSmallestSide;
    const double scale = capture.scale * factor;
    const Surface surface = render(capture, width, height, origin, marks, scale);
    if (!surface) return std::nullopt;
    std::optional<std::string> bytes = encode(surface.get(), format);
    if (!bytes) return std::nullopt;
    if (lastTry || fits(*bytes)) {
      return Picture{std::move(*bytes), width, height, scale};
    }
    factor *= kShrinkStep;
  }
}

std::string base64(std::string_view bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(base64Length(bytes.size()));
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += kAlphabet[n >> 6 & 63];
    out += kAlphabet[n & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace deskhand::pictures
