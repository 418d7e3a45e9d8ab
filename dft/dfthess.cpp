/*
 * Builds one grid atom's exchange-correlation terms for the nuclear Hessian and for the derivative
 * Fock matrices of atoms first to last, closed or open shell. Each call lays out its scratch,
 * makes the grid and takes it in batches through basis functions, densities and functional
 * derivatives to a quadrature kernel chosen by mode and weight option. With weight derivatives on,
 * sums from earlier atoms may first be moved to scratch files, so that the steps after the loop
 * see this atom's terms alone, and are brought back at the end. Timings and point counts stay in
 * file-level state between calls.
 */
#include "dft/aosort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dft/aoval.h"
#include "dft/carve.h"
#include "dft/dfthess.h"
#include "dft/gridfile.h"
#include "dft/gridmake.h"
#include "dft/hesblocks.h"
#include "dft/hesswt.h"
#include "dft/rhofock.h"
#include "dft/xcfock.h"
#include "dft/xckern.h"
#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {

// One unit serves all the scratch files, since each is closed before the next is opened.
constexpr int kScratchUnit = 41;

// Statistics of a driver between the call flagged 1 and the one flagged -1.
struct HessStats {
  // The order is that of kSteps in print_stats; a new step must be added in both places.
  enum { kGrid, kAO, kRho, kDRho, kPot, kWt, kInt };
  std::array<double, 7> step{};
  std::array<double, 5> kernel{};  // density derivatives ... quadrature Hessian
  long long points = 0, kept = 0;
};
// Closed and open shell runs count apart, so a pass of one does not clear or mix with the other.
HessStats stats_c, stats_u;

constexpr DFTHessKernels kDefault{XCHesWAll, XCHesWAllU, cwmphf, cwmphfu, cwmpf, cwmpfu};
// Only the kernels with weight derivatives are called through this table; the others are called
// directly. A change made through dfthess_kernels() holds until dfthess_reset().
DFTHessKernels kernels = kDefault;

std::string routine_of(bool closed) {
  return std::string("File IO routine <") + (closed ? "DFTHessC" : "DFTHessU") + ">";
}

// Writes nrec records of reclen reals from data to the file (anew).
void save_records(const std::string& name, bool closed, const double* data, std::size_t nrec,
                  std::size_t reclen) {
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  spec.form = io::Form::Unformatted;
  int st = io::open(kScratchUnit, name, spec);
  // In the error calls here and in restore_records, 0 stands for a failed open or close, while a
  // failed transfer gives the record number counted from 1.
  if (st != 0) fatalerr(13, routine_of(closed), "Error Opening Scratch file " + name, 0, st);
  for (std::size_t r = 0; r < nrec; ++r) {
    st = io::write_record(kScratchUnit, {io::bytes_of(data + r * reclen, reclen)});
    if (st != 0) {
      io::close(kScratchUnit);
      fatalerr(13, routine_of(closed), "Error Writing Scratch file " + name, std::int64_t(r + 1), st);
    }
  }
  st = io::close(kScratchUnit);
  if (st != 0) fatalerr(13, routine_of(closed), "Error Closing Scratch file " + name, 0, st);
}

// Reads the nrec records of reclen reals back: added to data (add) or
// stored in it; the file is deleted.
void restore_records(const std::string& name, bool closed, double* data, std::size_t nrec,
                     std::size_t reclen, bool add, std::vector<double>& rec) {
  io::OpenSpec spec;
  // The file must exist already, written by save_records with the same nrec and reclen.
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  int st = io::open(kScratchUnit, name, spec);
  if (st != 0) fatalerr(13, routine_of(closed), "Error Opening Scratch file " + name, 0, st);
  // The buffer belongs to the caller, so one allocation can serve several files, and only one
  // record at a time is held beside the data.
  rec.resize(reclen);
  for (std::size_t r = 0; r < nrec; ++r) {
    st = io::read_record(kScratchUnit, {io::bytes_of_mut(rec.data(), reclen)});
    if (st != 0) {
      io::close(kScratchUnit);
      fatalerr(13, routine_of(closed), "Error Reading Scratch file " + name, std::int64_t(r + 1), st);
    }
    double* d = data + r * reclen;
    for (std::size_t i = 0; i < reclen; ++i) d[i] = add ? d[i] + rec[i] : rec[i];
  }
  st = io::close(kScratchUnit, true);
  if (st != 0) fatalerr(13, routine_of(closed), "Error Closing Scratch file " + name, 0, st);
}

