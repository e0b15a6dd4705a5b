// SPDX-License-Identifier: GPL-3.0-or-later
// Starts one child program at a time and ends it on request. The child shares our environment,
// working directory and standard streams; nothing else of ours is passed on, and we never wait
// for it except while ending it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "component.h"

namespace components {

class Process : public Component {
 public:
  Process() = default;
  // The child is left running: a terminal the user still reads stays open.
  ~Process() override = default;

  // Words separated by blanks: the program, then its arguments.
  void SetCommandLine(std::string command_line) { command_line_ = std::move(command_line); }
  const std::string& CommandLine() const { return command_line_; }

  // A variable the children from now on get in place of ours; std::nullopt gives them ours
  // again. The rest of a child's environment is ours.
  void SetChildVariable(const std::string& name, std::optional<std::string> value);

  // The directory this program lies in.
  static std::string ProgramDirectory();

  // The first of the directories, each relative to ProgramDirectory, whose `entry` allows the
  // access `mode` (as access(2) tests it), as a whole path; empty where none does.
  static std::string DirectoryBesideProgram(const std::vector<std::string>& candidates,
                                            const std::string& entry, int mode);

  // Starts the program unless a child is active. A name with a slash is a path; one without is
  // looked up along PATH. Raises PlatformError: `Executable not found: "name"`, "Failed to Fork
  // process", or `Failed to execute "name": reason` when the program cannot be run.
  void Execute();

  // Whether the child started last is still running; a child found ended is collected.
  bool Running();

  // Waits until the active child has ended and collects it.
  void WaitOnExit();

  // Ends the active child: terminate signal, kill signal if it is still there, then collects it.
  void Terminate();

  pid_t ProcessId() const { return pid_; }
  int ExitStatus() const { return exit_status_; }

  // Where a program name is found: a path as given, else the first PATH directory holding it.
  static std::string FindExecutable(const std::string& name, const char* path_variable);

  // The directories searched for a program: PATH's value, or the system's default where PATH
  // is not set at all, as the shell has it.
  static std::string SearchPath(const char* path_variable);

 private:
  void Collected(int wait_status);

  std::string command_line_;
  std::vector<std::pair<std::string, std::optional<std::string>>> child_variables_;
  pid_t pid_ = 0;
  int exit_status_ = 0;
};

}  // namespace components
