/*
 * Solves the open-shell first-order equations for a list of atoms in passes sized to the free
 * pool. CphfNucU asks cphfatbau for the plan, reserves arrays for the largest pass and stores the
 * F0*D0 products. For each pass run_pass forms the right-hand sides, lets cphfrunu and cphfiteru
 * iterate both spins, and then forms the energy-weighted densities. The steps share the pool, the
 * mass array and unit 60, whose record numbers depend on the pass size, so the products must be
 * stored for that size before the pass starts.
 */
#include "derivatives/cphf/cphfnucu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfalloc.h"
#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfhess.h"
#include "derivatives/cphf/cphfiter.h"
#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfset.h"
#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/fock1ent.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

constexpr PoolWord kReserve = 1000000;  // pool words every pass leaves free
constexpr int kBrill = 60, kResi = 66, kResiB = 76;

Fock1Build test_fock;

void put(int unit, std::string_view s) { io::write_lines(unit, s); }

std::string minutes_line(std::string_view what, double cpu0, double wall0) {
  return std::string(what) + fmt::F((cpusecs() - cpu0) / 60.0, 8, 2) + "  Elapsed = " +
         fmt::F((wallsecs() - wall0) / 60.0, 8, 2) + " min";
}

// The report is flushed before slvstop and fatalerr end the job. The increase it asks for is
// needed - avail, where avail already leaves out the reserve.
[[noreturn]] void memory_stop(int iout, PoolWord needed, PoolWord avail) {
  put(iout, " not enough memory to handle one atom in cphf");
  put(iout, fmt::ld({"needed =", needed, " available =", avail}));
  put(iout, fmt::ld({"increase declared memory by  =", needed - avail}));
  io::flush(iout);
  slvstop();
  fatalerr(1, "cphfatbau", " stopped because of memory problem in cphf", needed, avail);
}

const double* pool_array(std::string_view key) { return bl(getivalf(key)); }

}  // namespace

void set_cphfnucu_fock(Fock1Build f) { test_fock = std::move(f); }

CphfPassPlan cphfatbau(int nat, int ncf, int ntri) {
  const int iout = getivalf(key::iout);
  const PoolWord lcore = getivalf(key::lcore);
  PoolWord first = 0;
  // A zero-length request that is released at once yields the current pool position without
  // holding any storage.
  getmem(0, first);
  relmem(1);
  const PoolWord n2 = 3 * PoolWord(ncf) * ncf, t = ntri;
  const PoolWord free = lcore - first, avail = free - kReserve;
  // This is the pass formula below for one atom with m = 1: 11t + 15t + 13 + 18 = 26t + 31.
  const PoolWord needed = n2 + 26 * t + 31;
  if (needed > avail) memory_stop(iout, needed, avail);
  // The per-atom cost grows with m, up to 50. For nat = 10 one atom takes 15t + 193 words, 162
  // more than in the check above, so a pool that passed the check can still give nb0 = 0.
  const PoolWord m = std::min(nat, 50);
  const PoolWord per_atom = 15 * t + 13 + 18 * m;
  const PoolWord nb0 = std::min<PoolWord>((free - kReserve - n2 - 11 * t) / per_atom, nat);
  // What the pass formula wants for one atom, not the check's figure.
  if (nb0 <= 0) memory_stop(iout, n2 + 11 * t + per_atom, avail);
  CphfPassPlan p;
  // nb0 is the most atoms that fit; nb then evens out the passes and never exceeds nb0. For nat =
  // 10 and nb0 = 6, nfull = 1 and npass = 2, so nb = 5 and the passes take 5 and 5 atoms instead
  // of 6 and 4. For nb0 = 4 they take 4, 4 and 2.
  p.nfull = int(nat / nb0);
  p.npass = p.nfull + (nat % nb0 != 0 ? 1 : 0);
  p.nb = nat / p.npass + (p.npass * (nat / p.npass) < nat ? 1 : 0);
  if (p.npass == 1)
    put(iout, "cphf will be solved only once ");
  else
    put(iout, fmt::ff("('cphf will be solved ',I5,' times')", {p.npass}));
  put(iout, "  ");
  return p;
}