void print_stats(const HessStats& s, bool closed) {
  static constexpr const char* kSteps[7] = {
      " Time taken to calculate grid:   ", " Time to calculate & sort AOs:   ",
      " Time to calculate density:      ", " Time to calculate den.derivs:   ",
      " Time to evaluate potential:     ", " Time weight derivatives:        ",
      " Time numerical integration:     "};
  static constexpr const char* kKernel[5] = {
      "      for density derivatives:   ", "      for gradient invariant:    ",
      "      for coefficients s and w   ", "      for quadrature Fock:       ",
      "      for quadrature Hessian:    "};
  io::write_line(6, "");
  for (int i = 0; i < 7; ++i) io::write_line(6, fmt::ff("(A,F7.2)", {kSteps[i], s.step[std::size_t(i)]}));
  io::write_line(6, " of which:");
  for (int i = 0; i < 5; ++i) io::write_line(6, fmt::ff("(A,F7.2)", {kKernel[i], s.kernel[std::size_t(i)]}));
  io::write_line(6, "");
  io::write_line(6, fmt::ff("(A,I8)", {" Total number of grid points:    ", s.points}));
  io::write_line(6, fmt::ff("(A,I8)", {" Number of contributing points:  ", s.kept}));
  io::write_line(6, "");
  if (closed) io::flush(6);
}

// The work area in the order of the data model.
struct Work {
  // Members without a default are set for each run. Those that start as null are set only for open
  // shell, gradient-corrected or weighted runs and stay null otherwise.
  double *val, *grd, *der2, *der3 = nullptr;
  PoolWord idx_at;
  int* ipt;
  double *rhoa, *rhob = nullptr;
  HesWorkC wc{};
  HesWorkU wu{};
  KernArraysC kc{};
  KernArraysU ku{};
  int* keep;
  double* vmax;
  double *ga = nullptr, *gb = nullptr;
  double *edens = nullptr, *wtd1 = nullptr, *wtd2 = nullptr;
  double *sn = nullptr, *sn2a = nullptr, *sn2b = nullptr, *s3 = nullptr, *s15 = nullptr;
};

