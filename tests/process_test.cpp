// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "components/errors.h"
#include "test_support.h"

using components::PlatformError;
using components::Process;
using testing_support::TempDir;
using testing_support::WaitFor;
using testing_support::WriteFile;

namespace {

std::string ErrorOf(Process& process) {
  try {
    process.Execute();
  } catch (const PlatformError& error) {
    return error.what();
  }
  return "no error";
}

std::vector<std::string> OpenFds(pid_t pid) {
  return testing_support::NamesIn("/proc/" + std::to_string(pid) + "/fd");
}

TEST(ProcessLookup, FirstPathDirectoryWithAnExecutableOfThatNameWins) {
  TempDir dir;
  for (const char* sub : {"a", "b", "c", "d"}) mkdir((dir / sub).c_str(), 0755);
  mkdir((dir / "a/tool").c_str(), 0755);           // a directory is no program
  WriteFile(dir / "b/tool", "#!/bin/sh\n", 0644);  // nor is a file we cannot run
  WriteFile(dir / "c/tool", "#!/bin/sh\n", 0755);
  WriteFile(dir / "d/tool", "#!/bin/sh\n", 0755);
  const std::string path = dir / "a" + ":" + dir / "b" + ":" + dir / "c" + ":" + dir / "d";
  EXPECT_EQ(Process::FindExecutable("tool", path.c_str()), dir / "c/tool");
  EXPECT_EQ(Process::FindExecutable("missing", path.c_str()), "");
  EXPECT_EQ(Process::FindExecutable("./rel/tool", path.c_str()), "./rel/tool");
  EXPECT_EQ(Process::FindExecutable("sh", nullptr), "/bin/sh");  // the system's default PATH
}

TEST(Process, UnknownProgramIsReportedByName) {
  Process process;
  process.SetCommandLine("fundlupe-no-such-program --flag");
  EXPECT_EQ(ErrorOf(process), "Executable not found: \"fundlupe-no-such-program\"");
  EXPECT_FALSE(process.Running());
}

TEST(Process, ProgramThatCannotBeRunIsReportedWithTheReason) {
  TempDir dir;
  WriteFile(dir / "garbage",
            "\x7f"
            "ELF nonsense",
            0755);
  Process process;
  process.SetCommandLine(dir / "garbage");
  EXPECT_EQ(ErrorOf(process), "Failed to execute \"" + dir / "garbage" + "\": Exec format error");
  process.SetCommandLine("/");
  EXPECT_EQ(ErrorOf(process), "Failed to execute \"/\": Permission denied");
  EXPECT_FALSE(process.Running());
}

TEST(Process, RunsInTheBackgroundAndIsCollectedWhenFoundEnded) {
  Process process;
  process.SetCommandLine("sleep 0.2");
  process.Execute();
  const pid_t pid = process.ProcessId();
  EXPECT_TRUE(process.Running());
  process.Execute();  // no second child while one is active
  EXPECT_EQ(process.ProcessId(), pid);
  EXPECT_TRUE(WaitFor([&] { return !process.Running(); }, 5000));
  EXPECT_EQ(process.ExitStatus(), 0);
  EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0) << "zombie left";
}

TEST(Process, TerminateEndsAChildThatIgnoresTheTerminateSignal) {
  TempDir dir;
  WriteFile(dir / "stubborn", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.05; done\n", 0755);
  for (const std::string& command : {std::string("sleep 30"), dir / "stubborn"}) {
    Process process;
    process.SetCommandLine(command);
    process.Execute();
    const pid_t pid = process.ProcessId();
    usleep(100 * 1000);
    process.Terminate();
    EXPECT_FALSE(process.Running()) << command;
    EXPECT_NE(access(("/proc/" + std::to_string(pid)).c_str(), F_OK), 0) << command;
    process.Terminate();  // nothing active: nothing happens
  }
}

TEST(Process, ChildGetsOnlyTheStandardStreams) {
  const int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaked, 3);
  Process process;
  process.SetCommandLine("sleep 5");
  process.Execute();
  // The program may hold a file of its own for a moment while it starts (sleep reads its
  // locale): an inherited descriptor is one that stays.
  std::vector<std::string> fds;
  WaitFor(
      [&] {
        fds = OpenFds(process.ProcessId());
        return fds.size() <= 3;
      },
      2000);
  process.Terminate();
  close(leaked);
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
}

}  // namespace
