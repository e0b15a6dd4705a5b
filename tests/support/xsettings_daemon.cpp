// SPDX-License-Identifier: GPL-3.0-or-later
#include "xsettings_daemon.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testing_support {

XSettingsDaemon::~XSettingsDaemon() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string XSettingsDaemon::UnavailableReason() {
  if (RunShell("command -v xsettingsd >/dev/null").exit_status == 0) return {};
  return "xsettingsd is not installed (scripts/install-deps test installs it)";
}

void XSettingsDaemon::Publish(const Desktop& desktop) {
  std::string settings = "Xft/DPI " + std::to_string(desktop.dpi * 1024) + "\n";
  if (!desktop.theme.empty()) settings += "Net/ThemeName \"" + desktop.theme + "\"\n";
  const std::string file = dir_ / "xsettingsd.conf";
  WriteFile(file, settings);
  if (pid_ > 0) {
    kill(pid_, SIGHUP);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    std::freopen("/dev/null", "w", stderr);
    execlp("xsettingsd", "xsettingsd", "-c", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

}  // namespace testing_support
