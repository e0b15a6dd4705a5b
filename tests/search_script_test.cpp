// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "components/errors.h"
#include "test_support.h"

using components::FileOpenError;
using components::PlatformError;
using components::TextFile;
using testing_support::NamesIn;
using testing_support::ReadFile;
using testing_support::RunShell;
using testing_support::ShQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::string EightLines(const std::string& command, const std::string& shown) {
  return "#!/bin/bash\n"
         "# 03.10.2014 - Freiheit   ><>\n"
         "echo Start Skript fundLupe.sh - Bitte haben Sie etwas Geduld!\n"
         "echo Befehl: " +
         shown +
         "\n"
         "echo\n" +
         command +
         "\n"
         "echo\n"
         "echo Ende Skript fundLupe.sh - Danke f\xC3\xBCr die Benutzung!\n";
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(SearchScript, StartupWritesTheInterpreterLineAlone) {
  TempDir dir;
  TextFile script(dir / "fundLupe.sh");
  WriteStartupScript(script);
  EXPECT_EQ(ReadFile(dir / "fundLupe.sh"), "#!/bin/bash\n");
  EXPECT_FALSE(script.IsOpen());
  // Created 0666 less the umask: never executable by creation.
  EXPECT_EQ(ModeOf(dir / "fundLupe.sh") & 0111, 0u);
}

TEST(SearchScript, EachSearchReplacesTheWholeScriptKeepingItsMode) {
  TempDir dir;
  TextFile script(dir / "fundLupe.sh");
  WriteStartupScript(script);
  chmod((dir / "fundLupe.sh").c_str(), 0700);
  WriteSearchScript(script, "grep -r -i -H -E \"a\\W*b\\W\" /a/longer/path/than/the/second/one");
  WriteSearchScript(script, "grep \"Bär\" /x");
  EXPECT_EQ(ReadFile(dir / "fundLupe.sh"), EightLines("grep \"Bär\" /x", "'grep \"Bär\" /x'"));
  EXPECT_EQ(ModeOf(dir / "fundLupe.sh"), 0700u);
}

// A shell that runs the script reads it piece by piece while it runs. Each write gives the path
// a new file, so such a reader goes on reading exactly the script it started, to its end.
TEST(SearchScript, AReaderOfTheOldScriptKeepsReadingItUnchanged) {
  TempDir dir;
  const std::string path = dir / "fundLupe.sh";
  TextFile script(path);
  WriteStartupScript(script);
  chmod(path.c_str(), 0700);
  WriteSearchScript(script, "grep -r -i -H -E \"a\\W*b\\W\" /alt");
  const std::string first = ReadFile(path);
  const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  char head[100];
  ASSERT_EQ(read(reader, head, sizeof head), static_cast<ssize_t>(sizeof head));
  struct stat before {};
  ASSERT_EQ(fstat(reader, &before), 0);

  WriteStartupScript(script);
  WriteSearchScript(script, "touch /var/tmp/nie; grep \"x\" /neu");
  std::string rest(first.size(), '\0');
  const ssize_t got = read(reader, rest.data(), rest.size());
  close(reader);
  ASSERT_GE(got, 0);
  rest.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(rest, first.substr(sizeof head));
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the path still holds the old file";
  EXPECT_EQ(ReadFile(path), EightLines("touch /var/tmp/nie; grep \"x\" /neu",
                                       "'touch /var/tmp/nie; grep \"x\" /neu'"));
  EXPECT_EQ(ModeOf(path), 0700u);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"fundLupe.sh"});
}

// Things that may sit at the script path; `precious` is a file of the user's beside it.
struct Planted {
  const char* what;
  std::function<int(const std::string& path, const std::string& precious)> plant;
};

