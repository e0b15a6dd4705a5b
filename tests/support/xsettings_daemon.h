// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop's settings as a desktop session publishes them to GTK programs: the theme and the
// font resolution through XSETTINGS, by xsettingsd on the test's display.
#pragma once

#include <sys/types.h>

#include <string>

#include "test_support.h"

namespace testing_support {

struct Desktop {
  std::string theme;  // empty: none published, GTK's default theme
  int dpi;
};

class XSettingsDaemon {
 public:
  XSettingsDaemon() = default;
  ~XSettingsDaemon();
  XSettingsDaemon(const XSettingsDaemon&) = delete;
  XSettingsDaemon& operator=(const XSettingsDaemon&) = delete;

  // Why no daemon can publish here (not installed), or empty.
  static std::string UnavailableReason();

  // Publishes the desktop: the first call starts the daemon, a later one rewrites its file and
  // has it reload (SIGHUP), as a desktop does when the user picks another theme or text size.
  void Publish(const Desktop& desktop);

 private:
  TempDir dir_;
  pid_t pid_ = 0;
};

}  // namespace testing_support
