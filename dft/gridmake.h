// The grid of one atom made in memory, as the DFT drivers make it: MkAtGrid
// with its scratch (3 natoms words) from the pool, then SymGrid when the
// molecule has symmetry and the caller keeps only the unique points.
#pragma once
#include <cstddef>

#include "dft/atgrid.h"
#include "dft/dftmem.h"
#include "dft/symgrid.h"
#include "framework/pool.h"

namespace xal {

// a: the driver's arguments (xnuc, ian, nrad, factor, iradq, rdist, aij,
// xleb, wleb, xgrid, wgrid; with Reduce also nsym, ngener, nsyo, nupr).
// lang is MkAtGrid's (a level above 7 is written back). Returns the count
// of points.
template <bool Reduce, class Args>
int make_atom_grid(const Args &a, int natoms, int atom, int &lang, PoolWord work) {
  double *dist = pool_doubles(work, natoms).data();
  double *prod = pool_doubles(work + natoms, natoms).data();
  int *list = pool_start_ints(work + 2 * PoolWord(natoms), natoms).data();
  int npts = 0;
  MkAtGrid(natoms, a.xnuc, a.ian, atom, a.nrad, lang, a.factor, a.iradq, a.rdist, a.aij, a.xleb,
           a.wleb, dist, prod, list, npts, a.xgrid, a.wgrid);
  if constexpr (Reduce) {
    if (a.nsym > 0) {
      const double *c = a.xnuc + 3 * std::ptrdiff_t(atom - 1);
      SymGrid(natoms, atom, c[0], c[1], c[2], a.nsym, a.ngener, a.nsyo, a.nupr, npts, a.xgrid,
              a.wgrid);
    }
  }
  return npts;
}

// The arrays of the DFT array table (DFTMemTab, slots 1, 2, 4 to 9) into a
// driver's arguments: rdist, aij, xleb, wleb, prinorm, expmin, xgrid, wgrid.
template <class Args>
void take_grid_tables(Args &a) {
  auto slot = [](int s) { return bl(DFTMemTab[std::size_t(s - 1)]); };
  a.rdist = slot(1);
  a.aij = slot(2);
  a.xleb = slot(4);
  a.wleb = slot(5);
  a.prinorm = slot(6);
  a.expmin = slot(7);
  a.xgrid = slot(8);
  a.wgrid = slot(9);
}

}  // namespace xal