// Places the arrays one after another from pool word `at`. Each size here has its counterpart in
// dfthess_words, so the two must change together or the memory check no longer covers the layout.
Work carve(PoolWord at, bool closed, bool gga, bool wght, PoolWord ncf, PoolWord nb, PoolWord n) {
  PoolCarve c(at);
  Work w;
  // nn is the full Hessian size, (3n) squared; in dfthess_words the same name means n squared.
  const PoolWord o = nb * ncf, n3 = 3 * n, nn = 9 * n * n;
  w.val = c.reals(o);
  w.grd = c.reals(3 * o);
  w.der2 = c.reals(6 * o);
  w.idx_at = c.at();
  c.skip(o);
  w.ipt = c.ints(nb + 1);
  w.rhoa = c.reals(nb);
  if (!closed) w.rhob = c.reals(nb);
  if (closed) {
    w.wc.rhod1 = c.reals(n3);
    w.wc.rhod2 = c.reals(nn);
  } else {
    w.wu.rhod1a = c.reals(n3);
    w.wu.rhod2a = c.reals(nn);
    w.wu.rhod1b = c.reals(n3);
    w.wu.rhod2b = c.reals(nn);
    w.wu.vrhod1a = c.reals(n3);
    w.wu.vrhod1b = c.reals(n3);
  }
  // The tables list the kernel pointers in layout order. What a local functional needs must come
  // first, because the first loop below places only the first 2 (closed) or 5 (open) entries.
  double** kc[12] = {&w.kc.dfRa,     &w.kc.d2fRaRa,  &w.kc.d2fRaRb,   &w.kc.dfGaa,
                     &w.kc.dfGab,    &w.kc.d2fRaGaa, &w.kc.d2fRaGbb,  &w.kc.d2fRaGab,
                     &w.kc.d2fGaaGaa, &w.kc.d2fGaaGbb, &w.kc.d2fGaaGab, &w.kc.d2fGabGab};
  double** ku[20] = {&w.ku.dfRa,      &w.ku.dfRb,      &w.ku.d2fRaRa,   &w.ku.d2fRbRb,
                     &w.ku.d2fRaRb,   &w.ku.dfGaa,     &w.ku.dfGbb,     &w.ku.dfGab,
                     &w.ku.d2fRaGaa,  &w.ku.d2fRaGbb,  &w.ku.d2fRaGab,  &w.ku.d2fRbGaa,
                     &w.ku.d2fRbGbb,  &w.ku.d2fRbGab,  &w.ku.d2fGaaGaa, &w.ku.d2fGaaGbb,
                     &w.ku.d2fGaaGab, &w.ku.d2fGbbGbb, &w.ku.d2fGbbGab, &w.ku.d2fGabGab};
  const int nk0 = closed ? 2 : 5, nkall = closed ? 12 : 20;
  for (int i = 0; i < nk0; ++i) *(closed ? kc[i] : ku[i]) = c.reals(nb);
  w.keep = c.ints(nb);
  w.vmax = c.reals(nb);
  if (gga) {
    w.der3 = c.reals(10 * o);
    w.ga = c.reals(3 * nb);
    if (!closed) w.gb = c.reals(3 * nb);
    if (closed) {
      w.wc.grhod1 = c.reals(9 * n);
      w.wc.grhod2 = c.reals(3 * nn);
      w.wc.gamd1 = c.reals(n3);
      w.wc.gamd2 = c.reals(nn);
      w.wc.vrhod1 = c.reals(n3);
      w.wc.vgrhod1 = c.reals(9 * n);
    } else {
      w.wu.grhod1a = c.reals(9 * n);
      w.wu.grhod1b = c.reals(9 * n);
      w.wu.grhod2a = c.reals(3 * nn);
      w.wu.grhod2b = c.reals(3 * nn);
      w.wu.gamd1aa = c.reals(n3);
      w.wu.gamd1bb = c.reals(n3);
      w.wu.gamd1ab = c.reals(n3);
      w.wu.gamd2aa = c.reals(nn);
      w.wu.gamd2bb = c.reals(nn);
      w.wu.gamd2ab = c.reals(nn);
      w.wu.vgrhod1a = c.reals(9 * n);
      w.wu.vgrhod1b = c.reals(9 * n);
      w.wu.vgamd1aa = c.reals(n3);
      w.wu.vgamd1bb = c.reals(n3);
      w.wu.vgamd1ab = c.reals(n3);
    }
    // The remaining kernel arrays, 10 closed or 15 open, exist only for a gradient-corrected
    // functional.
    for (int i = nk0; i < nkall; ++i) *(closed ? kc[i] : ku[i]) = c.reals(nb);
  }
  if (wght) {
    w.edens = c.reals(nb);
    w.wtd1 = c.reals(n3 * nb);
    w.wtd2 = c.reals(nn * nb);
    w.sn = c.reals(n);
    w.sn2a = c.reals(n * n);
    w.sn2b = c.reals(n * n);
    w.s3 = c.reals(3 * n * n);
    w.s15 = c.reals(15 * n * n);
  }
  return w;
}

