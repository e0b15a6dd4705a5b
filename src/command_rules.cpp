// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_rules.h"

#include <cstdlib>

namespace {

// Length of the valid UTF-8 sequence starting at text[pos], or 1 for a byte that does not
// start one (it then stands for itself).
std::size_t Utf8UnitLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // ASCII, and a byte that leads no sequence, stand alone.
  std::size_t length = 1;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // no overlong forms
    if (lead == 0xED) second_max = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;  // nothing above U+10FFFF
  }
  if (length == 1) return 1;
  if (pos + length > text.size()) return 1;
  if (byte(pos + 1) < second_min || byte(pos + 1) > second_max) return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 1;
  }
  return length;
}

// A byte that starts no valid UTF-8 sequence (Utf8UnitLength gave it a unit of its own): no
// text field can hold it.
bool IsStrayByte(unsigned char byte, std::size_t unit_length) {
  return byte >= 0x80 && unit_length == 1;
}

// ASCII that bash takes literally in a plain word. (Whole UTF-8 characters are plain too.)
bool IsPlainShellByte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
      return true;
    default:
      return false;
  }
}

std::string CompleteDirectory(std::string directory) {
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

}  // namespace

std::string Suchmuster(std::string_view search_text, std::string_view par_e) {
  if (par_e != "-E " || search_text.empty()) return std::string(search_text);
  const std::size_t first_length = Utf8UnitLength(search_text, 0);
  if (first_length == search_text.size()) return std::string(search_text);

  std::string pattern;
  pattern.reserve(4 * search_text.size());
  pattern.append(search_text.substr(0, first_length)).append("\\");
  for (std::size_t pos = first_length; pos < search_text.size();) {
    const std::size_t length = Utf8UnitLength(search_text, pos);
    pattern.append("W*").append(search_text.substr(pos, length)).append("\\");
    pos += length;
  }
  pattern.append("W");
  return pattern;
}

namespace {

// Whether bash, reading text between double quotes, would take the character at `i` as an
// escape or an expansion, so that it needs a backslash before it.
bool NeedsBackslash(std::string_view text, std::size_t i) {
  switch (text[i]) {
    case '$':
    case '`':
    case '"':
      return true;
    case '\\':
      // Bash drops a backslash only before these characters (and one left at the end would
      // escape our closing quote); everywhere else it stays, so \W needs no doubling.
      return i + 1 == text.size() ||
             std::string_view("$`\"\\\n").find(text[i + 1]) != std::string_view::npos;
    default:
      return false;
  }
}

std::size_t EscapedSize(std::string_view text) {
  std::size_t size = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) size += NeedsBackslash(text, i);
  return size;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (NeedsBackslash(text, i)) out += '\\';
    out += text[i];
  }
}

}  // namespace

std::string EscapeForDoubleQuotes(std::string_view text) {
  std::string escaped;
  escaped.reserve(EscapedSize(text));
  AppendEscaped(escaped, text);
  return escaped;
}

std::string ShellQuote(std::string_view text) {
  enum class Piece { None, Single, AnsiC };
  Piece open = Piece::None;
  std::string word;
  word.reserve(text.size() + 2);
  const auto enter = [&](Piece piece, std::string_view opening) {
    if (open == piece) return;
    if (open != Piece::None) word += '\'';
    word.append(opening);
    open = piece;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    const std::size_t length = Utf8UnitLength(text, pos);
    if (IsStrayByte(byte, length)) {
      static constexpr char kHex[] = "0123456789abcdef";
      enter(Piece::AnsiC, "$'");
      word.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
    } else if (byte == '\'') {
      enter(Piece::Single, "'");
      word.append("'\\''");
    } else {
      enter(Piece::Single, "'");
      word.append(text.substr(pos, length));
    }
    pos += length;
  }
  if (open == Piece::None) return "''";
  word += '\'';
  return word;
}

std::string ShellWordIfNeeded(std::string_view path) {
  for (std::size_t pos = 0; pos < path.size();) {
    const auto byte = static_cast<unsigned char>(path[pos]);
    const std::size_t length = Utf8UnitLength(path, pos);
    if (IsStrayByte(byte, length) || (byte < 0x80 && !IsPlainShellByte(byte))) {
      return ShellQuote(path);
    }
    pos += length;
  }
  return std::string(path);
}

namespace {

std::string AssembleCommand(std::string_view sudo, const OptionFragments& fragments,
                            std::string_view pattern, std::string_view search_path) {
  // Escaped straight into the command, which is sized once: a long text makes no copies.
  std::string command;
  command.reserve(32 + EscapedSize(pattern) + search_path.size());
  command.append(sudo).append("grep ");
  command.append(fragments.ParR)
      .append(fragments.ParI)
      .append(fragments.ParH)
      .append(fragments.ParE);
  command.append("\"");
  AppendEscaped(command, pattern);
  command.append("\" ").append(search_path);
  return command;
}

}  // namespace

std::string ComposeCommand(const OptionFragments& fragments, std::string_view search_text,
                           std::string_view search_path) {
  return AssembleCommand(fragments.ParSudo, fragments, Suchmuster(search_text, fragments.ParE),
                         search_path);
}

std::string InitialCommand(const OptionFragments& fragments, std::string_view search_text,
                           std::string_view search_path) {
  return AssembleCommand("", fragments, search_text, search_path);
}

std::string DetermineHomeDirectory(const EnvironmentLookup& lookup) {
  for (const char* name : {"HOME", "TEMP", "TMP", "TMPDIR"}) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') return CompleteDirectory(value);
  }
  return "/tmp/";
}

const std::string& HomeDirectory() {
  static const std::string home = DetermineHomeDirectory(&std::getenv);
  return home;
}

std::string HomeSearchPath() {
  return ShellWordIfNeeded(HomeDirectory());
}

std::string HomeDocumentsSearchPath() {
  return ShellWordIfNeeded(HomeDirectory() + "Dokumente/");
}
