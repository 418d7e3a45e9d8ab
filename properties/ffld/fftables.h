// The force fields' built-in tables beyond the type tables of ffld.h:
// element valences and bonding radii of the perception, the Sybyl bond,
// angle and torsion tables. Internal to properties/ffld/.
#pragma once
#include <array>
#include <cstring>
#include <string_view>

namespace xal::ffld {

// Position (1-based) of a 5-character name among the rows of a type table
// (rows with a `name` member), 0 when absent.
template <class Table>
int name_position(const Table& table, std::string_view name5) {
  if (name5.size() != 5) return 0;
  for (std::size_t t = 0; t < table.size(); ++t)
    if (std::memcmp(table[t].name, name5.data(), 5) == 0) return int(t) + 1;
  return 0;
}

// Element tables of the perception, indexed by atomic number 1..kMaxZ.
// UFF bonding radii are single-precision numbers (widened where summed).
inline constexpr int kUffMaxZ = 103;
inline constexpr int kSybMaxZ = 54;
int uff_valence(int z);
float uff_bond_radius(int z);
int syb_valence(int z);
double syb_bond_radius(int z);

// Sybyl type numbers the rules name.
namespace syb {
inline constexpr int C3 = 1, C2 = 2, Car = 3, C1 = 4, N3 = 5, N2 = 6, N1 = 7, O3 = 8, O2 = 9,
                     S3 = 10, Nar = 11, P3 = 12, H = 13, Br = 14, Cl = 15, F = 16, I = 17,
                     S2 = 18, Npl3 = 19, Na = 21, K = 22, Ca = 23, Li = 24, Al = 25, Si = 27,
                     Nam = 28, SO = 29, SO2 = 30, N4 = 31;
}

// Bond table: types (0 = any, matched literally), code, r0, k.
struct SybBondRow {
  int ta, tb, code;
  double r0, k;
};
inline constexpr int kSybBondRows = 112;
inline constexpr int kSybBondHydrogenRow = 23;  // any atom to hydrogen
extern const std::array<SybBondRow, kSybBondRows> kSybBondTable;
// Rows 113..150 of the optimiser programs' longer bond table.
inline constexpr int kSybExtraBondRows = 38;
extern const std::array<SybBondRow, kSybExtraBondRows> kSybExtraBondTable;

// Angle table: end types (0 = any), theta0 (degrees), k; blocks by centre
// type: row count and first row (1-based), 0 0 for types without a block.
struct SybAngleRow {
  int ta, tc;
  double theta0, k;
};
inline constexpr int kSybAngleRows = 201;
inline constexpr int kSybAngleHC2 = 21;    // any-C.2-H
inline constexpr int kSybAngleHC3 = 65;    // any-C.3-H
inline constexpr int kSybAngleOSO = 199;   // any-S.O-O.2
inline constexpr int kSybAngleOSO2 = 200;  // any-S.O2-O.2
extern const std::array<SybAngleRow, kSybAngleRows> kSybAngleTable;
struct SybBlock {
  int count, first;
};
SybBlock syb_angle_block(int centre_type);

// Torsion table: end, central, central, end types (0 = any), code of the
// central bond, barrier V and signed periodicity n. Rows 1-13 name all
// four types, 14-20 one end 0, 21-76 only the central pair.
struct SybTorsRow {
  int ta, tb, tc, td, code;
  double v;
  int n;
};
inline constexpr int kSybTorsRows = 76;
inline constexpr int kSybTorsFullEnd = 13;
inline constexpr int kSybTorsOneEnd = 20;
extern const std::array<SybTorsRow, kSybTorsRows> kSybTorsTable;

}  // namespace xal::ffld
