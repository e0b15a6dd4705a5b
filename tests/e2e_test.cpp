// The real fundLupe binary with real bash, xterm and grep, driven through the X server as a
// user would: clicks and keys with xdotool, windows looked up on the display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"
#include "x_window.h"

using testing_support::ReadFile;
using testing_support::RunShell;
using testing_support::ShQuote;
using testing_support::SplitAtNul;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::WriteFile;

extern char** environ;

namespace {

void CloseWindow(unsigned long window) {
  ASSERT_TRUE(AskWindowToClose(window));
}

std::string Xdotool(const std::string& arguments) {
  std::string output = RunShell("xdotool " + arguments + " 2>/dev/null").output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// Visible top-level windows whose title matches the regular expression.
std::vector<unsigned long> WindowsNamed(const std::string& title_regex) {
  std::vector<unsigned long> windows;
  const std::string found = Xdotool("search --onlyvisible --name " + ShQuote(title_regex));
  std::size_t begin = 0;
  while (begin < found.size()) {
    std::size_t end = found.find('\n', begin);
    if (end == std::string::npos) end = found.size();
    windows.push_back(std::stoul(found.substr(begin, end - begin)));
    begin = end + 1;
  }
  return windows;
}

// The terminals that run the search script (xterm titles its window with the command).
std::vector<unsigned long> XtermWindows() {
  return WindowsNamed("fundLupe.sh");
}

class FundLupe : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under xvfb-run";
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

  void TearDown() override {
    for (unsigned long w : XtermWindows()) {
      const std::string pid = Xdotool("getwindowpid " + std::to_string(w));
      if (!pid.empty()) kill(std::stoi(pid), SIGKILL);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void MakeHome(const std::string& home) {
    home_ = home;
    RunShell("mkdir -p " + ShQuote(home_ + "Dokumente/sub"));
    WriteFile(home_ + "Dokumente/a.txt", "Haus am See\nHausboot\nein Bär.\n");
    WriteFile(home_ + "Dokumente/sub/b.txt", "Das H-A-U-S.\nnichts\n");
  }

  // Starts the program with the test's home and PATH.
  void Launch() {
    if (access(home_.c_str(), F_OK) != 0) MakeHome(home_);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("HOME", home_.c_str(), 1);
      setenv("PATH", path_.c_str(), 1);
      execl(FUNDLUPE_BINARY, "fundLupe", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Starts fundLupe and waits for its window.
  void Start() {
    Launch();
    ASSERT_TRUE(
        WaitFor([&] { return !WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$").empty(); }, 10000));
    window_ = WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$").front();
    const std::string geometry = Xdotool("getwindowgeometry --shell " + std::to_string(window_));
    const auto value = [&](const std::string& key) {
      const auto at = geometry.find(key + "=") + key.size() + 1;
      return std::stoi(geometry.substr(at, geometry.find('\n', at) - at));
    };
    x_ = value("X");
    y_ = value("Y");
    Xdotool("windowfocus --sync " + std::to_string(window_));
  }

  // Clicks the middle of a control given by its place on the panel.
  void Click(int left, int top, int width, int height) {
    const int x = x_ + 18 + left + width / 2;
    const int y = y_ + 8 + top + height / 2;
    Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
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
  bool AnswerDialog(const std::string& title_regex, const std::string& key) {
    if (!WaitFor([&] { return !WindowsNamed(title_regex).empty(); }, 5000)) return false;
    const std::string dialog = std::to_string(WindowsNamed(title_regex).front());
    Xdotool("windowfocus --sync " + dialog);
    Xdotool("key --window " + dialog + " " + key);
    return WaitFor([&] { return WindowsNamed(title_regex).empty(); }, 5000);
  }

  std::vector<std::string> GrepArguments() { return SplitAtNul(ReadFile(root_ / "grep-args")); }

  bool Exited(int* status) {
    return WaitFor([&] { return waitpid(pid_, status, WNOHANG) == pid_; }, 5000) &&
           (pid_ = 0, true);
  }

  TempDir root_;
  std::string home_;
  std::string path_;
  pid_t pid_ = 0;
  unsigned long window_ = 0;
  int x_ = 0;
  int y_ = 0;
};

TEST_F(FundLupe, SearchRunsInARealTerminalAndAbortEndsIt) {
  Start();
  TypeSearchText("Haus");
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return XtermWindows().size() == 1; }, 10000)) << "no terminal";
  ASSERT_TRUE(WaitFor([&] { return GrepArguments().size() == 6; }, 10000));
  EXPECT_EQ(GrepArguments(),
            (std::vector<std::string>{"-r", "-i", "-H", "-E", "H\\W*a\\W*u\\W*s\\W",
                                      home_ + "Dokumente/"}));
  ASSERT_TRUE(
      WaitFor([&] { return ReadFile(root_ / "grep-out").find("sub") != std::string::npos; }, 5000));
  const std::string out = ReadFile(root_ / "grep-out");
  EXPECT_NE(out.find(home_ + "Dokumente/a.txt:Haus am See\n"), std::string::npos) << out;
  EXPECT_NE(out.find(home_ + "Dokumente/sub/b.txt:Das H-A-U-S.\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Hausboot"), std::string::npos) << out;

  const std::string script = ReadFile("/tmp/fundLupe.sh");
  EXPECT_NE(script.find("\ngrep -r -i -H -E \"H\\W*a\\W*u\\W*s\\W\" " + home_ + "Dokumente/\n"),
            std::string::npos)
      << script;

  const std::string terminal_pid =
      Xdotool("getwindowpid " + std::to_string(XtermWindows().front()));
  ClickAbort();
  EXPECT_TRUE(WaitFor([&] { return XtermWindows().empty(); }, 5000)) << "terminal still open";
  EXPECT_NE(access(("/proc/" + terminal_pid).c_str(), F_OK), 0) << "terminal not collected";

  CloseWindow(window_);
  int status = -1;
  ASSERT_TRUE(Exited(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FundLupe, SecondStartWhileTheTerminalIsOpenOpensNoSecondOne) {
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return XtermWindows().size() == 1; }, 10000));
  const std::string script = ReadFile("/tmp/fundLupe.sh");
  TypeSearchText("anders");
  ClickStart();
  EXPECT_TRUE(AnswerDialog("^Information$", "Return"));
  usleep(300 * 1000);
  EXPECT_EQ(XtermWindows().size(), 1u);
  EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), script);
}

TEST_F(FundLupe, QuittingLeavesTheTerminalOpen) {
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return XtermWindows().size() == 1; }, 10000));
  CloseWindow(window_);
  int status = -1;
  ASSERT_TRUE(Exited(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  usleep(300 * 1000);
  EXPECT_EQ(XtermWindows().size(), 1u);
}

TEST_F(FundLupe, HomeWithABlankIsSearchedAsOnePath) {
  MakeHome(root_ / "Max Muster/");
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return GrepArguments().size() == 6; }, 10000));
  EXPECT_EQ(GrepArguments().back(), home_ + "Dokumente/");
}

