// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <algorithm>

#include "application.h"
#include "gtk_compat.h"
#include "queued_actions.h"
#include "style.h"

namespace components {
namespace {

// A button's caption, also where a holder stands between them.
GtkLabel* ChildLabel(GtkWidget* widget) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  return GTK_LABEL(GTK_IS_LABEL(child) ? child : gtk_bin_get_child(GTK_BIN(child)));
}

// Gives a child of a GtkFixed or GtkLayout its place and size in screen pixels, the first time
// or anew.
void PlaceIn(GtkWidget* container, GtkWidget* child, Bounds screen) {
  gtk_widget_set_size_request(child, screen.width, screen.height);
  const bool placed = gtk_widget_get_parent(child) == container;
  if (GTK_IS_LAYOUT(container)) {
    if (placed) {
      gtk_layout_move(GTK_LAYOUT(container), child, screen.left, screen.top);
    } else {
      gtk_layout_put(GTK_LAYOUT(container), child, screen.left, screen.top);
    }
  } else if (placed) {
    gtk_fixed_move(GTK_FIXED(container), child, screen.left, screen.top);
  } else {
    gtk_fixed_put(GTK_FIXED(container), child, screen.left, screen.top);
  }
}

// The area above the status bar that holds the panels at their places and clips them, in a
// window of its own so that they never cover the bar. GTK 3 never makes a window smaller than
// its content's least size: there it is a layout, which asks for no size at all.
GtkWidget* NewClientArea() {
#if GTK_CHECK_VERSION(3, 0, 0)
  return gtk_layout_new(nullptr, nullptr);
#else
  GtkWidget* area = gtk_fixed_new();
  gtk_widget_set_has_window(area, TRUE);
  return area;
#endif
}

// The widget's accessible object where an accessibility module is loaded. Without one there is
// nobody to tell, and creating the object would only cost start-up time. GTK 3 has its
// accessibility built in.
AtkObject* AccessibleIfWanted(GtkWidget* widget) {
#if !GTK_CHECK_VERSION(3, 0, 0)
  AtkObjectFactory* factory =
      atk_registry_get_factory(atk_get_default_registry(), G_OBJECT_TYPE(widget));
  if (factory == nullptr || ATK_IS_NO_OP_OBJECT_FACTORY(factory)) return nullptr;
#endif
  return gtk_widget_get_accessible(widget);
}

}  // namespace

// --- Control ---------------------------------------------------------------------------------

// A fresh widget's floating reference becomes ours; a toplevel window, which GTK holds itself,
// gets one more reference for us.
Control::Control(GtkWidget* widget) : widget_(GTK_WIDGET(g_object_ref_sink(widget))) {}

Control::~Control() {
  // The widget may outlive this object inside its container for a moment; it must not call
  // back into a destroyed control.
  g_signal_handlers_disconnect_matched(widget_.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       this);
}

void Control::SetName(const std::string& name) {
  gtk_widget_set_name(Handle(), name.c_str());
}

void Control::SetEnabled(bool enabled) {
  gtk_widget_set_sensitive(Handle(), enabled);
}

bool Control::Enabled() const {
  return gtk_widget_get_sensitive(Handle());
}

void Control::SetAccessibleName(const std::string& name) {
  if (AtkObject* accessible = AccessibleIfWanted(FocusWidget())) {
    atk_object_set_name(accessible, name.c_str());
  }
}

void Control::Fire(const NotifyEvent& event) {
  if (event) Application::Instance().RunGuarded([&] { event(*this); });
}

// --- Label -----------------------------------------------------------------------------------

Label::Label() : Control(gtk_label_new(nullptr)) {
  gtk_label_set_xalign(GTK_LABEL(Handle()), 0.0F);
  gtk_label_set_yalign(GTK_LABEL(Handle()), 0.0F);
}

void Label::SetCaption(const std::string& caption) {
  gtk_label_set_text(GTK_LABEL(Handle()), caption.c_str());
}

std::string Label::Caption() const {
  return gtk_label_get_text(GTK_LABEL(Handle()));
}

void Label::SetFocusControl(Control& control) {
  // The mnemonic partner gives the label-for/labelled-by relation; screen readers that go by
  // the accessible name alone get the caption as well.
  gtk_label_set_mnemonic_widget(GTK_LABEL(Handle()), control.FocusWidget());
  control.SetAccessibleName(Caption());
}

void Label::SetBackdrop(Color background) {
  style::SetTextColor(Handle(), TextColorOn(background));
}

// --- Edit ------------------------------------------------------------------------------------

