/*
 * Runs the exchange-correlation part of an SCF around one ScfDft record. scf_dft_setup fills its
 * atom lists and sizes, and scf_dft_build then uses them in each pass to produce Vxc, the energy
 * and the electron count. In an incremental run scf_dft_semi follows the build and turns the
 * increment into the full matrix. The member mgrid carries over between builds and decides whether
 * grids are made or read.
 */
#include "scf/scfdft.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "dft/dftfock.h"
#include "dft/dftmem.h"
#include "dft/gridfile.h"
#include "dft/gridmake.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/slv.h"
#include "framework/units.h"
#include "molecule/symframe.h"
#include "molecule/symmetrise.h"
#include "scf/scfdrv.h"
#include "scf/scfsupp.h"

namespace xal {

void scf_dft_setup(ScfDft& x, int ncf) {
  const int na = getivalf(key::na), ndum = ivalexf(key::ndum) ? getivalf(key::ndum) : 0;
  // Dummy atoms are taken off the count and get no grid; the nuclear list is used as if the real
  // atoms come first.
  const int n = x.natoms = na - ndum;
  x.xnuc.assign(3 * std::size_t(std::max(n, 0)), 0.0);
  x.ian.assign(std::size_t(std::max(n, 0)), 0);
  dft_grid_atoms(n, x.xnuc.data(), x.ian.data());
  x.nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  x.ngener = x.nsym > 0 ? getivalf(key::ngener) : 0;
  x.atoms.assign(std::size_t(std::max(n, 0)), 0);
  if (x.nsym > 0) {
    const int* neqv = pool_ints(getivalf(key::SymNuPr1), 7 * PoolWord(n)).data();
    std::vector<int> scratch(static_cast<std::size_t>(n));
    int nuniq = 0;
    // uniqatom reports how many entries of the list it filled, and the resize cuts the rest,
    // because the build takes its atom count from the size of the list.
    uniqatom(n, x.nsym, x.xnuc.data(), neqv, nuniq, x.atoms.data(), scratch.data());
    x.atoms.resize(std::size_t(nuniq));
  } else {
    std::iota(x.atoms.begin(), x.atoms.end(), 1);
  }
  DFTMem(x.nfun, x.closed ? 0 : 1, 1, 400, 434, x.nbat, x.ian.data(), x.xnuc.data());
  // Copied at once, since the table is global and another DFTMem call could change it.
  x.extra = DFTMemTab[11];
  x.rowmax.assign(std::size_t(ncf), 0.0);
  x.mgrid = -1;
}

void scf_dft_build(ScfDft& x, int ncf, double tnow, double tfin, int semi, const double* sa,
                   const double* sb, double* Va, double* Vb, PoolWord work, PoolWord nwork,
                   double& exc, double& nel) {
  const long long ntri = (long long)ncf * (ncf + 1) / 2;
  // With grid = 1.25 a loose pass runs at 0.75 and a final one at 1.25.
  x.factor = tnow <= tfin ? x.grid : 0.6 * x.grid;
  if (x.closed)
    pkrowmax(ncf, sa, x.rowmax.data());
  else
    pkrowmx2(ncf, sa, sb, x.rowmax.data());
  // Old contents never enter the build; the sum with the previous pass is made afterwards in
  // scf_dft_semi.
  std::fill(Va, Va + ntri, 0.0);
  if (!x.closed) std::fill(Vb, Vb + ntri, 0.0);

  DFTFockArgs a;
  a.ifun = x.nfun;
  a.natoms = x.natoms;
  a.xnuc = x.xnuc.data();
  a.ian = x.ian.data();
  a.nsym = x.nsym;
  a.ngener = x.ngener;
  if (x.nsym > 0) {
    a.nsyo = pool_ints(getivalf(key::nsyo), 7).data();
    a.nupr = pool_ints(getivalf(key::SymNuPr1), 7 * PoolWord(x.natoms)).data();
  }
  a.iprint = x.iprint;
  a.nrad = x.lrad;
  a.lang = x.lang;
  a.iradq = 0;
  a.factor = x.factor;
  a.nbatch = x.nbat;
  take_grid_tables(a);
  a.thrsh = kScfXcThresh;
  a.ncf = ncf;
  a.ncs = getivalf(key::ncs);
  a.basdat = bl(getivalf(key::ibas));
  a.inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(a.ncs)).data();
  a.d = sa;
  a.db = sb;
  a.dmmax = x.rowmax.data();
  a.nwork = nwork;
  a.work = work;
  a.f = Va;
  a.fb = Vb;
  a.mkgrid = x.mgrid;
  a.incr = semi == 1 || semi == 2 ? semi : 0;
  // Only the atoms in x.atoms are passed on, which with symmetry are the unique ones. The results
  // are therefore partial until the symmetry step below.
  slvdftfk(a, int(x.atoms.size()), x.atoms, x.closed);
  exc = a.exc;
  nel = a.nel;
  if (x.nsym >= 1) {
    const double* table = scf_symfun_table();
    focksymm_scf(x.ngener, ncf, 1, Va, table);
    if (!x.closed) focksymm_scf(x.ngener, ncf, 1, Vb, table);
    // nsym leaves out the identity, hence the + 1: with nsym = 3 the group has four operations and
    // both sums are multiplied by 4.
    exc *= double(x.nsym + 1);
    nel *= double(x.nsym + 1);
  }
  // Later builds read the stored grids. A change of x.factor does not bring renewal back by
  // itself; the caller has to set mgrid to -1 for that.
  x.mgrid = 0;
}

void scf_dft_semi(int& semi, long long ntri, double* V, double* old, double* Vb, double* oldb) {
  if (semi != 1 && semi != 2) return;
  // The old state must be read before semi is overwritten. If the first pass (semi 1) gives an
  // element 5.0, it is only stored; a following increment of 0.3 then makes both v and o 5.3.
  const bool add = semi == 2;
  semi = 2;
  for (auto [v, o] : {std::pair{V, old}, std::pair{Vb, oldb}}) {
    // A closed shell passes no Vb, so its pair is skipped.
    if (!v) continue;
    if (add)
      for (long long q = 0; q < ntri; ++q) v[q] += o[q];
    std::copy(v, v + ntri, o);
  }
}

void scf_dft_files_delete(const ScfDft& x, bool semi) {
  // The list is built anew with every real atom, because x.atoms may hold just the unique ones.
  std::vector<int> all(std::size_t(std::max(x.natoms, 0)));
  std::iota(all.begin(), all.end(), 1);
  DelGrdF(-1, x.natoms, all.data(), nullptr, semi ? 1 : 0);
}

void scf_dft_block(int iout, double nel, double exc) {
  io::write_line(iout, "");
  io::write_line(iout, " " + std::string(49, '.'));
  io::write_line(iout, "    Call From DFT Routines");
  io::write_line(iout, "  Number of electrons over grid:   " + fmt::F(nel, 12, 6));
  io::write_line(iout, "  DFT Exchange-Correlation energy: " + fmt::F(exc, 15, 9));
  io::write_line(iout, "  " + std::string(48, '.'));
  io::write_line(iout, "");
}

}  // namespace xal
