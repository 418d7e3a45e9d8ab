/*
 * Adds the exchange-correlation part of the analytic Hessian and of the derivative Fock records by
 * integrating over atomic grids. HessDFT sizes the work area, takes it as one pool block, carves
 * it with hessdft_block and hands it to HessDFTPass. There the grids of the unique atoms are run
 * once per pass, each pass covering as many atoms' Fock derivatives as memory allows. With
 * symmetry the Hessian is accumulated apart, symmetrised and only then added to what was there.
 * The word counts and the carving order have to change together.
 */
#include "derivatives/hessian/hessdft.h"

#include <algorithm>
#include <string>
#include <vector>

#include "derivatives/hessian/fderpass.h"
#include "dft/becke.h"
#include "dft/carve.h"
#include "dft/dfthess.h"
#include "dft/dftmem.h"
#include "dft/graddft.h"
#include "dft/gridfile.h"
#include "dft/hesblocks.h"
#include "dft/lebedev.h"
#include "dft/xcfock.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/timers.h"
#include "framework/atoms.h"
#include "molecule/symframe.h"
#include "scf/scfsupp.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

void HessDFTMem(bool closed, long long freew, long long last, int natoms, long long ntri,
                int& npass, int& natpass) {
  // Counted in words of 8 bytes. An atom needs three packed triangles per spin, so an open shell
  // takes 6 ntri.
  const long long remaining = freew - last - 1, per = (closed ? 3 : 6) * ntri;
  if (remaining < per) {
    io::write_line(6, "Not enough memory in HessDFT!");
    io::write_line(6, fmt::ld({"Memory needed for one atom (bytes):", per * 8}));
    io::write_line(6, fmt::ld({"Free memory (bytes)               :", remaining * 8}));
    io::write_line(6, fmt::ld({"Please, increase memory allocation by at least",
                               (per - remaining) * 8, " bytes"}));
    fatalerr(3, "HESSDFT", "not enough memory");
  }
  // Past the check above k is at least 1, so the division for npass below is defined.
  const long long k = remaining / per;
  if (k >= natoms) {
    npass = 1;
    natpass = natoms;
    return;
  }
  natpass = int(k);
  // Rounds up: 10 atoms with room for 4 give (10 + 3) / 4 = 3 passes.
  npass = int((natoms + k - 1) / k);
}

std::pair<int, int> HessDFTPassAtoms(int natoms, int npass, int p) {
  // The remainder goes one atom each to the first passes. Ten atoms in 3 passes give 1-4, 5-7 and
  // 8-10, so no pass is larger than the natpass found by HessDFTMem.
  const int q = natoms / npass, r = natoms - q * npass;
  const int first = (p - 1) * q + std::min(p - 1, r) + 1;
  return {first, first + q + (p <= r ? 1 : 0) - 1};
}

}  // namespace xal

