// The "Force Field Symbols" window's logic: the type names an atom may take
// under Sybyl 5.2 or UFF, the row labels, automatic typing of the shown
// names with its summary, Accept, and which element buttons a force field
// allows. Atom indices 0-based; labels and messages number atoms from 1.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "viewer/core/model.h"

namespace orvane {

// The names atom i may take, in table order, after the unknown entry
// (Sybyl entry 32, UFF entry 0); the count of names.
int get_sybyl_type_listing(const Molecule& m, int i, std::vector<std::string>& list);
int get_uff_type_listing(const Molecule& m, int i, std::vector<std::string>& list);

// The table name of a type number of the chosen force field (the unknown
// entry for a number outside the table).
std::string ffld_type_text(int type, bool uff);
// The name atom i shows now.
std::string ffld_current_text(const Molecule& m, int i, bool uff);

// Row label "%s%d " (symbol, atom number from 1) with its first letter in
// upper case; "Du" for a dummy atom (dummy set).
std::string ffldsym_row_label(const Molecule& m, int i, bool& dummy);

struct FfAutoResult {
  int status = 1;        // the typing routine's: 1, or -2 when some atoms are left unknown
  int changed = 0;       // entries whose name changed
  std::string summary;   // the message's text
  std::string changes;   // one "%2s%-3d: %20s -> %s\n" line per changed atom
};

// Auto Detect (scope 0: undefined atoms only, 1: all): the entries' names
// are first stored as the model's types of the chosen force field, then the
// detected names replace the entries of every atom but dummy atoms.
FfAutoResult auto_ffld_symbols(Molecule& m, std::span<std::string> entries, bool uff, int scope);

// Accept: the entries' names become the model's types of the chosen force
// field (Sybyl's undefined entry becomes 32, the unknown type).
void accept_ffld_symbols(Molecule& m, std::span<const std::string> entries, bool uff);

// The element buttons a force field allows: every one (H .. Lr, 103) under
// UFF or in unrestricted building, the 14 of Sybyl 5.2 otherwise. Element
// index from 0 (H).
inline constexpr int kElementButtons = 103;
bool ffld_element_allowed(int element, bool uff, bool unrestricted);
// The label of the building blocks' bond frame.
std::string bond_conf_frame_label(bool uff, bool unrestricted);

}  // namespace orvane
