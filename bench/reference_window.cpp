// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for fundLupe's start-up: a bare GTK window (of the toolkit fundLupe is built on)
// with the same kinds and number of controls (5 check boxes, 3 edits, 3 labels, 5 buttons, a
// text view, a status bar) at the same places, showing the same texts, with the design's font
// on the panel that holds them, and nothing else: no own components, no colour of its own, no
// icon, no script, no child process. Like fundLupe it follows the desktop's font resolution:
// at 192 dpi every place, size and the panel's font are twice the design's, so that both
// windows lay out and paint the same pixels. The status bar keeps the desktop's font, as in
// fundLupe.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const kMemoText =
    " Das Programm ist eine stark vereinfachte GUI\n"
    " des komplexen Befehls \"grep\".\n"
    " Es ist selbsterklärend und intuitiv bedienbar.\n"
    " Alle Eingabefelder sind editierbar und damit\n"
    " ist eine individuelle Anpassung des Befehls\n"
    " \"grep\" möglich (auch ein anderer Befehl).\n"
    " Die Suchergebnisse werden im Terminal-Fenster\n"
    " dargestellt. Skript wird in /tmp angelegt.\n"
    " Beachte Statuszeile! Beachte längere Laufzeit! \n"
    " Wichtig: .<xterm> muss installiert sein!\n"
    "               .Präziser Suchpfad kann die Suchzeit\n"
    "                erheblich verkürzen! \n"
    " Empfehlung: Parameter -E nicht bei Umlauten\n"
    "   \n"
    " Gewidmet allen, die im Heuhaufen\n"
    " ihrer Dateien die Nadel suchen.\n"
    " Danke für Hinweise und Geduld!\n"
    "\n"
    " Mit Sorgfalt gebaut und gepflegt.";

// fundLupe's rule: screen pixels per design pixel, from the resolution fonts are drawn at.
double DesktopScale() {
  gint dpi = 0;  // in 1024ths of a dot per inch
  g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, nullptr);
  if (dpi <= 0) return 1.0;
  return std::max(1.0, std::round(dpi / 1024.0)) / 96.0;
}

}  // namespace

int main(int argc, char* argv[]) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Referenz");
  const double scale = DesktopScale();
  const auto scaled = [scale](int design_pixels) {
    return static_cast<int>(std::lround(design_pixels * scale));
  };
  gtk_window_set_default_size(GTK_WINDOW(window), scaled(810), scaled(479));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_name(fixed, "panel");
  gchar* font = nullptr;
#if GTK_CHECK_VERSION(3, 0, 0)
  font = g_strdup_printf("#panel, #panel * { font-family: Arial; font-size: %dpx; }", scaled(13));
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, font, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
#else
  font = g_strdup_printf(
      "style \"panel\" { font_name = \"Arial %dpx\" }\n"
      "widget \"*.panel\" style \"panel\"\nwidget \"*.panel.*\" style \"panel\"\n",
      scaled(13));
  gtk_rc_parse_string(font);
  GtkWidget* box = gtk_vbox_new(FALSE, 0);
#endif
  g_free(font);
  const auto put = [&](GtkWidget* widget, int left, int top, int width, int height) {
    gtk_widget_set_size_request(widget, scaled(width), scaled(height));
    gtk_fixed_put(GTK_FIXED(fixed), widget, scaled(18 + left), scaled(8 + top));
    return widget;
  };
  const char* const options[] = {
      "(Par. -r) liest alle Dateien unter jedem Verzeichnis rekursiv     ",
      "(Par. -i) unterscheide nicht zwischen Groß- und Kleinschreibung       ",
      "(Par. -H) gibt den Dateinamen vor jedem Treffer aus     ",
      "(Par. -E) Suche als regulärer Ausdruck     ", "Suche mit administrativen Rechten     "};
  for (int i = 0; i < 5; ++i) {
    GtkWidget* check = put(gtk_check_button_new_with_label(options[i]), 16, 16 + 32 * i, 420, 21);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), i < 4);
  }
  const char* const labels[] = {"Suchtext:", "Suchpfad:", "Befehl:"};
  const char* const texts[] = {"...", "/home/user/Dokumente",
                               "grep -r -i -H \"...\" /home/user/Dokumente"};
  const int tops[] = {184, 232, 352};
  for (int i = 0; i < 3; ++i) {
    put(gtk_label_new(labels[i]), 16, tops[i], 60, 15);
    GtkWidget* entry = put(gtk_entry_new(), 80, tops[i], i == 2 ? 672 : 336, 25);
    gtk_entry_set_text(GTK_ENTRY(entry), texts[i]);
  }
  put(gtk_button_new_with_label("/home/user/Dokumente"), 80, 272, 160, 25);
  put(gtk_button_new_with_label("/home/user"), 253, 272, 160, 25);
  put(gtk_button_new_with_label("Dialog Pfadsuche"), 253, 312, 160, 25);
  put(gtk_button_new_with_label("Start Suche"), 80, 400, 80, 25);
  put(gtk_button_new_with_label("Ende / Abbruch"), 640, 400, 112, 25);
  GtkWidget* memo = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(memo), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(memo), GTK_WRAP_WORD);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo)), kMemoText, -1);
  put(memo, 440, 24, 320, 321);

  GtkWidget* status = gtk_statusbar_new();
  gtk_statusbar_push(GTK_STATUSBAR(status), 1,
                     "Programm fundLupe gestartet. Die Voreinstellungen sind optimal!");
  gtk_box_pack_start(GTK_BOX(box), fixed, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), status, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
