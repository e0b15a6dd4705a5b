// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_script.h"

#include "command_rules.h"

namespace {

// Builds the bash script as a list of lines and writes it through a TextFile, so the path keeps
// the old script until the new one is complete.
constexpr char kInterpreterLine[] = "#!/bin/bash";

// Rewrite must come first and Close last: the new lines reach the path only in Close, and an
// exception before that leaves the old script there.
void WriteLines(components::TextFile& script, const std::vector<std::string>& lines) {
  script.Rewrite();
  for (const std::string& line : lines) script.WriteLine(line);
  script.Close();
}

}  // namespace

std::vector<std::string> SearchScriptLines(std::string_view command) {
  return {
      kInterpreterLine,
      "# 03.10.2014 - Freiheit   ><>",
      "echo Start Skript fundLupe.sh - Bitte haben Sie etwas Geduld!",
      // Quoted, so that the echo only shows the command and never runs a part of it.
      "echo Befehl: " + ShellQuote(command),
      "echo",
      std::string(command),
      "echo",
      "echo Ende Skript fundLupe.sh - Danke für die Benutzung!",
  };
}

void WriteStartupScript(components::TextFile& script) {
  WriteLines(script, {kInterpreterLine});
}

void WriteSearchScript(components::TextFile& script, std::string_view command) {
  WriteLines(script, SearchScriptLines(command));
}
