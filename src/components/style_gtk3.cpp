// SPDX-License-Identifier: GPL-3.0-or-later
// The controls' own looks on GTK 3: CSS at the application's priority, which wins over the
// desktop's theme (a user's own gtk.css still wins over it). A provider on one widget's style
// context reaches that widget's own nodes alone; a subtree's rules go to the screen, scoped by
// the subtree's name.
#include <cstdio>
#include <string>

#include "style.h"

namespace components::style {
namespace {

std::string Css(Color color) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", color.red, color.green, color.blue);
  return hex;
}

std::string Px(int pixels) {
  return std::to_string(pixels) + "px";
}

void Load(GtkCssProvider* provider, const std::string& css) {
  gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()), nullptr);
}

// Sets the rules of the provider kept on the object under the key, for one widget's style
// context or, without one, for the screen; set again under the same key, they replace the last.
// A new provider gets its rules before it is added: a provider that changes once added makes
// GTK style its widgets (for the screen, every widget) once more.
void SetCss(GObject* holder, const char* key, GtkStyleContext* context, const std::string& css) {
  if (auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(holder, key))) {
    Load(provider, css);
    return;
  }
  GtkCssProvider* provider = gtk_css_provider_new();
  Load(provider, css);
  if (context != nullptr) {
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  } else {
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_set_data_full(holder, key, provider, g_object_unref);
}

// Rules for one widget's own nodes.
void SetWidgetCss(GtkWidget* widget, const char* key, const std::string& css) {
  SetCss(G_OBJECT(widget), key, gtk_widget_get_style_context(widget), css);
}

}  // namespace

void SetTextColor(GtkWidget* widget, Color color) {
  // Every state but the disabled one, whose colour stays the theme's, as in GTK 2.
  SetWidgetCss(widget, "components-css-text", "*:not(:disabled) { color: " + Css(color) + "; }");
}

void SetBackground(GtkWidget* widget, Color color) {
  SetWidgetCss(widget, "components-css-background",
               "* { background-color: " + Css(color) + "; background-image: none; }");
}

void SetHighlight(GtkWidget* check_box, Color color) {
  SetWidgetCss(check_box, "components-css-highlight",
               "checkbutton:hover, checkbutton:active { background-color: " + Css(color) +
                   "; background-image: none; }");
}

void SetTextArea(GtkWidget* text_view, Color background, Color text) {
  SetWidgetCss(text_view, "components-css-text-area",
               "textview, textview text { background-color: " + Css(background) +
                   "; color: " + Css(text) + "; }");
}

void SetSubtreeStyle(GtkWidget* root, const std::string& font_family, int font_pixel_height,
                     double scale) {
  // GTK's plain padding, as GTK 2 draws the controls, and no minimum size of the theme's: the
  // design's boxes hold each control whole. Borders stay as thin as the theme draws them; the
  // indicator and the gaps grow with the font. A disabled button changes into that state at
  // once: GTK 3 takes a background drawn from a plain colour (Adwaita's for a disabled button)
  // for changed whenever the button is styled again, and would run the theme's transition
  // anew each time: after every start, when the focus comes.
  const std::string id = std::string("#") + gtk_widget_get_name(root);
  const std::string one = Px(Scaled(1, scale));
  const std::string two = Px(Scaled(2, scale));
  const std::string indicator = Px(Scaled(13, scale));
  const std::string css =
      id + " { font-family: \"" + font_family +
      "\"; font-size: " + Px(Scaled(font_pixel_height, scale)) + "; }\n" + id +
      " entry { min-height: 0; min-width: 0; padding: " + two + " " + Px(Scaled(3, scale)) +
      "; margin: 0; }\n" + id + " button { min-height: 0; min-width: 0; padding: " + one + " " +
      two + "; margin: 0; }\n" + id + " button:disabled { transition: none; }\n" + id +
      " checkbutton { min-height: 0; padding: 0 " + two + " 0 0; margin: 0; }\n" + id +
      " check { min-width: " + indicator + "; min-height: " + indicator + "; margin: 0 " + two +
      " 0 " + two + "; padding: 0; }\n" + id + " checkbutton label { margin: 0; padding: 0; }\n";
  SetCss(G_OBJECT(root), "components-css-subtree", nullptr, css);
}

void PrepareScreen() {
  // Before the first widget: a provider added to a screen with widgets on it has GTK style them
  // all anew.
  static GtkCssProvider* const screen_rules = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    // The underlay is a control's own background (its shape, its rounded corners) in the colour
    // the theme gives its windows.
    Load(provider,
         ".components-theme-underlay { background-color: @theme_bg_color; "
         "background-image: none; box-shadow: none; }");
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider;
  }();
  (void)screen_rules;
}

void DrawOnTheThemesBackground(GtkWidget* widget) {
  // The underlay is painted before GTK paints the control.
  PrepareScreen();
  g_signal_connect(widget, "draw", G_CALLBACK(+[](GtkWidget* self, cairo_t* cr, gpointer) {
                     GtkStyleContext* context = gtk_widget_get_style_context(self);
                     gtk_style_context_save(context);
                     gtk_style_context_add_class(context, "components-theme-underlay");
                     gtk_render_background(context, cr, 0, 0, gtk_widget_get_allocated_width(self),
                                           gtk_widget_get_allocated_height(self));
                     gtk_style_context_restore(context);
                     return FALSE;
                   }),
                   nullptr);
}

void ApplyNewStyles() {
  // New CSS reaches every widget it matches by itself.
}

void SetStatusBarStyle(GtkWidget* status_bar, double scale) {
  // GTK 3 puts gaps around the bar and its message area as widget margins, beside the theme's
  // padding; the bar follows the bottom edge and the design's panel width, as in GTK 2. The
  // text's small inset is a widget margin too: GTK clamps those in a window made very small,
  // where it would warn of padding that does not fit.
  GtkWidget* message_area = gtk_statusbar_get_message_area(GTK_STATUSBAR(status_bar));
  for (GtkWidget* widget : {status_bar, message_area}) {
    gtk_widget_set_margin_top(widget, 0);
    gtk_widget_set_margin_bottom(widget, 0);
  }
  gtk_widget_set_margin_start(status_bar, 0);
  gtk_widget_set_margin_end(status_bar, 0);
  gtk_widget_set_margin_start(message_area, Scaled(2, scale));
  gtk_widget_set_margin_end(message_area, Scaled(2, scale));
  SetWidgetCss(status_bar, "components-css-status-bar",
               "statusbar { min-height: 0; margin: 0; padding: 0; }");
}

}  // namespace components::style
