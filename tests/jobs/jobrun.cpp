// xal_jobrun: runs one job case (a deck and its expect.txt) and checks the
// results. The format of expect.txt is described in README.md beside this
// file.
//
//   xal_jobrun --exe XALv33 --case DIR --work DIR [--source DIR] [--keep]
//              [--write-golden]
//   xal_jobrun --hash FILE        prints the deck hash for "deck-hash"
//
// Exit status: 0 all checks passed, 1 a check failed, 2 the case itself is
// malformed or the job could not be started.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/jobs/golden.h"
#include "tests/support/childproc.h"

// The caller's environment, which run_job copies and adjusts for the job.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using golden::to_number;

constexpr const char* kHost = "xalhost";  // COMPUTERNAME given to every job
// Set before the case's own env lines are applied, so a case can choose another seed or unset it.
constexpr const char* kSeed = "12345";    // XAL_SEED default

// ------------------------------------------------------------ helpers

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

// Quotes a text for a message. Only the quote character is escaped; a backslash stays single, so a
// regex such as \d is shown as it was written.
std::string qt(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Twelve significant digits, so that a small difference between two long energies still shows in a
// message, without the noise of the last binary digits.
std::string fmtnum(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}

// 64-bit FNV-1a: xor the byte first, then multiply, with the product wrapping modulo 2^64. The
// bytes are taken as unsigned, since a negative char would flip the upper bits of the hash as
// well. Both the deck-hash values in expect.txt and the $KEY names depend on the exact result.
std::uint64_t fnv1a(const std::string& data) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Always 16 lower-case digits with leading zeros. The deck-hash check compares this as a string,
// so the value in expect.txt must have the same form.
std::string hex64(std::uint64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// nullopt means the file could not be opened; an empty file gives an empty string, and callers
// tell the two apart. Binary mode keeps every byte, which the hash and the unchanged check need.
std::optional<std::string> slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A final line without a newline still counts, while a newline at the end adds no empty line:
// "a\n\nb" gives three lines and "a\n" gives one. One carriage return is taken off each line end,
// so files with CRLF read the same.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  for (auto& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return lines;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // An empty search text would be found at every position and the loop would not end.
  if (from.empty()) return s;
  std::size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    // Continues behind the inserted text, so a replacement that contains the search text is not
    // replaced again.
    p += to.size();
  }
  return s;
}

// ------------------------------------------------------------ expect.txt

struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into blank-separated tokens; "..." quotes may stand
// anywhere in a token (key="a b" is one token). Inside quotes \" is a quote
// and \\ a backslash; any other backslash stays as written (regex \d).
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& err) {
  // Fills out afresh on each call. When it returns false, err holds the reason and out may hold
  // the tokens before the bad one. An empty pair of quotes still makes a token, with empty text.
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    Token t;
    // A token ends only at a blank outside quotes, so key="a b"c becomes the single text key=a bc.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        t.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          char c = line[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          // The escaped character is taken here and the backslash dropped; a lone backslash falls
          // through and is added as it is.
          if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) c = line[i++];
          t.text += c;
        }
        if (!closed) {
          err = "unclosed quote";
          return false;
        }
      } else {
        t.text += line[i++];
      }
    }
    out.push_back(t);
  }
  return true;
}

// The check to make. parse_expect sets the kind from the directive and Checker::run switches on
// it, so a new kind needs a branch in both, and a word in kind_word if it shares the text-matching
// code.
enum class Kind {
  Exit,
  Contains,
  Line,
  Regex,
  Quoted,
  Lacks,
  LacksLine,
  LacksRegex,
  Count,
  Block,
  Exists,
  Missing,
  OnlyFiles,
  Number,
  Golden,
  DeckHash,
  Unchanged
};

// One line of a block check: text compared whole when regex is false, else a pattern that must
// match the whole line.
struct BlockLine {
  bool regex;
  std::string text;
};

// One struct serves all kinds of check, and each directive fills just the fields it uses. The kind
// has no default, so every branch of parse_expect that reaches the final push_back has to set it.
struct Check {
  Kind kind;
  int lineno = 0;
  std::string file;   // file key
  std::string text;   // text, regex, golden path or hash
  int count = 0;      // exit status, count
  std::vector<BlockLine> block;
  std::vector<std::string> names;  // only-files
  // number
  std::string label, find, re, from, occurrence = "first";
  // Which blank-separated word after the find text is the number, counted from 1; not used with a
  // regex.
  int field = 1;
  // The tolerance serves both number and quoted checks; its default of 0 asks for an exact match.
  double value = 0, tol = 0;
};

// A deck of the case folder run before the case's deck, in the same folder
// and under the case's name (as a chemist runs job after job there). With
// `signal` it is sent that signal once its output holds `when`.
struct EarlierDeck {
  std::string file;
  std::optional<int> exit;  // the status it must end with, any when unset
  // 0 for no signal; parse_expect makes sure that a signal and its text come together.
  int signal = 0;
  std::string when;
  int lineno = 0;
};

// All that expect.txt says about a case. main sets the name and the folder, parse_expect fills in
// the rest, and after that it is read only: run_job and Checker take it by const reference.
struct Case {
  std::string name;
  fs::path dir;
  std::vector<std::string> labels;
  int timeout = 120;
  std::vector<std::string> args;
  // Applied in file order on top of the job's standard variables, so a later line for the same
  // name wins.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // nullopt: unset
  std::vector<std::string> masks;
  double golden_tol = 0;                          // decimals in golden files
  std::vector<golden::LineTolerance> line_tols;  // lines a regex finds
  bool have_golden_tol = false;
  std::vector<std::string> folders;  // made in the run folder before the job
  std::string deck;                  // the deck's path ($SRC...) when not <name>.inp of the case
  std::string deck_arg;              // the deck argument when not <name>.inp (a missing name, a folder)
  long long fsize_kib = -1;          // file-size limit of the job (ulimit -f), -1 for none
  std::vector<EarlierDeck> before;   // decks run first in the run folder, in order
  std::vector<Check> checks;
};

