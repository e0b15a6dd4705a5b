// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "components/desktop.h"
#include "components/x_resources.h"
#include "terminal_look.h"

namespace {

constexpr char kVariable[] = "XFILESEARCHPATH";

// Where the looks' resource files lie: in a build tree beside the program, once installed where
// the build put them (FUNDLUPE_LOOKS_FROM_BINDIR, relative to the programs' directory).
std::string LooksDirectory() {
  std::error_code error;
  const std::string own =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
  for (const std::string& candidate :
       {own + "/xterm-looks", own + "/" FUNDLUPE_LOOKS_FROM_BINDIR}) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Any font of xterm's that the user set: a bitmap font (also the one for UTF-8 locales), an
// outline face or its size, or the choice between the two.
bool UserChoseTerminalFont() {
  return components::UserSetsAnyResource({
      {"xterm.vt100.font", "XTerm.VT100.Font"},
      {"xterm.vt100.utf8Fonts.font", "XTerm.VT100.Utf8Fonts.Font"},
      {"xterm.vt100.faceName", "XTerm.VT100.FaceName"},
      {"xterm.vt100.faceSize", "XTerm.VT100.FaceSize"},
      {"xterm.vt100.renderFont", "XTerm.VT100.RenderFont"},
  });
}

std::optional<std::string> Inherited() {
  const char* value = std::getenv(kVariable);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

std::optional<std::string> TerminalClassDefaultsPath() {
  const std::optional<std::string> look = TerminalLookFor(components::ScreenPixelScale());
  if (!look) return Inherited();
  const std::string directory = LooksDirectory();
  if (directory.empty() || UserChoseTerminalFont()) return Inherited();
  return TerminalResourceSearchPath(directory, *look, std::getenv(kVariable));
}