void dfthess(DFTHessArgs& a, int atom, int& flag, bool closed) {
  const char* tag = closed ? "DFTHessC" : "DFTHessU";
  HessStats& st = closed ? stats_c : stats_u;
  // The flag goes to 0 here, so a run with a single atom, called with 1, does not print the
  // statistics at the end.
  if (flag == 1) {
    st = HessStats{};
    flag = 0;
  }
  const int n = a.natoms, natcurr = a.last - a.first + 1;
  if (natcurr < 1 || natcurr > n) fatalerr(1, tag, "something is terrybly wrong", natcurr, n);
  // Mode 1: all atoms are treated in this pass. Mode 2: only some are, and the grid atom is one of
  // them. Mode 3: the grid atom lies outside the range. With n = 5, first = 2 and last = 3, grid
  // atom 3 gives mode 2 and grid atom 5 gives mode 3.
  const int mode = natcurr == n ? 1 : (atom >= a.first && atom <= a.last ? 2 : 3);
  const bool gga = xc_gga(a.ifun), wght = a.wghtd == 1;
  const int ncf = a.ncf, nbm = a.nbatch;
  // This check must come before carve, which hands out pointers by adding up sizes and is not told
  // how many words there are.
  memneed(a.nwork, std::max(dfthess_words(a.ifun, closed, ncf, nbm, n, a.wghtd), 3 * PoolWord(n)), 8,
          tag);
  const Work w = carve(a.work, closed, gga, wght, ncf, nbm, n);
  const double thrsh = a.thrsh;
  const double thint = 0.1 * std::sqrt(thrsh);
  const double cut = -std::log(thrsh);
  if (a.iprint > 2) io::write_line(6, fmt::ld({"** DFT thresholds  thrsh:", thrsh, " thint:", thint}));

  // Elements of one packed triangle: ncf = 100 gives 5050. The division comes last, when the
  // product is even, so nothing is lost.
  const std::size_t npair = std::size_t(ncf) * std::size_t(ncf + 1) / 2;
  const std::size_t n3 = 3 * std::size_t(n), nn = n3 * n3;
  const std::string fda = AtomFileName("fda", atom), fdb = AtomFileName("fdb", atom),
                    hes = AtomFileName("hess", atom);
  if (wght) {
    // TrInvFd and TrInvHes after the loop must work on this atom's terms alone. The sums so far
    // are therefore put on file and the arrays cleared. The derivative Fock matrices need this
    // only in mode 1, the Hessian in modes 1 and 2.
    if (mode == 1) {
      // The n records are equal cuts of the flat array of 3 n npair reals, so reading back needs
      // the same cut but no knowledge of the index order.
      save_records(fda, closed, a.fdxc, std::size_t(n), 3 * npair);
      std::fill(a.fdxc, a.fdxc + n3 * npair, 0.0);
      if (!closed) {
        save_records(fdb, closed, a.fdxcb, std::size_t(n), 3 * npair);
        std::fill(a.fdxcb, a.fdxcb + n3 * npair, 0.0);
      }
    }
    if (mode != 3) {
      save_records(hes, closed, a.hesxc, 1, nn);
      std::fill(a.hesxc, a.hesxc + nn, 0.0);
    }
  }

  double t0 = cpusecs();
  int lang = a.lang;
  const int npts = make_atom_grid<true>(a, n, atom, lang, w.idx_at);
  // As in the gradient driver, the function list becomes integers only after the grid maker has
  // finished with this stretch.
  int* idx = pool_start_ints(w.idx_at, PoolWord(nbm) * ncf).data();
  st.points += npts;
  double t1 = cpusecs();
  st.step[HessStats::kGrid] += t1 - t0;

  // These fields hold for all batches, since the arrays are reused in place; only nk and w are set
  // anew inside the loop.
  HesBatch b;
  b.ifun = a.ifun;
  b.ncf = ncf;
  b.ipt = w.ipt;
  b.natoms = n;
  b.s1 = a.first;
  b.s2 = a.last;
  b.atmap = a.atmap;
  b.thrsh = thrsh;
  b.p = a.p;
  b.pb = a.pb;
  b.rowb = a.rowb;
  b.ga = w.ga;
  b.gb = w.gb;
  b.val = w.val;
  b.grd = w.grd;
  b.der2 = w.der2;
  b.der3 = w.der3;
  b.idx = idx;
  b.pbound = w.vmax;
  b.keep = w.keep;
  for (int k = 0; k < npts; k += nbm) {
    const int nb = std::min(npts - k, nbm);
    const double* xg = a.xgrid + 3 * std::ptrdiff_t(k);
    const double* wt = a.wgrid + k;
    const std::size_t r = std::size_t(nb) * std::size_t(ncf);
    t0 = cpusecs();
    // The arrays still hold the last batch's sorted values, so an entry the evaluator does not
    // write would carry old data into the sort. Clearing nb * ncf entries covers a short last
    // batch too.
    std::memset(w.val, 0, r * sizeof(double));
    std::memset(w.grd, 0, 3 * r * sizeof(double));
    std::memset(w.der2, 0, 6 * r * sizeof(double));
    if (gga) {
      std::memset(w.der3, 0, 10 * r * sizeof(double));
      AODer3(nb, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, w.val, w.grd,
             w.der2, w.der3);
      // The sort gets the same arrays as input and output, so from here on val to der3 must be
      // read through ipt and idx, not as a full table of points by functions.
      AOSortD3(nb, ncf, thint, w.val, w.grd, w.der2, w.der3, w.ipt, idx, w.val, w.grd, w.der2,
               w.der3, w.vmax);
    } else {
      AODer2(nb, a.ncs, ncf, xg, a.xnuc, a.prinorm, a.basdat, a.inx, cut, a.expmin, w.val, w.grd,
             w.der2);
      AOSortD2(nb, ncf, thint, w.val, w.grd, w.der2, w.ipt, idx, w.val, w.grd, w.der2, w.vmax);
    }
    t1 = cpusecs();
    st.step[HessStats::kAO] += t1 - t0;
    if (closed)
      RhoPtC(nb, ncf, w.ipt, a.p, w.val, idx, w.rhoa);
    else
      RhoPtU(nb, ncf, w.ipt, a.p, a.pb, w.val, idx, w.rhoa, w.rhob);
    t0 = cpusecs();
    st.step[HessStats::kRho] += t0 - t1;
    if (gga) {
      if (closed) {
        DRhoPtC(nb, ncf, thrsh, w.ipt, a.p, w.val, w.grd, idx, w.rhoa, w.ga);
      } else {
        // dfRa can be borrowed because XCKernU, which fills it, runs only after DRhoPtU has read
        // the total.
        vecadd3(nb, w.rhoa, w.rhob, w.ku.dfRa);  // the total, in the first kernel array
        DRhoPtU(nb, ncf, thrsh, w.ipt, a.p, a.pb, w.val, w.grd, idx, w.ku.dfRa, w.ga, w.gb);
      }
    }
    t1 = cpusecs();
    st.step[HessStats::kDRho] += t1 - t0;
    // Both sums start afresh for each batch. The energy is not passed on; the electron count is
    // added to a.nel below.
    double exc = 0.0, nel = 0.0;
    int nk = 0;
    if (closed) {
      XCKernC(a.ifun, nb, thrsh, w.rhoa, w.ga, wt, w.kc, exc, nel, w.edens, a.wghtd);
      // Screens the points with thint. Only the nk points listed in keep go on to the quadrature,
      // and the same count feeds the statistics.
      PtCompC(a.ifun, nb, thint, w.kc, w.keep, nk);
    } else {
      XCKernU(a.ifun, nb, thrsh, w.rhoa, w.rhob, w.ga, w.gb, wt, w.ku, exc, nel, w.edens, a.wghtd);
      PtCompU(a.ifun, nb, thint, w.ku, w.keep, nk);
    }
    // When the atoms are split over several passes, each grid atom is counted only in the pass
    // whose range holds it. With ranges 1-3 and 4-5, grid atom 4 adds its electrons in the second
    // pass alone.
    if (mode != 3) a.nel += nel;
    st.kept += nk;
    t0 = cpusecs();
    st.step[HessStats::kPot] += t0 - t1;
    b.nk = nk;
    b.w = wt;
    // A grid atom outside the range adds nothing to the Hessian in this pass, so mode 3 hands on a
    // null pointer and uses kernels that fill only the derivative Fock matrices.
    double* hx = mode == 3 ? nullptr : a.hesxc;
    // Without weight derivatives the kernels add straight into the caller's sums, so no files are
    // needed and modes 1 and 2 share one kernel. The `continue` below then skips the weight steps,
    // whose arrays are not laid out in this case.
    if (!wght) {
      if (closed) {
        if (mode == 3)
          XCHesNWo(b, w.kc, w.wc, atom, a.fdxc, st.kernel.data());
        else
          XCHesNW(b, w.kc, w.wc, atom, a.fdxc, hx, st.kernel.data());
      } else {
        if (mode == 3)
          XCHesNWoU(b, w.ku, w.wu, atom, a.fdxc, a.fdxcb, st.kernel.data());
        else
          XCHesNWU(b, w.ku, w.wu, atom, a.fdxc, a.fdxcb, hx, st.kernel.data());
      }
      t1 = cpusecs();
      st.step[HessStats::kInt] += t1 - t0;
      continue;
    }
    // Derivatives from the last batch must not remain. The clearing covers all nbm points, with 3n
    // first derivatives each.
    std::fill(w.wtd1, w.wtd1 + n3 * std::size_t(nbm), 0.0);
    if (mode != 3) {
      std::fill(w.wtd2, w.wtd2 + nn * std::size_t(nbm), 0.0);
      // Second derivatives, 9 n squared per point, are made only when the Hessian is built; edens
      // is needed for them and is not passed to HessWT1.
      HessWT2(nk, xg, wt, w.keep, atom, n, a.xnuc, a.aij, a.rdist, w.sn, w.sn2a, w.sn2b, w.s3,
              w.s15, w.edens, w.wtd1, w.wtd2);
    } else {
      HessWT1(nk, xg, wt, w.keep, atom, n, a.xnuc, a.aij, a.rdist, w.sn, w.sn2a, w.sn2b, w.s3,
              w.wtd1);
    }
    t1 = cpusecs();
    st.step[HessStats::kWt] += t1 - t0;
    HesWeightBatch hb;
    hb.batch = &b;
    hb.kc = &w.kc;
    hb.ku = &w.ku;
    hb.wc = &w.wc;
    hb.wu = &w.wu;
    hb.wtd1 = w.wtd1;
    hb.wtd2 = mode == 3 ? nullptr : w.wtd2;
    // pair1 and pair2 point into the arrays HessWT1 or HessWT2 has just worked in, so the kernel
    // must run after that call and before the next batch.
    hb.pair1 = w.s3;
    hb.pair2 = w.s15;
    hb.natcurr = natcurr;
    hb.gridatom = atom;
    hb.fdxc = a.fdxc;
    hb.fdxcb = a.fdxcb;
    hb.hesxc = hx;
    hb.timers = st.kernel.data();
    // The table is read for each batch, so a replaced kernel takes effect without further set-up.
    // All six share one argument type, and the mode decides which fields count: hesxc and wtd2 are
    // null in mode 3.
    const DFTHessKernels& kf = kernels;
    if (mode == 1)
      (closed ? kf.XCHesWAll : kf.XCHesWAllU)(hb);
    else if (mode == 2)
      (closed ? kf.cwmphf : kf.cwmphfu)(hb);
    else
      (closed ? kf.cwmpf : kf.cwmpfu)(hb);
    t0 = cpusecs();
    st.step[HessStats::kInt] += t0 - t1;
  }
  if (wght) {
    std::vector<double> rec;
    if (mode == 1) {
      // TrInvFd must come before the restore, which adds the earlier atoms' sums back; the other
      // way round it would work on those sums as well. The restore also deletes the file.
      TrInvFd(a.fdxc, n, ncf, atom);
      restore_records(fda, closed, a.fdxc, std::size_t(n), 3 * npair, true, rec);
      if (!closed) {
        TrInvFd(a.fdxcb, n, ncf, atom);
        restore_records(fdb, closed, a.fdxcb, std::size_t(n), 3 * npair, true, rec);
      }
    }
    if (mode != 3) {
      TrInvHes(a.hesxc, n, atom);
      // The batches are done, so the start of the work area can take the saved Hessian. It
      // overwrites val and what follows, and it fits because the layout for wghtd = 1 holds at
      // least nn words.
      double* saved = pool_doubles(a.work, PoolWord(nn)).data();
      restore_records(hes, closed, saved, 1, nn, false, rec);
      // Unlike the Fock matrices, the earlier Hessian is read into its own array (add is false),
      // as HesSymAdd takes both parts separately.
      HesSymAdd(a.hesxc, saved, n);
    }
  }
  if (flag == -1 && a.iprint > 0) print_stats(st, closed);
}

}  // namespace

