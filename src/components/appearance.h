// SPDX-License-Identifier: GPL-3.0-or-later
// Plain rules for how a form designed in pixels looks on a given desktop: how design pixels
// become screen pixels at the desktop's resolution, and which text colour reads on a fixed
// background. No toolkit here.
#pragma once

#include <cstdint>

namespace components {

// A place and size in pixels, relative to the container.
struct Bounds {
  int left;
  int top;
  int width;
  int height;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Color {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;

  friend bool operator==(const Color&, const Color&) = default;
};

// Forms are designed at 96 dots per inch. The scale for a desktop that draws its fonts at `dpi`
// is the whole number of dots per inch over 96: rounding first keeps a screen whose size in
// whole millimetres gives 95.98 dpi at exactly 1. Unknown resolutions (0 or less) give 1.
double ScaleForDpi(double dpi);

// A design figure in screen pixels at the given scale, rounded to the nearest pixel.
int Scaled(int design_pixels, double scale);
Bounds Scaled(Bounds design, double scale);

// WCAG 2: relative luminance from 0 (black) to 1 (white), and the contrast ratio of two colours
// from 1 to 21.
double RelativeLuminance(Color color);
double ContrastRatio(Color first, Color second);

// Black or white, whichever reads better on the background.
Color TextColorOn(Color background);

// A highlight of the background under the pointer that reads at least as well with the same
// text: halfway from the background away from the text colour.
Color HighlightOn(Color background);

}  // namespace components
