// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_terminal.h"

#include <unistd.h>

#include <cstdlib>

#include "components/desktop.h"
#include "components/process.h"
#include "components/x_resources.h"
#include "terminal_look.h"

namespace {

// Where the looks' resource files lie: in a build tree beside the program, once installed where
// the build put them (FUNDLUPE_LOOKS_FROM_BINDIR, relative to the programs' directory).
std::string LooksDirectory() {
  return components::Process::DirectoryBesideProgram({"xterm-looks", FUNDLUPE_LOOKS_FROM_BINDIR},
                                                     ".", X_OK);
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

}  // namespace

std::optional<std::string> TerminalClassDefaultsPath() {
  const std::optional<std::string> look = TerminalLookFor(components::ScreenPixelScale());
  if (!look) return std::nullopt;
  const std::string directory = LooksDirectory();
  if (directory.empty() || UserChoseTerminalFont()) return std::nullopt;
  return TerminalResourceSearchPath(directory, *look, std::getenv("XFILESEARCHPATH"));
}
