#include "process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "errors.h"

extern char** environ;

namespace components {
namespace {

std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::string::size_type begin = 0;
  while (begin < text.size()) {
    const auto end = text.find(' ', begin);
    const auto stop = end == std::string::npos ? text.size() : end;
    if (stop > begin) words.push_back(text.substr(begin, stop - begin));
    begin = stop + 1;
  }
  return words;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

pid_t WaitRetrying(pid_t pid, int* status, int options) {
  pid_t result;
  do {
    result = waitpid(pid, status, options);
  } while (result < 0 && errno == EINTR);
  return result;
}

// In the forked child: only async-signal-safe calls from here to exec.
[[noreturn]] void ExecChild(const char* program, char* const argv[], int error_pipe, int max_fd) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t nothing_blocked;
  sigemptyset(&nothing_blocked);
  sigprocmask(SIG_SETMASK, &nothing_blocked, nullptr);
  // Only the standard streams go to the child: no display connection, no file of ours.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < max_fd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  execve(program, argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(error_pipe, &error, sizeof error);
  _exit(127);
}

}  // namespace

std::string Process::FindExecutable(const std::string& name, const char* path_variable) {
  if (name.find('/') != std::string::npos) return name;
  std::string search_path;
  if (path_variable != nullptr) {
    search_path = path_variable;
  } else {
    // No PATH at all: the system's default, as the shell would use it.
    search_path.resize(confstr(_CS_PATH, nullptr, 0));
    confstr(_CS_PATH, search_path.data(), search_path.size());
    search_path.resize(std::strlen(search_path.c_str()));
  }
  std::string::size_type begin = 0;
  while (true) {
    const auto end = search_path.find(':', begin);
    std::string directory = search_path.substr(begin, end - begin);
    if (directory.empty()) directory = ".";  // an empty entry is the working directory
    std::string candidate = directory + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return {};
    begin = end + 1;
  }
}

void Process::Execute() {
  if (Running()) return;
  const std::vector<std::string> words = SplitAtBlanks(command_line_);
  const std::string name = words.empty() ? std::string() : words.front();
  const std::string program = name.empty() ? std::string() : FindExecutable(name, getenv("PATH"));
  if (program.empty()) throw PlatformError("Executable not found: \"" + name + "\"");

  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  // The exec error travels back through a pipe that the successful exec closes.
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) throw PlatformError("Failed to Fork process");
  struct rlimit files {};
  getrlimit(RLIMIT_NOFILE, &files);
  const int max_fd = files.rlim_cur == RLIM_INFINITY ? 65536 : static_cast<int>(files.rlim_cur);

  const pid_t pid = fork();
  if (pid == 0) ExecChild(program.c_str(), argv.data(), error_pipe[1], max_fd);
  close(error_pipe[1]);
  if (pid < 0) {
    close(error_pipe[0]);
    throw PlatformError("Failed to Fork process");
  }
  int exec_error = 0;
  ssize_t received;
  do {
    received = read(error_pipe[0], &exec_error, sizeof exec_error);
  } while (received < 0 && errno == EINTR);
  close(error_pipe[0]);
  if (received == static_cast<ssize_t>(sizeof exec_error)) {
    int status = 0;
    WaitRetrying(pid, &status, 0);
    throw PlatformError("Failed to execute \"" + name + "\": " + std::strerror(exec_error));
  }
  pid_ = pid;
}

bool Process::Running() {
  if (pid_ == 0) return false;
  int status = 0;
  const pid_t result = WaitRetrying(pid_, &status, WNOHANG);
  if (result == 0) return true;
  Collected(result == pid_ ? status : 0);
  return false;
}

void Process::WaitOnExit() {
  if (pid_ == 0) return;
  int status = 0;
  const pid_t result = WaitRetrying(pid_, &status, 0);
  Collected(result == pid_ ? status : 0);
}

void Process::Terminate() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  if (Running()) kill(pid_, SIGKILL);
  WaitOnExit();
}

void Process::Collected(int wait_status) {
  exit_status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  pid_ = 0;
}

}  // namespace components
