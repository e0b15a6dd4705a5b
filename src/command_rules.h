// SPDX-License-Identifier: GPL-3.0-or-later
// How fundLupe turns the user's choices into a grep command line. Plain functions on byte
// strings (UTF-8), free of any window, so that every rule can be checked on its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The option pieces of the command, each empty or a text ending in one blank.
struct OptionFragments {
  std::string_view ParR;     // "-r "
  std::string_view ParI;     // "-i "
  std::string_view ParH;     // "-H " or "-h "
  std::string_view ParE;     // "-E "
  std::string_view ParSudo;  // "sudo "
};

// The search pattern for grep. With "-E " each character of the text (a whole UTF-8 sequence,
// or a stray byte on its own) is followed by \W* before the next one and the last by \W, so
// that runs of non-word characters may stand between the letters. Without "-E ", or for texts
// of at most one character, the text itself.
std::string Suchmuster(std::string_view search_text, std::string_view par_e);

// The text written so that bash, reading it between double quotes, yields it unchanged.
std::string EscapeForDoubleQuotes(std::string_view text);

// The text (a path: no NUL byte) as one shell word that bash reads back byte for byte: in single
// quotes, and every run of bytes that is not valid UTF-8 as an ANSI-C piece beside the quoted
// rest, as in '/media/alt/'$'\xe4''rger'. The word itself is valid UTF-8, so that a text field
// can show it and a screen reader can read it.
std::string ShellQuote(std::string_view text);

// The path as it is when bash would read it as one plain word and it is valid UTF-8, else
// ShellQuote's word.
std::string ShellWordIfNeeded(std::string_view path);

// The command line for the current options, search text and search path.
std::string ComposeCommand(const OptionFragments& fragments, std::string_view search_text,
                           std::string_view search_path);

// The first command shown at start-up: the search text as it is, without sudo.
std::string InitialCommand(const OptionFragments& fragments, std::string_view search_text,
                           std::string_view search_path);

// HOME with a trailing separator; without HOME, the first of TEMP, TMP, TMPDIR, else /tmp/.
using EnvironmentLookup = std::function<const char*(const char* name)>;
std::string DetermineHomeDirectory(const EnvironmentLookup& lookup);

// The home directory of this process, determined once on first use.
const std::string& HomeDirectory();

// Search paths for the home buttons, ready for the command line.
std::string HomeSearchPath();
std::string HomeDocumentsSearchPath();
