// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a test program starts ends with it, however it ends: on success, on a failure, an
// exception or an abort, and when CTest kills it with SIGKILL at its time limit, when no code of
// its own runs any more. The kernel does that: the test program runs in a PID namespace of its
// own, whose first process dies with the program (PR_SET_PDEATHSIG); when it dies, the kernel
// kills every process left in the namespace, those in sessions of their own (the search that
// xterm starts) and those of other users included. A private /var/tmp in a mount namespace of
// its own goes with it, and with it every scratch directory of the run.
#pragma once

#include <sys/types.h>

#include <vector>

namespace testing_support {

// Called first thing in main. Returns in the process that runs the tests: a new one in the
// namespaces, or, where the machine allows no namespaces, this one, with a note on standard
// error. The processes in between wait for it and end with its exit status.
void ContainTestProgram(char** argv);

// Whether the tests run in namespaces of their own, on an X server of their own, which nothing
// of the desktop's shares.
bool Contained();

// Whether the process descends from this one. The test program is the subreaper of what it
// starts, so a program whose parent ended (a terminal left open by a closed window) still
// descends from it.
bool StartedByThisProgram(pid_t pid);

// The process's parent, or 0 where it is gone.
pid_t ParentOf(pid_t pid);

// The process and every process below it, as they are now.
std::vector<pid_t> ProcessTreeOf(pid_t root);

// Processes that still run below this one, but for the background programs still alive (a
// session bus, a window manager) and what runs below them.
std::vector<pid_t> StrayProcesses();

// Ends the stray processes, each with its whole tree, and collects those that end as children
// of this process.
void EndStrayProcesses();

}  // namespace testing_support
