// SPDX-License-Identifier: GPL-3.0-or-later
// GTK 2 under the names GTK 3 gives the same things, so that the component layer reads one way
// for both toolkits. Only small differences live here; a whole mechanism that differs (theme
// rules, colours) has a file per toolkit (style_gtk2.cpp, style_gtk3.cpp).
#pragma once

#include <gtk/gtk.h>

#if !GTK_CHECK_VERSION(3, 0, 0)

inline GtkWidget* gtk_box_new(GtkOrientation orientation, gint spacing) {
  return orientation == GTK_ORIENTATION_VERTICAL ? gtk_vbox_new(FALSE, spacing)
                                                 : gtk_hbox_new(FALSE, spacing);
}

inline void gtk_label_set_xalign(GtkLabel* label, gfloat xalign) {
  gfloat yalign = 0;
  gtk_misc_get_alignment(GTK_MISC(label), nullptr, &yalign);
  gtk_misc_set_alignment(GTK_MISC(label), xalign, yalign);
}

inline void gtk_label_set_yalign(GtkLabel* label, gfloat yalign) {
  gfloat xalign = 0;
  gtk_misc_get_alignment(GTK_MISC(label), &xalign, nullptr);
  gtk_misc_set_alignment(GTK_MISC(label), xalign, yalign);
}

#endif
