// The deck entries of the builder's Calculation menu and the recent-files
// entries, from the files beside the builder file and in the user folder.
// Paths use "/".
#pragma once
#include <string>
#include <vector>

#include "viewer/core/config.h"

namespace orvane {

inline constexpr int kMaxDeckEntries = 50;
inline constexpr int kMaxRecentEntries = 5;

struct CalcEntry {
  bool separator = false;
  std::string label, deck, output;
  int standalone = 0;  // 1: the deck belongs to no builder file
};

// The deck list of a builder file: its name with the extension replaced
// by ".ils"; empty for no name or "untitled".
std::string deck_list_name(const std::string& build_file);
// A name with the extension of its last part replaced by ".out" (appended
// without one).
std::string output_name(const std::string& deck);
// The entries in menu order: the deck given (an import entry naming a
// ".inp") alone when the model has no list; else one per list line (at most
// 50) in the builder file's folder, then after a separator the last
// standalone deck ($HOME/.orvane/standalone, its first line).
std::vector<CalcEntry> calculation_entries(const std::string& build_file,
                                           const std::string& import_text, const EnvLookup& env);
// The six items of a deck entry's submenu, in order.
enum DeckAction { kDeckEdit, kDeckSerial, kDeckParallel, kDeckWeb, kDeckOutput, kDeckVisualize };
inline constexpr const char* kDeckItems[6] = {"Edit", "Submit Serial Job", "Submit Parallel Job",
                                              "Submit Web Job", "Job Output", "Visualize Output"};
// The argument vector that starts one of the four deck programs (the
// configured command split into words, the deck one argument); empty when
// no program is configured.
std::vector<std::string> deck_command(int action, const CalcEntry& e,
                                      const std::string& build_file, const Config& c);
// The $paths key of the program of a deck action and its configured
// command ("" for the job output items).
const char* deck_program_key(int action);
const std::string& deck_program(int action, const Config& c);
// Whether the item can be chosen: its program found as a shell finds it
// (configured_command), or the job output readable.
bool deck_item_sensitive(int action, const CalcEntry& e, const Config& c);

// The first five lines of the recent list.
std::vector<std::string> recent_entries(const EnvLookup& env);

}  // namespace orvane