bool cphfiteru(CphfPassU& p) {
  CphfSettings s = cphf_settings(false);
  // The pass's own threshold replaces the one cphf_settings has just read.
  s.thres = p.thres;
  const int n = p.ncf, ntri = p.ntri, nb = p.nb;
  PoolMark mark;
  // One workspace serves both spins, so its width covers the larger of the occupied and virtual
  // counts: n = 10 with 6 alpha and 4 beta orbitals gives 6.
  const int nw = std::max({p.nocc, p.noccB, n - p.nocc, n - p.noccB, 1});
  int iwa = 0, iwc = 0, lbl = 0, nsblk = 0;
  getmem(PoolWord(n) * n, iwa);
  getmem(PoolWord(n) * nw, iwc);
  cphfalloc(nsblk, lbl);
  int* labels = pool_ints(lbl, std::max(twelcom.maxsize, 1)).data();
  // The builds run as "full-direct" on a copy of the task.
  TaskPlan plan = p.plan ? *p.plan : static_cast<const TaskPlan&>(twelcom);
  plan.intmode = "full-direct";
  CphfConvTrack track;
  CphfIterArgs a;
  a.set = s;
  a.natb = nb;
  a.ncf = n;
  a.ntri = ntri;
  a.idft = p.idft;
  a.mass = p.mass;
  // Offset past the natoms masses to the entries where run_pass put 1/sqrt(m) of this pass's
  // atoms.
  a.mass_k = p.natoms;
  a.atflag = p.flags;
  a.track = &track;
  a.D = p.XA;
  a.F = p.FA;
  a.DB = p.XB;
  a.FB = p.FB;
  a.inx = p.inx;
  a.ncs = p.ncs;
  // Captured by reference, so the count runs on over all builds of the pass.
  int ncall = 0;
  const std::string_view scrwd = s.scree == 1 ? "fock" : "2pde";
  // One application of the response: a first-order Fock build for both spins from XA and XB, then
  // den1upd turns FA and FB into the new XA and XB. The two matrix arguments go unused because
  // a.D, a.F, a.DB and a.FB already point at the same arrays; pointing them elsewhere would break
  // the iteration.
  const CphfResponse K = [&](double*, double*, const int* fl, double thrC, bool) {
    Fock1Args f;
    f.na = p.natoms;
    f.atflag = fl;
    f.natb = nb;
    f.offset = p.pos;
    f.natunq = p.nat;
    f.unq = p.list;
    f.idft = p.idft;
    f.ax = p.ax;
    f.nsblk = nsblk;
    f.inx = p.inx;
    f.ntri = ntri;
    f.thrC = thrC;
    f.ncall = &ncall;
    f.labels = labels;
    f.D = p.XA;
    f.DB = p.XB;
    f.F = p.FA;
    f.FB = p.FB;
    f.scrwd = scrwd;
    f.plan = &plan;
    // The build works with the shared integral bookkeeping; these three values are put back so
    // that each build and the code after the solve find them as they were.
    const int newden = twelcom.newden, storpass = twelcom.storpass, last = twelcom.laststored;
    if (test_fock)
      test_fock(f);
    else
      fock1uhf(f);
    twelcom.newden = newden;
    twelcom.storpass = storpass;
    twelcom.laststored = last;
    for (int k = 0; k < nb; ++k) {
      // Atoms with a nonzero flag are left out of the update, so their XA and XB keep the contents
      // they had.
      if (fl[k] != 0) continue;
      for (int c = 0; c < 3; ++c) {
        // Start of component c of slot k: with ntri = 6, slot 1 and component 2 (both from 0)
        // start at 18 + 12 = 30.
        const std::size_t o = std::size_t(k) * 3 * ntri + std::size_t(c) * ntri;
        cphfsvc().den1upd(1.0, n, p.nocc, s.xlvsh, p.FA + o, p.vecA, p.valA, p.XA + o, bl(iwa),
                          bl(iwc));
        cphfsvc().den1upd(1.0, n, p.noccB, s.xlvsh, p.FB + o, p.vecB, p.valB, p.XB + o, bl(iwa),
                          bl(iwc));
      }
    }
  };
  return cphfiterc(a, K);
}

