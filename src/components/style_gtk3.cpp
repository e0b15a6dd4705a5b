// SPDX-License-Identifier: GPL-3.0-or-later
// The controls' own looks on GTK 3: CSS at the application's priority, which wins over the
// desktop's theme (a user's own gtk.css still wins over it). A provider on one widget's style
// context reaches that widget's own nodes alone; a subtree's rules go to the screen, scoped by
// the subtree's name.
#include <algorithm>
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

// The least height a widget was given, kept on the widget for the bin that holds it.
constexpr char kLeastHeightKey[] = "components-least-height";

// A bin that never keeps its window from getting smaller (GTK 3 never makes a window smaller
// than its content needs at the least): it asks for no least size, and as its natural size for
// the child's natural one, a width given instead, and at least the child's least height. The
// child always gets the bin's whole room.
struct NaturalSizeBin {
  GtkBin parent;
  int width;  // negative: the child's
};
struct NaturalSizeBinClass {
  GtkBinClass parent_class;
};
G_DEFINE_TYPE(NaturalSizeBin, natural_size_bin, GTK_TYPE_BIN)

void natural_size_bin_init(NaturalSizeBin* self) {
  self->width = -1;
  gtk_widget_set_has_window(GTK_WIDGET(self), FALSE);
}

void natural_size_bin_class_init(NaturalSizeBinClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->get_preferred_width = [](GtkWidget* widget, gint* minimum, gint* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr) gtk_widget_get_preferred_width(child, nullptr, natural);
    const int width = reinterpret_cast<NaturalSizeBin*>(widget)->width;
    if (width >= 0) *natural = width;
  };
  widget_class->get_preferred_height = [](GtkWidget* widget, gint* minimum, gint* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child == nullptr) return;
    gtk_widget_get_preferred_height(child, nullptr, natural);
    *natural =
        std::max(*natural, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(child), kLeastHeightKey)));
  };
  widget_class->size_allocate = [](GtkWidget* widget, GtkAllocation* allocation) {
    gtk_widget_set_allocation(widget, allocation);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child == nullptr || !gtk_widget_get_visible(child)) return;
    // GTK wants a child asked for its size before it is given one.
    gint least = 0;
    gtk_widget_get_preferred_width(child, &least, nullptr);
    gtk_widget_get_preferred_height_for_width(child, allocation->width, &least, nullptr);
    gtk_widget_size_allocate(child, allocation);
  };
}

// A frame around a text that asks for no height of its own, so that its box is the height it is
// given and the text is clipped there: GTK 3 would make the box as high as the whole wrapped
// text, and keep a height it once wrapped at a narrower width (as on a change of resolution,
// between the new font and the new width). A plain frame rather than a scrolled window: that
// would bring two scroll bars that never show and the machinery of scrolling, about 4 % of the
// start-up's work before the window maps.
struct ClippingFrame {
  GtkFrame parent;
};
struct ClippingFrameClass {
  GtkFrameClass parent_class;
};
G_DEFINE_TYPE(ClippingFrame, clipping_frame, GTK_TYPE_FRAME)

void clipping_frame_init(ClippingFrame* /*self*/) {}

void clipping_frame_class_init(ClippingFrameClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  // What assistive technology knew the box as: the text view in it still scrolls to its caret.
  gtk_widget_class_set_accessible_role(widget_class, ATK_ROLE_SCROLL_PANE);
  widget_class->get_preferred_height = [](GtkWidget* widget, gint* minimum, gint* natural) {
    GTK_WIDGET_CLASS(clipping_frame_parent_class)->get_preferred_height(widget, minimum, natural);
    *minimum = 0;
  };
  widget_class->get_preferred_height_for_width = [](GtkWidget* widget, gint width, gint* minimum,
                                                    gint* natural) {
    GTK_WIDGET_CLASS(clipping_frame_parent_class)
        ->get_preferred_height_for_width(widget, width, minimum, natural);
    *minimum = 0;
  };
}

// The bin that holds the widget, put between the widget and its box or bin the first time, in
// the widget's place there.
NaturalSizeBin* HolderOf(GtkWidget* widget) {
  GtkWidget* parent = gtk_widget_get_parent(widget);
  if (G_TYPE_CHECK_INSTANCE_TYPE(parent, natural_size_bin_get_type())) {
    return reinterpret_cast<NaturalSizeBin*>(parent);
  }
  GtkWidget* holder = GTK_WIDGET(g_object_new(natural_size_bin_get_type(), nullptr));
  // A box keeps the widget's packing for the holder.
  gboolean expand = FALSE;
  gboolean fill = FALSE;
  guint padding = 0;
  GtkPackType pack = GTK_PACK_START;
  if (GTK_IS_BOX(parent)) {
    gtk_box_query_child_packing(GTK_BOX(parent), widget, &expand, &fill, &padding, &pack);
  }
  g_object_ref(widget);
  if (parent != nullptr) gtk_container_remove(GTK_CONTAINER(parent), widget);
  gtk_container_add(GTK_CONTAINER(holder), widget);
  g_object_unref(widget);
  if (GTK_IS_BOX(parent)) {
    (pack == GTK_PACK_START ? gtk_box_pack_start : gtk_box_pack_end)(GTK_BOX(parent), holder,
                                                                     expand, fill, padding);
  } else if (parent != nullptr) {
    gtk_container_add(GTK_CONTAINER(parent), holder);
  }
  gtk_widget_show(holder);
  return reinterpret_cast<NaturalSizeBin*>(holder);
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
  // all anew (about 1 % of the start-up's work before the window maps, measured).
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

void SetStatusPanelWidth(GtkWidget* status_bar, int width) {
  GtkWidget* frame =
      gtk_widget_get_parent(gtk_statusbar_get_message_area(GTK_STATUSBAR(status_bar)));
  NaturalSizeBin* holder = HolderOf(frame);
  gtk_box_set_child_packing(GTK_BOX(status_bar), GTK_WIDGET(holder), FALSE, FALSE, 0,
                            GTK_PACK_START);
  holder->width = width;
  gtk_widget_queue_resize(GTK_WIDGET(holder));
}

void LetCaptionShrink(GtkWidget* caption) {
  HolderOf(caption);
}

GtkWidget* OuterWidget(GtkWidget* widget) {
  GtkWidget* parent = gtk_widget_get_parent(widget);
  return G_TYPE_CHECK_INSTANCE_TYPE(parent, natural_size_bin_get_type()) ? parent : widget;
}

GtkWidget* NewTextFrame(GtkWidget* text_view) {
  GtkWidget* frame = GTK_WIDGET(g_object_new(clipping_frame_get_type(), nullptr));
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(frame), text_view);
  return frame;
}

void SetMinimumHeight(GtkWidget* widget, int height) {
  // As the natural height of a bin around it: a size request would be a least height, below
  // which GTK 3 never lets the window go.
  g_object_set_data(G_OBJECT(widget), kLeastHeightKey, GINT_TO_POINTER(height));
  gtk_widget_queue_resize(GTK_WIDGET(HolderOf(widget)));
}

}  // namespace components::style