const std::vector<Planted>& ThingsAtThePath() {
  static const std::vector<Planted> things = {
      {"symbolic link to the user's file",
       [](const std::string& path, const std::string& precious) {
         return symlink(precious.c_str(), path.c_str());
       }},
      {"dangling symbolic link",
       [](const std::string& path, const std::string& precious) {
         return symlink((precious + "-created").c_str(), path.c_str());
       }},
      {"second name of the user's file",
       [](const std::string& path, const std::string& precious) {
         return link(precious.c_str(), path.c_str());
       }},
      {"directory",
       [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0700); }},
      {"fifo",
       [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0600); }},
  };
  return things;
}

std::string FileOpenErrorOf(const std::function<void()>& act) {
  try {
    act();
  } catch (const FileOpenError& error) {
    return error.what();
  }
  return "no error";
}

// The first check, when writing begins: what is not plainly our own file is refused there,
// before anything is created beside it, and never followed or opened.
TEST(TextFile, WhatIsNotPlainlyOursIsRefusedWhenWritingBegins) {
  for (const Planted& thing : ThingsAtThePath()) {
    TempDir dir;
    const std::string path = dir / "fundLupe.sh";
    WriteFile(dir / "precious", "keep me\n", 0640);
    ASSERT_EQ(thing.plant(path, dir / "precious"), 0) << thing.what;
    const std::vector<std::string> names = NamesIn(dir.path());
    TextFile script(path);
    const std::string reason = std::string(thing.what).starts_with("second name")
                                   ? "has more than one name"
                                   : "is not a regular file";
    // Once per case, where the expected message reads best as one expression.
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
    EXPECT_EQ(FileOpenErrorOf([&] { script.Rewrite(); }), path + ": " + reason) << thing.what;
    EXPECT_FALSE(script.IsOpen()) << thing.what;
    EXPECT_EQ(NamesIn(dir.path()), names) << thing.what << ": something was created";
    EXPECT_EQ(ReadFile(dir / "precious"), "keep me\n") << thing.what;
    EXPECT_EQ(ModeOf(dir / "precious"), 0640u) << thing.what;
  }
}

// The second check, before the new file takes the path: whatever took the path meanwhile is
// neither followed nor replaced, the write counts as refused, and no new file is left beside
// it. With a script there, only that very file may be replaced; without one, nothing at all.
TEST(TextFile, WhatTakesThePathDuringAWriteIsLeftAloneAndRefused) {
  std::vector<Planted> things = ThingsAtThePath();
  things.push_back({"another file of the user's", [](const std::string& path, const std::string&) {
                      WriteFile(path, "#!/bin/bash\necho anderes\n", 0700);
                      return 0;
                    }});
  for (const bool with_script : {true, false}) {
    for (const Planted& thing : things) {
      const std::string what = std::string(thing.what) + (with_script ? ", after a start-up" : "");
      TempDir dir;
      const std::string path = dir / "fundLupe.sh";
      WriteFile(dir / "precious", "keep me\n", 0600);
      TextFile script(path);
      if (with_script) WriteStartupScript(script);
      script.Rewrite();
      script.WriteLine("#!/bin/bash");
      // Held open, the old script keeps its inode, so that nothing new can get its number.
      const int old_script = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      std::remove(path.c_str());
      ASSERT_EQ(thing.plant(path, dir / "precious"), 0) << what;
      struct stat planted {};
      ASSERT_EQ(lstat(path.c_str(), &planted), 0) << what;
      const std::vector<std::string> names = {"fundLupe.sh", "precious"};
      EXPECT_EQ(FileOpenErrorOf([&] { script.Close(); }),
                path + ": was taken by something else meanwhile")
          << what;
      struct stat still {};
      ASSERT_EQ(lstat(path.c_str(), &still), 0) << what;
      EXPECT_EQ(still.st_ino, planted.st_ino) << what;
      EXPECT_EQ(still.st_mode, planted.st_mode) << what;
      EXPECT_EQ(ReadFile(dir / "precious"), "keep me\n") << what;
      EXPECT_EQ(NamesIn(dir.path()), names) << what << ": the new file was left";
      if (old_script >= 0) close(old_script);
    }
  }
}

