// SPDX-License-Identifier: GPL-3.0-or-later
// Asks and reads what the X server knows of a top-level window, as a window manager would.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Asks a top-level window to close, as a window manager does when the user clicks its close
// button (a WM_DELETE_WINDOW message). Returns false without a display.
bool AskWindowToClose(unsigned long window);

// The window's _NET_WM_ICON: for each image its width, its height, then its ARGB pixels.
// Empty when the window has none.
std::vector<unsigned long> WindowIcon(unsigned long window);

// The process that made the window, as its client says (_NET_WM_PID), or 0.
int WindowPid(unsigned long window);

// The window a dialog belongs to (WM_TRANSIENT_FOR), or 0.
unsigned long TransientFor(unsigned long window);

// The names of the window's _NET_WM_STATE atoms, such as _NET_WM_STATE_MODAL.
std::vector<std::string> WindowStates(unsigned long window);

// What a window manager adds around the window: left, right, top, bottom; empty without one.
std::vector<unsigned long> FrameExtents(unsigned long window);

// Where the window is on the screen, inside any frame of a window manager, and its size.
struct WindowPlace {
  int x;
  int y;
  int width;
  int height;
};
std::optional<WindowPlace> PlaceOf(unsigned long window);

// Whether a window manager runs on the display (_NET_SUPPORTING_WM_CHECK on the root window).
bool WindowManagerRunning();

// Asks the window manager to close the window, as its close button or a task bar does
// (_NET_CLOSE_WINDOW).
bool AskWindowManagerToClose(unsigned long window);

// Whether some client owns the selection, such as _XSETTINGS_S0 for a desktop's settings.
bool SelectionHasOwner(const char* selection);

// Takes away an accessibility bus address (AT_SPI_BUS on the root window) that nobody listens on
// any more: the bus launcher of a program that was killed could not take it back, and screen
// readers would try it in vain. A live address stays. Returns whether one was taken away.
bool ForgetDeadAccessibilityBus();

// A visible top-level window with the given title that belongs to this process, as a window of
// another program would stand beside the one a test looks for; it goes with the object.
class ForeignWindow {
 public:
  explicit ForeignWindow(const std::string& title);
  ~ForeignWindow();
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;
  unsigned long id() const { return window_; }

 private:
  void* display_;
  unsigned long window_ = 0;
};