// Reads expect.txt line by line into c. Directives that set up the job store their values and
// continue; those that check something fill a Check, which is added at the bottom of the loop, so
// checks run in file order. The first error ends the parse with its line in err and leaves c
// partly filled, which main treats as a malformed case.
bool parse_expect(const fs::path& path, Case& c, std::string& err) {
  auto text = slurp(path);
  if (!text) {
    err = "cannot read " + path.string();
    return false;
  }
  const auto lines = split_lines(*text);
  bool have_exit = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // Taken before a block directive moves n on, so an error inside a block is reported at the
    // line of its "block" word.
    const int lineno = int(n) + 1;
    auto fail = [&](const std::string& what) {
      err = path.filename().string() + " line " + std::to_string(lineno) + ": " + what;
      return false;
    };
    std::string line = lines[n];
    std::size_t first = line.find_first_not_of(" \t");
    // Only a # that comes first makes a comment; further on in a line it is part of a token.
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<Token> tok;
    std::string terr;
    if (!tokenize(line, tok, terr)) return fail(terr);
    // There is at least one token, as the line was just found to hold something other than blanks.
    const std::string d = tok[0].text;
    // True when the directive has exactly k arguments.
    auto need = [&](std::size_t k) { return tok.size() == k + 1; };
    Check ck;
    ck.lineno = lineno;
    if (d == "labels") {
      for (std::size_t k = 1; k < tok.size(); ++k) c.labels.push_back(tok[k].text);
      continue;
    } else if (d == "timeout") {
      if (!need(1)) return fail("timeout SECONDS");
      c.timeout = std::atoi(tok[1].text.c_str());
      // Also catches a word that is not a number, for which atoi gives 0.
      if (c.timeout <= 0) return fail("timeout must be positive");
      continue;
    } else if (d == "args") {
      for (std::size_t k = 1; k < tok.size(); ++k) c.args.push_back(tok[k].text);
      continue;
    } else if (d == "env") {
      if (!need(1)) return fail("env NAME=VALUE or env -NAME");
      const std::string& e = tok[1].text;
      if (!e.empty() && e[0] == '-') {
        c.env.emplace_back(e.substr(1), std::nullopt);
      } else {
        // Splits at the first "=", so a value may hold more of them: A=b=c sets A to "b=c". An
        // empty value is allowed and differs from unsetting the variable.
        const auto eq = e.find('=');
        if (eq == std::string::npos || eq == 0) return fail("env NAME=VALUE or env -NAME");
        c.env.emplace_back(e.substr(0, eq), e.substr(eq + 1));
      }
      continue;
    } else if (d == "folder") {
      if (!need(1)) return fail("folder NAME");
      c.folders.push_back(tok[1].text);
      continue;
    } else if (d == "deck") {
      if (!need(1)) return fail("deck PATH");
      c.deck = tok[1].text;
      continue;
    } else if (d == "deck-arg") {
      if (!need(1)) return fail("deck-arg NAME");
      c.deck_arg = tok[1].text;
      continue;
    } else if (d == "ulimit-f") {
      if (!need(1)) return fail("ulimit-f KIB");
      c.fsize_kib = std::atoll(tok[1].text.c_str());
      // Must be positive because run_job takes anything else to mean no limit.
      if (c.fsize_kib <= 0) return fail("ulimit-f must be positive");
      continue;
    } else if (d == "before") {
      // before FILE [exit=N] [signal=TERM|INT|HUP|KILL when="TEXT"]
      if (tok.size() < 2) return fail("before FILE [exit=N] [signal=SIG when=\"TEXT\"]");
      EarlierDeck e;
      e.file = tok[1].text;
      e.lineno = lineno;
      for (std::size_t k = 2; k < tok.size(); ++k) {
        const std::string& t = tok[k].text;
        if (t.rfind("exit=", 0) == 0) {
          e.exit = std::atoi(t.c_str() + 5);
        } else if (t.rfind("signal=", 0) == 0) {
          const std::string sig = t.substr(7);
          e.signal = sig == "TERM" ? SIGTERM
                     : sig == "INT" ? SIGINT
                     : sig == "HUP" ? SIGHUP
                     : sig == "KILL" ? SIGKILL
                                     : 0;
          if (e.signal == 0) return fail("signal= takes TERM, INT, HUP or KILL");
        } else if (t == "when=" && k + 1 < tok.size()) {
          // For a text written apart from its key: when= "TEXT" arrives as two tokens, whereas
          // when="TEXT" arrives as one and is handled below.
          e.when = tok[++k].text;
        } else if (t.rfind("when=", 0) == 0) {
          e.when = t.substr(5);
        } else {
          return fail("before: unknown word " + t);
        }
      }
      // A signal without a text would have no moment to be sent, and a text without a signal no
      // use; both sides are false or both true in a valid line.
      if ((e.signal != 0) != !e.when.empty()) return fail("before: signal= and when= go together");
      c.before.push_back(e);
      continue;
    } else if (d == "mask") {
      if (!need(1)) return fail("mask \"REGEX\"");
      try {
        // Compiled only to find a bad pattern now, as a malformed case with its line number,
        // rather than by an exception after the job has run. The text is what gets stored, and it
        // is compiled again where it is used. The other regex directives do the same.
        std::regex r(tok[1].text);
      } catch (const std::regex_error& e) {
        return fail(std::string("bad regex: ") + e.what());
      }
      c.masks.push_back(tok[1].text);
      continue;
    } else if (d == "tolerance") {
      // tolerance TOL, or tolerance TOL "REGEX" for the golden lines it finds
      if (tok.size() != 2 && tok.size() != 3) return fail("tolerance TOL [\"REGEX\"]");
      const auto v = to_number(tok[1].text);
      if (!v || *v < 0) return fail("tolerance is a number not below 0");
      if (tok.size() == 3) {
        try {
          std::regex r(tok[2].text);
        } catch (const std::regex_error& e) {
          return fail(std::string("bad regex: ") + e.what());
        }
        // The order of these lines matters, as tolerance_for takes the first pattern that finds a
        // line: a narrow pattern has to stand before a wider one.
        c.line_tols.push_back({tok[2].text, *v});
      } else {
        if (c.have_golden_tol) return fail("one tolerance without a regex per case");
        c.have_golden_tol = true;
        c.golden_tol = *v;
      }
      continue;
    } else if (d == "exit") {
      if (!need(1)) return fail("exit STATUS");
      ck.kind = Kind::Exit;
      ck.count = std::atoi(tok[1].text.c_str());
      // Every case must state its exit status; this is also the check that reports a job that ran
      // out of time.
      have_exit = true;
    } else if (d == "contains" || d == "line" || d == "regex" || d == "lacks" ||
               d == "lacks-line" || d == "lacks-regex") {
      if (!need(2)) return fail(d + " FILE \"TEXT\"");
      ck.kind = d == "contains"     ? Kind::Contains
                : d == "line"       ? Kind::Line
                : d == "regex"      ? Kind::Regex
                : d == "lacks"      ? Kind::Lacks
                : d == "lacks-line" ? Kind::LacksLine
                                    : Kind::LacksRegex;
      ck.file = tok[1].text;
      ck.text = tok[2].text;
      if (ck.kind == Kind::Regex || ck.kind == Kind::LacksRegex) {
        try {
          std::regex r(ck.text);
        } catch (const std::regex_error& e) {
          return fail(std::string("bad regex: ") + e.what());
        }
      }
    } else if (d == "quoted") {
      // quoted FILE "TEXT" [TOL]: TOL lets each decimal of the text differ by
      // that much in the file (the last digit a BLAS kernel may change)
      if (tok.size() != 3 && tok.size() != 4) return fail("quoted FILE \"TEXT\" [TOL]");
      ck.kind = Kind::Quoted;
      ck.file = tok[1].text;
      ck.text = tok[2].text;
      if (tok.size() == 4) {
        const auto v = to_number(tok[3].text);
        if (!v || *v < 0) return fail("quoted tolerance is a number not below 0");
        ck.tol = *v;
      }
    } else if (d == "count") {
      if (!need(3)) return fail("count FILE \"TEXT\" N");
      ck.kind = Kind::Count;
      ck.file = tok[1].text;
      ck.text = tok[2].text;
      ck.count = std::atoi(tok[3].text.c_str());
    } else if (d == "block") {
      if (!need(1)) return fail("block FILE, then |text or ~regex lines, then end");
      ck.kind = Kind::Block;
      ck.file = tok[1].text;
      bool ended = false;
      // Moves the outer loop's counter, so after "end" parsing goes on with the line behind the
      // block. Lines in here are not tokenized: quotes and # are plain text, and an empty line has
      // to be written as a lone "|".
      while (++n < lines.size()) {
        const std::string& b = lines[n];
        // Because text lines carry a "|", the line "|end" can be part of a block without closing
        // it.
        if (rtrim(b) == "end") {
          ended = true;
          break;
        }
        if (b.empty() || (b[0] != '|' && b[0] != '~'))
          return fail("block lines begin with | (exact) or ~ (regex)");
        BlockLine bl{b[0] == '~', b.substr(1)};
        if (bl.regex) {
          try {
            std::regex r(bl.text);
          } catch (const std::regex_error& e) {
            return fail(std::string("bad regex: ") + e.what());
          }
        }
        ck.block.push_back(bl);
      }
      if (!ended) return fail("block without end");
      // Checker::block reads the first block line without a test, so there must be one.
      if (ck.block.empty()) return fail("empty block");
    } else if (d == "exists" || d == "missing") {
      if (!need(1)) return fail(d + " FILE");
      ck.kind = d == "exists" ? Kind::Exists : Kind::Missing;
      ck.file = tok[1].text;
    } else if (d == "only-files") {
      if (tok.size() < 2) return fail("only-files FOLDER [NAME ...]");
      ck.kind = Kind::OnlyFiles;
      ck.file = tok[1].text;
      // With no names at all the folder has to be empty.
      for (std::size_t k = 2; k < tok.size(); ++k) ck.names.push_back(tok[k].text);
    } else if (d == "unchanged") {
      if (!need(1)) return fail("unchanged FILE");
      ck.kind = Kind::Unchanged;
      ck.file = tok[1].text;
    } else if (d == "golden") {
      if (!need(2)) return fail("golden FILE GOLDEN-FILE");
      ck.kind = Kind::Golden;
      ck.file = tok[1].text;
      ck.text = tok[2].text;
    } else if (d == "deck-hash") {
      if (!need(1)) return fail("deck-hash HEX");
      ck.kind = Kind::DeckHash;
      ck.text = tok[1].text;
    } else if (d == "number") {
      ck.kind = Kind::Number;
      bool has_value = false, has_tol = false;
      for (std::size_t k = 1; k < tok.size(); ++k) {
        // The first "=" ends the key, so a find text or a regex may hold further ones, as in
        // find="E =".
        const auto eq = tok[k].text.find('=');
        if (eq == std::string::npos) return fail("number takes key=value items");
        const std::string key = tok[k].text.substr(0, eq), val = tok[k].text.substr(eq + 1);
        if (key == "label") {
          ck.label = val;
        } else if (key == "file") {
          ck.file = val;
        } else if (key == "find") {
          ck.find = val;
        } else if (key == "regex") {
          ck.re = val;
          try {
            std::regex r(val);
          } catch (const std::regex_error& e) {
            return fail(std::string("bad regex: ") + e.what());
          }
        } else if (key == "field") {
          ck.field = std::atoi(val.c_str());
          if (ck.field < 1) return fail("field counts from 1");
        } else if (key == "occurrence") {
          if (val != "first" && val != "last" && std::atoi(val.c_str()) < 1)
            return fail("occurrence is first, last or a count from 1");
          ck.occurrence = val;
        } else if (key == "value" || key == "tol") {
          auto v = to_number(val);
          if (!v) return fail(key + " is not a number");
          (key == "value" ? ck.value : ck.tol) = *v;
          (key == "value" ? has_value : has_tol) = true;
        } else if (key == "from") {
          ck.from = val;
        } else {
          return fail("unknown number item " + key);
        }
      }
      // The value and the tolerance are tracked by flags, since 0 is a valid setting for either
      // and cannot mark a missing item.
      if (ck.label.empty() || ck.file.empty() || !has_value || !has_tol || ck.from.empty())
        return fail("number needs label=, file=, value=, tol= and from=");
      // True when both are given or neither is: the line is located by a plain text or by a regex,
      // not by both.
      if (ck.find.empty() == ck.re.empty()) return fail("number needs one of find= or regex=");
      if (ck.tol < 0) return fail("tol must not be negative");
    } else {
      return fail("unknown directive " + qt(d));
    }
    c.checks.push_back(ck);
  }
  if (!have_exit) {
    err = path.filename().string() + ": no exit line";
    return false;
  }
  return true;
}

