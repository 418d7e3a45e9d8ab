/*
 * Solves the nuclear-displacement CPHF of a Hessian in passes over the symmetry-unique atoms.
 * cphfhess sets up the integral task and the masses and hands closed shells to cphfnucc, which
 * sizes the batch and reserves the pool arrays; cphfpasc then takes each pass through uncoupled
 * densities, iterations in cphfrunc and energy-weighted densities. NucResponse is the operator
 * that the iterations apply. Records of ".dcon1" and ".pcoef" are numbered by position in the
 * pass, so a pass must be done with them before the next begins. One NucBatch is shared by
 * reference, and cphfpasc changes its natb and off for every pass.
 */
#include "derivatives/cphf/cphfhess.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfalloc.h"
#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfiter.h"
#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfset.h"
#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/fock1ent.h"
#include "dft/gridfile.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"

namespace xal {

namespace {

constexpr int kBrill = 60, kDcon = 65, kPcoef = 79;
constexpr PoolWord kReserve = 1000000;

void put(int iout, std::string_view s) { io::write_lines(iout, s); }

std::string minutes(double cpu, double wall) {
  return fmt::F(cpu / 60.0, 8, 2) + "  Elapsed = " + fmt::F(wall / 60.0, 8, 2) + " min";
}

void cphfopts(int natunq, const CphfSettings& s) {
  const int iout = getivalf(key::iout);
  put(iout, "");
  put(iout, std::string(72, '-'));
  put(iout, "");
  put(iout, "            The CPHF Solver ");
  put(iout, "");
  put(iout, fmt::ff("('threshold for 1st-order density = ',1PE11.4)", {s.thres}));
  put(iout, s.delta == 0 ? "Using delta density in CPHF screening: OFF "
                         : "Using delta density in CPHF screening: ON  ");
  put(iout, s.scree == 1 ? "Using 1-particle density type screening "
                         : "Using 2-particle density type screening ");
  put(iout, fmt::ff("('number of symmetry unique atoms = ',I3)", {natunq}));
  put(iout, "");
  io::flush(iout);
}

// mass[0..na-1] := the atomic masses of the job's ".coord".
void cphfrdms(int na, double* mass) {
  std::vector<std::string> labels(static_cast<std::size_t>(na));
  std::vector<double> xyz(3 * static_cast<std::size_t>(na)), charges(static_cast<std::size_t>(na));
  int b0[1] = {0};
  jfio::open_or_fail(1, jfio::job_file(".coord"), io::Status::Old, "cphfrdms");
  RdCoordF(1, na, labels, xyz.data(), -1, b0, charges.data(), mass);
  jfio::close(1);
}

// The uncoupled densities of the pass's atoms (".dcon1" records 1..nat).
void pass_rhs(int first, int last, std::span<const int> list, int ncf, int ntri, int nocc,
              const Den1Upd3SData& orb, double* B2, double* B3) {
  PoolMark mark;
  PoolWord iw = 0;
  getmem(3 * PoolWord(ncf) * ncf, iw);
  std::vector<double> w1(std::max(std::size_t(ncf) * ncf, 3 * std::size_t(ntri)));
  slvcphfa(0, first, last, list, ncf, ntri, nocc, orb, std::span(B2, 3 * std::size_t(ntri)),
           std::span(B3, 3 * std::size_t(ntri)), pool_doubles(iw, 3 * PoolWord(ncf) * ncf), w1);
}

// The batch context of cphfrunc's response step.
struct NucBatch {
  // natb is the number of atoms in the running pass and off the number of unique atoms before it,
  // so atom i of the pass is list[off + i]. S stays null without a level shift.
  int na = 0, natb = 0, off = 0, natunq = 0, idft = 0, ncf = 0, ntri = 0, nocc = 0;
  double ax = 0.0, xlvsh = 0.0;
  const int* list = nullptr;
  const int* inx = nullptr;
  const int* itri = nullptr;
  const double *C = nullptr, *eps = nullptr, *S = nullptr;
  bool vcd = false;
  std::string_view scrwd = "fock";
};

// One response step D := K D of the batch's active atoms; the final step
// also adds the first-order MO coefficients to ".pcoef".
class NucResponse {
 public:
  NucResponse(const NucBatch& b, int nsblk, int* labels)
      : b_(b),
        nsblk_(nsblk),
        labels_(labels),
        Wa_(std::size_t(b.ncf) * b.ncf),
        Wc_(std::size_t(b.ncf) * std::max(b.nocc, b.ncf - b.nocc)) {
    if (b.xlvsh != 0.0) W3_.resize(3 * std::size_t(b.ncf) * b.ncf);
    if (b.vcd) pc_.resize(3 * std::size_t(b.nocc) * b.ncf);
  }
  void operator()(double* D, double* F, const int* atflag, double thrC, bool final) {
    const NucBatch& b = b_;
    const std::size_t t3 = 3 * std::size_t(b.ntri);
    Fock1Args a;
    a.na = b.na;
    a.atflag = atflag;
    a.natb = b.natb;
    a.offset = b.off;
    a.natunq = b.natunq;
    a.unq = b.list;
    a.idft = b.idft;
    a.ax = b.ax;
    a.nsblk = nsblk_;
    a.inx = b.inx;
    a.ntri = b.ntri;
    a.thrC = thrC;
    // The counter lives in the object, so fock1rhf gets the same one in every step of a pass, and
    // a new pass starts again from 0.
    a.ncall = &ncall_;
    a.labels = labels_;
    a.D = D;
    a.F = F;
    a.scrwd = b.scrwd;
    fock1rhf(a);
    const std::size_t npc = std::size_t(b.nocc) * b.ncf;
    for (int i = 0; i < b.natb; ++i) {
      // The update leaves the density of an atom with a nonzero flag as it is.
      if (atflag[i] != 0) continue;
      double* Di = D + i * t3;
      // A level shift acts on a copy: F keeps the first-order Fock matrices
      // (the energy-weighted densities take them).
      double* Fi = F + i * t3;
      if (b.xlvsh != 0.0) {
        Fs_.assign(Fi, Fi + t3);
        Fi = Fs_.data();
        cphfsvc().pksym3acc(W3_.data(), b.ncf, b.ntri, b.itri, b.S, Di, b.xlvsh, Fi);
      }
      // The coefficients are accumulated: the record of the pass's atom i + 1 is read, the Wc_
      // that den1upd leaves for each component is added, and the whole goes back. This is kept to
      // the final step, since adding in every step would count the coupled part more than once.
      const bool coef = final && b.vcd;
      if (coef) slv_targets().rddirec(kPcoef, i + 1, int(3 * npc), pc_.data());
      for (int c = 0; c < 3; ++c) {
        cphfsvc().den1upd(2.0, b.ncf, b.nocc, b.xlvsh, Fi + c * std::size_t(b.ntri), b.C, b.eps,
                          Di + c * std::size_t(b.ntri), Wa_.data(), Wc_.data());
        if (coef) cblas_daxpy(int(npc), 1.0, Wc_.data(), 1, pc_.data() + c * npc, 1);
      }
      if (coef) slv_targets().wrdirec(kPcoef, i + 1, int(3 * npc), pc_.data());
    }
  }

