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

// Any font of xterm's that the user set: a bitmap font, an outline face or its size, or the
// choice between the two.
bool UserChoseTerminalFont() {
  std::vector<components::ResourcePath> resources;
  for (const auto& [name, resource_class] : {std::pair{"font", "Font"},
                                             {"faceName", "FaceName"},
                                             {"faceSize", "FaceSize"},
                                             {"renderFont", "RenderFont"}}) {
    resources.push_back(
        {std::string("xterm.vt100.") + name, std::string("XTerm.VT100.") + resource_class});
  }
  return components::UserSetsAnyResource(resources);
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
