/*
 * Holds the keyword and option tables of the deck, and the routines that reset a JobSettings
 * record and change it against those tables. Option texts are found by position: slot k of a list
 * in a phase or step belongs to word k of the matching table, so the lists take their sizes from
 * the tables. The set functions accept a deck word or a shown name; one they do not know changes
 * nothing and leaves a message. A new record goes through reset_job_settings first.
 */
#include "inpmaker/jobsettings.h"

#include <cstdio>
#include <ostream>

namespace inpmaker {

namespace {

// Entries stand in the order of enum Card, which indexes them. The number splits the words into
// value options and flags: in SEMI the first six take a value and NOGUess is a bare word. In SCF,
// ITERations at "50" equals its default and is not written, while "80" is. A value option added to
// a card needs the number raised and, where defaults are listed, one at the same place.
const std::array<OptionTable, kCards> kCardTables = {{
    {"SCF",
     {"THREshold", "ITERations", "DIIS", "LVSH", "PSEUdo", "STHReshold", "NODD", "VIRT", "FACTor",
      "GRANuality", "ANNEal", "PRINt", "LOCAlize"},
     13,
     {"5.0", "50", "2.0", "", "0.005", "", "", "", "1.0", "20", "", "", ""}},
    {"SEMI", {"ETHR", "DTHR", "LVSH", "DIIS", "ITER", "PRINt", "NOGUess"}, 6, {}},
    {"MP2",
     {"MAXDisk", "THREshold", "CORE", "ORBS", "PMIJ", "PRINT", "FIL1", "FIL2", "NOFROZEN",
      "RESTart", "DUAL", "BIG", "SMALL"},
     8,
     {"", "0.000000001", "-3.0", "", "", "", "", ""}},
    {"FFLD", {"CUTOff", "PRINt", "FILE", "HESS", "PREOpt"}, 3, {}},
    {"GUESS", {"GUESS", "FILE", "SWAP", "SWAB", "MIX", "ANGLe", "PRINt", "UHFS"}, 7, {}},
    {"FORCe", {"THR1", "THR2", "PRINt"}, 3, {}},
    {"HESS", {"THR1", "THR2", "ACCU", "ITER", "PRINt", "NODD"}, 5, {}},
    {"NMR", {"FOR", "THR1", "THR2", "ACCUracy", "ITERations", "GUAGe", "PRINt"}, 7, {}},
    {"POP", {"POP", "PTHRsh"}, 2, {}},
    {"GEOM", {"SYMM", "PRINt", "AXES", "GEOP", "D2HS", "NOORient", "NOCM"}, 2, {}},
    // PROP writes its flags first (its own rule in the deck writer).
    {"PROP", {"RADF", "LMAX", "FACTor", "PRINt", "EFG", "SPIN"}, 4, {"0.35", "4", "1.0", ""}},
    {"USER",
     {"ax", "xs", "xvwn", "xvwn5", "xb88", "xoptx", "xlyp", "xpw91l", "xpw91nl", "xp86l",
      "xp86nl"},
     11,
     {"1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000",
      "1.0000", ""}},
}};

// In the order of enum Calc, which is not that of kCalcWords: SCAN is entry 4 here and entry 2
// there, so an index into one must not be used for the other.
const std::array<OptionTable, kCalcs> kCalcTables = {{
    {"OPTImize",
     {"TYPE", "MODE", "GDIIs", "COORd", "CUTOff", "SCAL", "LINEar", "REGEnerate", "NOTOrs",
      "OPTCycle", "DMAX", "GTOL", "DTOL", "ETOL", "STOL", "CTOL", "HESS", "UPDATE", "PROJect",
      "BACK", "TRAN", "HCNVrt", "PRINt", "QMMM"},
     24,
     {}},
    {"PATH", {"COORd", "DMAX", "DTOL", "ITER", "SIGN", "PRINt"}, 6, {}},
    {"NUMHess", {"FDSTep", "PRINt", "FILE"}, 3, {}},
    {"DYNAmics", {"STEP", "TEMP", "MAXC", "SEED"}, 4, {}},
    {"SCAN", {"stre", "bend", "tors", "outp", "zmat"}, 5, {}},
}};

// The order must stay that of enum Prop, because set_prop and unset_prop use the index found here
// as the slot in Phase::props.
constexpr std::array<std::string_view, kProps> kPropWords = {
    "FORCe", "HESS", "NMR", "FREQ", "POP", "GEOM", "GUESS", "VCD", "COSMO"};
constexpr std::array<std::string_view, kProps> kPropShown = {
    "Force", "Analytical Hessian", "NMR Chemical Shifts", "Vibrational Frequencies",
    "Population Analysis", "Geometry", "Guess", "VCD", "COSMO"};
// The empty word stands last, here and in kCalcWords, because resolve_list_entry_num gives the
// last index for an unset name, which then means "None".
constexpr std::array<std::string_view, 7> kMethodWords = {"FFLD", "SEMI", "SCF", "SCF DFT",
                                                          "USER", "MP2",  ""};
constexpr std::array<std::string_view, 7> kMethodShown = {
    "Force Field", "Semiempirical", "Hartree-fock", "DFT", "DFT - User Defined", "MP2", "None"};
constexpr std::array<std::string_view, 7> kCalcWords = {
    "OPTImize", "PATH", "SCAN", "SCAN\nOPTImize", "DYNAmics", "NUMHess", ""};
constexpr std::array<std::string_view, 7> kCalcShown = {
    "Optimization", "Reaction Path",     "Potential Scan", "Potential Scan / Optimization",
    "Dynamics",     "Numerical Hessian", "None"};

const KeywordTable kPropTable{kPropWords, kPropShown};
const KeywordTable kMethodTable{kMethodWords, kMethodShown};
const KeywordTable kCalcTable{kCalcWords, kCalcShown};

void size_lists(Phase& ph) {
  for (int c = 0; c < kCards; ++c)
    ph.opts[std::size_t(c)].assign(kCardTables[std::size_t(c)].words.size(), std::string());
}

// Index of `word` in the table's column, silently: words first, then shown names.
int lookup(const KeywordTable& t, std::string_view word, bool allow_empty) {
  // Where empty is allowed, "" matches the last entry of the method and calculation tables; a
  // single blank matches nothing there and gives -1.
  if (!allow_empty && !is_set(word)) return -1;
  for (auto col : {t.words, t.shown})
    for (std::size_t k = 0; k < col.size(); ++k)
      if (col[k] == word) return int(k);
  return -1;
}

// The format must take two ints and then a string. The word is copied because a string_view need
// not end in a null character, and cut to 100 characters to suit the buffer.
std::string fmt(const char* f, int a, int b, std::string_view w) {
  char buf[160];
  const std::string ws(w.substr(0, 100));
  std::snprintf(buf, sizeof buf, f, a, b, ws.c_str());
  return buf;
}

}  // namespace

const OptionTable& card_options(Card c) { return kCardTables[std::size_t(c)]; }
const OptionTable& calc_options(Calc c) { return kCalcTables[std::size_t(c)]; }

bool is_set(std::string_view text) { return !text.empty() && text != " "; }

std::string& JobSettings::option(int p, int s, Card c, std::string_view word) {
  const auto& t = kCardTables[std::size_t(c)];
  auto& list = phase(p, s).opts[std::size_t(c)];
  // A phase that was not yet cleared has empty lists; sizing the list here gives the returned
  // reference a slot to point to.
  if (list.size() != t.words.size()) list.resize(t.words.size());
  for (std::size_t k = 0; k < t.words.size(); ++k)
    if (t.words[k] == word) return list[k];
  static std::string none;  // a word the card does not have: a slot nobody writes
  none.clear();
  return none;
}

const std::string& JobSettings::option(int p, int s, Card c, std::string_view word) const {
  return const_cast<JobSettings*>(this)->option(p, s, c, word);
}

void clear_phase(Phase& ph) {
  ph.method.clear();
  ph.param.clear();
  ph.props.fill(false);
  size_lists(ph);
}

// builder_name and geom_included keep their values. The lists of all kMaxSteps steps are sized,
// not just those of the first, so n_steps can be raised later without another reset.
void reset_job_settings(JobSettings& js) {
  js.memory.clear();
  js.title.clear();
  js.chk_file.clear();
  js.scr_file.clear();
  for (std::size_t k = 0; k < kGeomWords.size(); ++k) js.geom_opts[k] = kGeomDefaults[k];
  js.n_steps = 1;
  for (Step& st : js.steps) {
    st.calc.clear();
    st.basis.clear();
    for (int c = 0; c < kCalcs; ++c)
      st.calc_opts[std::size_t(c)].assign(kCalcTables[std::size_t(c)].words.size(), std::string());
    for (Phase& ph : st.phase) clear_phase(ph);
  }
}

const KeywordTable& property_words() { return kPropTable; }
const KeywordTable& method_words() { return kMethodTable; }
const KeywordTable& calc_words() { return kCalcTable; }

int resolve_list_entry_num(std::span<const std::string_view> names, std::string_view name,
                           std::ostream& out) {
  const int count = int(names.size());
  if (!is_set(name)) return count - 1;
  std::string_view cut = name.substr(0, name.find('='));
  const bool rv90 = cut == "RV90";
  if (cut == "RV90" || cut == "RV92") cut = "XAL";
  int found = -1;
  // The exact pass has to come first: "Potential Scan / Optimization" shares its first four
  // characters with "Potential Scan", so the second pass alone would give 2 instead of 3.
  for (int k = 0; k < count && found < 0; ++k)
    if (names[std::size_t(k)] == cut) found = k;
  for (int k = 0; k < count && found < 0; ++k)
    if (names[std::size_t(k)].substr(0, 4) == cut.substr(0, 4)) found = k;
  if (rv90) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "resolve_list_entry_num: #%s# resolved to %d items=%d\n", "RV90",
                  found, count);
    out << buf;
  }
  if (found < 0) {
    const std::string c(cut.substr(0, 100));
    char buf[200];
    std::snprintf(buf, sizeof buf, "Error resolving list entry!, i=%d entry_str_copy=#%s#\n", count,
                  c.c_str());
    out << buf;
  }
  return found;
}

