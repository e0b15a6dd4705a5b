// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal_look.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(TerminalLook, FollowsTheScaleInQuarters) {
  struct Case {
    double scale;
    std::optional<std::string> look;
  };
  const std::vector<Case> cases = {
      {0, std::nullopt}, {1, std::nullopt}, {1.1, std::nullopt},  // xterm's own
      {1.125, "face13"}, {1.25, "face13"},  {1.5, "9x18"},       {1.6, "9x18"},
      {1.75, "10x20"},   {2, "face21"},     {2.25, "face24"},    {3, "face32"},
      {4, "face42"},     {9, "face42"},  // beyond four times the window manager fits the terminal
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalLookFor(c.scale), c.look) << c.scale;
}

// Every look that a scale can ask for has its class defaults, with and without xterm's colour
// customization, in the build tree beside the program.
TEST(TerminalLook, EveryLookHasItsClassDefaults) {
  ASSERT_FALSE(TerminalLooks().empty());
  for (const std::string& look : TerminalLooks()) {
    for (const char* file : {"/XTerm", "/XTerm-color"}) {
      EXPECT_EQ(access((std::string(XTERM_LOOKS_DIR) + "/" + look + file).c_str(), R_OK), 0)
          << look << file;
    }
  }
}

TEST(TerminalLook, ItsClassDefaultsComeBeforeThoseXtermWouldFindOtherwise) {
  EXPECT_EQ(TerminalResourceSearchPath("/usr/share/fundlupe/xterm-looks", "9x18", "/mine/%N"),
            "/usr/share/fundlupe/xterm-looks/9x18/%N%C:/usr/share/fundlupe/xterm-looks/9x18/%N:"
            "/mine/%N");
  // Without a path of the environment's own, Xt's: the other Xt programs a search starts still
  // find their class defaults.
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    const std::string path = TerminalResourceSearchPath("/d", "face21", none);
    EXPECT_TRUE(path.starts_with("/d/face21/%N%C:/d/face21/%N:/usr/lib/X11/")) << path;
    EXPECT_TRUE(path.ends_with(":/etc/X11/%T/%N%S")) << path;
  }
}

}  // namespace
