// The manual pages and shell completions the package installs: written by `tapestra-cli
// --write-docs`, they must hold every option that --help prints, for every subcommand, and the
// bash completion must offer what the options take. Also --version.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/docs_writer.h"
#include "platform/version.h"

namespace {

using tapestra::cli::Completion;
using tapestra::cli::OptionDoc;
using tapestra::testing::CliResult;
using tapestra::testing::slurp;

// Splits at newlines and keeps blank lines in the middle, which helpSection needs to see where a
// section stops. A final newline adds no empty entry, so "a\nb\n" gives two lines, and empty text
// gives none.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The first words of the lines of one section of --help ("Options:", "Subcommands:", ...).
std::vector<std::string> helpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> words;
  bool inside = false;
  for (const std::string& line : lines(help)) {
    // Entries are indented, so a blank line or a heading, which is not, closes the open section;
    // only an exact match of the heading opens one.
    if (line.empty() || line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    // Skips the two-space indent and stops at the next space: "  -j,--jobs INT" gives "-j,--jobs".
    // With no space after the word, the count is huge and substr cuts it at the line's end.
    if (inside) words.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return words;
}

// "-j,--jobs" -> "-j", "--jobs".
std::vector<std::string> optionNames(const std::string& help) {
  std::vector<std::string> names;
  for (const std::string& entry : helpSection(help, "Options:")) {
    std::istringstream in(entry);
    // An empty entry yields no name at all, so a line of --help that is indented deeper than two
    // spaces, whose first word comes out empty, adds nothing here.
    for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  }
  return names;
}

// The text from `start` up to the next `end` (or the end).
std::string between(const std::string& text, const std::string& start, const std::string& end) {
  const auto from = text.find(start);
  if (from == std::string::npos) return "";
  // The search begins after `start`, because `end` may be part of it: ".SH OPTIONS" itself begins
  // with ".SH". The result holds `start` but not `end`; a missing `start` gives "", in which the
  // later searches for names fail.
  const auto to = text.find(end, from + start.size());
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Spells a name as the manual page does, with each hyphen escaped: "--jobs" becomes "\-\-jobs".
// Names are searched for in this form in the page, and unescaped in the shell scripts.
std::string roffName(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// `name` as a whole word of `text`: not the start of a longer option.
bool hasWord(const std::string& text, const std::string& name) {
  // A hit inside a longer name does not end the search. Looking for "--out" in "--output --out",
  // the first hit is followed by "p" and refused, the second one counts. The two ends of the text
  // count as spaces.
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const char before = at == 0 ? ' ' : text[at - 1];
    const char after = at + name.size() < text.size() ? text[at + name.size()] : ' ';
    const auto partOfName = [](char c) {
      // isalnum is undefined for negative values, which a plain char can hold for bytes above 127.
      return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    };
    if (!partOfName(before) && !partOfName(after)) return true;
  }
  return false;
}

// Writes the pages and completions anew into each test's own folder. The base SetUp must come
// first, as it empties and creates dir_, where run also puts the captured output. If writing
// fails, the ASSERT ends SetUp and the test body is not run.
class Docs : public tapestra::testing::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    const CliResult r = run("--write-docs " + dir_.string());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string doc(const std::string& name) { return slurp(dir_ / name); }
};

// Takes --help as the reference: the subcommands come from the top-level help, and each one's
// options from its own help, so a new command or option is covered with no change here. Each name
// is searched for only in the part of a file that belongs to its command, since an option of the
// same name elsewhere would hide a gap.
TEST_F(Docs, EveryOptionOfHelpIsInTheManPageAndBothCompletions) {
  const std::string man = doc("tapestra-cli.1"), bash = doc("tapestra-cli.bash"),
                    zsh = doc("_tapestra-cli");
  const CliResult top = run("--help");
  const std::vector<std::string> commands = helpSection(top.out, "Subcommands:");
  // Without a lower bound, a changed heading would give an empty list and the loops below would
  // pass with nothing checked.
  ASSERT_GE(commands.size(), 7u) << top.out;

  // One command with its slice of each written file; the empty command stands for the program
  // itself.
  struct Part {
    std::string command, man, bash, zsh;
  };
  // The top level has its own arm, "", in the bash script's case statement. These literals,
  // indentation included, must match what the writer prints, or the slice is empty and the checks
  // fail.
  std::vector<Part> parts = {{"", between(man, ".SH OPTIONS", ".SH"),
                              between(bash, "    \"\")\n", "\n      ;;"),
                              between(zsh, "_arguments -C", "&& ret=0")}};
  for (const std::string& c : commands) {
    parts.push_back({c, between(man, ".SS " + roffName(c) + "\n", "\n.S"),
                     between(bash, "    " + c + ")\n", "\n      ;;"),
                     between(zsh, "        " + c + ")\n", ";;")});
    // The subcommand's name must also be offered at the top level: as a word in bash, and in zsh
    // as the start of a quoted 'name:' entry.
    EXPECT_TRUE(hasWord(between(bash, "    \"\")\n", "\n      ;;"), c)) << c;
    EXPECT_NE(zsh.find("'" + c + ":"), std::string::npos) << c;
  }
  for (const Part& p : parts) {
    const std::string help = run(p.command + " --help").out;
    const std::vector<std::string> names = optionNames(help);
    EXPECT_GE(names.size(), 2u) << help;
    for (const std::string& name : names) {
      // The font marks on both sides make this an exact match, so hasWord is needed only for the
      // scripts, where the names stand bare.
      EXPECT_NE(p.man.find("\\fB" + roffName(name) + "\\fR"), std::string::npos)
          << p.command << " " << name;
      EXPECT_TRUE(hasWord(p.bash, name)) << p.command << " " << name;
      EXPECT_TRUE(hasWord(p.zsh, name)) << p.command << " " << name;
    }
    for (const std::string& positional : helpSection(help, "Positionals:")) {
      EXPECT_NE(p.man.find("\\fI" + positional + "\\fR"), std::string::npos)
          << p.command << " " << positional;
    }
  }
}

// The shells' -n reads a script and reports syntax errors without running it. The bash check comes
// first, so it still counts where zsh is absent and the rest is skipped.
TEST_F(Docs, CompletionScriptsAreValidShell) {
  EXPECT_EQ(std::system(("bash -n " + (dir_ / "tapestra-cli.bash").string()).c_str()), 0);
  if (std::system("command -v zsh >/dev/null") != 0) GTEST_SKIP() << "zsh is not installed";
  EXPECT_EQ(std::system(("zsh -n " + (dir_ / "_tapestra-cli").string()).c_str()), 0);
}

// Runs the real completion function in bash, with the variables bash would set for it, and
// compares what lands in COMPREPLY. It works in a subfolder holding one file and one folder, so
// the documents, the script and the captured output in dir_ are not offered as files.
TEST_F(Docs, BashOffersSubcommandsOptionsValuesAndFiles) {
  std::filesystem::create_directories(dir_ / "work/sub");
  std::ofstream(dir_ / "work/art.ans") << "x";
  struct Case {
    std::string words;  // the command line up to the word completed (last, may be '')
    std::set<std::string> offered;
  };
  // The words are pasted into a shell array, so '' becomes an empty last word, as when Tab follows
  // a space. File options offer both art.ans and sub, folder options only sub, and a free number
  // nothing.
  const Case cases[] = {
      {"tapestra-cli gif-d", {"gif-draw"}},
      {"tapestra-cli --v", {"--version"}},
      {"tapestra-cli play --dis", {"--display-bmp"}},
      {"tapestra-cli batch -", {}},  // checked below: every option of batch
      {"tapestra-cli batch --format ''", {"gif", "png"}},
      {"tapestra-cli print --paper L", {"Letter"}},
      {"tapestra-cli play --save ''", {"art.ans", "sub"}},
      {"tapestra-cli play ''", {"art.ans", "sub"}},
      {"tapestra-cli batch --out ''", {"sub"}},
      {"tapestra-cli record art.ans --fps ''", {}},
      {"tapestra-cli batch -j ''", {}},
  };
  for (const Case& c : cases) {
    const std::string script = dir_ / "complete.sh";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before bash reads it. COMP_CWORD is the last index: three words give 2.
    std::ofstream(script) << "cd " << (dir_ / "work").string() << "\nsource "
                          << (dir_ / "tapestra-cli.bash").string() << "\nCOMP_WORDS=(" << c.words
                          << ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_tapestra_cli\n"
                          << "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const auto out = dir_ / "offered";
    ASSERT_EQ(std::system(("bash " + script + " >" + out.string()).c_str()), 0) << c.words;
    std::set<std::string> offered;
    for (const std::string& word : lines(slurp(out))) {
      // With an empty COMPREPLY, printf still prints one blank line; it must be dropped for the
      // cases that expect no offers.
      if (!word.empty()) offered.insert(word);
    }
    if (c.words == "tapestra-cli batch -") {
      // Here each option of batch must be offered, but further words are not refused.
      for (const std::string& name : optionNames(run("batch --help").out))
        EXPECT_EQ(offered.count(name), 1u) << name;
      continue;
    }
    EXPECT_EQ(offered, c.offered) << c.words;
  }
}

// What an option's value is named and checked by decides what the shells offer for it.
TEST_F(Docs, ValueNamesAndChecksDecideWhatIsOffered) {
  // A small app that is only described, never parsed, so the options can share their variables.
  // Its name, "prog", also names the completion function _prog called below.
  CLI::App app("test", "prog");
  std::string text;
  int number = 0;
  bool flag = false;
  app.add_option("FILE", text);
  app.add_option("--out", text)->type_name("OUT.gif");
  app.add_option("--dir", text)->type_name("DIR");
  app.add_option("--existing", text)->check(CLI::ExistingDirectory);
  app.add_option("--ice", text)->check(CLI::IsMember({"on", "off", "auto"}));
  app.add_option("--table", number)
      ->check(CLI::CheckedTransformer(std::map<std::string, int>{{"a", 1}, {"b", 2}}));
  // This check accepts all text and is described just like the type name; the table expects no
  // separate `checks` text for it.
  app.add_option("--columns", text)
      ->type_name("N|auto")
      ->check(CLI::Validator([](std::string&) { return std::string(); }, "N|auto"));
  app.add_option("--font", text)->type_name("NAME|PATH|auto");
  app.add_option("--scale", number)->check(CLI::Range(1, 8));
  app.add_option("--cell", text)->type_name("WxH");
  app.add_flag("--flag", flag);
  struct Case {
    std::string name;
    Completion completion;
    std::vector<std::string> words;
    // True when the words are the only values taken, as for --ice; --columns offers "auto" but
    // takes a number too, so it is not closed.
    bool closed;
    std::string checks;
  };
  const Case cases[] = {
      {"FILE", Completion::Files, {}, false, ""},
      {"--out", Completion::Files, {}, false, ""},
      {"--dir", Completion::Folders, {}, false, ""},
      {"--existing", Completion::Folders, {}, false, "an existing folder"},
      {"--ice", Completion::Words, {"on", "off", "auto"}, true, ""},
      {"--table", Completion::Words, {"a", "b"}, true, ""},
      {"--columns", Completion::Words, {"auto"}, false, ""},
      {"--font", Completion::Files, {"auto"}, false, ""},
      {"--scale", Completion::None, {}, false, "INT in [1 - 8]"},
      {"--cell", Completion::None, {}, false, ""},
      {"--flag", Completion::None, {}, false, ""},
  };
  const auto program = tapestra::cli::describe(app);
  for (const Case& c : cases) {
    // Found by the last name, so the order of the options does not matter.
    const auto doc = std::find_if(program.options.begin(), program.options.end(),
                                  [&](const OptionDoc& d) { return d.names.back() == c.name; });
    ASSERT_NE(doc, program.options.end()) << c.name;
    EXPECT_EQ(doc->completion, c.completion) << c.name;
    EXPECT_EQ(doc->words, c.words) << c.name;
    EXPECT_EQ(doc->closed, c.closed) << c.name;
    EXPECT_EQ(doc->checks, c.checks) << c.name;
  }

  // bash offers the words and the file names together.
  std::filesystem::create_directories(dir_ / "work");
  std::ofstream(dir_ / "work/art.ans") << "x";
  std::ofstream(dir_ / "prog.bash") << tapestra::cli::bashCompletion(program);
  const std::string script = dir_ / "complete.sh";
  // The "a" typed so far fits both the fixed word "auto" and the file art.ans; sort makes the
  // order of the two lines certain.
  std::ofstream(script) << "cd " << (dir_ / "work").string() << "\nsource "
                        << (dir_ / "prog.bash").string()
                        << "\nCOMP_WORDS=(prog --font a); COMP_CWORD=2; _prog\n"
                        << "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
  const auto out = dir_ / "offered";
  ASSERT_EQ(std::system(("bash " + script + " >" + out.string()).c_str()), 0);
  EXPECT_EQ(slurp(out), "art.ans\nauto\n");
  if (std::system("command -v zsh >/dev/null") == 0) {
    std::ofstream(dir_ / "_prog") << tapestra::cli::zshCompletion(program);
    EXPECT_EQ(std::system(("zsh -n " + (dir_ / "_prog").string()).c_str()), 0);
  }
}

// The whole output is compared, so an extra line would fail; the manual page need only contain the
// version.
TEST_F(Docs, VersionIsTheBuildsOne) {
  const CliResult r = run("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("tapestra-cli ") + tapestra::kVersion + "\n");
  EXPECT_NE(doc("tapestra-cli.1").find(std::string(tapestra::kVersion)), std::string::npos);
}

#ifdef TAPESTRA_WINDOW
// The window answers --help and --version before it needs a display, and its page lists what
// its --help prints.
TEST_F(Docs, WindowVersionHelpAndManPage) {
  // Both display variables are removed, so a window that connected first would fail here. Error
  // output joins the same file, so the exact match on --version also rules out stray messages.
  const auto window = [&](const std::string& args) {
    const auto out = dir_ / "window.out";
    const int rc =
        std::system(("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(TAPESTRA_WINDOW) + " " +
                     args + " >" + out.string() + " 2>&1")
                        .c_str());
    return std::make_pair(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out));
  };
  const auto [versionStatus, version] = window("--version");
  EXPECT_EQ(versionStatus, 0);
  EXPECT_EQ(version, std::string("tapestra ") + tapestra::kVersion + "\n");
  const auto [helpStatus, help] = window("--help");
  EXPECT_EQ(helpStatus, 0);
  const std::string man = doc("tapestra.1");
  const std::vector<std::string> names = optionNames(help);
  EXPECT_GE(names.size(), 3u) << help;
  for (const std::string& name : names) {
    EXPECT_NE(man.find("\\fB" + roffName(name) + "\\fR"), std::string::npos) << name;
  }
  EXPECT_EQ(man.find("grab"), std::string::npos);  // the screenshot script's options stay hidden
}
#endif

}  // namespace