// Run by real bash, line 4 shows the command exactly and runs nothing of it; line 6 runs it once.
TEST(SearchScript, TheShownCommandIsPrintedNeverRun) {
  const std::vector<std::string> commands = {
      "grep -r -i -H -E \"H\\W*a\\W*u\\W*s\\W\" /home/user/Dokumente/",
      "echo treffer >> treffer.txt",
      "echo eins; echo zwei >> treffer.txt",
      "echo it's | cat >> treffer.txt",
      "echo \"$HOME\" `echo x` >> treffer.txt",
      "echo 'a  b' && echo \\\\ >> treffer.txt",
  };
  for (const std::string& command : commands) {
    TempDir dir;
    TextFile script(dir / "fundLupe.sh");
    WriteSearchScript(script, command);
    const auto result =
        RunShell("cd " + ShQuote(dir.path()) + " && HOME=/h /bin/bash fundLupe.sh 2>/dev/null");
    const std::string output = result.output;
    const auto second_line = output.find('\n') + 1;
    EXPECT_EQ(output.substr(second_line, output.find('\n', second_line) - second_line),
              "Befehl: " + command);
    const std::string redirected = ReadFile(dir / "treffer.txt");
    const auto once = RunShell("cd " + ShQuote(dir.path()) + " && rm -f treffer.txt && HOME=/h " +
                               "/bin/bash -c " + ShQuote(command) +
                               " >/dev/null 2>&1; cat treffer.txt 2>/dev/null");
    EXPECT_EQ(redirected, once.output) << command;
  }
}

// Whatever sits at the path and is not plainly our own file is refused, and nothing is emptied.
class RefusedScriptPath : public testing::Test {
 protected:
  void ExpectRefused(const std::string& what) {
    TextFile script(path_);
    EXPECT_THROW(WriteStartupScript(script), FileOpenError) << what;
    EXPECT_THROW(WriteSearchScript(script, "grep x /"), FileOpenError) << what;
  }
  TempDir dir_;
  std::string path_ = dir_ / "fundLupe.sh";
};

TEST_F(RefusedScriptPath, SymbolicLinkIsNotFollowed) {
  WriteFile(dir_ / "precious", "keep me\n", 0640);
  ASSERT_EQ(symlink((dir_ / "precious").c_str(), path_.c_str()), 0);
  ExpectRefused("symbolic link");
  EXPECT_EQ(ReadFile(dir_ / "precious"), "keep me\n");
  EXPECT_EQ(ModeOf(dir_ / "precious"), 0640u);
}

TEST_F(RefusedScriptPath, DanglingSymbolicLinkCreatesNothing) {
  ASSERT_EQ(symlink((dir_ / "created").c_str(), path_.c_str()), 0);
  ExpectRefused("dangling link");
  EXPECT_NE(access((dir_ / "created").c_str(), F_OK), 0);
}

TEST_F(RefusedScriptPath, HardLinkToAnotherFileIsNotEmptied) {
  WriteFile(dir_ / "precious", "keep me\n", 0600);
  ASSERT_EQ(link((dir_ / "precious").c_str(), path_.c_str()), 0);
  ExpectRefused("hard link");
  EXPECT_EQ(ReadFile(dir_ / "precious"), "keep me\n");
}

TEST_F(RefusedScriptPath, Directory) {
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  ExpectRefused("directory");
}

TEST_F(RefusedScriptPath, FifoDoesNotHang) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  ExpectRefused("fifo without reader");
  // With a reader the open succeeds, but a FIFO is still no regular file.
  const pid_t reader = fork();
  if (reader == 0) {
    std::FILE* f = std::fopen(path_.c_str(), "r");
    sleep(2);
    if (f != nullptr) std::fclose(f);
    _exit(0);
  }
  usleep(200 * 1000);
  ExpectRefused("fifo with reader");
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
}

