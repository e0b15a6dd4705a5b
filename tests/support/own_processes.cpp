// SPDX-License-Identifier: GPL-3.0-or-later
#include "own_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "test_support.h"

namespace testing_support {
namespace {

// Set for the process that runs the tests inside the namespaces, so that it does not make
// namespaces again; taken away at once, so that a test program it starts makes its own.
constexpr char kContainedVariable[] = "FUNDLUPE_TEST_CONTAINED";

// The X server's output, in the namespace's own /tmp.
constexpr char kXServerLog[] = "/tmp/xvfb.log";
constexpr char kKeymapDirectory[] = "/var/lib/xkb";

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForExitCode(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return ExitCodeOf(status);
}

// In a child being set up: says what failed through the report pipe and ends.
[[noreturn]] void Fail(int report, const char* what) {
  char message[512];
  const int length = std::snprintf(message, sizeof message, "%s: %s", what, std::strerror(errno));
  if (length > 0) {
    [[maybe_unused]] const ssize_t written =
        write(report, message, std::min<std::size_t>(length, sizeof message - 1));
  }
  _exit(125);
}

void WriteOrFail(int report, const char* path, const std::string& text) {
  const int file = open(path, O_WRONLY | O_CLOEXEC);
  if (file < 0 || write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    Fail(report, path);
  }
  close(file);
}

// The namespace's first process. It collects every process that ends in the namespace and
// ends with the test run; its end makes the kernel kill whatever is left in the namespace.
[[noreturn]] void RunAsFirstProcess(pid_t test_run) {
  for (;;) {
    int status = 0;
    const pid_t ended = wait(&status);
    if (ended == test_run) _exit(ExitCodeOf(status));
    if (ended < 0 && errno != EINTR) _exit(1);
  }
}

// A virtual X server of the namespaces' own, as the test command's has it: 96 dpi on a screen of
// 1280 x 1024. Its sockets are those of the network namespace and the private /tmp, which no
// other program reaches, so it needs no authority file. -displayfd says when it accepts clients.
void StartOwnXServer(int report) {
  if (mkdir("/tmp/.X11-unix", 01777) != 0 || chmod("/tmp/.X11-unix", 01777) != 0) {
    Fail(report, "/tmp/.X11-unix");
  }
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) Fail(report, "pipe");
  const pid_t server = fork();
  if (server < 0) Fail(report, "fork");
  if (server == 0) {
    const int displayfd = dup(ready[1]);  // without close-on-exec
    const int log = open(kXServerLog, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    const std::string fd = std::to_string(displayfd);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-dpi", "96",
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char buffer[16];
  for (ssize_t n; (n = read(ready[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) number.append(buffer, static_cast<std::size_t>(n));
    if ((n < 0 && errno != EINTR) || number.find('\n') != std::string::npos) break;
  }
  close(ready[0]);
  number = number.substr(0, number.find('\n'));
  if (number.empty()) {
    // What it said last is why, as "Fatal server error:" and the line after it.
    std::string said = ReadFile(kXServerLog);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    const std::size_t fatal = said.find("Fatal server error");
    said = fatal != std::string::npos ? said.substr(fatal) : said.substr(said.rfind('\n') + 1);
    std::replace(said.begin(), said.end(), '\n', ' ');
    errno = ECHILD;
    const std::string why =
        said.empty() ? std::string() : " and said \"" + said.substr(0, 160) + "\"";
    Fail(report, ("Xvfb did not start (is it installed?)" + why).c_str());
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  unsetenv("XAUTHORITY");
}

// Below /tmp or /var/tmp, not one of them itself: a test program started in /tmp keeps its
// private /tmp all the same.
bool LiesInScratch(const std::string& path) {
  return path.starts_with("/tmp/") || path.starts_with("/var/tmp/");
}

// The checkout and the build tree, where they lie in /tmp or /var/tmp: the test program, the
// program it tests and their data files, and the directory it runs in. Each is held open before
// the private /tmp and /var/tmp hide it, so that it can be put back at its own path.
struct KeptDirectory {
  std::string path;
  int handle;
};

std::vector<KeptDirectory> HoldTreesInScratch(int report) {
  std::vector<std::string> paths;
  for (const char* tree : {FUNDLUPE_SOURCE_DIR, FUNDLUPE_BUILD_DIR, "."}) {
    std::error_code error;
    const std::string path = std::filesystem::canonical(tree, error).string();
    if (!error && LiesInScratch(path)) paths.push_back(path);
  }
  // One that lies inside another comes back with it.
  std::sort(paths.begin(), paths.end());
  std::vector<KeptDirectory> kept;
  for (const std::string& path : paths) {
    if (!kept.empty() && (path == kept.back().path || path.starts_with(kept.back().path + "/"))) {
      continue;
    }
    const int handle = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) Fail(report, path.c_str());
    kept.push_back({path, handle});
  }
  return kept;
}

// Puts each held directory back at its path in the new /tmp or /var/tmp, as the same directory.
void PutBack(int report, const std::vector<KeptDirectory>& kept) {
  for (const KeptDirectory& directory : kept) {
    std::error_code error;
    std::filesystem::create_directories(directory.path, error);
    const std::string held = "/proc/self/fd/" + std::to_string(directory.handle);
    if (error ||
        mount(held.c_str(), directory.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      Fail(report, ("the tree at " + directory.path).c_str());
    }
    close(directory.handle);
  }
}

// The first process of the new PID namespace: a mount namespace of its own with the
// namespace's /proc (process numbers in /proc are those that getpid() gives), an empty /tmp
// (the program's script is the test's own) and /var/tmp, but for the checkout and build tree
// where they lie there, and an X server of its own; then the test program again, as the process
// that runs the tests.
[[noreturn]] void SetUpFirstProcess(int report, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (unshare(CLONE_NEWNS) != 0) Fail(report, "mount namespace");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    Fail(report, "private mounts");
  }
  // Opened in this mount namespace, or the kernel would not bind them into it.
  const std::vector<KeptDirectory> kept = HoldTreesInScratch(report);
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    Fail(report, "/proc of the namespace");
  }
  if (mount("fundlupe-test-var-tmp", "/var/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
    Fail(report, "private /var/tmp");
  }
  if (mount("fundlupe-test-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
    Fail(report, "private /tmp");
  }
  PutBack(report, kept);
  // Where an X server run by root compiles its keymap, under a name that holds only the display
  // number: every namespace's server is display 0, and side by side one would read or remove
  // what another was writing ("XKB: Failed to compile keymap"), and not start.
  if (access(kKeymapDirectory, F_OK) == 0 && mount("fundlupe-test-xkb", kKeymapDirectory, "tmpfs",
                                                   MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
    Fail(report, "private keymap directory");
  }
  StartOwnXServer(report);
  const pid_t test_run = fork();
  if (test_run < 0) Fail(report, "fork");
  if (test_run == 0) {
    setenv(kContainedVariable, "1", 1);
    execv("/proc/self/exe", argv);
    Fail(report, "exec");
  }
  close(report);
  RunAsFirstProcess(test_run);
}

// Makes the namespaces and starts their first process; ends with its exit status. A normal
// user gets a user namespace first, in which its own ids stay what they are. The network
// namespace keeps the X server's and the buses' abstract sockets to the test program.
[[noreturn]] void SetUpNamespaces(int report, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWPID | CLONE_NEWNET | (uid != 0 ? CLONE_NEWUSER : 0)) != 0) {
    Fail(report, uid != 0 ? "user, PID and network namespace" : "PID and network namespace");
  }
  if (uid != 0) {
    WriteOrFail(report, "/proc/self/setgroups", "deny");
    WriteOrFail(report, "/proc/self/uid_map",
                std::to_string(uid) + " " + std::to_string(uid) + " 1");
    WriteOrFail(report, "/proc/self/gid_map",
                std::to_string(gid) + " " + std::to_string(gid) + " 1");
  }
  const pid_t first = fork();
  if (first < 0) Fail(report, "fork");
  if (first == 0) SetUpFirstProcess(report, argv);
  close(report);
  _exit(WaitForExitCode(first));
}

struct ProcessEntry {
  pid_t parent;
  pid_t group;
  bool ended;  // a zombie, which its parent has not collected yet
};

// Every process this one can see, by number.
std::unordered_map<pid_t, ProcessEntry> ProcessTable() {
  std::unordered_map<pid_t, ProcessEntry> table;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return table;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
    // "PID (NAME) STATE PARENT GROUP ...", where NAME may hold blanks and parentheses.
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos || after_name + 4 >= stat.size()) continue;
    char* group = nullptr;
    const long parent = std::strtol(stat.c_str() + after_name + 4, &group, 10);
    table[static_cast<pid_t>(pid)] = {static_cast<pid_t>(parent),
                                      static_cast<pid_t>(std::strtol(group, nullptr, 10)),
                                      stat[after_name + 2] == 'Z'};
  }
  closedir(proc);
  return table;
}

// The first of `stops` met on the way from the process up to the first process, or 0.
pid_t FirstAncestorAmong(const std::unordered_map<pid_t, ProcessEntry>& table, pid_t pid,
                         const std::vector<int>& stops) {
  for (int depth = 0; pid > 1 && depth < 4096; ++depth) {
    if (std::find(stops.begin(), stops.end(), pid) != stops.end()) return pid;
    const auto entry = table.find(pid);
    if (entry == table.end()) return 0;
    pid = entry->second.parent;
  }
  return 0;
}

// What runs below this process, but for the background programs that live and their helpers:
// those below them, and those in their process groups, whose parent may have left them to this
// process (D-Bus starts a service through a helper that ends at once).
std::vector<pid_t> Strays(const std::unordered_map<pid_t, ProcessEntry>& table, bool ended_too) {
  const std::vector<int> kept = LivingBackgroundPrograms();
  std::vector<int> stops = kept;
  stops.push_back(getpid());
  std::vector<pid_t> strays;
  for (const auto& [pid, entry] : table) {
    if (pid != getpid() && (ended_too || !entry.ended) &&
        std::find(kept.begin(), kept.end(), entry.group) == kept.end() &&
        FirstAncestorAmong(table, pid, stops) == getpid()) {
      strays.push_back(pid);
    }
  }
  return strays;
}

}  // namespace

namespace {
bool contained = false;
}  // namespace

bool Contained() {
  return contained;
}

void ContainTestProgram(char** argv) {
  if (std::getenv(kContainedVariable) != nullptr) {
    unsetenv(kContainedVariable);
    contained = true;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    return;
  }
  // Without a display, as on a build daemon, every test that starts a program skips.
  if (!NoDisplayReason().empty()) return;
  std::string uncontained;  // why
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    uncontained = std::string("pipe: ") + std::strerror(errno);
  } else {
    std::fflush(nullptr);
    const pid_t setup = fork();
    if (setup == 0) {
      close(report[0]);
      SetUpNamespaces(report[1], argv);
    }
    close(report[1]);
    // The pipe closes without a word when the test run has started in the namespaces.
    std::string failure;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) failure.append(buffer, static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) break;
    }
    close(report[0]);
    if (setup < 0) {
      uncontained = std::string("fork: ") + std::strerror(errno);
    } else if (failure.empty()) {
      _exit(WaitForExitCode(setup));
    } else {
      WaitForExitCode(setup);
      uncontained = failure;
    }
  }
  std::fprintf(stderr,
               "Note: no namespaces of its own for this test program (%s): a test program killed "
               "at its time limit may leave processes and files behind, and it waits for the "
               "other test programs of this directory, with which it shares the display and "
               "/tmp.\n",
               uncontained.c_str());
  // Held until the program ends; the lock goes with the descriptor.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const int directory = open(self.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    while (flock(directory, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

