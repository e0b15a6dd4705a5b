// SPDX-License-Identifier: GPL-3.0-or-later
// fundLupe as a blind user meets it: Orca, the screen reader, runs as a real client on the
// accessibility bus and speaks through speech-dispatcher and espeak-ng (into a null sound
// device), under a window manager; the program is driven with the keyboard only, and what Orca
// speaks is read from its debug log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e_fixture.h"
#include "failure_screenshot.h"

namespace {

using namespace e2e;

// A pseudo-terminal whose output is copied into a file as it comes. A program that writes a file
// through a buffer unless the file is a terminal (as Python does) writes this one line by line.
class TerminalLog {
 public:
  explicit TerminalLog(const std::string& file) : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    // Held open, so that the terminal lives before the writer opens it and after it closes it;
    // raw, so that the lines come out as they were written.
    replica_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios mode{};
    tcgetattr(replica_, &mode);
    cfmakeraw(&mode);
    tcsetattr(replica_, TCSANOW, &mode);
    copier_ = std::thread([this, file] {
      std::FILE* out = std::fopen(file.c_str(), "w");
      char buffer[4096];
      while (!stop_) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::fwrite(buffer, 1, static_cast<std::size_t>(n), out);
        std::fflush(out);
      }
      std::fclose(out);
    });
  }
  ~TerminalLog() {
    stop_ = true;
    if (copier_.joinable()) copier_.join();
    if (replica_ >= 0) close(replica_);
    if (master_ >= 0) close(master_);
  }
  TerminalLog(const TerminalLog&) = delete;
  TerminalLog& operator=(const TerminalLog&) = delete;

  // The terminal's path, for the writer to open; empty if there is none.
  const std::string& path() const { return path_; }

 private:
  int master_;
  int replica_ = -1;
  std::string path_;
  std::atomic<bool> stop_ = false;
  std::thread copier_;
};

// What the installed Orca speaks for the roles and states of fundLupe's controls. Orca takes a
// role's name from AT-SPI, which has a table of its own since 2.50 ("button") and before handed
// on the one of the application's ATK ("push button"); the states are Orca's own messages.
struct OrcaWords {
  std::string push_button;
  std::string check_box;
  std::string text;
  std::string checked;
  std::string not_checked;
  std::string read_only;
};

// The installed Orca's words, asked of Orca itself; nullopt where it cannot be asked.
std::optional<OrcaWords> InstalledOrcasWords() {
  const std::string orca = RunShell("command -v orca").output;
  std::string interpreter = ReadFile(orca.substr(0, orca.find('\n')));
  interpreter = interpreter.substr(0, interpreter.find('\n'));
  if (!interpreter.starts_with("#!")) return std::nullopt;
  interpreter.erase(0, interpreter.find_first_not_of(' ', 2));
  const std::string program = R"(
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
from orca import object_properties as orca
roles = ("PUSH_BUTTON", "CHECK_BOX", "TEXT")
if hasattr(Atspi, "role_get_localized_name"):
    names = [Atspi.role_get_localized_name(getattr(Atspi.Role, role)) for role in roles]
else:
    gi.require_version("Atk", "1.0")
    from gi.repository import Atk
    names = [Atk.role_get_localized_name(getattr(Atk.Role, role)) for role in roles]
print("\n".join(names + [orca.STATE_CHECKED, orca.STATE_NOT_CHECKED, orca.STATE_READ_ONLY_SPEECH]))
)";
  std::vector<std::string> words;
  const std::string output =
      RunShell("LANG=C.UTF-8 " + interpreter + " -c " + ShQuote(program) + " 2>/dev/null").output;
  for (std::size_t begin = 0; begin < output.size();) {
    const std::size_t end = output.find('\n', begin);
    words.push_back(output.substr(begin, end - begin));
    begin = end == std::string::npos ? output.size() : end + 1;
  }
  if (words.size() != 6) return std::nullopt;
  return OrcaWords{words[0], words[1], words[2], words[3], words[4], words[5]};
}

