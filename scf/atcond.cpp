// Electron configuration of one atom for the atomic SCF: Madelung filling,
// removal of the shells a pseudopotential replaces, the open shell.
#include <array>

#include "framework/fatal.h"
#include "scf/atscf.h"

namespace xal {

namespace {

constexpr int kMaxZ = 103;  // last element of the core tables
constexpr int kFilled = 120;  // electrons of the 20 shells of the filling sequence

// Core electrons offered for element z by table A or B (0: none).
struct CoreRange {
  int zlo, zhi, a, b;
};
constexpr std::array<CoreRange, 18> kCores = {{{1, 2, 0, 0},     {3, 10, 2, 2},     {11, 18, 10, 10},
                                               {19, 20, 18, 18}, {21, 30, 18, 10},  {31, 31, 28, 10},
                                               {32, 36, 28, 28}, {37, 38, 36, 36},  {39, 48, 36, 28},
                                               {49, 49, 46, 28}, {50, 54, 46, 46},  {55, 56, 54, 54},
                                               {57, 57, 54, 46}, {58, 71, 0, 46},   {72, 81, 68, 60},
                                               {82, 83, 78, 78}, {84, 86, 0, 78},   {87, 103, 0, 0}}};

void core_of(int z, int& a, int& b) {
  a = b = 0;
  for (const CoreRange& c : kCores)
    if (z >= c.zlo && z <= c.zhi) {
      a = c.a;
      b = c.b;
    }
}

// Symmetries of the 13 shells each removal order takes away.
constexpr std::array<int, 13> kRemoveA = {0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 3, 2};
constexpr std::array<int, 13> kRemoveB = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 2};

constexpr int capacity(int g) { return 4 * g + 2; }  // g 0-based

}  // namespace

void atcond(double z, std::array<int, kAtSym>& nclosed, std::array<int, kAtSym>& nopen,
            std::array<int, kAtSym>& nelopen, std::array<double, kAtCoup>& coup, int& nsymat,
            double zc) {
  nclosed.fill(0);
  nopen.fill(0);
  nelopen.fill(0);
  nsymat = 0;
  const int iz = int(z + 0.1);
  const int ncore = iz - int(zc + 0.1);
  if (iz < 0 || iz > kFilled) fatalerr(2, "atcond", "nuclear charge outside the element range", iz);

  const int* order = nullptr;
  if (ncore != 0) {
    int ca = 0, cb = 0;
    if (iz <= kMaxZ) core_of(iz, ca, cb);
    if (ncore == ca)
      order = kRemoveA.data();
    else if (ncore == cb)
      order = kRemoveB.data();
    else
      fatalerr(1, "atcond", "unrecognised pseudopotential");
  }

  // Filling sequence: groups i = 1..4, each run twice over symmetries i-1..0.
  int filled = 0, gopen = -1;
  for (int i = 0; i < 4 && gopen < 0; ++i)
    for (int run = 0; run < 2 && gopen < 0; ++run)
      for (int g = i; g >= 0; --g) {
        if (iz < filled + capacity(g)) {
          gopen = g;
          break;
        }
        ++nclosed[std::size_t(g)];
        if (nsymat < g + 1) nsymat = g + 1;
        filled += capacity(g);
      }
  if (iz == 57 || iz == 89) gopen = 2;

  if (order != nullptr && ncore >= 2) {
    --nclosed[std::size_t(order[0])];
    int count = 2;
    for (int e = 1; e < 13; ++e) {
      count += capacity(order[e]);
      if (count > ncore) break;
      --nclosed[std::size_t(order[e])];
    }
  }

  coup.fill(0.0);
  if (iz != filled && gopen >= 0) {
    const int g = gopen + 1;  // 1-based symmetry
    const int n = iz - filled, cap = 4 * g - 2;
    nopen[std::size_t(gopen)] = 1;
    if (nsymat < g) nsymat = g;
    nelopen[std::size_t(gopen)] = n;
    coup[std::size_t(g * (g + 1) * (g + 2) / 6 - g)] =
        double(n - 1) / double(n) - double(cap - 1) / double(cap);
  }
}

}  // namespace xal
