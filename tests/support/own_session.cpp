// SPDX-License-Identifier: GPL-3.0-or-later
#include "own_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

// Whatever a desktop session sets that changes how GTK, Pango, fontconfig, GIO or the locale
// behave.
constexpr std::string_view kSessionPrefixes[] = {
    "GTK",        "GDK",   "GIO_",   "GSETTINGS",       "PANGO",           "FONTCONFIG",    "FC_",
    "XDG_",       "DBUS_", "AT_SPI", "NO_AT_BRIDGE",    "GNOME_",          "ACCESSIBILITY", "QT_",
    "XMODIFIERS", "LC_",   "LANG",   "SESSION_MANAGER", "DESKTOP_SESSION", "XCURSOR"};

// The system's configuration with one change made first: "Sans" and "sans-serif", GTK's default
// font, are DejaVu Sans, the face of a bare Debian system, whatever the machine prefers (a
// desktop's Noto Sans, say). Other families, Arial among them, resolve as the system says.
constexpr char kFontConfiguration[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test qual="first" name="family"><string>Sans</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <match target="pattern">
    <test qual="first" name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
</fontconfig>
)";

void UnsetSessionVariables() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const std::string_view name = variable.substr(0, variable.find('='));
    for (std::string_view prefix : kSessionPrefixes) {
      if (name.starts_with(prefix)) names.emplace_back(name);
    }
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

}  // namespace

OwnSession::OwnSession() : home_(dir_ / "benutzer/") {
  UnsetSessionVariables();
  for (const char* sub : {"benutzer", "benutzer/.local", "benutzer/.local/share", "run"}) {
    mkdir((dir_ / sub).c_str(), 0700);
  }
  WriteFile(dir_ / "fonts.conf", kFontConfiguration);
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
  // As GLib's own test harness does: local files only (no gvfs daemons, which would mount into
  // the runtime directory), and settings kept in memory.
  setenv("GIO_USE_VFS", "local", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // Without a bus of our own, GIO would start one on the display, or find the caller's.
  const std::string socket = dir_ / "run/bus";
  if (Installed("dbus-daemon") && StartSessionBus(bus_, socket)) {
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
  }
}

bool StartSessionBus(std::optional<BackgroundProgram>& bus, const std::string& socket,
                     const std::vector<std::string>& environment) {
  std::vector<std::string> argv = {"env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(),
              {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket});
  bus.emplace(argv);
  return WaitFor([&] { return access(socket.c_str(), F_OK) == 0; }, 5000);
}

bool OnlyListsTests(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--gtest_list_tests") return true;
  }
  return false;
}

}  // namespace testing_support
