// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool AskWindowToClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return true;
}

std::vector<unsigned long> WindowIcon(unsigned long window) {
  std::vector<unsigned long> icon;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return icon;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 20,
                         False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) == Success &&
      data != nullptr) {
    // Format 32 comes as longs, whatever their width.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    if (type == XA_CARDINAL && format == 32) icon.assign(values, values + count);
    XFree(data);
  }
  XCloseDisplay(display);
  return icon;
}

bool SelectionHasOwner(const char* selection) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
  XCloseDisplay(display);
  return owned;
}
