// SPDX-License-Identifier: GPL-3.0-or-later
// The real fundLupe binary with real bash, xterm and grep, driven through the X server as a
// user would: clicks and keys with xdotool, windows looked up on the display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "failure_screenshot.h"
#include "own_session.h"
#include "xsettings_daemon.h"

#include "../resources/fundLupe_icon.h"

extern char** environ;

namespace {

using namespace e2e;

// The terminal's command line as fundLupe gives it, word for word: kTerminalCommand in
// src/Unit1.cpp, which the screen reader's route matches in resources/vorlesen/xterm.
const std::vector<std::string> kTerminalWords = {
    "xterm", "-hold", "-sb", "-right", "-geometry", "180x50", "-e", "/tmp/./fundLupe.sh"};

TEST_F(FundLupe, SearchRunsInARealTerminalAndAbortEndsIt) {
  Start();
  TypeSearchText("Haus");
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 10000)) << "no terminal";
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
      Xdotool("getwindowpid " + std::to_string(TerminalWindows().front()));
  // The real xterm along the PATH, with exactly the terminal command's words.
  std::string xterm = RunShell("PATH=" + ShQuote(path_) + " command -v xterm").output;
  xterm = xterm.substr(0, xterm.find('\n'));
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + terminal_pid + "/exe", error),
            std::filesystem::canonical(xterm, error));
  EXPECT_EQ(SplitAtNul(ReadFile("/proc/" + terminal_pid + "/cmdline")), kTerminalWords);
  ClickAbort();
  EXPECT_TRUE(WaitFor([&] { return TerminalWindows().empty(); }, 5000)) << "terminal still open";
  EXPECT_NE(access(("/proc/" + terminal_pid).c_str(), F_OK), 0) << "terminal not collected";

  CloseWindow(window_);
  int status = -1;
  ASSERT_TRUE(Exited(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FundLupe, RepeatedStartsWhileTheTerminalIsOpenNeitherOpenNorRewrite) {
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 10000));
  const std::string script = ReadFile("/tmp/fundLupe.sh");
  for (const char* text : {"anders", "noch anders", "Bär"}) {
    TypeSearchText(text);
    ClickStart();
    EXPECT_TRUE(AnswerDialog("^Information$", "Return")) << text;
  }
  usleep(300 * 1000);
  EXPECT_EQ(TerminalWindows().size(), 1u);
  EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), script);
}

TEST_F(FundLupe, QuittingLeavesTheTerminalOpen) {
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 10000));
  CloseWindow(window_);
  int status = -1;
  ASSERT_TRUE(Exited(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  usleep(300 * 1000);
  EXPECT_EQ(TerminalWindows().size(), 1u);
}

// Started by a parent that left signals ignored or blocked (nohup, a shell's background job):
// chmod and the search the terminal runs get every signal at its default, none blocked, so
// that Ctrl+C in the terminal stops the search.
TEST_F(FundLupe, CtrlCInTheTerminalStopsTheSearchWhateverTheParentIgnored) {
  // With the shell's builtins alone: a child that read the shell's status could catch the shell
  // waiting for it with its signals blocked for the moment.
  const std::string note_signals =
      "while read -r line; do case $line in Sig*) echo \"$line\";; esac; done < /proc/$$/status > ";
  WriteFile(root_ / "bin/chmod",
            "#!/bin/sh\n" + note_signals + ShQuote(root_ / "chmod-signals") +
                "\nexec /bin/chmod \"$@\"\n",
            0755);
  // A search that runs until it is stopped.
  WriteFile(root_ / "bin/grep",
            "#!/bin/sh\n" + note_signals + ShQuote(root_ / "grep-signals") + "\necho $$ > " +
                ShQuote(root_ / "grep-pid") + "\nexec sleep 60\n",
            0755);
  static constexpr int kIgnored[] = {SIGINT, SIGQUIT, SIGHUP, SIGPIPE};
  Launch([] {
    for (int signal_number : kIgnored) signal(signal_number, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal_number : {SIGINT, SIGTERM, SIGCHLD, SIGUSR1})
      sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
  });
  AttachToWindow();
  TypeSearchText("Haus");
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 10000)) << "no terminal";
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(root_ / "grep-pid").empty(); }, 10000));
  const pid_t search = std::stoi(ReadFile(root_ / "grep-pid"));
  for (const char* noted : {"chmod-signals", "grep-signals"}) {
    const std::string status = ReadFile(root_ / noted);
    for (int signal_number : kIgnored) {
      EXPECT_EQ(testing_support::SignalMask(status, "SigIgn") & (1ULL << (signal_number - 1)), 0u)
          << noted << ": " << strsignal(signal_number) << " ignored";
    }
    EXPECT_EQ(testing_support::SignalMask(status, "SigBlk"), 0u) << noted << ": signals blocked\n"
                                                                 << status;
  }

  const std::string terminal = std::to_string(TerminalWindows().front());
  Xdotool("windowfocus --sync " + terminal);
  Xdotool("key --clearmodifiers ctrl+c");
  EXPECT_TRUE(WaitFor([&] { return kill(search, 0) != 0; }, 5000)) << "Ctrl+C did not stop it";
  kill(search, SIGKILL);
}

TEST_F(FundLupe, HomeWithABlankIsSearchedAsOnePath) {
  MakeHome(root_ / "Max Muster/");
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return GrepArguments().size() == 6; }, 10000));
  EXPECT_EQ(GrepArguments().back(), home_ + "Dokumente/");
}

