// SPDX-License-Identifier: GPL-3.0-or-later
// GTK 3's button and check box under accessibles of their own, whose "click" is queued for the
// event loop as GTK 2's is. The widgets are GTK's own in all else: a subclass that only names its
// accessible type keeps the parent's CSS name, signals and drawing.
#include <gtk/gtk-a11y.h>

#include "queued_actions.h"

namespace components {
namespace {

gboolean RunQueuedClick(gpointer widget) {
  // The control may have been disabled or hidden meanwhile, as its handler would check.
  if (gtk_widget_is_sensitive(GTK_WIDGET(widget)) && gtk_widget_get_visible(GTK_WIDGET(widget))) {
    gtk_button_clicked(GTK_BUTTON(widget));
  }
  return G_SOURCE_REMOVE;
}

// The click is accepted on the terms GTK's own action accepts it, and run later.
gboolean QueueClick(AtkAction* action, gint index) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  if (widget == nullptr || index != 0) return FALSE;
  if (!gtk_widget_is_sensitive(widget) || !gtk_widget_get_visible(widget)) return FALSE;
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, RunQueuedClick, g_object_ref(widget), g_object_unref);
  return TRUE;
}

// Only "do" is replaced; the action's name, description and key binding stay the parent's.
void QueueActions(gpointer iface, gpointer) {
  static_cast<AtkActionIface*>(iface)->do_action = QueueClick;
}

// A subclass of `parent` with nothing of its own but what `class_init` sets, and optionally the
// queued action.
GType Subclass(GType parent, const char* name, GClassInitFunc class_init, gpointer class_data,
               bool queued_action) {
  GTypeQuery query;
  g_type_query(parent, &query);
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(query.class_size);
  info.class_init = class_init;
  info.class_data = class_data;
  info.instance_size = static_cast<guint16>(query.instance_size);
  const GType type = g_type_register_static(parent, name, &info, GTypeFlags(0));
  if (queued_action) {
    const GInterfaceInfo action{QueueActions, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
  }
  return type;
}

void UseAccessibleType(gpointer widget_class, gpointer accessible_type) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(widget_class),
                                       static_cast<GType>(GPOINTER_TO_SIZE(accessible_type)));
}

// The widget type `parent` whose accessible is `parent_accessible` with the queued action.
GType WithQueuedAction(GType parent, GType parent_accessible, const char* name,
                       const char* accessible_name) {
  const GType accessible = Subclass(parent_accessible, accessible_name, nullptr, nullptr, true);
  return Subclass(parent, name, UseAccessibleType, GSIZE_TO_POINTER(accessible), false);
}

}  // namespace

GtkWidget* NewButton() {
  static const GType type = WithQueuedAction(GTK_TYPE_BUTTON, GTK_TYPE_BUTTON_ACCESSIBLE,
                                             "ComponentsButton", "ComponentsButtonAccessible");
  return GTK_WIDGET(g_object_new(type, "label", "", nullptr));
}

GtkWidget* NewCheckButton() {
  static const GType type =
      WithQueuedAction(GTK_TYPE_CHECK_BUTTON, GTK_TYPE_TOGGLE_BUTTON_ACCESSIBLE,
                       "ComponentsCheckButton", "ComponentsCheckButtonAccessible");
  return GTK_WIDGET(g_object_new(type, "label", "", nullptr));
}

}  // namespace components
