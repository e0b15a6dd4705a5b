// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons and check boxes whose accessible action ("click") runs from the event loop once the
// accessibility bus's call has returned, in both toolkits. GTK 2's accessibility implementation
// queues the click itself; GTK 3's runs it inside the bus's method call, and a handler that
// opens a modal box there (a nested event loop) would leave assistive technology without an
// answer from the program for as long as the box is open: it could neither read nor press it.
// Keyboard and pointer activation are not touched.
#pragma once

#include <gtk/gtk.h>

namespace components {

#if GTK_CHECK_VERSION(3, 0, 0)
GtkWidget* NewButton();
GtkWidget* NewCheckButton();
#else
inline GtkWidget* NewButton() {
  return gtk_button_new_with_label("");
}
inline GtkWidget* NewCheckButton() {
  return gtk_check_button_new_with_label("");
}
#endif

}  // namespace components
