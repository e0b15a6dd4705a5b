// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtk_test_support.h"

#include <glib.h>

#include <memory>

namespace testing_support {

void Pump(int milliseconds) {
  const gint64 until = g_get_monotonic_time() + gint64{milliseconds} * 1000;
  do {
    while (gtk_events_pending()) gtk_main_iteration();
    if (milliseconds > 0) g_usleep(5000);
  } while (g_get_monotonic_time() < until);
}

namespace {

GtkWidget* ShownModalDialog() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (GTK_IS_DIALOG(window) && gtk_widget_get_mapped(window) &&
        gtk_window_get_modal(GTK_WINDOW(window))) {
      found = window;
    }
  }
  g_list_free(toplevels);
  return found;
}

}  // namespace

guint OnNextDialog(std::function<bool(GtkWidget* dialog)> act) {
  using Action = std::function<bool(GtkWidget*)>;
  // GLib owns the action from here and releases it when the timeout is removed.
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      +[](gpointer data) -> gboolean {
        GtkWidget* dialog = ShownModalDialog();
        return dialog == nullptr || !(*static_cast<Action*>(data))(dialog);
      },
      std::make_unique<Action>(std::move(act)).release(),
      +[](gpointer data) { std::unique_ptr<Action>(static_cast<Action*>(data)); });
}

std::string MessageText(GtkWidget* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

GtkWidget* FindDescendant(GtkWidget* root, const std::function<bool(GtkWidget*)>& predicate) {
  if (predicate(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* item = children; item != nullptr && found == nullptr; item = item->next) {
    found = FindDescendant(GTK_WIDGET(item->data), predicate);
  }
  g_list_free(children);
  return found;
}

}  // namespace testing_support
