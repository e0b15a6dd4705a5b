// SPDX-License-Identifier: GPL-3.0-or-later
// Asks and reads what the X server knows of a top-level window, as a window manager would.
#pragma once

#include <vector>

// Asks a top-level window to close, as a window manager does when the user clicks its close
// button (a WM_DELETE_WINDOW message). Returns false without a display.
bool AskWindowToClose(unsigned long window);

// The window's _NET_WM_ICON: for each image its width, its height, then its ARGB pixels.
// Empty when the window has none.
std::vector<unsigned long> WindowIcon(unsigned long window);

// Whether some client owns the selection, such as _XSETTINGS_S0 for a desktop's settings.
bool SelectionHasOwner(const char* selection);
