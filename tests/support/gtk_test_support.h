// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests that drive real GTK windows in the test process.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Handles pending GTK events, for at least the given time.
void Pump(int milliseconds = 0);

// Presses and releases a key in the widget's window, as the keyboard does; it reaches the widget
// that has the focus.
bool SendKey(GtkWidget* widget, guint keyval, GdkModifierType modifiers = GdkModifierType(0));

// Runs `act` on the next modal dialog as soon as it is shown (from within the dialog's own
// modal loop); `act` returns false to be called again on the next tick. The result removes the
// watch with g_source_remove.
guint OnNextDialog(std::function<bool(GtkWidget* dialog)> act);

// The message of a GtkMessageDialog.
std::string MessageText(GtkWidget* dialog);

// Whether the widget or any descendant satisfies the predicate; the first one found.
GtkWidget* FindDescendant(GtkWidget* root, const std::function<bool(GtkWidget*)>& predicate);

}  // namespace testing_support
