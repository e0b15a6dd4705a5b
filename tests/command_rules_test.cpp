// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_rules.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <vector>

#include "test_support.h"

using testing_support::RunShell;
using testing_support::ShQuote;
using testing_support::SplitAtNul;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks how a search text becomes a grep command: Suchmuster builds the pattern, ComposeCommand
// quotes it into a command line, and the last tests cover the quoting of paths and the choice of
// the home directory. Tables compare exact strings, while other tests run real grep or bash and
// look at what arrives. The fragments stand in the order -r, -i, -H, -E, sudo; each brings its own
// trailing blank, and an empty one leaves its option out.
const OptionFragments kDefaults{"-r ", "-i ", "-H ", "-E ", ""};

// Between two characters goes \W*, which may match nothing, and after the last one a single \W,
// which must match. A text of one character or none has nothing to spread and stays as it is.
TEST(Suchmuster, SpreadsEachCharacterWithNonWordRuns) {
  struct Case {
    std::string text;
    std::string par_e;
    std::string pattern;
  };
  const std::vector<Case> cases = {
      {"abc", "-E ", R"(a\W*b\W*c\W)"},
      {"Haus", "-E ", R"(H\W*a\W*u\W*s\W)"},
      {"ab", "-E ", R"(a\W*b\W)"},
      {"", "-E ", ""},
      {"a", "-E ", "a"},
      {"ä", "-E ", "ä"},                 // one character of two bytes
      {"Bär", "-E ", "B\\W*ä\\W*r\\W"},  // ä stays whole
      {"a€😀", "-E ", "a\\W*€\\W*😀\\W"},  // three- and four-byte characters
      {"a\xFF"
       "b",
       "-E ", "a\\W*\xFF\\W*b\\W"},                        // a stray byte is a unit of its own
      {"a\xC3", "-E ", "a\\W*\xC3\\W"},                    // sequence cut off at the end
      {"\xC0\xAF", "-E ", "\xC0\\W*\xAF\\W"},              // overlong form: two stray bytes
      {"\xED\xA0\x80", "-E ", "\xED\\W*\xA0\\W*\x80\\W"},  // surrogate: three stray bytes
      {"abc", "", "abc"},
      {"Bär", "", "Bär"},
      {"abc", "-e ", "abc"},  // only exactly "-E " spreads
      {"a b", "-E ", R"(a\W* \W*b\W)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Suchmuster(c.text, c.par_e), c.pattern)
        << "text: " << c.text << " par_e: " << c.par_e;
  }
}

// With n one-byte characters there are n - 1 joints of three bytes and two closing bytes: n + 3(n
// - 1) + 2 = 4n - 1, so Haus gives 15. The texts start at two characters because a single one gets
// no closing \W.
TEST(Suchmuster, AsciiPatternHasFourTimesTheLengthLessOne) {
  for (const std::string& text :
       std::vector<std::string>{"ab", "Haus", "0123456789", std::string(500, 'x')}) {
    EXPECT_EQ(Suchmuster(text, "-E ").size(), 4 * text.size() - 1) << text;
  }
}

TEST(Suchmuster, RealGrepFindsUmlautWordsWithTheCharacterPattern) {
  TempDir dir;
  // The pattern ends in \W: a match needs a non-word character after the last letter.
  WriteFile(dir / "text", "Ein Bär.\nB-ä-r!\nBar.\nBr.\nB\xC3r.\n");
  // The UTF-8 locale makes grep read the two bytes of ä as one letter.
  const auto result = RunShell("LC_ALL=C.UTF-8 grep -E " + ShQuote(Suchmuster("Bär", "-E ")) + " " +
                               ShQuote(dir / "text"));
  // In B-ä-r! each \W* takes one hyphen and the closing \W takes the exclamation mark. Bar. and
  // Br. have no ä, and the last line holds only the first of its two bytes.
  EXPECT_EQ(result.output, "Ein Bär.\nB-ä-r!\n");
}

TEST(ComposeCommand, PutsFragmentsPatternAndPathTogether) {
  struct Case {
    OptionFragments fragments;
    std::string text;
    // Goes into the command as it stands, so a path with a blank must arrive already quoted.
    std::string path;
    std::string command;
  };
  // Inside double quotes bash treats a backslash specially only before $, a backquote, a double
  // quote, another backslash or a newline. So \W stays as typed, while of two backslashes before a
  // blank only the first is doubled, which makes three. One at the end is doubled too, or it would
  // escape the closing quote.
  const std::vector<Case> cases = {
      {kDefaults, "Haus", "/home/user/Dokumente/",
       R"(grep -r -i -H -E "H\W*a\W*u\W*s\W" /home/user/Dokumente/)"},
      {{"-r ", "-i ", "-H ", "-E ", "sudo "},
       "ab",
       "/etc",
       R"(sudo grep -r -i -H -E "a\W*b\W" /etc)"},
      {{"", "", "-h ", "", ""}, "Haus", "/x", R"(grep -h "Haus" /x)"},
      {{"-r ", "", "-H ", "", ""}, "", "/x", R"(grep -r -H "" /x)"},
      {kDefaults, "a", "'/a b'", R"(grep -r -i -H -E "a" '/a b')"},
      {kDefaults, "ä", "/x", R"(grep -r -i -H -E "ä" /x)"},
      {{"", "", "-H ", "", ""}, R"(a"b$c`d\)", "/x", R"(grep -H "a\"b\$c\`d\\" /x)"},
      {{"", "", "-H ", "", ""}, R"(\W \\ \n)", "/x", R"(grep -H "\W \\\ \n" /x)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeCommand(c.fragments, c.text, c.path), c.command) << c.text;
  }
}

// Although -E is given, the three dots get no \W* between them; ComposeCommand would spread them.
TEST(ComposeCommand, InitialCommandUsesTheRawTextAndNoSudo) {
  EXPECT_EQ(InitialCommand({"-r ", "-i ", "-H ", "-E ", "sudo "}, "...", "/home/user/Dokumente/"),
            R"(grep -r -i -H -E "..." /home/user/Dokumente/)");
}

// The composed command run by real bash: grep must receive the pattern exactly, and nothing
// the user typed may run or expand.
TEST(ComposeCommand, BashHandsGrepThePatternExactlyAsTyped) {
  TempDir dir;
  // Takes grep's place and prints each argument with a NUL behind it, so that blanks and newlines
  // inside an argument cannot be taken for borders between two.
  WriteFile(dir / "grep", "#!/bin/sh\nprintf '%s\\0' \"$@\"\n", 0755);
  const std::string marker = dir / "ran";
  const std::vector<std::string> texts = {
      "Haus",
      "say \"hi\"",
      "\"",
      "$HOME",
      "${PATH}",
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "back\\",
      "\\",
      "\\\\",
      "a\\$b",
      "a\\\"b",
      "a\\`b",
      "it's",
      "a;touch " + marker,
      "a|touch " + marker,
      "a && touch " + marker,
      "Bär Öl",
      "two  blanks",
      "line\nfeed",
      "\\\nx",
      "*.txt",
      "!x",
      "tab\there",
  };
  // With -E the text is broken up by \W*, so $HOME no longer stands in one piece; only the run
  // without it puts the typed text before bash unbroken.
  for (const std::string& par_e : {std::string("-E "), std::string()}) {
    for (const std::string& text : texts) {
      const OptionFragments fragments{"-r ", "", "-H ", par_e, ""};
      const std::string command = ComposeCommand(fragments, text, "'/some where'");
      // PATH names just the temporary directory, so grep is the script above and bash needs its
      // full path. ShQuote keeps the outer shell from reading the command, which leaves
      // ComposeCommand's quoting to the inner bash alone.
      const auto result =
          RunShell("PATH=" + ShQuote(dir.path()) + " /bin/bash -c " + ShQuote(command));
      const std::vector<std::string> args = SplitAtNul(result.output);
      // The empty -i fragment must not turn into an empty argument, and the path must arrive as
      // one argument without its quotes.
      std::vector<std::string> expected = {"-r", "-H"};
      if (!par_e.empty()) expected.push_back("-E");
      expected.push_back(Suchmuster(text, par_e));
      expected.push_back("/some where");
      EXPECT_EQ(args, expected) << "text: " << text << "\ncommand: " << command;
      EXPECT_NE(access(marker.c_str(), F_OK), 0) << "text ran a command: " << text;
    }
  }
}

TEST(ShellWord, QuotesOnlyWhatBashWouldSplitOrExpand) {
  const std::map<std::string, std::string> cases = {
      {"/home/user/Dokumente/", "/home/user/Dokumente/"},
      {"/home/jürgen/", "/home/jürgen/"},
      {"/srv/a-b_c.d+e,f:g@h%i/", "/srv/a-b_c.d+e,f:g@h%i/"},
      {"/home/Max Muster/", "'/home/Max Muster/'"},
      {"/home/a\tb/", "'/home/a\tb/'"},
      {"/home/o'neil/", "'/home/o'\\''neil/'"},
      {"/home/$USER/", "'/home/$USER/'"},
      {"/home/`id`/", "'/home/`id`/'"},
      {"C:\\Users\\", "'C:\\Users\\'"},
      {"/home/*/", "'/home/*/'"},
      {"/home/a;b/", "'/home/a;b/'"},
      {"/home/\"q\"/", "'/home/\"q\"/'"},
      {"~/x/", "'~/x/'"},
  };
  for (const auto& [path, word] : cases) EXPECT_EQ(ShellWordIfNeeded(path), word) << path;
  EXPECT_EQ(ShellQuote("/home/user/Meine Dateien"), "'/home/user/Meine Dateien'");
  // Each single quote closes the quoted text, adds \' and opens it again, since none can stand
  // inside single quotes.
  EXPECT_EQ(ShellQuote("''"), "''\\'''\\'''");
  // Without the pair of quotes bash would see no word at all.
  EXPECT_EQ(ShellQuote(""), "''");
}

// Bytes that are not UTF-8 (a Latin-1 name, say) cannot go into a text field as they are: each
// run of them becomes a $'\xHH' piece beside the quoted rest. Valid names keep their form.
TEST(ShellWord, BytesThatAreNotUtf8BecomeAnsiCPieces) {
  struct Case {
    const char* what;
    std::string path;
    std::string word;  // ShellQuote, and ShellWordIfNeeded too unless given below
    std::string plain_word = "";
  };
  // The pieces touch without a blank, so bash joins them into one word. Neighbouring bad bytes
  // share a piece: \xE2\x82 before a slash lacks its third byte and becomes $'\xe2\x82'. No empty
  // quotes are added where such bytes start or end the path.
  const std::vector<Case> cases = {
      {"a lone byte", "/media/alt/\xE4rger", R"('/media/alt/'$'\xe4''rger')"},
      {"at the start", "\xE4rger", R"($'\xe4''rger')"},
      {"at the end", "/alt/\xFC", R"('/alt/'$'\xfc')"},
      {"nothing but such bytes", "\xE4\xF6\xFC", R"($'\xe4\xf6\xfc')"},
      {"a sequence cut off at the end", "/a\xC3", R"('/a'$'\xc3')"},
      {"a sequence cut off inside", "/\xE2\x82/x", R"('/'$'\xe2\x82''/x')"},
      {"an overlong form", "/\xC0\xAF", R"('/'$'\xc0\xaf')"},
      {"a surrogate", "/\xED\xA0\x80", R"('/'$'\xed\xa0\x80')"},
      {"a single quote before it", "/o'\xE4/", R"('/o'\'''$'\xe4''/')"},
      {"a single quote after it", "\xE4'", R"($'\xe4'''\''')"},
      {"beside a valid umlaut", "/B\xC3\xA4r \xE4/", R"('/Bär '$'\xe4''/')"},
      {"valid multi-byte names", "/home/jürgen/€😀/", "'/home/jürgen/€😀/'", "/home/jürgen/€😀/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellQuote(c.path), c.word) << c.what;
    // Only the last case fills plain_word: ShellQuote puts quotes even around a name that needs
    // none, while ShellWordIfNeeded leaves it bare.
    EXPECT_EQ(ShellWordIfNeeded(c.path), c.plain_word.empty() ? c.word : c.plain_word) << c.what;
  }
}

TEST(ShellWord, BashReadsEveryQuotedPathAsOneLiteralWord) {
  for (const std::string& path : std::vector<std::string>{
           "/home/Max Muster/", "/o'neil/", "/$HOME/`id`/", "/a\\b/", "/x\ny/", "/*/", "/a'b'c/",
           "/media/alt/\xE4rger", "\xE4'\xF6'", "/\xE2\x82/\xFF", "\xC3", "/Bär/"}) {
    for (const std::string& word : {ShellWordIfNeeded(path), ShellQuote(path)}) {
      // The word must be valid UTF-8 even where the path is not; the escapes are plain ASCII.
      EXPECT_TRUE(g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr)) << word;
      // printf repeats its format for each argument, so a word that bash split in two would show a
      // second NUL.
      const auto result = RunShell("/bin/bash -c " + ShQuote("printf '%s\\0' " + word));
      EXPECT_EQ(result.output, path + std::string(1, '\0')) << word;
    }
  }
}

TEST(HomeDirectory, FollowsHomeThenTheTemporaryDirectory) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string home;
  };
  // HOME, TEMP, TMP and TMPDIR are tried in this order, and an empty value counts as missing: with
  // TEMP empty, TMP wins over TMPDIR. A slash is added unless the value already ends in a slash or
  // a backslash.
  const std::vector<Case> cases = {
      {{{"HOME", "/home/user"}}, "/home/user/"},
      {{{"HOME", "/home/user/"}}, "/home/user/"},
      {{{"HOME", "C:\\Users\\user\\"}}, "C:\\Users\\user\\"},
      {{{"HOME", "/"}}, "/"},
      {{{"HOME", "/export/benutzer"}, {"TEMP", "/t"}}, "/export/benutzer/"},
      {{{"HOME", ""}, {"TEMP", "/var/temp"}}, "/var/temp/"},
      {{{"TEMP", ""}, {"TMP", "/var/tmp2/"}, {"TMPDIR", "/x"}}, "/var/tmp2/"},
      {{{"TMPDIR", "/run/user/1000"}}, "/run/user/1000/"},
      {{}, "/tmp/"},
      {{{"HOME", ""}, {"TEMP", ""}, {"TMP", ""}, {"TMPDIR", ""}}, "/tmp/"},
  };
  for (const Case& c : cases) {
    // Answers as getenv does, with nullptr for a missing name, so that unset and empty stay
    // different cases. The pointers stay valid because the map outlives the call.
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(DetermineHomeDirectory(lookup), c.home);
  }
}

// The home buttons put the home and its Dokumente folder into the path, each ending in a slash,
// as their captions show them; a home with a blank is one quoted word.
TEST(HomeDirectory, TheHomeButtonsPathsEndInASlash) {
  setenv("HOME", "/home/max muster", 1);  // read once, on first use
  // Had something in this process asked for the home earlier, that value would still be held, and
  // the test stops here before comparing the paths.
  ASSERT_EQ(HomeDirectory(), "/home/max muster/");
  EXPECT_EQ(HomeSearchPath(), "'/home/max muster/'");
  // The quotes enclose the finished path, folder and last slash included.
  EXPECT_EQ(HomeDocumentsSearchPath(), "'/home/max muster/Dokumente/'");
}

}  // namespace
