/*
 * Adds the exchange-correlation part to the stored nuclear gradient of a DFT job. GRADDFT gets the
 * job's dimensions from graddft_job, reserves and zeroes one pool block and passes it to GRADMAIN.
 * There the block is carved into arrays, the basis and orbitals are read and put in sorted order,
 * and the densities go to the per-atom driver for the symmetry-unique atoms. The result is spread
 * over the symmetry images and merged into the gradient file. The sizes in graddft_sizes must
 * match what GRADMAIN carves.
 */
#include "dft/graddft.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "basis/setinx.h"
#include "dft/becke.h"
#include "dft/carve.h"
#include "dft/dftgrad.h"
#include "dft/dftmem.h"
#include "dft/gridfile.h"
#include "dft/lebedev.h"
#include "dft/xcfock.h"
#include "dft/xcgrad.h"
#include "framework/atoms.h"
#include "framework/basfun.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/basfiles.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/jobscope.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/tapes.h"
#include "molecule/symframe.h"
#include "molecule/symmetrise.h"

namespace xal {

namespace {

// Shared by the job files opened here, so each JobFile sits in a scope that ends before the next
// one opens.
constexpr int kUnit = 1;
constexpr long long kGridPts = kMaxGridPts;  // 400 x 434
constexpr int kBatch = 50;

// A job file opened on unit 1 for one scope (formatted, old), closed keep.
class JobFile : public JobFileScope {
 public:
  explicit JobFile(const char* ext, const char* routine = "GRADDFT")
      : JobFileScope(kUnit, ext, routine) {}
};

// R_s K(:, B) added to column s(B) of G for every operation s; G starts as
// K (the collected contributions of the unique atoms).
void group_images(int natoms, int nsym, const int* codes, const int* nupr, const double* K,
                  double* G) {
  std::copy(K, K + 3 * natoms, G);
  for (int s = 0; s < nsym; ++s) {
    const int code = codes[s];
    for (int b = 0; b < natoms; ++b) {
      const int img = nupr[b + std::ptrdiff_t(s) * natoms] - 1;
      // K must not overlap G, since G changes while K is still being read. An atom that is its own
      // image gets its component doubled for sign +1 and cancelled for sign -1.
      for (int c = 0; c < 3; ++c) G[3 * img + c] += abelian_sign(code, c + 1) * K[3 * b + c];
    }
  }
}

}  // namespace

void GRADMAIN(const GradDftJob& z, long long nscratch, PoolWord at) {
  const double c0 = cpusecs(), w0 = wallsecs();
  const int n = z.natoms, ncf = z.ncf, ncs = z.nshell, nprim = z.nprim;
  const bool closed = z.closed;
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2, n2 = PoolWord(ncf) * ncf;
  PoolCarve c(at);
  double* xyz = c.reals(3 * PoolWord(n));
  int* ian = c.ints(n);
  double* charges = c.reals(n);
  int* uniq = c.ints(n);
  double* basdat = c.reals(13 * PoolWord(nprim));
  int* inx = c.ints(12 * PoolWord(ncs));
  int* nfa = c.ints(n);
  double* da = c.reals(ntri);
  double* xa = c.reals(n2);  // the orbitals as read, then in the per-atom order
  double* ya = c.reals(n2);
  double* q = c.reals(3 * PoolWord(n));
  double* wk = c.reals(3 * PoolWord(n));
  double* g = c.reals(3 * PoolWord(n));
  double *db = nullptr, *xb = nullptr, *yb = nullptr;
  if (!closed) {
    db = c.reals(ntri);
    xb = c.reals(n2);
    yb = c.reals(n2);
  }
  double* rmin = c.reals(n);
  double* aij = c.reals(PoolWord(n) * n);
  double* rdist = c.reals(PoolWord(n) * n);
  double* xleb = c.reals(3 * kLebTotal);  // the angular tables, 4520 words
  double* wleb = c.reals(kLebTotal);
  double* xgrid = c.reals(3 * kGridPts);
  double* wgrid = c.reals(kGridPts);
  double* prinorm = c.reals(nprim);
  double* expmin = c.reals(ncf);
  const PoolWord scratch = c.at();
  // Compares the reserved block with the carved arrays plus the driver scratch, so an array added
  // above without a matching term in graddft_sizes is caught here.
  memneed(z.block, scratch - at + nscratch, 7, "GRADDFT");

  double factor = 0.0;
  int iprint = 0;
  {
    JobFile f(".control");
    factor = f.rval("$factor");
    iprint = f.ival("$print");
  }
  std::vector<std::string> symbols(static_cast<std::size_t>(n));
  {
    JobFile f(".coord");
    int b[2] = {0, 0};
    RdCoord(kUnit, n, symbols, xyz, 1, b);
  }
  // The basis reader's atom list and shell records, then reorder's and
  // SortBAS2's tables, at the start of the driver scratch.
  const PoolWord tables = std::max(PoolWord(n) + 4 * ncs, PoolWord(ncf) + 13 * ncs);
  // The two phases reuse the same words, so the larger one decides: n = 3, ncs = 12, ncf = 25
  // gives max(51, 181) = 181.
  memneed(nscratch, tables, 8, "GRADMAIN");
  int* sint = pool_start_ints(scratch, tables).data();
  int* shells = sint + n;
  {
    JobFile f(".basis");
    RdBASIS(kUnit, n, symbols, xyz, {sint, std::size_t(n)}, {shells, 4 * std::size_t(ncs)},
            {basdat, 13 * std::size_t(nprim)});
  }
  // setinx and nfunat must both run before reorder, whose work arrays overwrite the shell records
  // in the scratch.
  setinx(n, ncs, shells, inx);
  basnorm(ncs, inx, basdat);
  nfunat(n, ncs, shells, nfa);
  GetAtNo(n, symbols, ian);
  nucchrg(n, charges);
  int* fmap = sint;            // SortBAS2's function map, left in the scratch
  {
    int* iw1 = sint + ncf;     // reorder: map ncf, iw1 ncs, iw2 12 ncs
    int* iw2 = iw1 + ncs;
    reorder(ncs, inx, fmap, iw1, iw2, ian);
    // inx0 and perm lie over reorder's iw1 and iw2, which are finished with by now.
    int* inx0 = sint + ncf;    // SortBAS2: fmap ncf, inx0 12 ncs, perm ncs
    int* perm = inx0 + 12 * ncs;
    SortBAS2(ncs, inx0, perm, fmap, inx);
  }
  if (closed) {
    REA(xa, int(n2), 4, "evec_rhf");
    // The orbitals come in the order of the job's files; fmap carries the basis reordering over to
    // them, so that the density matches the sorted inx.
    mocolmap(ncf, z.nalpha, fmap, xa, ya);
    densrhf(ncf, z.nalpha, ya, da);
  } else {
    REA(xa, int(n2), 4, "evea_uhf");
    REA(xb, int(n2), 4, "eveb_uhf");
    mocolmap(ncf, z.nalpha, fmap, xa, ya);
    mocolmap(ncf, z.nbeta, fmap, xb, yb);
    densuhf(ncf, z.nalpha, z.nbeta, ya, yb, da, db);
  }

  const int ngener = getivalf(key::ngener);
  // The key may be absent, which counts as no symmetry.
  const int nsym = ivalexf(key::nsym) ? getivalf(key::nsym) : 0;
  const int* nupr = nullptr;
  const int* nsyo = nullptr;
  if (nsym > 0) {
    nupr = pool_ints(getivalf(key::SymNuPr1), PoolWord(n) * nsym).data();
    nsyo = pool_ints(getivalf(key::nsyo), 7).data();
  }
  const int nslv = getivalf(key::nslv);
  int nuniq = 0;
  if (nsym > 0) {
    // Here sint is plain work space and the function map in it is lost, so this call has to follow
    // mocolmap.
    uniqatom(n, nsym, xyz, nupr, nuniq, uniq, sint);
  } else {
    nuniq = n;
    std::iota(uniq, uniq + n, 1);
  }

  DFTGradArgs a;
  a.nel = 0.0;
  if (nslv != 0) {
    slvdftgr();
  } else {
    GridSetup(n, xyz, ian, rmin, rdist, aij, xleb, wleb);
    AtMinExp(0, ncs, basdat, inx, expmin);
    PrimNorm(ncs, basdat, inx, prinorm);
    a.ifun = z.ifun;
    a.natoms = n;
    a.xnuc = xyz;
    a.ian = ian;
    a.nsym = nsym;
    a.ngener = ngener;
    a.nsyo = nsyo;
    a.nupr = nupr;
    a.iprint = iprint;
    a.factor = factor;
    a.nbatch = kBatch;
    a.rmin = rmin;
    a.aij = aij;
    a.rdist = rdist;
    a.xleb = xleb;
    a.wleb = wleb;
    a.xgrid = xgrid;
    a.wgrid = wgrid;
    a.ncf = ncf;
    a.ncs = ncs;
    a.basdat = basdat;
    a.inx = inx;
    a.prinorm = prinorm;
    a.expmin = expmin;
    a.weight = z.weight;
    a.nfa = nfa;
    a.d = da;
    // Null for a closed shell, where DFTGradC is the driver called.
    a.db = db;
    a.nwork = nscratch;
    // The driver works in the same words that held the basis tables and the function map; nothing
    // kept there is needed any more.
    a.work = scratch;
    a.q = q;
    a.wk = wk;
    a.g = g;
    int status = 1;
    // Status is set only for the first and last atom; in between it stays as the previous call
    // left it.
    for (int i = 1; i <= nuniq; ++i) {
      if (i == 1)
        status = 1;
      else if (i == nuniq)
        status = -1;
      if (closed)
        DFTGradC(a, uniq[i - 1], status);
      else
        DFTGradU(a, uniq[i - 1], status);
    }
  }
  // nsym does not count the identity, so the group has nsym + 1 operations: 2.5 electrons summed
  // with nsym = 3 are reported as 10.
  const double nel = a.nel * double(nsym + 1);
  if (nsym > 0) {
    // xyz serves as the separate copy of the contributions that group_images needs as input.
    std::copy(g, g + 3 * n, xyz);  // the coordinates are no longer read
    group_images(n, nsym, nsyo, nupr, xyz, g);
  }
  const int iout = getivalf(key::iout);
  if (iprint >= 2) {
    io::write_line(iout, " DFT gradient contribution is:");
    for (int i = 0; i < n; ++i) io::write_line(iout, fmt::ld({g[3 * i], g[3 * i + 1], g[3 * i + 2]}));
  }
  RdGRAD(n, xyz, "save");
  // From RdGRAD on, xyz holds the stored gradient. The minus sign means g has the opposite sign to
  // the file's values.
  for (int i = 0; i < 3 * n; ++i) xyz[i] -= g[i];
  WrGRAD(n, xyz);
  io::write_line(iout, "Master CPU time for XC part of gradient =" +
                           fmt::F((cpusecs() - c0) / 60.0, 8, 2) + " Elapsed = " +
                           fmt::F((wallsecs() - w0) / 60.0, 8, 2) + " min");
  io::write_line(iout, "");
  io::write_line(iout, fmt::ld({"Number of electrons over grid:   ", nel}));
}

GradDftSizes graddft_sizes(int ifun, bool closed, int natoms, int ncf, int nshell, int nprim,
                           int nalpha, int nbeta, int weight) {
  // Widened before multiplying, because 2 nf^2 passes the 32-bit range at nf = 50000.
  const long long n = natoms, nf = ncf, ntri = nf * (nf + 1) / 2, b = kBatch;
  GradDftSizes z;
  const long long k = nf + (closed ? 4 : 6);
  // Only the larger of the batch arrays and the atom table is charged. A closed shell with nf =
  // 10, n = 2, nalpha = 5 needs max(700, 8) + 1 + 45*50 = 2951 words, and 3315 more for a
  // gradient-corrected functional.
  z.s = std::max(k * b, n * (n + 2)) + 1 + (nalpha + 4 * nf) * b;
  if (xc_gga(ifun)) {
    z.s += 6 * nf * b + 3 * nalpha + 6 * b;
    if (!closed) z.s += 6 * b + nbeta * b;
  }
  if (weight == 1) z.s += 2 * n + 2 * n * n;
  // Mirrors the carve in GRADMAIN, with integers charged as whole words. The 17 per atom are 3 for
  // xyz, 9 for q, wk and g, and one each for ian, charges, uniq, nfa and rmin; each primitive
  // takes 13 for basdat and 1 for prinorm.
  z.f = n * (2 * n + 17) + 14LL * nprim + 12LL * nshell + 2 * nf * nf + ntri + nf +
        4 * kGridPts + 4520;
  // Covers db, xb and yb, which are carved for an open shell only.
  if (!closed) z.f += 2 * nf * nf + ntri;
  return z;
}

DftControlKeys dft_control_keys(const char* routine, std::string_view extra, double* value) {
  DftControlKeys k;
  JobFile f(".control", routine);
  RdDFT(kUnit, k.ifun);
  // Leaves the other fields at their defaults and *value untouched, so the caller must initialise
  // its variable.
  if (k.ifun < 1) return k;
  int nd1 = 0, nd2 = 0;
  k.natoms = f.ival("$natoms");
  cntrl_ndummy(kUnit, nd1, nd2);
  k.natoms -= nd1 + nd2;
  k.mult = f.ival("$multiplicity");
  k.nalpha = f.ival("$nalpha");
  k.nbeta = f.ival("$nbeta");
  // Both tests are needed: a lone electron has nbeta = 0 but multiplicity 2 and is open shell, and
  // a singlet with nbeta above 0 also takes the open-shell path.
  k.closed = k.nbeta == 0 && k.mult == 1;
  if (!extra.empty()) *value = extra == "$factor" ? f.rval(extra) : f.ival(extra);
  return k;
}

GradDftJob graddft_job() {
  GradDftJob z;
  {
    double weight = 0.0;
    const DftControlKeys k = dft_control_keys("GRADDFT", "$weight", &weight);
    z.ifun = k.ifun;
    // The sizes are not computed in this case; callers must test ifun before using them.
    if (z.ifun < 1) return z;
    z.natoms = k.natoms;
    z.mult = k.mult;
    z.nalpha = k.nalpha;
    z.nbeta = k.nbeta;
    z.weight = int(weight);
  }
  {
    JobFile f(".basis");
    z.ncf = f.ival("$nbasis");
    z.nshell = f.ival("$nshell");
    z.nprim = f.ival("$nprim");
  }
  z.closed = z.nbeta == 0 && z.mult == 1;
  const GradDftSizes s = graddft_sizes(z.ifun, z.closed, z.natoms, z.ncf, z.nshell, z.nprim,
                                       z.nalpha, z.nbeta, z.weight);
  z.scratch = s.s;
  z.block = s.f + s.s;
  return z;
}

void GRADDFT(long long nfree, double* work) {
  (void)work;  // the block is reserved from the first free word
  const GradDftJob z = graddft_job();
  if (z.ifun < 1) return;
  // The extra ncf^2 words are required to be free but are not part of the block reserved below.
  const long long need = z.block + (long long)z.ncf * z.ncf;  // and densrhf's product
  // Reported in bytes and capped to fit an int: 300000000 words would be 2.4e9 bytes and show as
  // 2147483647.
  if (nfree < need) errstopi(int(std::min(8 * need, (long long)INT32_MAX)), 7, "GRADDFT");
  PoolWord base = 0;
  getmem(z.block, base);
  // GRADMAIN does not clear g itself before the atom loop, so it depends on this fill.
  std::fill_n(pool_doubles(base, z.block).data(), z.block, 0.0);
  GRADMAIN(z, z.scratch, base);
  relmem(1);
}

}  // namespace xal
