// The floor for fundLupe's start-up: a bare GTK 2 window with the same kinds and number of
// controls (5 check boxes, 3 edits, 3 labels, 5 buttons, a text view, a status bar) at the
// same places, and nothing else.
#include <gtk/gtk.h>

int main(int argc, char* argv[]) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Referenz");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 486);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* box = gtk_vbox_new(FALSE, 0);
  GtkWidget* fixed = gtk_fixed_new();
  const auto put = [&](GtkWidget* widget, int left, int top, int width, int height) {
    gtk_widget_set_size_request(widget, width, height);
    gtk_fixed_put(GTK_FIXED(fixed), widget, left, top);
  };
  for (int i = 0; i < 5; ++i) put(gtk_check_button_new_with_label("Option"), 16, 24 + 32 * i, 416, 25);
  for (int i = 0; i < 3; ++i) {
    put(gtk_label_new("Text:"), 16, 188 + 82 * i, 60, 17);
    put(gtk_entry_new(), 80, 184 + 82 * i, i == 2 ? 672 : 336, 25);
  }
  const int button_left[] = {80, 232, 336, 640, 520};
  for (int left : button_left) put(gtk_button_new_with_label("Knopf"), left, 400, 100, 25);
  put(gtk_text_view_new(), 440, 24, 320, 321);
  gtk_box_pack_start(GTK_BOX(box), fixed, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), gtk_statusbar_new(), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
