/*
 * Turns small text lists into menu entries and a chosen entry into the command that handles it.
 * calculation_entries finds the deck list from the builder file's name, reads it line by line and
 * makes a CalcEntry with full deck and output names; deck_command and deck_item_sensitive later
 * work from such an entry. The lists are read afresh at each call, and a list that cannot be
 * opened simply adds no entries.
 */
#include "builder/core/calcmenu.h"

#include <fstream>

#include "viewer/core/fileutil.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {
constexpr int kLineRoom = 257;  // lines of up to 256 characters

// A dot counts only after the last slash, so "/a.b/run.inp" becomes "/a.b/run" while "/a.b/run" is
// returned whole.
std::string without_extension(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

// The name in the builder file's folder (the bare name without a folder).
std::string in_folder(const std::string& build_file, const std::string& name) {
  if (dir_part(build_file).empty()) return base_part(name);
  std::string out;
  get_job_full_pathname(build_file, name, out);
  return out;
}

// The next line without its line end.
bool next_line(LineSource& src, std::string& line) {
  if (!src.read(line, kLineRoom)) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

// With no user folder to be had, the name falls back to the current folder, as in "./recent".
std::string user_file(const EnvLookup& env, const char* name) {
  std::string dir;
  make_local_confdir(dir, env);
  return (dir.empty() ? std::string(".") : dir) + "/" + name;
}
}  // namespace

std::string deck_list_name(const std::string& build_file) {
  if (build_file.empty() || build_file == "untitled") return std::string();
  const auto dot = build_file.rfind('.');
  return (dot == std::string::npos ? build_file : build_file.substr(0, dot)) + ".ils";
}

std::string output_name(const std::string& deck) { return without_extension(deck) + ".out"; }

std::vector<CalcEntry> calculation_entries(const std::string& build_file,
                                           const std::string& import_text, const EnvLookup& env) {
  std::vector<CalcEntry> entries;
  const auto dot = import_text.rfind('.');
  // Only the exact ending ".inp" from the last dot on makes the import entry a deck; the npos test
  // must come first because substr would throw.
  const bool deck_given = dot != std::string::npos && import_text.substr(dot) == ".inp";
  const std::string list = deck_list_name(build_file);
  if (deck_given && list.empty()) {
    // The entry is marked standalone, so deck_command later passes "-none" in place of a builder
    // file. The early return also keeps the last standalone deck out of the menu.
    entries.push_back({false, import_text, import_text, output_name(import_text), 1});
    return entries;
  }
  if (!list.empty()) {
    std::ifstream f(list, std::ios::binary);
    if (f.is_open()) {
      LineSource src(f);
      std::string line;
      // The count is tested before the read, so a list longer than the limit is cut after entry
      // 50. For the line "run.inp" the label stays as written, while the deck and "run.out" are
      // placed in the builder file's folder.
      while (int(entries.size()) < kMaxDeckEntries && next_line(src, line)) {
        CalcEntry e;
        e.label = line;
        e.deck = in_folder(build_file, line);
        e.output = in_folder(build_file, output_name(line));
        entries.push_back(std::move(e));
      }
    }
  }
  std::ifstream sf(user_file(env, "standalone"), std::ios::binary);
  if (sf.is_open()) {
    LineSource src(sf);
    std::string line;
    // A blank first line adds nothing, not even the separator, which is pushed only when deck
    // entries stand above it.
    if (next_line(src, line) && !line.empty()) {
      if (!entries.empty()) entries.push_back({true, "", "", "", 0});
      entries.push_back({false, base_part(line), line, output_name(line), 1});
    }
  }
  return entries;
}

const std::string& deck_program(int action, const Config& c) {
  // The function returns a reference, so the empty answer must outlive the call.
  static const std::string none;
  switch (action) {
    case kDeckEdit: return c.inpmaker_path;
    case kDeckSerial: return c.xalserial_path;
    case kDeckParallel: return c.xalsubmit_path;
    case kDeckWeb: return c.websubmit_path;
    default: return none;
  }
}

const char* deck_program_key(int action) {
  switch (action) {
    case kDeckEdit: return "inpmaker";
    case kDeckSerial: return "xalserial";
    case kDeckParallel: return "xalsubmit";
    case kDeckWeb: return "websubmit";
    default: return "";
  }
}

std::vector<std::string> deck_command(int action, const CalcEntry& e,
                                      const std::string& build_file, const Config& c) {
  std::vector<std::string> argv = split_command(deck_program(action, c));
  // Returning before the deck is appended keeps "no program configured" recognisable as an empty
  // vector.
  if (argv.empty()) return argv;
  if (action == kDeckEdit) {
    argv.push_back(e.standalone ? std::string("-none") : build_file);
  } else if (action == kDeckWeb && !c.websubmit_param.empty()) {
    for (std::string& w : split_command(c.websubmit_param)) argv.push_back(std::move(w));
  }
  // The deck goes last and is not split, so a path with spaces stays one argument.
  argv.push_back(e.deck);
  return argv;
}

bool deck_item_sensitive(int action, const CalcEntry& e, const Config& c) {
  // The two output items have no program of their own; they depend on the output file alone.
  if (action == kDeckOutput || action == kDeckVisualize) return readable(e.output) != 0;
  return !configured_command(deck_program(action, c)).empty();
}

std::vector<std::string> recent_entries(const EnvLookup& env) {
  std::vector<std::string> out;
  std::ifstream f(user_file(env, "recent"), std::ios::binary);
  if (!f.is_open()) return out;
  LineSource src(f);
  std::string line;
  while (int(out.size()) < kMaxRecentEntries && next_line(src, line)) out.push_back(line);
  return out;
}

}  // namespace orvane
