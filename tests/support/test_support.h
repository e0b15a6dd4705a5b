// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the tests: scratch directories, files, and running shell commands.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Whether this build runs under AddressSanitizer, whose quarantine keeps freed memory and whose
// allocations are slow.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// How many times longer a test waits for what it expects: the sanitizers make every allocation
// slow, and GTK's start-up most of all (GTK 3 on Debian 13 has taken 9 s to load a theme, and
// 18 s to restyle at a window scale of 2).
inline constexpr int kSlowdown = kAddressSanitizer ? 4 : 1;

// A fresh directory below /var/tmp (not /tmp, which some tests replace), removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// The variable's value in this process's environment; empty where it is not set.
std::string EnvironmentVariable(const char* name);

// The names in a directory, hidden ones included (not "." and ".."), sorted.
std::vector<std::string> NamesIn(const std::string& directory);
void WriteFile(const std::string& path, const std::string& content, int mode = 0644);

struct CommandResult {
  int exit_status;
  std::string output;  // standard output
};

// Runs a command line with /bin/sh and collects its standard output.
CommandResult RunShell(const std::string& command_line);

// The fields of NUL-terminated output, as printf '%s\0' writes them.
std::vector<std::string> SplitAtNul(const std::string& text);

// The text quoted for /bin/sh.
std::string ShQuote(const std::string& text);

// Why tests that need an X display cannot run here (DISPLAY is unset or empty), or empty.
std::string NoDisplayReason();

// A program that runs in the background while the object lives, in a process group of its own;
// when the object goes, the group gets the stop signal and the program is waited for. Its
// standard output and error go to `output`.
class BackgroundProgram {
 public:
  explicit BackgroundProgram(const std::vector<std::string>& argv,
                             const std::string& output = "/dev/null", int stop_signal = SIGTERM);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  void Signal(int signal_number) const;
  int pid() const { return pid_; }

 private:
  int pid_;
  int stop_signal_;
};

// The process numbers of the background programs that live now.
std::vector<int> LivingBackgroundPrograms();

// While the object lives, whatever this process writes to its standard error (GLib's, GTK's and
// Pango's warnings included) is kept instead of shown.
class CapturedStandardError {
 public:
  CapturedStandardError();
  ~CapturedStandardError();
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;
  std::string Text() const;

 private:
  int saved_;
  int capture_;
};

// A signal mask of a process's /proc/PID/status text ("SigIgn", "SigBlk", …): bit n-1 stands for
// signal n. All bits are set when the field is missing, so that a check for none fails.
unsigned long long SignalMask(const std::string& status, const std::string& field);

// Whether a program of that name is found along PATH.
bool Installed(const std::string& program);

// Polls until the condition holds or the timeout (milliseconds) passes; in a build with the
// sanitizers, a few times that.
bool WaitFor(const std::function<bool()>& condition, int timeout_ms);

}  // namespace testing_support