Edit::Edit() : Control(gtk_entry_new()) {
  style::DrawOnTheThemesBackground(Handle());
  g_object_set(Handle(), "truncate-multiline", TRUE, nullptr);
  g_signal_connect(Handle(), "changed", G_CALLBACK(+[](GtkEditable*, gpointer self) {
                     auto* edit = static_cast<Edit*>(self);
                     edit->Fire(edit->OnChange);
                   }),
                   this);
  // A cut text stays cut through any edit inside it; only deleting all of it (emptying the
  // field, or typing or pasting over all of it selected) makes the text the user's own again.
  g_signal_connect(Handle(), "delete-text",
                   G_CALLBACK(+[](GtkEditable* editable, gint start, gint end, gpointer self) {
                     auto* edit = static_cast<Edit*>(self);
                     const gint length = gtk_entry_get_text_length(GTK_ENTRY(editable));
                     if (start <= 0 && (end < 0 || end >= length)) edit->text_was_cut_ = false;
                   }),
                   this);
#if GTK_CHECK_VERSION(3, 0, 0)
  // GTK 3 tells assistive technology of the focus twice: when the field takes it, and again
  // from an idle callback, after the selection and caret moves that focusing a field makes.
  // Orca 43 drops the first as a duplicate of the second and reads the selection without the
  // field's name. Telling it at once, before GTK's own handlers run, makes the late report a
  // repetition that ATK does not pass on.
  g_signal_connect(Handle(), "focus-in-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
                     G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                     atk_focus_tracker_notify(gtk_widget_get_accessible(widget));
                     G_GNUC_END_IGNORE_DEPRECATIONS
                     return FALSE;
                   }),
                   nullptr);
#endif
}

std::string Edit::Text() const {
  return gtk_entry_get_text(GTK_ENTRY(Handle()));
}

void Edit::SetText(const std::string& text) {
  // Assigning the text the edit already holds is no change and must set off nothing.
  if (text == Text()) return;
  gtk_entry_set_text(GTK_ENTRY(Handle()), text.c_str());
  text_was_cut_ = Text() != text;
}

// --- CheckBox --------------------------------------------------------------------------------

CheckBox::CheckBox() : Control(NewCheckButton()) {
  style::LetCaptionShrink(GTK_WIDGET(ChildLabel(Handle())));
  g_signal_connect(Handle(), "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer self) {
                     auto* box = static_cast<CheckBox*>(self);
                     box->Fire(box->OnChange);
                   }),
                   this);
}

void CheckBox::SetCaption(const std::string& caption) {
  gtk_label_set_text(ChildLabel(Handle()), caption.c_str());
}

std::string CheckBox::Caption() const {
  return gtk_label_get_text(ChildLabel(Handle()));
}

bool CheckBox::Checked() const {
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Handle()));
}

void CheckBox::SetChecked(bool checked) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(Handle()), checked);
}

void CheckBox::SetBackdrop(Color background) {
  style::SetTextColor(GTK_WIDGET(ChildLabel(Handle())), TextColorOn(background));
  // Under the pointer, and while pressed, a theme may lay a box under the caption; a dark
  // theme's would swallow the text.
  style::SetHighlight(Handle(), HighlightOn(background));
}

// --- Button ----------------------------------------------------------------------------------

Button::Button() : Control(NewButton()) {
  style::DrawOnTheThemesBackground(Handle());
  g_signal_connect(Handle(), "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                     auto* button = static_cast<Button*>(self);
                     button->Fire(button->OnClick);
                   }),
                   this);
}

void Button::SetCaption(const std::string& caption) {
  gtk_button_set_label(GTK_BUTTON(Handle()), caption.c_str());
}

std::string Button::Caption() const {
  const gchar* caption = gtk_button_get_label(GTK_BUTTON(Handle()));
  return caption != nullptr ? caption : "";
}

void Button::Click() {
  gtk_button_clicked(GTK_BUTTON(Handle()));
}

// --- Memo ------------------------------------------------------------------------------------

Memo::Memo() : Memo(gtk_text_view_new()) {}

Memo::Memo(GtkWidget* text_view) : Control(style::NewTextFrame(text_view)), text_view_(text_view) {
  gtk_text_view_set_editable(GTK_TEXT_VIEW(text_view_), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text_view_), GTK_WRAP_WORD);
}

void Memo::SetLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  const char* separator = "";
  for (std::string_view line : lines) {
    text.append(separator).append(line);
    separator = "\n";
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view_));
  gtk_text_buffer_set_text(buffer, text.data(), static_cast<gint>(text.size()));
  // Setting the text leaves the caret at its end.
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
}