TEST_F(RefusedScriptPath, FileOfAnotherUserIsNeitherEmptiedNorWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  WriteFile(path_, "someone else's\n", 0666);
  ASSERT_EQ(chown(path_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ExpectRefused("another user's file");
  EXPECT_EQ(ReadFile(path_), "someone else's\n");
}

TEST_F(RefusedScriptPath, UnwritableDirectory) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  ASSERT_EQ(chmod(dir_.path().c_str(), 0500), 0);
  ExpectRefused("read-only directory");
}

// Runs `act` in a child process as the given user; its result is the child's exit status, or -1.
int ExitStatusAsUser(const passwd& user, const std::function<int()>& act) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0) _exit(3);
    _exit(act());
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same refusals for an ordinary user in a sticky, world-writable directory like /tmp,
// where everything planted belongs to someone else.
TEST(RefusedScriptPathForAnOrdinaryUser, NothingPlantedByAnotherUserIsWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant files as another user";
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  TempDir dir;
  const std::string tmp = dir / "tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
  ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string own = tmp + "/own-file";
  WriteFile(own, "the user's own data\n", 0600);
  ASSERT_EQ(chown(own.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string path = tmp + "/fundLupe.sh";
  const std::vector<std::pair<const char*, std::function<void()>>> planted = {
      {"symbolic link to the user's file",
       [&] { ASSERT_EQ(symlink(own.c_str(), path.c_str()), 0); }},
      {"hard link to the user's file", [&] { ASSERT_EQ(link(own.c_str(), path.c_str()), 0); }},
      {"file of another user", [&] { WriteFile(path, "#!/bin/bash\n", 0666); }},
      {"directory", [&] { ASSERT_EQ(mkdir(path.c_str(), 0777), 0); }},
      {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }},
  };
  for (const auto& [what, plant] : planted) {
    RunShell("rm -rf " + ShQuote(path));
    plant();
    const int refused = ExitStatusAsUser(*nobody, [&] {
      TextFile script(path);
      try {
        WriteSearchScript(script, "grep x /");
      } catch (const FileOpenError&) {
        return 0;
      } catch (...) {
        return 2;
      }
      return 1;
    });
    EXPECT_EQ(refused, 0) << what;
    EXPECT_EQ(ReadFile(own), "the user's own data\n") << what;
  }
  // The sticky bit keeps the ordinary user from removing what another user put there.
  RunShell("rm -rf " + ShQuote(path));
  WriteFile(path, "#!/bin/bash\n", 0666);
  EXPECT_EQ(ExitStatusAsUser(*nobody, [&] { return unlink(path.c_str()) == 0 ? 1 : 0; }), 0)
      << "removed despite the sticky bit";
}

// Runs `act` in a child process (whose limits and signals it may change for itself) and
// returns the text it reports.
std::string ReportFromChild(const std::function<std::string()>& act) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const std::string text = act();
    [[maybe_unused]] auto n = write(report[1], text.data(), text.size());
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(report[0]);
  waitpid(child, nullptr, 0);
  return text;
}

TEST(SearchScript, AWriteThatCannotCompleteReadsDiskFull) {
  TempDir dir;
  const std::string report = ReportFromChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit tiny{20, 20};
    setrlimit(RLIMIT_FSIZE, &tiny);
    std::string message = "no error";
    TextFile script(dir / "fundLupe.sh");
    try {
      WriteSearchScript(script, "grep x /");
    } catch (const PlatformError& error) {
      message = error.what();
    }
    // The next write starts afresh even though the last one left the file open.
    const rlimit roomy{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &roomy);
    try {
      WriteStartupScript(script);
    } catch (const std::exception& error) {
      message += std::string(" / then: ") + error.what();
    }
    return message;
  });
  EXPECT_EQ(report, "Disk Full");
  EXPECT_EQ(ReadFile(dir / "fundLupe.sh"), "#!/bin/bash\n");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"fundLupe.sh"});
}

