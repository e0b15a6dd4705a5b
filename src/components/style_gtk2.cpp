// SPDX-License-Identifier: GPL-3.0-or-later
// The controls' own looks on GTK 2: modifier styles for single widgets, rc rules by widget name
// for a subtree.
#include <algorithm>

#include "style.h"

namespace components::style {
namespace {

GdkColor ToGdk(Color color) {
  // GDK spreads 8-bit channels over 16 bits: 0xff becomes 0xffff.
  return GdkColor{0, static_cast<guint16>(color.red * 257), static_cast<guint16>(color.green * 257),
                  static_cast<guint16>(color.blue * 257)};
}

// The least height each widget was given, kept on the widget.
constexpr char kMinimumHeightKey[] = "components-minimum-height";

}  // namespace

void PrepareScreen() {
  // rc rules reach each widget as GTK 2 styles it; none need to be in place beforehand.
}

void SetTextColor(GtkWidget* widget, Color color) {
  // One modifier style for all states, so the widget's style is worked out once.
  GtkRcStyle* style = gtk_rc_style_new();
  for (const GtkStateType state :
       {GTK_STATE_NORMAL, GTK_STATE_ACTIVE, GTK_STATE_PRELIGHT, GTK_STATE_SELECTED}) {
    style->fg[state] = ToGdk(color);
    style->color_flags[state] = static_cast<GtkRcFlags>(style->color_flags[state] | GTK_RC_FG);
  }
  gtk_widget_modify_style(widget, style);
  g_object_unref(style);
}

void SetBackground(GtkWidget* widget, Color color) {
  const GdkColor background = ToGdk(color);
  gtk_widget_modify_bg(widget, GTK_STATE_NORMAL, &background);
}

void SetHighlight(GtkWidget* check_box, Color color) {
  const GdkColor highlight = ToGdk(color);
  gtk_widget_modify_bg(check_box, GTK_STATE_PRELIGHT, &highlight);
}

void SetTextArea(GtkWidget* text_view, Color background, Color text) {
  GtkRcStyle* style = gtk_rc_style_new();
  style->base[GTK_STATE_NORMAL] = ToGdk(background);
  style->text[GTK_STATE_NORMAL] = ToGdk(text);
  style->color_flags[GTK_STATE_NORMAL] = static_cast<GtkRcFlags>(GTK_RC_BASE | GTK_RC_TEXT);
  gtk_widget_modify_style(text_view, style);
  g_object_unref(style);
}

void SetSubtreeStyle(GtkWidget* root, const std::string& font_family, int font_pixel_height,
                     double scale) {
  // One style rule for the whole subtree is far cheaper at start-up than a font override on
  // every widget. Lines stay as thin as the theme draws them; the indicator and the gaps grow
  // with the font.
  const gchar* name = gtk_widget_get_name(root);
  gchar* rc = g_strdup_printf(
      "style \"%s-scaled\" {\n"
      "  font_name = \"%s %dpx\"\n"
      "  xthickness = 2\n"
      "  ythickness = 2\n"
      "  GtkWidget::interior-focus = 1\n"
      "  GtkWidget::focus-line-width = 1\n"
      "  GtkWidget::focus-padding = 1\n"
      "  GtkButton::inner-border = {1, 1, 1, 1}\n"
      "  GtkEntry::inner-border = {2, 2, 2, 2}\n"
      "  GtkCheckButton::indicator-size = %d\n"
      "  GtkCheckButton::indicator-spacing = %d\n"
      "}\n",
      name, font_family.c_str(), Scaled(font_pixel_height, scale), Scaled(13, scale),
      Scaled(2, scale));
  gtk_rc_parse_string(rc);
  g_free(rc);
  // The rules name the style once; a new scale only defines it anew.
  if (g_object_get_data(G_OBJECT(root), "components-subtree-style") != nullptr) return;
  g_object_set_data(G_OBJECT(root), "components-subtree-style", GINT_TO_POINTER(1));
  gchar* rules = g_strdup_printf(
      "widget \"*.%s\" style \"%s-scaled\"\n"
      "widget \"*.%s.*\" style \"%s-scaled\"\n",
      name, name, name, name);
  gtk_rc_parse_string(rules);
  g_free(rules);
}

void DrawOnTheThemesBackground(GtkWidget*) {
  // GTK 2's engines paint a control's face whole, in the colours of its own style.
}

void ApplyNewStyles() {
  gtk_rc_reset_styles(gtk_settings_get_default());
}

void SetStatusBarStyle(GtkWidget* /*status_bar*/, double /*scale*/) {
  // GTK 2 themes draw the bar's frame with the plain thickness the design was measured with.
}

void SetStatusPanelWidth(GtkWidget* status_bar, int width) {
  // GTK 2 gives a window less than its content asks for where the window's own minimum allows.
  GtkWidget* frame =
      gtk_widget_get_parent(gtk_statusbar_get_message_area(GTK_STATUSBAR(status_bar)));
  gtk_widget_set_size_request(frame, width, -1);
  gtk_box_set_child_packing(GTK_BOX(status_bar), frame, FALSE, FALSE, 0, GTK_PACK_START);
}

void LetCaptionShrink(GtkWidget* /*caption*/) {
  // GTK 2 gives a control the size it is asked for.
}

GtkWidget* NewTextFrame(GtkWidget* text_view) {
  // GTK 2 gives the scrolled window the box it is asked for, whatever its content needs.
  GtkWidget* frame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(frame), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(frame), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(frame), text_view);
  return frame;
}

GtkWidget* OuterWidget(GtkWidget* widget) {
  return widget;
}

void SetMinimumHeight(GtkWidget* widget, int height) {
  // A size request would fix the height; the requisition only gets a floor.
  if (g_object_get_data(G_OBJECT(widget), kMinimumHeightKey) == nullptr) {
    g_signal_connect_after(
        widget, "size-request",
        G_CALLBACK(+[](GtkWidget* self, GtkRequisition* requisition, gpointer) {
          requisition->height =
              std::max(requisition->height,
                       GPOINTER_TO_INT(g_object_get_data(G_OBJECT(self), kMinimumHeightKey)));
        }),
        nullptr);
  }
  g_object_set_data(G_OBJECT(widget), kMinimumHeightKey, GINT_TO_POINTER(std::max(height, 1)));
  gtk_widget_queue_resize(widget);
}

}  // namespace components::style
