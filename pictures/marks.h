// Outlines and numbered badges drawn over a picture.
#pragma once

#include <cairo.h>

#include <span>

#include "pictures/compose.h"

namespace deskhand::pictures {

// Draws each mark's outline, then its badge, on a width x height picture whose pixel (0, 0) is
// the screen point origin and which has scale pixels per point. A badge stays inside the
// picture and off the badges drawn before it where it can; marks wholly outside are skipped.
void drawMarks(cairo_t* cr, std::span<const Mark> marks, platform::Point origin, double scale,
               int width, int height);

}  // namespace deskhand::pictures