namespace xal {

namespace {
constexpr int kNb = 50;  // grid points per batch
}

// Sum of the carved arrays ahead of the batch area in hessdft_block, each integer counted as a
// full word. 6 a, for instance, is xyz, ian, uniq and rmin. An array added there must be counted
// here as well.
long long hessdft_fixed_words(int natoms, int ncf, int nsh) {
  const long long a = natoms, n = ncf;
  return 6 * a + 3 * n + 2 * a * a + 4 * kLebTotal + 4LL * kMaxGridPts + nsh + 9 * a * a;
}

long long hessdft_batch_words(int idft, bool closed, int natoms, int ncf, int wghtd) {
  const long long a = natoms, n = ncf, ntri = n * (n + 1) / 2;
  long long w = kNb * (11 * n + 6) + 9 * a * a + 3 * a + 1;
  if (!closed) w += 200 + 9 * a * a + 9 * a;
  if (xc_gga(idft)) {
    w += 500 * n + 650 + 24 * a + 36 * a * a;
    if (!closed) w += 450 + 33 * a + 45 * a * a;
  }
  if (wghtd == 1) w += 20 * a * a + a + 100 + kNb * 3 * a * (3 * a + 1);
  const long long drv = std::max<long long>(dfthess_words(idft, closed, ncf, kNb, natoms, wghtd), 3 * a);
  // One scratch area serves several steps in turn, so it takes the largest need and not the sum.
  // 27 a^2 + 72 is for symmetrising the Hessian: three matrices of 9 a^2, and 9 * 7 + 9 = 72 reals
  // in front of them for 7 operations.
  return std::max({w, 27 * a * a + 72, 6 * ntri, drv});
}

HessDftBlock hessdft_block(PoolWord base, int natoms, int ncf, int nsh, long long nbatch,
                           int natpass, bool closed) {
  PoolCarve c(base);
  const PoolWord a = natoms, n = ncf, ntri = n * (n + 1) / 2;
  HessDftBlock b{};
  b.xyz = c.reals(3 * a);
  b.ian = c.ints(a);
  b.uniq = c.ints(a);
  b.atmap = c.ints(n);
  b.rowmax = c.reals(n);
  b.rmin = c.reals(a);
  b.rdist = c.reals(a * a);
  b.aij = c.reals(a * a);
  b.xleb = c.reals(3 * kLebTotal);
  b.wleb = c.reals(kLebTotal);
  b.xgrid = c.reals(3 * PoolWord(kMaxGridPts));
  b.wgrid = c.reals(kMaxGridPts);
  b.prinorm = c.reals(nsh);
  b.expmin = c.reals(n);
  b.saved = c.reals(9 * a * a);
  b.batch = c.at();
  b.nbatch = nbatch;
  c.skip(nbatch);
  // The Fock derivatives come last because their size depends on natpass, which is settled only
  // after the words before them are known.
  b.fa = c.reals(3 * PoolWord(natpass) * ntri);
  b.fb = closed ? nullptr : c.reals(3 * PoolWord(natpass) * ntri);
  return b;
}

// The caller must already have filled b.xyz, b.ian and b.rowmax; the other tables are set up here.
// a.hess is added to, not replaced.
void HessDFTPass(const HessDftPassArgs& a, const HessDftBlock& b) {
  const double c0 = cpusecs(), w0 = wallsecs();
  const int iout = getivalf(key::iout);
  const int n = a.natoms, n3 = 3 * n, ncf = a.ncf;
  const std::size_t nn = std::size_t(n3) * std::size_t(n3);
  const int ntri = ncf * (ncf + 1) / 2;
  if (a.nsym > 0) {
    // The existing Hessian is put aside so that the symmetrisation further down acts on the grid
    // contribution alone.
    std::copy(a.hess, a.hess + nn, b.saved);
    std::fill(a.hess, a.hess + nn, 0.0);
  }
  int nuniq = n;
  std::vector<int> sint(static_cast<std::size_t>(n));
  // Without symmetry every atom is its own representative and the grid loop runs over all of them.
  if (a.nsym > 0)
    uniqatom(n, a.nsym, b.xyz, a.nupr, nuniq, b.uniq, sint.data());
  else
    for (int i = 0; i < n; ++i) b.uniq[i] = i + 1;
  BasAtMap(ncf, a.ncs, a.inx, b.atmap);
  GridSetup(n, b.xyz, b.ian, b.rmin, b.rdist, b.aij, b.xleb, b.wleb);
  AtMinExp(0, a.ncs, a.basdat, a.inx, b.expmin);
  PrimNorm(a.ncs, a.basdat, a.inx, b.prinorm);
  fder_pass_count("DFT contributions to Fder will be calculated in ", a.npass);

  DFTHessArgs d;
  d.ifun = a.idft;
  d.natoms = n;
  d.xnuc = b.xyz;
  d.ian = b.ian;
  d.nsym = a.nsym;
  d.ngener = a.ngener;
  d.nsyo = a.nsyo;
  d.nupr = a.nupr;
  d.iprint = a.printh;
  d.factor = a.factor;
  d.nbatch = kNb;
  d.rmin = b.rmin;
  d.aij = b.aij;
  d.rdist = b.rdist;
  d.xleb = b.xleb;
  d.wleb = b.wleb;
  d.xgrid = b.xgrid;
  d.wgrid = b.wgrid;
  d.thrsh = 1.0e-12;
  d.ncf = ncf;
  d.ncs = a.ncs;
  d.basdat = a.basdat;
  d.inx = a.inx;
  d.prinorm = b.prinorm;
  d.expmin = b.expmin;
  d.wghtd = a.wghtd;
  d.atmap = b.atmap;
  d.p = a.da;
  d.pb = a.db;
  d.rowb = b.rowmax;
  d.nwork = b.nbatch;
  d.work = b.batch;
  d.hesxc = a.hess;
  // Same memory as d.work. It may be used for record handling once the grid loop of a pass is
  // over, as nothing in it is needed from one grid atom to the next pass.
  double* scratch = pool_doubles(b.batch, b.nbatch).data();
  for (int p = 1; p <= a.npass; ++p) {
    const auto [first, last] = HessDFTPassAtoms(n, a.npass, p);
    const std::size_t words = 3 * std::size_t(last - first + 1) * std::size_t(ntri);
    std::fill(b.fa, b.fa + words, 0.0);
    if (!a.closed) std::fill(b.fb, b.fb + words, 0.0);
    d.first = first;
    d.last = last;
    d.fdxc = b.fa;
    d.fdxcb = b.fb;
    int flag = 1;
    for (int j = 1; j <= nuniq; ++j) {
      // The flag is -1 for the last of several grid atoms; a single unique atom keeps 1.
      if (j > 1 && j == nuniq) flag = -1;
      if (a.closed)
        DFTHessC(d, b.uniq[j - 1], flag);
      else
        DFTHessU(d, b.uniq[j - 1], flag);
    }
    // The pass has to be added to the records before the next one clears fa and fb for other
    // atoms.
    FderAddRec(61, ntri, first, last, b.fa, scratch);
    if (!a.closed) FderAddRec(71, ntri, first, last, b.fb, scratch);
  }
  if (a.nsym > 0) {
    // Only the grids of unique atoms were integrated, so the electron count is scaled by the group
    // order, the nsym operations plus the identity: nsym = 3 gives a factor of 4.
    d.nel *= a.nsym + 1;
    FderSymAvg(61, a.ngener, ncf, ntri, n, scratch, a.nsyo, a.symfun, a.nupr);
    if (!a.closed) FderSymAvg(71, a.ngener, ncf, ntri, n, scratch, a.nsyo, a.symfun, a.nupr);
    double* r = scratch;
    // The 9 (nsym + 1) reals at the start of scratch go to the operations; three n3 x n3 matrices
    // follow, and the last of them is the one read back as the result.
    double* t = r + 9 * a.nsym + 9;
    SymHesDFT(a.nsym, n, a.nsyo, a.nupr, r, a.hess, t, t + nn, t + 2 * nn);
    const double* w = t + 2 * nn;
    for (std::size_t i = 0; i < nn; ++i) a.hess[i] = b.saved[i] + w[i];
  }
  if (a.printh > 3) {
    io::write_line(iout, " Direct Hessian contribution is:");
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        io::write_line(iout, fmt::ld({" Atom: ", i, " with Atom: ", j}));
        for (int x = 0; x < 3; ++x) {
          const std::size_t r = std::size_t(3 * (j - 1) + x);
          std::string line = " ";
          for (int y = 0; y < 3; ++y)
            line += "  " + fmt::F(a.hess[r + std::size_t(n3) * std::size_t(3 * (i - 1) + y)], 10, 6);
          io::write_line(iout, line);
        }
      }
  }
  if (a.printh > 4) {
    const int units[2] = {61, 71};
    for (int s = 0; s < (a.closed ? 1 : 2); ++s) {
      io::write_line(iout, a.closed ? " Fock-Derivative matrices are:"
                                    : s == 0 ? " Alpha Fock-Derivative matrices are:"
                                             : " Beta Fock-Derivative matrices are:");
      for (int atom = 1; atom <= n; ++atom) FderPrint(units[s], iout, atom, ncf, ntri, scratch);
    }
  }
  io::write_line(6, "Master CPU time for XC part of Hessian  =" + fmt::F((cpusecs() - c0) / 60.0, 8, 2) +
                        " Elapsed = " + fmt::F((wallsecs() - w0) / 60.0, 8, 2) + " min");
  io::write_line(6, "");
  if (a.printh > 1) io::write_line(6, fmt::ld({" Number of electrons over grid:", d.nel}));
}

