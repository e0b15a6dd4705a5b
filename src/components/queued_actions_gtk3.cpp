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

// A subclass of `parent` with nothing of its own but what `class_init` sets.
GType Subclass(GType parent, const char* name, GClassInitFunc class_init = nullptr,
               gconstpointer class_data = nullptr) {
  GTypeQuery query;
  g_type_query(parent, &query);
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(query.class_size);
  info.class_init = class_init;
  info.class_data = class_data;
  info.instance_size = static_cast<guint16>(query.instance_size);
  return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

// A subclass of a control's accessible type whose "click" is queued.
GType WithQueuedAction(GType accessible, const char* name) {
  const GType type = Subclass(accessible, name);
  const GInterfaceInfo action{QueueActions, nullptr, nullptr};
  g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
  return type;
}

struct AccessibleOf {
  GType type;
  AtkRole role;  // ATK_ROLE_INVALID: the one the accessible type gives itself
};

void UseAccessible(gpointer widget_class, gpointer accessible) {
  const auto* of = static_cast<const AccessibleOf*>(accessible);
  // Setting the type forgets the role that a parent class set (GtkCheckButton's "check box").
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(widget_class), of->type);
  if (of->role != ATK_ROLE_INVALID) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(widget_class), of->role);
  }
}

}  // namespace

GtkWidget* NewButton() {
  static const AccessibleOf accessible{
      WithQueuedAction(GTK_TYPE_BUTTON_ACCESSIBLE, "ComponentsButtonAccessible"), ATK_ROLE_INVALID};
  static const GType type =
      Subclass(GTK_TYPE_BUTTON, "ComponentsButton", UseAccessible, &accessible);
  // No caption until the button is given its own, the only one it then ever builds.
  return GTK_WIDGET(g_object_new(type, nullptr));
}

GtkWidget* NewCheckButton() {
  static const AccessibleOf accessible{
      WithQueuedAction(GTK_TYPE_TOGGLE_BUTTON_ACCESSIBLE, "ComponentsCheckButtonAccessible"),
      ATK_ROLE_CHECK_BOX};
  static const GType type =
      Subclass(GTK_TYPE_CHECK_BUTTON, "ComponentsCheckButton", UseAccessible, &accessible);
  return GTK_WIDGET(g_object_new(type, "label", "", nullptr));
}

}  // namespace components
