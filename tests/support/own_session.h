// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop session that the window and end-to-end tests measure, their own whoever runs them:
// a home, a runtime directory and a session bus of their own, the C locale in UTF-8, a font
// configuration whose default face is fixed, local files only and settings in memory. Nothing of
// the caller's session reaches the tests or what they start: no GTK modules, theme or rc files,
// input method, locale, XDG directories, or bus of the caller. Only the display, its authority and
// PATH are kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace testing_support {

class OwnSession {
 public:
  OwnSession();
  OwnSession(const OwnSession&) = delete;
  OwnSession& operator=(const OwnSession&) = delete;

  // The session's home, with a trailing slash.
  const std::string& home() const { return home_; }

 private:
  TempDir dir_;
  std::string home_;
  std::optional<BackgroundProgram> bus_;
};

// Starts a D-Bus session bus of its own at the socket, with the environment for the services it
// starts (the accessibility bus among them, which ends with it); false when it does not come up.
bool StartSessionBus(std::optional<BackgroundProgram>& bus, const std::string& socket,
                     const std::vector<std::string>& environment = {});

// Whether the test program was only asked for its list of tests, as CTest asks at build time
// under a time limit that may kill it: no session is made for that.
bool OnlyListsTests(int argc, char** argv);

}  // namespace testing_support
