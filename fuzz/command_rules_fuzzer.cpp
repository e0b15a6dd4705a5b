// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the composition of the command line: any search text, search path and options.
// Input: one byte of option bits, the search text up to the first NUL byte (a text field
// cannot hold one), the search path after it up to the next (a path cannot hold one either).
//
// Checks, independently of how the rules are written: nothing crashes; the pattern has the
// length the pattern rule gives; a shell reading the command gets back exactly the pattern
// between the double quotes, with nothing expanded, and the path after one blank; the shell
// word made of any path is valid UTF-8 (GLib's own check, the one GTK applies) and a shell
// reads back exactly the path's bytes from it. A bounded sample of inputs also goes through
// real bash.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <glib.h>

#include "command_rules.h"

extern char** environ;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "FAILED: %s\n  %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// Number of characters in the text when every valid UTF-8 sequence counts once and every
// other byte on its own; decoded by value, so it shares nothing with the rule's code.
std::size_t CountCharacters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80       ? 1
                         : lead >> 5 == 6  ? 2
                         : lead >> 4 == 14 ? 3
                         : lead >> 3 == 30 ? 4
                                           : 0;
    char32_t value = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = next >> 6 == 2;
      value = value << 6 | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && (length == 1 || (value >= kSmallest[length] && value <= 0x10FFFF &&
                                      (value < 0xD800 || value > 0xDFFF)));
    i += valid ? length : 1;
  }
  return count;
}

// Reads a double-quoted word as bash does, from the opening quote at `pos`; empty if bash
// would expand something in it or the word does not end.
std::optional<std::string> ReadDoubleQuoted(std::string_view line, std::size_t& pos) {
  std::string word;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return word;
    }
    if (c == '$' || c == '`') return std::nullopt;
    if (c == '\\' && pos + 1 < line.size()) {
      const char next = line[pos + 1];
      if (next == '\n') {
        ++pos;  // a line continuation vanishes
        continue;
      }
      if (next == '$' || next == '`' || next == '"' || next == '\\') {
        word += next;
        ++pos;
        continue;
      }
    }
    word += c;
  }
  return std::nullopt;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one unquoted shell word made of plain characters, single-quoted parts and ANSI-C
// quoted parts that hold nothing but \xHH escapes of two hex digits each.
std::optional<std::string> ReadShellWord(std::string_view text) {
  std::string word;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '$' && text.substr(pos, 2) == "$'") {
      for (pos += 2; pos < text.size() && text[pos] != '\''; pos += 4) {
        if (text.size() - pos < 4 || text[pos] != '\\' || text[pos + 1] != 'x' ||
            HexValue(text[pos + 2]) < 0 || HexValue(text[pos + 3]) < 0)
          return std::nullopt;
        word += static_cast<char>(HexValue(text[pos + 2]) * 16 + HexValue(text[pos + 3]));
      }
      if (pos >= text.size()) return std::nullopt;
    } else if (c == '\'') {
      const std::size_t end = text.find('\'', pos + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(text.substr(pos + 1, end - pos - 1));
      pos = end;
    } else if (c == '\\' && pos + 1 < text.size()) {
      word += text[++pos];
    } else if (std::string_view(" \t\n\"$`\\|&;<>()*?[]#~=!{}").find(c) != std::string_view::npos) {
      return std::nullopt;
    } else {
      word += c;
    }
  }
  return word;
}

// What real bash prints for `printf %s WORDS`.
std::string BashPrints(const std::string& words) {
  int out[2];
  if (pipe(out) != 0) Fail("pipe", "");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string script = "printf %s " + words;
  char* const argv[] = {const_cast<char*>("bash"), const_cast<char*>("--norc"),
                        const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
  char* const envp[] = {const_cast<char*>("LC_ALL=C.UTF-8"),
                        const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/bash", &actions, nullptr, argv, envp) != 0) Fail("spawn", "");
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  char buffer[4096];
  // libFuzzer's timeout alarm interrupts system calls: a read cut short is no end of output.
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return printed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view search_text = rest.substr(0, nul);
  const std::string_view after_text =
      nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  const std::string_view search_path = after_text.substr(0, after_text.find('\0'));

  const OptionFragments fragments{options & 1 ? "-r " : "", options & 2 ? "-i " : "",
                                  options & 4 ? "-H " : "-h ", options & 8 ? "-E " : "",
                                  options & 16 ? "sudo " : ""};
  const std::string pattern = Suchmuster(search_text, fragments.ParE);
  const std::string command = ComposeCommand(fragments, search_text, search_path);

  const std::size_t characters = CountCharacters(search_text);
  if (fragments.ParE == "-E " && characters >= 2) {
    if (pattern.size() != search_text.size() + 3 * (characters - 1) + 2)
      Fail("pattern length", pattern);
    if (!pattern.ends_with("\\W")) Fail("pattern end", pattern);
  } else if (pattern != search_text) {
    Fail("pattern should be the text", pattern);
  }

  std::string prefix(fragments.ParSudo);
  prefix.append("grep ").append(fragments.ParR).append(fragments.ParI);
  prefix.append(fragments.ParH).append(fragments.ParE);
  if (!command.starts_with(prefix + '"')) Fail("command start", command);
  std::size_t pos = prefix.size();
  const std::optional<std::string> read_back = ReadDoubleQuoted(command, pos);
  if (!read_back) Fail("shell would expand or run something", command);
  if (*read_back != pattern) Fail("shell reads another pattern", command);
  if (std::string_view(command).substr(pos) != std::string(" ").append(search_path))
    Fail("path after the pattern", command);

  const std::string plain_word = ShellWordIfNeeded(search_path);
  const std::string quoted_word = ShellQuote(search_path);
  for (const std::string& word : {plain_word, quoted_word}) {
    if (ReadShellWord(word) != search_path) Fail("path word", word);
    if (!g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr))
      Fail("path word is not UTF-8", word);
  }
  const bool valid_path =
      g_utf8_validate(search_path.data(), static_cast<gssize>(search_path.size()), nullptr);
  if (valid_path) {
    // A path that is UTF-8 keeps the plain single-quote form.
    std::string single_quoted = "'";
    for (const char c : search_path) single_quoted.append(c == '\'' ? "'\\''" : std::string(1, c));
    if (quoted_word != single_quoted + "'") Fail("valid path quoted otherwise", quoted_word);
  }

  // Real bash for a bounded sample of the inputs that hold characters it treats specially, and
  // of the paths that are not UTF-8.
  static int bash_runs = 0;
  static int ansi_c_runs = 0;
  if (!valid_path && ansi_c_runs < 300) {
    ++ansi_c_runs;
    if (BashPrints(quoted_word) != search_path) Fail("bash reads another path", quoted_word);
  }
  const bool special =
      search_text.find_first_of("\\\"$`'\n") != std::string_view::npos ||
      search_path.find_first_not_of("abcdefghijklmnopqrstuvwxyz/") != std::string_view::npos;
  if (special && bash_runs < 300 && !search_path.empty()) {
    ++bash_runs;
    const std::string quoted = command.substr(prefix.size(), pos - prefix.size());
    if (BashPrints(quoted) != pattern) Fail("bash reads another pattern", quoted);
    if (BashPrints(plain_word) != search_path) Fail("bash reads another path", plain_word);
  }
  return 0;
}
