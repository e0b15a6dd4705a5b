// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <functional>

namespace {

// Sends a client message about the window: to the window itself, or to the root window, where
// the window manager listens. `data` gives the message's first two longs.
bool SendClientMessage(unsigned long window, const char* type, bool to_window_manager,
                       const std::function<std::array<long, 2>(Display*)>& data) {
  // Each call opens a connection of its own to the display that DISPLAY names, so callers need not
  // hold one.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  // The callback gets this connection because the data may contain atoms, which have to be looked
  // up on the display.
  const std::array<long, 2> longs = data(display);
  event.xclient.data.l[0] = longs[0];
  event.xclient.data.l[1] = longs[1];
  if (to_window_manager) {
    // The event still names the window it is about, but goes to the clients that selected these
    // masks on the root window, the window manager among them.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  // Closing the connection also sends what is still buffered, the event included. The result true
  // means that the message was sent, not that the window has closed.
  XCloseDisplay(display);
  return true;
}

}  // namespace

bool AskWindowToClose(unsigned long window) {
  return SendClientMessage(window, "WM_PROTOCOLS", false, [](Display* display) {
    return std::array<long, 2>{static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)),
                               CurrentTime};
  });
}

namespace {

// A property of format 32 as the X server holds it (longs, whatever their width); empty when
// the window has none of that type.
std::vector<unsigned long> Property(Display* display, Window window, const char* name,
                                    Atom wanted_type) {
  std::vector<unsigned long> values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length counts units of 32 bits, so at most 4 MiB are read. Xlib hands out each item of
  // format 32 as a long, which takes 8 bytes on 64-bit Linux.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1L << 20, False,
                         wanted_type, &type, &format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    // A property of another type reports its real type and no items, yet data can still be
    // allocated, so XFree runs whether or not the values are taken.
    if (type == wanted_type && format == 32) values.assign(longs, longs + count);
    XFree(data);
  }
  return values;
}

std::vector<unsigned long> PropertyOf(unsigned long window, const char* name, Atom type) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  // A window found a moment ago may be gone (a message box just answered): then it has none,
  // and Xlib's default handler must not end the test program over it.
  const XErrorHandler previous = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  std::vector<unsigned long> values = Property(display, window, name, type);
  // Brings in any outstanding error while the ignoring handler is still set. The handler belongs
  // to the whole process, not to this connection, so it is put back as soon as possible.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return values;
}

}  // namespace

int WindowPid(unsigned long window) {
  const std::vector<unsigned long> pid = PropertyOf(window, "_NET_WM_PID", XA_CARDINAL);
  // Anything but exactly one value counts as no answer, and 0 is not the number of any client
  // process.
  return pid.size() == 1 ? static_cast<int>(pid.front()) : 0;
}

std::vector<unsigned long> WindowIcon(unsigned long window) {
  return PropertyOf(window, "_NET_WM_ICON", XA_CARDINAL);
}

unsigned long TransientFor(unsigned long window) {
  const std::vector<unsigned long> parent = PropertyOf(window, "WM_TRANSIENT_FOR", XA_WINDOW);
  return parent.empty() ? 0 : parent.front();
}

std::vector<std::string> WindowStates(unsigned long window) {
  std::vector<std::string> states;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return states;
  // Calls Property rather than PropertyOf because the connection must stay open to turn the atoms
  // into names.
  for (const unsigned long atom : Property(display, window, "_NET_WM_STATE", XA_ATOM)) {
    if (char* name = XGetAtomName(display, atom)) {
      states.emplace_back(name);
      XFree(name);
    }
  }
  XCloseDisplay(display);
  return states;
}