std::vector<std::string> Memo::Lines() const {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view_));
  GtkTextIter start;
  GtkTextIter end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* raw = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string text(raw);
  g_free(raw);
  std::vector<std::string> lines;
  std::string::size_type begin = 0;
  for (auto end_of_line = text.find('\n'); end_of_line != std::string::npos;
       end_of_line = text.find('\n', begin)) {
    lines.push_back(text.substr(begin, end_of_line - begin));
    begin = end_of_line + 1;
  }
  lines.push_back(text.substr(begin));
  return lines;
}

void Memo::SetColor(Color background) {
  // The text stands on this colour under any theme, so it takes a colour that reads there.
  style::SetTextArea(text_view_, background, TextColorOn(background));
}

// --- Panel -----------------------------------------------------------------------------------

Panel::Panel()
    : Control(gtk_event_box_new()), fixed_(GTK_WIDGET(g_object_ref_sink(gtk_fixed_new()))) {
  gtk_container_add(GTK_CONTAINER(Handle()), fixed_.get());
  g_signal_connect(fixed_.get(), "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<Panel*>(self)->ApplyTabOrder();
                   }),
                   this);
}

Panel::~Panel() {
  // The inner area may outlive the panel inside a window that is realized only later.
  g_signal_handlers_disconnect_by_data(fixed_.get(), this);
}

void Panel::SetColor(Color background) {
  style::SetBackground(Handle(), background);
  color_ = background;
  for (const Placed& placed : placed_) placed.control->SetBackdrop(background);
}

void Panel::SetFont(const std::string& family, int pixel_height) {
  font_family_ = family;
  font_height_ = pixel_height;
  // One style for the panel's whole subtree is far cheaper at start-up than a font on every
  // widget.
  style::SetSubtreeStyle(Handle(), font_family_, font_height_, DesktopScale());
}

void Panel::ApplyScale(double scale) {
  for (const Placed& placed : placed_) {
    PlaceIn(fixed_.get(), placed.control->Handle(), Scaled(placed.bounds, scale));
  }
  if (!font_family_.empty()) style::SetSubtreeStyle(Handle(), font_family_, font_height_, scale);
}

void Panel::Place(Control& control, Bounds bounds, int tab_order) {
  placed_.push_back({&control, bounds});
  PlaceIn(fixed_.get(), control.Handle(), Scaled(bounds, DesktopScale()));
  if (color_) control.SetBackdrop(*color_);
  if (!gtk_widget_get_can_focus(control.Handle()) && !GTK_IS_CONTAINER(control.Handle())) return;
  const auto position = std::upper_bound(
      tab_chain_.begin(), tab_chain_.end(), tab_order,
      [](int order, const std::pair<int, GtkWidget*>& entry) { return order < entry.first; });
  tab_chain_.insert(position, {tab_order, control.Handle()});
  // Nothing can take the focus before the panel is realized: the chain is set once then.
  if (gtk_widget_get_realized(fixed_.get())) ApplyTabOrder();
}

void Panel::ApplyTabOrder() {
  GList* chain = nullptr;
  for (auto it = tab_chain_.rbegin(); it != tab_chain_.rend(); ++it) {
    chain = g_list_prepend(chain, it->second);
  }
  // GTK 3 keeps the focus chain, deprecated, as the one way to a tab order other than the
  // places' order.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed_.get()), chain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(chain);
}

// --- StatusBar -------------------------------------------------------------------------------

StatusBar::StatusBar() : Control(gtk_statusbar_new()), label_(nullptr) {
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(Handle()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  label_ = GTK_WIDGET(children->data);
  g_list_free(children);
  // Screen readers speak a notification when it shows, also one inside a status bar; a mere
  // change of a label's text they leave unsaid.
  announcer_ = AccessibleIfWanted(label_);
  if (announcer_ != nullptr) atk_object_set_role(announcer_, ATK_ROLE_NOTIFICATION);
  bar_ = AccessibleIfWanted(Handle());
  style::SetStatusBarStyle(Handle(), DesktopScale());
}

StatusBar::~StatusBar() {
  if (announcement_ != 0) g_source_remove(announcement_);
}

void StatusBar::SetPanelWidth(int width) {
  // The panel keeps its width however wide the bar grows.
  panel_width_ = width;
  style::SetStatusPanelWidth(Handle(), Scaled(width, DesktopScale()));
}

void StatusBar::SetHeight(int height) {
  // The design's height is the least the bar gets; a larger font or a theme's thicker frame
  // makes it higher.
  height_ = height;
  style::SetMinimumHeight(Handle(), Scaled(height_, DesktopScale()));
}

void StatusBar::Rescale() {
  if (panel_width_ >= 0) SetPanelWidth(panel_width_);
  style::SetStatusBarStyle(Handle(), DesktopScale());
  style::SetMinimumHeight(Handle(), Scaled(height_, DesktopScale()));
}

void StatusBar::SetText(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
  // A screen reader reads the bar on demand (Orca: Orca+KP_Enter twice) by the bar's name, and
  // keeps a name it has read until it is told of another: GTK takes the name from the text
  // without saying so when the text changes. So the bar is named anew with each text.
  if (bar_ != nullptr) atk_object_set_name(bar_, text.c_str());
  if (announcer_ == nullptr || announcement_ != 0) return;
  // Told once the event that set the text has been handled: a screen reader first says what
  // the key did (a box's new state, a typed letter), then the status; and several texts set
  // by one event are one announcement.
  announcement_ = g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* bar = static_cast<StatusBar*>(self);
        bar->announcement_ = 0;
        atk_object_notify_state_change(bar->announcer_, ATK_STATE_SHOWING, TRUE);
        return G_SOURCE_REMOVE;
      },
      this);
}

