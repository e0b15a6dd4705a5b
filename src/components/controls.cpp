// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <algorithm>

#include "application.h"

namespace components {
namespace {

GdkColor ToGdk(Color color) {
  // GDK spreads 8-bit channels over 16 bits: 0xff becomes 0xffff.
  return GdkColor{0, static_cast<guint16>(color.red * 257), static_cast<guint16>(color.green * 257),
                  static_cast<guint16>(color.blue * 257)};
}

GtkLabel* ChildLabel(GtkWidget* widget) {
  return GTK_LABEL(gtk_bin_get_child(GTK_BIN(widget)));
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

void Control::Fire(const NotifyEvent& event) {
  if (event) Application::Instance().RunGuarded([&] { event(*this); });
}

// --- Label -----------------------------------------------------------------------------------

Label::Label() : Control(gtk_label_new(nullptr)) {
  gtk_misc_set_alignment(GTK_MISC(Handle()), 0.0F, 0.0F);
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
  gtk_label_set_mnemonic_widget(GTK_LABEL(Handle()), control.Handle());
  // Without an accessibility module there is nobody to tell, and creating the accessible
  // object would only cost start-up time.
  AtkObjectFactory* factory =
      atk_registry_get_factory(atk_get_default_registry(), G_OBJECT_TYPE(control.Handle()));
  if (factory != nullptr && !ATK_IS_NO_OP_OBJECT_FACTORY(factory)) {
    atk_object_set_name(gtk_widget_get_accessible(control.Handle()), Caption().c_str());
  }
}

// --- Edit ------------------------------------------------------------------------------------

Edit::Edit() : Control(gtk_entry_new()) {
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

CheckBox::CheckBox() : Control(gtk_check_button_new_with_label("")) {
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

// --- Button ----------------------------------------------------------------------------------

Button::Button() : Control(gtk_button_new_with_label("")) {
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
  return gtk_button_get_label(GTK_BUTTON(Handle()));
}

void Button::Click() {
  gtk_button_clicked(GTK_BUTTON(Handle()));
}

// --- Memo ------------------------------------------------------------------------------------

Memo::Memo() : Control(gtk_scrolled_window_new(nullptr, nullptr)), text_view_(gtk_text_view_new()) {
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(Handle()), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(Handle()), GTK_SHADOW_IN);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(text_view_), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(text_view_), GTK_WRAP_WORD);
  gtk_container_add(GTK_CONTAINER(Handle()), text_view_);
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
  const GdkColor color = ToGdk(background);
  gtk_widget_modify_base(text_view_, GTK_STATE_NORMAL, &color);
}

// --- Panel -----------------------------------------------------------------------------------

Panel::Panel() : Control(gtk_event_box_new()), fixed_(gtk_fixed_new()) {
  gtk_container_add(GTK_CONTAINER(Handle()), fixed_);
  g_signal_connect(fixed_, "realize", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<Panel*>(self)->ApplyTabOrder();
                   }),
                   this);
}

void Panel::SetColor(Color background) {
  const GdkColor color = ToGdk(background);
  gtk_widget_modify_bg(Handle(), GTK_STATE_NORMAL, &color);
}

void Panel::SetFont(const std::string& family, int pixel_height) {
  // One style rule for the panel's whole subtree is far cheaper at start-up than a font
  // override on every widget.
  const gchar* name = gtk_widget_get_name(Handle());
  gchar* rc = g_strdup_printf(
      "style \"%s-font\" { font_name = \"%s %dpx\" }\n"
      "widget \"*.%s\" style \"%s-font\"\n"
      "widget \"*.%s.*\" style \"%s-font\"\n",
      name, family.c_str(), pixel_height, name, name, name, name);
  gtk_rc_parse_string(rc);
  g_free(rc);
}

void Panel::Place(Control& control, Bounds bounds, int tab_order) {
  gtk_widget_set_size_request(control.Handle(), bounds.width, bounds.height);
  gtk_fixed_put(GTK_FIXED(fixed_), control.Handle(), bounds.left, bounds.top);
  if (!gtk_widget_get_can_focus(control.Handle()) && !GTK_IS_CONTAINER(control.Handle())) return;
  const auto position = std::upper_bound(
      tab_chain_.begin(), tab_chain_.end(), tab_order,
      [](int order, const std::pair<int, GtkWidget*>& entry) { return order < entry.first; });
  tab_chain_.insert(position, {tab_order, control.Handle()});
  // Nothing can take the focus before the panel is realized: the chain is set once then.
  if (gtk_widget_get_realized(fixed_)) ApplyTabOrder();
}

void Panel::ApplyTabOrder() {
  GList* chain = nullptr;
  for (auto it = tab_chain_.rbegin(); it != tab_chain_.rend(); ++it) {
    chain = g_list_prepend(chain, it->second);
  }
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed_), chain);
  g_list_free(chain);
}

