// SPDX-License-Identifier: GPL-3.0-or-later
// What GTK draws a widget with, read alike from GTK 2's styles and GTK 3's CSS: the tests
// measure looks through these alone.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "components/appearance.h"

namespace testing_support {

// The states in which a control shows itself while the user works with it.
enum class Shown { kAtRest, kChecked, kUnderPointer, kPressed };

// The colour the widget draws its text in.
components::Color TextColor(GtkWidget* widget, Shown shown = Shown::kAtRest);

// The colour the widget shows behind its text: its own background where it paints one, else
// what shows through from the widgets it stands on. For an entry or a text view, the area the
// text is written on.
components::Color Background(GtkWidget* widget, Shown shown = Shown::kAtRest);

// The same for the widget alone on its window, as the theme draws it in any program: where a
// theme paints a control partly see-through, the theme's own window background shows through,
// not what the design puts under the control.
components::Color BackgroundOnTheTheme(GtkWidget* widget, Shown shown = Shown::kAtRest);

// The font the widget draws its text with, and its height in screen pixels.
struct DrawnFont {
  std::string family;
  double pixels;
};
DrawnFont FontOf(GtkWidget* widget);

}  // namespace testing_support