// ------------------------------------------------------------ running

struct RunResult {
  bool started = false;
  bool timed_out = false;
  double limit = 0;  // seconds given, stretched by the load
  int status = -1;  // exit status, or 128 + signal
  std::string error;
};

// The folders of a run. main makes the given paths absolute and places scratch, root and tmp
// inside run once the deck is read; source stays empty when the option is not given.
struct Paths {
  fs::path run, scratch, root, tmp, exe, source, casedir;
};

// The name the job's kept files (tapes 1 and 4, the run lock) have in the
// scratch folder: "xal_scr_", the job name, "-" and the FNV-1a hash of the
// job's full path (the run folder's canonical path, "/", the name).
std::string kept_key(const Case& c, const Paths& p) {
  std::error_code ec;
  fs::path run = fs::canonical(p.run, ec);
  // A canonical path needs an existing folder; before the run folder is made, the plain path
  // serves.
  if (ec) run = p.run;
  // The visible name is cut to 64 characters but the hash covers the full one, so two long names
  // with the same beginning still get different keys.
  return "xal_scr_" + c.name.substr(0, 64) + "-" + hex64(fnv1a(run.string() + "/" + c.name));
}

// Fills in the $ words of expect.txt. $SCR ends in a slash and the other folders do not, so a file
// is written as $SCRname but as $RUN/name. A $ word that is not listed here stays as it is.
std::string substitute(std::string s, const Case& c, const Paths& p) {
  s = replace_all(s, "$KEY", kept_key(c, p));
  s = replace_all(s, "$JOB", c.name);
  s = replace_all(s, "$RUN", p.run.string());
  s = replace_all(s, "$SCR", p.scratch.string() + "/");
  s = replace_all(s, "$ROOT", p.root.string());
  s = replace_all(s, "$SRC", p.source.string());
  s = replace_all(s, "$CASE", p.casedir.string());
  return s;
}