namespace {

// The passes of CphfNucU: batch arrays from the caller, results on the files.
struct Passes {
  int idft = 0;
  double ax = 0.0;
  const int* inx = nullptr;
  int ncf = 0, ntri = 0, na = 0, nat = 0;
  const int* list = nullptr;
  double *FA, *FB, *V1, *V2, *V3, *XA, *XB;
  int* flags = nullptr;
};

// Handles atoms list[first-1] to list[first+nb-2] from right-hand sides to stored results. Batch
// arrays are indexed by slot within the pass, atom data through list.
bool run_pass(Passes& q, int first, int nb, int pass, double thres) {
  const int iout = getivalf(key::iout);
  const int n = q.ncf, ntri = q.ntri, t3 = 3 * ntri;
  put(iout, fmt::ff("('  Solving the CPHF equations ',I3,' time for ',I3,' atoms')", {pass, nb}));
  io::flush(iout);
  double* mass = bl(getivalf(key::atmass));
  // Both first and the atom numbers count from 1, hence the shifts. With na = 5, first = 3 and k =
  // 1, mass[5] receives 1/sqrt of the mass of atom list[2]. Each pass overwrites these entries, so
  // they are valid for the current pass only.
  for (int k = 1; k <= nb; ++k) mass[q.na + k - 1] = 1.0 / std::sqrt(mass[q.list[first + k - 2] - 1]);
  const int nocc = getivalf(key::nocc), noccB = getivalf(key::noccB);
  const double *vecA = pool_array(key::lvec), *vecB = pool_array(key::lvecB);
  const double *valA = pool_array(key::lval), *valB = pool_array(key::lvalB);
  const double *DA = pool_array(key::ldensi), *DB = pool_array(key::ldensB);
  const std::span<const int> atoms(q.list, std::size_t(q.nat));
  const int last = first + nb - 1;
  {
    PoolMark m;
    int i1 = 0, i2 = 0;
    getmem(3 * PoolWord(n) * n, i1);
    getmem(3 * PoolWord(n) * n, i2);
    const Den1Upd3SData orba{vecA, valA, DA}, orbb{vecB, valB, DB};
    // Long enough for a square matrix or three packed ones, and within the 3*n*n words reserved: n
    // = 10 gives max(100, 165) = 165 of 300.
    const std::size_t w1 = std::max<std::size_t>(std::size_t(n) * n, std::size_t(t3));
    slvcphfb(0, first, last, atoms, n, ntri, nocc, noccB, orba, orbb,
             std::span<double>(q.V1, std::size_t(t3)), std::span<double>(q.V2, std::size_t(t3)),
             pool_doubles(i1, 3 * PoolWord(n) * n), pool_doubles(i2, PoolWord(w1)));
  }
  CphfPassU u;
  u.natoms = q.na;
  u.nb = nb;
  u.pos = first - 1;
  u.nat = q.nat;
  u.list = q.list;
  u.idft = q.idft;
  u.ax = q.ax;
  u.inx = q.inx;
  u.ncs = getivalf(key::ncs);
  u.ncf = n;
  u.ntri = ntri;
  u.nocc = nocc;
  u.noccB = noccB;
  u.vecA = vecA;
  u.vecB = vecB;
  u.valA = valA;
  u.valB = valB;
  u.mass = mass;
  u.thres = thres;
  u.FA = q.FA;
  u.FB = q.FB;
  u.XA = q.XA;
  u.XB = q.XB;
  u.flags = q.flags;
  const bool ok = cphfrunu(u);
  slvsync();
  {
    PoolMark m;
    int i1 = 0, i2 = 0, i3 = 0, iq = 0, iqb = 0;
    getmem(PoolWord(n) * n, iq);
    getmem(PoolWord(n) * n, iqb);
    // The F0*D0 products come back from unit 60, alpha in record 1 and beta behind the 3*nb alpha
    // right-hand sides; nb must be the size they were written for.
    slv_targets().rddirec(kBrill, 1, n * n, bl(iq));
    slv_targets().rddirec(kBrill, 3 * nb + 2, n * n, bl(iqb));
    getmem(3 * PoolWord(n) * n, i1);
    getmem(t3, i2);
    getmem(t3, i3);
    const int* itri = pool_ints(twelcom.itrioff, n).data();
    // Both spins point at the same scratch block, so their densities have to be formed one after
    // the other.
    SandxyzData ma{DA, bl(iq), n, itri, bl(i1)}, mb{DB, bl(iqb), n, itri, bl(i1)};
    const std::size_t all = std::size_t(nb) * t3;
    slvcphfd(first, last, atoms, ntri, ma, mb, std::span<double>(q.V3, std::size_t(t3)),
             std::span<const double>(q.FA, all), std::span<double>(q.XA, all),
             std::span<const double>(q.FB, all), std::span<double>(q.XB, all),
             pool_doubles(i2, t3), pool_doubles(i3, t3));
  }
  put(iout, " ");
  return ok;
}

}  // namespace