// The lines of Orca's debug log that tell which keys reached it, where it put its focus, what
// its commands did and which of a terminal's events it passed over.
std::string FocusAndCommandsIn(const std::string& log) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0; begin < log.size();) {
    const std::size_t end = std::min(log.find('\n', begin), log.size());
    lines.emplace_back(log.data() + begin, end - begin);
    begin = end + 1;
  }
  const auto has = [](std::string_view line, std::string_view part) {
    return line.find(part) != std::string_view::npos;
  };
  std::string commands;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t count = 0;
    if (has(lines[i], "WHERE AM I PRESENTER") || has(lines[i], "Changing locusOfFocus") ||
        has(lines[i], "Changing locus of focus") ||
        has(lines[i], "text-changed:insert [terminal") ||
        (has(lines[i], "vvvvv PROCESS") && has(lines[i], "KEY"))) {
      count = 1;
    } else if (has(lines[i], "Skipping object event") && i + 2 < lines.size() &&
               has(lines[i + 2], "[terminal")) {
      count = 3;  // the skipped event and its source follow
    }
    for (std::size_t j = i; j < i + count; ++j) {
      commands += "\n  " + std::string(lines[j].substr(0, 300));
    }
  }
  return commands;
}

class ScreenReader : public UnderWindowManager {
 protected:
  void SetUp() override {
    UnderWindowManager::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* program : {"orca", "speech-dispatcher", "dbus-daemon"}) {
      if (!Installed(program)) {
        GTEST_SKIP() << program << " is not installed (scripts/install-deps test installs it)";
      }
    }
    const std::optional<OrcaWords> words = InstalledOrcasWords();
    ASSERT_TRUE(words) << "cannot ask the installed Orca for its words";
    words_ = *words;
    // Orca allows one of itself per user, whatever the session.
    if (RunShell("pgrep -u \"$(id -u)\" -x orca >/dev/null").exit_status == 0) {
      GTEST_SKIP() << "Orca runs already for this user";
    }
    // A test program killed while its screen reader spoke leaves the address of its dead
    // accessibility bus on the display.
    ForgetDeadAccessibilityBus();
    // A key held while Orca speaks must not repeat (TabTo); a shared server gets its repeat back.
    repeated_keys_ = RunShell("xset q").output.find("auto repeat:  on") != std::string::npos;
    ASSERT_EQ(RunShell("xset r off").exit_status, 0) << "xset (x11-xserver-utils) is missing";
    // A session of its own: bus, settings, sockets and logs all below the test's directory.
    for (const char* dir : {"home", "home/.config", "home/.config/speech-dispatcher", "run"}) {
      mkdir((session_ / dir).c_str(), 0700);
    }
    // Pulse would make Orca hang without a sound server; ALSA's null device takes the sound.
    WriteFile(session_ / "home/.asoundrc", "pcm.!default { type null }\n");
    WriteFile(session_ / "home/.config/speech-dispatcher/speechd.conf",
              "AudioOutputMethod \"alsa\"\n"
              "DefaultModule espeak-ng\n"
              "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n");
    environment_ = {"HOME=" + session_ / "home", "XDG_CONFIG_HOME=" + session_ / "home/.config",
                    "XDG_RUNTIME_DIR=" + session_ / "run",
                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + session_ / "bus", "LANG=C.UTF-8"};
    ASSERT_TRUE(StartSessionBus(bus_, session_ / "bus", environment_)) << "no session bus";
    // Orca writes its debug file through a buffer unless the file is a terminal.
    log_.emplace(session_ / "orca.log");
    ASSERT_FALSE(log_->path().empty()) << "no pseudo-terminal";
    std::vector<std::string> orca = {"env"};
    orca.insert(orca.end(), environment_.begin(), environment_.end());
    orca.insert(orca.end(), {"orca", "-u", session_ / "orca", "--debug-file", log_->path()});
    orca_.emplace(orca, session_ / "orca.out", SIGKILL);
    ASSERT_TRUE(Hears({"Screen reader on"}, {}, 60000))
        << "Orca did not start speaking; the end of its log:\n"
        << [&] {
             const std::string log = ReadFile(session_ / "orca.log");
             return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
           }();
  }

  void TearDown() override {
    UnderWindowManager::TearDown();
    orca_.reset();
    log_.reset();
    KeepOrcasLogIfFailed();
    // Orca's speech-dispatcher outlives it, as on a desktop.
    const std::string pid = ReadFile(session_ / "run/speech-dispatcher/pid/speech-dispatcher.pid");
    if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
    bus_.reset();  // the accessibility bus ends with it
    if (repeated_keys_) RunShell("xset r on");
  }

  // A failed test keeps Orca's whole debug log beside its screenshot (failures/SUITE.TEST.log),
  // and prints the keys that reached Orca, what its commands did and where it put its focus,
  // with the terminal's text events among them: what Orca missed is seldom in what it spoke. An
  // earlier run's log goes once the test passes.
  void KeepOrcasLogIfFailed() const {
    const std::string kept = testing_support::FailureFilePath(
        *testing::UnitTest::GetInstance()->current_test_info(), ".log");
    if (!HasFailure()) {
      std::remove(kept.c_str());
      return;
    }
    const std::string log = ReadFile(session_ / "orca.log");
    mkdir("failures", 0755);
    WriteFile(kept, log);
    const std::string commands = FocusAndCommandsIn(log);
    std::printf("Orca's log is kept in %s; its commands and focus:%s\n", kept.c_str(),
                commands.empty() ? " none" : commands.c_str());
  }

  // Starts the program in the session, with the accessibility modules a desktop loads for a
  // screen reader into GTK 2 programs.
  void LaunchInSession() {
    Launch([&] {
      for (const std::string& variable : environment_) {
        if (variable.starts_with("DBUS_") || variable.starts_with("XDG_RUNTIME_DIR=")) {
          putenv(const_cast<char*>(variable.c_str()));
        }
      }
      LoadAccessibilityBridge();
    });
  }

  // The same, for a program whose first window is fundLupe's.
  void StartInSession() {
    LaunchInSession();
    AttachToWindow();
  }

  // What Orca has handed to speech-dispatcher so far, one utterance each, without its marks.
  // Each text Orca speaks is logged as "Speaking 'TEXT' " at the end of a line when it goes out;
  // Orca 48 also logs a key or a character it speaks ("Speaking 'TEXT' as key") and, once more
  // before that, each string ("Speaking 'TEXT' as string"), which is not a second utterance.
  std::vector<std::string> Utterances() const {
    std::vector<std::string> spoken;
    const std::string log = ReadFile(session_ / "orca.log");
    const std::string record = "SPEECH DISPATCHER: Speaking '";
    for (std::size_t at = log.find(record); at != std::string::npos;
         at = log.find(record, at + 1)) {
      const std::size_t begin = at + record.size();
      std::size_t end = std::string::npos;
      std::string_view ending;
      for (const std::string_view candidate :
           {"' \r\n", "' \n", "' as string", "' as key", "' as char"}) {
        const std::size_t found = log.find(candidate, begin);
        if (found < end) {
          end = found;
          ending = candidate;
        }
      }
      if (end == std::string::npos || ending == "' as string") continue;
      std::string text;
      bool in_mark = false;
      for (const char c : log.substr(begin, end - begin)) {
        if (c == '<') in_mark = true;
        if (!in_mark) text += c;
        if (c == '>') in_mark = false;
      }
      spoken.push_back(text);
    }
    return spoken;
  }

  // Waits until Orca speaks, after what was heard before, one utterance with all the parts and
  // none of the unwanted ones.
  testing::AssertionResult Hears(const std::vector<std::string>& parts,
                                 const std::vector<std::string>& unwanted = {},
                                 int timeout_ms = 8000) {
    std::vector<std::string> spoken;
    const auto has = [](const std::string& utterance, const std::string& part) {
      return utterance.find(part) != std::string::npos;
    };
    const bool heard = WaitFor(
        [&] {
          spoken = Utterances();
          for (std::size_t i = heard_; i < spoken.size(); ++i) {
            if (std::all_of(parts.begin(), parts.end(),
                            [&](const std::string& part) { return has(spoken[i], part); }) &&
                std::none_of(unwanted.begin(), unwanted.end(),
                             [&](const std::string& part) { return has(spoken[i], part); })) {
              heard_ = i + 1;
              return true;
            }
          }
          return false;
        },
        timeout_ms);
    if (heard) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "not heard:";
    for (const std::string& part : parts) failure << " \"" << part << "\"";
    for (const std::string& part : unwanted) failure << " without \"" << part << "\"";
    failure << "\nspoken since:";
    for (std::size_t i = heard_; i < spoken.size(); ++i) failure << "\n  " << spoken[i];
    return failure;
  }

  // A status line set by one event is spoken unasked, and once: the mark is the number of
  // utterances before the event.
  testing::AssertionResult HearsStatus(const std::string& status, std::size_t mark) {
    if (testing::AssertionResult heard = Hears({status}); !heard) return heard;
    usleep(1500 * 1000);  // time for any repetition
    const std::vector<std::string> spoken = Utterances();
    const long count = std::count_if(
        spoken.begin() + static_cast<long>(std::min(mark, spoken.size())), spoken.end(),
        [&](const std::string& utterance) { return utterance.find(status) != std::string::npos; });
    if (count == 1) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure()
                   << "\"" << status << "\" spoken " << count << " times; spoken since:";
    for (std::size_t i = mark; i < spoken.size(); ++i) failure << "\n  " << spoken[i];
    return failure;
  }

  // Presses Tab that many times; then Orca must speak the parts of the control reached. The
  // last Tab is held until Orca has spoken, as a hand holds a key for a moment: GTK 2's bridge
  // marks a control focused only once the toolkit's loop is idle after the change, and a release
  // that comes at once keeps that loop waiting for Orca's answer to it, while Orca, asking
  // meanwhile whether the control is focused, is told no and passes over the change.
  testing::AssertionResult TabTo(const std::vector<std::string>& parts, int tabs,
                                 const std::vector<std::string>& unwanted = {}) {
    for (int i = 1; i < tabs; ++i) Key("Tab");
    Xdotool("keydown Tab");
    testing::AssertionResult heard = Hears(parts, unwanted);
    Xdotool("keyup Tab");
    usleep(500 * 1000);
    return heard;
  }

  // The utterance heard last.
  std::string LastHeard() const { return heard_ > 0 ? Utterances()[heard_ - 1] : std::string(); }

  void Key(const std::string& key) {
    Xdotool("key " + key);
    usleep(500 * 1000);
  }

  TempDir session_;
  OrcaWords words_;
  std::vector<std::string> environment_;
  std::optional<BackgroundProgram> bus_;
  std::optional<TerminalLog> log_;
  std::optional<BackgroundProgram> orca_;
  std::size_t heard_ = 0;
  bool repeated_keys_ = false;
};

