#include "pictures/marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace deskhand::pictures {

namespace {

// A saturated magenta stands out on light and dark interfaces alike; the white halo around
// outlines and the white digits keep it readable where the interface is magenta itself.
constexpr double kMarkRed = 0.90;
constexpr double kMarkGreen = 0.0;
constexpr double kMarkBlue = 0.49;
constexpr double kOutlineWidth = 2;
constexpr double kHaloWidth = 4;
constexpr double kFontSize = 12;
constexpr double kBadgePadding = 3;
constexpr double kBadgeHeight = 16;

struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  bool overlaps(const Box& other) const {
    return x < other.x + other.w && other.x < x + w && y < other.y + other.h && other.y < y + h;
  }
};

void setMarkColour(cairo_t* cr) { cairo_set_source_rgb(cr, kMarkRed, kMarkGreen, kMarkBlue); }

// The element's rectangle in picture pixels, whole pixels so that outlines are sharp.
Box pictureBox(const Mark& mark, platform::Point origin, double scale) {
  const double left = std::round((mark.rect.x - origin.x) * scale);
  const double top = std::round((mark.rect.y - origin.y) * scale);
  const double right = std::round((mark.rect.x + mark.rect.w - origin.x) * scale);
  const double bottom = std::round((mark.rect.y + mark.rect.h - origin.y) * scale);
  return {left, top, right - left, bottom - top};
}

void drawOutline(cairo_t* cr, const Box& box) {
  // Inside the element's rectangle, so that neighbours' outlines do not cover each other.
  const double inset = kOutlineWidth / 2;
  cairo_rectangle(cr, box.x + inset, box.y + inset, std::max(box.w - kOutlineWidth, 0.0),
                  std::max(box.h - kOutlineWidth, 0.0));
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, kHaloWidth);
  cairo_stroke_preserve(cr);
  setMarkColour(cr);
  cairo_set_line_width(cr, kOutlineWidth);
  cairo_stroke(cr);
}

Box clampedInside(Box badge, int width, int height) {
  badge.x = std::clamp(badge.x, 0.0, std::max(width - badge.w, 0.0));
  badge.y = std::clamp(badge.y, 0.0, std::max(height - badge.h, 0.0));
  return badge;
}

// Where the badge goes: the element's top-left corner inside it, else just above it, left of
// it, its top-right corner, below it; the first that covers no earlier badge.
Box placeBadge(const Box& element, double w, double h, const std::vector<Box>& placed, int width,
               int height) {
  const std::array<Box, 5> candidates = {{
      {element.x, element.y, w, h},
      {element.x, element.y - h, w, h},
      {element.x - w, element.y, w, h},
      {element.x + element.w - w, element.y, w, h},
      {element.x, element.y + element.h, w, h},
  }};
  for (const Box& candidate : candidates) {
    const Box inside = clampedInside(candidate, width, height);
    if (std::none_of(placed.begin(), placed.end(),
                     [&](const Box& other) { return inside.overlaps(other); })) {
      return inside;
    }
  }
  return clampedInside(candidates.front(), width, height);
}

void drawBadge(cairo_t* cr, const Box& badge, const std::string& number,
               const cairo_text_extents_t& text) {
  setMarkColour(cr);
  cairo_rectangle(cr, badge.x, badge.y, badge.w, badge.h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, badge.x + (badge.w - text.width) / 2 - text.x_bearing,
                badge.y + (badge.h - text.height) / 2 - text.y_bearing);
  cairo_show_text(cr, number.c_str());
}

}  // namespace

void drawMarks(cairo_t* cr, std::span<const Mark> marks, platform::Point origin, double scale,
               int width, int height) {
  const Box picture{0, 0, static_cast<double>(width), static_cast<double>(height)};
  std::vector<std::pair<const Mark*, Box>> shown;
  for (const Mark& mark : marks) {
    const Box box = pictureBox(mark, origin, scale);
    if (box.w > 0 && box.h > 0 && box.overlaps(picture)) shown.emplace_back(&mark, box);
  }
  cairo_save(cr);
  for (const auto& [mark, box] : shown) drawOutline(cr, box);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, kFontSize);
  std::vector<Box> placed;
  placed.reserve(shown.size());
  for (const auto& [mark, box] : shown) {
    const std::string number = std::to_string(mark->n);
    cairo_text_extents_t text;
    cairo_text_extents(cr, number.c_str(), &text);
    const double w = std::max(text.x_advance + 2 * kBadgePadding, kBadgeHeight);
    placed.push_back(placeBadge(box, w, kBadgeHeight, placed, width, height));
    drawBadge(cr, placed.back(), number, text);
  }
  cairo_restore(cr);
}

}  // namespace deskhand::pictures
