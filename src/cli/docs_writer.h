#pragma once
// Manual pages and shell completions written from a CLI11 parser itself, so that they list
// exactly the subcommands, options and values that --help prints.

#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace tapestra::cli {

// What a shell may offer for a value.
enum class Completion { None, Words, Files, Folders };

struct OptionDoc {
  std::vector<std::string> names;  // "-j", "--jobs"; the name alone for a positional
  std::string value;               // the value's name as --help shows it; empty for a flag
  std::vector<std::string> words;  // values to offer: all it takes when `closed`
  bool closed = false;
  Completion completion = Completion::None;   // Files and Folders offer the words too
  std::string description, checks, fallback;  // checks: the validators' texts ("INT in [1 - 50]")
  std::vector<std::string> excludes;
  bool positional = false, required = false, repeats = false;
};

struct CommandDoc {
  std::string name, description;
  std::vector<OptionDoc> options;  // positionals first, in order; hidden ones left out
};

// The program's own options and its subcommands, read from a parser with all of them added.
struct ProgramDoc {
  std::string name, description, footer;
  std::vector<OptionDoc> options;
  std::vector<CommandDoc> commands;
};

ProgramDoc describe(const CLI::App& app);

// A manual page in section 1: NAME, SYNOPSIS, DESCRIPTION, OPTIONS, COMMANDS (one subsection
// each), then `sections` (title and roff text) as given.
struct ManPage {
  std::string version, summary;
  std::vector<std::pair<std::string, std::string>> sections;
};
std::string manPage(const ProgramDoc& program, const ManPage& page);

std::string bashCompletion(const ProgramDoc& program);
std::string zshCompletion(const ProgramDoc& program);

// Text made safe for roff: backslashes, and leading dots and quotes of a line.
std::string roffText(const std::string& text);

}  // namespace tapestra::cli

namespace tapestra::cli {

// Writes into `folder` the manual pages tapestra.1 and tapestra-cli.1 and the completions
// tapestra-cli.bash and _tapestra-cli (zsh) for `cli`, the parser with every subcommand added.
// Returns the exit status, the reason on stderr when a file cannot be written.
int writeDocFiles(const CLI::App& cli, const std::string& folder);

}  // namespace tapestra::cli