TEST_F(ScreenReader, SpeaksEachControlTheInstructionsFromTheTopAndEveryStatusLine) {
  const std::string& button = words_.push_button;
  const std::string& check_box = words_.check_box;
  const std::string& text = words_.text;
  const std::string& checked = words_.checked;
  const std::string& not_checked = words_.not_checked;
  const std::string& read_only = words_.read_only;
  // A terminal that starts and ends at once.
  WriteFile(root_ / "bin/xterm", "#!/bin/sh\nexit 0\n", 0755);
  StartInSession();
  ASSERT_TRUE(Hears({"Start Suche", button}));

  // The whole tab order with each control's name, role and state; the disabled abort button is
  // passed over.
  struct Stop {
    std::vector<std::string> parts;
    std::vector<std::string> unwanted = {};
  };
  const std::vector<std::string> off = {not_checked};
  const std::vector<Stop> stops = {
      {{"Befehl:", text}},
      {{"Suchpfad:", text}},
      {{"/home/user", button}, {"Dokumente"}},
      {{"/home/user/Dokumente", button}},
      {{"(Par. -r) liest alle Dateien unter jedem Verzeichnis rekursiv", check_box, checked}, off},
      {{"(Par. -i) unterscheide nicht zwischen Groß- und Kleinschreibung", check_box, checked},
       off},
      {{"Suchtext:", text}},
      {{"(Par. -H) gibt den Dateinamen vor jedem Treffer aus", check_box, checked}, off},
      {{"Dialog Pfadsuche", button}},
      {{"Anleitung", read_only, text}},
      {{"(Par. -E) Suche als regulärer Ausdruck", check_box, checked}, off},
      {{"Suche mit administrativen Rechten", check_box, not_checked}},
      {{"Start Suche", button}},
  };
  for (const Stop& stop : stops) {
    ASSERT_TRUE(TabTo(stop.parts, 1, stop.unwanted));
    if (stop.parts.front() == "Anleitung") {
      // The instructions are read from their first line, then line by line.
      EXPECT_TRUE(Hears({" Das Programm ist eine stark vereinfachte GUI"}));
      Key("Down");
      EXPECT_TRUE(Hears({" des komplexen Befehls \"grep\"."}));
    }
  }

  // An option: its new state, then the status line, without asking for it.
  ASSERT_TRUE(TabTo({"(Par. -r) liest alle Dateien", check_box, checked}, 5, off));
  std::size_t mark = Utterances().size();
  Key("space");
  EXPECT_TRUE(Hears({not_checked}));
  EXPECT_TRUE(HearsStatus("Einstellung für Lesen Unterverzeichnisse geändert.", mark));

  // Typing a search text: each key changes it.
  ASSERT_TRUE(TabTo({"Suchtext:", text}, 2));
  for (const char* letter : {"H", "a", "u", "s"}) {
    mark = Utterances().size();
    Key(letter);
    EXPECT_TRUE(HearsStatus("Suchtext geändert.", mark)) << "after " << letter;
  }

  // The status line on demand: Orca+KP_Enter reads the title bar, twice in a row the status
  // bar, which holds the current status line, not the one it held at start-up.
  Xdotool("key --delay 150 KP_Insert+KP_Enter KP_Insert+KP_Enter");
  EXPECT_TRUE(Hears({"fundLupe   (V. 1.0)"}, {}, 8000));
  EXPECT_TRUE(Hears({"Suchtext geändert."}, {"Voreinstellungen"}, 8000));

  // Starting the search.
  ASSERT_TRUE(TabTo({"Start Suche", button}, 6));
  mark = Utterances().size();
  Key("space");
  EXPECT_TRUE(
      HearsStatus("Suche gestartet. Gedrückte Maustaste im Terminal-Fenster hält Suche an!", mark));

  // An empty search text: the message box is read.
  ASSERT_TRUE(TabTo({"Suchtext:", text}, 7));
  Key("ctrl+a");
  mark = Utterances().size();
  Key("BackSpace");
  EXPECT_TRUE(HearsStatus("Suchtext geändert.", mark));
  ASSERT_TRUE(TabTo({"Start Suche", button}, 7));
  Key("space");
  EXPECT_TRUE(Hears({"Fehler: Eingaben unvollständig!"}));
  EXPECT_TRUE(AnswerDialog("^Information$", "Return"));
}

