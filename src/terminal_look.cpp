// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_look.h"

#include <algorithm>
#include <cmath>

namespace {

// Xt's own class-defaults path as Debian's libXt has it built in, for an environment without
// XFILESEARCHPATH: the other Xt programs that a search may start must still find theirs.
constexpr char kXtDefaultSearchPath[] =
    "/usr/lib/X11/%L/%T/%N%S:/usr/lib/X11/%l/%T/%N%S:/usr/lib/X11/%T/%N%S:"
    "/etc/X11/%L/%T/%N%C%S:/etc/X11/%l/%T/%N%C%S:/etc/X11/%T/%N%C%S:"
    "/etc/X11/%L/%T/%N%S:/etc/X11/%l/%T/%N%S:/etc/X11/%T/%N%S";

// Beyond four times the design's size the window manager fits the terminal to the screen
// anyway.
constexpr double kLargestScale = 4.0;

// DejaVu Sans Mono (Debian's "Monospace") at n pixels has cells of 0.6 n by 1.2 n: 10.5 pixels
// per step of the scale bring both within a tenth of 6 x 13.
constexpr double kFacePixelsPerScale = 10.5;

}  // namespace

const std::vector<std::string>& TerminalLooks() {
  static const std::vector<std::string> looks = [] {
    std::vector<std::string> all;
    for (int quarters = 5; quarters <= static_cast<int>(kLargestScale * 4); ++quarters) {
      all.push_back(*TerminalLookFor(quarters / 4.0));
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return looks;
}

std::optional<std::string> TerminalLookFor(double scale) {
  if (!(scale >= 1.125)) return std::nullopt;
  const double quarter = std::round(std::min(scale, kLargestScale) * 4) / 4;
  // 9 x 18 and 10 x 20 cover more characters than 6 x 13; the bitmaps between (8 x 16, and
  // 12 x 24 for twice the size) hold little more than Latin-1, not even "€" or "„".
  if (quarter == 1.5) return "9x18";
  if (quarter == 1.75) return "10x20";
  return "face" + std::to_string(std::lround(quarter * kFacePixelsPerScale));
}

std::string TerminalResourceSearchPath(const std::string& looks_directory, const std::string& look,
                                       const char* inherited) {
  // With a customization (XTerm*customization: -color) Xt takes XTerm-color before XTerm.
  const std::string own = looks_directory + "/" + look + "/";
  return own + "%N%C:" + own +
         "%N:" + (inherited != nullptr && *inherited != '\0' ? inherited : kXtDefaultSearchPath);
}