// Runs the program on `deck` in the run folder, its standard streams in
// `<tag>stdout.txt` and `<tag>stderr.txt`; `early` (may be null) sends its
// signal once the job's output holds its text.
RunResult run_job(const Case& c, const Paths& p, const std::string& deck,
                  const std::string& tag = {}, const EarlierDeck* early = nullptr) {
  RunResult r;
  // A map holds one value per name, so each later assignment replaces the inherited one and the
  // job never gets a name twice.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = kv.substr(0, eq);
    if (k.rfind("XAL_", 0) == 0) continue;  // nothing of the caller's set-up leaks in
    env[k] = kv.substr(eq + 1);
  }
  env["XAL_ROOT"] = p.root.string();
  env["XAL_SCRDIR"] = p.scratch.string() + "/";
  env["XAL_SEED"] = kSeed;
  env["TMPDIR"] = p.tmp.string();
  env["COMPUTERNAME"] = kHost;
  // Comes last on purpose: a case may replace or unset even the variables set just above.
  for (const auto& [k, v] : c.env) {
    if (v)
      env[k] = substitute(*v, c, p);
    else
      env.erase(k);
  }
  childproc::Spec spec;
  for (const auto& [k, v] : env) spec.env.push_back(k + "=" + v);
  // The program itself, then the deck; the case's extra arguments follow behind.
  spec.args = {p.exe.string(), deck};
  if (c.fsize_kib > 0) spec.fsize_bytes = c.fsize_kib * 1024;
  for (const auto& a : c.args) spec.args.push_back(substitute(a, c, p));
  spec.folder = p.run.string();
  spec.out = (p.run / (tag + "stdout.txt")).string();
  spec.err = (p.run / (tag + "stderr.txt")).string();
  const pid_t pid = childproc::start(spec, r.error);
  // started is still false here and error holds the reason given by start.
  if (pid < 0) return r;
  r.started = true;
  if (early && early->signal != 0) {
    // Polls the output for the text (an event of the job, not a time), then
    // sends the signal; a job that ends first is waited for below.
    const fs::path out = p.run / (c.name + ".out");
    // An upper bound for the polling, stretched with the machine's load. Without it, a job that
    // never prints the text would keep the runner here for ever.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration<double>(c.timeout * childproc::load_per_core());
    while (std::chrono::steady_clock::now() < until) {
      // Zeroed first, because waitid also returns 0 when the child is still running, and then
      // si_pid tells the two apart. WNOWAIT leaves an ended child unreaped: wait_for can still
      // collect its status, and its process number cannot pass to another process before the kill
      // below.
      siginfo_t info{};
      if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        break;
      // The whole file is read again on each round, so a text that was half written at one look is
      // found at the next.
      const auto text = slurp(out);
      if (text && text->find(early->when) != std::string::npos) {
        ::kill(pid, early->signal);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  const childproc::Ended e = childproc::wait_for(pid, c.timeout);
  r.timed_out = e.timed_out;
  r.limit = e.limit;
  r.status = e.status;
  // A negative status means the wait itself failed; the error text makes main stop instead of
  // comparing a status that does not exist.
  if (e.status < 0) r.error = std::string("waitpid failed: ") + std::strerror(errno);
  return r;
}

// ------------------------------------------------------------ checking

class Checker {
 public:
  // Keeps references to the case and the paths, so both must outlive the checker.
  Checker(const Case& c, const Paths& p, bool write_golden)
      : c_(c), p_(p), write_golden_(write_golden) {}

  // Each check adds one to exactly one of these; main derives the exit status from the failures.
  int passed = 0, failed = 0;

  void pass(const std::string& what) {
    ++passed;
    std::cout << "PASSED " << what << "\n";
  }
  void fail(const std::string& what) {
    ++failed;
    std::cout << "FAILED " << what << "\n";
  }

  // Turns a file key into a path. "err" is the file the job names after itself, <name>.err, while
  // "stderr" is the captured stream.
  fs::path file_path(const std::string& key) const {
    const std::string k = substitute(key, c_, p_);
    if (k == "out" || k == "log" || k == "err") return p_.run / (c_.name + "." + k);
    if (k == "stdout") return p_.run / "stdout.txt";
    if (k == "stderr") return p_.run / "stderr.txt";
    if (k.rfind("scratch:", 0) == 0) return p_.scratch / k.substr(8);
    // A key that became an absolute path, such as one starting with $SCR, is used as it is:
    // joining a path to an absolute one yields the latter.
    return p_.run / k;
  }

  // Reads each file once and keeps its lines under the key. A missing file is remembered too, and
  // gives null. The returned pointer stays good while other files are added, because a map does
  // not move its elements. The job has ended by now, so the cached text cannot go stale.
  const std::vector<std::string>* lines(const std::string& key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      auto text = slurp(file_path(key));
      std::optional<std::vector<std::string>> v;
      if (text) v = split_lines(*text);
      it = cache_.emplace(key, v).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  // Replaces what changes from run to run or machine to machine with fixed marks, so a golden line
  // can be compared with it. The order matters: the full date goes before the bare clock time,
  // which would otherwise take the time out of the date and leave the rest unmatched.
  std::string mask(const std::string& line) const {
    static const std::regex date(
        R"((Sat|Sun|Mon|Tue|Wed|Thu|Fri|\?\?\?) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|\?\?\?) [ \d]\d [ \d]\d:[ \d]\d:[ \d]\d \d{4})");
    static const std::regex clock(R"(\b\d{1,2}:\d{2}:\d{2}\b)");
    static const std::regex timing(R"((CPU|[Ee]lapsed|[Tt]ime))");
    // A decimal number, or the run of asterisks that Fortran prints when a number does not fit its
    // field.
    static const std::regex decimal(R"([-+]?\d*\.\d+|\*{3,})");
    std::string s = line;
    // Longest paths first, so a folder inside another is masked whole.
    std::vector<std::pair<std::string, std::string>> paths = {
        {p_.scratch.string(), "<SCR>"}, {p_.root.string(), "<ROOT>"},
        {p_.tmp.string(), "<TMP>"},     {p_.exe.string(), "<EXE>"},
        {p_.run.string(), "<RUN>"},     {p_.source.string(), "<SRC>"}};
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [from, to] : paths)
      if (!from.empty() && from != ".") s = replace_all(s, from, to);
    s = replace_all(s, kHost, "<HOST>");
    char host[256] = {};
    // A host name of one or two letters would also be found inside ordinary words. The array is
    // zeroed and one byte is held back, so the name ends in a null even when it is cut.
    if (gethostname(host, sizeof host - 1) == 0 && std::strlen(host) > 2)
      s = replace_all(s, host, "<HOST>");
    s = std::regex_replace(s, date, "<DATE>");
    s = std::regex_replace(s, clock, "<TIME>");
    // Decimals are masked only on lines that speak of time: "CPU time 1.25 s" becomes "CPU time
    // <T> s", while an energy on another line stays and is compared. Integers stay in either case.
    if (std::regex_search(s, timing)) s = std::regex_replace(s, decimal, "<T>");
    // The case's own masks run last, so their patterns see the marks already put in, such as
    // <RUN>, and not the original paths.
    for (const auto& m : c_.masks) s = std::regex_replace(s, std::regex(m), "<MASKED>");
    return rtrim(s);
  }

  void run(const Check& ck, const RunResult& rr, const std::string& deck) {
    const std::string f = ck.file;
    // Loads the file for a check that cannot do without it. When it is missing the failure has
    // been counted already, so the caller just leaves.
    auto need = [&](const std::vector<std::string>*& v, const std::string& what) {
      v = lines(f);
      if (!v) fail(what + ": expected file " + file_path(f).string() + ", got no such file");
      return v != nullptr;
    };
    const std::vector<std::string>* v = nullptr;
    switch (ck.kind) {
      case Kind::Exit: {
        // The same text serves for both results, so a passed line also shows the status. A job
        // that a signal ended is expected as 128 plus its number, for example 143 for SIGTERM.
        const std::string what = "exit status: expected " + std::to_string(ck.count) + ", got " +
                                 (rr.timed_out ? std::string("timeout after ") +
                                                     std::to_string(int(rr.limit)) + " s"
                                               : std::to_string(rr.status));
        (!rr.timed_out && rr.status == ck.count) ? pass(what) : fail(what);
        break;
      }
      case Kind::Quoted: {
        const std::string what = f + " quoted " + qt(ck.text);
        // The README must hold the text word for word, without the tolerance; then the output is
        // searched. An edit of the README that changes a quoted result therefore fails here.
        if (readme_text().find(ck.text) == std::string::npos) {
          fail(what + ": expected the text in " + (p_.source / "README.md").string() +
               ", got none");
          break;
        }
        if (!need(v, what)) break;
        const std::string* hit = nullptr;
        for (const auto& l : *v)
          if (quote_matches(l, ck.text, ck.tol)) {
            hit = &l;
            break;
          }
        hit ? pass(what)
            : fail(what + ": expected a line holding it" +
                   (ck.tol > 0 ? " (decimals within " + fmtnum(ck.tol) + ")"
                               : std::string()) +
                   ", got none in " + std::to_string(v->size()) + " lines");
        break;
      }
      case Kind::Contains:
      case Kind::Line:
      case Kind::Regex: {
        const std::string what = f + " " + kind_word(ck.kind) + " " + qt(ck.text);
        if (!need(v, what)) break;
        // Compiled once for all lines of the file, and only for a regex check.
        std::optional<std::regex> re;
        if (ck.kind == Kind::Regex) re.emplace(ck.text);
        bool hit = false;
        for (const auto& l : *v)
          if (matches(ck.kind, l, ck.text, re)) {
            hit = true;
            break;
          }
        hit ? pass(what)
            : fail(what + ": expected a matching line, got none in " + std::to_string(v->size()) +
                   " lines");
        break;
      }
      case Kind::Lacks:
      case Kind::LacksLine:
      case Kind::LacksRegex: {
        // A negative check looks for the same thing as its positive twin and turns the result
        // round, so both use one matcher.
        const Kind pos = ck.kind == Kind::Lacks       ? Kind::Contains
                         : ck.kind == Kind::LacksLine ? Kind::Line
                                                      : Kind::Regex;
        const std::string what = f + " " + kind_word(ck.kind) + " " + qt(ck.text);
        v = lines(f);
        if (!v) {
          // A file that does not exist cannot hold the line; a case that needs the file as well
          // has to say so with exists.
          pass(what + " (no such file)");
          break;
        }
        std::optional<std::regex> re;
        if (pos == Kind::Regex) re.emplace(ck.text);
        std::size_t at = 0;
        for (; at < v->size(); ++at)
          if (matches(pos, (*v)[at], ck.text, re)) break;
        at == v->size()
            ? pass(what)
            : fail(what + ": expected no such line, got line " + std::to_string(at + 1) + " " +
                   qt(rtrim((*v)[at])));
        break;
      }
      case Kind::Count: {
        const std::string what =
            f + " count " + qt(ck.text) + ": expected " + std::to_string(ck.count);
        if (!need(v, what)) break;
        // Counts lines, not places: a line with the text twice adds one.
        int n = 0;
        for (const auto& l : *v)
          if (l.find(ck.text) != std::string::npos) ++n;
        n == ck.count ? pass(what) : fail(what + ", got " + std::to_string(n));
        break;
      }
      case Kind::Block: {
        const std::string what = f + " block of " + std::to_string(ck.block.size()) +
                                 " lines from expect.txt line " + std::to_string(ck.lineno);
        if (!need(v, what)) break;
        block(ck, *v, what);
        break;
      }
      case Kind::Exists:
      case Kind::Missing: {
        const fs::path p = file_path(f);
        const bool there = fs::exists(p);
        const std::string what = std::string(ck.kind == Kind::Exists ? "exists " : "missing ") + f;
        (there == (ck.kind == Kind::Exists))
            ? pass(what)
            : fail(what + ": expected " + p.string() +
                   (there ? " not to exist, got a file" : " to exist, got none"));
        break;
      }
      case Kind::OnlyFiles: {
        // The folder holds exactly the named entries.
        const fs::path dir = file_path(f);
        std::vector<std::string> want, got;
        for (const std::string& n : ck.names) want.push_back(substitute(n, c_, p_));
        // With the error code a folder that is missing becomes a failed check instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
          got.push_back(e.path().filename().string());
        // Both lists are sorted, as a folder is listed in no fixed order. Subfolders count by name
        // like files, and what they contain is not looked at.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        const auto list = [](const std::vector<std::string>& v) {
          std::string s;
          for (const std::string& n : v) s += " " + n;
          return v.empty() ? std::string(" (none)") : s;
        };
        const std::string what = "only-files " + f;
        if (ec)
          fail(what + ": cannot list " + dir.string());
        else
          want == got ? pass(what) : fail(what + ": expected" + list(want) + ", got" + list(got));
        break;
      }
      case Kind::Unchanged: {
        // The run folder's file is byte for byte the case's copy of it.
        const fs::path p = file_path(f);
        const std::string what = "unchanged " + f;
        // Looked up by bare file name, so a file inside a subfolder of the run is compared with
        // the copy directly in the case folder.
        const auto before = slurp(c_.dir / p.filename());
        const auto after = slurp(p);
        if (!before)
          fail(what + ": the case folder has no " + p.filename().string());
        else if (!after)
          fail(what + ": expected the file, got none (removed)");
        else if (*before != *after)
          fail(what + ": expected " + std::to_string(before->size()) + " bytes as given, got " +
               std::to_string(after->size()) + " bytes that differ");
        else
          pass(what);
        break;
      }
      case Kind::Number:
        number(ck);
        break;
      case Kind::Golden:
        golden(ck);
        break;
      case Kind::DeckHash: {
        // Hashes the deck as main read it before any job ran, so nothing the job does to its input
        // can change the result.
        const std::string got = hex64(fnv1a(deck));
        const std::string what = "deck-hash: expected " + ck.text + ", got " + got;
        got == ck.text ? pass(what) : fail(what + " (the deck changed: expected values stale)");
        break;
      }
    }
  }

 private:
  static std::string kind_word(Kind k) {
    switch (k) {
      case Kind::Contains: return "contains";
      case Kind::Quoted: return "quoted";
      case Kind::Line: return "line";
      case Kind::Regex: return "regex";
      case Kind::Lacks: return "lacks";
      case Kind::LacksLine: return "lacks-line";
      case Kind::LacksRegex: return "lacks-regex";
      default: return "?";
    }
  }

  // The top README as one text: a line break and the indentation after it
  // read as one blank, so a quote wrapped over two lines is found whole.
  const std::string& readme_text() {
    // Read at the first quoted check and kept for the later ones.
    if (!readme_) {
      std::ifstream in(p_.source / "README.md");
      std::string all, l;
      while (std::getline(in, l)) {
        const auto b = l.find_first_not_of(" \t");
        if (!all.empty()) all += ' ';
        // An empty line adds only its joining blank, so two paragraphs are two blanks apart and a
        // quote with single blanks does not run across them.
        all += b == std::string::npos ? "" : rtrim(l.substr(b));
      }
      readme_ = std::move(all);
    }
    return *readme_;
  }

  // Whether line l holds text, its decimals allowed to differ by tol.
  static bool quote_matches(const std::string& l, const std::string& text, double tol) {
    if (l.find(text) != std::string::npos) return true;
    // With no tolerance only the text as written counts, and that was just searched for.
    if (tol <= 0) return false;
    static const std::regex decimal(R"(-?\d+\.\d+)");
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string pattern;
    std::vector<double> want;
    std::size_t at = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), decimal), e; it != e; ++it) {
      // The text between the decimals is taken literally, so the characters with a meaning in a
      // regex get a backslash; "$&" stands for the character found.
      pattern += std::regex_replace(text.substr(at, it->position() - at), special, "\\$&");
      // Each decimal becomes one group: "E = -1.50 eV" turns into "E = (-?\d+\.\d+) eV" with -1.50
      // in want. Group k + 1 therefore belongs to want[k], as group 0 is the whole match.
      pattern += R"((-?\d+\.\d+))";
      want.push_back(std::stod(it->str()));
      at = it->position() + it->length();
    }
    pattern += std::regex_replace(text.substr(at), special, "\\$&");
    const std::regex re(pattern);
    // Tries each match in the line, because the first one may have the right words but other
    // numbers.
    for (std::sregex_iterator it(l.begin(), l.end(), re), e; it != e; ++it) {
      bool all = true;
      // The small factor allows for binary rounding: 1.26 - 1.25 comes out just above 0.01, and a
      // tolerance of 0.01 is meant to include it.
      for (std::size_t k = 0; k < want.size() && all; ++k)
        all = std::fabs(std::stod((*it)[k + 1].str()) - want[k]) <= tol * (1 + 1e-9);
      if (all) return true;
    }
    return false;
  }

  // The regex is read only for Kind::Regex, and the caller must have compiled it then.
  static bool matches(Kind k, const std::string& l, const std::string& text,
                      const std::optional<std::regex>& re) {
    if (k == Kind::Contains) return l.find(text) != std::string::npos;
    if (k == Kind::Line) return rtrim(l) == rtrim(text);
    // Trailing blanks are cut first, so a $ in the pattern stands right behind the last visible
    // character.
    return std::regex_search(rtrim(l), *re);
  }

  static bool block_line_matches(const BlockLine& b, const std::string& l) {
    // The pattern has to cover the whole line, unlike in a regex check, where a part is enough.
    if (b.regex) return std::regex_match(rtrim(l), std::regex(b.text));
    return rtrim(l) == rtrim(b.text);
  }

  void block(const Check& ck, const std::vector<std::string>& v, const std::string& what) {
    // First the start of every place where the block's first line matches;
    // then the longest match decides what the failure shows.
    std::size_t best_len = 0, best_at = 0;
    for (std::size_t s = 0; s < v.size(); ++s) {
      if (!block_line_matches(ck.block[0], v[s])) continue;
      std::size_t k = 0;
      // Counts how many block lines in a row match from s on, stopping at the end of either.
      while (k < ck.block.size() && s + k < v.size() && block_line_matches(ck.block[k], v[s + k]))
        ++k;
      if (k == ck.block.size()) {
        pass(what + " (at line " + std::to_string(s + 1) + ")");
        return;
      }
      // Strictly longer, so of several equal partial matches the first in the file is shown.
      if (k > best_len) {
        best_len = k;
        best_at = s;
      }
    }
    if (best_len == 0) {
      fail(what + ": expected a line " + qt(ck.block[0].text) + ", got none");
      return;
    }
    const std::size_t at = best_at + best_len;
    fail(what + ": block line " + std::to_string(best_len + 1) + " expected " +
         (ck.block[best_len].regex ? "regex " : "") + qt(ck.block[best_len].text) +
         ", got " + (at < v.size() ? "line " + std::to_string(at + 1) + " " + qt(rtrim(v[at]))
                                   : std::string("end of file")));
  }

  void number(const Check& ck) {
    const std::string head = ck.label;
    const std::string tail = ", tolerance " + fmtnum(ck.tol) + " (from " + ck.from + ")";
    const std::vector<std::string>* v = lines(ck.file);
    if (!v) {
      fail(head + ": expected " + fmtnum(ck.value) + ", got no file " +
           file_path(ck.file).string() + tail);
      return;
    }
    std::optional<std::regex> re;
    if (!ck.re.empty()) re.emplace(ck.re);
    std::vector<std::string> found;  // the text holding the number, per matching line
    for (const auto& l : *v) {
      if (re) {
        std::smatch m;
        // A regex with a group gives the number by its first group; without one, the whole match
        // is the number. Each line adds one entry even if the pattern fits several times.
        if (std::regex_search(l, m, *re)) found.push_back(m.size() > 1 ? m[1].str() : m[0].str());
      } else {
        const auto p = l.find(ck.find);
        if (p == std::string::npos) continue;
        // Words are counted behind the find text: in "Energy = -1.5 eV" with find="Energy =",
        // field 1 is -1.5 and field 2 is eV.
        std::istringstream is(l.substr(p + ck.find.size()));
        std::string w;
        int k = 0;
        std::string pick;
        while (is >> w)
          if (++k == ck.field) {
            pick = w;
            break;
          }
        // A line with too few words still adds an empty entry. That keeps the occurrence count
        // equal to the number of matching lines, and if this entry is chosen it is reported as not
        // a number.
        found.push_back(pick);
      }
    }
    if (found.empty()) {
      fail(head + ": expected " + fmtnum(ck.value) + ", got no line matching " +
           qt(re ? ck.re : ck.find) + tail);
      return;
    }
    std::size_t idx = 0;
    if (ck.occurrence == "last") {
      idx = found.size() - 1;
    } else if (ck.occurrence != "first") {
      // Counts from 1 in expect.txt and from 0 here; parse_expect has refused anything below 1, so
      // the subtraction cannot go negative.
      idx = std::size_t(std::atoi(ck.occurrence.c_str()) - 1);
      if (idx >= found.size()) {
        fail(head + ": expected " + fmtnum(ck.value) + ", got only " +
             std::to_string(found.size()) + " matching lines" + tail);
        return;
      }
    }
    // The whole word must be a number: "-1.5," or a field of asterisks fails, while an exponent
    // with D is accepted.
    const auto got = to_number(found[idx]);
    if (!got) {
      fail(head + ": expected " + fmtnum(ck.value) + ", got " + qt(found[idx]) +
           " (not a number)" + tail);
      return;
    }
    const double diff = std::abs(*got - ck.value);
    const std::string what = head + ": expected " + fmtnum(ck.value) + ", got " + fmtnum(*got) +
                             ", difference " + fmtnum(diff) + tail;
    // The limit itself still passes. There is no allowance for rounding here, unlike in
    // quote_matches.
    diff <= ck.tol ? pass(what) : fail(what);
  }

  // Masks the output, drops the timing blocks and compares it with the golden file line by line;
  // in write mode the result is stored as the new golden file instead.
  void golden(const Check& ck) {
    const fs::path gpath = p_.casedir / ck.text;
    const std::string what = "golden " + ck.file + " = " + ck.text;
    const std::vector<std::string>* v = lines(ck.file);
    if (!v) {
      fail(what + ": expected file " + file_path(ck.file).string() + ", got no such file");
      return;
    }
    std::vector<std::string> got;
    for (const auto& l : *v) got.push_back(mask(l));
    // Has to follow the masking, which also cuts trailing blanks: the rule lines of a timing block
    // are recognized only when they match exactly. Before "::" the name means the namespace, not
    // this method.
    got = golden::drop_step_timings(got);
    // Writes into the case folder, not the run folder, so the file outlives the run. What is
    // stored is already masked, and nothing is compared.
    if (write_golden_) {
      fs::create_directories(gpath.parent_path());
      std::ofstream o(gpath, std::ios::binary);
      for (const auto& l : got) o << l << '\n';
      pass(what + " (written)");
      return;
    }
    auto gtext = slurp(gpath);
    if (!gtext) {
      fail(what + ": expected golden file " + gpath.string() +
           ", got none (write it with --write-golden)");
      return;
    }
    std::vector<std::string> want;
    // Only trimmed, not masked: the golden text already carries the marks.
    for (const auto& l : split_lines(*gtext)) want.push_back(rtrim(l));
    want = golden::drop_step_timings(want);
    int shown = 0;
    // Runs to the end of the longer list, so missing or extra lines at the end are differences
    // too.
    const std::size_t n = std::max(want.size(), got.size());
    std::ostringstream diffs;
    // Lines are paired by position. One inserted line therefore shifts all that follow, and the
    // first difference shown is usually the one to look at.
    for (std::size_t i = 0; i < n; ++i) {
      const std::string* w = i < want.size() ? &want[i] : nullptr;
      const std::string* g = i < got.size() ? &got[i] : nullptr;
      std::optional<std::string> why;
      if (w && g) {
        why = golden::compare_line(*w, *g, golden::tolerance_for(*w, c_.line_tols, c_.golden_tol));
        if (!why) continue;
      }
      // Ten differences are shown; the eleventh only ends the loop.
      if (++shown > 10) break;
      // The line number counts after the timing blocks were dropped, so it can be lower than the
      // one in the file itself.
      diffs << "\n    line " << i + 1 << ": expected " << (w ? qt(*w) : "end of file")
            << ", got " << (g ? qt(*g) : "end of file") << (why ? " (" + *why + ")" : "");
    }
    shown == 0 ? pass(what) : fail(what + ": differs" + diffs.str());
  }

  const Case& c_;
  const Paths& p_;
  std::optional<std::string> readme_;
  bool write_golden_;
  // Filled by lines(): an entry without a value is a file that was looked for and not found.
  std::map<std::string, std::optional<std::vector<std::string>>> cache_;
};

