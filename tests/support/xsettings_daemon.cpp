// SPDX-License-Identifier: GPL-3.0-or-later
#include "xsettings_daemon.h"

#include <signal.h>

namespace testing_support {

// Turns a desktop's settings into an xsettingsd configuration file and keeps one daemon serving
// it.
std::string XSettingsDaemon::UnavailableReason() {
  if (Installed("xsettingsd")) return {};
  return "xsettingsd is not installed (scripts/install-deps test installs it)";
}

// DPI values go out in 1024ths: dpi 192 at window_scale 2 gives Xft/DPI 196608 and Gdk/UnscaledDPI
// 98304, which is 96 dpi. The scale is a divisor, so it must not be zero.
void XSettingsDaemon::Publish(const Desktop& desktop) {
  // The window scale always, as GNOME does: GTK 3 keeps the last one published.
  std::string settings = "Xft/DPI " + std::to_string(desktop.dpi * 1024) + "\n" +
                         "Gdk/WindowScalingFactor " + std::to_string(desktop.window_scale) +
                         "\nGdk/UnscaledDPI " +
                         std::to_string(desktop.dpi * 1024 / desktop.window_scale) + "\n";
  if (!desktop.theme.empty()) settings += "Net/ThemeName \"" + desktop.theme + "\"\n";
  if (!desktop.font.empty()) settings += "Gtk/FontName \"" + desktop.font + "\"\n";
  const std::string file = dir_ / "xsettingsd.conf";
  // Written before the signal or the start, since the daemon reads the file at either.
  WriteFile(file, settings);
  if (daemon_) {
    daemon_->Signal(SIGHUP);
  } else {
    daemon_.emplace(std::vector<std::string>{"xsettingsd", "-c", file});
  }
}

}  // namespace testing_support
