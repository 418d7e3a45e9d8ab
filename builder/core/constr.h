// The constraint text of a builder molecule: the "$fix" block of frozen
// atoms and the "$constraint" block of the other constraints, composites
// between "#composite" and "#endcomposite". The records keep the atom
// numbers as the constraints file writes them (from 1).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// Atoms a constraint of the kind names (fix 1, stre 2, bend 3, the rest 4);
// 0 for a kind outside 0..6.
int constraint_atom_count(int kind);

// Writes the text into `text` (emptied first) from the first
// min(n_constraints, 50) records. With `constraint_groups` 0 every
// constraint is a plain line; otherwise group 0 first, then the groups 1
// to 9, a group of one member plain with its value, a larger one as a
// composite carrying the coefficients. A record naming an atom outside
// 1..n_atoms (or of an unknown kind) is left out; the number left out.
int print_constr(std::string& text, const BModel& m, int constraint_groups);

// The window's names: the type code of "Freeze Atom", "Strech", "Bend",
// "Torsion", "Out-p-bend", "Linc", "Linp" (-1 for another text), and the
// index of a fix component "X" .. "XYZ" (6 for another text).
int constraint_type_code(std::string_view name);
int fix_component_index(std::string_view text);

// The record after the stored ones collects the atoms picked for a new
// constraint. `info_atoms` are the picked atoms (0-based, newest first, -1
// for none): a pending record without atoms keeps only the newest pick.
// The value is measured: one atom 6 (XYZ), two the distance in angstrom,
// three the bend, four the torsion (degrees). The pending record becomes
// the current constraint.
void set_constraint_data(BModel& m, int info_atoms[4], int& current_constraint);

// The pending four-atom value for a chosen type: "Torsion" and
// "Out-p-bend" measure again, "Linc" and "Linp" keep the value.
double pending_type_value(const BModel& m, std::string_view type_name);

enum class ConstrAdd { added, unknown_type, full };

// Stores the pending record with the type and value texts (a component
// name for "Freeze Atom", else a number; text that is not one gives 0);
// the next record is the new, empty pending one and the info atoms are
// cleared. At 50 stored records nothing changes (`full`).
ConstrAdd add_constraint(BModel& m, std::string_view type_name, std::string_view value_text,
                         int info_atoms[4], int& modified);

// Removes stored record `index` (later ones move forward); false for an
// index outside the stored ones.
bool remove_constraint(BModel& m, int index, int& modified);

// Empties every stored record; no current constraint.
void clear_constraints(BModel& m, int& current_constraint);

// The window's name of a type code ("Freeze Atom" .. "Linp") and the name
// of a fix component 0..6 ("X" .. "XYZ"); "" outside the range.
std::string constraint_type_name(int kind);
std::string fix_component_name(int index);

// One row of the constraints window, from a record.
struct ConstraintRow {
  int index = -1;                       // the record, from 0
  std::vector<std::string> type_items;  // the type combo's list
  std::string type_text;                // its current item
  std::string atoms;                    // "O1, H2"; "ERR" for an atom not in the model
  bool names_removed_atom = false;
  bool fix = false;                     // the value is a component combo
  std::string value;                    // component name, or "%.4lf"
  bool group_combo = false;             // "Composites" on and not a fix
  int group = 0;
  bool show_factor = false;             // in a group: the factor entry shown
  std::string factor;                   // "%.4lf"
};

// What the window shows: only the long hint when there is no stored
// constraint and nothing picked; else the headings, a row per stored
// record, the hint for the pending atoms (in row n + 2 or n + 4) and, with
// atoms picked, the new-constraint row. With "Composites" on a grouped
// Linc or Linp record becomes a torsion first, as the window shows it.
struct ConstraintTable {
  bool only_hint = false;
  std::string hint;
  int hint_row = 0;
  bool comp_heading = false, factor_heading = false;
  std::vector<ConstraintRow> rows;
  int pending_atoms = 0;  // the leading picked atoms of the pending record
  ConstraintRow pending;  // when pending_atoms > 0
};
ConstraintTable constraint_table(BModel& m, int constraint_groups);

// The first stored record (from 0) naming an atom outside the model, or -1.
int first_removed_atom_constraint(const BModel& m);

}  // namespace orvane
