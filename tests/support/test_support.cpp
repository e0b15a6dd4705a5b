// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
  // mkdtemp writes the generated name over the XXXXXX in place, so the pattern has to be a
  // writable array and not a pointer to a literal.
  char pattern[] = "/var/tmp/fundlupe-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // mkdtemp creates the directory with mode 0700; this lets processes of other users enter and
  // read it too.
  chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
  // rm cannot empty a directory that lacks write or search permission, so the permissions are
  // given back first. After the semicolon only rm's exit status counts, whatever chmod met.
  const std::string remove =
      "chmod -R u+rwx " + ShQuote(path_) + " 2>/dev/null; rm -rf " + ShQuote(path_);
  if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", path_.c_str());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content, int mode) {
  {
    // The inner block closes the stream, and so flushes it, before the mode changes. chmod also
    // makes the mode exact whatever the umask, and for a file that existed before.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

CommandResult RunShell(const std::string& command_line) {
  FILE* pipe = popen(command_line.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  // -1 stands for a shell that did not exit normally, for example one ended by a signal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<std::string> SplitAtNul(const std::string& text) {
  std::vector<std::string> fields;
  // Only terminated fields count: "a\0\0b" gives "a" and an empty field, and the "b" after the
  // last NUL is dropped.
  for (std::size_t begin = 0, end; (end = text.find('\0', begin)) != std::string::npos;
       begin = end + 1) {
    fields.push_back(text.substr(begin, end - begin));
  }
  return fields;
}

std::string ShQuote(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string NoDisplayReason() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return {};
  return "no X display: DISPLAY is not set (the test command runs these under xvfb-run)";
}

namespace {

std::vector<int>& BackgroundProgramRegister() {
  static std::vector<int> pids;
  return pids;
}

}  // namespace

std::vector<int> LivingBackgroundPrograms() {
  return BackgroundProgramRegister();
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv,
                                     const std::string& output, int stop_signal)
    : stop_signal_(stop_signal) {
  // The pointers refer to the strings in argv, which stay alive through the exec. The array is
  // built before the fork, so the child allocates nothing for it.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // a group of its own, so that its helpers stop with it
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    execvp(args[0], args.data());
    // The constructor does not report a failed exec: the child just ends with 127, and a caller
    // has to wait for a sign of life, as StartSessionBus does for its socket.
    _exit(127);
  }
  // In the parent too: the destructor's kill(-pid) may come before the child has run at all.
  if (pid_ > 0) {
    setpgid(pid_, pid_);
    BackgroundProgramRegister().push_back(pid_);
  }
}

BackgroundProgram::~BackgroundProgram() {
  // After a failed fork pid_ is -1, and kill(-pid_) would then signal process 1.
  if (pid_ <= 0) return;
  std::erase(BackgroundProgramRegister(), pid_);
  kill(-pid_, stop_signal_);
  waitpid(pid_, nullptr, 0);
  // Its helpers end with it and may finish what they do on the way, as an accessibility bus
  // launcher takes back the address it published on the display: the test program's end would
  // kill them on the spot. Those that linger are killed; those that came to this process when
  // their parent ended are collected.
  const auto gone = [&] {
    // An ended child still counts as a member of the group until it is collected, so without this
    // loop the kill below would go on finding the group.
    while (waitpid(-pid_, nullptr, WNOHANG) > 0) {
    }
    return kill(-pid_, 0) != 0;
  };
  if (!WaitFor(gone, 5000)) {
    kill(-pid_, SIGKILL);
    WaitFor(gone, 1000);
  }
}

// Reaches the program alone, whereas the destructor signals its whole group.
void BackgroundProgram::Signal(int signal_number) const {
  kill(pid_, signal_number);
}

CapturedStandardError::CapturedStandardError()
    : saved_(dup(STDERR_FILENO)), capture_(memfd_create("standard-error", MFD_CLOEXEC)) {
  if (saved_ < 0 || capture_ < 0) throw std::runtime_error("cannot capture standard error");
  // What was buffered before the capture still goes to the real standard error.
  std::fflush(stderr);
  dup2(capture_, STDERR_FILENO);
}

CapturedStandardError::~CapturedStandardError() {
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  close(capture_);
}

std::string CapturedStandardError::Text() const {
  std::fflush(stderr);
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    // pread leaves the file offset alone, at which standard error goes on writing, so each call
    // returns everything captured so far.
    const ssize_t n = pread(capture_, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

unsigned long long SignalMask(const std::string& status, const std::string& field) {
  const auto at = status.find(field + ":\t");
  if (at == std::string::npos) return ~0ULL;
  // The two added characters are the colon and the tab. "SigIgn:\t0000000000001000" gives 0x1000,
  // bit 12, which is signal 13.
  return std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
}

bool Installed(const std::string& program) {
  return RunShell("command -v " + ShQuote(program) + " >/dev/null").exit_status == 0;
}

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms) * kSlowdown;
  // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
  // With kSlowdown at 4, 5000 ms become 20 s.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Not too often: many conditions ask the X server, and each asking is a new client.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

}  // namespace testing_support
