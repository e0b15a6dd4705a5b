// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance.h"

#include <algorithm>
#include <cmath>

namespace components {

double ScaleForDpi(double dpi) {
  // Written as a negation so that NaN gives 1 too.
  if (!(dpi > 0)) return 1.0;
  return std::max(1.0, std::round(dpi)) / 96.0;
}

int Scaled(int design_pixels, double scale) {
  // Halves round away from zero: 10 at scale 1.25 is 12.5 and becomes 13.
  return static_cast<int>(std::lround(design_pixels * scale));
}

Bounds Scaled(Bounds design, double scale) {
  // Each figure is rounded alone, so edges can shift by a pixel: left 10 and width 10 at 1.25 end
  // at 26, not 25.
  return {Scaled(design.left, scale), Scaled(design.top, scale), Scaled(design.width, scale),
          Scaled(design.height, scale)};
}

namespace {

double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(Color color) {
  return 0.2126 * Linear(color.red) + 0.7152 * Linear(color.green) + 0.0722 * Linear(color.blue);
}

double ContrastRatio(Color first, Color second) {
  const double one = RelativeLuminance(first);
  const double other = RelativeLuminance(second);
  // The lighter colour goes on top, so argument order does not matter, and 0.05 keeps the divisor
  // above zero for black.
  return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

namespace {
constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};
}  // namespace

Color TextColorOn(Color background) {
  // A tie goes to black.
  return ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background) ? kBlack : kWhite;
}

Color HighlightOn(Color background) {
  const Color away = TextColorOn(background) == kBlack ? kWhite : kBlack;
  const auto halfway = [](std::uint8_t from, std::uint8_t to) {
    // The sum is an int and cannot overflow; adding 1 rounds halves up, so 200 towards 255 gives
    // 228.
    return static_cast<std::uint8_t>((from + to + 1) / 2);
  };
  return {halfway(background.red, away.red), halfway(background.green, away.green),
          halfway(background.blue, away.blue)};
}

}  // namespace components
