// SPDX-License-Identifier: GPL-3.0-or-later
// The design's sizes on GTK 3, which never makes a window smaller than its content needs at the
// least: holders that ask for no least size, so that the window shrinks freely and its controls
// are clipped at their boxes, and the frame that clips the instructions.
#include <algorithm>

#include "style.h"

namespace components::style {
namespace {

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
// between the new font and the new width). A plain frame: the design shows no scroll bars. Its
// text view asks for a size of its own (not a height for a width), and so does the frame: GTK
// asks it for its height alone.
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
  // To assistive technology the box is a scroll pane: the text view in it scrolls to its caret.
  gtk_widget_class_set_accessible_role(widget_class, ATK_ROLE_SCROLL_PANE);
  widget_class->get_preferred_height = [](GtkWidget* widget, gint* minimum, gint* natural) {
    GTK_WIDGET_CLASS(clipping_frame_parent_class)->get_preferred_height(widget, minimum, natural);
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
