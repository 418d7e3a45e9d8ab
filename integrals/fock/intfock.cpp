/*
 * Builds the two-electron part of the Fock matrices from stored integrals, computed batches or
 * both. fockbld hands the work to slvintf and then scales and symmetrises the sums, while int_fock
 * does one pass: stored integrals first, then the requested super-blocks, with a kernel chosen for
 * each batch by method, shell type and quartet shape. The mode text in the plan decides which
 * halves run. The kernels leave raw sums in threshold units, so scaling has to wait until all
 * passes are done. Timers in twelcom add up across calls.
 */
#include "integrals/fock/intfock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/fockkern.h"
#include "integrals/fock/fockscal.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/fock/storewalk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"
#include "molecule/symmetrise.h"

namespace xal {

namespace {

constexpr int kTimUnit = 91;

void tim(std::string_view text) { io::write_line(kTimUnit, text); }

std::string dashes() { return fmt::ld({std::string(53, '-')}); }

// "  Timie for <what>: cpu=" F10.2 " elapsed=" F10.2 " min", seconds in.
void timie(std::string_view what, const std::array<double, 2>& t) {
  tim("  Timie for " + std::string(what) + ": cpu=" + fmt::F(t[0] / 60.0, 10, 2) +
      " elapsed=" + fmt::F(t[1] / 60.0, 10, 2) + " min");
}

using KernelMany = void (*)(int, int, const double*, double*, const double*, const int*, int, int,
                            int, const int*, const int*, const int*);
using KernelOne = void (*)(int, const double*, double*, const double*, const int*, int, int, int,
                           const int*, const int*, const int*);

// The kernels of one method: quartets above the table size, a fourth
// shell of one function (one matrix: s1, if there is one), the others.
struct KernelSet {
  // The two pointer types differ in the leading nfock argument, which the one-matrix kernels do
  // not take.
  KernelMany big, sm;
  KernelOne s1;
  KernelOne n1;
  KernelMany nm;
};
constexpr KernelSet kHartreeFock{fock_big, fock_sm, fock_s1, fock_n1, fock_nm};
// Coulomb only: coul_n1 takes a fourth shell of one function too (the same
// sums in the same order as coul_sm).
constexpr KernelSet kCoulomb{coul_big, coul_sm, coul_n1, coul_n1, coul_nm};

// The kernel of one computed batch (closed shell).
void closed_batch(ExchKind m, double xfac, int nfock, int ncf, const double* X, double* F,
                  const double* D, const int* map, int nq, int ncomb, int slot, const int* labels,
                  const int* sizes, const int* counts) {
  // The first factor is widened so that the whole product is formed in long. Shells of 6, 6, 6, 6
  // give 1296 and still fit the tables; 10, 6, 6, 6 give 2160 and do not.
  const long q = long(sizes[0]) * sizes[1] * sizes[2] * sizes[3];
  const bool big = q > kFockTableMax, one = sizes[3] <= 1;
  if (m == ExchKind::hybrid) {
    // One matrix needs no separate kernel for a fourth shell of one function here: fockx_n1 takes
    // both shapes.
    if (!big && nfock == 1)
      fockx_n1(xfac, ncf, X, F, D, map, nq, ncomb, slot, labels, sizes, counts);
    else
      (big ? fockx_big : one ? fockx_sm : fockx_nm)(xfac, nfock, ncf, X, F, D, map, nq, ncomb,
                                                   slot, labels, sizes, counts);
    return;
  }
  const KernelSet& k = m == ExchKind::hf ? kHartreeFock : kCoulomb;
  KernelOne single = nullptr;
  KernelMany many = nullptr;
  // Size is tested before shape, because the kernels for a one-function fourth shell have the same
  // table limit: sizes 11, 11, 11, 1 give 1331 and must go to the big kernel.
  if (big)
    many = k.big;
  else if (one && nfock <= 1 && k.s1)
    single = k.s1;
  else if (one)
    many = k.sm;
  else if (nfock == 1)
    single = k.n1;
  else
    many = k.nm;
  // The chain above sets exactly one of the two pointers.
  if (single)
    single(ncf, X, F, D, map, nq, ncomb, slot, labels, sizes, counts);
  else
    many(nfock, ncf, X, F, D, map, nq, ncomb, slot, labels, sizes, counts);
}

// The in-memory kernel of the method and shell.
void core_pass(const IntFockArgs& a, ExchKind m, double A, const int* tri) {
  // Closed-shell stored integrals are contracted with a.dt, whereas closed_batch gets a.d, so a
  // build that uses both halves needs both densities set. nfock is not passed on: the stored
  // kernels work on one matrix, or one alpha and beta pair.
  const CoreStore st = core_store();
  const int nb = intstore.nblocks;
  if (a.closed) {
    if (m == ExchKind::hf)
      fock_corex(st, intstore.nvalues, nb, A, a.thr, tri, a.dt, a.f);
    else if (m == ExchKind::coulomb)
      coul_core(st, nb, A, a.thr, tri, a.dt, a.f);
    else
      fockx_core(a.xfac, st, nb, A, a.thr, tri, a.dt, a.f);
  } else if (m == ExchKind::hf) {
    fock_core(st, intstore.nvalues, nb, A, a.thr, tri, a.d, a.db, a.dt, a.f, a.fb);
  } else if (m == ExchKind::coulomb) {
    coul_coreU(st, nb, A, a.thr, tri, a.dt, a.f, a.fb);
  } else {
    fockx_coreU(a.xfac, st, nb, A, a.thr, tri, a.d, a.db, a.dt, a.f, a.fb);
  }
}

// The on-disk kernel of the method and shell for one record group.
void disk_group(const IntFockArgs& a, ExchKind m, const DiskGroup& g, double A, const int* tri) {
  // Closed-shell Hartree-Fock and Coulomb share fock_disk, whose last argument is true for Coulomb
  // only; the open shell has a kernel for each method.
  if (a.closed) {
    if (m == ExchKind::hybrid)
      fockx_disk(a.xfac, g, A, a.thr, tri, a.dt, a.f);
    else
      fock_disk(g, A, a.thr, tri, a.dt, a.f, m == ExchKind::coulomb);
  } else if (m == ExchKind::hf) {
    fock_diskU(g, A, a.thr, tri, a.d, a.db, a.dt, a.f, a.fb);
  } else if (m == ExchKind::coulomb) {
    coul_diskU(g, A, a.thr, tri, a.dt, a.f, a.fb);
  } else {
    fockx_diskU(a.xfac, g, A, a.thr, tri, a.d, a.db, a.dt, a.f, a.fb);
  }
}

// The integrals stored on disk, one record group after the other; rt gets
// the four read timers (cpu, elapsed each). False when nothing was read or
// a header held no block.
bool disk_pass(const IntFockArgs& a, ExchKind m, double thrsto, double denmax, const int* tri,
               std::array<double, 8>& rt) {
  return for_each_disk_group(denmax, &rt, [&](DiskGroup& g) { disk_group(a, m, g, thrsto, tri); });
}

// The stored integrals into the Fock matrices (before any computed block).
void stored_pass(const IntFockArgs& a, const BlockState& st, ExchKind m, double cpu0) {
  TwelCom& r = twelcom;
  const TaskPlan& plan = st.plan;
  const double thrsto = r.thrsto;
  const double wall0 = wallsecs();
  const bool core = storcom.incint != 0;
  const int* tri = pool_ints(plan.itrioff, std::max(plan.ncf, 1)).data();
  std::array<double, 8> rt{};
  if (!core) {
    // Without a complete disk pass no statistics or timings are reported, and int_fock carries on.
    if (!disk_pass(a, m, thrsto, st.denmax, tri, rt)) return;
  } else {
    core_pass(a, m, thrsto, tri);
  }
  // The mode is compared as text, so the blank before the hyphen is part of it. In this mode no
  // computed pass follows, and the statistics are printed here instead.
  if (plan.intmode == "non -direct") {
    intstats(plan, st.stats, a.thr, cpusecs() - cpu0, 0.0, "    ");
    return;
  }
  // The cpu time runs from the start of int_fock and so includes the density set-up; the elapsed
  // time covers the stored pass alone.
  r.tstored[0] += cpusecs() - cpu0;
  r.tstored[1] += wallsecs() - wall0;
  timie(core ? "in-core Fock builder" : "on-disk Fock builder", r.tstored);
  // Only a disk pass has read timers. Timer k takes entries 2k (cpu) and 2k + 1 (elapsed) of rt,
  // so k = 2 reads rt[4] and rt[5].
  for (int k = 0; k < 4 && !core; ++k) {
    const std::string head = k == 0 ? "  Timie for reading fromdisk   " : std::string(31, ' ');
    const double c = rt[std::size_t(2 * k)], w = rt[std::size_t(2 * k + 1)];
    tim(head + std::to_string(k + 1) + "  : cpu=" + fmt::F(c / 60.0, 10, 2) + " elapsed=" +
        fmt::F(w / 60.0, 10, 2) + " min");
    if (k == 3) tim("");
  }
  tim(fmt::ld({" no of stored       blocks=", intstore.nblocks}));
  tim(dashes());
}

// The kernel of one computed batch (open shell): the set of the method,
// the walk by the batch's shape.
void open_batch(ExchKind m, double xfac, int ncf, const double* X, double* Fa, double* Fb,
                const double* Da, const double* Db, const double* Dt, const int* map, int nq,
                int ncomb, int slot, const int* labels, const int* sizes, const int* counts) {
  const long q = long(sizes[0]) * sizes[1] * sizes[2] * sizes[3];
  // 0 is a quartet too large for the tables, 1 a fourth shell of one function, 2 the rest; size
  // again goes before shape.
  const int w = q > kFockTableMax ? 0 : sizes[3] <= 1 ? 1 : 2;
  if (m == ExchKind::coulomb) {
    auto k = w == 0 ? coul_bigU : w == 1 ? coul_sU : coul_nU;
    k(ncf, X, Fa, Fb, Dt, map, nq, ncomb, slot, labels, sizes, counts);
  } else if (m == ExchKind::hybrid) {
    auto k = w == 0 ? fockx_bigU : w == 1 ? fockx_sU : fockx_nU;
    k(xfac, ncf, X, Fa, Fb, Da, Db, Dt, map, nq, ncomb, slot, labels, sizes, counts);
  } else {
    auto k = w == 0 ? fock_bigU : w == 1 ? fock_sU : fock_nU;
    k(ncf, X, Fa, Fb, Da, Db, Dt, map, nq, ncomb, slot, labels, sizes, counts);
  }
}

}  // namespace

// Hartree-Fock and hybrid share one screening word, since both have exchange terms.
std::string_view fock_scrwd(ExchKind k) { return k == ExchKind::coulomb ? "coul" : "fock"; }

// Adds to a.f (and a.fb) without clearing or scaling them. A plan in the arguments replaces
// twelcom for the mode and sizes, but the timers and counters still go to twelcom.
void int_fock(IntFockArgs& a) {
  TwelCom& r = twelcom;
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  const double cpu0 = cpusecs();
  PassStats stats;
  BlockState st(plan, stats);
  intreset(stats, "    ");
  tim(dashes());
  tim(fmt::ld({" In the int_fock routine : scf type is ", plan.intmode}));
  tim(fmt::ld({"   "}));
  const bool direct = plan.intmode == "full-direct";
  // A full-direct build uses no stored integrals, so the storage marks are reset.
  if (direct) r.laststored = r.storpass = 0;

  // Density data of this build, left reserved for the caller's mark.
  const int ncf = a.ncf, ncs = plan.ncs;
  r.newden = 0;
  int imap = 0, imax = 0, iwork = 0;
  // The product is formed in PoolWord, not int. This map, the maxima and the work array are
  // reserved before mmark, so relmark below does not release them.
  getmem4(PoolWord(ncf) * ncf, imap);
  int* map = pool_ints(imap, PoolWord(ncf) * ncf).data();
  trimap(ncf, map);
  getmem(PoolWord(ncs) * ncs, imax);
  double* maxima = pool_doubles(imax, PoolWord(ncs) * ncs).data();
  getmem4(ncf, iwork);
  int* work = pool_ints(iwork, ncf).data();
  // The closed shell passes one density and a null second one; the open shell passes both spin
  // densities.
  pair_maxima(st, a.inx, ncf, ncs, a.closed ? a.dt : a.d, a.closed ? nullptr : a.db, maxima, work);
  const ExchKind method = exch_kind(a.functional, a.xfac);
  if (!direct) stored_pass(a, st, method, cpu0);
  if (!direct && plan.intmode == "non -direct") return;

  // A negative first block asks for the stored part only. The return stands before mmark, so no
  // mark is left open.
  if (a.first < 0) return;
  mmark();
  const double cpu1 = cpusecs(), wall1 = wallsecs();
  const std::string word = "fock";
  st.scrwd = fock_scrwd(method);
  intreset(stats, word);
  // Gives the key a value of 0 when it is absent, so that the read below finds one.
  if (!ivalexf(key::ftc0)) setival(key::ftc0, 0);
  const int ftc0 = getivalf(key::ftc0);
  // A first block of 0 means the full range 1..nsupbl. Otherwise the range is inclusive: first =
  // 21 with count = 20 covers 21..40.
  BatchWalk w(word, a.thr, a.inx, maxima, a.labels, a.first == 0 ? 1 : a.first,
              a.first == 0 ? a.nsupbl : a.first + a.count - 1);
  // The order list is as long as the last super-block number, so it can be attached only once
  // w.last is known.
  if (ftc0 != 0) w.order = pool_ints(getivalf(key::nftcbl4), w.last).data();
  // With stored integrals in use, recompute selects the blocks to compute; a full-direct walk sets
  // no filter.
  if (!direct) w.want = [&](int p, int b) { return recompute(plan, p, b); };
  w.driver_time = &r.tcalc;
  // The batch's quartet count becomes the row dimension nij of the kernels and ncomb their nkl.
  // Only the closed shell takes nfock; the open shell works on one pair.
  const int nrecalc = for_each_batch(st, w, [&](const BatchView& v) {
    const int nq = v.b.nquart, slot = v.b.qsize, ncomb = v.b.ncomb;
    const double* X = v.values;
    if (a.closed)
      closed_batch(method, a.xfac, a.nfock, ncf, X, a.f, a.d, map, nq, ncomb, slot, v.offsets,
                   v.sizes, v.counts);
    else
      open_batch(method, a.xfac, ncf, X, a.f, a.fb, a.d, a.db, a.dt, map, nq, ncomb, slot,
                 v.offsets, v.sizes, v.counts);
  });
  relmark();
  const double pass_cpu = cpusecs() - cpu1;
  r.trecalc[0] += pass_cpu;
  r.trecalc[1] += wallsecs() - wall1;
  // The last time passed is what was spent before this pass, on set-up and stored integrals.
  intstats(plan, stats, a.thr, pass_cpu, cpu1 - cpu0, word);
  timie("rec.int+Fock builder", r.trecalc);
  timie("recalculating inetg.", r.tcalc);
  tim(fmt::ld({" no of recalculated blocks=", nrecalc}));
  tim(dashes());
}

void fockbld(IntFockArgs& a, int task) {
  // A check run ("chec") computes no integral batch.
  if ((a.plan ? *a.plan : twelcom).chec > 0)
    warnmsg("fockbld", "integral check run: the two-electron part of the Fock matrix is skipped");
  twelcom.newden = 1;
  // Block 0 stands for the full range in int_fock; count carries the granularity to slvintf.
  a.first = 0;
  a.count = getivalf(key::gran);
  slvintf(a, 0);
  // Task 11 leaves with the raw sums, neither scaled nor symmetrised.
  if (task == 11) return;
  if (a.closed)
    fockhalf(a.ncf, a.nfock, a.f, a.thr);
  else
    fockscalu(a.ncf, a.f, a.fb, a.thr);
  // Without symmetry operations the scaled matrices are final.
  if (getivalf(key::nsym) == 0) return;
  const int ngener = getivalf(key::ngener);
  const double* table = bl(getivalf(key::SymFunPr));
  focksymm_scf(ngener, a.ncf, a.nfock, a.f, table);
  // The beta matrix needs the same symmetrisation as the alpha matrix.
  if (!a.closed) focksymm_scf(ngener, a.ncf, a.nfock, a.fb, table);
}

}  // namespace xal
