// SPDX-License-Identifier: GPL-3.0-or-later
// fundLupe driven as voice control, switch access or a screen reader's "click" command drive it:
// through the controls' accessible actions on the accessibility bus, with the boxes they open
// read and answered on the bus as well.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "e2e_fixture.h"

namespace {

using namespace e2e;

class AccessibleActions : public FundLupe {
 protected:
  void SetUp() override {
    FundLupe::SetUp();
    if (IsSkipped()) return;
    if (!Installed("dbus-daemon") || access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) {
      GTEST_SKIP() << "no accessibility bus here (scripts/install-deps test installs at-spi2-core)";
    }
    if (RunShell(Client("") + " >/dev/null").exit_status == 77) {
      GTEST_SKIP() << "no AT-SPI client library here (scripts/install-deps test installs "
                      "gir1.2-atspi-2.0 and python3-gi)";
    }
    // A bus of the test's own, and with it an accessibility bus that ends with the test; the
    // display may still name the one of a test program that was killed.
    ForgetDeadAccessibilityBus();
    ASSERT_TRUE(StartSessionBus(bus_, session_ / "bus")) << "no session bus";
    Launch([&] {
      setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + session_ / "bus").c_str(), 1);
      LoadAccessibilityBridge();
    });
    AttachToWindow();
  }

  void TearDown() override {
    FundLupe::TearDown();
    bus_.reset();
  }

  // The client's command line for fundLupe, on the test's bus, in the Python that Debian's
  // GObject bindings are for (not another one first on PATH).
  std::string Client(const std::string& arguments) const {
    return "DBUS_SESSION_BUS_ADDRESS=" + ShQuote("unix:path=" + session_ / "bus") +
           " FUNDLUPE_TEST_SLOWDOWN=" + std::to_string(testing_support::kSlowdown) +
           " /usr/bin/python3 " + ShQuote(ATSPI_CLIENT) + " fundLupe " + arguments;
  }

  // Runs the client; its output, with a failure's message.
  testing_support::CommandResult Drive(const std::string& arguments) const {
    return RunShell(Client(arguments) + " 2>&1");
  }

  bool StillRunning() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

  TempDir session_;
  std::optional<BackgroundProgram> bus_;
};

TEST_F(AccessibleActions, TheMessageBoxOfStartIsReadAndAnsweredOnTheBus) {
  const auto emptied = Drive("set-text Suchtext: ''");
  ASSERT_EQ(emptied.exit_status, 0) << emptied.output;
  const auto answered = Drive("answer 'Start Suche' OK 'Fehler: Eingaben unvollständig!'");
  EXPECT_EQ(answered.exit_status, 0) << answered.output;
  EXPECT_NE(answered.output.find("text: Fehler: Eingaben unvollständig!\n"), std::string::npos)
      << answered.output;
  EXPECT_TRUE(WaitFor([&] { return WindowsNamed("^Information$").empty(); }, 5000))
      << "the box stayed";
  EXPECT_TRUE(TerminalWindows().empty()) << "a search was started";
  EXPECT_TRUE(StillRunning());
}

TEST_F(AccessibleActions, TheDirectoryChooserIsOpenedAndCancelledOnTheBus) {
  const auto answered = Drive("answer 'Dialog Pfadsuche' Cancel");
  EXPECT_NE(answered.output.find("window: Select Directory\n"), std::string::npos)
      << answered.output;
  EXPECT_EQ(answered.exit_status, 0) << answered.output;
  EXPECT_TRUE(WaitFor([&] { return WindowsNamed("^Select Directory$").empty(); }, 5000))
      << "the chooser stayed";
  // Cancelled, the path stays as it was.
  const auto path = Drive("get-text Suchpfad:");
  EXPECT_EQ(path.exit_status, 0) << path.output;
  EXPECT_EQ(path.output, home_ + "Dokumente/\n");
  EXPECT_TRUE(StillRunning());
}

TEST_F(AccessibleActions, AnOptionIsToggledOnTheBusAndTheCommandFollows) {
  const auto toggled =
      Drive("toggle '(Par. -r) liest alle Dateien unter jedem Verzeichnis rekursiv'");
  EXPECT_EQ(toggled.exit_status, 0) << toggled.output;
  // The command loses its -r.
  const auto command = Drive("get-text Befehl:");
  EXPECT_TRUE(command.output.starts_with("grep -i -H -E ")) << command.output;
}

}  // namespace
