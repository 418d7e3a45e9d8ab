/*
 * Turns force-field type names into type numbers and back, and works out a default type for each
 * element. An entry's position in a name table is its type number, so the lookups, the default
 * builders and the pair list below all depend on the order of the entries. Names are found by a
 * scan from the front that accepts a prefix, which lets an abbreviated name pick the earliest
 * entry it fits. The default arrays are computed once, during start-up.
 */
#include "viewer/core/fftypes.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace orvane {

// The name fills the first six characters, padded with blanks, and sybyl_type_name cuts there. A
// new entry in the middle would shift the numbers used in kPairs and kSybylNotGiven.
const std::array<const char*, kSybylTypes> sybyl_config_name = {
    "      undefined atom type",
    "C.3   carbon sp3",
    "C.2   carbon sp2",
    "C.ar  carbon aromatic",
    "C.1   carbon sp",
    "N.3   nitrogen sp3",
    "N.2   nitrogen sp2",
    "N.1   nitrogen sp",
    "O.3   oxygen sp3",
    "O.2   oxygen sp2",
    "S.3   sulphur sp3",
    "N.ar  nitrogen aromatic",
    "P.3   phosphorus sp3",
    "H     hydrogen",
    "Br    bromine",
    "Cl    chlorine",
    "F     fluorine",
    "I     iodine",
    "S.2   sulphur sp2",
    "N.pl3 nitrogen trigonal planar",
    "LP    lone pair",
    "Na    sodium",
    "K     potassium",
    "Ca    calcium",
    "Li    lithium",
    "Al    aluminium",
    "Du    dummy",
    "Si    silicon",
    "N.am  nitrogen amide",
    "S.O   sulphoxide sulphur",
    "S.O2  sulphone sulphur",
    "N4    nitrogen sp3 +ve charge",
    "OO    unknown atom type",
};

const std::array<const char*, kUffTypes> uff_config_name = {
    "unknown", "H_",    "H_b",   "He4",   "Li",    "Be3",   "B_3",   "B_2",   "C_3",   "C_R",
    "C_2",     "C_1",   "N_3",   "N_R",   "N_2",   "N_1",   "O_3",   "O_3_z", "O_R",   "O_2",
    "O_1",     "F_",    "Ne4",   "Na",    "Mg3",   "Al3",   "Si3",   "P_3+3", "P_3+5", "P_3+q",
    "S_3+2",   "S_3+4", "S_3+6", "S_R",   "S_2",   "Cl",    "Ar4",   "K_",    "Ca6",   "Sc3",
    "Ti3",     "Ti6",   "V_3",   "Cr6",   "Mn6",   "Fe3",   "Fe6",   "Co6",   "Ni4",   "Cu3",
    "Zn3",     "Ga3",   "Ge3",   "As3",   "Se3",   "Br",    "Kr4",   "Rb",    "Sr6",   "Y_3",
    "Zr3",     "Nb3",   "Mo6",   "Mo3",   "Tc6",   "Ru6",   "Rh6",   "Pd4",   "Ag1",   "Cd3",
    "In3",     "Sn3",   "Sb3",   "Te3",   "I_",    "Xe4",   "Cs",    "Ba6",   "La3",   "Ce6",
    "Pr6",     "Nd6",   "Pm6",   "Sm6",   "Eu6",   "Gd6",   "Tb6",   "Dy6",   "Ho6",   "Er6",
    "Tm6",     "Yb6",   "Lu6",   "Hf3",   "Ta3",   "W_6",   "W_3+4", "W_3+6", "Re6",   "Re3",
    "Os6",     "Ir6",   "Pt4",   "Au4",   "Hg1",   "Tl3",   "Pb3",   "Bi3",   "Po3",   "At",
    "Rn4",     "Fr",    "Ra6",   "Ac6",   "Th6",   "Pa6",   "U_6",   "Np6",   "Pu6",   "Am6",
    "Cm6",     "Bk6",   "Cf6",   "Es6",   "Fm6",   "Md6",   "No6",   "Lr6",
};

namespace {

// Element index of a UFF name: its leading capital and an optional small letter.
int uff_element(const char* name) {
  // The blank matches the two-character names of the element table: "C_3" becomes "C ", while "Cl"
  // stays "Cl".
  char sym[3] = {name[0], ' ', '\0'};
  if (std::islower(static_cast<unsigned char>(name[1]))) sym[1] = name[1];
  // The bound is 109, so the search ends with Mt at 108 and the pseudo-elements get no UFF
  // default.
  for (int e = 0; e < kElementOO - 2; ++e)
    if (std::strcmp(sym, config_name(e)) == 0) return e;
  return -1;
}

std::array<std::int32_t, config_num> make_uff_defaults() {
  // Elements without a UFF entry keep 0, the "unknown" type.
  std::array<std::int32_t, config_num> t{};
  // Carbon is written by entries 11, 10 and 9 and last by 8, so it ends up with "C_3".
  for (int n = kUffTypes - 1; n >= 1; --n) {  // the first type of an element wins
    const int e = uff_element(uff_config_name[std::size_t(n)]);
    if (e >= 0) t[std::size_t(e)] = n;
  }
  return t;
}

std::array<std::int32_t, config_num> make_sybyl_defaults() {
  // Atomic number and Sybyl type.
  static constexpr int kPairs[][2] = {{1, 13}, {3, 24},  {6, 1},   {7, 5},   {8, 8},   {9, 16},
                                      {11, 21}, {13, 25}, {14, 27}, {15, 12}, {16, 10}, {17, 15},
                                      {19, 22}, {20, 23}, {35, 14}, {53, 17}};
  std::array<std::int32_t, config_num> t{};
  // The pairs hold nuclear charges, the array starts at hydrogen: {6, 1} sets t[5] to 1, "C.3".
  for (const auto& p : kPairs) t[std::size_t(p[0] - 1)] = p[1];
  return t;
}

int first_match(std::string_view name, const char* const* entries, int n) {
  for (int i = 0; i < n; ++i) {
    const char* e = entries[i];
    // An empty name matches entry 0. The name need not end in a zero byte, as its length bounds
    // the comparison.
    if (std::strlen(e) >= name.size() && strncasecmp(name.data(), e, name.size()) == 0) return i;
  }
  return -1;
}

}  // namespace

const std::array<std::int32_t, config_num> sybyl_types = make_sybyl_defaults();
const std::array<std::int32_t, config_num> uff_types = make_uff_defaults();

int get_sybyl_type_num(std::string_view name) {
  const int i = first_match(name, sybyl_config_name.data(), kSybylTypes);
  // Entry 0 begins with blanks, so an empty or blank name lands there and counts as not given.
  return i <= 0 ? kSybylNotGiven : i;
}

int get_uff_type_num(std::string_view name) {
  const int i = first_match(name, uff_config_name.data(), kUffTypes);
  return i < 0 ? kUffNotGiven : i;
}

std::string_view sybyl_type_name(int n) {
  // n must lie in 0..kSybylTypes - 1. The view points into a string literal and stays valid.
  std::string_view e = sybyl_config_name[std::size_t(n)];
  e = e.substr(0, 6);
  while (!e.empty() && e.back() == ' ') e.remove_suffix(1);
  return e;
}

}  // namespace orvane