void HessDFT(double* hess, long long nfree) {
  double factor = 1.0;
  // factor keeps its default of 1.0 unless the keys supply another. Without a functional nothing
  // is added and no memory is taken.
  const DftControlKeys k = dft_control_keys("HESSDFT", "$factor", &factor);
  if (k.ifun < 1) return;
  const int n = k.natoms, ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  const int nsh = getivalf(key::nsh), wghtd = getivalf(key::wghtd);
  const long long ntri = (long long)ncf * (ncf + 1) / 2;
  const long long total =
      hessdft_fixed_words(n, ncf, nsh) + hessdft_batch_words(k.ifun, k.closed, n, ncf, wghtd);
  // The byte count is capped because errstopi takes an int: 300 million words would be 2.4e9
  // bytes, above the int limit of 2147483647.
  if (nfree < total) errstopi(int(std::min(8 * total, (long long)INT32_MAX)), 7, "HESSDFT");
  int npass = 1, per = n;
  // total counts as already used, so what remains decides how many atoms fit in a pass; per comes
  // back as the largest number of atoms in one.
  HessDFTMem(k.closed, nfree, total, n, ntri, npass, per);
  mmark();
  PoolWord base = 0;
  const long long words = total + (k.closed ? 3 : 6) * per * ntri;
  getmem(words, base);
  std::fill_n(pool_doubles(base, words).data(), words, 0.0);
  // The batch size passed is total less the fixed words, so the carved block ends exactly where
  // the request for words does.
  const HessDftBlock b = hessdft_block(base, n, ncf, nsh, total - hessdft_fixed_words(n, ncf, nsh),
                                       per, k.closed);
  nucxyzz(n, b.xyz, b.ian);
  HessDftPassArgs a;
  a.idft = k.ifun;
  a.natoms = n;
  a.npass = npass;
  a.natpass = per;
  a.ncf = ncf;
  a.ncs = ncs;
  a.basdat = bl(getivalf(key::ibas));
  a.inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  a.closed = k.closed;
  a.da = bl(getivalf(key::ldensi));
  a.db = k.closed ? nullptr : bl(getivalf(key::ldensB));
  // The row maxima must be in place before HessDFTPass, which hands them to the grid routines as
  // d.rowb; an open shell takes both densities into account.
  if (k.closed)
    pkrowmax(ncf, a.da, b.rowmax);
  else
    PkRowMax2(ncf, a.da, a.db, b.rowmax);
  a.hess = hess;
  a.wghtd = wghtd;
  // A job without the nsym key counts as having no symmetry. The symmetry tables are then not
  // looked up, and HessDFTPass avoids them when nsym is 0.
  a.nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  a.ngener = getivalf(key::ngener);
  if (a.nsym > 0) {
    a.nupr = pool_ints(getivalf(key::SymNuPr1), PoolWord(n) * a.nsym).data();
    a.nsyo = pool_ints(getivalf(key::nsyo), 7).data();
    a.symfun = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
  }
  a.factor = factor;
  a.printh = getivalf(key::printh);
  HessDFTPass(a, b);
  // Releases everything taken since mmark, the whole carved block, so no pointer in a or b may
  // outlive this call.
  relmark();
}

}  // namespace xal
