// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_resources.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <gdk/gdkx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

namespace components {
namespace {

// Answers whether a user's X resources give a value to at least one of the given resource paths.
// UserSetsAnyResource gathers the sources into one Xrm database, queries it for each path until
// one matches, and destroys it before returning. The class-defaults file is found by expanding a
// search path with the parts of the locale, while server resources come from properties of the
// root window. The helpers report an absent source as an empty string, which is then skipped.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// does not.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The locale's parts as Xt substitutes them into a search path: %L whole, %l the language,
// %t the territory, %c the codeset ("de_DE.UTF-8": "de", "DE", "UTF-8").
struct LocaleParts {
  std::string whole, language, territory, codeset;
};

// An empty variable counts as unset, so the next one is tried. "de_DE.UTF-8@euro" gives "de", "DE"
// and "UTF-8"; "C" gives only a language. Where no end mark is found, the npos arithmetic yields a
// huge length, which substr cuts at the string's end.
LocaleParts Locale() {
  LocaleParts parts;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    parts.whole = Environment(name);
    if (!parts.whole.empty()) break;
  }
  const std::string& whole = parts.whole;
  const auto language_end = whole.find_first_of("_.@");
  parts.language = whole.substr(0, language_end);
  if (language_end != std::string::npos && whole[language_end] == '_') {
    const auto territory_end = whole.find_first_of(".@", language_end);
    parts.territory = whole.substr(language_end + 1, territory_end - language_end - 1);
  }
  if (const auto dot = whole.find('.'); dot != std::string::npos) {
    parts.codeset = whole.substr(dot + 1, whole.find('@', dot) - dot - 1);
  }
  return parts;
}

// The first file along a search path of Xt's form, for the class.
std::string FirstAlong(const std::string& search_path, const std::string& program_class) {
  const LocaleParts locale = Locale();
  // No customization (%C) and no suffix (%S): the user's file has neither.
  const std::string app_defaults = "app-defaults";
  const std::string nothing;
  // Without the two empty entries, %C and %S would leave their letters in the path.
  const std::pair<char, const std::string*> substitutions[] = {
      {'N', &program_class},   {'T', &app_defaults},     {'L', &locale.whole},
      {'l', &locale.language}, {'t', &locale.territory}, {'c', &locale.codeset},
      {'C', &nothing},         {'S', &nothing},
  };
  std::string::size_type begin = 0;
  // The path is split at colons before substitution, so a colon inside a substituted value
  // separates nothing. With "a:", begin reaches 2, the size, for one last empty element, and then
  // 3 ends the loop.
  while (begin <= search_path.size()) {
    auto end = search_path.find(':', begin);
    if (end == std::string::npos) end = search_path.size();
    std::string path;
    for (auto at = begin; at < end; ++at) {
      // A % that ends its element has no letter to take and is kept as it is.
      if (search_path[at] != '%' || at + 1 == end) {
        path += search_path[at];
        continue;
      }
      const char letter = search_path[++at];
      const auto known = std::find_if(std::begin(substitutions), std::end(substitutions),
                                      [&](const auto& entry) { return entry.first == letter; });
      // %% and any other letter stand for themselves.
      path += known != std::end(substitutions) ? *known->second : std::string(1, letter);
    }
    if (!path.empty() && IsRegularFile(path)) return path;
    begin = end + 1;
  }
  return {};
}

// The user's class-defaults file: along XUSERFILESEARCHPATH, else in XAPPLRESDIR and the home.
std::string UserClassDefaults(const std::string& program_class) {
  const std::string user_path = Environment("XUSERFILESEARCHPATH");
  if (!user_path.empty()) return FirstAlong(user_path, program_class);
  const std::string home = Environment("HOME");
  const std::string directory = Environment("XAPPLRESDIR");
  const std::string base = directory.empty() ? home : directory;
  // With XAPPLRESDIR=/r and HOME=/h this becomes "/r/%L/%N:/r/%l/%N:/r/%N:/h/%N"; without
  // XAPPLRESDIR, /h takes the place of /r and is not added twice.
  std::string search_path = base + "/%L/%N:" + base + "/%l/%N:" + base + "/%N";
  if (!directory.empty()) search_path += ":" + home + "/%N";
  return FirstAlong(search_path, program_class);
}

// A string property of the root window, as it is on the server now.
std::string RootProperty(Display* display, Atom atom) {
  if (atom == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // The length counts four-byte units, hence the quarter of LONG_MAX. A property of another type
  // still returns Success, but with no items, and so ends as an empty string.
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, LONG_MAX / 4, False,
                         XA_STRING, &type, &format, &count, &left, &data) != Success) {
    return {};
  }
  const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
  return data != nullptr && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
}

}  // namespace

// GDK's default display must already be open and be an X11 one.
bool UserSetsAnyResource(const std::vector<ResourcePath>& resources) {
  if (resources.empty()) return false;
  XrmInitialize();
  XrmDatabase database = nullptr;
  const auto add_file = [&](const std::string& path) {
    if (!path.empty()) XrmCombineFileDatabase(path.c_str(), &database, True);
  };
  const auto add_text = [&](const std::string& text) {
    // XrmCombineDatabase consumes the database made from the text, so it needs no destroying here.
    if (!text.empty()) XrmCombineDatabase(XrmGetStringDatabase(text.c_str()), &database, True);
  };
  // The first entry alone names the program class ("XTerm.VT100.Font" gives "XTerm"), so the
  // entries should share it.
  const std::string& classes = resources.front().classes;
  add_file(UserClassDefaults(classes.substr(0, classes.find('.'))));

  const std::string home = Environment("HOME");
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const std::string server = RootProperty(display, XA_RESOURCE_MANAGER);
  if (!server.empty()) {
    add_text(server);
  } else {
    add_file(home + "/.Xdefaults");
  }
  // True keeps XInternAtom from creating the atom; it returns None instead, which RootProperty
  // turns into an empty string.
  add_text(RootProperty(display, XInternAtom(display, "SCREEN_RESOURCES", True)));
  if (const std::string environment = Environment("XENVIRONMENT"); !environment.empty()) {
    add_file(environment);
  } else {
    // The zeroed extra byte keeps the name terminated even if gethostname fills the rest.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0) add_file(home + "/.Xdefaults-" + host);
  }

  bool found = false;
  for (const ResourcePath& resource : resources) {
    char* type = nullptr;
    XrmValue value{};
    // Loose bindings match too: "*font: 9x15" answers for "xterm.vt100.font". The value itself is
    // not looked at, so an empty one counts as set.
    if (database != nullptr &&
        XrmGetResource(database, resource.names.c_str(), resource.classes.c_str(), &type, &value)) {
      found = true;
      break;
    }
  }
  if (database != nullptr) XrmDestroyDatabase(database);
  return found;
}

}  // namespace components
