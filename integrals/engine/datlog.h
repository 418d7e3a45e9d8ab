// Index and logic tables of the two-electron integral package: the running
// numbering of Cartesian Gaussian functions over all angular momenta and
// the tables that step from a function to its neighbours one unit up or
// down in x, y or z.
//
// Numbering (function numbers are 1-based): group l (angular momentum l)
// holds the numbers c3(l)+1 .. c3(l+1). Within a group: s; x, y, z;
// xx, yy, zz, xy, xz, yz; and from l = 3 on by decreasing x exponent, then
// decreasing y exponent (xxx, xxy, xxz, xyy, xyz, xzz, yyy, yyz, yzz, zzz).
//
// Storage: plain arrays in one global record, built once per integral task
// by `datlog` and read-only afterwards. Every table is indexed by its
// 1-based index directly (slot 0 is unused); the per-direction tables are
// [n][u] with the direction u = 1 (x), 2 (y), 3 (z) and slot [n][0] unused.
#pragma once
#include <array>

namespace xal {

// c3(n) = n(n+1)(n+2)/6: Cartesian functions with angular momentum below n.
constexpr int c3(int n) { return n * (n + 1) * (n + 2) / 6; }

// Function number of the exponent triple (x, y, z): the d group in the
// order xx, yy, zz, xy, xz, yz; outside it by falling x, then falling y
// (with a = y + z the a(a+1)/2 functions of higher x come first, then z
// counts up).
constexpr int cartnum(int x, int y, int z) {
  const int l = x + y + z;
  if (l == 2) return c3(2) + (x == 2 ? 1 : y == 2 ? 2 : z == 2 ? 3 : z == 0 ? 4 : y == 0 ? 5 : 6);
  const int a = y + z;
  return c3(l) + a * (a + 1) / 2 + z + 1;
}

// Table sizes, fixed at build time. All follow from lpar4 = largest angular
// code + 2 (codes up to 8, i functions).
constexpr int lpar4 = 10;
constexpr int kMaxAngCode = lpar4 - 2;
constexpr int lpar5 = 4 * kMaxAngCode + 1;  // length of c3tab (33)
constexpr int lpar1 = 4 * kMaxAngCode + 2;  // length of c3prev (34)
constexpr int lpar2 = c3(lpar5);            // functions up to l = 32 (6545)
constexpr int lpar3 = c3(lpar5 - 1);        // length of the raising table (5984)
static_assert(lpar1 == 34 && lpar2 == 6545 && lpar3 == 5984 && lpar5 == 33);

// The tables for a task of highest angular code c; filled ranges as noted,
// entries beyond them keep what an earlier task with a larger c left.
struct LogicTables {
  std::array<int, lpar4 + 1> lplus1{};   // [k], k = 1..c+2: highest l of code k, plus 1
  std::array<int, lpar4 + 1> ncart{};    // [k], k = 1..c+2: Cartesian components of code k
  std::array<int, lpar5 + 1> c3tab{};    // [k], k = 1..4c+1: c3(k)
  std::array<int, lpar1 + 1> c3prev{};   // [k], k = 1..4c+2: c3(k-1)
  std::array<std::array<int, 4>, lpar2 + 1> nxyz{};        // [n][u], n = 1..N: exponents
  std::array<std::array<double, 4>, lpar2 + 1> xnxyz{};    // [n][u]: exponents / 2
  std::array<std::array<int, 4>, lpar2 + 1> idlow{};       // [n][u]: n lowered along u, 0 if none
  std::array<std::array<int, 4>, lpar3 + 1> idup{};        // [n][u], n = 1..c3(4c): n raised along u
  std::array<int, lpar2 + 1> dirfst{};   // [n]: first direction with a non-zero exponent (1 for s)
  std::array<int, lpar2 + 1> dirlst{};   // [n]: last direction with a non-zero exponent (1 for s)
  std::array<int, lpar2 + 1> lowfst{};   // [n]: idlow[n][dirfst[n]] (1 for s)
  std::array<int, lpar2 + 1> lowlst{};   // [n]: idlow[n][dirlst[n]] (1 for s)
};
extern LogicTables logtab;

// Builds every table for the highest angular code c of the task (1 s, 2 p,
// 3 sp, l+2 for d and higher): functions up to angular momentum 4c, that is
// N = c3(4c+1) of them. A code below 1 builds the tables of code 1. With
// c + 2 > lpar4 it writes three warnings under "datlog :" and stops the job
// (fatal error 1, "datlog :"); no table is changed.
void datlog(int c);

// Every table back to zero (a fresh program run; tests).
void datlog_reset();

}  // namespace xal