// A home whose name is Latin-1, not UTF-8: the start-up path and both home buttons reach grep as
// the exact bytes, and GTK is never handed text it cannot hold (it would say so on standard
// error, once for each redraw).
TEST_F(FundLupe, HomeNotInUtf8IsSearchedExactlyAndNeverGarblesTheWindow) {
  MakeHome(root_ / "\xE4rger/");
  const std::string errors = root_ / "errors";
  LaunchWithStandardErrorIn(errors);
  AttachToWindow();
  // Ende / Abbruch ends the search, so a line it is to find is waited for before.
  const auto search_reaches_grep_with = [&](const std::string& path,
                                            const std::string& found_line = {}) {
    std::remove((root_ / "grep-args").c_str());
    ClickStart();
    ASSERT_TRUE(WaitFor([&] { return GrepArguments().size() == 6; }, 10000)) << "no search";
    EXPECT_EQ(GrepArguments().back(), path);
    if (!found_line.empty()) {
      EXPECT_TRUE(WaitFor(
          [&] { return ReadFile(root_ / "grep-out").find(found_line) != std::string::npos; },
          10000))
          << ReadFile(root_ / "grep-out");
    }
    ClickAbort();
    EXPECT_TRUE(WaitFor([&] { return TerminalWindows().empty(); }, 5000)) << "terminal still open";
  };
  ASSERT_NO_FATAL_FAILURE(search_reaches_grep_with(  // the start-up path
      home_ + "Dokumente/", home_ + "Dokumente/a.txt:Haus am See\n"));
  Click(253, 272, 160, 25);  // ButtonHome
  ASSERT_NO_FATAL_FAILURE(search_reaches_grep_with(home_));
  Click(80, 272, 160, 25);  // ButtonHomeDokumente
  ASSERT_NO_FATAL_FAILURE(search_reaches_grep_with(home_ + "Dokumente/"));

  CloseWindow(window_);
  int status = -1;
  ASSERT_TRUE(Exited(&status));
  const std::string logged = ReadFile(errors);
  for (const char* domain : {"Pango-", "Gtk-", "GLib-", "Gdk-", "GLib-GObject-"}) {
    EXPECT_EQ(logged.find(domain), std::string::npos) << logged;
  }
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
  EXPECT_TRUE(TerminalWindows().empty());
}

// The screen reader's xterm takes fundLupe's own terminal call alone: every other call goes to
// the real xterm, its arguments unchanged and read by no shell.
TEST_F(FundLupe, TheScreenReadersXtermHandsEveryOtherCallToTheRealXterm) {
  const std::string adapter_path = std::filesystem::path(XTERM_ADAPTER).parent_path().string();
  const std::string path = "PATH=" + ShQuote(adapter_path + ":" + path_) + " ";
  const testing_support::CommandResult version =
      RunShell(path + ShQuote(XTERM_ADAPTER) + " -version");
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.output.starts_with("XTerm(")) << version.output;

  const std::string tricky = "a b;$HOME \"q\" * `id` \\";
  const std::string out = root_ / "out";
  const testing_support::CommandResult run =
      RunShell(path + ShQuote(XTERM_ADAPTER) +
               " -geometry 40x5 -e /bin/sh -c 'printf %s \"$1\" >\"$2\"' sh " + ShQuote(tricky) +
               " " + ShQuote(out));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(ReadFile(out), tricky);

  // Calls of seven words with -e sixth, as fundLupe's own, that are not fundLupe's own: another
  // geometry, another script. The script says which terminal ran it, then ends that terminal.
  const std::string ran_in = root_ / "ran-in";
  const std::string script = root_ / "other.sh";
  const std::string says_where =
      "#!/bin/sh\nreadlink /proc/$PPID/exe > " + ShQuote(ran_in) + "\nkill $PPID\n";
  WriteFile(script, says_where, 0755);
  WriteFile("/tmp/fundLupe.sh", says_where, 0755);  // the test's own /tmp
  const std::string adapter = path + ShQuote(XTERM_ADAPTER) + " ";
  for (const std::string& call :
       {std::string("-hold -sb -right -geometry 40x5 -e /tmp/./fundLupe.sh"),
        "-hold -sb -right -geometry 180x50 -e " + ShQuote(script)}) {
    std::remove(ran_in.c_str());
    RunShell(adapter + call);
    const std::string terminal = ReadFile(ran_in);
    EXPECT_EQ(std::filesystem::path(terminal.substr(0, terminal.find('\n'))).filename(), "xterm")
        << call;
  }
}

// The route's terminal takes hold of the search script at once and runs it once it has the
// focus, not before (a screen reader speaks what appears in the terminal it is in) and not ten
// seconds later; a script that a second search writes meanwhile is not the one it runs; and it
// stops asking for focus reports before the script runs, so that a later change of focus types
// nothing into the search's own reading (a read, as sudo's password prompt).
TEST_F(FundLupe, TheScreenReadersTerminalRunsItsScriptOnceFocusedAndAsItWas) {
  if (!Installed("xfce4-terminal")) {
    GTEST_SKIP() << "xfce4-terminal is not installed (scripts/install-deps test installs it)";
  }
  const std::string begun = root_ / "begun";
  const std::string typed = root_ / "typed";
  WriteFile("/tmp/fundLupe.sh",  // the test's own /tmp
            "#!/bin/bash\necho erste > " + ShQuote(begun) +
                "\nIFS= read -r line\nprintf %s \"$line\" > " + ShQuote(typed) + "\n",
            0755);
  const std::string adapter_directory = std::filesystem::path(XTERM_ADAPTER).parent_path().string();
  // No window manager here: the focus stays on another window until the test moves it.
  const testing_support::BackgroundProgram elsewhere(
      {"xmessage", "-title", "anderswo", "anderswo"});
  ASSERT_TRUE(WaitFor([] { return !AnyonesVisibleWindows("--name ^anderswo$").empty(); }, 5000))
      << "no xmessage";
  const std::string other = std::to_string(AnyonesVisibleWindows("--name ^anderswo$").front());
  ASSERT_TRUE(WaitFor(
      [&] {
        Xdotool("windowfocus --sync " + other);
        return Xdotool("getwindowfocus") == other;
      },
      5000))
      << "the focus did not go to the other window";
  pid_ = fork();
  if (pid_ == 0) {
    setenv("PATH", (adapter_directory + ":" + path_).c_str(), 1);
    setenv("HOME", home_.c_str(), 1);
    execl(XTERM_ADAPTER, "xterm", "-hold", "-sb", "-right", "-geometry", "180x50", "-e",
          "/tmp/./fundLupe.sh", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([] { return TerminalWindows().size() == 1; }, 20000)) << "no terminal";
  const std::string terminal = std::to_string(TerminalWindows().front());
  WriteFile("/tmp/fundLupe.sh.new", "#!/bin/bash\necho zweite > " + ShQuote(begun) + "\n", 0755);
  ASSERT_EQ(std::rename("/tmp/fundLupe.sh.new", "/tmp/fundLupe.sh"), 0);
  // Two seconds without the focus: the search has not begun.
  usleep(2000 * 1000);
  EXPECT_FALSE(std::filesystem::exists(begun)) << "the search began before the focus came";
  Xdotool("windowfocus --sync " + terminal);
  EXPECT_TRUE(WaitFor([&] { return !ReadFile(begun).empty(); }, 3000))
      << "the search did not begin when the focus came";
  EXPECT_EQ(ReadFile(begun), "erste\n");

  // The focus away and back while the search reads a line, then the line typed.
  Xdotool("windowfocus --sync " + other);
  Xdotool("windowfocus --sync " + terminal);
  Xdotool("type --window " + terminal + " geheim");
  Xdotool("key --window " + terminal + " Return");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(typed); }, 5000)) << "nothing read";
  EXPECT_EQ(ReadFile(typed), "geheim");
}

