// SPDX-License-Identifier: GPL-3.0-or-later
// The environment of the terminal that shows a search: its text at the screen's scale, through
// class defaults of our own beneath everything the user has set, and only where the user has
// set no font for xterm.
#pragma once

#include <optional>
#include <string>

// The value XFILESEARCHPATH takes in the terminal's environment; none of its own (ours, as it
// is) where the screen needs no other look, the user chose xterm's font, or the looks are not
// installed.
std::optional<std::string> TerminalClassDefaultsPath();
