// SPDX-License-Identifier: GPL-3.0-or-later
// What the user has asked of an Xt program through X resources, read from the places an Xt
// program of that class reads them from: the user's own class-defaults file, the server's
// resources (what xrdb loads, or ~/.Xdefaults without them), the screen's, and XENVIRONMENT (or
// ~/.Xdefaults-HOST). The system's class defaults are not the user's and are left out.
#pragma once

#include <string>
#include <vector>

namespace components {

// A resource as the program looks it up: the names and the classes of its path, from the
// program's own ("xterm.vt100.font", "XTerm.VT100.Font").
struct ResourcePath {
  std::string names;
  std::string classes;
};

// Whether any of the resources has a value there. Reads the server's resources anew.
bool UserSetsAnyResource(const std::vector<ResourcePath>& resources);

}  // namespace components