 private:
  // Held by reference: the NucBatch must outlive the operator, and natb and off are read afresh in
  // each step.
  const NucBatch& b_;
  int nsblk_ = 0;
  int* labels_ = nullptr;
  std::vector<double> Wa_, Wc_, W3_, Fs_, pc_;
  int ncall_ = 0;
};

// The iterations of one pass; returns true when converged.
bool cphfrunc(const NucBatch& b, const CphfSettings& s, const double* mass, double* F1,
              double* D, int* atflag) {
  const int iout = getivalf(key::iout);
  const double c0 = cpusecs(), w0 = wallsecs();
  PoolMark mark;
  int nsblk = 0, lbl = 0;
  cphfalloc(nsblk, lbl);
  int* labels = pool_ints(lbl, std::max(twelcom.maxsize, 1)).data();
  // With storage on, the integrals are stored once, at the final threshold, and serve all steps of
  // the pass, those of the looser stages too.
  const bool stored = rtrim(twelcom.intmode) != "full-direct";
  if (stored) pstore(nsblk, b.inx, s.thrfinal, labels);
  NucResponse K(b, nsblk, labels);
  CphfConvTrack track;
  CphfIterArgs a;
  a.set = s;
  a.set.delta = getivalf(key::delta);  // 1 after an earlier batch's final step
  a.natb = b.natb;
  a.ncf = b.ncf;
  a.ntri = b.ntri;
  a.idft = b.idft;
  a.mass = mass;
  // mass_k is the offset of the pass's own entries: cphfpasc puts their inverse square roots
  // behind the na plain masses.
  a.mass_k = b.na;
  a.atflag = atflag;
  a.track = &track;
  a.D = D;
  a.F = F1;
  a.inx = b.inx;
  a.ncs = getivalf(key::ncs);
  const bool conv = cphfiterc(
      a, [&](double* d, double* f, const int* fl, double thr, bool fin) { K(d, f, fl, thr, fin); });
  // Integrals on disk belong to this pass; the next one stores its own.
  if (stored && getivalf(key::indisk) > 0) intfdel();
  put(iout, "");
  put(iout, "Master CPU time for   CPHF  solver    = " + minutes(cpusecs() - c0, wallsecs() - w0));
  io::flush(iout);
  return conv;
}

// All passes of the closed-shell solver; returns true when all converged.
bool cphfpasc(NucBatch& b, const CphfSettings& s, const double* D0, const double* F0,
              double* F1, double* B2, double* B3, double* D, int* atflag) {
  const int iout = getivalf(key::iout);
  const int ncf = b.ncf, ntri = b.ntri, na = b.na, natunq = b.natunq, natb = b.natb;
  const std::size_t t3 = 3 * std::size_t(ntri);
  double* mass = bl(getivalf(key::atmass));
  std::vector<double> sq(std::size_t(ncf) * ncf);
  trimulsq(1, ncf, F0, D0, sq.data());
  std::vector<double> aat, aatpass;
  if (b.vcd) aat.assign(9 * std::size_t(na), 0.0);
  const std::span<const int> list(b.list, std::size_t(natunq));
  const Den1Upd3SData orb{b.C, b.eps, D0};
  SandxyzData mats;
  mats.D0 = D0;
  mats.FD = sq.data();
  mats.n = ncf;
  mats.itri = b.itri;
  std::vector<double> scratch(3 * std::size_t(ncf) * ncf), wens(t3);
  mats.scratch = scratch.data();
  // Rounded up: 10 atoms with natb = 4 give 3 passes, atoms 1-4, 5-8 and 9-10, the last with nat =
  // 2 and off = 8.
  const int npass = (natunq + natb - 1) / natb;
  bool conv = true;
  for (int p = 1; p <= npass; ++p) {
    const int first = (p - 1) * natb + 1, last = std::min(natunq, first + natb - 1);
    const int nat = last - first + 1;
    put(iout, fmt::ff("('  Solving the CPHF equations ',I3,' time for ',I3,' atoms')", {p, nat}));
    io::flush(iout);
    // Entry na + j - 1 takes 1/sqrt(m) of the pass's atom j; with first = 5, j = 1 reads list[4],
    // whose atom number counts from 1. The plain masses below na stay untouched, and each pass
    // overwrites the entries above them from the start.
    for (int j = 1; j <= nat; ++j) mass[na + j - 1] = 1.0 / std::sqrt(mass[list[first + j - 2] - 1]);
    pass_rhs(first, last, list, ncf, ntri, b.nocc, orb, B2, B3);
    // The shifted start replaces the uncoupled densities on file, so it has to come after pass_rhs
    // and before cphfrunc. B2 serves here as the buffer for one atom's 3 ntri doubles. With vcd
    // the MO coefficients are taken through the same change, so that they still belong to the
    // densities.
    if (b.xlvsh != 0.0) {
      const int npc = 3 * ncf * b.nocc;
      std::vector<double> pc(b.vcd ? std::size_t(npc) : 0);
      for (int k = 1; k <= nat; ++k) {
        slv_targets().rddirec(kDcon, k, int(t3), B2);
        if (b.vcd) slv_targets().rddirec(kPcoef, k, npc, pc.data());
        cphf_shifted_start(ncf, ntri, b.nocc, b.itri, b.S, b.C, b.eps, b.xlvsh, B2,
                           b.vcd ? pc.data() : nullptr);
        slv_targets().wrdirec(kDcon, k, int(t3), B2);
        if (b.vcd) slv_targets().wrdirec(kPcoef, k, npc, pc.data());
      }
    }
    // The last pass can be shorter, so the shared batch takes the actual atom count for the run
    // and gets the full one back afterwards.
    b.natb = nat;
    b.off = first - 1;
    // cphfrunc stands first in the && so that it runs even when an earlier pass did not converge;
    // the other way round the remaining atoms would stay unsolved.
    conv = cphfrunc(b, s, mass, F1, D, atflag) && conv;
    b.natb = natb;
    slvsync(-1);
    if (b.vcd) {
      PoolMark mark;
      int ibuf = 0;
      getmem(3 * PoolWord(ncf) * ncf, ibuf);
      // The axial tensors need this pass's coefficients on ".pcoef", which the next pass
      // overwrites, so each pass's share is computed now and added to the total.
      aatpass.assign(9 * std::size_t(na), 0.0);
      int n = na;
      cphfsvc().vcdaat(n, first, last, first - 1, ncf, b.nocc, 0, b.list, ibuf, aatpass.data());
      for (std::size_t e = 0; e < aat.size(); ++e) aat[e] += aatpass[e];
    }
    // mats.FD points at sq, so this read supplies the F0 D0 product that slvcphfc works with.
    slv_targets().rddirec(kBrill, 1, ncf * ncf, sq.data());
    // G = the first-order Fock matrices of the last step (F1), P = D1 (D).
    slvcphfc(first, last, list, ntri, mats, std::span(B3, t3),
             std::span<const double>(F1, nat * t3), std::span(D, nat * t3), wens);
    put(iout, "");
  }
  if (b.vcd) WrAAT(na, aat.data());
  slvsync(-2);
  put(iout, "");
  return conv;
}

bool cphfnucc(int idft, double ax, const int* inx, int ncf, int ntri, int na, int natunq,
              const int* list, const CphfSettings& s) {
  const int iout = getivalf(key::iout);
  const double c0 = cpusecs(), w0 = wallsecs();
  cphfmemc();
  NucBatch b;
  b.na = na;
  b.natunq = natunq;
  b.list = list;
  b.idft = idft;
  b.ax = ax;
  b.ncf = ncf;
  b.ntri = ntri;
  b.inx = inx;
  b.nocc = getivalf(key::nocc);
  b.C = bl(getivalf(key::lvec));
  b.eps = bl(getivalf(key::lval));
  b.xlvsh = s.xlvsh;
  if (s.xlvsh != 0.0) b.S = bl(getivalf(key::lsmat));
  b.itri = pool_ints(twelcom.itrioff, ncf).data();
  b.vcd = ivalexf(key::vcd);
  b.scrwd = s.scree == 1 ? "fock" : "2pde";
  const double* D0 = bl(getivalf(key::ldensi));
  const double* F0 = bl(getivalf(key::lfock0));
  bool conv = false;
  {
    PoolMark mark;
    // The batch size comes first because the arrays depend on it: F1 and D hold 3 ntri doubles for
    // each atom of a pass, B2 and B3 those of a single atom, and atflag one integer per atom.
    b.natb = cphfatbat(natunq, ncf, ntri);
    const PoolWord t3 = 3 * PoolWord(ntri), nb = b.natb;
    PoolWord iF1 = 0, iB2 = 0, iB3 = 0, iB4 = 0, iD = 0, ifl = 0;
    getmem(nb * t3, iF1);
    getmem(t3, iB2);
    getmem(t3, iB3);
    getmem(t3, iB4);
    getmem(nb * t3, iD);
    getmem4(nb, ifl);
    int* atflag = pool_start_ints(ifl, nb).data();
    conv = cphfpasc(b, s, D0, F0, bl(iF1), bl(iB2), bl(iB3), bl(iD), atflag);
  }
  put(iout, "Master CPU time for D1con +  D1 + W1  = " + minutes(cpusecs() - c0, wallsecs() - w0));
  put(iout, "");
  return conv;
}

}  // namespace

void cphfmemc() {
  const int ncf = getivalf(key::ncf);
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2;
  // For ncf = 100 the fixed part is 600 + 21 * 5050 = 106650 words on top of those in use. A need
  // equal to the pool size already fails.
  const PoolWord need = pool_last_word() + 1 + 6 * PoolWord(ncf) + 21 * ntri;
  const PoolWord avail = pool_words();
  if (need < avail) return;
  put(getivalf(key::iout),
      fmt::ff("(' more memory needed in CPHF : needed=',I5,'  available=',I5)", {need, avail}));
  fatalerr(1, "CPHF ", "Memory: needed and available ", need, avail);
}

int cphfatbat(int natunq, int ncf, int ntri) {
  const int iout = getivalf(key::iout);
  // kReserve words are kept out of the budget, so that a batch does not fill the pool to its end.
  const PoolWord avail = pool_words() - pool_last_word() - kReserve;
  const PoolWord one = 3 * PoolWord(ncf) * ncf + 18 * PoolWord(ntri) + 22;
  PoolWord natb0 = 0;
  // The fixed part is taken off and the rest divided by the cost of an atom. For ncf = 100, 60
  // unique atoms and avail = 1000000 this is (1000000 - 30000 - 45450) / (45450 + 50 + 13), which
  // truncates to 20 atoms. The result never exceeds natunq, and it stays 0 when one atom does not
  // fit.
  if (one <= avail)
    natb0 = std::min<PoolWord>(
        (avail - 3 * PoolWord(ncf) * ncf - 9 * PoolWord(ntri)) /
            (9 * PoolWord(ntri) + std::min(natunq, 50) + 13),
        natunq);
  if (natb0 < 1) {
    put(iout, " not enough memory to handle one atom in cphf");
    put(iout, fmt::ld({" needed =", one}));
    put(iout, fmt::ld({" available =", avail}));
    put(iout, fmt::ld({" increase declared memory by  =", one - avail}));
    io::flush(iout);
    slvstop();
    fatalerr(1, "cphfatbat", " stopped because of memory problem in cphf");
  }
  const int npass = int((natunq + natb0 - 1) / natb0);
  // The atoms are spread evenly instead of filling every pass but the last: with 9 atoms and room
  // for 8, npass is 2 and natb (9 + 1) / 2 = 5, giving passes of 5 and 4 rather than 8 and 1.
  const int natb = (natunq + npass - 1) / npass;
  if (npass > 1)
    put(iout, fmt::ff("('cphf will be solved ',I5,' times')", {npass}));
  else
    put(iout, "cphf will be solved only once ");
  put(iout, "");
  return natb;
}

bool cphfhess(int idft, double ax, bool closed, double* work, const int* inx, int na,
              int natunq, const int* list) {
  TwelCom& r = twelcom;
  const int iout = getivalf(key::iout);
  // The integral task set up below is for the CPHF thresholds, so the caller's values are kept
  // here and put back after the solve.
  const double thr = r.thrint, thrinv = r.thrinv, thrpi = r.thrpi;
  const int cach = r.cach;
  const CphfSettings s = cphf_settings(false);
  // Storage allowed: each pass stores the integrals once (cphfrunc).
  const TaskResult tr =
      twoinit(getivalf(key::ictr), FORCOPT.ncache, FORCOPT.nprint, s.thrfinal, 1, 1);
  if (rtrim(tr.intmode) != "full-direct")
    put(iout, "Integral calculation is " + tr.intmode +
                  (getivalf(key::incore) > 0 ? " with core storage" : " with disk storage"));
  // On a restart slvna runs with the atom count raised by ndum. twelcom.na and the named value
  // have to change together, and both return to na before the solve, which counts real atoms.
  if (ivalexf(key::resta) && getivalf(key::resta) > 0) {
    const int ndum = getivalf(key::ndum);
    r.na = na + ndum;
    setival(key::na, na + ndum);
    slvna();
    r.na = na;
    setival(key::na, na);
  }
  cphfopts(natunq, s);
  int imass = 0;
  // Twice na words: the masses in the lower half, the inverse square roots of a pass's atoms in
  // the upper one. atmass must be set before the solver runs, since cphfpasc finds the array
  // through it.
  getmem(2 * PoolWord(na), imass);
  cphfrdms(na, bl(imass));
  setival(key::atmass, imass);
  const int ncf = getivalf(key::ncf), ntri = ncf * (ncf + 1) / 2;
  const bool conv = closed ? cphfnucc(idft, ax, inx, ncf, ntri, na, natunq, list, s)
                           : CphfNucU(idft, ax, closed, work, inx, ncf, ntri, na, natunq, list);
  r.thrint = thr;
  r.thrinv = thrinv;
  r.thrpi = thrpi;
  r.cach = cach;
  // The grids of every real atom served the exchange-correlation part.
  if (idft >= 1 && getivalf(key::nslv) == 0) {
    std::vector<int> all(static_cast<std::size_t>(na));
    for (int a = 0; a < na; ++a) all[std::size_t(a)] = a + 1;
    DelGrdF(-1, na, all.data(), nullptr, 0);
  }
  if (!conv)
    warnmsg("CPHF", "the nuclear CPHF did not converge; the Hessian is from the last solution");
  return conv;
}

}  // namespace xal