std::string StatusBar::Text() const {
  return gtk_label_get_text(GTK_LABEL(label_));
}

// --- Form ------------------------------------------------------------------------------------

Form::Form()
    : Control(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      client_area_(NewClientArea()),
      box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      scale_(DesktopScale()),
      desktop_watch_([this] { ApplyScale(DesktopScale()); }) {
  gtk_window_set_position(GTK_WINDOW(Handle()), GTK_WIN_POS_CENTER);
  // An ordinary sizeable frame: GTK would turn the controls' fixed places into a minimum size
  // and keep the user from making the window smaller. The controls stay where they are and are
  // clipped by the client area.
  GdkGeometry smallest{};
  smallest.min_width = 1;
  smallest.min_height = 1;
  gtk_window_set_geometry_hints(GTK_WINDOW(Handle()), nullptr, &smallest, GDK_HINT_MIN_SIZE);
  gtk_box_pack_start(GTK_BOX(box_), client_area_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(Handle()), box_);
  g_signal_connect(Handle(), "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                     static_cast<Form*>(self)->Close();
                     return TRUE;  // the form owns its window and destroys it itself
                   }),
                   this);
}

Form::~Form() {
  Application::Instance().ForgetForm(*this);
  gtk_widget_destroy(Handle());
}

void Form::SetCaption(const std::string& caption) {
  gtk_window_set_title(GTK_WINDOW(Handle()), caption.c_str());
}

std::string Form::Caption() const {
  return gtk_window_get_title(GTK_WINDOW(Handle()));
}

void Form::SetClientSize(int width, int height) {
  client_width_ = width;
  client_height_ = height;
  gtk_window_set_default_size(GTK_WINDOW(Handle()), Scaled(width, scale_), Scaled(height, scale_));
}

void Form::SetIcon(const unsigned char* rgb, int size) {
  // Raw pixels: nothing to decode at start-up.
  GObjectRef<GdkPixbuf> icon(gdk_pixbuf_new_from_data(rgb, GDK_COLORSPACE_RGB, FALSE, 8, size, size,
                                                      3 * size, nullptr, nullptr));
  gtk_window_set_icon(GTK_WINDOW(Handle()), icon.get());
}

void Form::AddPanel(Panel& panel, Bounds bounds) {
  panels_.emplace_back(&panel, bounds);
  PlaceIn(client_area_, panel.Handle(), Scaled(bounds, scale_));
}

void Form::SetStatusBar(StatusBar& status_bar) {
  status_bar_ = &status_bar;
  gtk_box_pack_end(GTK_BOX(box_), style::OuterWidget(status_bar.Handle()), FALSE, FALSE, 0);
}

void Form::ApplyScale(double scale) {
  // A new theme needs nothing of ours: GTK applies it with the program's own style rules, which
  // it keeps, and with the colours the controls were given.
  if (scale == scale_) return;
  scale_ = scale;
  for (const auto& [panel, bounds] : panels_) {
    PlaceIn(client_area_, panel->Handle(), Scaled(bounds, scale_));
    panel->ApplyScale(scale_);
  }
  if (status_bar_ != nullptr) status_bar_->Rescale();
  // The new font and padding reach the widgets that exist.
  style::ApplyNewStyles();
  const int width = Scaled(client_width_, scale_);
  const int height = Scaled(client_height_, scale_);
  gtk_window_set_default_size(GTK_WINDOW(Handle()), width, height);
  gtk_window_resize(GTK_WINDOW(Handle()), width, height);
}

void Form::Show() {
  gtk_widget_show_all(Handle());
}

void Form::Close() {
  gtk_widget_hide(Handle());
  if (Application::Instance().MainForm() == this && gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace components
