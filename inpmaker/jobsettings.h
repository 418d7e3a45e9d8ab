// The job settings record of the input generator and the routines that
// change it. Steps count from 1 (as the deck's step markers do), phases
// from 0: phase 0 is the work before a step's calculation card, phase 1 the
// work inside the loop it opens, phase 2 the work after it.
#pragma once
#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace inpmaker {

inline constexpr int kMaxSteps = 5;  // the window uses up to three
inline constexpr int kPhases = 3;
inline constexpr int kProps = 9;

// The property slots of a phase, in the order of the property table.
enum Prop { kForce, kHess, kNmr, kFreq, kPop, kGeom, kGuess, kVcd, kCosmo };

// Cards with option lists kept per phase and step.
enum Card { kScf, kSemi, kMp2, kFfld, kGuessCard, kForceCard, kHessCard, kNmrCard, kPopCard,
            kGeomCard, kPropCard, kUser, kCards };
// Calculation words with option lists kept per step.
enum Calc { kOpti, kPath, kNumh, kDyna, kScan, kCalcs };

// One option list: value options (word=value, not written when equal to
// the default) followed by flags (the bare word).
struct OptionTable {
  std::string_view card;
  std::vector<std::string_view> words;
  int n_values;
  std::vector<std::string_view> defaults;  // per value option, "" for none
};
const OptionTable& card_options(Card c);
const OptionTable& calc_options(Calc c);

// A text counts as set when it is neither empty nor a single blank.
bool is_set(std::string_view text);

struct Phase {
  std::string method;  // "", "SEMI", "SCF", "SCF DFT", "MP2", "FFLD", "USER"
  std::string param;   // DFT functional or semi-empirical method
  std::array<bool, kProps> props{};
  std::array<std::vector<std::string>, kCards> opts;  // one text per option word
};

struct Step {
  std::string calc;   // "", "OPTImize", "NUMHess", ...
  std::string basis;  // keyword; a value ending in ".bas" is a file path
  std::array<std::vector<std::string>, kCalcs> calc_opts;
  std::array<Phase, kPhases> phase;
};

// Geometry options: SYMM, CHARge, MULT, FIELd, PRINt (values) and AXES,
// GEOP, D2HS, NOORient, NOCM (flags).
inline constexpr std::array<std::string_view, 10> kGeomWords = {
    "SYMM", "CHARge", "MULT", "FIELd", "PRINt", "AXES", "GEOP", "D2HS", "NOORient", "NOCM"};
inline constexpr std::array<std::string_view, 10> kGeomDefaults = {"0.00001", "0", "1", "", "", "",
                                                                   "", "", "", ""};
enum GeomOpt { kSymm, kCharge, kMult, kField, kPrint };

struct JobSettings {
  std::string memory, title, chk_file, scr_file;
  std::string builder_name;  // the builder file without its folder
  std::array<std::string, 10> geom_opts;
  int geom_included = 0;
  int n_steps = 1;
  std::array<Step, kMaxSteps> steps;

  // Step s counts from 1.
  Step& step(int s) { return steps[std::size_t(s - 1)]; }
  const Step& step(int s) const { return steps[std::size_t(s - 1)]; }
  Phase& phase(int p, int s) { return step(s).phase[std::size_t(p)]; }
  const Phase& phase(int p, int s) const { return step(s).phase[std::size_t(p)]; }
  // The text of option `word` of card `c` in phase p of step s.
  std::string& option(int p, int s, Card c, std::string_view word);
  const std::string& option(int p, int s, Card c, std::string_view word) const;
};

// Empty texts, the geometry defaults, one step, every slot of every step cleared.
void reset_job_settings(JobSettings& js);
// Clears method, parameter, properties and options of one phase.
void clear_phase(Phase& ph);

// The keyword tables, two columns of the same length: the words the deck
// uses and the names the window shows.
struct KeywordTable {
  std::span<const std::string_view> words, shown;
};
const KeywordTable& property_words();
const KeywordTable& method_words();
const KeywordTable& calc_words();

// The index (from 0) of a name in one column of a keyword table. A missing,
// empty or single-blank name gives the last index; otherwise the name is
// cut at its first "=", an exact match wins, else the first entry whose
// first four characters equal the name's; "RV90" and "RV92" are looked up
// as "XAL". No match: -1, after "Error resolving list entry!, ..." on `out`.
int resolve_list_entry_num(std::span<const std::string_view> names, std::string_view name,
                           std::ostream& out);

// Set or clear a slot by its word or shown name; messages on `err`.
void set_prop(JobSettings& js, int phase, int step, std::string_view word, std::ostream& err);
void unset_prop(JobSettings& js, int phase, int step, std::string_view word, std::ostream& err);
void set_method(JobSettings& js, int phase, int step, std::string_view word, std::ostream& err);
void set_calc(JobSettings& js, int step, std::string_view word, std::ostream& err);

}  // namespace inpmaker
