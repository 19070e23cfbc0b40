#include "platform/linux/x11/capture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace deskhand::platform::linux_desktop {

namespace {

struct ImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, ImageDeleter>;

int shift(unsigned long mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// A channel of a pixel scaled to 8 bits, whatever the visual's width for it.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> shift(mask);
  const unsigned long max = mask >> shift(mask);
  return static_cast<std::uint32_t>(value * 255 / max);
}

Capture toCapture(const XImage& image) {
  Capture out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const bool hostOrder =
      (image.byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  const bool direct = image.bits_per_pixel == 32 && hostOrder && image.red_mask == 0xff0000 &&
                      image.green_mask == 0xff00 && image.blue_mask == 0xff;
  for (int row = 0; row < image.height; ++row) {
    std::uint32_t* to = out.pixels.data() + static_cast<std::ptrdiff_t>(row) * image.width;
    if (direct) {
      // The common visual is already the layout wanted; only the unused byte is cleared.
      std::memcpy(to, image.data + static_cast<std::ptrdiff_t>(row) * image.bytes_per_line,
                  static_cast<std::size_t>(image.width) * 4);
      for (int col = 0; col < image.width; ++col) to[col] &= 0xffffff;
      continue;
    }
    for (int col = 0; col < image.width; ++col) {
      const unsigned long pixel = XGetPixel(const_cast<XImage*>(&image), col, row);
      to[col] = channel(pixel, image.red_mask) << 16 | channel(pixel, image.green_mask) << 8 |
                channel(pixel, image.blue_mask);
    }
  }
  return out;
}

std::optional<Capture> plainCapture(::Display* display, int x, int y, int width, int height) {
  const Image image(XGetImage(display, DefaultRootWindow(display), x, y,
                              static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap));
  if (!image) return std::nullopt;
  return toCapture(*image);
}

}  // namespace

// A picture of one size whose pixels the X server writes into memory shared with us: a copy
// less than the plain request, and many times faster. Kept from one capture to the next, since
// making and attaching the segment costs more than the capture itself.
class SharedImage {
 public:
  // Null where the server cannot share memory with us (a remote display).
  static std::unique_ptr<SharedImage> make(X11Display& display, int width, int height) {
    ::Display* x = display.get();
    if (XShmQueryExtension(x) == False) return nullptr;
    std::unique_ptr<SharedImage> made(new SharedImage(display));
    const int screen = DefaultScreen(x);
    made->image_ = XShmCreateImage(
        x, DefaultVisual(x, screen), static_cast<unsigned>(DefaultDepth(x, screen)), ZPixmap,
        nullptr, &made->info_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (made->image_ == nullptr) return nullptr;
    made->info_.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(made->image_->bytes_per_line) * height,
               IPC_CREAT | 0600);
    if (made->info_.shmid < 0) return nullptr;
    void* address = shmat(made->info_.shmid, nullptr, 0);
    // Removed now, it lives on while attached, and no crash can leave it behind.
    shmctl(made->info_.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return nullptr;
    made->info_.shmaddr = static_cast<char*>(address);
    made->image_->data = made->info_.shmaddr;
    made->info_.readOnly = False;
    made->attached_ = XShmAttach(x, &made->info_) != 0;
    if (!made->attached_) return nullptr;
    return made;
  }

  ~SharedImage() {
    if (attached_ && !display_.gone()) {
      XShmDetach(display_.get(), &info_);
      XSync(display_.get(), False);
    }
    if (image_ != nullptr) {
      // The image only borrows the segment and its description: XDestroyImage must free
      // neither.
      image_->data = nullptr;
      image_->obdata = nullptr;
      XDestroyImage(image_);
    }
    if (info_.shmaddr != nullptr) shmdt(info_.shmaddr);
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  bool fits(int width, int height) const {
    return image_->width == width && image_->height == height;
  }
  // The root window's pixels from (x, y); absent when the server refuses.
  std::optional<Capture> capture(int x, int y) {
    if (XShmGetImage(display_.get(), DefaultRootWindow(display_.get()), image_, x, y, AllPlanes) ==
        False) {
      return std::nullopt;
    }
    return toCapture(*image_);
  }

 private:
  explicit SharedImage(X11Display& display) : display_(display) {}

  X11Display& display_;
  XImage* image_ = nullptr;
  XShmSegmentInfo info_{};
  bool attached_ = false;
};

X11Screen::X11Screen(X11Display* display) : display_(display) {}

X11Screen::~X11Screen() = default;

bool X11Screen::captureAllowed() { return display_ != nullptr && display_->alive(); }

Rect X11Screen::mainDisplay() {
  if (display_ == nullptr || display_->gone()) return {};
  ::Display* display = display_->get();
  const int screen = DefaultScreen(display);
  return {0, 0, static_cast<double>(DisplayWidth(display, screen)),
          static_cast<double>(DisplayHeight(display, screen))};
}

std::optional<Capture> X11Screen::capture(const Rect& points) {
  if (display_ == nullptr || display_->gone()) return std::nullopt;
  const int x = static_cast<int>(std::floor(points.x));
  const int y = static_cast<int>(std::floor(points.y));
  const int width = static_cast<int>(std::ceil(points.x + points.w)) - x;
  const int height = static_cast<int>(std::ceil(points.y + points.h)) - y;
  if (width <= 0 || height <= 0) return std::nullopt;
  if (!shared_ || !shared_->fits(width, height)) {
    shared_.reset();
    shared_ = SharedImage::make(*display_, width, height);
  }
  std::optional<Capture> shot = shared_ ? shared_->capture(x, y) : std::nullopt;
  if (!shot && !display_->gone()) shot = plainCapture(display_->get(), x, y, width, height);
  if (shot) shot->scale = 1;
  return shot;
}

}  // namespace deskhand::platform::linux_desktop
