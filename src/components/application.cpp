// SPDX-License-Identifier: GPL-3.0-or-later
#include "application.h"

#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "controls.h"
#include "style.h"

namespace components {

Application& Application::Instance() {
  static Application instance;
  return instance;
}

bool Application::Initialize(int& argc, char**& argv) {
  // A file write past the size limit must come back as an error we can show, not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
  g_set_prgname(title_.c_str());
#if GTK_CHECK_VERSION(3, 0, 0)
  // An X11 program also in a Wayland session (on Xwayland): the window centres itself, and the
  // terminal it starts is an X11 program anyway. GDK_BACKEND still overrides this.
  gdk_set_allowed_backends("x11");
#endif
  if (!gtk_init_check(&argc, &argv)) {
    const gchar* display = gdk_get_display_arg_name();
    if (display == nullptr) display = g_getenv("DISPLAY");
    const char* program = title_.empty() ? "error" : title_.c_str();
    if (display == nullptr || *display == '\0') {
      std::fprintf(stderr, "%s: no X display to open: DISPLAY is not set\n", program);
    } else {
      std::fprintf(stderr, "%s: cannot open the X display %s\n", program, display);
    }
    return false;
  }
  style::PrepareScreen();
  return true;
}

void Application::Adopt(Form& form) {
  if (main_form_ == nullptr) main_form_ = &form;
  form.RunCreate();
}

void Application::ForgetForm(const Form& form) {
  if (main_form_ == &form) main_form_ = nullptr;
}

Form* Application::ShownMainForm() const {
  return main_form_ != nullptr && gtk_widget_get_realized(main_form_->Handle()) ? main_form_
                                                                                : nullptr;
}

void Application::Run(Form& form) {
  form.Show();
  gtk_main();
}

std::string Application::ErrorDisplayText(std::string_view message) {
  std::string text(message);
  if (text.empty() || text.back() != '.') text += '.';
  text += "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
  return text;
}

void Application::RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowError(error.what());
  } catch (...) {
    ShowError("Unknown error");
  }
}

void Application::ShowError(std::string_view message) {
  // A second error while the box is up means the program can no longer be trusted to go on.
  if (showing_error_) std::exit(0);
  showing_error_ = true;
  Form* shown = ShownMainForm();
  GtkWindow* parent = shown != nullptr ? GTK_WINDOW(shown->Handle()) : nullptr;
  GtkWidget* box =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK_CANCEL,
                             "%s", ErrorDisplayText(message).c_str());
  gtk_window_set_title(GTK_WINDOW(box), title_.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  const gint answer = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  showing_error_ = false;
  if (answer != GTK_RESPONSE_OK) std::exit(0);
}

}  // namespace components
