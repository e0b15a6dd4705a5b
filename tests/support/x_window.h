// Asks a top-level window to close, as a window manager does when the user clicks its close
// button (a WM_DELETE_WINDOW message). Returns false without a display.
#pragma once

bool AskWindowToClose(unsigned long window);
