// DFT memory planning: DFTMem, its array table, AtMinExp and PrimNorm.
#include "dft/dftmem.h"

#include <algorithm>
#include <cmath>

#include "dft/aoval.h"
#include "dft/becke.h"
#include "dft/lebedev.h"
#include "dft/xcfock.h"
#include "framework/depot.h"
#include "framework/keys.h"

namespace xal {

std::array<PoolWord, 12> DFTMemTab{};

void dftmem_reset() { DFTMemTab.fill(0); }

// For ifun local, F = 10, b = 50, task 0 takes 2*500 + 250 + 1 = 1251 words; a functional that
// passes xc_gga adds 1500 + 300, giving 3051. An unknown task leaves w at 0.
PoolWord dftmem_work(int ifun, int task, PoolWord F, PoolWord b, PoolWord A, PoolWord N,
                     int wghtd) {
  const bool gga = xc_gga(ifun);
  PoolWord w = 0;
  switch (task) {
    case 0: w = 2 * F * b + 5 * b + 1 + (gga ? 3 * F * b + 6 * b : 0); break;
    case 1: w = 2 * F * b + 7 * b + 1 + (gga ? 3 * F * b + 12 * b : 0); break;
    case 2: w = 4 * F * b + std::max((F + 5) * b, A * (A + 3)) + 1 + (gga ? 6 * F * b + 6 * b : 0); break;
    case 3: w = 4 * F * b + std::max((F + 7) * b, A * (A + 3)) + 1 + (gga ? 6 * F * b + 12 * b : 0); break;
    case 4: w = 3 * F * b + 5 * b + 1 + (gga ? 3 * F * b + 6 * b + 3 * N : 0); break;
    case 5:
      w = 9 * A * A + 3 * A + (11 * F + 6) * b + 1 +
          (gga ? 36 * A * A + 24 * A + (10 * F + 13) * b : 0);
      break;
    case 6: w = 3 * A + (2 * F + 6) * b + 1 + (gga ? 24 * A + (3 * F + 13) * b : 0); break;
    case 7:
      w = 18 * A * A + 12 * A + (11 * F + 10) * b + 1 +
          (gga ? 81 * A * A + 54 * A + (10 * F + 21) * b : 0);
      break;
    case 8: w = 12 * A + (2 * F + 10) * b + 1 + (gga ? 45 * A + (3 * F + 21) * b : 0); break;
    default: break;
  }
  // Hessian tasks add the weight-derivative arrays first and then apply a floor of 3 F(F+1)/2
  // words, so a large basis with small batches still has room for three packed triangles.
  if (task == 5 || task == 7) {
    if (wghtd == 1) w += A + (9 * A * A + 3 * A) * b + 2 * b + 20 * A * A;
    w = std::max(w, 3 * F * (F + 1) / 2);
  }
  return w;
}

void DFTMem(int ifun, int task, int count, int maxrad, int maxang, int maxbatch, const int* ian,
            const double* xc) {
  const PoolWord natoms = PoolWord(getivalf(key::na)) - getivalf(key::ndum);
  const int nsh = getivalf(key::nsh), ncs = getivalf(key::ncs), ncf = getivalf(key::ncf);
  const int ibas = getivalf(key::ibas), ictr = getivalf(key::ictr), nmo = getivalf(key::nmo);
  const int wghtd = (task == 5 || task == 7) ? getivalf(key::wghtd) : 0;

  const PoolWord grid = PoolWord(maxrad) * maxang;
  // Order matters: entry s becomes slot s+1 in the loop below, and the slot() calls further down
  // rely on these lengths.
  const PoolWord sizes[9] = {natoms * natoms, natoms * natoms, natoms, 3 * kLebTotal, kLebTotal,
                             nsh, ncs, 3 * grid, grid};
  // Clearing first is what makes slots 10 and 11 read 0 when their conditional requests are
  // skipped.
  DFTMemTab.fill(0);
  const PoolWord work = dftmem_work(ifun, task, ncf, maxbatch, natoms, nmo, wghtd);
  // What the table takes, declared before its first request: a pool too
  // small then names a memory card that holds all of it.
  PoolWord total = (task >= 2 && task <= 8 ? work : 0) + (count > 1 ? PoolWord(nmo) * ncf * (count - 1) : 0);
  for (const PoolWord n : sizes) total += n;
  pool_step_needs(pool_last_word() + total);
  for (int s = 0; s < 9; ++s) getmem(sizes[s], DFTMemTab[std::size_t(s)]);
  if (task >= 2 && task <= 8) getmem(work, DFTMemTab[9]);
  if (count > 1) getmem(PoolWord(nmo) * ncf * (count - 1), DFTMemTab[10]);
  // The amount is recorded for every task, so codes 0 and 1 have a nonzero slot 12 while slot 10
  // stays 0.
  DFTMemTab[11] = work;

  auto slot = [](int s, PoolWord n) { return pool_doubles(DFTMemTab[std::size_t(s - 1)], n).data(); };
  // GridSetup takes RMIN, RDIST, AIJ in that order, hence slots 3, 1, 2.
  GridSetup(int(natoms), xc, ian, slot(3, natoms), slot(1, natoms * natoms),
            slot(2, natoms * natoms), slot(4, 3 * kLebTotal), slot(5, kLebTotal));
  const double* basdat = pool_doubles(ibas, 13 * PoolWord(nsh)).data();
  const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
  DFTBasChk(ncs, inx, "DFTMem");
  AtMinExp(0, ncs, basdat, inx, slot(7, ncs));
  // Slot 6 has nsh words, so the primitive ranges in inx must stay within nsh.
  PrimNorm(ncs, basdat, inx, slot(6, nsh));
}

void AtMinExp(int, int ncs, const double* basdat, const int* inx, double* expmin) {
  for (int i = 0; i < ncs; ++i) {
    double e = 1.0e25;
    // Word 1 is a zero-based start and word 5 a one-based last primitive, which together form a
    // half-open range: 3 and 6 visit k = 3, 4, 5.
    for (int k = inx[12 * i]; k < inx[12 * i + 4]; ++k) e = std::min(e, basdat[13 * std::ptrdiff_t(k)]);
    expmin[i] = e;
  }
}

void PrimNorm(int ncs, const double* basdat, const int* inx, double* prinorm) {
  for (int i = 0; i < ncs; ++i)
    for (int k = inx[12 * i]; k < inx[12 * i + 4]; ++k) {
      const double a = basdat[13 * std::ptrdiff_t(k)];
      // The nested roots give a^(3/4) without pow: a = 16 yields sqrt(16*4) = 8, hence 5.7016.
      prinorm[k] = 0.7127054703549902 * std::sqrt(a * std::sqrt(a));
    }
}

}  // namespace xal
