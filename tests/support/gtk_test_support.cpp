// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtk_test_support.h"

#include <glib.h>

#include <memory>

namespace testing_support {

void Pump(int milliseconds) {
  // The clock counts microseconds, so Pump(20) sets the deadline 20000 ahead; widening to gint64
  // first keeps the product from overflowing an int.
  const gint64 until = g_get_monotonic_time() + gint64{milliseconds} * 1000;
  // The body runs before the deadline is checked, so Pump(0) still empties the event queue once,
  // without sleeping.
  do {
    while (gtk_events_pending()) gtk_main_iteration();
    if (milliseconds > 0) g_usleep(5000);
  } while (g_get_monotonic_time() < until);
}

namespace {

// With several modal dialogs mapped, the last one in GTK's list wins. The caller gets a borrowed
// pointer, or null when none is shown.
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
  // Frees only the list cells; the windows still belong to GTK.
  g_list_free(toplevels);
  return found;
}

}  // namespace

bool SendKey(GtkWidget* widget, guint keyval, GdkModifierType modifiers) {
#if GTK_CHECK_VERSION(3, 0, 0)
  // GTK 3 reads the keyboard through XInput 2 and passes over the core events that GTK's own
  // test function sends through the X server; the event goes to GTK straight away instead.
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  // A toplevel that is not yet realized has no GdkWindow to receive the event.
  if (window == nullptr) return false;
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  // A keyval that the keymap lacks leaves the count at 0 and is sent with keycode 0.
  const guint16 keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
  g_free(keys);
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, so each event must hold its own.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = modifiers;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  return true;
#else
  return gtk_test_widget_send_key(widget, keyval, modifiers);
#endif
}

guint OnNextDialog(std::function<bool(GtkWidget* dialog)> act) {
  using Action = std::function<bool(GtkWidget*)>;
  // GLib owns the action from here and releases it when the timeout is removed.
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, 20,
      +[](gpointer data) -> gboolean {
        GtkWidget* dialog = ShownModalDialog();
        // TRUE keeps the timeout running: no dialog yet, or the action returned false. Once the
        // action returns true the source is removed and its id is no longer valid. GLib does not
        // re-enter a source while it is being dispatched, so an action that runs the main loop is
        // not called again meanwhile.
        return dialog == nullptr || !(*static_cast<Action*>(data))(dialog);
      },
      std::make_unique<Action>(std::move(act)).release(),
      +[](gpointer data) { std::unique_ptr<Action>(static_cast<Action*>(data)); });
}

std::string MessageText(GtkWidget* dialog) {
  gchar* text = nullptr;
  // g_object_get hands over a newly allocated copy of the string, hence the g_free.
  g_object_get(dialog, "text", &text, nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Searches depth first, testing a parent before its children, and stops at the first match.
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
