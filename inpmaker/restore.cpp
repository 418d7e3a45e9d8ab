/*
 * Finds the settings behind a deck by trial: the text is scanned for candidate values, each
 * combination is replayed through the rules in rules.cpp, a deck is generated from the result and
 * compared with the text. The scan may guess freely, since a wrong guess only makes the comparison
 * fail. What it does not propose cannot be found, so a new control or card needs a candidate here
 * as well as a step in the replay.
 */
#include "inpmaker/restore.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

#include "inpmaker/decks.h"

namespace inpmaker {

namespace {

// Splits at line feeds and keeps empty pieces: an empty text gives one empty line, and "a\n" gives
// "a" and "". The test with <= lets that last empty piece through.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = text.find('\n', from);
    out.emplace_back(text.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return out;
}

// The word after `key` ("DFT=") up to the next blank, "" without one.
std::string word_after(const std::string& line, std::string_view key) {
  // The key is matched anywhere in the line, not just at its start.
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  // Without a blank, find gives npos and the count becomes huge; substr cuts it at the end of the
  // line.
  return line.substr(from, line.find(' ', from) - from);
}

// Values the deck's text suggests for the entries and combos; each list
// also holds the window's start value, tried as well.
struct Candidates {
  std::vector<std::string> memory{""}, title{""}, dft{kFunctionals[kDefaultFunctional]},
      semi{kSemiMethods[0]};
  // Entry 0 is in the list from the start, which is why add_basis searches from entry 1.
  std::vector<int> basis{0};
  std::string charge = "0", mult = "1", symm = "0.00001";
  int style = kXalStyle;
  int included = 0;
  int calc = 0;               // as the calculation card or route word shows
  int method = kChooseNone;  // as the method cards or the route's first word show
};

// Empty and repeated values are dropped because every entry multiplies the number of trials.
void add(std::vector<std::string>& list, const std::string& v) {
  if (!v.empty() && std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Takes a value only when it is spelled exactly as a combo entry; the window could not have chosen
// another.
template <std::size_t N>
void add_known(std::vector<std::string>& list, const std::string& v,
               const std::array<const char*, N>& known) {
  for (const char* k : known)
    if (v == k) add(list, v);
}

void add_basis(Candidates& c, const BasisList& basis, const std::string& value) {
  for (std::size_t k = 1; k < basis.values.size(); ++k)
    if (basis.values[k] == value) {
      c.basis.push_back(int(k));
      return;
    }
}

Candidates candidates(const std::vector<std::string>& lines, const BasisList& basis,
                      bool has_builder) {
  Candidates c;
  c.included = has_builder ? 0 : 1;
  // The line count stands for "no route line"; the first line starting with "# " replaces it.
  std::size_t route = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.starts_with("%MEM=")) add(c.memory, l.substr(5));
    if (l.starts_with("# ") && route == lines.size()) route = i;
    if (l.starts_with("TEXT=")) add(c.title, l.substr(5));
    if (l.starts_with("GEOM=XLB") || l.starts_with("GEOM=XAL")) {
      if (has_builder) c.included = l.starts_with("GEOM=XAL") ? 1 : 0;
      // The first letter of the key picks the field. A word missing from the card leaves the
      // default, so a card without MULT= means multiplicity 1.
      for (const char* k : {"CHARge=", "MULT=", "SYMM="}) {
        const std::string v = word_after(l, k);
        if (v.empty()) continue;
        (k[0] == 'C' ? c.charge : k[0] == 'M' ? c.mult : c.symm) = v;
      }
    }
    if (l.starts_with("BASIS=")) add_basis(c, basis, l.substr(6));
    // The prefix has 12 characters and the closing quote is one more: BASIS FILE="a.bas" is 18
    // long, and 18 - 13 = 5 characters from position 12 give a.bas.
    if (l.starts_with("BASIS FILE=\"") && l.size() > 13 && l.back() == '"')
      add_basis(c, basis, l.substr(12, l.size() - 13));
    add_known(c.dft, word_after(l, "DFT="), kFunctionals);
    if (l.starts_with("SEMI=")) add_known(c.semi, word_after(l, "SEMI="), kSemiMethods);
    if (l.starts_with("OPTImize")) c.calc = 1;
    // the first method card of the deck
    if (c.method == kChooseNone) {
      // Plain SCF is tested last, since it is also the beginning of the SCF LOCAlize and SCF DFT=
      // cards.
      if (l.starts_with("SEMI=")) c.method = kChooseSemi;
      else if (l.starts_with("MP2") || l.starts_with("SCF LOCAlize")) c.method = kChooseMp2;
      else if (l.starts_with("SCF DFT=")) c.method = kChooseDft;
      else if (l.starts_with("SCF")) c.method = kChooseHf;
    }
  }
  if (route < lines.size()) {
    // "# <method>/<basis> ...", the title two lines on, charge and multiplicity two more
    c.style = kTamselStyle;
    // For "# B3LYP/6-31g* Opt" the word is B3LYP/6-31g*, the method B3LYP and the basis 6-31g*.
    const std::string first = word_after(lines[route], "# ");
    const std::size_t slash = first.find('/');
    const std::string method = slash == std::string::npos ? first : first.substr(0, slash);
    add_known(c.dft, method, kFunctionals);
    add_known(c.semi, method, kSemiMethods);
    c.calc = lines[route].find(" Opt") != std::string::npos ? 1 : 0;
    // With a slash, a method other than HF and MP2 counts as a functional. Without one it must be
    // in the semi-empirical list, which the add_known call above has to fill first.
    c.method = method == "HF" && slash != std::string::npos    ? kChooseHf
               : method == "MP2" && slash != std::string::npos ? kChooseMp2
               : slash != std::string::npos                    ? kChooseDft
               : std::find(c.semi.begin(), c.semi.end(), method) != c.semi.end() ? kChooseSemi
                                                                                  : kChooseNone;
    add_basis(c, basis, slash == std::string::npos ? first : first.substr(slash + 1));
    if (route + 2 < lines.size() && lines[route + 2] != "XAL Calculation") add(c.title, lines[route + 2]);
    if (route + 4 < lines.size()) {
      std::istringstream cm(lines[route + 4]);
      std::string ch, mu;
      if (cm >> ch >> mu) c.charge = ch, c.mult = mu;
    }
  }
  return c;
}

// One set of choices made as the window makes them; none when the window
// would not let them be made.
struct Choices {
  std::string memory, title, dft, semi;
  int basis_entry = 0;
  unsigned buttons = 0;
};

// The order matters: the multiplicity, the calculation type and the method each clear the job and
// the buttons, so they come before the properties. The functional is set before the method because
// choose_method copies it from the window state.
std::optional<Restored> choose(const Candidates& c, const Choices& ch, const BasisList& basis,
                               const std::string& builder_name, bool has_builder) {
  Restored r;
  reset_job_settings(r.js);
  r.js.builder_name = builder_name;
  r.ws.has_builder = has_builder;
  r.ws.included = r.js.geom_included = has_builder ? 0 : 1;
  r.js.title = ch.title;
  r.js.memory = ch.memory;
  r.js.geom_opts[kCharge] = c.charge;
  r.js.geom_opts[kSymm] = c.symm;
  change_multiplicity(r.js, r.ws, c.mult);
  if (c.method == kChooseDft) choose_dft(r.js, r.ws, ch.dft);
  if (c.method == kChooseSemi) choose_semi(r.js, r.ws, ch.semi);
  if (c.calc) choose_calc_type(r.js, r.ws, c.calc);
  // A dialog text means refusal, as for MP2 with a multiplicity other than 1.
  if (!choose_method(r.js, r.ws, c.method).empty()) return std::nullopt;
  if (sensitivity(r.js, r.ws).basis) {
    r.basis_entry = ch.basis_entry;
    choose_basis(r.js, r.ws, basis.values[std::size_t(ch.basis_entry)]);
  }
  // the buttons in their order, each while the window lets it be pressed
  for (int k = 0; k < kButtons; ++k) {
    // Bit k stands for Button(k): 9 = 1 + 8 presses frequencies and population. VCD follows
    // frequencies and NMR in the enum, so both are already down when its sensitivity is asked.
    if (!(ch.buttons & (1u << k))) continue;
    if (!sensitivity(r.js, r.ws).button[std::size_t(k)]) return std::nullopt;
    toggle_property(r.js, r.ws, Button(k), true);
  }
  // The Tamsel style comes after the buttons because it makes some of them insensitive, though
  // they may have been pressed before the switch.
  if (c.style == kTamselStyle) choose_style(r.js, r.ws, kTamselStyle);
  if (c.included != r.ws.included && sensitivity(r.js, r.ws).geom_row)
    choose_geometry(r.js, r.ws, c.included);
  r.ws.modified = false;
  return r;
}

}  // namespace

std::optional<Restored> restore_settings(std::string_view text, const Geometry& g,
                                         const BasisList& basis, const std::string& builder_name,
                                         bool has_builder) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const Candidates c = candidates(lines_of(text), basis, has_builder);
  const bool dft = c.method == kChooseDft, semi = c.method == kChooseSemi;
  // A single empty entry makes the loop of an unused combo run once; choose does not read it then.
  const std::vector<std::string> none{""};
  std::string made;
  std::ostringstream quiet;
  Choices ch;
  for (const std::string& memory : c.memory)
    for (const std::string& title : c.title)
      for (const std::string& functional : dft ? c.dft : none)
        for (const std::string& semi_method : semi ? c.semi : none)
          for (const int entry : c.basis)
            for (unsigned on = 0; on < (1u << kButtons); ++on) {
              // All 128 button sets are tried for each combination: two memory values, two titles,
              // two functionals and two bases already make 16 * 128 = 2048 decks. The first match
              // wins, so defaults go before values read from the text.
              ch = {memory, title, functional, semi_method, entry, on};
              std::optional<Restored> r = choose(c, ch, basis, builder_name, has_builder);
              if (!r) continue;
              make_input_text(made, r->js, g, r->ws.included, r->ws.style, quiet);
              if (made == text) return r;
            }
  return std::nullopt;
}

}  // namespace inpmaker