std::vector<unsigned long> FrameExtents(unsigned long window) {
  return PropertyOf(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
}

bool WindowManagerRunning() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // A window manager that has gone may leave its property behind, but not its check window,
  // which names itself.
  const auto ignore_errors = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  const std::vector<unsigned long> check =
      Property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  // The check window must carry the same property with its own number. If the root window names
  // 0x400001, window 0x400001 has to name 0x400001 as well; if it is gone, the second read is
  // empty and the comparison fails.
  const bool running = !check.empty() && Property(display, check.front(),
                                                  "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == check;
  XSync(display, False);
  XSetErrorHandler(ignore_errors);
  XCloseDisplay(display);
  return running;
}

std::optional<WindowPlace> PlaceOf(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<WindowPlace> place;
  XWindowAttributes attributes;
  Window child = None;
  int x = 0;
  int y = 0;
  // The position in the attributes is relative to the parent, which is the frame once a window
  // manager has put one around the window. Translating the window's own corner (0, 0) gives its
  // place on the screen instead. Both calls must succeed for a result.
  if (XGetWindowAttributes(display, window, &attributes) &&
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
    place = WindowPlace{x, y, attributes.width, attributes.height};
  }
  XCloseDisplay(display);
  return place;
}

bool AskWindowManagerToClose(unsigned long window) {
  // The source 2 is a pager or task bar: what a user's click goes through.
  return SendClientMessage(window, "_NET_CLOSE_WINDOW", true, [](Display*) {
    // The order differs from WM_DELETE_WINDOW above: here the time comes first and the source
    // second.
    return std::array<long, 2>{CurrentTime, 2};
  });
}

bool SelectionHasOwner(const char* selection) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection, False)) != None;
  XCloseDisplay(display);
  return owned;
}

namespace {

// Whether something accepts connections at a D-Bus address of a Unix socket ("unix:path=…" or
// "unix:abstract=…", other keys after a comma).
bool Listening(const std::string& address) {
  // Starts zeroed, which supplies both the end of a path and the leading NUL that marks an
  // abstract name.
  sockaddr_un socket_address{};
  socket_address.sun_family = AF_UNIX;
  std::string value;
  bool abstract = false;
  for (const char* key : {"unix:path=", "unix:abstract="}) {
    if (address.rfind(key, 0) == 0) {
      value = address.substr(std::string(key).size());
      // "unix:" has five characters, so the character at index 5 is the "p" of path or the "a" of
      // abstract.
      abstract = key[5] == 'a';
    }
  }
  // Drops the other keys: "unix:path=/run/bus,guid=1" leaves "/run/bus".
  value = value.substr(0, value.find(','));
  // An address of another kind, or one too long for the structure, cannot be tested. It counts as
  // live, so that the caller deletes only what it has found dead. The extra byte is for the NUL
  // before or after the name.
  if (value.empty() || value.size() + 1 >= sizeof socket_address.sun_path) return true;
  value.copy(socket_address.sun_path + (abstract ? 1 : 0), value.size());
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return true;
  // An abstract name ends where the length says, not at a NUL, so counting the whole structure
  // would name a different socket. A name of 10 characters gives the offset of sun_path plus 11.
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + value.size() + (abstract ? 1 : 0));
  const bool listening =
      connect(socket_fd, reinterpret_cast<const sockaddr*>(&socket_address), length) == 0;
  close(socket_fd);
  return listening;
}

}  // namespace

bool ForgetDeadAccessibilityBus() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom property = XInternAtom(display, "AT_SPI_BUS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  bool forgotten = false;
  // Up to 1024 units of 32 bits, that is 4096 bytes, are read. Without the property data stays
  // null and nothing is deleted.
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING,
                         &type, &format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    // Copied before XFree, with the length the server reported.
    const std::string address(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (!Listening(address)) {
      XDeleteProperty(display, DefaultRootWindow(display), property);
      // Waits until the server has carried out the deletion, so a program started after the return
      // no longer finds the address.
      XSync(display, False);
      forgotten = true;
    }
  }
  XCloseDisplay(display);
  return forgotten;
}

ForeignWindow::ForeignWindow(const std::string& title) : display_(XOpenDisplay(nullptr)) {
  auto* display = static_cast<Display*>(display_);
  // Without a display the object is still made, but id() is 0.
  if (display == nullptr) return;
  window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
  XStoreName(display, window_, title.c_str());
  // Xlib expects items of format 32 as longs, so a pid_t cannot be passed as it is.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(display, window_);
  // The server has handled the requests when the constructor returns, so a search over another
  // connection can already find the window with its title and process number.
  XSync(display, False);
}

ForeignWindow::~ForeignWindow() {
  // The server destroys a client's windows when its connection closes, so the window needs no call
  // of its own.
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}
