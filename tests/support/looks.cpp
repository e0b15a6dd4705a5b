// SPDX-License-Identifier: GPL-3.0-or-later
#include "looks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testing_support {
namespace {

#if GTK_CHECK_VERSION(3, 0, 0)

GtkStateFlags ToFlags(Shown shown) {
  switch (shown) {
    case Shown::kChecked:
      return GTK_STATE_FLAG_CHECKED;
    case Shown::kUnderPointer:
      return GTK_STATE_FLAG_PRELIGHT;
    case Shown::kPressed:  // under the pointer that presses it
      return static_cast<GtkStateFlags>(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT);
    case Shown::kAtRest:
      break;
  }
  return GTK_STATE_FLAG_NORMAL;
}

// Runs the main loop until the widget's window has drawn a frame after this call.
void WaitForAFrame(GtkWidget* widget) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (clock == nullptr) return;
  const gint64 frame = gdk_frame_clock_get_frame_counter(clock);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
  const gint64 deadline = g_get_monotonic_time() + gint64{500} * 1000;
  while (gdk_frame_clock_get_frame_counter(clock) <= frame && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
}

// Shows the widget in the state a user's action gives it and lets GTK restyle it, which GTK does
// on its next frame; without animations no transition stands between. Returns the state to put
// back, which needs no wait: the next reading waits for its own frame.
GtkStateFlags ShowIn(GtkWidget* widget, GtkStateFlags flags) {
  const GtkStateFlags before = gtk_widget_get_state_flags(widget);
  g_object_set(gtk_widget_get_settings(widget), "gtk-enable-animations", FALSE, nullptr);
  gtk_widget_set_state_flags(widget, flags, FALSE);
  WaitForAFrame(widget);
  return before;
}

components::Color ToColor(const GdkRGBA& color) {
  const auto channel = [](double value) {
    return static_cast<unsigned char>(std::lround(value * 255));
  };
  return {channel(color.red), channel(color.green), channel(color.blue)};
}

#else

GtkStateType ToState(Shown shown) {
  switch (shown) {
    case Shown::kChecked:
    case Shown::kPressed:
      return GTK_STATE_ACTIVE;
    case Shown::kUnderPointer:
      return GTK_STATE_PRELIGHT;
    case Shown::kAtRest:
      break;
  }
  return GTK_STATE_NORMAL;
}

components::Color ToColor(const GdkColor& color) {
  return {static_cast<unsigned char>(color.red >> 8), static_cast<unsigned char>(color.green >> 8),
          static_cast<unsigned char>(color.blue >> 8)};
}

bool WritesOnABase(GtkWidget* widget) {
  return GTK_IS_ENTRY(widget) || GTK_IS_TEXT_VIEW(widget);
}

#endif

}  // namespace

components::Color TextColor(GtkWidget* widget, Shown shown) {
#if GTK_CHECK_VERSION(3, 0, 0)
  // A theme colours the text of a pressed button or a checked box through the button's state
  // ("button:active"), which the label inherits: the state is set on the button that holds the
  // text, as a press sets it.
  GtkWidget* control = widget;
  while (control != nullptr && !GTK_IS_BUTTON(control)) control = gtk_widget_get_parent(control);
  if (control == nullptr) control = widget;
  const bool at_rest = shown == Shown::kAtRest;
  const GtkStateFlags before = at_rest ? GTK_STATE_FLAG_NORMAL : ShowIn(control, ToFlags(shown));
  GdkRGBA color{};
  gtk_style_context_get_color(gtk_widget_get_style_context(widget),
                              gtk_widget_get_state_flags(widget), &color);
  if (!at_rest) gtk_widget_set_state_flags(control, before, TRUE);
  return ToColor(color);
#else
  const GtkStyle* style = gtk_widget_get_style(widget);
  return ToColor(WritesOnABase(widget) ? style->text[ToState(shown)] : style->fg[ToState(shown)]);
#endif
}

