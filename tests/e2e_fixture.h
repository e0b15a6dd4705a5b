// SPDX-License-Identifier: GPL-3.0-or-later
// The real fundLupe binary started as a user starts it, with a home and a PATH of the test's own,
// and driven through the X server as a user would: clicks and keys with xdotool, windows looked
// up on the display. Optionally under a real window manager.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "own_processes.h"
#include "own_session.h"
#include "test_support.h"
#include "x_window.h"

namespace e2e {

using testing_support::BackgroundProgram;
using testing_support::Installed;
using testing_support::NoDisplayReason;
using testing_support::ReadFile;
using testing_support::RunShell;
using testing_support::ShQuote;
using testing_support::SplitAtNul;
using testing_support::StartSessionBus;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::WriteFile;

inline void CloseWindow(unsigned long window) {
  ASSERT_TRUE(AskWindowToClose(window));
}

inline std::string Xdotool(const std::string& arguments) {
  std::string output = RunShell("xdotool " + arguments + " 2>/dev/null").output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Visible windows that `xdotool search` finds with the given criteria, of any program.
inline std::vector<unsigned long> AnyonesVisibleWindows(const std::string& criteria) {
  std::vector<unsigned long> windows;
  const std::string found = Xdotool("search --onlyvisible " + criteria);
  std::size_t begin = 0;
  while (begin < found.size()) {
    std::size_t end = found.find('\n', begin);
    if (end == std::string::npos) end = found.size();
    windows.push_back(std::stoul(found.substr(begin, end - begin)));
    begin = end + 1;
  }
  return windows;
}

// Those of them that belong to a process this test started (fundLupe, its dialogs, the
// terminals it opened), never a window of the same title that another program left.
inline std::vector<unsigned long> VisibleWindows(const std::string& criteria) {
  std::vector<unsigned long> windows = AnyonesVisibleWindows(criteria);
  std::erase_if(windows, [](unsigned long window) {
    return !testing_support::StartedByThisProgram(WindowPid(window));
  });
  return windows;
}

inline std::vector<unsigned long> WindowsNamed(const std::string& title_regex) {
  return VisibleWindows("--name " + ShQuote(title_regex));
}

// The terminals that run the search script, xterm's or the screen reader's route's: xterm titles
// its window with the command, and the route gives its terminal the script's name.
inline std::vector<unsigned long> TerminalWindows() {
  return WindowsNamed("fundLupe.sh");
}

// In a program about to start fundLupe: the accessibility modules a desktop session loads into
// GTK 2 programs for assistive technology; GTK 3 loads its bridge itself.
inline void LoadAccessibilityBridge() {
#if FUNDLUPE_GTK == 2
  setenv("GTK_MODULES", "gail:atk-bridge", 1);
#endif
}

class FundLupe : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
    mkdir((root_ / "bin").c_str(), 0755);
    // A grep that records what it was given, then does the real search.
    WriteFile(root_ / "bin/grep",
              "#!/bin/sh\n"
              "printf '%s\\0' \"$@\" > " +
                  ShQuote(root_ / "grep-args") +
                  "\n"
                  "/bin/grep \"$@\" | tee " +
                  ShQuote(root_ / "grep-out") + "\n",
              0755);
    home_ = root_ / "home/";
    path_ = root_ / "bin" + ":/usr/bin:/bin";
  }

