// SPDX-License-Identifier: GPL-3.0-or-later
#include "looks.h"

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
    case Shown::kPressed:
      return GTK_STATE_FLAG_ACTIVE;
    case Shown::kAtRest:
      break;
  }
  return GTK_STATE_FLAG_NORMAL;
}

components::Color ToColor(const GdkRGBA& color) {
  const auto channel = [](double value) { return static_cast<unsigned char>(value * 255 + 0.5); };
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
  GdkRGBA color{};
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), ToFlags(shown), &color);
  return ToColor(color);
#else
  const GtkStyle* style = gtk_widget_get_style(widget);
  return ToColor(WritesOnABase(widget) ? style->text[ToState(shown)] : style->fg[ToState(shown)]);
#endif
}

components::Color Background(GtkWidget* widget, Shown shown) {
#if GTK_CHECK_VERSION(3, 0, 0)
  // Painted as GTK paints it, from the window down to the widget in its state, background
  // colours and images alike (a theme may paint a button's face as an image).
  std::vector<GtkWidget*> chain;
  for (GtkWidget* w = widget; w != nullptr; w = gtk_widget_get_parent(w)) chain.push_back(w);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    GtkStyleContext* context = gtk_widget_get_style_context(*it);
    gtk_style_context_save(context);
    if (*it == widget) gtk_style_context_set_state(context, ToFlags(shown));
    gtk_render_background(context, cr, 0, 0, 8, 8);
    gtk_style_context_restore(context);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // The middle pixel, as 0x00RRGGBB.
  const guint32 middle =
      reinterpret_cast<const guint32*>(cairo_image_surface_get_data(surface) + 4 * stride)[4];
  const components::Color color{static_cast<unsigned char>(middle >> 16 & 0xff),
                                static_cast<unsigned char>(middle >> 8 & 0xff),
                                static_cast<unsigned char>(middle & 0xff)};
  cairo_surface_destroy(surface);
  return color;
#else
  const GtkStyle* style = gtk_widget_get_style(widget);
  return ToColor(WritesOnABase(widget) ? style->base[ToState(shown)] : style->bg[ToState(shown)]);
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
