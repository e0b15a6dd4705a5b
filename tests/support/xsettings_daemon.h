// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop's settings as a desktop session publishes them to GTK programs: the theme and the
// font resolution and the default font through XSETTINGS, by xsettingsd on the test's display.
#pragma once

#include <optional>
#include <string>

#include "test_support.h"

namespace testing_support {

struct Desktop {
  std::string theme;  // empty: none published, GTK's default theme
  int dpi;
  std::string font{};  // GTK's default font, as "Family Size"; empty: none published
  // GTK 3's integer window scale, which GNOME publishes with Xft/DPI at that many times 96
  // (GTK 2 knows none).
  int window_scale = 1;
};

class XSettingsDaemon {
 public:
  // Why no daemon can publish here (not installed), or empty.
  static std::string UnavailableReason();

  // Publishes the desktop: the first call starts the daemon, a later one rewrites its file and
  // has it reload (SIGHUP), as a desktop does when the user picks another theme or text size.
  void Publish(const Desktop& desktop);

 private:
  TempDir dir_;
  std::optional<BackgroundProgram> daemon_;
};

}  // namespace testing_support
