// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/appearance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using components::Bounds;
using components::Color;

TEST(Scale, FollowsTheWholeDotsPerInchOverNinetySix) {
  struct Case {
    double dpi;
    double scale;
  };
  const std::vector<Case> cases = {
      {96.0, 1.0},          {95.98, 1.0},  // Xvfb -dpi 96: the screen's size in whole millimetres
      {100.04, 100.0 / 96},                // a plain Xvfb
      {120.0, 1.25},                       // GNOME's large text: fractional, not rounded up to 2
      {144.0, 1.5},         {192.0, 2.0}, {0.0, 1.0},  // unknown
      {-1.0, 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(components::ScaleForDpi(c.dpi), c.scale) << c.dpi;
}

TEST(Scale, RoundsEachFigureToTheNearestPixel) {
  EXPECT_EQ(components::Scaled(Bounds{18, 8, 776, 440}, 1.0), (Bounds{18, 8, 776, 440}));
  EXPECT_EQ(components::Scaled(Bounds{18, 8, 776, 440}, 2.0), (Bounds{36, 16, 1552, 880}));
  EXPECT_EQ(components::Scaled(Bounds{253, 21, 13, 15}, 1.25), (Bounds{316, 26, 16, 19}));
  EXPECT_EQ(components::Scaled(Bounds{13, 21, 25, 3}, 1.5), (Bounds{20, 32, 38, 5}));
  EXPECT_EQ(components::Scaled(810, 2.0), 1620);
}

TEST(Contrast, FollowsWcagTwo) {
  EXPECT_NEAR(components::ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(components::ContrastRatio({255, 255, 255}, {0, 0, 0}), 21.0, 1e-9);
  EXPECT_NEAR(components::ContrastRatio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01);
  EXPECT_NEAR(components::ContrastRatio({192, 220, 192}, {192, 220, 192}), 1.0, 1e-9);
}

TEST(Contrast, TextAndHighlightReadOnTheBackground) {
  struct Case {
    Color background;
    Color text;
  };
  const std::vector<Case> cases = {
      {{192, 220, 192}, {0, 0, 0}},     // the panel's money green
      {{255, 251, 240}, {0, 0, 0}},     // the memo's cream
      {{46, 52, 54}, {255, 255, 255}},  // a dark theme's grey
      {{0, 0, 128}, {255, 255, 255}},   // navy
      {{119, 119, 119}, {0, 0, 0}},     // mid grey: black reads a little better
  };
  for (const Case& c : cases) {
    EXPECT_EQ(components::TextColorOn(c.background), c.text);
    const Color highlight = components::HighlightOn(c.background);
    EXPECT_GE(components::ContrastRatio(c.text, highlight),
              components::ContrastRatio(c.text, c.background));
    EXPECT_GE(components::ContrastRatio(c.text, highlight), 4.5);
  }
  EXPECT_EQ(components::HighlightOn({192, 220, 192}), (Color{224, 238, 224}));
}

// Saturated colours and the greys around the turning point: the text colour is always the one
// with the higher WCAG contrast, which weighs green ten times as much as blue.
TEST(Contrast, SaturatedAndMiddleGreyBackgrounds) {
  EXPECT_NEAR(components::RelativeLuminance({255, 0, 0}), 0.2126, 1e-9);
  EXPECT_NEAR(components::RelativeLuminance({0, 255, 0}), 0.7152, 1e-9);
  EXPECT_NEAR(components::RelativeLuminance({0, 0, 255}), 0.0722, 1e-9);
  struct Case {
    Color background;
    Color text;
  };
  constexpr Color black{0, 0, 0};
  constexpr Color white{255, 255, 255};
  const std::vector<Case> cases = {
      {{255, 0, 0}, black},     {{0, 255, 0}, black},     {{0, 0, 255}, white},
      {{255, 255, 0}, black},   {{255, 0, 255}, black},   {{0, 255, 255}, black},
      {{116, 116, 116}, white}, {{117, 117, 117}, white}, {{118, 118, 118}, black},
      {{119, 119, 119}, black}, {{0, 0, 160}, white},     {{0, 128, 0}, white},
  };
  for (const Case& c : cases) {
    const Color chosen = components::TextColorOn(c.background);
    const Color other = chosen == black ? white : black;
    EXPECT_EQ(chosen, c.text) << +c.background.red << "," << +c.background.green << ","
                              << +c.background.blue;
    EXPECT_GE(components::ContrastRatio(chosen, c.background),
              components::ContrastRatio(other, c.background));
  }
}

}  // namespace
