// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs.h"

#include <gtk/gtk.h>

#include "application.h"

namespace components {
namespace {

// The buttons' captions: GTK 2's stock items, GTK 3's labels with the same mnemonics, each
// translated by GTK.
#if GTK_CHECK_VERSION(3, 0, 0)
constexpr const char* kCancel = "_Cancel";
constexpr const char* kOpen = "_Open";
#else
constexpr const char* kCancel = GTK_STOCK_CANCEL;
constexpr const char* kOpen = GTK_STOCK_OPEN;
#endif

GtkWindow* MainWindow() {
  Form* form = Application::Instance().ShownMainForm();
  return form != nullptr ? GTK_WINDOW(form->Handle()) : nullptr;
}

GtkMessageType ToGtk(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageIcon::Error:
      return GTK_MESSAGE_ERROR;
    case MessageIcon::Information:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// The chosen folder as a path. Where nothing is selected and the location field is empty, a
// folder chooser gives the folder it shows by itself, and it offers local folders alone: every
// folder it can give has a file name.
std::optional<std::string> ChosenFolder(GtkFileChooser* chooser) {
  gchar* path = gtk_file_chooser_get_filename(chooser);
  if (path == nullptr) return std::nullopt;
  std::string folder(path);
  g_free(path);
  if (folder.empty()) return std::nullopt;
  return folder;
}

#if !GTK_CHECK_VERSION(3, 0, 0)
// GTK 2's accessibility implementation tells assistive technology that a window became active
// ("window:activate") only for windows shown after the program's first, and it reports the
// focus of a box's button as the box maps, before the box is active. A screen reader (Orca 43)
// then presents a box that is the program's first window as its button alone, without the
// box's text. So the button takes the focus only once the box is active, and the box says it
// became active where the implementation did not: first the box with its text, then the button.
constexpr char kActivationSaidKey[] = "components-activation-said";
constexpr char kFocusPendingKey[] = "components-focus-pending";

void PresentTheBoxBeforeItsButton(GtkWidget* box) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  if (button == nullptr) return;
  // Return takes it all the same, as the box's default, also before it has the focus.
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_widget_set_can_focus(button, FALSE);
  g_signal_connect(box, "destroy", G_CALLBACK(+[](GtkWidget* window, gpointer) {
                     const guint pending =
                         GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(window), kFocusPendingKey));
                     if (pending != 0) g_source_remove(pending);
                     g_object_set_data(G_OBJECT(window), kFocusPendingKey, nullptr);
                   }),
                   nullptr);
  AtkObject* accessible = gtk_widget_get_accessible(box);
  if (g_signal_lookup("activate", G_OBJECT_TYPE(accessible)) != 0) {
    g_signal_connect(accessible, "activate", G_CALLBACK(+[](AtkObject* window, gpointer) {
                       g_object_set_data(G_OBJECT(window), kActivationSaidKey, GINT_TO_POINTER(1));
                     }),
                     nullptr);
  }
  g_signal_connect_after(
      box, "focus-in-event", G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer) {
        AtkObject* accessible = gtk_widget_get_accessible(window);
        // Said anew at each activation, by the implementation's own handler (which runs before
        // this one) or here.
        if (g_signal_lookup("activate", G_OBJECT_TYPE(accessible)) != 0 &&
            g_object_get_data(G_OBJECT(accessible), kActivationSaidKey) == nullptr) {
          g_signal_emit_by_name(accessible, "activate");
        }
        g_object_set_data(G_OBJECT(accessible), kActivationSaidKey, nullptr);
        // The button's focus after the box's activation has reached the bus; not for a box
        // that is gone by then.
        if (g_object_get_data(G_OBJECT(window), kFocusPendingKey) == nullptr) {
          const guint pending = g_idle_add(
              +[](gpointer data) {
                g_object_set_data(G_OBJECT(data), kFocusPendingKey, nullptr);
                GtkWidget* button =
                    gtk_dialog_get_widget_for_response(GTK_DIALOG(data), GTK_RESPONSE_OK);
                if (button != nullptr && !gtk_widget_get_can_focus(button)) {
                  gtk_widget_set_can_focus(button, TRUE);
                  gtk_widget_grab_focus(button);
                }
                return G_SOURCE_REMOVE;
              },
              window);
          g_object_set_data(G_OBJECT(window), kFocusPendingKey, GUINT_TO_POINTER(pending));
        }
        return FALSE;
      }),
      nullptr);
}
#endif

// GTK's file chooser puts each choice into the desktop's list of recently used files
// (recently-used.xbel, which every chooser and file manager shows), and each time GTK writes that
// list it also drops the entries older than its maximum age, other programs' among them. A
// program that keeps nothing between its runs leaves the list as it is: GTK's manager of it here
// keeps what it is told in memory and never writes the file. (GTK's own settings for this,
// gtk-recent-files-enabled and a maximum age of 0, write an empty list instead.)
void KeepRecentFilesInMemory() {
  static const bool kept = [] {
    auto* recent = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
    recent->changed = [](GtkRecentManager*) {};
    return true;
  }();
  static_cast<void>(kept);
}

}  // namespace

void ShowMessageBox(std::string_view text, std::string_view title, MessageIcon icon) {
  GtkWidget* box = gtk_message_dialog_new(MainWindow(), GTK_DIALOG_MODAL, ToGtk(icon),
                                          GTK_BUTTONS_OK, "%s", std::string(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(title).c_str());
  // The text stays selectable with the pointer but takes no focus, as in GTK 3's box: screen
  // readers speak a box's text when it opens only where no Tab stop holds it (Orca 51 passes
  // over focusable labels), and GTK 2 made it one.
  GList* parts = gtk_container_get_children(
      GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))));
  for (GList* part = parts; part != nullptr; part = part->next) {
    if (GTK_IS_LABEL(part->data)) gtk_widget_set_can_focus(GTK_WIDGET(part->data), FALSE);
  }
  g_list_free(parts);
#if !GTK_CHECK_VERSION(3, 0, 0)
  PresentTheBoxBeforeItsButton(box);
#endif
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

bool SelectDirectoryDialog::Execute() {
  KeepRecentFilesInMemory();
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title_.c_str(), MainWindow(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, kCancel,
      GTK_RESPONSE_CANCEL, kOpen, GTK_RESPONSE_ACCEPT, nullptr);
  // Enter takes the folder, also from the location field. GTK 2.24 and 3.24 make Open the
  // default themselves once the chooser is shown; this says so for any other.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  const std::string& start = file_name_.empty() ? initial_dir_ : file_name_;
  if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());

  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    chosen = ChosenFolder(GTK_FILE_CHOOSER(dialog));
  }
  gtk_widget_destroy(dialog);
  if (!chosen) return false;
  file_name_ = std::move(*chosen);
  return true;
}

}  // namespace components