#if GTK_CHECK_VERSION(3, 0, 0)
namespace {

// A pixel of an RGB24 surface (0x00RRGGBB).
components::Color PixelOf(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const guint32 pixel = reinterpret_cast<const guint32*>(
      cairo_image_surface_get_data(surface) +
      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface))[x];
  return {static_cast<unsigned char>(pixel >> 16 & 0xff),
          static_cast<unsigned char>(pixel >> 8 & 0xff), static_cast<unsigned char>(pixel & 0xff)};
}

// Paints the widgets of the chain (the window first) as GTK paints them, the last one in the
// state given, background colours and images alike (a theme may paint a button's face as an
// image), and returns the colour in the middle.
components::Color Painted(const std::vector<GtkWidget*>& chain, Shown shown) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (GtkWidget* painted : chain) {
    GtkStyleContext* context = gtk_widget_get_style_context(painted);
    gtk_style_context_save(context);
    if (painted == chain.back()) gtk_style_context_set_state(context, ToFlags(shown));
    gtk_render_background(context, cr, 0, 0, 8, 8);
    gtk_style_context_restore(context);
  }
  cairo_destroy(cr);
  const components::Color color = PixelOf(surface, 4, 4);
  cairo_surface_destroy(surface);
  return color;
}

// A control that paints its own face is drawn whole, as GTK draws it (its own handlers
// included), over what its ancestors paint, in the state given and with its text made
// transparent; what shows in its middle is what its text stands on.
components::Color DrawnFace(GtkWidget* widget, Shown shown, components::Color beneath) {
  static GtkCssProvider* const no_text = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    const char css[] =
        ".testing-no-text, .testing-no-text * { color: transparent; caret-color: transparent; }";
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
    return provider;
  }();
  (void)no_text;
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_add_class(context, "testing-no-text");
  const GtkStateFlags before = ShowIn(widget, ToFlags(shown));
  const int width = std::max(gtk_widget_get_allocated_width(widget), 1);
  const int height = std::max(gtk_widget_get_allocated_height(widget), 1);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, beneath.red / 255.0, beneath.green / 255.0, beneath.blue / 255.0);
  cairo_paint(cr);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  const components::Color color = PixelOf(surface, width / 2, height / 2);
  cairo_surface_destroy(surface);
  gtk_style_context_remove_class(context, "testing-no-text");
  gtk_widget_set_state_flags(widget, before, TRUE);
  return color;
}

}  // namespace
#endif

components::Color Background(GtkWidget* widget, Shown shown) {
#if GTK_CHECK_VERSION(3, 0, 0)
  std::vector<GtkWidget*> chain;
  for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) {
    chain.insert(chain.begin(), w);
  }
  if (GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget)) {
    chain.pop_back();
    return DrawnFace(widget, shown, Painted(chain, Shown::kAtRest));
  }
  return Painted(chain, shown);
#else
  const GtkStyle* style = gtk_widget_get_style(widget);
  return ToColor(WritesOnABase(widget) ? style->base[ToState(shown)] : style->bg[ToState(shown)]);
#endif
}

components::Color BackgroundOnTheTheme(GtkWidget* widget, Shown shown) {
#if GTK_CHECK_VERSION(3, 0, 0)
  return Painted({gtk_widget_get_toplevel(widget), widget}, shown);
#else
  // GTK 2 paints each widget whole in the colours of its own style.
  return Background(widget, shown);
#endif
}

DrawnFont FontOf(GtkWidget* widget) {
  // What the widget's text is laid out with, in both toolkits; GTK 3 gives sizes in points at
  // the resolution of the widget's Pango context.
  PangoContext* context = gtk_widget_get_pango_context(widget);
  const PangoFontDescription* font = pango_context_get_font_description(context);
  double pixels = static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
  if (!pango_font_description_get_size_is_absolute(font)) {
    pixels *= pango_cairo_context_get_resolution(context) / 72.0;
  }
  return {pango_font_description_get_family(font), pixels};
}

}  // namespace testing_support
