// SPDX-License-Identifier: GPL-3.0-or-later
// The looks the controls set for themselves, in the toolkit's own theme machinery: rc styles in
// GTK 2, CSS providers in GTK 3. Each of these wins over the desktop's theme. Then the sizes the
// design gives them, whatever the theme asks for (GTK 3's in sizing_gtk3.cpp).
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "appearance.h"

namespace components::style {

// Puts the rules this layer keeps for the whole screen in place; once is enough, and before the
// first widget exists is cheapest, as rules added to a screen later make GTK style every widget
// on it anew.
void PrepareScreen();

// The text colour in every state a control shows while the user works with it: at rest,
// checked, under the pointer or pressed, and selected.
void SetTextColor(GtkWidget* widget, Color color);

// The background a widget paints itself with (a panel's).
void SetBackground(GtkWidget* widget, Color color);

// The box a check box lays under its caption under the pointer and while pressed.
void SetHighlight(GtkWidget* check_box, Color color);

// A text view's text colour and the background the text stands on.
void SetTextArea(GtkWidget* text_view, Color background, Color text);

// The style of a widget's whole subtree, found by the widget's name, at a scale: the font, whose
// pixel height is that of the characters without the line's extra leading, and GTK's plain
// padding inside the controls, which the design's boxes were measured with: a theme's wider
// padding or larger minimum sizes would cut the captions or push a control out of its box.
// Called again, it defines the style anew.
void SetSubtreeStyle(GtkWidget* root, const std::string& font_family, int font_pixel_height,
                     double scale);

// After the subtree style was defined anew: makes it reach the widgets that exist.
void ApplyNewStyles();

// A status bar's own padding: GTK's plain one, at the scale, whatever the theme gives it.
void SetStatusBarStyle(GtkWidget* status_bar, double scale);

// Gives a status bar's message panel a width, which it keeps however wide the bar grows; in a
// narrower window it is narrower, and it never keeps the window from getting smaller.
void SetStatusPanelWidth(GtkWidget* status_bar, int width);

// Lets the control that holds a caption be as narrow as its box, whatever the caption needs;
// the caption is clipped there. GTK 3 makes a check box at least as wide as its whole caption,
// its trailing blanks included.
void LetCaptionShrink(GtkWidget* caption);

// What a container holds in the widget's place: the widget, or a holder the looks above put
// around it.
GtkWidget* OuterWidget(GtkWidget* widget);

// Lays the theme's own window background under a control that the theme draws: where the theme
// paints it partly see-through (a dark theme's pressed button, an entry drawn as an underline),
// its text then stands on what the theme meant it for, not on the colours the design puts
// beneath the control.
void DrawOnTheThemesBackground(GtkWidget* widget);

// A frame in the theme's sunken border around a text view that is clipped to the frame's box,
// however long its text: it has no scroll bars, and the text's own length never makes the box
// larger. The text view is the frame's content.
GtkWidget* NewTextFrame(GtkWidget* text_view);

// The least height a widget gets, in screen pixels; a larger font or a theme's thicker frame
// makes it higher.
void SetMinimumHeight(GtkWidget* widget, int height);

}  // namespace components::style