// The step must lie in 1 to kMaxSteps and the phase in 0 to kPhases - 1; neither is checked, here
// or in the functions below.
void set_prop(JobSettings& js, int phase, int step, std::string_view word, std::ostream& err) {
  const int k = lookup(kPropTable, word, false);
  if (k < 0) {
    err << fmt("set_prop: unable to set property[%d][%d] to %s\n", phase, step, word);
    return;
  }
  js.phase(phase, step).props[std::size_t(k)] = true;
}

void unset_prop(JobSettings& js, int phase, int step, std::string_view word, std::ostream& err) {
  const int k = lookup(kPropTable, word, false);
  if (k < 0) {
    err << fmt("unset_prop: unable to unset property[%d][%d] to %s\n", phase, step, word);
    return;
  }
  js.phase(phase, step).props[std::size_t(k)] = false;
}

// The deck word is stored whichever column matched: "DFT" gives "SCF DFT" and "None" gives "". The
// parameter and options of the phase stay as they were.
void set_method(JobSettings& js, int phase, int step, std::string_view word, std::ostream& err) {
  const int k = lookup(kMethodTable, word, true);
  if (k < 0) {
    err << fmt("set_method: unable to set method[%d][%d] to %s\n", phase, step, word);
    return;
  }
  js.phase(phase, step).method = kMethodWords[std::size_t(k)];
}

// One entry can stand for two cards: "Potential Scan / Optimization" is stored as "SCAN", a line
// feed and "OPTImize" in a single text, so comparing calc with "SCAN" does not find it.
void set_calc(JobSettings& js, int step, std::string_view word, std::ostream& err) {
  const int k = lookup(kCalcTable, word, true);
  if (k < 0) {
    char buf[160];
    const std::string w(word.substr(0, 100));
    std::snprintf(buf, sizeof buf, "set_calc: unable to set calc[%d] to %s\n", step, w.c_str());
    err << buf;
    return;
  }
  js.step(step).calc = kCalcWords[std::size_t(k)];
}

}  // namespace inpmaker
