// SPDX-License-Identifier: GPL-3.0-or-later
// How the search's terminal shows its text at the desktop's scale. xterm draws with the bitmap
// font "fixed" (6 x 13 pixel cells) at every resolution; on a HiDPI screen that is half the size
// of the window's text. Each look below is a font whose cells come near 6 x 13 pixels times the
// scale, kept as a resource file of our own that xterm reads as its class defaults, beneath
// every setting of the user's. Plain functions, no toolkit.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The looks there are, by name: a misc-fixed bitmap where one of that size covers as many
// characters as "fixed" does, else an outline face at a pixel size ("face13" … "face42").
const std::vector<std::string>& TerminalLooks();

// The look for a scale (screen pixels per design pixel), taken to the nearest quarter, as
// desktops offer their scales; none where xterm's own font already fits (below 1.125).
std::optional<std::string> TerminalLookFor(double scale);

// The class-defaults search path (XFILESEARCHPATH) that puts the look's resource files, in its
// directory below `looks_directory`, before the path xterm would search otherwise: `inherited`
// where the environment sets one, else Xt's own default.
std::string TerminalResourceSearchPath(const std::string& looks_directory, const std::string& look,
                                       const char* inherited);
