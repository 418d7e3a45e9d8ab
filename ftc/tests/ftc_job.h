// A test basis in the pool and the store as the basis module leaves it,
// exact Coulomb matrices from libint2, and the FTC set-up and Coulomb
// step run on them.
#pragma once
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "ftc/ftcdrv.h"
#include "ftc/ftcsetup.h"
#include "ftc/tests/ftc_basis.h"
#include "tests/support/libint_ref.h"

namespace ftctest {

using Atoms = std::vector<std::array<double, 3>>;

// "ncs", "nsh", "ncf", "ibas", "ictr", "inuc" (charge 1 per atom), "na" and
// "scrf" ("scr" in the current directory).
inline void store_basis(const TestBasis& tb, const Atoms& atoms) {
  using namespace xal;
  PoolWord ib = 0, ic = 0, in = 0;
  getmem(13 * PoolWord(tb.nprim), ib);
  std::copy(tb.basdat.begin(), tb.basdat.end(), pool_doubles(ib, 13 * PoolWord(tb.nprim)).begin());
  getmem4(12 * PoolWord(tb.ncs), ic);
  std::copy(tb.inx.begin(), tb.inx.end(), pool_ints(ic, 12 * PoolWord(tb.ncs)).begin());
  getmem(5 * PoolWord(atoms.size()), in);
  const std::span<double> nuc = pool_doubles(in, 5 * PoolWord(atoms.size()));
  for (std::size_t a = 0; a < atoms.size(); ++a) {
    nuc[5 * a] = 1.0;
    for (int k = 0; k < 3; ++k) nuc[5 * a + 1 + std::size_t(k)] = atoms[a][std::size_t(k)];
    nuc[5 * a + 4] = 0.0;
  }
  setival(key::ncs, tb.ncs);
  setival(key::nsh, tb.nprim);
  setival(key::ncf, tb.nfun);
  setival(key::ibas, int(ib));
  setival(key::ictr, int(ic));
  setival(key::inuc, int(in));
  setival(key::na, int(atoms.size()));
  setchval(key::scrf, "scr");
}

// Packed (lower triangle by rows) position of (a, b), 1-based.
inline std::size_t pk(int a, int b) {
  const int hi = std::max(a, b), lo = std::min(a, b);
  return std::size_t(hi * (hi - 1) / 2 + lo - 1);
}

// J(D) packed from every (ab|cd) (ncf^4, 0-based, d fastest), D packed;
// with `keep`, only the quartets of functions it admits.
template <class Keep>
std::vector<double> exact_j(const std::vector<double>& eri, int ncf, const std::vector<double>& D, Keep&& keep) {
  std::vector<double> J(D.size(), 0.0);
  const std::size_t n = std::size_t(ncf);
  for (int a = 1; a <= ncf; ++a)
    for (int b = 1; b <= a; ++b) {
      double s = 0.0;
      for (int c = 1; c <= ncf; ++c)
        for (int d = 1; d <= ncf; ++d)
          if (keep(a, b, c, d))
            s += eri[((std::size_t(a - 1) * n + std::size_t(b - 1)) * n + std::size_t(c - 1)) * n + std::size_t(d - 1)] *
                 D[pk(c, d)];
      J[pk(a, b)] = s;
    }
  return J;
}
inline std::vector<double> exact_j(const std::vector<double>& eri, int ncf, const std::vector<double>& D) {
  return exact_j(eri, ncf, D, [](int, int, int, int) { return true; });
}

// 1/2 tr(D J) of packed matrices.
inline double coulomb_energy(const std::vector<double>& D, const std::vector<double>& J, int ncf) {
  double e = 0.0;
  for (int a = 1; a <= ncf; ++a)
    for (int b = 1; b <= a; ++b) e += (a == b ? 0.5 : 1.0) * D[pk(a, b)] * J[pk(a, b)];
  return e;
}

// The split at classification level `level` into g.
inline void split_basis(xal::FtcGrid& g, int level = 6) {
  xal::FtcSplitbasArgs s;
  s.expaccl = level;
  s.grid = &g;
  xal::ftc_splitbas(s);
}

// The sharp set-up of g at grid density d and range level `range` (both sets).
inline xal::FtcSharpSetupArgs sharp_args(xal::FtcGrid& g, double d, int range) {
  xal::FtcSharpSetupArgs h;
  h.griddens = d;
  h.irangeacc = h.irangeacc2 = range;
  h.grid = &g;
  return h;
}

// The split and the sharp set-up at grid density d and range level `range`
// (both sets), classification level `level`; the record stays in the pool.
inline void ftc_setup(xal::FtcGrid& g, double d, int range, int level = 6) {
  split_basis(g, level);
  xal::FtcSharpSetupArgs h = sharp_args(g, d, range);
  xal::ftc_sharpsetup(h);
}

// The grid's Coulomb matrix of D (packed): ftc_coulomb from a zero matrix.
inline std::vector<double> ftc_j(const xal::FtcGrid& g, const std::vector<double>& D, int lsavepot = 0) {
  std::vector<double> J(D.size(), 0.0);
  xal::FtcCoulombArgs a;
  a.grid = &g;
  a.dens = D;
  a.fock = J;
  a.lsavepot = lsavepot;
  xal::ftc_coulomb(a);
  return J;
}

}  // namespace ftctest