TEST_F(FundLupe, MissingXtermIsReportedAndTheProgramCarriesOn) {
  // chmod is there, xterm is not.
  RunShell("ln -s /bin/chmod " + ShQuote(root_ / "bin/chmod"));
  path_ = root_ / "bin";
  Start();
  ClickStart();
  EXPECT_TRUE(AnswerDialog("^fundLupe$", "Return"));  // OK is the default answer
  usleep(300 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(pid_, &status, WNOHANG), 0) << "the program ended";
  EXPECT_TRUE(XtermWindows().empty());
}

TEST_F(FundLupe, IncompleteInputOpensNoTerminal) {
  Start();
  TypeSearchText("");
  ClickStart();
  EXPECT_TRUE(AnswerDialog("^Information$", "Return"));
  usleep(300 * 1000);
  EXPECT_TRUE(XtermWindows().empty());
}

// Something that is not our own file at the script path: the program refuses to write there,
// says so and ends with status 0 before its window is shown.
TEST_F(FundLupe, ScriptPathThatCannotBeOpenedEndsTheProgramAfterAMessage) {
  std::remove("/tmp/fundLupe.sh");
  ASSERT_EQ(mkdir("/tmp/fundLupe.sh", 0700), 0);
  Launch();
  const std::string pid = std::to_string(pid_);
  const bool shown =
      WaitFor([&] { return !Xdotool("search --onlyvisible --pid " + pid).empty(); }, 10000);
  const std::string box = Xdotool("search --onlyvisible --pid " + pid);
  const std::string title = Xdotool("getwindowname " + box);
  Xdotool("windowfocus --sync " + box);
  Xdotool("key --window " + box + " Return");
  int status = -1;
  const bool exited = Exited(&status);
  rmdir("/tmp/fundLupe.sh");
  ASSERT_TRUE(shown) << "no message";
  EXPECT_EQ(title, "");
  EXPECT_TRUE(WindowsNamed("^fundLupe   ").empty()) << "the window was shown";
  ASSERT_TRUE(exited);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
