// SPDX-License-Identifier: GPL-3.0-or-later
#include "process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>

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

// Owners of the spawn settings, so that every path out of Execute releases them.
struct SpawnSettings {
  SpawnSettings() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&file_actions);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&file_actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t file_actions;
};

// Our environment with the variables that have a value of their own replaced or added.
std::vector<std::string> ChildEnvironment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const bool replaced = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
      return change.second && text.size() > change.first.size() && text.starts_with(change.first) &&
             text[change.first.size()] == '=';
    });
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

}  // namespace

void Process::SetChildVariable(const std::string& name, std::optional<std::string> value) {
  const auto known = std::find_if(child_variables_.begin(), child_variables_.end(),
                                  [&](const auto& change) { return change.first == name; });
  if (known != child_variables_.end()) {
    known->second = std::move(value);
  } else {
    child_variables_.emplace_back(name, std::move(value));
  }
}

std::string Process::ProgramDirectory() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

std::string Process::DirectoryBesideProgram(const std::vector<std::string>& candidates,
                                            const std::string& entry, int mode) {
  const std::string own = ProgramDirectory();
  for (const std::string& candidate : candidates) {
    std::string directory = own;
    directory.append("/").append(candidate);
    if (access(std::string(directory).append("/").append(entry).c_str(), mode) == 0) {
      return directory;
    }
  }
  return {};
}

std::string Process::SearchPath(const char* path_variable) {
  if (path_variable != nullptr) return path_variable;
  std::string search_path(confstr(_CS_PATH, nullptr, 0), '\0');
  confstr(_CS_PATH, search_path.data(), search_path.size());
  search_path.resize(std::strlen(search_path.c_str()));
  return search_path;
}

std::string Process::FindExecutable(const std::string& name, const char* path_variable) {
  if (name.find('/') != std::string::npos) return name;
  const std::string search_path = SearchPath(path_variable);
  std::string::size_type begin = 0;
  while (true) {
    const auto end = search_path.find(':', begin);
    // An empty entry is the working directory.
    std::string candidate = end == begin || begin == search_path.size()
                                ? std::string(".")
                                : search_path.substr(begin, end - begin);
    candidate.append("/").append(name);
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
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  // posix_spawn creates the child without copying our page tables (a fork would, and every
  // page we touch afterwards would fault once); an exec error comes back as its result.
  SpawnSettings settings;
  sigset_t signals;
  sigfillset(&signals);  // every signal back to its default action in the child
  posix_spawnattr_setsigdefault(&settings.attributes, &signals);
  sigemptyset(&signals);  // and none blocked
  posix_spawnattr_setsigmask(&settings.attributes, &signals);
  posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // Only the standard streams go to the child: no display connection, no file of ours.
  posix_spawn_file_actions_addclosefrom_np(&settings.file_actions, 3);

  std::vector<std::string> environment_entries = ChildEnvironment(child_variables_);
  std::vector<char*> environment;
  environment.reserve(environment_entries.size() + 1);
  for (std::string& entry : environment_entries) environment.push_back(entry.data());
  environment.push_back(nullptr);

  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &settings.file_actions, &settings.attributes,
                                argv.data(), environment.data());
  if (error == EAGAIN || error == ENOMEM) throw PlatformError("Failed to Fork process");
  if (error != 0) {
    throw PlatformError("Failed to execute \"" + name + "\": " + std::strerror(error));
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