// The launcher of the screen reader's route where its installation is broken or its caller
// gave no PATH: without its adapter it starts nothing (plain fundLupe's searches nobody could
// read) and says so; where fundLupe itself cannot be started a box says so too; without a PATH
// it looks along the default one, as fundLupe does.
TEST_F(FundLupe, TheScreenReadersLauncherSaysWhatIsMissing) {
  // Copies of the launcher, one without the adapter beside it, one with the adapter and
  // without fundLupe.
  RunShell("mkdir -p " + ShQuote(root_ / "alone") + " " + ShQuote(root_ / "partial/vorlesen") +
           " && cp " + ShQuote(FUNDLUPE_VORLESEN) + " " + ShQuote(root_ / "alone") + " && cp " +
           ShQuote(FUNDLUPE_VORLESEN) + " " + ShQuote(root_ / "partial") + " && cp " +
           ShQuote(XTERM_ADAPTER) + " " + ShQuote(root_ / "partial/vorlesen"));
  // xfce4-terminal as the route wants it.
  WriteFile(root_ / "bin/xfce4-terminal", "#!/bin/sh\nexit 0\n", 0755);
  LinkBubblewrapIntoBin();
  const struct {
    std::string program;
    std::string said;
  } cases[] = {
      {root_ / "alone/fundLupe-vorlesen",
       "fundLupe ist unvollständig installiert: der Ersatz für xterm fehlt. Bitte das Paket "
       "fundlupe neu installieren!"},
      {root_ / "partial/fundLupe-vorlesen", "fundLupe kann nicht gestartet werden (" +
                                                root_ / "partial/fundLupe" +
                                                ": No such file or directory)."},
  };
  const std::string said = root_ / "said";
  for (const auto& broken : cases) {
    program_ = broken.program;
    LaunchWithStandardErrorIn(said);
    EXPECT_TRUE(AnswerDialog("^fundLupe$", "Return")) << "no message box: " << broken.said;
    int status = -1;
    ASSERT_TRUE(Exited(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << broken.said;
    EXPECT_EQ(ReadFile(said), "fundLupe-vorlesen: " + broken.said + "\n");
  }

  if (!Installed("xfce4-terminal")) {
    GTEST_SKIP() << "xfce4-terminal is not installed (scripts/install-deps test installs it)";
  }
  program_ = FUNDLUPE_VORLESEN;
  Launch([] { unsetenv("PATH"); });
  EXPECT_TRUE(WaitFor([] { return !WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$").empty(); }, 10000))
      << "fundLupe did not start without a PATH";
}

// The screen reader's route without its terminal starts nothing whose results nobody could
// read: a box says what is missing, which package brings it, and the program ends with 1.
TEST_F(FundLupe, TheScreenReadersRouteWithoutItsTerminalSaysSoAndStartsNothing) {
  // A PATH without xfce4-terminal.
  LinkBubblewrapIntoBin();
  path_ = root_ / "bin";
  program_ = FUNDLUPE_VORLESEN;
  const std::string said = root_ / "said";
  LaunchWithStandardErrorIn(said);
  EXPECT_TRUE(AnswerDialog("^fundLupe$", "Return")) << "no message box";
  int status = -1;
  ASSERT_TRUE(Exited(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(ReadFile(said),
            "fundLupe-vorlesen: Zum Vorlesen der Treffer fehlt das Terminal xfce4-terminal. Bitte "
            "das Paket xfce4-terminal installieren!\n");
  EXPECT_TRUE(WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$").empty());
}

// --- The terminal at the screen's scale ---------------------------------------------------------

// xterm's cells, from its window: 180 x 50 of them, two pixels of border inside each edge, and
// the scroll bar, 14 pixels and a line of its own border, at every scale.
struct Cells {
  double width;
  double height;
};
Cells CellsOf(const WindowPlace& terminal) {
  return {(terminal.width - 19) / 180.0, (terminal.height - 4) / 50.0};
}

std::string EnvironmentOf(unsigned long window) {
  return ReadFile("/proc/" + std::to_string(WindowPid(window)) + "/environ");
}

// fundLupe on a desktop that publishes its resolution (and GTK 3's window scale) as GNOME, KDE
// and Xfce do, with a search started from the window.
class TerminalOnScreen : public FundLupe {
 protected:
  void SetUp() override {
    FundLupe::SetUp();
    if (IsSkipped()) return;
    if (const std::string reason = testing_support::XSettingsDaemon::UnavailableReason();
        !reason.empty()) {
      GTEST_SKIP() << reason;
    }
  }

  // The search's terminal at that resolution.
  std::optional<WindowPlace> SearchTerminalAt(int dpi, int window_scale = 1) {
    settings_.Publish({"", dpi, "", window_scale});
    if (!WaitFor([] { return SelectionHasOwner("_XSETTINGS_S0"); }, 10000)) {
      ADD_FAILURE() << "xsettingsd did not start";
      return {};
    }
    scale_ = dpi / 96.0;
    Launch([] { unsetenv("XFILESEARCHPATH"); });
    AttachToWindow();
    // The window shows the resolution once it has its size for it.
    const bool scaled = WaitFor(
        [&] {
          const std::optional<WindowPlace> place = PlaceOf(window_);
          return place && std::abs(place->width - 810 * scale_) <= 2 * scale_;
        },
        10000);
    if (!scaled) {
      ADD_FAILURE() << "the window is not at " << dpi << " dpi";
      return {};
    }
    AttachToWindow();
    ClickStart();
    if (!WaitFor([&] { return TerminalWindows().size() == 1; }, 10000)) {
      ADD_FAILURE() << "no terminal";
      return {};
    }
    terminal_ = TerminalWindows().front();
    const std::string pid = std::to_string(WindowPid(terminal_));
    EXPECT_EQ(SplitAtNul(ReadFile("/proc/" + pid + "/cmdline")), kTerminalWords);
    return PlaceOf(terminal_);
  }

  testing_support::XSettingsDaemon settings_;
  unsigned long terminal_ = 0;
};

// At the design's resolution xterm is left as it is: its own font, its own environment.
TEST_F(TerminalOnScreen, AtTheDesignsResolutionIsXtermAsItIs) {
  const std::optional<WindowPlace> terminal = SearchTerminalAt(96);
  ASSERT_TRUE(terminal);
  EXPECT_EQ(terminal->width, 1099);
  EXPECT_EQ(terminal->height, 654);
  EXPECT_EQ(EnvironmentOf(terminal_).find("XFILESEARCHPATH="), std::string::npos);
}

struct Resolution {
  int dpi;
  int window_scale;
};

class TerminalAtResolution : public TerminalOnScreen,
                             public testing::WithParamInterface<Resolution> {};

// Its cells are 6 x 13 pixels times the window's scale, within 15 % each way.
TEST_P(TerminalAtResolution, ShowsItsTextAtTheWindowsScale) {
  const std::optional<WindowPlace> terminal =
      SearchTerminalAt(GetParam().dpi, GetParam().window_scale);
  ASSERT_TRUE(terminal);
  const Cells cells = CellsOf(*terminal);
  EXPECT_NEAR(cells.width / (6 * scale_), 1, 0.15) << cells.width << " x " << cells.height;
  EXPECT_NEAR(cells.height / (13 * scale_), 1, 0.15) << cells.width << " x " << cells.height;
}

std::vector<Resolution> Resolutions() {
  std::vector<Resolution> all{{120, 1}, {144, 1}, {168, 1}, {192, 1}, {216, 1}};
  if (FUNDLUPE_GTK == 3) all.push_back({192, 2});  // GNOME's 200 %
  return all;
}

INSTANTIATE_TEST_SUITE_P(Desktops, TerminalAtResolution, testing::ValuesIn(Resolutions()),
                         [](const testing::TestParamInfo<Resolution>& info) {
                           return std::to_string(info.param.dpi) + "Dpi" +
                                  (info.param.window_scale != 1
                                       ? "Scale" + std::to_string(info.param.window_scale)
                                       : "");
                         });

// A font the user chose for xterm is the font at every resolution, wherever it was set: the
// server's resources (xrdb, ~/.Xresources) or the user's own class defaults (~/XTerm).
TEST_F(TerminalOnScreen, TheUsersFontFromXrdbWinsAtTwiceTheResolution) {
  if (!testing_support::Contained()) {
    GTEST_SKIP() << "no X server of the test's own: xrdb would change the desktop's resources";
  }
  if (!Installed("xrdb")) GTEST_SKIP() << "xrdb is not installed (x11-xserver-utils)";
  // xsettingsd stays connected, so the X server keeps what xrdb loads.
  settings_.Publish({"", 192});
  ASSERT_TRUE(WaitFor([] { return SelectionHasOwner("_XSETTINGS_S0"); }, 10000));
  // The server's resources as they were, for the tests after this one on the same server.
  struct Restored {
    std::string before = RunShell("xrdb -query").output;
    ~Restored() { RunShell("printf %s " + ShQuote(before) + " | xrdb -nocpp -load"); }
  } restored;
  ASSERT_EQ(RunShell("echo 'XTerm*font: 10x20' | xrdb -nocpp -merge").exit_status, 0);
  const std::optional<WindowPlace> terminal = SearchTerminalAt(192);
  ASSERT_TRUE(terminal);
  EXPECT_EQ(CellsOf(*terminal).width, 10);
  EXPECT_EQ(CellsOf(*terminal).height, 20);
}

TEST_F(TerminalOnScreen, TheUsersFontFromTheirClassDefaultsWinsAtTwiceTheResolution) {
  MakeHome(home_);
  WriteFile(home_ + "XTerm", "XTerm*faceName: DejaVu Sans Mono\nXTerm*faceSize: 12\n");
  // What xterm itself makes of the file, started here with the same home.
  std::optional<WindowPlace> expected;
  {
    BackgroundProgram xterm({"env", "HOME=" + home_, "xterm", "-title", "own xterm", "-hold", "-sb",
                             "-right", "-geometry", "180x50", "-e", "true"});
    ASSERT_TRUE(WaitFor([] { return !WindowsNamed("^own xterm$").empty(); }, 10000));
    expected = PlaceOf(WindowsNamed("^own xterm$").front());
  }
  ASSERT_TRUE(expected);
  const std::optional<WindowPlace> terminal = SearchTerminalAt(192);
  ASSERT_TRUE(terminal);
  EXPECT_EQ(terminal->width, expected->width);
  EXPECT_EQ(terminal->height, expected->height);
  EXPECT_NE(terminal->width, 1099) << "the file was not read";
}

TEST_F(FundLupe, IncompleteInputOpensNoTerminal) {
  Start();
  TypeSearchText("");
  ClickStart();
  EXPECT_TRUE(AnswerDialog("^Information$", "Return"));
  usleep(300 * 1000);
  EXPECT_TRUE(TerminalWindows().empty());
}

// The window that opens after the error carries the fish icon all the same.
TEST_F(FundLupe, MissingChmodIsReportedAndTheWindowOpensAllTheSame) {
  RunShell("ln -s /usr/bin/xterm " + ShQuote(root_ / "bin/xterm"));
  path_ = root_ / "bin";
  Launch();
  EXPECT_TRUE(AnswerDialog("^fundLupe$", "Return"));
  AttachToWindow();
  const std::vector<unsigned long> icon = WindowIcon(window_);
  ASSERT_EQ(icon.size(), 2u + 32 * 32) << "no icon of 32 x 32 pixels";
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  int differing = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    const unsigned char* rgb = kFundLupeIconRgb + 3 * static_cast<std::ptrdiff_t>(i);
    const unsigned long argb = 0xff000000UL | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
    differing += (icon[2 + i] & 0xffffffffUL) != argb;
  }
  EXPECT_EQ(differing, 0) << "pixels that are not the fish icon's";
}

TEST_F(FundLupe, DirectoryNamedXtermEarlierInPathIsPassedOver) {
  ASSERT_EQ(mkdir((root_ / "bin/xterm").c_str(), 0755), 0);
  Start();
  ClickStart();
  EXPECT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 10000)) << "no terminal";
}

// The shell in a terminal reads its script piece by piece: after each command it goes back to
// the file at the byte where that command ended. A terminal left open by a closed window must
// go on reading its own script, whatever the next program of the same user writes; above all it
// must never run what that program's user typed only as a search text.
TEST_F(FundLupe, ATerminalLeftOpenIsNotDisturbedByTheNextProgram) {
  // A terminal that runs the script as xterm -e does, with its output in a file of its own.
  WriteFile(root_ / "bin/xterm",
            "#!/bin/sh\nfor last; do :; done\n\"$last\" > " + ShQuote(root_ / "terminal-") +
                "$$ 2>&1\ntouch " + ShQuote(root_ / "ended-") + "$$\n",
            0755);
  // A grep that counts its runs and takes its time below one home.
  WriteFile(root_ / "bin/grep",
            "#!/bin/sh\necho run >> " + ShQuote(root_ / "grep-runs") +
                "\ncase \"$*\" in *slow-home*) sleep 8 ;; esac\nexec /bin/grep \"$@\"\n",
            0755);
  const auto grep_runs = [&] { return ReadFile(root_ / "grep-runs"); };

  // Window A starts a slow search and is closed while its terminal runs grep.
  home_ = root_ / "slow-home/";
  Start();
  TypeSearchText("Haus");
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return grep_runs() == "run\n"; }, 10000)) << "A's grep did not start";
  // A's terminal is the only one so far.
  std::string terminal_a = RunShell("ls " + ShQuote(root_.path()) + " | grep '^terminal-'").output;
  ASSERT_FALSE(terminal_a.empty()) << "A's terminal did not start";
  terminal_a.pop_back();
  const std::string script_a = ReadFile("/tmp/fundLupe.sh");
  std::size_t resume_at = 0;  // where A's shell reads on once grep is done: after line 6
  for (int line = 0; line < 6; ++line) resume_at = script_a.find('\n', resume_at) + 1;
  const std::size_t line_6 = script_a.rfind('\n', resume_at - 2) + 1;
  const std::string command_a = script_a.substr(line_6, resume_at - 1 - line_6);
  CloseWindow(window_);
  int status = -1;
  ASSERT_TRUE(Exited(&status));

  // Window B searches for a text that stands, in B's script, exactly where A's shell reads on:
  // rewritten in place, A's terminal would run it.
  home_ = root_ / "home/";
  Start();
  Click(16, 112, 267, 21);  // (Par. -E) off: the text goes into the command as typed
  const std::string marker = root_ / "ran-in-terminal-a";
  const std::string payload = "touch " + marker + " #";
  const std::string text_at =
      "#!/bin/bash\n# 03.10.2014 - Freiheit   ><>\n"
      "echo Start Skript fundLupe.sh - Bitte haben Sie etwas Geduld!\n"
      "echo Befehl: 'grep -r -i -H \"";
  ASSERT_GT(resume_at, text_at.size());
  TypeSearchText(std::string(resume_at - text_at.size(), 'x') + payload);
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return grep_runs() == "run\nrun\n"; }, 10000)) << "B's grep";
  ASSERT_EQ(ReadFile("/tmp/fundLupe.sh").substr(resume_at, payload.size()), payload)
      << "the search text was not typed as meant";

  // A's terminal ends with exactly its own run.
  const std::string ended_a = root_ / "ended-" + terminal_a.substr(terminal_a.find('-') + 1);
  ASSERT_TRUE(WaitFor([&] { return access(ended_a.c_str(), F_OK) == 0; }, 20000));
  ASSERT_TRUE(command_a.starts_with("grep ")) << command_a;
  const std::string found = RunShell("/bin/" + command_a).output;
  EXPECT_EQ(ReadFile(root_ / terminal_a),
            "Start Skript fundLupe.sh - Bitte haben Sie etwas Geduld!\nBefehl: " + command_a +
                "\n\n" + found + "\nEnde Skript fundLupe.sh - Danke f\xC3\xBCr die Benutzung!\n");
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "B's search text ran as a command in A's terminal";
  EXPECT_EQ(grep_runs(), "run\nrun\n") << "grep ran more often than it was asked to";
}

