// SPDX-License-Identifier: GPL-3.0-or-later
// fundLupe as a blind user meets it: Orca, the screen reader, runs as a real client on the
// accessibility bus and speaks through speech-dispatcher and espeak-ng (into a null sound
// device), under a window manager; the program is driven with the keyboard only, and what Orca
// speaks is read from its debug log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace {

using namespace e2e;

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
    std::vector<std::string> bus = {"env"};
    bus.insert(bus.end(), environment_.begin(), environment_.end());
    bus.insert(bus.end(),
               {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + session_ / "bus"});
    bus_.emplace(bus);
    ASSERT_TRUE(WaitFor([&] { return access((session_ / "bus").c_str(), F_OK) == 0; }, 5000))
        << "no session bus";
    // Orca writes its debug file through a buffer unless the file is a terminal: script(1)
    // gives it one and copies each line to the log at once.
    std::vector<std::string> orca = {"env"};
    orca.insert(orca.end(), environment_.begin(), environment_.end());
    orca.insert(orca.end(), {"script", "--quiet", "--flush", "--command",
                             "orca -u " + ShQuote(session_ / "orca") + " --debug-file /dev/tty",
                             session_ / "orca.log"});
    orca_.emplace(orca, "/dev/null", SIGKILL);
    ASSERT_TRUE(Hears({"Screen reader on"}, 60000))
        << "Orca did not start speaking; the end of its log:\n"
        << [&] {
             const std::string log = ReadFile(session_ / "orca.log");
             return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
           }();
  }

  void TearDown() override {
    UnderWindowManager::TearDown();
    orca_.reset();
    // Orca's speech-dispatcher outlives it, as on a desktop.
    const std::string pid = ReadFile(session_ / "run/speech-dispatcher/pid/speech-dispatcher.pid");
    if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
    bus_.reset();  // the accessibility bus ends with it
  }

  // Starts fundLupe in the session, with the accessibility modules a desktop loads for a
  // screen reader.
  void StartInSession() {
    Launch([&] {
      for (const std::string& variable : environment_) {
        if (variable.starts_with("DBUS_") || variable.starts_with("XDG_RUNTIME_DIR=")) {
          putenv(const_cast<char*>(variable.c_str()));
        }
      }
      setenv("GTK_MODULES", "gail:atk-bridge", 1);
    });
    AttachToWindow();
  }

  // What Orca has handed to speech-dispatcher so far, one utterance each, without its marks.
  std::vector<std::string> Utterances() const {
    std::vector<std::string> spoken;
    const std::string log = ReadFile(session_ / "orca.log");
    const std::string record = "SPEECH DISPATCHER: Speaking '";
    for (std::size_t at = log.find(record); at != std::string::npos;
         at = log.find(record, at + 1)) {
      const std::size_t begin = at + record.size();
      const std::size_t end = std::min(log.find("' \r\n", begin), log.find("' \n", begin));
      std::string text;
      bool in_mark = false;
      for (const char c : log.substr(begin, end == std::string::npos ? 0 : end - begin)) {
        if (c == '<') in_mark = true;
        if (!in_mark) text += c;
        if (c == '>') in_mark = false;
      }
      spoken.push_back(text);
    }
    return spoken;
  }

  // Waits until Orca speaks, after what was heard before, one utterance with all the parts.
  testing::AssertionResult Hears(std::initializer_list<std::string> parts, int timeout_ms = 8000) {
    std::vector<std::string> spoken;
    const bool heard = WaitFor(
        [&] {
          spoken = Utterances();
          for (std::size_t i = heard_; i < spoken.size(); ++i) {
            bool all = true;
            for (const std::string& part : parts)
              all = all && spoken[i].find(part) != std::string::npos;
            if (all) {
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
    failure << "\nspoken since:";
    for (std::size_t i = heard_; i < spoken.size(); ++i) failure << "\n  " << spoken[i];
    return failure;
  }

  // The utterance heard last.
  std::string LastHeard() const { return heard_ > 0 ? Utterances()[heard_ - 1] : std::string(); }

  void Key(const std::string& key) {
    Xdotool("key " + key);
    usleep(500 * 1000);
  }

  TempDir session_;
  std::vector<std::string> environment_;
  std::optional<BackgroundProgram> bus_;
  std::optional<BackgroundProgram> orca_;
  std::size_t heard_ = 0;
};

TEST_F(ScreenReader, SpeaksEachControlTheInstructionsFromTheTopAndEveryStatusLine) {
  // A terminal that starts and ends at once.
  WriteFile(root_ / "bin/xterm", "#!/bin/sh\nexit 0\n", 0755);
  StartInSession();
  ASSERT_TRUE(Hears({"Start Suche push button"}));

  // The whole tab order with each control's role and name; the disabled abort button is
  // passed over.
  const std::vector<std::vector<std::string>> stops = {
      {"Befehl: text"},
      {"Suchpfad: text"},
      {"/home/user push button"},
      {"/home/user/Dokumente push button"},
      {"(Par. -r) liest alle Dateien unter jedem Verzeichnis rekursiv", "check box checked"},
      {"(Par. -i) unterscheide nicht zwischen Groß- und Kleinschreibung", "check box checked"},
      {"Suchtext: text"},
      {"(Par. -H) gibt den Dateinamen vor jedem Treffer aus", "check box checked"},
      {"Dialog Pfadsuche push button"},
      {"read only text"},
      {"(Par. -E) Suche als regulärer Ausdruck", "check box checked"},
      {"Suche mit administrativen Rechten", "check box not checked"},
      {"Start Suche push button"},
  };
  for (const std::vector<std::string>& stop : stops) {
    Key("Tab");
    ASSERT_TRUE(Hears({stop.front(), stop.back()})) << stop.front();
    if (stop.front() == "read only text") {
      // The instructions have a name, and are read from their first line, then line by line.
      EXPECT_EQ(LastHeard(), "Anleitung read only text.");
      EXPECT_TRUE(Hears({" Das Programm ist eine stark vereinfachte GUI"}));
      Key("Down");
      EXPECT_TRUE(Hears({" des komplexen Befehls \"grep\"."}));
    }
  }

  // An option: its new state, then the status line, without asking for it.
  for (int i = 0; i < 5; ++i) Key("Tab");
  ASSERT_TRUE(Hears({"(Par. -r) liest alle Dateien", "check box checked"}));
  Key("space");
  EXPECT_TRUE(Hears({"not checked"}));
  EXPECT_TRUE(Hears({"Einstellung für Lesen Unterverzeichnisse geändert."}));

  // Typing a search text.
  Key("Tab");
  Key("Tab");
  ASSERT_TRUE(Hears({"Suchtext: text"}));
  Xdotool("type --delay 150 Haus");
  EXPECT_TRUE(Hears({"Suchtext geändert."}));

  // Starting the search.
  for (int i = 0; i < 6; ++i) Key("Tab");
  ASSERT_TRUE(Hears({"Start Suche push button"}));
  Key("space");
  EXPECT_TRUE(Hears({"Suche gestartet. Gedrückte Maustaste im Terminal-Fenster hält Suche an!"}));

  // An empty search text: the message box is read.
  for (int i = 0; i < 7; ++i) Key("Tab");
  ASSERT_TRUE(Hears({"Suchtext: text"}));
  Key("ctrl+a");
  Key("BackSpace");
  EXPECT_TRUE(Hears({"Suchtext geändert."}));
  for (int i = 0; i < 7; ++i) Key("Tab");
  ASSERT_TRUE(Hears({"Start Suche push button"}));
  Key("space");
  EXPECT_TRUE(Hears({"Fehler: Eingaben unvollständig!"}));
  EXPECT_TRUE(AnswerDialog("^Information$", "Return"));
}

}  // namespace