// A write that fails leaves the script of the last good write in place, and nothing beside it.
TEST(SearchScript, AFailedWriteKeepsTheLastScriptAndLeavesNoNewFile) {
  TempDir dir;
  const std::string path = dir / "fundLupe.sh";
  TextFile script(path);
  WriteSearchScript(script, "grep x /");
  const std::string good = ReadFile(path);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit tiny{40, 40};
    setrlimit(RLIMIT_FSIZE, &tiny);
    try {
      WriteSearchScript(script, "grep y /");
    } catch (const PlatformError& error) {
      _exit(std::string(error.what()) == "Disk Full" ? 0 : 1);
    }
    _exit(2);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(path), good);
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"fundLupe.sh"});
}

// Runs `act` in a child process whose renameat2 with RENAME_NOREPLACE fails with EINVAL, as on
// file systems that do not know the flag (some network and FUSE file systems), and returns
// what `act` reports, or why the filter could not be had.
std::string ReportWithoutNoReplaceRenames(const std::function<std::string()>& act) {
#if defined(__x86_64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_I386;
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_PPC64LE;
#elif defined(__s390x__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_S390X;
#elif defined(__riscv) && __riscv_xlen == 64
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_RISCV64;
#else
  constexpr std::uint32_t kArchitecture = 0;
#endif
  if (kArchitecture == 0) return "skip: no seccomp filter for this architecture";
  // The flags are the fifth argument; their low word comes first on a little-endian machine.
  constexpr std::uint32_t kFlagsWord =
      offsetof(seccomp_data, args[4]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsWord),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_NOREPLACE, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return ReportFromChild([&]() -> std::string {
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      return "skip: seccomp filters are refused here";
    }
    if (renameat2(AT_FDCWD, "/nonexistent-a", AT_FDCWD, "/nonexistent-b", RENAME_NOREPLACE) == 0 ||
        errno != EINVAL) {
      return "the filter does not take";
    }
    return act();
  });
}

// Where the file system cannot rename without replacing, the new file gets the path through a
// second name, and its own hidden name goes: after every write the script has exactly one
// name, nothing is left beside it, and the next write (which then replaces a script) works.
TEST(TextFile, WithoutRenamesThatCannotReplaceEachWriteLeavesOneName) {
  TempDir dir;
  const std::string path = dir / "fundLupe.sh";
  const std::string report = ReportWithoutNoReplaceRenames([&] {
    std::string text;
    TextFile script(path);
    const auto write = [&](const std::string& what, const std::function<void()>& act) {
      try {
        act();
      } catch (const std::exception& error) {
        text += what + ": " + error.what() + "\n";
        return;
      }
      struct stat info {};
      lstat(path.c_str(), &info);
      text += what + ": " + std::to_string(info.st_nlink) + " name(s), beside it:";
      for (const std::string& name : NamesIn(dir.path())) {
        if (name != "fundLupe.sh") text += " " + name;
      }
      text += "\n";
    };
    write("start-up, no script yet", [&] { WriteStartupScript(script); });
    write("search, over the script", [&] { WriteSearchScript(script, "grep x /"); });
    std::remove(path.c_str());
    write("search, the script removed", [&] { WriteSearchScript(script, "grep y /"); });
    write("start-up again", [&] { WriteStartupScript(script); });
    return text;
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report,
            "start-up, no script yet: 1 name(s), beside it:\n"
            "search, over the script: 1 name(s), beside it:\n"
            "search, the script removed: 1 name(s), beside it:\n"
            "start-up again: 1 name(s), beside it:\n");
  EXPECT_EQ(ReadFile(path), "#!/bin/bash\n");
}

TEST(TextFile, ClosingWhatIsNotOpenReadsInvalidFileHandle) {
  TextFile file;
  try {
    file.Close();
    FAIL() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_STREQ(error.what(), "Invalid file handle");
  }
}

}  // namespace
