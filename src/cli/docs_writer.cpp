/*
 * Turns a CLI11 parser into a manual page and into completion scripts for bash and zsh. describe()
 * reads the parser into a ProgramDoc of plain strings and flags; manPage(), bashCompletion() and
 * zshCompletion() then build their text from that record without touching the parser again. What
 * may be offered for a value is settled in describeOption(), so the two scripts work from the same
 * words. Each output language has its own quoting helpers, and they are not interchangeable.
 */
#include "cli/docs_writer.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace tapestra::cli {

namespace {

// An empty text gives no parts at all, which is why describeOption() tests parts.empty() before
// taking the front. Empty pieces in the middle are kept and one after a last separator is dropped:
// "a,,b," gives "a", "" and "b".
std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, at)) parts.push_back(part);
  return parts;
}

std::string join(const std::vector<std::string>& parts, const std::string& between) {
  std::string out;
  // The separator goes in once `out` holds something, so empty parts at the front add none.
  for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

// What a value's name says it is: numbers, sizes and patterns get nothing, a folder folders,
// and any other name (FILE, OUT.gif, BASE, NAME|PATH, TEXT) files.
Completion completionOf(const std::string& type) {
  static const std::set<std::string> kNoFiles = {"INT", "UINT", "FLOAT", "NUMBER", "N",      "S",
                                                 "X",   "Y",    "WxH",   "GLOB",   "BOOLEAN"};
  // Whole names are compared here, so "N" offers nothing while "NAME" falls through to files.
  // "DIR" is looked for anywhere in the name, so "OUTDIR" counts as a folder.
  if (kNoFiles.count(type) != 0) return Completion::None;
  if (type.find("DIR") != std::string::npos) return Completion::Folders;
  return Completion::Files;
}

OptionDoc describeOption(const CLI::Option& o) {
  OptionDoc d;
  // An option with both a positional name and dashed ones is documented as a dashed option, since
  // nonpositional() is true as soon as there is a short or long name.
  d.positional = !o.nonpositional();
  if (d.positional) {
    d.names.push_back(o.get_name(true));
  } else {
    for (const std::string& s : o.get_snames()) d.names.push_back("-" + s);
    for (const std::string& l : o.get_lnames()) d.names.push_back("--" + l);
  }
  d.description = o.get_description();
  d.required = o.get_required();
  d.fallback = o.get_default_str();
  for (const CLI::Option* other : o.get_excludes()) d.excludes.push_back(other->get_name());
  // CLI11 keeps the excluded options in a set ordered by pointer, so without sorting the names
  // could change places from one run to the next.
  std::sort(d.excludes.begin(), d.excludes.end());
  // A flag leaves here with `value` empty, and the writers rely on that: it gets no value on the
  // man page, no branch on $prev in bash and no "+" or "=" in zsh.
  if (o.get_expected_max() == 0) return d;  // a flag

  d.repeats = o.get_items_expected_max() > 1;
  // "TYPE" followed by the text of each check: "INT:INT in [1 - 50]", "TEXT:{gif,png}".
  std::vector<std::string> parts = split(o.get_type_name(), ':');
  const std::string type = parts.empty() ? std::string("TEXT") : parts.front();
  std::vector<std::string> checks;
  std::string existing;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& c = parts[i];
    // "{gif,png}" (CLI::IsMember), "value in {a->1,b->2} OR {1,2}" (CLI::CheckedTransformer).
    const auto open = c.find('{'), close = c.find('}');
    // In "value in {a->1,b->2} OR {1,2}" the first pair of braces holds "a->1,b->2", so the words
    // become "a" and "b" and the numbers after OR are left out. A word without an arrow stays
    // whole, because find() then returns npos and substr() takes everything.
    if (open != std::string::npos && close != std::string::npos && open < close) {
      d.words = split(c.substr(open + 1, close - open - 1), ',');
      // A transformer's table reads "{name->value,...}": the names are what is typed.
      for (std::string& w : d.words) w = w.substr(0, w.find("->"));
    } else if (c == "FILE" || c == "DIR") {  // CLI::ExistingFile, CLI::ExistingDirectory
      // The check is also remembered in `existing`, because it decides later between files and
      // folders whatever the value is called.
      checks.push_back(c == "FILE" ? "an existing file" : "an existing folder");
      existing = c;
    } else if (c != type) {  // a check described by the value's name says nothing more
      checks.push_back(c);
    }
  }
  d.checks = join(checks, "; ");
  d.closed = !d.words.empty();
  // Under the plain type TEXT the words "gif" and "png" make the value "gif|png"; a more telling
  // type name is kept, and the words then appear in the "One of:" sentence.
  d.value = d.closed && type == "TEXT" ? join(d.words, "|") : type;
  if (d.closed) {
    d.completion = Completion::Words;
    return d;
  }
  // A name of alternatives ("N|auto", "NAME|PATH|auto"): the words without capitals are values
  // to offer, the others placeholders that decide what else is offered.
  std::vector<std::string> placeholders;
  for (const std::string& alternative : split(type, '|')) {
    // Digits and signs have no capitals either, so in "0|N" the "0" is a word to offer and N a
    // placeholder.
    const bool literal = std::none_of(alternative.begin(), alternative.end(),
                                      [](unsigned char ch) { return std::isupper(ch); });
    (literal ? d.words : placeholders).push_back(alternative);
  }
  // The existence check replaces the placeholders but leaves the literal words, which are still
  // offered beside the files or folders.
  if (!existing.empty()) placeholders = {existing};
  for (const std::string& p : placeholders) {
    const Completion c = completionOf(p);
    // Files win over folders, and folders over nothing, in whatever order they come: "DIR|FILE"
    // goes from Folders to Files, and "FILE|N" stays at Files because None cannot replace it.
    if (c == Completion::Files || d.completion == Completion::None) d.completion = c;
  }
  // "N|auto" ends up here: N offers nothing, so "auto" alone is completed. For "NAME|PATH|auto"
  // the result is already Files, with "auto" as an extra word.
  if (d.completion == Completion::None && !d.words.empty()) d.completion = Completion::Words;
  return d;
}