  // Whatever the test started ends: fundLupe, the terminals it opened and the searches in them,
  // found by descent, not by name (xterm starts the search in a session of its own).
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    testing_support::EndStrayProcesses();
    std::remove("/tmp/fundLupe.sh");
  }

  void MakeHome(const std::string& home) {
    home_ = home;
    RunShell("mkdir -p " + ShQuote(home_ + "Dokumente/sub"));
    WriteFile(home_ + "Dokumente/a.txt", "Haus am See\nHausboot\nein Bär.\n");
    WriteFile(home_ + "Dokumente/sub/b.txt", "Das H-A-U-S.\nnichts\n");
  }

  // Puts bubblewrap, where it is installed, into the test's own bin directory: on Debian
  // unstable GTK 3 loads a message box's icon with it, also where PATH holds nothing else.
  void LinkBubblewrapIntoBin() {
    RunShell("! bwrap=$(command -v bwrap) || ln -s \"$bwrap\" " + ShQuote(root_ / "bin/bwrap"));
  }

  // Launch, with the program's standard error going to the file.
  void LaunchWithStandardErrorIn(const std::string& file) {
    Launch([&] {
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    });
  }

  // Starts the program (program_) with the test's home and PATH, and with every GLib critical
  // (a GTK call that was given what it cannot use) ending it, which fails the test.
  // `in_child` may change the environment further just before the exec.
  void Launch(const std::function<void()>& in_child = {}) {
    if (access(home_.c_str(), F_OK) != 0) MakeHome(home_);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("HOME", home_.c_str(), 1);
      setenv("PATH", path_.c_str(), 1);
      setenv("G_DEBUG", "fatal-criticals", 1);
      if (in_child) in_child();
      execl(program_.c_str(), "fundLupe", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Starts fundLupe and waits for its window.
  void Start() {
    Launch();
    AttachToWindow();
  }

  // Waits for the program's main window, notes where it is and gives it the focus.
  void AttachToWindow() {
    ASSERT_TRUE(
        WaitFor([&] { return !WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$").empty(); }, 10000))
        << "no window; the program " << ProgramState();
    window_ = WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$").front();
    const std::optional<WindowPlace> place = PlaceOf(window_);
    ASSERT_TRUE(place) << "the window is gone";
    x_ = place->x;
    y_ = place->y;
    Xdotool("windowfocus --sync " + std::to_string(window_));
  }

  // Clicks the middle of a control given by its place on the panel in the design, which the
  // window shows at scale_ screen pixels per design pixel.
  void Click(int left, int top, int width, int height) {
    const int x = x_ + static_cast<int>(scale_ * (18 + left + width / 2.0));
    const int y = y_ + static_cast<int>(scale_ * (8 + top + height / 2.0));
    // --sync waits for the pointer to move, so it must not already be there.
    Xdotool("mousemove 0 0 mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
    usleep(100 * 1000);
  }
  void ClickStart() { Click(80, 400, 80, 25); }
  void ClickAbort() { Click(640, 400, 112, 25); }
  void TypeSearchText(const std::string& text) {
    Click(80, 184, 336, 25);
    Xdotool("key --clearmodifiers ctrl+a BackSpace");
    if (!text.empty()) Xdotool("type --delay 20 " + ShQuote(text));
    usleep(100 * 1000);
  }

  // Answers the dialog with the given title by pressing a key in it.
  // A dialog still busy with setting itself up (the directory chooser, on a loaded machine) may
  // miss the key: it is pressed again while that dialog stays open.
  bool AnswerDialog(const std::string& title_regex, const std::string& key) {
    if (!WaitFor([&] { return !WindowsNamed(title_regex).empty(); }, 5000)) return false;
    const std::string dialog = std::to_string(WindowsNamed(title_regex).front());
    for (int attempt = 0; attempt < 3; ++attempt) {
      Xdotool("windowfocus --sync " + dialog);
      // A few tries at most: the temporaries cost nothing beside a call of xdotool.
      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
      Xdotool("key --window " + dialog + " " + key);
      if (WaitFor([&] { return WindowsNamed(title_regex).empty(); }, 3000)) return true;
    }
    return false;
  }

  std::vector<std::string> GrepArguments() { return SplitAtNul(ReadFile(root_ / "grep-args")); }

  // Whether the program still runs, or how it ended, without collecting it: what a failure
  // says when its window did not come.
  std::string ProgramState() const {
    siginfo_t info{};
    if (pid_ <= 0 ||
        waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      return "was not started";
    }
    if (info.si_pid == 0) return "still runs";
    if (info.si_code == CLD_EXITED) return "ended with status " + std::to_string(info.si_status);
    return std::string("was ended by signal ") + strsignal(info.si_status);
  }

  bool Exited(int* status) {
    return WaitFor([&] { return waitpid(pid_, status, WNOHANG) == pid_; }, 5000) &&
           (pid_ = 0, true);
  }

  TempDir root_;
  std::string home_;
  std::string path_;
  std::string program_ = FUNDLUPE_BINARY;  // or FUNDLUPE_VORLESEN, the screen reader's route
  pid_t pid_ = 0;
  unsigned long window_ = 0;
  int x_ = 0;
  int y_ = 0;
  double scale_ = 1;
};

// The program on a desktop with a real window manager (openbox), which frames, places and closes
// the windows, instead of the bare X server of the other tests.
class UnderWindowManager : public FundLupe {
 protected:
  void SetUp() override {
    FundLupe::SetUp();
    if (IsSkipped()) return;
    if (!Installed("openbox")) {
      GTEST_SKIP() << "openbox is not installed (scripts/install-deps test installs it)";
    }
    if (WindowManagerRunning()) GTEST_SKIP() << "another window manager runs on this display";
    window_manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"});
    ASSERT_TRUE(WaitFor(WindowManagerRunning, 10000)) << "openbox did not start";
  }

  void TearDown() override {
    FundLupe::TearDown();
    window_manager_.reset();
  }

  // The dialog with the title belongs to the program's window and blocks it until it is
  // answered; then it is answered with the key.
  void ExpectOwnedModalDialog(const std::string& title_regex, const std::string& key) {
    ASSERT_TRUE(WaitFor([&] { return !WindowsNamed(title_regex).empty(); }, 5000))
        << "no dialog " << title_regex;
    const unsigned long dialog = WindowsNamed(title_regex).front();
    EXPECT_EQ(TransientFor(dialog), window_) << title_regex;
    const std::vector<std::string> states = WindowStates(dialog);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL"), states.end())
        << title_regex;
    EXPECT_TRUE(AnswerDialog(title_regex, key)) << title_regex;
  }

  std::optional<BackgroundProgram> window_manager_;
};

}  // namespace e2e
