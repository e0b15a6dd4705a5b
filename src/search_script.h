// SPDX-License-Identifier: GPL-3.0-or-later
// The bash script that runs a search in the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "components/text_file.h"

inline constexpr char kScriptPath[] = "/tmp/fundLupe.sh";
// The same file as the terminal is told to run it.
inline constexpr char kScriptRunPath[] = "/tmp/./fundLupe.sh";

// The lines of the script for a command: greeting, the command shown, run, farewell.
std::vector<std::string> SearchScriptLines(std::string_view command);

// Writes just the interpreter line. Raises FileOpenError or PlatformError.
void WriteStartupScript(components::TextFile& script);

// Replaces the script with the lines for the command. Raises FileOpenError or PlatformError.
void WriteSearchScript(components::TextFile& script, std::string_view command);
