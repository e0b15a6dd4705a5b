// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: title, connection to the display, the main form, the event loop and
// the general error display that catches what an event handler leaves unhandled.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace components {

class Form;

class Application {
 public:
  static Application& Instance();

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& Title() const { return title_; }

  // Connects to the display and takes the toolkit's own options (--display …) from argv.
  // Without a display it prints one line saying so and returns false.
  bool Initialize(int& argc, char**& argv);

  // Builds a form (its components exist afterwards), makes it the main form if there is none
  // yet, and runs its creation handler under the general error display.
  template <typename F>
  std::unique_ptr<F> CreateForm() {
    auto form = std::make_unique<F>();
    Adopt(*form);
    return form;
  }

  // Shows the form and runs the event loop until it is closed.
  void Run(Form& form);

  Form* MainForm() const { return main_form_; }
  // The main form once it is on the screen, as the parent for dialogs; before that a dialog
  // stands alone, since tying it to a window not yet realized costs that window its icon.
  Form* ShownMainForm() const;
  void ForgetForm(const Form& form);

  // Runs one event handler. An error it raises is shown in the general error display:
  // OK skips the rest of the handler, Cancel (or Escape, or closing the box) ends the program
  // with exit status 0, and so does an error raised while the box is up.
  void RunGuarded(const std::function<void()>& handler);

  // The text of the general error display for an error message.
  static std::string ErrorDisplayText(std::string_view message);

 private:
  Application() = default;
  void Adopt(Form& form);
  void ShowError(std::string_view message);

  std::string title_;
  Form* main_form_ = nullptr;
  bool showing_error_ = false;
};

}  // namespace components