// --- Under a window manager ------------------------------------------------------------------

TEST_F(UnderWindowManager, WindowOpensCentredAndClosingItEndsTheProgramWithStatusZero) {
  Start();
  // The window manager frames the window and, asked to place it where the program wants it,
  // keeps it in the middle of the screen: only its frame may shift it.
  ASSERT_TRUE(WaitFor([&] { return FrameExtents(window_).size() == 4; }, 5000)) << "no frame";
  const std::vector<unsigned long> frame = FrameExtents(window_);
  const std::string screen = Xdotool("getdisplaygeometry");
  const int screen_width = std::stoi(screen);
  const int screen_height = std::stoi(screen.substr(screen.find(' ') + 1));
  const std::optional<WindowPlace> place = PlaceOf(window_);
  ASSERT_TRUE(place);
  // Centres in whole pixels, as the window manager places windows.
  const int window_centre_x = place->x + place->width / 2;
  const int window_centre_y = place->y + place->height / 2;
  const int screen_centre_x = screen_width / 2;
  const int screen_centre_y = screen_height / 2;
  EXPECT_NEAR(window_centre_x, screen_centre_x, static_cast<int>(frame[0] + frame[1]) + 1);
  EXPECT_NEAR(window_centre_y, screen_centre_y, static_cast<int>(frame[2] + frame[3]) + 1);

  ASSERT_TRUE(AskWindowManagerToClose(window_));
  int status = -1;
  ASSERT_TRUE(Exited(&status)) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(UnderWindowManager, MessageBoxesAndTheDirectoryChooserBelongToTheWindowAndAreModal) {
  // chmod is there, xterm is not: a start with a search text ends in the general error display.
  // So is bubblewrap, where the release has it: GDK's image loaders (glycin, from gdk-pixbuf
  // 2.44 on) run in its sandbox, found on the PATH, and GTK 3 ends the program when it cannot
  // load its "image-missing" icon.
  RunShell("ln -s /bin/chmod " + ShQuote(root_ / "bin/chmod") +
           " && { ! bwrap=$(command -v bwrap) || ln -s \"$bwrap\" " + ShQuote(root_ / "bin/bwrap") +
           "; }");
  path_ = root_ / "bin";
  Start();
  TypeSearchText("");
  ClickStart();
  ExpectOwnedModalDialog("^Information$", "Return");
  Click(253, 312, 160, 25);  // Dialog Pfadsuche
  ExpectOwnedModalDialog("^Select Directory$", "Escape");
  TypeSearchText("Haus");
  ClickStart();
  ExpectOwnedModalDialog("^fundLupe$", "Return");
}

// However HOME is set, the search path of the start-up is one word for grep.
struct HomeCase {
  const char* name;
  std::optional<std::string> home;  // none: unset
  std::string expected;             // the path grep gets
  bool in_test_directory;           // both are below the test's directory
};

void PrintTo(const HomeCase& c, std::ostream* os) {
  *os << c.name;
}

class Home : public FundLupe, public testing::WithParamInterface<HomeCase> {};

TEST_P(Home, SearchPathReachesGrepAsOneWord) {
  const HomeCase& c = GetParam();
  const std::string home = c.in_test_directory ? root_ / *c.home : c.home.value_or("");
  if (!home.empty()) {
    // A relative home is taken from the working directory, which is the test's directory.
    const std::string made = home.starts_with("/") ? home : root_ / home;
    MakeHome(made.back() == '/' ? made : made + "/");
  }
  Launch([&] {
    if (chdir(root_.path().c_str()) != 0) _exit(126);
    for (const char* name : {"HOME", "TEMP", "TMP", "TMPDIR"}) unsetenv(name);
    if (c.home) setenv("HOME", home.c_str(), 1);
  });
  AttachToWindow();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return GrepArguments().size() == 6; }, 10000));
  EXPECT_EQ(GrepArguments().back(), c.in_test_directory ? root_ / c.expected : c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Home,
    testing::Values(HomeCase{"WithASingleQuote", "it's mine/", "it's mine/Dokumente/", true},
                    HomeCase{"WithUmlautsAndABlank", "Jürgen Bär", "Jürgen Bär/Dokumente/", true},
                    HomeCase{"Relative", "relativ", "relativ/Dokumente/", false},
                    HomeCase{"Empty", "", "/tmp/Dokumente/", false},
                    HomeCase{"Unset", std::nullopt, "/tmp/Dokumente/", false}),
    [](const testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

// --- The script path under attack ----------------------------------------------------------

// What a refusal looks like from outside: a message box with an empty title before the window
// is ever shown; the answer ends the program with status 0.
class Refusal : public FundLupe {
 protected:
  void ExpectMessageAndExitZero() {
    const std::string pid = std::to_string(pid_);
    std::string box;
    const bool shown = WaitFor(
        [&] {
          for (unsigned long w : VisibleWindows("--pid " + pid)) {
            if (w != window_) box = std::to_string(w);
          }
          return !box.empty();
        },
        10000);
    ASSERT_TRUE(shown) << "no message";
    EXPECT_EQ(Xdotool("getwindowname " + box), "");
    if (window_ == 0) {
      EXPECT_TRUE(WindowsNamed("^fundLupe   ").empty()) << "the window was shown";
    }
    Xdotool("windowfocus --sync " + box);
    Xdotool("key --window " + box + " Return");
    int status = -1;
    ASSERT_TRUE(Exited(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(TerminalWindows().empty());
  }
};

struct PlantedThing {
  const char* name;
  // Puts something at the script path; `precious` is a file of the user's.
  std::function<void(const std::string& precious)> plant;
  // Only root can give a file to a second real user.
  bool needs_another_user = false;
};

void PrintTo(const PlantedThing& thing, std::ostream* os) {
  *os << thing.name;
}

class ScriptPathAttack : public Refusal, public testing::WithParamInterface<PlantedThing> {
 protected:
  void TearDown() override {
    RunShell("rm -rf /tmp/fundLupe.sh " + ShQuote(precious_));
    Refusal::TearDown();
  }
  // In /tmp, so that a hard link to it can be made there.
  std::string precious_ = "/tmp/fundLupe-test-precious-" + std::to_string(getpid());
};

TEST_P(ScriptPathAttack, IsRefusedAndNothingIsWritten) {
  if (GetParam().needs_another_user && geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant a file of another user";
  }
  RunShell("rm -rf /tmp/fundLupe.sh");
  WriteFile(precious_, "the user's own data\n", 0640);
  GetParam().plant(precious_);
  struct stat planted {};
  ASSERT_EQ(lstat("/tmp/fundLupe.sh", &planted), 0);
  Launch();
  ExpectMessageAndExitZero();
  EXPECT_EQ(ReadFile(precious_), "the user's own data\n");
  struct stat after {};
  ASSERT_EQ(stat(precious_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  struct stat still {};
  ASSERT_EQ(lstat("/tmp/fundLupe.sh", &still), 0);
  EXPECT_EQ(still.st_mode, planted.st_mode) << "the planted thing was changed";
  EXPECT_EQ(still.st_size, planted.st_size);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, ScriptPathAttack,
    testing::Values(
        PlantedThing{"SymbolicLinkToAFileOfTheUser",
                     [](const std::string& precious) {
                       ASSERT_EQ(symlink(precious.c_str(), "/tmp/fundLupe.sh"), 0);
                     }},
        PlantedThing{"HardLinkToAFileOfTheUser",
                     [](const std::string& precious) {
                       ASSERT_EQ(link(precious.c_str(), "/tmp/fundLupe.sh"), 0);
                     }},
        PlantedThing{"FileOfAnotherUser",
                     [](const std::string&) {
                       WriteFile("/tmp/fundLupe.sh", "#!/bin/bash\nrm -rf ~\n", 0777);
                       const passwd* nobody = getpwnam("nobody");
                       ASSERT_NE(nobody, nullptr);
                       ASSERT_EQ(chown("/tmp/fundLupe.sh", nobody->pw_uid, nobody->pw_gid), 0);
                     },
                     true},
        PlantedThing{"Directory",
                     [](const std::string&) { ASSERT_EQ(mkdir("/tmp/fundLupe.sh", 0700), 0); }},
        PlantedThing{"FifoWithoutReader",
                     [](const std::string&) { ASSERT_EQ(mkfifo("/tmp/fundLupe.sh", 0600), 0); }}),
    [](const testing::TestParamInfo<PlantedThing>& info) { return info.param.name; });

// Another user cannot replace our script in the sticky /tmp; and should one with the rights to
// do so put their own file there after start-up, the next search still refuses it.
TEST_F(Refusal, ScriptReplacedByAnotherUserAfterStartUp) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Start();
  ASSERT_TRUE(WaitFor([] { return ReadFile("/tmp/fundLupe.sh") == "#!/bin/bash\n"; }, 5000));
  const std::string as_nobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  EXPECT_NE(RunShell(as_nobody + "rm -f /tmp/fundLupe.sh 2>/dev/null").exit_status, 0);
  EXPECT_NE(RunShell(as_nobody + "mv /tmp/fundLupe.sh /tmp/x 2>/dev/null").exit_status, 0);
  EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), "#!/bin/bash\n") << "sticky /tmp did not hold";

  RunShell("rm -f /tmp/fundLupe.sh && " + as_nobody +
           "sh -c 'umask 022; printf \"#!/bin/bash\\necho fremd\\n\" > /tmp/fundLupe.sh'");
  struct stat planted {};
  ASSERT_EQ(stat("/tmp/fundLupe.sh", &planted), 0);
  ASSERT_NE(planted.st_uid, 0u);
  TypeSearchText("Haus");
  ClickStart();
  ExpectMessageAndExitZero();
  EXPECT_EQ(ReadFile("/tmp/fundLupe.sh"), "#!/bin/bash\necho fremd\n");
  std::remove("/tmp/fundLupe.sh");
}

// Whatever has taken the script's place after start-up is examined again at the next search: a
// link to one of the user's files is refused with the message, and the file keeps what it had.
TEST_F(Refusal, ScriptReplacedByALinkAfterStartUp) {
  Start();
  ASSERT_TRUE(WaitFor([] { return ReadFile("/tmp/fundLupe.sh") == "#!/bin/bash\n"; }, 5000));
  const std::string precious = root_ / "precious";
  WriteFile(precious, "the user's own data\n", 0640);
  std::remove("/tmp/fundLupe.sh");
  ASSERT_EQ(symlink(precious.c_str(), "/tmp/fundLupe.sh"), 0);
  TypeSearchText("Haus");
  ClickStart();
  ExpectMessageAndExitZero();
  EXPECT_EQ(ReadFile(precious), "the user's own data\n");
  struct stat link {};
  EXPECT_EQ(lstat("/tmp/fundLupe.sh", &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  std::remove("/tmp/fundLupe.sh");
}

// --- Faults of the machine ---------------------------------------------------------------

// Runs the program in a private mount namespace after `setup` (shell commands) has changed
// what it sees of /tmp. The X connection goes through the abstract socket, which no mount
// hides; `bring_authority` puts the X authority file back where the program looks for it.
// `run_in ROOT COMMAND...` runs the program as the user with ROOT as its root directory. A
// normal user gets the namespace through a user namespace of its own, where it may mount, and
// runs the program back under its own ids in a nested one.
class MachineFault : public Refusal {
 protected:
  void SetUp() override {
    Refusal::SetUp();
    if (IsSkipped()) return;
    if (RunShell(Unshare() + " true 2>/dev/null").exit_status != 0) {
      GTEST_SKIP() << "private mount namespaces are refused here (needs root or user "
                      "namespaces): not tested";
    }
    // The display's authority, for the roots the tests make; an empty one where the display
    // needs none (the test program's own X server).
    const char* authority = getenv("XAUTHORITY");
    RunShell(authority != nullptr ? "cp " + ShQuote(authority) + " " + ShQuote(root_ / "xauth")
                                  : ": >" + ShQuote(root_ / "xauth"));
  }

  static std::string Unshare() {
    return geteuid() == 0 ? "unshare --mount --propagation private"
                          : "unshare --map-root-user --mount --propagation private";
  }

  static std::string RunIn() {
    if (geteuid() == 0) {
      return "run_in() { r=$1; shift; if [ \"$r\" = / ]; then exec \"$@\"; fi; "
             "exec /usr/sbin/chroot \"$r\" \"$@\"; }; ";
    }
    return "run_in() { r=$1; shift; exec unshare --map-user=" + std::to_string(geteuid()) +
           " --map-group=" + std::to_string(getegid()) + " --root=\"$r\" \"$@\"; }; ";
  }

  void LaunchIn(const std::string& setup, const std::string& run = "run_in / \"$FUNDLUPE\"") {
    if (access(home_.c_str(), F_OK) != 0) MakeHome(home_);
    const std::string script =
        "bring_authority() { [ -z \"$XAUTHORITY\" ] || { mkdir -p \"$(dirname \"$XAUTHORITY\")\" "
        "&& cp " +
        ShQuote(root_ / "xauth") + " \"$XAUTHORITY\"; }; }; " + RunIn() + "set -e; " + setup +
        "; " + run;
    // The build tree may itself lie below /tmp: run copies kept beside the test's files.
    RunShell("cp " + ShQuote(FUNDLUPE_BINARY) + " " + ShQuote(root_ / "fundLupe") + " && cp " +
             ShQuote(LSAN_SUPPRESSIONS) + " " + ShQuote(root_ / "lsan.supp"));
    const std::string command = "exec " + Unshare() + " /bin/sh -c " + ShQuote(script);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("HOME", home_.c_str(), 1);
      setenv("PATH", path_.c_str(), 1);
      setenv("FUNDLUPE", (root_ / "fundLupe").c_str(), 1);
      setenv("G_DEBUG", "fatal-criticals", 1);
      setenv("LSAN_OPTIONS", ("suppressions=" + root_ / "lsan.supp").c_str(), 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // Answers the general error display, which bears the program's title, with OK.
  bool AnswerErrorDisplay() { return AnswerDialog("^fundLupe$", "Return"); }
};

TEST_F(MachineFault, ReadOnlyTmpIsRefusedWithTheMessage) {
  std::remove("/tmp/fundLupe.sh");
  // Bound whole: a plain bind refuses what is mounted below /tmp (a checkout there, kept in the
  // test program's own /tmp) in a user namespace, whose mounts from outside are locked together.
  LaunchIn("mount --rbind /tmp /tmp; mount -o remount,bind,ro /tmp");
  ExpectMessageAndExitZero();
}

TEST_F(MachineFault, MissingTmpIsRefusedWithTheMessage) {
  // A root of its own with everything but /tmp.
  const std::string root = root_ / "root";
  LaunchIn("R=" + ShQuote(root) +
               "; mkdir -p \"$R\"; mount -t tmpfs tmpfs \"$R\"; "
               "for d in usr etc var dev proc sys run; do mkdir \"$R/$d\"; "
               "mount --rbind \"/$d\" \"$R/$d\"; done; "
               "for l in bin sbin lib lib32 lib64 libx32; do "
               "if [ -L \"/$l\" ]; then ln -s \"$(readlink \"/$l\")\" \"$R/$l\"; "
               "elif [ -d \"/$l\" ]; then mkdir \"$R/$l\"; mount --rbind \"/$l\" \"$R/$l\"; fi; "
               "done; cp \"$FUNDLUPE\" \"$R/fundLupe\"; cp " +
               ShQuote(root_ / "lsan.supp") + " \"$R/lsan.supp\"; cp " + ShQuote(root_ / "xauth") +
               " \"$R/xauth\"; test ! -e \"$R/tmp\"",
           "run_in \"$R\" env XAUTHORITY=/xauth LSAN_OPTIONS=suppressions=/lsan.supp /fundLupe");
  ExpectMessageAndExitZero();
}

// A full /tmp: the script cannot be written, which the general error display reports; the
// program carries on, at start-up and at each search.
TEST_F(MachineFault, FullDiskIsReportedAndTheProgramCarriesOn) {
  LaunchIn(
      "mount -t tmpfs -o size=64k tmpfs /tmp; bring_authority; "
      "dd if=/dev/zero of=/tmp/filler bs=4096 2>/dev/null || true");
  ASSERT_TRUE(AnswerErrorDisplay()) << "no error at start-up";
  AttachToWindow();  // the window opens after the error
  TypeSearchText("Haus");
  ClickStart();
  ASSERT_TRUE(AnswerErrorDisplay()) << "no error at the search";
  usleep(300 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(pid_, &status, WNOHANG), 0) << "the program ended";
  EXPECT_TRUE(TerminalWindows().empty());
  CloseWindow(window_);
  ASSERT_TRUE(Exited(&status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// --- What a test starts ends with it ------------------------------------------------------

// The next test runs this one as a test program of its own: fundLupe with a search open in its
// terminal, beside the program's own session bus and scratch directories; then it waits to be
// killed.
TEST_F(FundLupe, DISABLED_KilledWhileItsSearchIsOpen) {
  // Its /var/tmp is not the caller's: it says through a pipe that it is ready.
  const char* ready = std::getenv("FUNDLUPE_TEST_READY_FD");
  ASSERT_NE(ready, nullptr) << "run by TestProgram.KilledAtItsTimeLimitLeavesNothingBehind";
  Start();
  ClickStart();
  ASSERT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 10000)) << "no terminal";
  ASSERT_EQ(write(std::atoi(ready), "r", 1), 1);
  sleep(600);
}

// A window of another program with the program's title (one left over by another test run,
// say) is never taken for the program's own.
TEST_F(FundLupe, AWindowOfTheSameTitleFromAnotherProgramIsNotTakenForItsOwn) {
  const ForeignWindow other("fundLupe   (V. 1.0)");
  ASSERT_EQ(AnyonesVisibleWindows("--name '^fundLupe   \\(V\\. 1\\.0\\)$'").size(), 1u)
      << "no window planted";
  Start();
  EXPECT_EQ(WindowsNamed("^fundLupe   \\(V\\. 1\\.0\\)$"), std::vector<unsigned long>{window_});
  EXPECT_NE(window_, other.id());
  EXPECT_EQ(WindowPid(window_), pid_);
}

// What runs below this process, by name.
std::string Names(const std::vector<pid_t>& pids) {
  std::string names;
  for (pid_t pid : pids) names += " " + ReadFile("/proc/" + std::to_string(pid) + "/comm");
  return names;
}

// A test program killed as CTest kills one at its time limit (SIGKILL: no tear-down, no
// destructor runs) leaves no process running, no window on the display and nothing in /var/tmp.
TEST(TestProgram, KilledAtItsTimeLimitLeavesNothingBehind) {
  if (const std::string reason = NoDisplayReason(); !reason.empty()) GTEST_SKIP() << reason;
  const std::vector<std::string> scratch = testing_support::NamesIn("/var/tmp");
  int ready_pipe[2];
  ASSERT_EQ(pipe2(ready_pipe, O_CLOEXEC), 0);
  const pid_t program = fork();
  if (program == 0) {
    const int ready = dup(ready_pipe[1]);  // without close-on-exec
    setenv("FUNDLUPE_TEST_READY_FD", std::to_string(ready).c_str(), 1);
    execl("/proc/self/exe", "e2e_tests", "--gtest_also_run_disabled_tests",
          "--gtest_filter=FundLupe.DISABLED_KilledWhileItsSearchIsOpen",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready_pipe[1]);
  pollfd wait_for_ready{ready_pipe[0], POLLIN, 0};
  char answer = 0;
  const bool ready = poll(&wait_for_ready, 1, 30000) == 1 && read(ready_pipe[0], &answer, 1) == 1;
  close(ready_pipe[0]);
  const std::vector<pid_t> running = testing_support::StrayProcesses();
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  ASSERT_TRUE(ready) << "the program did not get its search going";
  // The test program, fundLupe, its bus, the terminal and the shell in it at least.
  EXPECT_GE(running.size(), 5u) << Names(running);

  EXPECT_TRUE(WaitFor([] { return testing_support::StrayProcesses().empty(); }, 5000))
      << "still running:" << Names(testing_support::StrayProcesses());
  EXPECT_TRUE(WaitFor([] { return AnyonesVisibleWindows("--name fundLupe").empty(); }, 5000))
      << "windows left on the display";
  const std::vector<std::string> left = testing_support::NamesIn("/var/tmp");
  EXPECT_EQ(left, scratch) << "left in /var/tmp";

  testing_support::EndStrayProcesses();
  for (const std::string& name : left) {
    if (std::find(scratch.begin(), scratch.end(), name) == scratch.end()) {
      RunShell("rm -rf " + ShQuote("/var/tmp/" + name));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<testing_support::OwnSession> session;
  if (!testing_support::OnlyListsTests(argc, argv)) {
    testing_support::ContainTestProgram(argv);
    session.emplace();
  }
  testing::InitGoogleTest(&argc, argv);
  testing_support::SaveAScreenshotOfEachFailure();
  return RUN_ALL_TESTS();
}