// --- StatusBar -------------------------------------------------------------------------------

StatusBar::StatusBar() : Control(gtk_statusbar_new()), label_(nullptr) {
  GtkWidget* area = gtk_statusbar_get_message_area(GTK_STATUSBAR(Handle()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  label_ = GTK_WIDGET(children->data);
  g_list_free(children);
}

void StatusBar::SetPanelWidth(int width) {
  // The panel keeps its width however wide the bar grows.
  GtkWidget* frame = gtk_widget_get_parent(gtk_statusbar_get_message_area(GTK_STATUSBAR(Handle())));
  gtk_widget_set_size_request(frame, width, -1);
  gtk_box_set_child_packing(GTK_BOX(Handle()), frame, FALSE, FALSE, 0, GTK_PACK_START);
}

void StatusBar::SetHeight(int height) {
  gtk_widget_set_size_request(Handle(), -1, height);
}

void StatusBar::SetText(const std::string& text) {
  gtk_label_set_text(GTK_LABEL(label_), text.c_str());
}

std::string StatusBar::Text() const {
  return gtk_label_get_text(GTK_LABEL(label_));
}

// --- Form ------------------------------------------------------------------------------------

Form::Form()
    : Control(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      client_area_(gtk_fixed_new()),
      box_(gtk_vbox_new(FALSE, 0)) {
  gtk_window_set_position(GTK_WINDOW(Handle()), GTK_WIN_POS_CENTER);
  // An ordinary sizeable frame: GTK would turn the controls' fixed places into a minimum size
  // and keep the user from making the window smaller. The controls stay where they are and are
  // clipped by the client area, which has a window of its own so that they never cover the
  // status bar along the bottom edge.
  GdkGeometry smallest{};
  smallest.min_width = 1;
  smallest.min_height = 1;
  gtk_window_set_geometry_hints(GTK_WINDOW(Handle()), nullptr, &smallest, GDK_HINT_MIN_SIZE);
  gtk_fixed_set_has_window(GTK_FIXED(client_area_), TRUE);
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
  gtk_window_set_default_size(GTK_WINDOW(Handle()), width, height);
}

void Form::SetIcon(const unsigned char* rgb, int size) {
  // Raw pixels: nothing to decode at start-up.
  GObjectRef<GdkPixbuf> icon(gdk_pixbuf_new_from_data(rgb, GDK_COLORSPACE_RGB, FALSE, 8, size, size,
                                                      3 * size, nullptr, nullptr));
  gtk_window_set_icon(GTK_WINDOW(Handle()), icon.get());
}

void Form::AddPanel(Panel& panel, int left, int top) {
  gtk_fixed_put(GTK_FIXED(client_area_), panel.Handle(), left, top);
}

void Form::SetStatusBar(StatusBar& status_bar) {
  gtk_box_pack_end(GTK_BOX(box_), status_bar.Handle(), FALSE, FALSE, 0);
}

void Form::Show() {
  gtk_widget_show_all(Handle());
}

void Form::Close() {
  gtk_widget_hide(Handle());
  if (Application::Instance().MainForm() == this && gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace components
