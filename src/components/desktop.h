// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop tells a GTK program through its settings: the resolution fonts are drawn at,
// which may change while the program runs, and under GTK 3 the window scale.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace components {

// Screen pixels per design pixel, from the resolution GTK draws its fonts at (gtk-xft-dpi), so
// that the program's own text and the toolkit's always agree.
double DesktopScale();

// Screen pixels per design pixel for another program on this screen: DesktopScale times the
// integer window scale that GTK 3 draws with besides (GNOME's 200 %), always 1 under GTK 2.
double ScreenPixelScale();

// Calls back when the desktop publishes a new font resolution, after GTK has applied it.
class DesktopWatch {
 public:
  explicit DesktopWatch(std::function<void()> changed);
  ~DesktopWatch();
  DesktopWatch(const DesktopWatch&) = delete;
  DesktopWatch& operator=(const DesktopWatch&) = delete;

 private:
  std::function<void()> changed_;
  GtkSettings* settings_;
};

}  // namespace components
