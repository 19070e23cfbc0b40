#include "pictures/encode.h"

#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <bit>
#include <memory>
#include <vector>

namespace deskhand::pictures {

namespace {

// The words are 0x00RRGGBB in the machine's byte order: B, G, R, X in memory on a
// little-endian machine, X, R, G, B on a big-endian one.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};

struct TjBufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

void appendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// libpng reports an error by a long jump back here: nothing in this frame may need destroying.
bool writePng(png_structp png, png_infop info, const Pixels& pixels, png_bytepp rows,
              std::string* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, appendToString, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
               static_cast<png_uint_32>(pixels.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Interfaces are flat areas and repeated rows: the fastest level with the "up" filter keeps
  // most of what the slow levels would gain.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  if (kLittleEndian) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<std::string> encodeJpeg(const Pixels& pixels, int quality) {
  const std::unique_ptr<void, TjDeleter> compressor(tjInitCompress());
  if (!compressor) return std::nullopt;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Fast DCT: its loss is far below what quality 40..80 gives up, and it costs less.
  const int status = tjCompress2(compressor.get(), pixels.data, pixels.width, pixels.stride,
                                 pixels.height, kLittleEndian ? TJPF_BGRX : TJPF_XRGB, &out, &size,
                                 TJSAMP_420, quality, TJFLAG_FASTDCT);
  const std::unique_ptr<unsigned char, TjBufferDeleter> owned(out);
  if (status != 0 || out == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::optional<std::string> encodePng(const Pixels& pixels) {
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (writer.png == nullptr) return std::nullopt;
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) return std::nullopt;
  std::vector<png_bytep> rows(static_cast<std::size_t>(pixels.height));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = const_cast<png_bytep>(pixels.data + row * static_cast<std::size_t>(pixels.stride));
  }
  std::string out;
  if (!writePng(writer.png, writer.info, pixels, rows.data(), &out)) return std::nullopt;
  return out;
}

}  // namespace deskhand::pictures
