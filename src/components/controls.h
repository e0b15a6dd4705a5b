// SPDX-License-Identifier: GPL-3.0-or-later
// The visible building blocks of a form, each a thin owner of one GTK widget (GTK 2 or GTK 3).
// Controls are laid out at fixed positions inside a panel, like a form designer's output. The
// figures are design pixels at 96 dpi: the form turns them into screen pixels at the desktop's
// resolution and lays itself out again when the desktop changes that resolution.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appearance.h"
#include "component.h"
#include "desktop.h"
#include "gobject_ref.h"

namespace components {

class Control : public Component {
 public:
  GtkWidget* Handle() const { return widget_.get(); }
  // The widget that takes the keyboard focus and that assistive technology reads.
  virtual GtkWidget* FocusWidget() const { return Handle(); }

  // The widget's name, which tests and style rules find it by.
  void SetName(const std::string& name);
  void SetEnabled(bool enabled);
  bool Enabled() const;
  // The name assistive technology gives the control where it shows none of its own.
  void SetAccessibleName(const std::string& name);
  // The fixed colour the control stands on. Text the control draws straight onto it, with no
  // background of its own, is coloured to read there under any theme; controls that draw
  // their own background keep the theme's colours.
  virtual void SetBackdrop(Color /*background*/) {}

 protected:
  explicit Control(GtkWidget* widget);
  ~Control() override;

  // Runs an event of this control under the application's general error display.
  void Fire(const NotifyEvent& event);

 private:
  GObjectRef<GtkWidget> widget_;
};

class Label : public Control {
 public:
  Label();
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // The control this label names, for assistive technology and for the label's mnemonic.
  void SetFocusControl(Control& control);
  void SetBackdrop(Color background) override;
};

// Single-line edit. OnChange runs on every change of the text, typed or assigned; assigning the
// text the edit already holds is no change. Pasted text keeps only its first line. GTK holds at
// most 65,535 characters in a field and silently cuts a longer text, so the edit remembers when
// that happened to the text last assigned, until the text is replaced whole.
class Edit : public Control {
 public:
  Edit();
  std::string Text() const;
  void SetText(const std::string& text);
  // The text last assigned did not fit and was cut. It stays so through edits inside the text;
  // an assignment that fits, or deleting all of the text, ends it.
  bool TextWasCut() const { return text_was_cut_; }

  NotifyEvent OnChange;

 private:
  bool text_was_cut_ = false;
};

// OnChange runs whenever the checked state changes, by the user or by SetChecked.
class CheckBox : public Control {
 public:
  CheckBox();
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  bool Checked() const;
  void SetChecked(bool checked);
  void SetBackdrop(Color background) override;

  NotifyEvent OnChange;
};

class Button : public Control {
 public:
  Button();
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Clicks the button as the user would.
  void Click();

  NotifyEvent OnClick;
};

// Multi-line text for reading: not editable, long lines wrapped at word boundaries, no scroll bars.
// Its caret stands at the beginning, so that it is read from the top.
class Memo : public Control {
 public:
  Memo();
  GtkWidget* FocusWidget() const override { return text_view_; }
  void SetLines(std::initializer_list<std::string_view> lines);
  std::vector<std::string> Lines() const;
  // The background; the text is drawn in black or white, whichever reads on it.
  void SetColor(Color background);

 private:
  explicit Memo(GtkWidget* text_view);

  GtkWidget* text_view_;
};

// A coloured area that holds controls at fixed positions; its font is inherited by all of them.
// Its controls get a style of their own that keeps a theme's padding from cutting a caption:
// the design's boxes were measured with GTK's default padding.
class Panel : public Control {
 public:
  Panel();
  ~Panel() override;
  void SetColor(Color background);
  // Font for the panel and everything in it; pixel_height is the height of the characters
  // without the line's extra leading.
  void SetFont(const std::string& family, int pixel_height);
  // Puts a control at a position relative to the panel; tab_order ranks it in the focus chain.
  void Place(Control& control, Bounds bounds, int tab_order);

 private:
  friend class Form;
  // Places, sizes, font and padding for the scale; the form calls it on a desktop change.
  void ApplyScale(double scale);
  void ApplyTabOrder();

  struct Placed {
    Control* control;
    Bounds bounds;
  };

  GObjectRef<GtkWidget> fixed_;
  std::optional<Color> color_;
  std::string font_family_;
  int font_height_ = 0;
  std::vector<Placed> placed_;
  std::vector<std::pair<int, GtkWidget*>> tab_chain_;
};

// A bar along the bottom edge of its form with a single text panel. Its font is the desktop's;
// it is never lower than that font needs. Each text it is given is a notification to assistive
// technology, which a screen reader speaks without being asked.
class StatusBar : public Control {
 public:
  StatusBar();
  ~StatusBar() override;
  void SetPanelWidth(int width);
  void SetHeight(int height);
  void SetText(const std::string& text);
  std::string Text() const;

 private:
  friend class Form;
  // Lays the bar out again at the desktop's new resolution.
  void Rescale();

  GtkWidget* label_;
  AtkObject* announcer_ = nullptr;  // the label's accessible, where anybody listens
  AtkObject* bar_ = nullptr;        // the bar's own accessible, likewise
  guint announcement_ = 0;          // an announcement still to be made
  int panel_width_ = -1;
  int height_ = 0;
};

// A top-level window. Closing the application's main form ends the event loop.
class Form : public Control {
 public:
  Form();
  ~Form() override;

  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Size of the area inside the frame; the form opens centred on the screen.
  void SetClientSize(int width, int height);
  // A square RGB image, 3 bytes per pixel row by row, that outlives the form.
  void SetIcon(const unsigned char* rgb, int size);
  void AddPanel(Panel& panel, Bounds bounds);
  void SetStatusBar(StatusBar& status_bar);
  void Show();
  void Close();

  // Runs once after the form and its components exist, before it is first shown.
  NotifyEvent OnCreate;

 private:
  friend class Application;
  void RunCreate() { Fire(OnCreate); }
  void ApplyScale(double scale);

  GtkWidget* client_area_;
  GtkWidget* box_;
  double scale_;
  int client_width_ = 0;
  int client_height_ = 0;
  std::vector<std::pair<Panel*, Bounds>> panels_;
  StatusBar* status_bar_ = nullptr;
  DesktopWatch desktop_watch_;
};

}  // namespace components
