// Bonds of a molecule: the distance test, the bond helpers of picking, bond
// removal, automatic connectivity and force-field types.
//
// Bond codes (third column of a bond row): 0 single, 1 double, 2 triple,
// 3 amide, 4 aromatic, 5 "2.5", 6 hydrogen, 7 unknown; -2 an order the
// bonding routines left unassigned. Atom and bond indices are 0-based.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "viewer/core/model.h"

namespace orvane {

// 1 when atoms i and j count as bonded: sqrt(len_i len_j) / d > 0.85 with the
// elements' bonding lengths ("OO", "lp" and a length of 0 take hydrogen's).
int make_connection(const Molecule& m, int i, int j);

int model_bonds_connected(const Molecule& m, int b1, int b2);
int model_bonds_connection(const Molecule& m, int b1, int b2);  // shared atom or -1
void model_bonds_2_unique_atoms(const Molecule& m, int b1, int b2, int& a, int& s, int& c);
int model_bonds_sel_2_atom_sel(Molecule& m, int b1, int b2, int b3);

// 1 for an atom whose element symbol begins with h or H, or is "OO".
int is_dummy_or_h(const Molecule& m, int atom);

// Removes bond `index` of `n_bonds` rows: the last bond moves into its slot,
// the vacated row becomes -1, -1, -1 (and the flags likewise); other indices
// change nothing.
void remove_bond(std::int32_t& n_bonds, Rows2<std::int32_t>& bonds, int index,
                 Buffer<std::uint8_t>* flags);

// Bonds from the coordinates; the count found, stored in n_bonds when above
// 0. Mode 2 and up: every pair with make_connection, bond code 0 ("Cannot
// allocate memory for bonds!" and 0 when the bond table cannot grow). Modes
// 0 (Sybyl path), 1 (UFF path) and -1 (radius ratios): bonds with orders
// (connect.h); a result below 1 leaves the bond count as it was.
int autodetect_bonds(Model& m, int mode, std::ostream& err);
int autodetect_bonds(BModel& m, int mode, std::ostream& err);

// Force-field types of one kind (0 Sybyl, 1 UFF) from the elements and the
// bonds, every atom anew: 1, or -2 when some atom is left without a UFF type
// (it gets 0; an untyped Sybyl atom gets 32).
int autodetect_ff_symbols(Molecule& m, int kind, std::ostream& err);

// Completes connectivity and both type sets of a viewer molecule read from
// `file` (the flags say what the file gave): an equivalent builder file,
// else detection; appends the report pieces to `report_text`.
void model_autodetect_data(Model& m, const std::string& file, int& connectivity, int& sybyl,
                           int& uff, int& undefined_bonds, int& warning,
                           std::string& report_text, std::ostream& err);

// Writes the molecule for the symmetrizer to the descriptor: "$natoms n",
// one line per atom (bohr, element symbol), one line per bond (atoms and
// code counted from 1, as in builder files). The caller closes the
// descriptor. False when not everything could be written.
bool sym_output(const Molecule& m, int fd);

// Detects the bonds again by the model's bond_detect_mode: 1 Sybyl-typed,
// 2 UFF-typed, 3 the builder's mode -1, 4 distance; the bond count. A mode of
// 0 or less gives the mode minus 1, above 4 the mode, without detecting.
int redetect_bonding(Model& m, std::ostream& err);

}  // namespace orvane