// The screen reader's route, fundLupe-vorlesen: the search runs in a terminal on the
// accessibility bus, and Orca speaks the line grep found there without a keystroke. Ende /
// Abbruch ends that terminal and everything it ran.
TEST_F(ScreenReader, HearsTheMatchesOnTheScreenReadersRoute) {
  if (!Installed("xfce4-terminal")) {
    GTEST_SKIP() << "xfce4-terminal is not installed (scripts/install-deps test installs it)";
  }
  // An xfce4-terminal of the user's own already on the session bus, as on every Xfce desktop:
  // the search's terminal must still be a process of its own, fundLupe's child.
  std::vector<std::string> own_terminal = {"env"};
  own_terminal.insert(own_terminal.end(), environment_.begin(), environment_.end());
  own_terminal.insert(own_terminal.end(), {"xfce4-terminal", "--title=anderswo", "--hold",
                                           "--execute", "sleep", "1000"});
  const testing_support::BackgroundProgram users_terminal(own_terminal);
  ASSERT_TRUE(WaitFor([] { return !AnyonesVisibleWindows("--name ^anderswo$").empty(); }, 20000))
      << "the user's own terminal did not open";
  ASSERT_TRUE(Hears({"anderswo"}, {}, 20000)) << "Orca did not present the user's own terminal";
  program_ = FUNDLUPE_VORLESEN;
  StartInSession();
  // No wait for the window's first focus to be spoken: on a busy machine GTK 2's bridge to the
  // accessibility bus may not yet pass events on when the window takes the focus from the
  // terminal, and the first that Orca then hears of fundLupe is the next change of focus.
  // With the keyboard, as a blind user does: Orca 48 and 51 speak the lines a terminal shows
  // after a key that runs something (Return, Tab, Space), as after a command typed there.
  TypeSearchText("Haus");
  ASSERT_TRUE(TabTo({"Start Suche", words_.push_button}, 6));
  Key("space");
  ASSERT_TRUE(WaitFor([&] { return TerminalWindows().size() == 1; }, 20000)) << "no terminal";
  // The terminal is on the accessibility bus, and its text holds the line grep printed.
  const testing_support::CommandResult shown =
      RunShell("DBUS_SESSION_BUS_ADDRESS=" + ShQuote("unix:path=" + session_ / "bus") +
               " /usr/bin/python3 " + ShQuote(ATSPI_CLIENT) +
               " xfce4-terminal terminal-text 'Dokumente/a.txt:Haus am See' 2>&1");
  EXPECT_EQ(shown.exit_status, 0) << shown.output;
  // Orca speaks it unasked.
  EXPECT_TRUE(Hears({"Dokumente/a.txt:Haus am See"}, {}, 20000));

  // fundLupe's own child: the terminal itself, not a shell or a client of a terminal server.
  const std::string terminal = Xdotool("getwindowpid " + std::to_string(TerminalWindows().front()));
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + terminal + "/exe", error).filename(),
            "xfce4-terminal");
  EXPECT_EQ(testing_support::ParentOf(std::stoi(terminal)), pid_) << "not fundLupe's child";

  // The terminal and what runs below it (the search, helpers the terminal started).
  const std::vector<pid_t> of_the_terminal = testing_support::ProcessTreeOf(std::stoi(terminal));
  Xdotool("windowactivate --sync " + std::to_string(window_));
  ClickAbort();
  EXPECT_TRUE(WaitFor([&] { return TerminalWindows().empty(); }, 5000)) << "terminal still open";
  const auto left_running = [&] {
    std::string left;
    for (const pid_t pid : of_the_terminal) {
      const std::string command = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
      if (!command.empty()) left += "\n  " + command.substr(0, command.find('\0'));
    }
    return left;
  };
  EXPECT_TRUE(WaitFor([&] { return left_running().empty(); }, 5000))
      << "left running:" << left_running();
}

// Without its terminal the route says so in a box, its first window, and Orca reads the box's
// text when it opens, as it does for the window's own boxes.
TEST_F(ScreenReader, ReadsTheRoutesMessageWhenItsTerminalIsMissing) {
  // A PATH without xfce4-terminal.
  LinkBubblewrapIntoBin();
  path_ = root_ / "bin";
  program_ = FUNDLUPE_VORLESEN;
  LaunchInSession();
  EXPECT_TRUE(Hears({"Zum Vorlesen der Treffer fehlt das Terminal xfce4-terminal."}, {}, 20000));
  EXPECT_TRUE(AnswerDialog("^fundLupe$", "Return"));
}

}  // namespace