bool cphfrunu(CphfPassU& u) {
  const int iout = getivalf(key::iout);
  const double c0 = cpusecs(), w0 = wallsecs();
  const bool ok = cphfiteru(u);
  put(iout, "");
  put(iout, minutes_line("Master CPU time for   CPHF  solver    = ", c0, w0));
  io::flush(iout);
  return ok;
}

bool CphfNucU(int idft, double ax, bool, double*, const int* inx, int ncf, int ntri, int na,
              int natunq, const int* list) {
  const int iout = getivalf(key::iout);
  const double c0 = cpusecs(), w0 = wallsecs();
  cphfmemc();
  PoolMark mark;
  const CphfPassPlan plan = cphfatbau(natunq, ncf, ntri);
  // Sized for a full pass; the shorter last pass uses the front part of the same arrays.
  const PoolWord blk = PoolWord(plan.nb) * 3 * ntri;
  Passes q;
  q.idft = idft;
  q.ax = ax;
  q.inx = inx;
  q.ncf = ncf;
  q.ntri = ntri;
  q.na = na;
  q.nat = natunq;
  q.list = list;
  int iFA = 0, iFB = 0, i1 = 0, i2 = 0, i3 = 0, iXA = 0, iXB = 0, ifl = 0;
  getmem(blk, iFA);
  getmem(blk, iFB);
  getmem(3 * PoolWord(ntri), i1);
  getmem(3 * PoolWord(ntri), i2);
  getmem(3 * PoolWord(ntri), i3);
  getmem(blk, iXA);
  getmem(blk, iXB);
  getmem4(plan.nb, ifl);
  q.FA = bl(iFA);
  q.FB = bl(iFB);
  q.V1 = bl(i1);
  q.V2 = bl(i2);
  q.V3 = bl(i3);
  q.XA = bl(iXA);
  q.XB = bl(iXB);
  q.flags = pool_start_ints(ifl, plan.nb).data();
  const double thres = getrvalf(key::thres);
  const double *FA0 = pool_array(key::lfock0), *FB0 = pool_array(key::lfock0B);
  const double *DA = pool_array(key::ldensi), *DB = pool_array(key::ldensB);
  // F0 D0 of both spins at the records of the pass size nb.
  auto products = [&](int nb) {
    // V2 serves as the n*n result buffer; its 3*ntri words suffice, since 3n(n+1)/2 exceeds n*n.
    trimulsq(1, ncf, FA0, DA, q.V2);
    trimulsq(3 * nb + 2, ncf, FB0, DB, q.V2);
  };
  bool ok = true;
  products(plan.nb);
  // run_pass stands left of the && so that the remaining atoms are still solved after a pass fails
  // to converge; ok only remembers the failure.
  for (int p = 1; p <= plan.nfull; ++p)
    ok = run_pass(q, (p - 1) * plan.nb + 1, plan.nb, p, thres) && ok;
  const int rest = natunq - plan.nfull * plan.nb;
  if (rest > 0) {
    // A shorter pass moves the beta product: with nb = 4 it was record 14, with rest = 2 it must
    // be record 8, which until now held an alpha right-hand side.
    products(rest);
    ok = run_pass(q, plan.nfull * plan.nb + 1, rest, plan.nfull + 1, thres) && ok;
  }
  slvsync();
  put(iout, "");
  put(iout, minutes_line("Master CPU time for Dens1 and Wens1   = ", c0, w0));
  put(iout, "");
  return ok;
}

}  // namespace xal