void addOptions(const CLI::App& app, std::vector<OptionDoc>& docs) {
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_group().empty()) continue;  // hidden
    docs.push_back(describeOption(*o));
  }
  // Option groups are unnamed subcommands whose options --help shows as the command's own.
  for (const CLI::App* group :
       app.get_subcommands([](const CLI::App* sub) { return sub->get_name().empty(); })) {
    // Options of a group come after the parent's own, and groups inside groups are followed the
    // same way.
    addOptions(*group, docs);
  }
}

std::vector<OptionDoc> describeOptions(const CLI::App& app) {
  std::vector<OptionDoc> docs;
  addOptions(app, docs);
  // The partition must be stable: the order among positionals is the order they are typed in, and
  // both the synopsis and the position numbers in zshSpecs() follow it.
  std::stable_partition(docs.begin(), docs.end(), [](const OptionDoc& d) { return d.positional; });
  return docs;
}

std::string identifier(const std::string& name) {
  std::string id = name;
  for (char& c : id) {
    // "tapestra-cli" becomes "tapestra_cli", for use inside the bash function names. The cast is
    // needed because isalnum() is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return id;
}

// --- roff ----------------------------------------------------------------------------------

// An option's name with its dashes as minus signs, so that it can be copied from the page.
std::string roffName(const std::string& name) {
  std::string out;
  for (char c : name) {
    // "--jobs" becomes "\-\-jobs". A backslash is written as "\e", which prints one, since a bare
    // one would start a roff escape.
    out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
  }
  return out;
}

std::string roffSynopsis(const std::string& program, const std::string& command,
                         const std::vector<OptionDoc>& options) {
  std::string s = ".B " + roffName(program) + (command.empty() ? "" : " " + roffName(command));
  s += "\n";
  bool anyOption = false;
  for (const OptionDoc& o : options) {
    if (!o.positional) {
      anyOption = true;
      continue;
    }
    const std::string name = roffText(o.names.front()) + (o.repeats ? " ..." : "");
    // A required FILE gives ".I FILE"; an optional, repeating one gives ".RI [ "FILE ..." ]",
    // where .RI alternates roman and italic. The quotes keep "FILE ..." one argument, so that the
    // closing bracket stays roman.
    s += o.required ? ".I " + name + "\n" : ".RI [ \"" + name + "\" ]\n";
  }
  if (anyOption) s += ".RI [ OPTIONS ]\n";
  return s;
}

std::string roffOption(const OptionDoc& o) {
  std::string s = ".TP\n";
  if (o.positional) {
    s += "\\fI" + roffText(o.names.front()) + "\\fR";
  } else {
    std::vector<std::string> names;
    for (const std::string& n : o.names) names.push_back("\\fB" + roffName(n) + "\\fR");
    s += join(names, ", ");
    if (!o.value.empty()) s += " \\fI" + roffText(o.value) + "\\fR";
  }
  s += "\n";
  std::string text = o.description;
  const auto sentence = [&](const std::string& add) {
    // The full stop is added just before another sentence follows: "the GIF file" with "Required."
    // becomes "the GIF file. Required.", while a description with nothing to add keeps its own
    // ending.
    if (!text.empty() && text.back() != '.') text += ".";
    text += (text.empty() ? "" : " ") + add;
  };
  if (o.required) sentence("Required.");
  if (o.closed) sentence("One of: " + join(o.words, ", ") + ".");
  if (!o.checks.empty()) sentence("Takes " + o.checks + ".");
  if (!o.fallback.empty()) sentence("Default: " + o.fallback + ".");
  if (!o.excludes.empty()) sentence("Not together with " + join(o.excludes, ", ") + ".");
  if (o.repeats && !o.positional) sentence("May be given more than once.");
  if (o.repeats && o.positional) sentence("One or more.");
  if (text.empty()) text = " ";
  // Names in the running text become minus signs too, for copying.
  std::string out;
  // roffText() has to run before the minus signs are put in, or it would turn their new
  // backslashes into "\e".
  const std::string safe = roffText(text);
  for (std::size_t i = 0; i < safe.size(); ++i) {
    // The test looks back in `safe`, not in `out`, so both dashes of " --size" are found, while
    // the hyphen in "24-bit" follows a digit and stays a hyphen.
    const bool optionStart = safe[i] == '-' && (i == 0 || safe[i - 1] == ' ' || safe[i - 1] == '-');
    out += optionStart ? std::string("\\-") : std::string(1, safe[i]);
  }
  return s + out + "\n";
}

// --- bash ----------------------------------------------------------------------------------

// Words inside a double-quoted bash string.
std::string bashQuoted(const std::vector<std::string>& words) {
  std::string out;
  for (char c : join(words, " ")) {
    // These four characters keep a meaning inside double quotes in bash. The words become one
    // string, which the reply function hands to compgen -W to be split again.
    if (c == '"' || c == '$' || c == '`' || c == '\\') out += '\\';
    out += c;
  }
  return "\"" + out + "\"";
}

std::string bashReply(const OptionDoc& o) {
  // The replies carry the placeholder @ID@, which bashCompletion() fills in at the end. For files
  // and folders the words go along as well, as an empty string when there are none.
  switch (o.completion) {
    case Completion::Words:
      return "_@ID@_reply words " + bashQuoted(o.words);
    case Completion::Files:
      return "_@ID@_reply files " + bashQuoted(o.words);
    case Completion::Folders:
      return "_@ID@_reply folders " + bashQuoted(o.words);
    case Completion::None:
      break;
  }
  // The colon is bash's command that does nothing; it keeps the branch valid when there is nothing
  // to offer.
  return ":";
}

// Writes the body of one branch of `case $command`. The word before the cursor is tried first:
// after an option that takes a value, that value is completed and the function returns. Otherwise
// a word starting with a dash gets the option names, and any other word gets `others`.
std::string bashCase(const std::vector<OptionDoc>& options, const std::vector<std::string>& extra) {
  std::string s;
  std::vector<std::string> names;
  std::string values;
  const OptionDoc* firstPositional = nullptr;
  for (const OptionDoc& o : options) {
    if (o.positional) {
      if (!firstPositional) firstPositional = &o;
      continue;
    }
    names.insert(names.end(), o.names.begin(), o.names.end());
    if (!o.value.empty())
      values += "        " + join(o.names, "|") + ") " + bashReply(o) + "; return ;;\n";
  }
  if (!values.empty()) s += "      case $prev in\n" + values + "      esac\n";
  std::string others;
  // Subcommand names in `extra` come before the positionals. Without either, the option names are
  // offered even when no dash has been typed.
  if (!extra.empty()) {
    others = "_@ID@_reply words " + bashQuoted(extra);
  } else if (firstPositional && firstPositional->completion != Completion::None) {
    others = bashReply(*firstPositional);
  } else if (!firstPositional) {
    others = "_@ID@_reply words " + bashQuoted(names);
  } else {
    others = ":";
  }
  s += "      if [[ $cur == -* ]]; then\n        _@ID@_reply words " + bashQuoted(names) +
       "\n      else\n        " + others + "\n      fi\n";
  return s;
}

// --- zsh -----------------------------------------------------------------------------------

// Text inside a single-quoted zsh word.
std::string zshQuoted(const std::string& text) {
  std::string out;
  // A single quote cannot be escaped inside single quotes, so the word is closed, a quote added
  // and the word reopened: "it's" becomes "it'\''s". The outer quotes are left to the caller.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out;
}

std::string zshExplanation(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Brackets would end the "[...]" around the explanation. They are escaped before zshQuoted()
    // runs; the other way round, the backslashes that it adds would be doubled.
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return zshQuoted(out);
}

std::string zshAction(const OptionDoc& o) {
  std::string message = o.positional || o.value.empty() ? o.names.front() : o.value;
  // A colon separates the message from the action in an _arguments spec, so one inside the message
  // would cut it short.
  std::replace(message.begin(), message.end(), ':', ' ');
  std::vector<std::string> words;
  for (const std::string& w : o.words) {
    std::string escaped;
    for (char c : w) {
      if (c == ' ' || c == '(' || c == ')' || c == ':' || c == '\\') escaped += '\\';
      escaped += c;
    }
    words.push_back(escaped);
  }
  const std::string values = "(" + join(words, " ") + ")";
  // A single space as the action makes _arguments show the message and offer no matches.
  std::string action = " ";
  if (o.completion == Completion::Words) {
    action = values;
  } else if (o.completion != Completion::None) {
    // With the word "auto" and files, the action becomes "{compadd -- auto; _files}", so both are
    // offered together.
    action = o.completion == Completion::Files ? "_files" : "_files -/";
    // The words and the names together.
    if (!words.empty()) action = "{compadd -- " + join(words, " ") + "; " + action + "}";
  }
  return ":" + zshQuoted(message) + ":" + zshQuoted(action);
}

std::vector<std::string> zshSpecs(const std::vector<OptionDoc>& options) {
  std::vector<std::string> entries;
  int position = 0;
  for (const OptionDoc& o : options) {
    if (o.positional) {
      // A repeating positional takes "*", which stands for the remaining arguments, and uses up no
      // number; the others are numbered from 1.
      const std::string where = o.repeats ? "*" : std::to_string(++position);
      entries.push_back("'" + where + zshAction(o) + "'");
      continue;
    }
    const bool help = std::find(o.names.begin(), o.names.end(), "--help") != o.names.end() ||
                      std::find(o.names.begin(), o.names.end(), "--version") != o.names.end();
    // "(- *)" tells _arguments that after --help or --version no other option or argument is to be
    // offered.
    std::vector<std::string> excluded = help ? std::vector<std::string>{"-", "*"} : o.excludes;
    // An option that may not repeat excludes its own names, so that after -j neither -j nor --jobs
    // is offered again.
    if (!help && !o.repeats) excluded.insert(excluded.end(), o.names.begin(), o.names.end());
    std::string entry = excluded.empty() ? "" : "'(" + join(excluded, " ") + ")'";
    if (o.repeats) entry += "'*'";
    std::vector<std::string> names;
    for (const std::string& n : o.names) {
      // "+" lets the value of a two-character name follow directly or as the next word; "=" lets a
      // long name take it after an equals sign or as the next word.
      names.push_back(o.value.empty() ? n : n + (n.size() == 2 ? "+" : "="));
    }
    // Several names go into unquoted braces, which zsh expands into one spec per name: '(-j
    // --jobs)'{-j+,--jobs=}'[...]'. A single name is written bare, since braces around one item
    // are not expanded.
    entry += names.size() == 1 ? names.front() : "{" + join(names, ",") + "}";
    entry += "'[" + zshExplanation(o.description) + "]";
    if (!o.value.empty()) entry += zshAction(o);
    entry += "'";
    entries.push_back(entry);
  }
  return entries;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again. `from` must not be empty: it would match at every position and the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string roffText(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // A dot or single quote at the start of a line would make roff read it as a request. "\&"
    // prints nothing but moves it off the first column: ".gif files" becomes "\&.gif files". The
    // start of `text` is treated as a line start too.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

ProgramDoc describe(const CLI::App& app) {
  ProgramDoc p;
  p.name = app.get_name();
  p.description = app.get_description();
  p.footer = app.get_footer();
  p.options = describeOptions(app);
  // The filter that accepts everything is needed: without one, get_subcommands() returns the
  // subcommands met while parsing, not those defined.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name().empty() || sub->get_group().empty()) continue;  // groups, hidden ones
    // One level of named commands is read; describeOptions() goes down into a command's unnamed
    // groups but not into named subcommands.
    p.commands.push_back({sub->get_name(), sub->get_description(), describeOptions(*sub)});
  }
  return p;
}

std::string manPage(const ProgramDoc& program, const ManPage& page) {
  std::string title = program.name;
  std::transform(title.begin(), title.end(), title.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  std::string s = ".\\\" Written by the build from the program's own options.\n";
  s += ".TH " + roffName(title) + " 1 \"\" \"" + roffName(program.name + " " + page.version) +
       "\" \"User Commands\"\n";
  s += ".SH NAME\n" + roffName(program.name) + " \\- " + roffText(page.summary) + "\n";
  s += ".SH SYNOPSIS\n";
  if (program.commands.empty()) {
    s += roffSynopsis(program.name, "", program.options);
  } else {
    for (const CommandDoc& c : program.commands) {
      s += roffSynopsis(program.name, c.name, c.options) + ".br\n";
    }
    // The program's own form comes after those of its commands, and the .br after each of them
    // keeps the forms on separate lines.
    s += roffSynopsis(program.name, "", program.options);
  }
  s += ".SH DESCRIPTION\n" + roffText(program.description) + "\n";
  if (!program.footer.empty()) s += ".PP\n" + roffText(program.footer) + "\n";
  s += ".SH OPTIONS\n";
  for (const OptionDoc& o : program.options) s += roffOption(o);
  if (!program.commands.empty()) {
    s += ".SH COMMANDS\n";
    for (const CommandDoc& c : program.commands) {
      s += ".SS " + roffName(c.name) + "\n" + roffText(c.description) + "\n";
      for (const OptionDoc& o : c.options) s += roffOption(o);
    }
  }
  // Headings and texts go in as roff without roffText(), so whoever fills `sections` has to escape
  // them.
  for (const auto& [heading, text] : page.sections) s += ".SH " + heading + "\n" + text + "\n";
  return s;
}

std::string bashCompletion(const ProgramDoc& program) {
  std::string s = "# bash completion for " + program.name +
                  ", written by the build from the program's own options.\n\n";
  // The reply function reads `cur` from its caller, which works because bash locals are visible in
  // called functions. mapfile takes one match per line, so a file name with spaces stays one
  // match.
  s += "_@ID@_reply() {\n"
       "  case $1 in\n"
       "    words) mapfile -t COMPREPLY < <(compgen -W \"$2\" -- \"$cur\") ;;\n"
       "    files) compopt -o filenames 2>/dev/null\n"
       "      mapfile -t COMPREPLY < <(compgen -W \"$2\" -- \"$cur\"; compgen -f -- \"$cur\") ;;\n"
       "    folders) compopt -o filenames 2>/dev/null\n"
       "      mapfile -t COMPREPLY < <(compgen -W \"$2\" -- \"$cur\"; compgen -d -- \"$cur\") ;;\n"
       "  esac\n"
       "}\n\n";
  s += "_@ID@() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} command=\"\" i\n"
       "  COMPREPLY=()\n";
  std::vector<std::string> names;
  for (const CommandDoc& c : program.commands) names.push_back(c.name);
  if (!program.commands.empty()) {
    // The first word that is no option names the subcommand: the program's own options take no
    // values.
    s += "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    if [[ ${COMP_WORDS[i]} != -* ]]; then\n"
         "      command=${COMP_WORDS[i]}\n"
         "      break\n"
         "    fi\n"
         "  done\n";
  }
  // `command` stays empty until a subcommand has been typed in full and left behind, since the
  // loop stops before the word at the cursor. A word that names no command matches no branch and
  // leaves COMPREPLY empty.
  s += "  case $command in\n";
  s += "    \"\")\n" + bashCase(program.options, names) + "      ;;\n";
  for (const CommandDoc& c : program.commands) {
    s += "    " + c.name + ")\n" + bashCase(c.options, {}) + "      ;;\n";
  }
  s += "  esac\n}\n\ncomplete -F _@ID@ " + program.name + "\n";
  // The placeholders are filled once the whole script stands. The complete line above keeps the
  // program's real name, since that is what the user types.
  return replaceAll(replaceAll(s, "_@ID@", "_" + identifier(program.name)), "@ID@",
                    identifier(program.name));
}

std::string zshCompletion(const ProgramDoc& program) {
  const std::string fn = "_" + program.name;
  std::string s = "#compdef " + program.name + "\n# zsh completion for " + program.name +
                  ", written by the build from the program's own options.\n\n";
  s += fn + "() {\n  local curcontext=$curcontext state line ret=1\n  typeset -A opt_args\n";
  std::vector<std::string> top = zshSpecs(program.options);
  if (!program.commands.empty()) {
    // The first argument is handled in the state `command`, the rest in `argument`. The double
    // colon in "*::" narrows $words to the arguments from the subcommand on, so $words[1] is its
    // name below and the inner _arguments sees the subcommand as its own command line.
    top.push_back("'1: :->command'");
    top.push_back("'*:: :->argument'");
  }
  s += "  _arguments -C \\\n    " + join(top, " \\\n    ") + " && ret=0\n";
  if (!program.commands.empty()) {
    s += "  case $state in\n    command)\n      local -a commands\n      commands=(\n";
    for (const CommandDoc& c : program.commands) {
      s += "        '" + zshQuoted(c.name) + ":" + zshQuoted(c.description) + "'\n";
    }
    s += "      )\n      _describe -t commands '" + zshQuoted(program.name) +
         " command' commands && ret=0\n      ;;\n";
    // The last two fields of the context are replaced by the program and subcommand, so that
    // styles can be set for each subcommand.
    s += "    argument)\n      curcontext=${curcontext%:*:*}:" + program.name +
         "-$words[1]:\n      case $words[1] in\n";
    for (const CommandDoc& c : program.commands) {
      s += "        " + c.name + ")\n          _arguments \\\n            " +
           join(zshSpecs(c.options), " \\\n            ") + " && ret=0\n          ;;\n";
    }
    s += "      esac\n      ;;\n  esac\n";
  }
  // `ret` starts at 1 and becomes 0 once a step has added matches, which tells zsh whether
  // completion succeeded. The call at the end is for autoloading: the first use runs the file's
  // text, which defines the function and must then also complete.
  s += "  return ret\n}\n\n" + fn + " \"$@\"\n";
  return s;
}

}  // namespace tapestra::cli
