// Lebedev-Laikov angular grids of 14, 26, 50, 110, 194, 302 and 434 points
// (levels 1-7), all in one table: unit vectors XLeb(3, 1130) by point and
// weights WLeb(1130), each level's weights summing to 1. Level L holds the
// 0-based positions kLebStart[L-1] .. kLebStart[L]-1.
#pragma once

namespace xal {

// Levels 4-7: kLeb110Rec/kLeb110Tab ... kLeb434Rec/kLeb434Tab.
#include "dft/lebedev_tables.inc"

constexpr int kLebTotal = 1130;
constexpr int kLebStart[8] = {0, 14, 40, 90, 200, 394, 696, 1130};

// Fills both arrays (1130 points).
void LebGrids(double* wleb, double* xleb);
// Levels 1-3 (positions 0-89); count := 90.
void LebBase(int& count, double* wleb, double* xleb);
// Appends one level from its record {order, a1, a3, a2, bk, ck, dk orbit
// counts} and its table (a1, a3, a2 weights when present, then (l, w) per
// bk, (p, w) per ck, (r, s, w) per dk orbit) at position count; advances it.
void LebOrbit(int& count, const int* rec, const double* tab, double* wleb, double* xleb);

}  // namespace xal
