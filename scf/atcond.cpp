// Electron configuration of one atom for the atomic SCF: Madelung filling,
// removal of the shells a pseudopotential replaces, the open shell.
#include <array>

#include "framework/fatal.h"
#include "scf/atscf.h"

namespace xal {

namespace {

constexpr int kFilled = 120;  // electrons of the 20 shells of the filling sequence

// Symmetries of the 13 shells each removal order takes away: order A takes
// 5s and 5p before 4f, order B 4f before 5s and 5p.
constexpr std::array<int, 13> kRemoveA = {0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 3, 2};
constexpr std::array<int, 13> kRemoveB = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3, 0, 1, 2};

constexpr int capacity(int g) { return 4 * g + 2; }  // g 0-based

// Madelung filling of iz electrons: closed shells per symmetry, the open
// symmetry (-1 none; d for La and Ac), the electrons in closed shells and
// nsymat.
struct Filling {
  std::array<int, kAtSym> nclosed{};
  int gopen = -1, filled = 0, nsymat = 0;
};

Filling madelung(int iz) {
  Filling f;
  // Groups i = 1..4, each run twice over symmetries i-1..0.
  for (int i = 0; i < 4 && f.gopen < 0; ++i)
    for (int run = 0; run < 2 && f.gopen < 0; ++run)
      for (int g = i; g >= 0; --g) {
        if (iz < f.filled + capacity(g)) {
          f.gopen = g;
          break;
        }
        ++f.nclosed[std::size_t(g)];
        if (f.nsymat < g + 1) f.nsymat = g + 1;
        f.filled += capacity(g);
      }
  if (iz == 57 || iz == 89) f.gopen = 2;
  return f;
}

// Closed shells per symmetry that a core of ncore electrons replaces: the
// first shells of removal order A, else of order B, whose electrons add up
// to ncore exactly and which the atom holds closed. False when neither
// order gives such shells.
bool core_shells(int iz, int ncore, const Filling& f, std::array<int, kAtSym>& removed) {
  if (ncore <= 0 || ncore >= iz) return false;
  for (const auto* order : {&kRemoveA, &kRemoveB}) {
    removed.fill(0);
    int count = 0;
    for (int g : *order) {
      if (count == ncore) break;
      ++removed[std::size_t(g)];
      count += capacity(g);
    }
    if (count != ncore) continue;
    bool held = true;
    for (int g = 0; g < kAtSym; ++g) held = held && removed[std::size_t(g)] <= f.nclosed[std::size_t(g)];
    if (held) return true;
  }
  return false;
}

}  // namespace

bool atom_core_known(double z, double zc) {
  const int iz = int(z + 0.1);
  const int ncore = iz - int(zc + 0.1);
  if (iz < 0 || iz > kFilled) return false;
  if (ncore == 0) return true;
  std::array<int, kAtSym> removed{};
  return core_shells(iz, ncore, madelung(iz), removed);
}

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

  const Filling f = madelung(iz);
  std::array<int, kAtSym> removed{};
  if (ncore != 0 && !core_shells(iz, ncore, f, removed))
    fatalerr(1, "atcond", "unrecognised pseudopotential");
  nsymat = f.nsymat;  // not lowered by the removal
  for (int g = 0; g < kAtSym; ++g)
    nclosed[std::size_t(g)] = f.nclosed[std::size_t(g)] - removed[std::size_t(g)];

  coup.fill(0.0);
  if (iz != f.filled && f.gopen >= 0) {
    const int g = f.gopen + 1;  // 1-based symmetry
    const int n = iz - f.filled, cap = 4 * g - 2;
    nopen[std::size_t(f.gopen)] = 1;
    if (nsymat < g) nsymat = g;
    nelopen[std::size_t(f.gopen)] = n;
    coup[std::size_t(g * (g + 1) * (g + 2) / 6 - g)] =
        double(n - 1) / double(n) - double(cap - 1) / double(cap);
  }
}

}  // namespace xal