pid_t ParentOf(pid_t pid) {
  const std::unordered_map<pid_t, ProcessEntry> table = ProcessTable();
  const auto entry = table.find(pid);
  return entry != table.end() ? entry->second.parent : 0;
}

std::vector<pid_t> ProcessTreeOf(pid_t root) {
  const std::unordered_map<pid_t, ProcessEntry> table = ProcessTable();
  std::vector<pid_t> tree;
  for (const auto& [pid, entry] : table) {
    if (FirstAncestorAmong(table, pid, {root}) == root) tree.push_back(pid);
  }
  return tree;
}

bool StartedByThisProgram(pid_t pid) {
  return pid != getpid() && FirstAncestorAmong(ProcessTable(), pid, {getpid()}) == getpid();
}

std::vector<pid_t> StrayProcesses() {
  return Strays(ProcessTable(), false);
}

void EndStrayProcesses() {
  // Stopped first, so that none starts another process while the others are killed; whatever
  // was missed, or lost its parent on the way and came to this process, is found next round.
  for (int round = 0; round < 200; ++round) {
    const std::vector<pid_t> strays = Strays(ProcessTable(), true);
    if (strays.empty()) return;
    for (pid_t pid : strays) kill(pid, SIGSTOP);
    for (pid_t pid : strays) kill(pid, SIGKILL);
    const std::unordered_map<pid_t, ProcessEntry> table = ProcessTable();
    for (pid_t pid : strays) {
      const auto entry = table.find(pid);
      if (entry != table.end() && entry->second.parent == getpid()) waitpid(pid, nullptr, 0);
    }
    usleep(10 * 1000);
  }
}

}  // namespace testing_support
