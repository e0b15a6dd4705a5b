// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "components/errors.h"
#include "test_support.h"

using components::PlatformError;
using components::Process;
using testing_support::ReadFile;
using testing_support::SignalMask;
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

// An empty entry of PATH (leading, trailing or doubled colon) is the working directory, as in
// the shell; it keeps its place in the order.
TEST(ProcessLookup, EmptyPathEntryIsTheWorkingDirectory) {
  TempDir dir;
  mkdir((dir / "work").c_str(), 0755);
  mkdir((dir / "bin").c_str(), 0755);
  WriteFile(dir / "work/tool", "#!/bin/sh\n", 0755);
  WriteFile(dir / "bin/tool", "#!/bin/sh\n", 0755);
  const int saved = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(chdir((dir / "work").c_str()), 0);
  const std::string none = dir / "none";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":" + none, "./tool"},
      {none + ":", "./tool"},
      {none + "::" + dir / "bin", "./tool"},
      {dir / "bin" + "::" + none, dir / "bin/tool"},
      {"", "./tool"},
      {none, ""},
  };
  for (const auto& [path, found] : cases) {
    EXPECT_EQ(Process::FindExecutable("tool", path.c_str()), found) << "PATH=" << path;
  }
  EXPECT_EQ(fchdir(saved), 0);
  close(saved);
}

TEST(Process, UnknownProgramIsReportedByName) {
  Process process;
  process.SetCommandLine("fundlupe-no-such-program --flag");
  EXPECT_EQ(ErrorOf(process), "Executable not found: \"fundlupe-no-such-program\"");
  EXPECT_FALSE(process.Running());
}

// Whether posix_spawn can tell here that a program failed to start. Its child tells it through
// the memory the two share until the exec; qemu-user runs that child in a copy of the memory
// instead, and then every start seems to succeed.
bool SpawnReportsFailedStarts() {
  char* const argv[] = {const_cast<char*>("/"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/", nullptr, nullptr, argv, environ) != 0) return true;
  waitpid(pid, nullptr, 0);
  return false;
}

TEST(Process, ProgramThatCannotBeRunIsReportedWithTheReason) {
  if (!SpawnReportsFailedStarts()) {
    GTEST_SKIP() << "posix_spawn cannot report a failed start here (an emulator such as "
                    "qemu-user runs its child in a copy of the memory)";
  }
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

// Signals that our own parent left ignored (nohup's SIGHUP, a shell's SIGINT and SIGQUIT for a
// job in the background, SIGPIPE) or blocked are back to their defaults and unblocked in the
// child: Ctrl+C in the terminal must stop the search.
TEST(Process, ChildGetsEverySignalAtItsDefaultAndNoneBlocked) {
  TempDir dir;
  WriteFile(dir / "report", "#!/bin/sh\nexec grep ^Sig /proc/self/status > \"$0.out\"\n", 0755);
  const std::vector<int> ignored = {SIGINT, SIGQUIT, SIGHUP, SIGPIPE};
  std::vector<struct sigaction> before(ignored.size());
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &ignore, &before[i]);
  sigset_t blocked;
  sigset_t mask_before;
  sigemptyset(&blocked);
  for (int signal_number : {SIGINT, SIGTERM, SIGUSR1, SIGCHLD}) sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, &mask_before);

  Process process;
  process.SetCommandLine(dir / "report");
  process.Execute();
  process.WaitOnExit();

  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  for (std::size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &before[i], nullptr);
  const std::string status = ReadFile(dir / "report.out");
  for (int signal_number : ignored) {
    EXPECT_EQ(SignalMask(status, "SigIgn") & (1ULL << (signal_number - 1)), 0u)
        << strsignal(signal_number);
  }
  EXPECT_EQ(SignalMask(status, "SigBlk"), 0u) << status;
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

// The child gets our environment with the variables set for it replaced or added, and ours
// again for a variable given back (std::nullopt); the launcher's own environment stays as it was.
TEST(Process, ChildGetsOurEnvironmentWithItsOwnVariables) {
  setenv("FUNDLUPE_TEST_KEPT", "kept", 1);
  setenv("FUNDLUPE_TEST_REPLACED", "ours", 1);
  setenv("FUNDLUPE_TEST_GIVEN_BACK", "ours", 1);
  setenv("FUNDLUPE_TEST_REPLACED_PREFIX", "ours", 1);  // a longer name that only begins alike
  TempDir dir;
  const std::string out = dir / "env";
  WriteFile(dir / "dump", "#!/bin/sh\nenv | grep ^FUNDLUPE_TEST_ | LC_ALL=C sort > \"$1\"\n", 0755);
  Process process;
  process.SetCommandLine(dir / "dump" + " " + out);
  process.SetChildVariable("FUNDLUPE_TEST_GIVEN_BACK", "theirs");
  process.Execute();
  process.WaitOnExit();
  EXPECT_EQ(ReadFile(out),
            "FUNDLUPE_TEST_GIVEN_BACK=theirs\nFUNDLUPE_TEST_KEPT=kept\n"
            "FUNDLUPE_TEST_REPLACED=ours\nFUNDLUPE_TEST_REPLACED_PREFIX=ours\n");

  process.SetChildVariable("FUNDLUPE_TEST_REPLACED", "theirs");
  process.SetChildVariable("FUNDLUPE_TEST_ADDED", "first");
  process.SetChildVariable("FUNDLUPE_TEST_ADDED", "a=b c");
  process.SetChildVariable("FUNDLUPE_TEST_GIVEN_BACK", std::nullopt);
  process.Execute();
  process.WaitOnExit();
  EXPECT_EQ(ReadFile(out),
            "FUNDLUPE_TEST_ADDED=a=b c\nFUNDLUPE_TEST_GIVEN_BACK=ours\nFUNDLUPE_TEST_KEPT=kept\n"
            "FUNDLUPE_TEST_REPLACED=theirs\nFUNDLUPE_TEST_REPLACED_PREFIX=ours\n");
  EXPECT_STREQ(std::getenv("FUNDLUPE_TEST_REPLACED"), "ours");
  EXPECT_STREQ(std::getenv("FUNDLUPE_TEST_GIVEN_BACK"), "ours");
  for (const char* name : {"FUNDLUPE_TEST_KEPT", "FUNDLUPE_TEST_REPLACED",
                           "FUNDLUPE_TEST_GIVEN_BACK", "FUNDLUPE_TEST_REPLACED_PREFIX"}) {
    unsetenv(name);
  }
}

// A program the tests run in the background ends with its object, also when the object goes
// right after starting it, before the program has run at all.
TEST(BackgroundProgram, EndsWithItsObjectAtOnce) {
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) testing_support::BackgroundProgram program({"sleep", "5"});
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
}

}  // namespace
