/*
 * Moves force-field types between the model, which stores numbers, and the window, which shows
 * table names. Listings and labels read the model; auto_ffld_symbols and accept_ffld_symbols first
 * turn the entries back into numbers with type_num. Detected names go into the entries and reach
 * the model's type array when accept_ffld_symbols is called. The uff flag passed to these
 * functions decides which array and which table they work on.
 */
#include "builder/core/fflist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "builder/core/structure.h"
#include "viewer/core/connect.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"

namespace orvane {

namespace {

// The cast matters: toupper is undefined for negative values other than EOF, which a plain char
// can hold.
char up(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// The atom's symbol, a blank second character dropped; empty for an
// emptied slot.
std::string symbol_of(const Molecule& m, int i) {
  if (i < 0 || i >= m.n_atoms) return {};
  const int e = m.atom_types[std::size_t(i)];
  if (e < 0 || e >= config_num) return {};
  // Copies exactly two characters, so a one-letter name must be followed by a blank or its
  // terminator, which the next line then drops.
  std::string s(config_name(e), 2);
  if (s[1] == ' ' || s[1] == '\0') s.resize(1);
  return s;
}

// Table names matching the symbol by the listing rule; `one_letter_ok`
// tells which second characters a one-letter symbol allows.
template <std::size_t N, class Ok>
int listing(const std::string& sym, const std::array<const char*, N>& table, int unknown,
            Ok one_letter_ok, std::vector<std::string>& list) {
  // The unknown entry goes in first whatever the symbol, so an emptied slot still gets a list of
  // one name.
  list.assign(1, table[std::size_t(unknown)]);
  if (sym.empty()) return 1;
  for (const char* name : table) {
    if (sym.size() == 2) {
      // Both characters are tested for the terminator before they are compared, and case is
      // ignored on both sides, so a symbol "CL" would match a name starting with "Cl".
      if (name[0] && name[1] && up(name[0]) == up(sym[0]) && up(name[1]) == up(sym[1]))
        list.emplace_back(name);
    } else if (name[0] == up(sym[0]) && one_letter_ok(name[1])) {
      list.emplace_back(name);
    }
  }
  return int(list.size());
}

Buffer<std::int32_t>& types_of(Molecule& m, bool uff) {
  return uff ? m.atom_uff_types : m.atom_sybyl_types;
}

int type_num(const std::string& text, bool uff) {
  return uff ? get_uff_type_num(text) : get_sybyl_type_num(text);
}

}  // namespace

int get_sybyl_type_listing(const Molecule& m, int i, std::vector<std::string>& list) {
  // For symbol "C" a name spelled "C.3" passes, its second character being a dot, while one
  // spelled "Ca" does not.
  return listing(symbol_of(m, i), sybyl_config_name, kSybylNotGiven,
                 [](char c) { return c == ' ' || c == '.'; }, list);
}

int get_uff_type_listing(const Molecule& m, int i, std::vector<std::string>& list) {
  // UFF names mark the end of a one-letter symbol with an underscore or the end of the name, so
  // "C_3" would pass for carbon and "Cl" would not.
  return listing(symbol_of(m, i), uff_config_name, kUffNotGiven,
                 [](char c) { return c == '\0' || c == '_'; }, list);
}

std::string ffld_type_text(int type, bool uff) {
  if (uff) return uff_config_name[std::size_t(type >= 0 && type < kUffTypes ? type : kUffNotGiven)];
  return sybyl_config_name[std::size_t(type >= 0 && type < kSybylTypes ? type : kSybylNotGiven)];
}

std::string ffld_current_text(const Molecule& m, int i, bool uff) {
  const auto& t = uff ? m.atom_uff_types : m.atom_sybyl_types;
  return ffld_type_text(t[std::size_t(i)], uff);
}

std::string ffldsym_row_label(const Molecule& m, int i, bool& dummy) {
  dummy = is_dummy(m, i) != 0;
  const int e = m.atom_types[std::size_t(i)];
  const char* name = e >= 0 && e < config_num ? config_name(e) : "??";
  char buf[32];
  // Takes at most two characters of the name, so "Cl" at index 4 gives "Cl5 ".
  std::snprintf(buf, sizeof buf, "%.2s%d ", name, i + 1);
  std::string s = buf;
  // a one-letter symbol's blank goes ("C 1 " reads "C1 ")
  if (s.size() > 1 && s[1] == ' ') s.erase(1, 1);
  if (dummy) s.replace(0, 2, "Du");
  s[0] = up(s[0]);
  return s;
}

FfAutoResult auto_ffld_symbols(Molecule& m, std::span<std::string> entries, bool uff, int scope) {
  FfAutoResult r;
  const std::size_t n = std::size_t(std::max(0, m.n_atoms));
  // With fewer entries than atoms nothing is stored: the result keeps status 1, no changes and
  // empty texts.
  if (entries.size() < n) return r;
  Buffer<std::int32_t>& types = types_of(m, uff);
  for (std::size_t i = 0; i < n; ++i) types[i] = type_num(entries[i], uff);
  // The typing routine gets a copy of the types just stored and writes to a separate array, so
  // `in` and `out` can differ per atom.
  std::vector<std::int32_t> in(types.data(), types.data() + n), out(n, 0);
  r.status = tavs_ffld_atom_type(m, in, uff, scope != 0, out);
  for (std::size_t i = 0; i < n; ++i) {
    const int k = int(i);
    // A dummy atom keeps its entry text, though its type was stored from that entry above.
    if (is_dummy(m, k)) continue;
    const std::string old = entries[i];
    entries[i] = ffld_type_text(out[i], uff);
    // The comparison is by text, not by number, so the old text has to be saved before the entry
    // is overwritten.
    if (old == entries[i]) continue;
    ++r.changed;
    const int e = m.atom_types[i];
    char line[160];
    // The 60-character caps bound the line: 2 + 10 + 2 + 60 + 4 + 60 characters and the newline
    // make 139, which fits the buffer.
    std::snprintf(line, sizeof line, "%2.2s%-3d: %20.60s -> %.60s\n",
                  e >= 0 && e < config_num ? config_name(e) : "??", k + 1, old.c_str(),
                  entries[i].c_str());
    line[0] = up(line[0]);
    r.changes += line;
  }
  r.summary = std::string(uff ? "Universal" : "Sybyl5.2") + " FF: Symbol Autodetection complete.\n";
  if (r.status == -2) r.summary += "Some atoms are unknown.\n";
  if (r.changed == 0)
    r.summary += "No Symbols changed.";
  else
    r.summary += std::to_string(r.changed) + (r.changed == 1 ? " symbol changed." : " symbols changed.");
  return r;
}

void accept_ffld_symbols(Molecule& m, std::span<const std::string> entries, bool uff) {
  Buffer<std::int32_t>& types = types_of(m, uff);
  // Surplus entries are ignored, and atoms beyond the last entry keep the type they had.
  const std::size_t n = std::min(entries.size(), std::size_t(std::max(0, m.n_atoms)));
  for (std::size_t i = 0; i < n; ++i) types[i] = type_num(entries[i], uff);
}

bool ffld_element_allowed(int element, bool uff, bool unrestricted) {
  // The range test comes first, so index 103 is refused even in unrestricted building.
  if (element < 0 || element >= kElementButtons) return false;
  if (uff || unrestricted) return true;
  // H, Li, C, N, O, F, Na, Al, S, Cl, K, Ca, Br, I
  static constexpr int kSybyl[] = {0, 2, 5, 6, 7, 8, 10, 12, 15, 16, 18, 19, 34, 52};
  return std::find(std::begin(kSybyl), std::end(kSybyl), element) != std::end(kSybyl);
}

std::string bond_conf_frame_label(bool uff, bool unrestricted) {
  if (unrestricted) return "Unrestricted Bond Configuration";
  return std::string(uff ? "Universal" : "Sybyl5.2") + " Force Field Bond Configuration";
}

}  // namespace orvane