// Must equal the total that carve hands out, with one word counted per integer.
PoolWord dfthess_words(int ifun, bool closed, int ncf, int nbatch, int natoms, int wghtd) {
  const PoolWord nb = nbatch, o = nb * ncf, n = natoms, nn = n * n;
  // Closed shell, nbatch = 50, ncf = 100, 3 atoms: 11*5000 + 300 + 1 + 9 + 81 = 55391 words for a
  // local functional.
  PoolWord words = closed ? 11 * o + 6 * nb + 1 + 3 * n + 9 * nn : 11 * o + 10 * nb + 1 + 12 * n + 18 * nn;
  if (xc_gga(ifun)) words += closed ? 10 * o + 13 * nb + 24 * n + 36 * nn : 10 * o + 21 * nb + 54 * n + 81 * nn;
  // The factor nb * 9 nn soon outweighs the rest as atoms are added. In the example above this
  // line adds 50 * 91 + 3 + 180 = 4733 words; a smaller batch is the way to save here.
  if (wghtd == 1) words += nb * (1 + 3 * n + 9 * nn) + n + 20 * nn;
  return words;
}

void DFTHessC(DFTHessArgs& a, int gridatom, int& flag) { dfthess(a, gridatom, flag, true); }
void DFTHessU(DFTHessArgs& a, int gridatom, int& flag) { dfthess(a, gridatom, flag, false); }

// Returns the live table, not a copy, so assignments to its members change later calls for both
// closed and open shell.
DFTHessKernels& dfthess_kernels() { return kernels; }

// Prints one line per atom and packed element: atom number, element number from 1, and the three
// components.
void PrFdXC(const double* fdxc, int first, int last, int ncf) {
  const int natcurr = last - first + 1;
  const std::size_t npair = std::size_t(ncf) * std::size_t(ncf + 1) / 2;
  for (int a = first; a <= last; ++a)
    for (std::size_t p = 0; p < npair; ++p) {
      // The component runs fastest, then the atom within the range, then the packed element. With
      // first = 3, last = 4, atom 4 and p = 5 the offset is 3 * (1 + 2 * 5) = 33.
      const double* f = fdxc + 3 * (std::size_t(a - first) + std::size_t(natcurr) * p);
      io::write_line(6, fmt::ld({a, (long long)(p + 1), f[0], f[1], f[2]}));
    }
}

// Brings back the load-time state: both sets of statistics empty and the default kernels in place.
void dfthess_reset() {
  stats_c = HessStats{};
  stats_u = HessStats{};
  kernels = kDefault;
}

}  // namespace xal