int usage() {
  std::cerr << "usage: xal_jobrun --exe XALv33 --case DIR --work DIR [--source DIR] [--keep] "
               "[--write-golden]\n       xal_jobrun --hash FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Paths p;
  bool keep = false, write_golden = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it. At the end of the list it gives an empty
    // string, which the test after the loop turns into the usage message for the three required
    // options.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--exe")
      p.exe = value();
    else if (a == "--case")
      p.casedir = value();
    else if (a == "--work")
      p.run = value();
    else if (a == "--source")
      p.source = value();
    else if (a == "--keep")
      keep = true;
    else if (a == "--write-golden")
      write_golden = true;
    else if (a == "--hash") {
      // Prints the hash and leaves at once; options that follow are not looked at.
      auto t = slurp(value());
      if (!t) return usage();
      std::cout << hex64(fnv1a(*t)) << "\n";
      return 0;
    } else {
      return usage();
    }
  }
  if (p.exe.empty() || p.casedir.empty() || p.run.empty()) return usage();

  std::error_code ec;
  // All paths become absolute, because the job runs in another folder, and normal, so that mask
  // finds them in the output in the same spelling.
  p.exe = fs::absolute(p.exe).lexically_normal();
  p.casedir = fs::absolute(p.casedir).lexically_normal();
  p.run = fs::absolute(p.run).lexically_normal();
  if (!p.source.empty()) p.source = fs::absolute(p.source).lexically_normal();
  std::string casename = p.casedir.filename().string();
  // A path with a slash at its end has an empty last part: for "cases/h2/" the name h2 comes from
  // the parent path.
  if (casename.empty()) casename = p.casedir.parent_path().filename().string();

  Case c;
  c.name = casename;
  c.dir = p.casedir;
  std::string err;
  if (!parse_expect(p.casedir / "expect.txt", c, err)) {
    std::cout << "FAILED " << c.name << ": malformed case: " << err << "\n";
    return 2;
  }
  // The scratch, root and tmp paths are not set yet at this point, so a deck path can use $SRC,
  // $CASE, $RUN or $JOB, but not $SCR or $ROOT.
  const fs::path deckpath =
      c.deck.empty() ? p.casedir / (c.name + ".inp") : fs::path(substitute(c.deck, c, p));
  // Read before the old run folder is removed, so a case without its deck leaves the files of the
  // last run in place.
  const auto deck = slurp(deckpath);
  if (!deck) {
    std::cout << "FAILED " << c.name << ": no deck " << deckpath.string() << "\n";
    return 2;
  }

  // A fresh run folder: the case's files, an empty root, scratch and tmp.
  fs::remove_all(p.run, ec);
  p.scratch = p.run / "scratch";
  p.root = p.run / "root";
  p.tmp = p.run / "tmp";
  for (const auto& d : {p.run, p.scratch, p.root, p.tmp}) fs::create_directories(d, ec);
  // Gives the owner full rights and takes away those of everyone else, whatever the umask was.
  fs::permissions(p.scratch, fs::perms::owner_all, fs::perm_options::replace, ec);
  for (const auto& e : fs::directory_iterator(p.casedir)) {
    // Only files directly in the case folder are copied; its subfolders are skipped.
    if (!e.is_regular_file()) continue;
    const std::string fn = e.path().filename().string();
    if (fn == "expect.txt" || fn == "README.md") continue;
    fs::copy_file(e.path(), p.run / fn, fs::copy_options::overwrite_existing, ec);
  }

  // A deck from elsewhere in the tree (an example) runs under the case's name.
  if (!c.deck.empty()) fs::copy_file(deckpath, p.run / (c.name + ".inp"), fs::copy_options::overwrite_existing, ec);
  for (const auto& f : c.folders) fs::create_directories(p.run / substitute(f, c, p), ec);

  // Earlier decks of the case, each run as <name>.inp in the same folder.
  int nth = 0;
  for (const auto& e : c.before) {
    ++nth;
    const auto text = slurp(p.casedir / e.file);
    if (!text) {
      std::cout << "FAILED " << c.name << ": no earlier deck " << (p.casedir / e.file).string()
                << "\n";
      return 2;
    }
    fs::copy_file(p.casedir / e.file, p.run / (c.name + ".inp"),
                  fs::copy_options::overwrite_existing, ec);
    // The first earlier deck writes before1.stdout.txt and before1.stderr.txt, so the streams of
    // the main job, which has no tag, stay apart.
    const std::string tag = "before" + std::to_string(nth) + ".";
    std::cout << "earlier deck " << e.file << " in " << p.run.string() << "\n";
    const RunResult er = run_job(c, p, c.name + ".inp", tag, &e);
    // A deck that only prepares the folder and cannot be run makes the case unusable, hence status
    // 2. An unexpected exit status below counts as a failed check, hence 1.
    if (!er.started || !er.error.empty() || er.timed_out) {
      std::cout << "FAILED " << c.name << ": earlier deck " << e.file << ": "
                << (er.timed_out ? std::string("timed out") : er.error) << "\n";
      return 2;
    }
    if (e.exit && er.status != *e.exit) {
      std::cout << "FAILED " << c.name << ": earlier deck " << e.file << " (expect.txt line "
                << e.lineno << "): exit status expected " << *e.exit << ", got " << er.status
                << " (its streams in " << tag << "stdout.txt, " << tag << "stderr.txt)\n";
      std::cout << "files kept in " << p.run.string() << "\n";
      return 1;
    }
  }
  // The earlier decks were copied over <name>.inp, so the case's own deck has to be put back
  // before the main run.
  if (!c.before.empty())
    fs::copy_file(deckpath, p.run / (c.name + ".inp"), fs::copy_options::overwrite_existing, ec);

  std::cout << "job " << c.name << " in " << p.run.string() << "\n";
  const RunResult rr =
      run_job(c, p, c.deck_arg.empty() ? c.name + ".inp" : substitute(c.deck_arg, c, p));
  // A timeout is not handled here: it goes on to the checks, where the exit check reports it and
  // the others still show how far the job came.
  if (!rr.started || !rr.error.empty()) {
    std::cout << "FAILED " << c.name << ": " << rr.error << "\n";
    return 2;
  }

  Checker chk(c, p, write_golden);
  for (const auto& ck : c.checks) chk.run(ck, rr, *deck);
  if (chk.failed != 0) {
    // What the job said on standard error often names the fault.
    const auto err = slurp(p.run / "stderr.txt");
    if (err && !err->empty()) {
      const auto l = split_lines(*err);
      // Shows the last 20 lines at most: with 35 lines it starts at index 15.
      const std::size_t from = l.size() > 20 ? l.size() - 20 : 0;
      std::cout << "standard error of the job" << (from ? " (last 20 lines)" : "") << ":\n";
      for (std::size_t i = from; i < l.size(); ++i) std::cout << "  " << l[i] << "\n";
    }
    std::cout << "files kept in " << p.run.string() << "\n";
  }
  std::cout << c.name << ": " << chk.passed << " passed, " << chk.failed << " failed\n";
  // The folder is removed only after a full pass; a failed case keeps its files for a look, with
  // or without the option. An error in removing it does not change the result.
  if (chk.failed == 0 && !keep) fs::remove_all(p.run, ec);
  return chk.failed == 0 ? 0 : 1;
}
