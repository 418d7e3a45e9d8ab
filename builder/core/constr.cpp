/*
 * Keeps the geometry constraints of a builder molecule, writes them as input text and lays them
 * out as table rows. Records 0 to n_constraints - 1 are finished and the one after them is
 * pending: set_constraint_data fills its atoms and value, and add_constraint gives it a type and
 * opens the next slot. Atom numbers in the records count from 1 with -1 for none, whereas the
 * info_atoms picks count from 0. The shown count is clamped before it is used as an index.
 */
#include "builder/core/constr.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cctype>
#include <cstdlib>

#include "viewer/calc/geometry.h"
#include "viewer/core/elements.h"

namespace orvane {

namespace {

// Indexed by constr_kind, in the same order as kNames below; the two must be changed together.
constexpr const char* kWords[] = {"fix", "stre", "bend", "tors", "outp", "linc", "linp"};
// A freeze record stores an index into this list as its constr_value, so reordering it would
// change the meaning of existing records.
constexpr const char* kComponents[] = {"X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};
// These texts are also keys: constraint_type_code compares them letter for letter, and
// constraint_table repeats some of them, so a changed spelling must be changed in both places.
constexpr const char* kNames[] = {"Freeze Atom", "Strech", "Bend", "Torsion",
                                  "Out-p-bend",  "Linc",   "Linp"};

// Resets atoms, group and factor only; the kind and value keep their old contents until they are
// set again.
void empty_record(Constraint& c) {
  for (int& a : c.constr_atoms) a = -1;
  c.constr_group = 0;
  c.constr_coef = 1.0;
}

// Stops at the first -1, so the atoms must be filled without gaps: 5, 8, -1, -1 counts as two, but
// 5, -1, 8, -1 as one.
int picked_count(const Constraint& c) {
  int k = 0;
  while (k < 4 && c.constr_atoms[k] != -1) ++k;
  return k;
}

// Checks only the atoms the kind uses: a bend needs three numbers from 1 to n_atoms, and the
// fourth is ignored.
bool writable_record(const Constraint& c, int n_atoms) {
  const int k = constraint_atom_count(c.constr_kind);
  if (k == 0) return false;
  for (int a = 0; a < k; ++a)
    if (c.constr_atoms[a] < 1 || c.constr_atoms[a] > n_atoms) return false;
  return true;
}

// The kind indexes kWords unchecked, so only records that passed writable_record may come here. A
// stretch of atoms 3 and 12 gives "stre", each number padded to four places, then the value with
// six decimals.
std::string constraint_line(const Constraint& c, double number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-4s ", kWords[c.constr_kind]);
  std::string line = buf;
  for (int a = 0; a < constraint_atom_count(c.constr_kind); ++a) {
    std::snprintf(buf, sizeof buf, "%-4d ", c.constr_atoms[a]);
    line += buf;
  }
  std::snprintf(buf, sizeof buf, "%10.6lf\n", number);
  return line + buf;
}

}  // namespace

int constraint_atom_count(int kind) {
  // Zero atoms marks an unknown kind, which writable_record then rejects.
  if (kind < 0 || kind > 6) return 0;
  return kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 4;
}

int print_constr(std::string& text, const BModel& m, int constraint_groups) {
  text.clear();
  if (!m.build) return 0;
  const BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  int left_out = 0;
  // Each record is judged once here, and the later passes all consult these flags, so the returned
  // number of records left out matches what they skip.
  std::array<bool, kMaxConstraints> ok{};
  for (int i = 0; i < n; ++i) {
    ok[std::size_t(i)] = writable_record(bb.constraints[std::size_t(i)], m.n_atoms);
    left_out += !ok[std::size_t(i)];
  }
  std::string fix;
  for (int i = 0; i < n; ++i) {
    const Constraint& c = bb.constraints[std::size_t(i)];
    if (!ok[std::size_t(i)] || c.constr_kind != 0) continue;
    // The value 3 prints as "XY"; anything outside 0 to 6 falls back to "XYZ".
    const int comp = c.constr_value >= 0 && c.constr_value < 7 ? int(c.constr_value) : 6;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d  %s\n", c.constr_atoms[0], kComponents[comp]);
    fix += buf;
  }
  if (!fix.empty()) text += "$fix\n" + fix + "$endfix\n";
  std::string block;
  // Without grouping there is a single pass in which the group test below is bypassed, so each
  // record is written once whatever its group.
  const int groups = constraint_groups ? 10 : 1;
  for (int g = 0; g < groups; ++g) {
    int members = 0;
    for (int i = 0; i < n; ++i)
      members += ok[std::size_t(i)] && bb.constraints[std::size_t(i)].constr_group == g;
    // Group 0 means ungrouped, and a group with one member is written as a plain constraint. Two
    // records in group 2 are written with their factors inside a composite block; one alone is
    // written with its value.
    const bool composite = constraint_groups && g > 0 && members > 1;
    std::string lines;
    for (int i = 0; i < n; ++i) {
      const Constraint& c = bb.constraints[std::size_t(i)];
      if (!ok[std::size_t(i)] || c.constr_kind == 0) continue;
      if (constraint_groups && c.constr_group != g) continue;
      lines += constraint_line(c, composite ? c.constr_coef : c.constr_value);
    }
    if (composite && !lines.empty()) lines = "#composite\n" + lines + "#endcomposite\n";
    block += lines;
  }
  if (!block.empty()) text += "$constraint\n" + block + "$endconstraint\n";
  return left_out;
}

int constraint_type_code(std::string_view name) {
  for (int k = 0; k < 7; ++k)
    if (name == kNames[k]) return k;
  return -1;
}

int fix_component_index(std::string_view text) {
  for (int k = 0; k < 7; ++k)
    if (text == kComponents[k]) return k;
  // An unrecognised text means all three components, the same fallback as in print_constr.
  return 6;
}

void set_constraint_data(BModel& m, int info_atoms[4], int& current_constraint) {
  if (!m.build) return;
  BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  Constraint& p = bb.constraints[std::size_t(n)];
  // An empty pending record means a new constraint is starting, so later picks are dropped. Picks
  // 4, 7 then leave only 4, stored as 5; the next call with 4, 7 stores 5, 8.
  if (p.constr_atoms[0] == -1) info_atoms[1] = info_atoms[2] = info_atoms[3] = -1;
  for (int k = 0; k < 4; ++k) p.constr_atoms[k] = info_atoms[k] >= 0 ? info_atoms[k] + 1 : -1;
  // With no first atom the record's value and current_constraint are left alone.
  if (p.constr_atoms[0] == -1) return;
  const int* a = info_atoms;
  // The number of atoms picks the quantity. One atom gets 6, the index of "XYZ"; a distance is
  // converted from bohr to Angstrom; four atoms start as a torsion, and pending_type_value
  // supplies the value for another type.
  switch (picked_count(p)) {
    case 1: p.constr_value = 6; break;
    case 2: p.constr_value = bdistance(m, a[0], a[1]) * kAngstromPerBohr; break;
    case 3: p.constr_value = b_xal_style_bend(m, a[0], a[1], a[2]); break;
    default: p.constr_value = b_xal_style_torsion(m, a[0], a[1], a[2], a[3]); break;
  }
  current_constraint = n;
}

double pending_type_value(const BModel& m, std::string_view type_name) {
  if (!m.build) return 0;
  const int n = std::clamp(m.build->n_constraints, 0, kMaxConstraints);
  const Constraint& p = m.build->constraints[std::size_t(n)];
  const int* a = p.constr_atoms;  // from 1
  // The calls want indices from 0, hence the subtractions; all four atoms must have been picked
  // for these two types. Other names get the value already stored.
  if (type_name == "Torsion") return b_xal_style_torsion(m, a[0] - 1, a[1] - 1, a[2] - 1, a[3] - 1);
  if (type_name == "Out-p-bend") return boutp(m, a[0] - 1, a[1] - 1, a[2] - 1, a[3] - 1);
  return p.constr_value;
}

ConstrAdd add_constraint(BModel& m, std::string_view type_name, std::string_view value_text,
                         int info_atoms[4], int& modified) {
  const int code = constraint_type_code(type_name);
  if (code < 0 || !m.build) return ConstrAdd::unknown_type;
  BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  if (n >= kMaxConstraints) return ConstrAdd::full;
  Constraint& c = bb.constraints[std::size_t(n)];
  c.constr_kind = code;
  c.constr_coef = 1.0;
  // For a freeze the text names components and its index is stored. Otherwise strtod reads the
  // leading number, and text without one gives 0.
  c.constr_value = code == 0 ? fix_component_index(value_text)
                             : std::strtod(std::string(value_text).c_str(), nullptr);
  modified = 1;
  // The pending record becomes the last finished one, so the slot after it is emptied to serve as
  // the new pending record. The test for a full list above keeps n + 1 within kMaxConstraints.
  bb.n_constraints = n + 1;
  empty_record(bb.constraints[std::size_t(n + 1)]);
  for (int k = 0; k < 4; ++k) info_atoms[k] = -1;
  return ConstrAdd::added;
}

bool remove_constraint(BModel& m, int index, int& modified) {
  if (!m.build) return false;
  BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  if (index < 0 || index >= n) return false;
  // Later records move down one place, so their indices change: removing 0 of three puts 1 at 0
  // and 2 at 1. The freed slot becomes the pending one and is therefore emptied.
  for (int i = index; i + 1 < n; ++i) bb.constraints[std::size_t(i)] = bb.constraints[std::size_t(i + 1)];
  empty_record(bb.constraints[std::size_t(n - 1)]);
  modified = 1;
  bb.n_constraints = n - 1;
  return true;
}

// Takes no modified flag, unlike adding and removing, so the caller has to mark the change.
void clear_constraints(BModel& m, int& current_constraint) {
  if (!m.build) return;
  BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  for (int i = 0; i < n; ++i) empty_record(bb.constraints[std::size_t(i)]);
  bb.n_constraints = 0;
  current_constraint = -1;
}

std::string constraint_type_name(int kind) { return kind >= 0 && kind < 7 ? kNames[kind] : ""; }
std::string fix_component_name(int index) {
  return index >= 0 && index < 7 ? kComponents[index] : "";
}

namespace {

std::string fixed4(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4lf", v);
  return buf;
}

// "O1, H2": the element symbols with the atom numbers (from 1).
std::string atoms_label(const BModel& m, const Constraint& c, int count, bool& removed) {
  std::string text;
  removed = false;
  for (int k = 0; k < count; ++k) {
    if (k) text += ", ";
    const int a = c.constr_atoms[k];
    // A number outside the molecule shows as "ERR" and sets `removed`, but the remaining atoms are
    // still listed, as in "C5, ERR".
    if (a < 1 || a > m.n_atoms) {
      text += "ERR";
      removed = true;
      continue;
    }
    const int e = m.atom_types[std::size_t(a - 1)];
    std::string sym = e >= 0 && e < config_num ? config_name(e) : "";
    // A one-letter symbol padded with a blank is cut to its letter, so that "h " with atom 2 reads
    // "H2" and not "H 2".
    if (sym.size() > 1 && sym[1] == ' ') sym.resize(1);
    if (!sym.empty()) sym[0] = char(std::toupper(static_cast<unsigned char>(sym[0])));
    text += sym + std::to_string(a);
  }
  return text;
}

const std::vector<std::string> kFourAtom = {"Torsion", "Out-p-bend", "Linc", "Linp"};
// Grouped constraints offer no Linc or Linp, in step with the change of kind made in
// constraint_table.
const std::vector<std::string> kFourAtomGrouped = {"Torsion", "Out-p-bend"};

}  // namespace

ConstraintTable constraint_table(BModel& m, int constraint_groups) {
  ConstraintTable t;
  if (!m.build) return t;
  BuildBlock& bb = *m.build;
  const int n = std::clamp(bb.n_constraints, 0, kMaxConstraints);
  const Constraint& pend = bb.constraints[std::size_t(n)];
  // With neither finished constraints nor a picked atom there are no rows to show, only the
  // instructions.
  if (n == 0 && pend.constr_atoms[0] == -1) {
    t.only_hint = true;
    t.hint =
        "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select atoms\nfor geometry optimization "
        "constraints.  Selecting empty\nspace clears current selection.";
    return t;
  }
  t.comp_heading = constraint_groups != 0;
  for (int i = 0; i < n; ++i) {
    Constraint& c = bb.constraints[std::size_t(i)];
    // This changes the stored record and not just the row, which is why the model is not const:
    // print_constr will write the constraint as "tors" from then on.
    if (constraint_groups && c.constr_group != 0 && (c.constr_kind == 5 || c.constr_kind == 6))
      c.constr_kind = 3;
    if (constraint_groups && c.constr_group != 0) t.factor_heading = true;
    ConstraintRow r;
    r.index = i;
    const int kind = std::clamp(c.constr_kind, 0, 6);
    if (kind < 3)
      r.type_items = {kNames[kind]};
    else
      r.type_items = constraint_groups && c.constr_group != 0 ? kFourAtomGrouped : kFourAtom;
    r.type_text = kNames[kind];
    r.atoms = atoms_label(m, c, constraint_atom_count(kind), r.names_removed_atom);
    r.fix = kind == 0;
    r.value = r.fix ? kComponents[std::clamp(int(c.constr_value), 0, 6)] : fixed4(c.constr_value);
    // A freeze has no group choice, and a factor is shown only for a group other than 0, where it
    // can be written in place of the value.
    r.group_combo = constraint_groups != 0 && !r.fix;
    r.group = std::clamp(c.constr_group, 0, 9);
    r.show_factor = r.group_combo && r.group != 0;
    r.factor = fixed4(c.constr_coef);
    t.rows.push_back(std::move(r));
  }
  const int k = picked_count(pend);
  t.pending_atoms = k;
  static const char* const kHints[5] = {
      "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select\natoms for more constraints.",
      "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select\nan atom for a strech constraint.",
      "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select\nan atom for a bend constraint.",
      "\n\nUse [LMB]+[CNTRL] in the DEFAULT mode to select\nan atom for a torsion or out of plane "
      "bend  constraint.",
      ""};
  // picked_count returns 0 to 4, which matches the five hints; with four atoms picked nothing more
  // can be added and the hint is empty.
  t.hint = kHints[k];
  t.hint_row = k == 0 || k == 4 ? n + 2 : n + 4;
  if (k > 0) {
    ConstraintRow& r = t.pending;
    r.index = n;
    // The number of picked atoms settles the type, except that four atoms leave a choice, with
    // "Torsion" offered first.
    r.type_items = k == 1 ? std::vector<std::string>{"Freeze Atom"}
                   : k == 2 ? std::vector<std::string>{"Strech"}
                   : k == 3 ? std::vector<std::string>{"Bend"}
                            : kFourAtom;
    r.type_text = r.type_items.front();
    r.atoms = atoms_label(m, pend, k, r.names_removed_atom);
    r.fix = k == 1;
    r.value = r.fix ? kComponents[std::clamp(int(pend.constr_value), 0, 6)]
                    : fixed4(pend.constr_value);
  }
  return t;
}

// Gives the index from 0 of the first record whose used atoms are not all present, or -1. A record
// of unknown kind uses no atoms and so is not reported here, although print_constr leaves it out.
int first_removed_atom_constraint(const BModel& m) {
  if (!m.build) return -1;
  const int n = std::clamp(m.build->n_constraints, 0, kMaxConstraints);
  for (int i = 0; i < n; ++i) {
    const Constraint& c = m.build->constraints[std::size_t(i)];
    const int k = constraint_atom_count(c.constr_kind);
    for (int a = 0; a < k; ++a)
      if (c.constr_atoms[a] < 1 || c.constr_atoms[a] > m.n_atoms) return i;
  }
  return -1;
}

}  // namespace orvane
