// The block driver end to end: a task set up from a small molecule (the
// Schwarz matrix by schwint), every super-block through calcint2, each
// unique (ij|kl) rebuilt from batches and labels and compared with libint2
// (sp shells, general contraction, spherical d, Cartesian f, unstable
// blocks, many small blocks, one-primitive d and f shells in blocks of
// two quartets); symmetry-unique quartets and their weights;
// the Schwarz matrix against max |(ab|cd)| from libint2; the pool use of
// every super-block within the set-up's figure; the entry's edge cases.
// The molecules on both routes, integrals and first derivatives, run in
// each form of the list kernels (Forms/BlockDriverForms, plain and avx2).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "integrals/deriv/dighess.h"
#include "integrals/engine/blkdrv.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/blkmem.h"
#include "integrals/setup/blksize.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "tests/support/blockfix.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/kernel_forms.h"
#include "tests/support/libint_ref.h"
#include "tests/support/osref.h"
#include "tests/support/refmols.h"
#include "tests/support/sphref.h"
#include "tests/support/xaltest.h"

namespace {

using xaltest::ShellSpec;
using Centres = std::vector<std::array<double, 3>>;
using xaltest::Molecule;
using xaltest::formaldehyde_631gs;

// Water, STO-3G exponents and coefficients (the oxygen 2sp as one sp shell).
Molecule water_sto3g() {
  const std::vector<double> o1 = {130.70932, 23.808861, 6.4436083};
  const std::vector<double> o2 = {5.0331513, 1.1695961, 0.380389};
  const std::vector<double> h = {3.4252509, 0.62391373, 0.1688554};
  const std::vector<double> c1 = {0.15432897, 0.53532814, 0.44463454};
  return {{{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}},
          {{1, 1, o1, {c1}},
           {1, 2, h, {c1}},
           {1, 3, h, {c1}},
           {3, 1, o2, {{-0.09996723, 0.39951283, 0.70011547}, {0.15591627, 0.60768372, 0.39195739}}}}};
}

// Water with segmented s, p and Cartesian d shells (no sp), C1.
Molecule water_spd() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{1, 1, {130.7, 23.8, 6.44}, {{0.154, 0.535, 0.445}}},
           {1, 1, {5.03, 1.17}, {{-0.1, 0.4}}},
           {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 3, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 3, {0.17}, {{1.0}}},
           {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}}},
           {2, 2, {0.75}, {{1.0}}},
           {5, 1, {0.8}, {{1.0}}}}};
}

int lof(int type) { return xal::kShellL[size_t(type - 1)]; }

// (ab|cd) over four shells in the program's order (shell 4 fastest); sp
// shells as s then x, y, z.
// part: the contraction of each shell (0 for all when absent).
std::vector<double> ref_quartet(const Molecule& m, const int sh[4], const int* part = nullptr) {
  xaltest::RefSpShell r[4];
  for (int k = 0; k < 4; ++k) {
    const ShellSpec& s = m.shells[size_t(sh[k] - 1)];
    const bool sp = s.type == 3;
    r[k] = {{lof(s.type), s.exps, s.coef[part ? size_t(part[k]) : 0], m.centres[size_t(s.centre - 1)]},
            sp,
            sp ? s.coef[1] : std::vector<double>{}};
  }
  return xaltest::ref_eri_sp(r);
}

xal::PoolWord high_water() {
  int nreq = 0, nmark = 0;
  xal::PoolWord lastw, avail, highw, basem1;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  return highw;
}

xal::PoolWord first_free() {
  xal::PoolWord f = 0;
  xal::getmem(1, f);
  xal::relmem(1);
  return f;
}

class BlockDriver : public xaltest::TaskJob {
 public:
  Molecule mol;
  std::vector<int> inx;
  int ictr = 0;

  void lay_out(const Molecule& m) {
    mol = m;
    xaltest::BlockBasis b = xaltest::make_block_basis(m.centres, m.shells);
    inx = b.inx;
    ictr = xaltest::store_task_basis(b, int(m.centres.size()));
  }
  void task(int route, int lcore = 400000, int what = 1) {
    xal::twoinits(lcore, 0, 1, 1, route, 0, 0, 1.0e-20, 91, what, 0);
  }
  // The shell whose functions start past offset off, and the contraction
  // part that starts there.
  std::pair<int, int> shell_of_offset(int off) const {
    for (size_t i = 0; i < inx.size() / 12; ++i)
      if (off >= inx[12 * i + 10] && off < inx[12 * i + 9])
        return {int(i) + 1, (off - inx[12 * i + 10]) / inx[12 * i + 2]};
    ADD_FAILURE() << "no shell at offset " << off;
    return {1, 0};
  }
};

// The end-to-end cases whose kernels choose their form at run time, in
// each form the list kernels have (plain, avx2).
class BlockDriverForms : public xaltest::EachKernelForm<BlockDriver> {};
XAL_KERNEL_FORMS(BlockDriverForms, xal::KernelForm::plain, xal::KernelForm::avx2);

// Rebuilt integrals by labelled shells and contraction parts.
using Rebuilt = std::map<std::array<int, 8>, std::vector<double>>;

// The set-up's figure for super-block k (bra block a, ket block b).
std::int64_t setup_need(int k, int a, int b, const int* inx) {
  const xal::TwelCom& r = xal::twelcom;
  const int npair = r.ncsx * (r.ncsx + 1) / 2;
  const xal::QuartetShape q = xal::block_shape(
      a, b, r.nbl2, xal::pool_ints(r.ipairs, r.nbl2 * r.maxpair).data(),
      xal::pool_ints(r.inpairs, r.nbl2).data(), xal::pool_ints(r.iis, npair).data(),
      xal::pool_ints(r.jjs, npair).data(), inx);
  return xal::blkneed(q, xal::estimate_task(r.iforwhat), r.iroute, r.nsymx > 0, a == b,
                      xal::pool_ints(r.isbdat, r.nbl4)[size_t(k - 1)], r.intsperw);
}

// One super-block's pool use: the words it takes (high-water mark over
// the first free word before its first call) within the set-up's figure,
// and the first free word unchanged after its last call.
struct PoolWatch {
  int isbl, bra, ket;
  xal::PoolWord f0;
  std::int64_t need;
  PoolWatch(int k, int a, int b, const int* inx)
      : isbl(k), bra(a), ket(b), f0(first_free()), need(setup_need(k, a, b, inx)) {
    xal::memhwreset();
  }
  void check() const {
    EXPECT_LE(high_water() - (f0 - 1), need)
        << "super-block " << isbl << " (" << bra << "|" << ket << ")";
    EXPECT_EQ(first_free(), f0) << "super-block " << isbl;
  }
};

// The libint2 shells of a quartet (contraction part of each), their types
// and Cartesian counts.
void ref_shells(const Molecule& m, const int sh[4], const int part[4], xaltest::RefShell r[4],
                int type[4], int nf[4]) {
  for (int k = 0; k < 4; ++k) {
    const ShellSpec& s = m.shells[size_t(sh[k] - 1)];
    type[k] = s.type;
    nf[k] = (lof(s.type) + 1) * (lof(s.type) + 2) / 2;
    r[k] = {lof(s.type), s.exps, s.coef[size_t(part[k])], m.centres[size_t(s.centre - 1)]};
  }
}

// Every super-block of the task through calcint2: each unique (ij|kl) once,
// equal to libint2 to 1e-12 of the largest element of its class (spherical
// shells through the written-out tables of sphref.h); the pool
// balanced after every super-block; the words the super-block takes from
// the pool (high-water mark over the first free word) within the set-up's
// figure; the rebuilt values into out when given, each quartet under its
// larger pair first.
// Limits other than 1e-12 by class (shell types in batch order); the
// classes in exact against the long-double reference of osref.h instead
// of libint2 (Cartesian shells; spherical ones through the tables in long
// double, rounded after them).
using ClassLimits = std::map<std::array<int, 4>, double>;
using ClassSet = std::set<std::array<int, 4>>;

void check_all(BlockDriver& t, const Molecule& m, int route, const char* scrwd = "fock",
               Rebuilt* out = nullptr, const ClassLimits& limits = {}, double base = 1.0e-12,
               const ClassSet& exact = {}) {
  SCOPED_TRACE("route " + std::to_string(route));
  const xal::TwelCom& r = xal::twelcom;
  const int ncs = int(m.shells.size());
  std::vector<double> dens(size_t(ncs * ncs), 1.0);
  t.st.scrwd = scrwd;
  t.st.denmax = 1.0;
  std::vector<int> labels(200000);
  const double thr = 1.0e-20;
  std::set<std::array<int, 4>> seen;
  std::map<std::array<int, 4>, std::pair<double, double>> cls;  // class: (err, max)
  int bra = 1, ket = 0;
  for (int isbl = 1; isbl <= r.nbl4; ++isbl) {
    if (++ket > bra) ++bra, ket = 1;
    const PoolWatch watch(isbl, bra, ket, t.inx.data());
    const int nsb = xal::pool_ints(r.isbnpc, r.nbl4)[size_t(isbl - 1)];
    int calls = 0;
    bool more = false;
    do {
      ++calls;
      const xal::IntBatch b =
          xal::calcint2(t.st, isbl, t.inx.data(), thr, dens.data(), "fock", labels.data(), more);
      const int intpos = b.intpos, nq = b.nquart, qsize = b.qsize, G = b.ncomb, iend = b.iend;
      more = b.more;
      ASSERT_EQ(iend, 0);
      EXPECT_EQ(more, calls < nsb) << "super-block " << isbl << " call " << calls;
      if (qsize == 0) continue;
      const double* v = xal::bl(intpos);
      for (int e = 0; e < nq; ++e) EXPECT_EQ(labels[size_t(4 * nq * G + 4 + e)], G) << "part 3";
      for (int e = 0; e < nq; ++e) {
        int sh[4];
        for (int k = 0; k < 4; ++k) sh[k] = t.shell_of_offset(labels[size_t(4 * G * e + k)]).first;
        // Each pair with its larger shell first; the quartet under its
        // larger pair first.
        const int ij = sh[0] * (sh[0] - 1) / 2 + sh[1], kl = sh[2] * (sh[2] - 1) / 2 + sh[3];
        EXPECT_GE(sh[0], sh[1]);
        EXPECT_GE(sh[2], sh[3]);
        const std::array<int, 4> key = ij >= kl ? std::array<int, 4>{sh[0], sh[1], sh[2], sh[3]}
                                                : std::array<int, 4>{sh[2], sh[3], sh[0], sh[1]};
        EXPECT_TRUE(seen.insert(key).second) << "quartet twice";
        double w = thr;
        if (sh[0] == sh[1]) w *= 2.0;
        if (sh[2] == sh[3]) w *= 2.0;
        if (ij == kl) w *= 2.0;
        std::array<int, 4> c{};
        for (int k = 0; k < 4; ++k) c[size_t(k)] = m.shells[size_t(sh[k] - 1)].type;
        auto& [err, big] = cls[c];
        for (int g = 0; g < G; ++g) {
          int part[4], shg[4];
          for (int k = 0; k < 4; ++k)
            std::tie(shg[k], part[k]) = t.shell_of_offset(labels[size_t(4 * (G * e + g) + k)]);
          for (int k = 0; k < 4; ++k) EXPECT_EQ(shg[k], sh[k]);
          int nf[4];
          for (int k = 0; k < 4; ++k) nf[k] = c[size_t(k)] == 3 ? 4 : (lof(c[size_t(k)]) + 1) * (lof(c[size_t(k)]) + 2) / 2;
          std::vector<double> want;
          if (exact.count(c)) {
            xaltest::RefShell r[4];
            int type[4], nc[4];
            ref_shells(m, sh, part, r, type, nc);
            std::vector<long double> x = xaltest::ref_eri_ld(r[0], r[1], r[2], r[3]);
            ASSERT_EQ(int(x.size()), qsize);
            x = xaltest::sph_apply(std::move(x), c.data(), nf);
            want.assign(x.begin(), x.end());
          } else {
            want = ref_quartet(m, sh, part);
            ASSERT_EQ(int(want.size()), qsize);
            want = xaltest::sph_apply(want, c.data(), nf);
          }
          for (int k = 0; k < 4; ++k) EXPECT_EQ(labels[size_t(4 * nq * G + k)], nf[k]);
          std::vector<double>* keep = nullptr;
          const bool swap = ij < kl;
          const size_t nab = size_t(nf[0] * nf[1]), ncd = size_t(nf[2] * nf[3]);
          if (out) {
            keep = swap ? &(*out)[{sh[2], sh[3], sh[0], sh[1], part[2], part[3], part[0], part[1]}]
                        : &(*out)[{sh[0], sh[1], sh[2], sh[3], part[0], part[1], part[2], part[3]}];
            keep->assign(want.size(), 0.0);
          }
          for (int x = 0; x < int(want.size()); ++x) {
            const double got = v[size_t(e) + size_t(nq) * (size_t(x) + size_t(qsize) * size_t(g))] * w;
            if (keep) (*keep)[swap ? size_t(x) % ncd * nab + size_t(x) / ncd : size_t(x)] = got;
            err = std::max(err, std::abs(got - want[size_t(x)]));
            big = std::max(big, std::abs(want[size_t(x)]));
          }
        }
      }
    } while (more);
    EXPECT_EQ(calls, nsb);
    watch.check();
  }
  const int npair = ncs * (ncs + 1) / 2;
  EXPECT_EQ(int(seen.size()), npair * (npair + 1) / 2);
  // A class that vanishes by symmetry (one centre, odd total angular
  // momentum) against an absolute 1e-15.
  double worst = 0.0;
  for (const auto& [c, e] : cls) {
    EXPECT_LE(e.first, (limits.count(c) ? limits.at(c) : base) * std::max(e.second, 1.0e-3))
        << "class " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " max " << e.second;
    worst = std::max(worst, e.first / std::max(e.second, 1.0e-3));
  }
  std::printf("route %d: largest class error %.3g of the class's largest\n", route, worst);
}

// ---- First-derivative ("forc") batches --------------------------------

// The twelve derivatives (Ax Ay Az Bx .. Dz) of (ab|cd) over four shells,
// each in batch order (shell 4 fastest), spherical shells through the
// written-out tables; part: the contraction of each shell.
std::vector<std::vector<double>> ref_forc(const Molecule& m, const int sh[4], const int part[4]) {
  xaltest::RefShell r[4];
  int type[4], nf[4];
  ref_shells(m, sh, part, r, type, nf);
  std::vector<std::vector<double>> d = xaltest::ref_eri_d1(r[0], r[1], r[2], r[3]);
  for (auto& x : d) {
    int n[4] = {nf[0], nf[1], nf[2], nf[3]};
    x = xaltest::sph_apply(x, type, n);
  }
  return d;
}

// The same by Richardson-extrapolated five-point differences of libint2's
// (ab|cd) with one shell's centre moved (steps 2e-3 and 1e-3 bohr): for h
// shells, whose derivatives Debian's libint2 does not build.
std::vector<std::vector<double>> ref_forc_fd(const Molecule& m, const int sh[4], const int part[4]) {
  xaltest::RefShell r[4];
  int type[4], nf[4];
  ref_shells(m, sh, part, r, type, nf);
  std::vector<std::vector<double>> d;
  for (int cen = 0; cen < 4; ++cen)
    for (int u = 0; u < 3; ++u) {
      std::vector<double> five[2];
      for (int hs = 0; hs < 2; ++hs) {
        const double h = hs == 0 ? 1.0e-3 : 2.0e-3;
        static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
        static constexpr int kStep[4] = {-2, -1, 1, 2};
        for (int p = 0; p < 4; ++p) {
          xaltest::RefShell rr[4] = {r[0], r[1], r[2], r[3]};
          rr[cen].c[size_t(u)] += kStep[p] * h;
          const std::vector<double> v = xaltest::ref_eri(rr[0], rr[1], rr[2], rr[3]);
          if (five[hs].empty()) five[hs].assign(v.size(), 0.0);
          for (size_t x = 0; x < v.size(); ++x) five[hs][x] += kW[p] * v[x] / (12.0 * h);
        }
      }
      std::vector<double> x(five[0].size());
      for (size_t i = 0; i < x.size(); ++i) x[i] = (16.0 * five[0][i] - five[1][i]) / 15.0;
      int n[4] = {nf[0], nf[1], nf[2], nf[3]};
      d.push_back(xaltest::sph_apply(x, type, n));
    }
  return d;
}

// Rebuilt derivatives by labelled shells and parts (each quartet under its
// larger pair first): the twelve derivatives, function fastest.
using RebuiltD = std::map<std::array<int, 8>, std::vector<double>>;

// One quartet of a derivative batch as the walk below hands it on.
struct WalkQuartet {
  const double* v;        // the batch
  int e, nq, qsize, G;    // the quartet, the batch's counts
  int sh[4];              // shells in batch order
  bool swap;              // the ket pair is the larger
  double wt;              // the package's weight (threshold, halvings)
  std::array<int, 4> cls; // shell types in batch order
  const int* labels;      // label part 1 of the batch
};

// Every super-block of the task through calcint2 with word w, screening
// word scrwd, unit density maxima, threshold 1e-20: each unique quartet
// at most once (seen), none on one atom (forc) or of two one-centre pairs
// (two), the pool within the set-up's figure and balanced after every
// super-block; visit(q) for every quartet of every batch.
template <class Visit>
void walk_quartets(BlockDriver& t, const Molecule& m, const char* w, const char* scrwd, bool two,
                   std::set<std::array<int, 4>>& seen, Visit visit) {
  const xal::TwelCom& r = xal::twelcom;
  const int ncs = int(m.shells.size());
  std::vector<double> dens(size_t(ncs * ncs), 1.0);
  t.st.scrwd = scrwd;
  t.st.denmax = 1.0;
  std::vector<int> labels(200000);
  const double thr = 1.0e-20;
  auto atom = [&](int s) { return m.shells[size_t(s - 1)].centre; };
  int bra = 1, ket = 0;
  for (int isbl = 1; isbl <= r.nbl4; ++isbl) {
    if (++ket > bra) ++bra, ket = 1;
    const PoolWatch watch(isbl, bra, ket, t.inx.data());
    bool more = false;
    do {
      const xal::IntBatch b =
          xal::calcint2(t.st, isbl, t.inx.data(), thr, dens.data(), w, labels.data(), more);
      more = b.more;
      ASSERT_EQ(b.iend, 0);
      if (b.qsize == 0) continue;
      WalkQuartet q{xal::bl(b.intpos), 0, b.nquart, b.qsize, b.ncomb, {}, false, thr, {}, labels.data()};
      for (q.e = 0; q.e < q.nq; ++q.e) {
        int* sh = q.sh;
        for (int k = 0; k < 4; ++k)
          sh[k] = t.shell_of_offset(labels[size_t(4 * q.G * q.e + k)]).first;
        if (two)
          EXPECT_FALSE(atom(sh[0]) == atom(sh[1]) && atom(sh[2]) == atom(sh[3]))
              << "quartet of two one-centre pairs " << sh[0] << sh[1] << sh[2] << sh[3];
        else
          EXPECT_FALSE(atom(sh[0]) == atom(sh[1]) && atom(sh[1]) == atom(sh[2]) &&
                       atom(sh[2]) == atom(sh[3]))
              << "one-atom quartet " << sh[0] << sh[1] << sh[2] << sh[3];
        const int ij = sh[0] * (sh[0] - 1) / 2 + sh[1], kl = sh[2] * (sh[2] - 1) / 2 + sh[3];
        q.swap = ij < kl;
        const std::array<int, 4> key = q.swap ? std::array<int, 4>{sh[2], sh[3], sh[0], sh[1]}
                                              : std::array<int, 4>{sh[0], sh[1], sh[2], sh[3]};
        EXPECT_TRUE(seen.insert(key).second) << "quartet twice";
        q.wt = thr;
        if (sh[0] == sh[1]) q.wt *= 2.0;
        if (sh[2] == sh[3]) q.wt *= 2.0;
        if (ij == kl) q.wt *= 2.0;
        for (int k = 0; k < 4; ++k) q.cls[size_t(k)] = m.shells[size_t(sh[k] - 1)].type;
        visit(static_cast<const WalkQuartet&>(q));
      }
    } while (more);
    watch.check();
  }
}

// Each class's largest error within lim of its largest value; the worst
// ratio printed.
void class_limits(const std::map<std::array<int, 4>, std::pair<double, double>>& cls, double lim,
                  const char* w) {
  double worst = 0.0;
  for (const auto& [c, e] : cls) {
    EXPECT_LE(e.first, lim * std::max(e.second, 1.0e-3))
        << "class " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " max " << e.second;
    worst = std::max(worst, e.first / std::max(e.second, 1.0e-3));
  }
  std::printf("%s route %d: largest class error %.3g of the class's largest\n", w,
              xal::twelcom.iroute, worst);
}

// Every super-block of the task through calcint2 with word w ("forc" or
// "sch3", screening word "forc", unit density maxima): each unique
// multi-centre (ij|kl) once, its nine delivered derivatives and D =
// -(A + B + C) equal to libint2's within lim of the largest element of
// the class; no quartet on one atom; the pool balanced and the words a
// super-block takes within the set-up's figure.
using ForcRef = std::vector<std::vector<double>> (*)(const Molecule&, const int*, const int*);

void check_forc(BlockDriver& t, const Molecule& m, const char* w, RebuiltD* out = nullptr,
                double lim = 1.0e-11, ForcRef ref = ref_forc) {
  std::set<std::array<int, 4>> seen;
  std::map<std::array<int, 4>, std::pair<double, double>> cls;
  walk_quartets(t, m, w, "forc", false, seen, [&](const WalkQuartet& q) {
    const int* sh = q.sh;
    const bool swap = q.swap;
    int nf[4];
    for (int k = 0; k < 4; ++k) nf[k] = xaltest::nfun(q.cls[size_t(k)]);
    auto& [err, big] = cls[q.cls];
    const size_t nab = size_t(nf[0] * nf[1]), ncd = size_t(nf[2] * nf[3]), nx = nab * ncd;
    for (int g = 0; g < q.G; ++g) {
      int part[4], shg[4];
      for (int k = 0; k < 4; ++k)
        std::tie(shg[k], part[k]) = t.shell_of_offset(q.labels[size_t(4 * (q.G * q.e + g) + k)]);
      const auto want = ref(m, sh, part);
      ASSERT_EQ(want[0].size(), nx);
      std::vector<double>* keep = nullptr;
      if (out)
        keep = &(*out)[swap ? std::array<int, 8>{sh[2], sh[3], sh[0], sh[1], part[2], part[3],
                                                 part[0], part[1]}
                            : std::array<int, 8>{sh[0], sh[1], sh[2], sh[3], part[0], part[1],
                                                 part[2], part[3]}];
      if (keep) keep->assign(12 * nx, 0.0);
      for (size_t x = 0; x < nx; ++x) {
        // Component j = 3 u + centre (A, B, C) of quartet e, function x.
        const double* got =
            q.v + 9 * (size_t(q.e) + size_t(q.nq) * (x + size_t(q.qsize) * size_t(g)));
        for (int u = 0; u < 3; ++u) {
          double sum = 0.0;
          for (int cen = 0; cen < 4; ++cen) {
            const double y = cen < 3 ? got[3 * u + cen] * q.wt : -sum;
            if (cen < 3) sum += y;
            const double r = want[size_t(3 * cen + u)][x];
            err = std::max(err, std::abs(y - r));
            big = std::max(big, std::abs(r));
            if (keep) {
              // Under the swapped key the centres read C D A B.
              const int kc = swap ? (cen + 2) % 4 : cen;
              const size_t kx = swap ? x % ncd * nab + x / ncd : x;
              (*keep)[size_t(3 * kc + u) * nx + kx] = y;
            }
          }
        }
      }
    }
  });
  class_limits(cls, lim, w);
}

// Largest |x - y| over two rebuilt sets (the same quartets) over the
// largest element.
double rebuilt_diff(const RebuiltD& a, const RebuiltD& b) {
  EXPECT_EQ(a.size(), b.size());
  double big = 0.0, err = 0.0;
  for (const auto& [key, v] : a) {
    const auto it = b.find(key);
    if (it == b.end()) {
      ADD_FAILURE() << "quartet missing: " << key[0] << key[1] << key[2] << key[3];
      continue;
    }
    for (size_t x = 0; x < v.size(); ++x) {
      big = std::max(big, std::abs(v[x]));
      err = std::max(err, std::abs(v[x] - it->second[x]));
    }
  }
  return big > 0.0 ? err / big : err;
}

// Water with segmented s, p and Cartesian d shells: the first working
// derivative classes, both routes, route 1 = route 2.
TEST_F(BlockDriver, ForcLowClassesMatchLibint) {
  RebuiltD by_route[2];
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    lay_out(water_spd());
    task(route, 400000, 3);
    check_forc(*this, mol, "forc", &by_route[route - 1]);
  }
  EXPECT_LE(rebuilt_diff(by_route[0], by_route[1]), 1.0e-13);
}

// Water with generally contracted s and p shells (two and two
// contractions: four combinations in a class), C1.
Molecule water_general() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{1, 1, {130.7, 23.8, 6.44, 1.2}, {{0.154, 0.535, 0.445, 0.02}, {-0.03, -0.1, 0.3, 0.8}}},
           {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 3, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.4}, {0.0, 0.2, 0.9}}},
           {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}, {0.01, 0.3, 0.7}}},
           {5, 2, {0.9}, {{1.0}}}}};
}

// Water with spherical d shells on oxygen and hydrogen, C1.
Molecule water_spherical() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{1, 1, {130.7, 23.8, 6.44}, {{0.154, 0.535, 0.445}}},
           {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 3, {0.17}, {{1.0}}},
           {2, 2, {0.75}, {{1.0}}},
           {3, 1, {5.03, 1.17, 0.38}, {{-0.1, 0.4, 0.7}, {0.156, 0.608, 0.392}}},
           {4, 1, {0.8, 2.1}, {{0.6, 0.4}}},
           {4, 3, {1.1}, {{1.0}}}}};
}

// Spherical d and f shells of one primitive each on three centres (as
// cc-pVTZ's): route 1's (fd|dd) blocks of one to three quartets run one
// pass each, through the pass stash and its unrolled kernel.
Molecule three_df() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{4, 1, {1.1}, {{1.0}}},
           {4, 2, {0.8}, {{1.0}}},
           {4, 3, {0.6}, {{1.0}}},
           {6, 1, {0.9}, {{1.0}}},
           {6, 2, {1.3}, {{1.0}}}}};
}

// A Cartesian f shell beside s, p and d on two centres.
Molecule pair_spdf() {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.9}},
          {{1, 1, {4.1, 0.9}, {{0.4, 0.7}}},
           {2, 2, {1.3, 0.35}, {{0.5, 0.6}}},
           {5, 1, {0.9}, {{1.0}}},
           {7, 2, {1.4, 0.6}, {{0.3, 0.8}}}}};
}

// A Cartesian h shell beside s and p (every class nonzero).
Molecule pair_sph() {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.7}},
          {{1, 1, {2.3}, {{1.0}}},
           {2, 2, {0.7}, {{1.0}}},
           {9, 2, {0.9}, {{1.0}}}}};
}

// A Cartesian g shell beside s and p on two centres.
Molecule pair_spg() {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.7}},
          {{1, 1, {2.3}, {{1.0}}},
           {2, 2, {0.7}, {{1.0}}},
           {8, 1, {1.3, 0.4}, {{0.6, 0.5}}}}};
}

// Spherical f, g and h on one centre, s and p on another.
Molecule pair_sph_fgh() {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.7}},
          {{1, 2, {2.3}, {{1.0}}},
           {2, 2, {0.7}, {{1.0}}},
           {6, 1, {1.1, 0.5}, {{0.6, 0.5}}},
           {11, 1, {0.9}, {{1.0}}},
           {12, 1, {0.8}, {{1.0}}}}};
}

// The same with Cartesian f, g and h.
Molecule pair_cart_fgh() {
  Molecule m = pair_sph_fgh();
  m.shells[2].type = 7;
  m.shells[3].type = 8;
  m.shells[4].type = 9;
  return m;
}

// Spherical f, g and h through the driver: the batches equal the
// written-out tables applied to the Cartesian batches of the same
// molecule (1e-13 of each class's largest; measured 1.9e-14), and the
// tables applied to libint2's Cartesian integrals within 3e-11: the
// Cartesian classes agree with libint2 to 5.5e-13 of their largest, and
// the h combinations, with coefficients up to 10 times their norm, cancel
// to values some 20 times smaller (measured 2.4e-11 on (hh|hf)).
TEST_F(BlockDriver, SphericalFghMatchTables) {
  xaltest::alloc_pool(3200000);
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    Rebuilt sph, cart;
    lay_out(pair_sph_fgh());
    task(route, 3000000);
    check_all(*this, mol, route, "fock", &sph, {}, 3.0e-11);
    lay_out(pair_cart_fgh());
    task(route, 3000000);
    check_all(*this, mol, route, "fock", &cart);
    const Molecule ms = pair_sph_fgh();
    std::map<std::array<int, 4>, std::pair<double, double>> cls;
    ASSERT_EQ(sph.size(), cart.size());
    for (const auto& [key, v] : sph) {
      int type[4], nf[4];
      for (int k = 0; k < 4; ++k) {
        type[k] = ms.shells[size_t(key[size_t(k)] - 1)].type;
        nf[k] = (lof(type[k]) + 1) * (lof(type[k]) + 2) / 2;
      }
      const std::vector<double> want = xaltest::sph_apply(cart.at(key), type, nf);
      ASSERT_EQ(want.size(), v.size());
      auto& [err, big] = cls[{type[0], type[1], type[2], type[3]}];
      for (size_t x = 0; x < v.size(); ++x) {
        err = std::max(err, std::abs(want[x] - v[x]));
        big = std::max(big, std::abs(want[x]));
      }
    }
    for (const auto& [c, e] : cls)
      EXPECT_LE(e.first, 1.0e-13 * std::max(e.second, 1.0e-3))
          << "class " << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
}

// Two Cartesian g shells 1.8 bohr apart, one of them contracted.
Molecule pair_gg() {
  Molecule m = pair_spg();
  m.shells = {{1, 1, {2.3}, {{1.0}}},
              {2, 2, {0.7}, {{1.0}}},
              {8, 1, {0.9}, {{1.0}}},
              {8, 2, {1.3, 0.4}, {{0.6, 0.5}}}};
  return m;
}

// Combinations whose natural transfer grows (zeta/eta up to 1.7 over 8
// levels) take the other direction. Every class within 1e-12 of libint2:
// (gg|gg) 4.0e-14 and (gg|gp) 1.5e-14 (their recursion and transfer in
// long double; in double 4.5e-13 and 1.2e-11, 1.6e-12 for (gg|gg) on the
// natural direction throughout).
TEST_F(BlockDriver, TwoGCentresMatchLibint) {
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    lay_out(pair_gg());
    task(route, 1200000);
    check_all(*this, mol, route);
  }
}

// A g and an h shell on centres 1.8 bohr apart, the h contracted:
// classes from (gg|gg) to (hh|hh), with the pair (hg| across the centres.
Molecule pair_gh(bool spherical) {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.7}},
          {{spherical ? 11 : 8, 1, {0.9}, {{1.0}}},
           {spherical ? 12 : 9, 2, {1.3, 0.4}, {{0.6, 0.5}}}}};
}

// Every class within 1e-12 of its largest element, both routes, Cartesian
// and spherical; (hg|hg) with both pairs across the centres against the
// long-double reference, since libint2 is itself 8.0e-13 of the largest
// off it (9.2e-12 through the spherical tables). With [e0|f0] rounded to
// double before the digestion and the horizontal recurrence, (hg|hg) was
// 2.4e-12 from the long-double reference (spherical 5.8e-12); with the
// transfer in double the classes with (hg| lost up to 1.0e-10 of their
// largest against libint2 (spherical 7.4e-10). The bra recurrence's top
// two levels in double (as built): (hg|hg) 3.1e-14 (9.7e-15 with every
// level double-double), its top three 3.5e-13.
TEST_F(BlockDriver, GAndHCentresMatchLibint) {
  xaltest::alloc_pool(3200000);
  const ClassSet exact = {{9, 8, 9, 8}, {12, 11, 12, 11}};
  for (bool spherical : {false, true}) {
    for (int route : {1, 2}) {
      SCOPED_TRACE(std::string(spherical ? "spherical" : "Cartesian") + " route " +
                   std::to_string(route));
      lay_out(pair_gh(spherical));
      task(route, 3000000);
      check_all(*this, mol, route, "fock", nullptr, {}, 1.0e-12, exact);
    }
  }
}

// Two carbons of cc-pVQZ (bench/data/cc-pvqz.bas) 2.33 bohr apart, as in
// the bench's HCCH: one g, f, d and p shell each, shells in type order.
Molecule carbon_pair_qz(bool spherical) {
  const int g = spherical ? 11 : 8, f = spherical ? 6 : 7, d = spherical ? 4 : 5;
  return {{{0.0, 0.0, 0.0}, {0.3, 0.2, 2.3}},
          {{2, 1, {34.51, 7.915, 2.368}, {{0.005378, 0.036132, 0.142493}}},
           {2, 2, {0.1007}, {{1.0}}},
           {d, 1, {1.848}, {{1.0}}},
           {d, 2, {0.228}, {{1.0}}},
           {f, 1, {1.419}, {{1.0}}},
           {f, 2, {0.485}, {{1.0}}},
           {g, 1, {1.011}, {{1.0}}},
           {g, 2, {1.011}, {{1.0}}}}};
}

// The classes (shell types in batch order) of total angular momentum L and
// more over the molecule's shell types.
ClassSet classes_from(const Molecule& m, int L) {
  std::set<int> ty;
  for (const ShellSpec& s : m.shells) ty.insert(s.type);
  ClassSet out;
  for (int a : ty)
    for (int b : ty)
      for (int c : ty)
        for (int d : ty)
          if (lof(a) + lof(b) + lof(c) + lof(d) >= L) out.insert({a, b, c, d});
  return out;
}

// The classes of 14 Boys orders and more, (gg|gp) to (gg|gg), against the
// long-double reference within 1e-12 of their largest, Cartesian on route 1
// and spherical on route 2 (7.6e-14 at most; libint2 is up to 6.0e-13 off
// it, spherical (gg|gg)); with recursion, transfer and digestion in double
// they lose up to 3.1e-10 here ((gg|gf)). Classes of 10 to 13 orders in
// double miss 1e-12 here (of their largest, against libint2 and the
// long-double reference alike): Cartesian (ff|fd) 2.5e-12, (gd|ff)
// 1.1e-12; spherical (gf|gp) 1.1e-11, (fd|fp) 8.5e-12, (gg|fp) 3.9e-12,
// (ff|fd) 3.6e-12, (gd|ff) 3.0e-12, (gf|fp) 2.4e-12, (gp|fd) 1.1e-12 (at
// most 3.6e-14 on the long-double road); each is held at about three times
// its figure, the two worst at 2.5e-11.
TEST_F(BlockDriver, CarbonPairQzWideClasses) {
  xaltest::alloc_pool(3200000);
  const ClassLimits low = {{{7, 7, 7, 5}, 7.5e-12},  {{8, 5, 7, 7}, 3.5e-12},
                           {{6, 4, 6, 2}, 2.5e-11},  {{6, 6, 6, 4}, 1.0e-11},
                           {{11, 2, 6, 4}, 3.5e-12}, {{11, 4, 6, 6}, 1.0e-11},
                           {{11, 6, 6, 2}, 7.5e-12}, {{11, 6, 11, 2}, 2.5e-11},
                           {{11, 11, 6, 2}, 1.0e-11}};
  for (bool spherical : {false, true}) {
    const int route = spherical ? 2 : 1;
    SCOPED_TRACE(spherical ? "spherical" : "Cartesian");
    lay_out(carbon_pair_qz(spherical));
    task(route, 3000000);
    check_all(*this, mol, route, "fock", nullptr, low, 1.0e-12, classes_from(mol, 13));
  }
}

// Every molecule on both routes, one task after the other; the two
// routes' rebuilt integrals agree to 1e-13 of the largest element.
TEST_P(BlockDriverForms, MoleculesMatchLibint) {
  const std::vector<std::pair<const char*, Molecule (*)()>> cases = {
      {"sto-3g", water_sto3g},
      {"s p d", water_spd},
      {"general", water_general},
      {"spherical d", water_spherical},
      {"s p d f", pair_spdf},
      {"s p g", pair_spg},
      {"s p h", pair_sph},
      {"Cartesian f g h", pair_cart_fgh}};
  for (const auto& [name, make] : cases) {
    Rebuilt by_route[2];
    for (int route : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " route " + std::to_string(route));
      const bool big = make == pair_sph || make == pair_cart_fgh;
      if (big) xaltest::alloc_pool(3200000);  // (hh|hh) needs 1.4M words
      lay_out(make());
      task(route, big ? 3000000 : 400000);
      check_all(*this, mol, route, "fock", &by_route[route - 1]);
    }
    SCOPED_TRACE(name);
    double big = 0.0, err = 0.0;
    EXPECT_EQ(by_route[0].size(), by_route[1].size());
    for (const auto& [key, v1] : by_route[0]) {
      const auto it = by_route[1].find(key);
      if (it == by_route[1].end()) {
        ADD_FAILURE() << "route 2 lacks " << key[0] << key[1] << key[2] << key[3];
        continue;
      }
      ASSERT_EQ(v1.size(), it->second.size());
      for (size_t x = 0; x < v1.size(); ++x) {
        big = std::max(big, std::abs(v1[x]));
        err = std::max(err, std::abs(v1[x] - it->second[x]));
      }
    }
    EXPECT_LE(err, 1.0e-13 * big) << "largest " << big;
    std::printf("%s: routes differ by %.3g of the largest element\n", name, err / big);
  }
}

// AgH in def2-SVP (psi4-data def2-svp.gbs) without its pseudopotential:
// the all-electron silver's segmented s, p, spherical d and f shells and
// hydrogen's s and p, off every axis, in the basis's order by type. Every class within 1e-12 of its
// largest element of libint2 on both routes.
Molecule agh_def2svp() {
  return {{{-0.4, 0.3, 0.2}, {1.2, 1.6, 2.1}},
          {{1, 1, {9.088442, 7.540731, 2.794005}, {{-1.9808918797, 2.7554513347, 0.22715408381}}},
           {1, 1, {1.4918135849}, {{1.0}}},
           {1, 1, {0.63579159445}, {{1.0}}},
           {1, 1, {0.10368414161}, {{1.0}}},
           {1, 1, {0.037460004363}, {{1.0}}},
           {1, 2, {13.010701, 1.9622572, 0.44453796}, {{0.019682158, 0.13796524, 0.47831935}}},
           {1, 2, {0.12194962}, {{1.0}}},
           {2, 1, {4.45124, 3.675263, 1.2610620905, 0.54212477498},
            {{-0.99352103771, 1.0500525237, 0.64747532537, 0.25621550723}}},
           {2, 1, {0.20221617026}, {{1.0}}},
           {2, 1, {0.0412}, {{1.0}}},
           {2, 2, {0.8}, {{1.0}}},
           {4, 1, {7.7956672292, 2.8926510238, 1.2474273203, 0.49313817671},
            {{-0.017042912377, 0.23446154803, 0.44765877533, 0.39064954560}}},
           {4, 1, {0.17285032603}, {{1.0}}},
           {6, 1, {1.39711}, {{1.0}}}}};
}

TEST_F(BlockDriver, AllElectronSilverMatchesLibint) {
  for (int route : {1, 2}) {
    lay_out(agh_def2svp());
    task(route, 1200000);
    check_all(*this, mol, route);
  }
}

// Spherical d on two centres beside split s and p shells.
Molecule water_spherical_split() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{1, 1, {130.7, 23.8, 6.44}, {{0.154, 0.535, 0.445}}},
           {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 1, {5.03, 1.17, 0.38}, {{-0.1, 0.4, 0.7}}},
           {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}}},
           {2, 3, {0.75}, {{1.0}}},
           {4, 1, {0.8, 2.1}, {{0.6, 0.4}}},
           {4, 3, {1.1}, {{1.0}}}}};
}

// Cartesian f on two centres on a line parallel to z (x and y of every
// two-centre pair vector vanish), with s, p and d: (ff|ff) across centres.
Molecule axis_ff() {
  return {{{0.3, -0.2, 0.0}, {0.3, -0.2, 1.8}},
          {{1, 1, {2.1, 0.5}, {{0.5, 0.6}}},
           {2, 2, {0.9}, {{1.0}}},
           {5, 1, {1.2}, {{1.0}}},
           {7, 1, {0.8, 2.0}, {{0.7, 0.4}}},
           {7, 2, {1.1}, {{1.0}}}}};
}

// A Cartesian g shell beside s and p on another centre: classes up to
// (gg|gp).
Molecule pair_gs() {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.7}},
          {{1, 2, {1.9}, {{1.0}}}, {2, 2, {0.8}, {{1.0}}}, {8, 1, {1.3, 0.4}, {{0.6, 0.5}}}}};
}

// Spherical f and g on one centre beside s, p and spherical d on another
// (libint2's Cartesian derivatives through the written-out tables).
Molecule pair_sph_fg() {
  return {{{0.0, 0.1, 0.0}, {0.2, -0.3, 1.7}},
          {{1, 2, {2.3}, {{1.0}}},
           {2, 2, {0.7}, {{1.0}}},
           {4, 2, {0.9}, {{1.0}}},
           {6, 1, {1.1, 0.5}, {{0.6, 0.5}}},
           {11, 1, {0.9}, {{1.0}}}}};
}

// Every molecule on both routes: libint2's derivatives within 1e-11 of
// each class's largest, route 1 = route 2 to 1e-13, "sch3" = "forc".
// Measured: general contraction (2, 4, 8 and 16 combinations) 2.8e-13,
// spherical d 3.5e-13, (gg|gp) 3.1e-13, spherical f g 3.2e-12. The
// axis-parallel (ff|fd), whose largest is 0.015, differs from libint2 by
// 2.7e-13 (1.8e-11 of it) on (zzz zzz|zzz zz): libint2 differs from a
// Richardson five-point difference of its own integrals by as much there
// (2.8e-13 to 5.8e-13), so that class gets 3e-11 and its routes 1.5e-13.
TEST_P(BlockDriverForms, ForcMoleculesMatchLibint) {
  const std::vector<std::pair<const char*, Molecule (*)()>> cases = {
      {"general", water_general},           {"spherical d", water_spherical_split},
      {"axis-parallel f", axis_ff},         {"g s", pair_gs},
      {"spherical f g", pair_sph_fg}};
  for (const auto& [name, make] : cases) {
    RebuiltD by_route[2];
    for (int route : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " route " + std::to_string(route));
      xaltest::alloc_pool(5200000);  // (gg|gg) forc takes 4.1M words of the blocking's limit
      lay_out(make());
      task(route, 5000000, 3);
      check_forc(*this, mol, "forc", &by_route[route - 1],
                 make == axis_ff ? 3.0e-11 : 1.0e-11);
      if (make != water_general) continue;
      RebuiltD sch3;
      check_forc(*this, mol, "sch3", &sch3);
      EXPECT_EQ(rebuilt_diff(sch3, by_route[route - 1]), 0.0);
    }
    SCOPED_TRACE(name);
    EXPECT_LE(rebuilt_diff(by_route[0], by_route[1]), make == axis_ff ? 1.5e-13 : 1.0e-13);
  }
}

// h shells (Cartesian and spherical) against differences of libint2's
// integrals within 2e-11 of each class's largest (measured 6.6e-12 and
// 3.9e-12), and the spherical batches equal to the written-out tables
// applied to the Cartesian batches of the same molecule (1e-13).
TEST_F(BlockDriver, ForcHShells) {
  // The blocking sizes the one-atom (hh|hh) super-block too: 16.4M words.
  xaltest::alloc_pool(17200000);
  Molecule cart = pair_sph();
  Molecule sph = cart;
  sph.shells[2].type = 12;
  RebuiltD rc, rs;
  lay_out(cart);
  task(2, 17000000, 3);
  check_forc(*this, mol, "forc", &rc, 2.0e-11, ref_forc_fd);
  lay_out(sph);
  task(2, 17000000, 3);
  check_forc(*this, mol, "forc", &rs, 2.0e-11, ref_forc_fd);
  ASSERT_EQ(rc.size(), rs.size());
  double err = 0.0, big = 0.0;
  for (const auto& [key, v] : rs) {
    const std::vector<double>& c = rc.at(key);
    int type[4], nc[4];
    for (int k = 0; k < 4; ++k) {
      type[k] = sph.shells[size_t(key[size_t(k)] - 1)].type;
      nc[k] = xaltest::ncart(lof(type[k]));
    }
    const size_t ncx = c.size() / 12, nsx = v.size() / 12;
    for (int j = 0; j < 12; ++j) {
      int n[4] = {nc[0], nc[1], nc[2], nc[3]};
      const std::vector<double> want = xaltest::sph_apply(
          std::vector<double>(c.begin() + long(j * ncx), c.begin() + long((j + 1) * ncx)), type, n);
      ASSERT_EQ(want.size(), nsx);
      for (size_t x = 0; x < nsx; ++x) {
        err = std::max(err, std::abs(want[x] - v[size_t(j) * nsx + x]));
        big = std::max(big, std::abs(want[x]));
      }
    }
  }
  EXPECT_LE(err, 1.0e-13 * big);
}

// Every block treated as unstable gives the same integrals: (ff|ff) and
// (ff|fd) then take the per-combination direction choice.
TEST_F(BlockDriver, UnstableBlocksMatchLibint) {
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    lay_out(pair_spdf());
    xal::setival("stab", -1);
    task(route);
    check_all(*this, mol, route);
  }
}

TEST_F(BlockDriver, ManySmallBlocksMatchLibint) {
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    lay_out(water_spd());
    xal::twelcom.limblks = 3;
    task(route);
    int most = 0;
    for (int k = 0; k < xal::twelcom.nbl4; ++k)
      most = std::max(most, xal::pool_ints(xal::twelcom.isbnpc, xal::twelcom.nbl4)[size_t(k)]);
    EXPECT_GE(most, 3);
    check_all(*this, mol, route, route == 1 ? "fock" : "coul");
  }
}

// Water with two-primitive s, p and Cartesian d shells on oxygen and
// two-primitive p shells on the hydrogens.
Molecule water_pd2() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{1, 1, {5.03, 1.17}, {{0.4, 0.7}}},
           {2, 1, {3.1, 0.8}, {{0.5, 0.6}}},
           {2, 2, {1.2, 0.4}, {{0.5, 0.6}}},
           {2, 3, {1.4, 0.5}, {{0.5, 0.6}}},
           {5, 1, {1.9, 0.6}, {{0.6, 0.5}}}}};
}

// Small pair blocks: route 1's "forc" blocks of a few quartets and several
// primitive passes ((dp|dp), (dd|pp) and the like, 16 passes) go through the
// pass stash (the passes of a block as one list, digested in pass order);
// both routes against libint2.
TEST_F(BlockDriver, ForcSmallBlocksMatchLibint) {
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    lay_out(water_pd2());
    xal::twelcom.limblks = 3;
    task(route, 400000, 3);
    check_forc(*this, mol, "forc");
  }
}

// Route 1's single-pass blocks of two and three (fd|dd) quartets (pair
// blocks of at most two pairs) run through the pass stash, padded to the
// unrolled kernel's four.
TEST_F(BlockDriver, OnePrimitiveDfBlocksMatchLibint) {
  lay_out(three_df());
  xal::twelcom.limblks = 2;
  task(1);
  check_all(*this, mol, 1, "fock");
}

// Four hydrogens in 6-31G**: pair blocks of many centre pairs, super-blocks
// split into several calls.
Molecule h4_pol() {
  const std::vector<double> e3 = {18.731137, 2.8253937, 0.6401217};
  const std::vector<double> c3 = {0.0334946, 0.23472695, 0.81375733};
  const std::vector<std::array<double, 3>> at = {{0, 0, 0}, {1.4, 0, 0}, {0, 3.0, 0.3}, {1.4, 3.0, 0.5}};
  Molecule m;
  for (auto a : at) m.centres.push_back({a[0], a[1], a[2]});
  for (int k = 1; k <= 4; ++k) m.shells.push_back({1, k, e3, {c3}});
  for (int k = 1; k <= 4; ++k) m.shells.push_back({1, k, {0.1612778}, {{1.0}}});
  for (int k = 1; k <= 4; ++k) m.shells.push_back({2, k, {1.1}, {{1.0}}});
  return m;
}
TEST_F(BlockDriver, SplitSuperBlocksMatchLibint) {
  for (int limblks : {0, 10, 50, 100000})
    for (int route : {1, 2}) {
      SCOPED_TRACE("route " + std::to_string(route) + " limblks " + std::to_string(limblks));
      lay_out(h4_pol());
      xal::twelcom.limblks = limblks;
      task(route);
      check_all(*this, mol, route);
    }
}

// The small blocks of a split super-block that share their bra range with
// the block before share one computation of the bra side: the driver keeps
// the bra arrays between its calls. A bra side is computed when the pair
// data write "boamax"; per super-block that happens once for each run of
// blocks with one bra range (no block is screened out here).
TEST_F(BlockDriver, SplitSuperBlocksShareTheBraSide) {
  for (int route : {1, 2}) {
    SCOPED_TRACE("route " + std::to_string(route));
    lay_out(h4_pol());
    xal::twelcom.limblks = 10;
    task(route);
    const xal::TwelCom& r = xal::twelcom;
    const int ncs = int(mol.shells.size());
    std::vector<double> dens(size_t(ncs * ncs), 1.0);
    std::vector<int> labels(200000);
    st.scrwd = "fock";
    st.denmax = 1.0;
    int blocks = 0, runs = 0, computed = 0;
    for (int isbl = 1; isbl <= r.nbl4; ++isbl) {
      const int nsb = xal::pool_ints(r.isbnpc, r.nbl4)[size_t(isbl - 1)];
      bool more = false;
      int call = 0;
      do {
        xal::setrval("boamax", -1.0);
        const xal::IntBatch b =
            xal::calcint2(st, isbl, inx.data(), 1.0e-20, dens.data(), "fock", labels.data(), more);
        if (xal::getrvalf("boamax") != -1.0) ++computed;
        if (++call == 1) {
          auto tab = [&](int k) { return xal::pool_ints(st.blkwork.blktab[size_t(k)], nsb); };
          for (int p = 0; p < nsb; ++p)
            runs += p == 0 || tab(2)[size_t(p)] != tab(2)[size_t(p - 1)] ||
                    tab(4)[size_t(p)] != tab(4)[size_t(p - 1)] ||
                    tab(5)[size_t(p)] != tab(5)[size_t(p - 1)];
          blocks += nsb;
        }
        more = b.more;
      } while (more);
    }
    EXPECT_EQ(computed, runs);
    EXPECT_LT(runs, blocks) << "no super-block has two blocks of one bra range";
    std::printf("route %d: %d small blocks, %d bra sides computed\n", route, blocks, computed);
  }
}

// One call of the entry for super-block isbl and word w; c.more in and out.
void call(BlockDriver& t, int isbl, const char* w, xal::IntBatch& c) {
  std::vector<double> dens(t.inx.size() * t.inx.size() / 144, 1.0);
  std::vector<int> labels(20000);
  c = xal::calcint2(t.st, isbl, t.inx.data(), 1.0e-20, dens.data(), w, labels.data(), c.more);
}

// With symmetry (the mirror plane swapping the hydrogens of water) the
// driver delivers one quartet of each set, weighted mult / (nsym + 1):
// the multiplicities add up to every unique quartet. Switched off, every
// quartet comes at weight 1.
TEST_F(BlockDriver, SymmetryUniqueQuartets) {
  lay_out(water_sto3g());
  int img = 0;
  xal::getmem4(7 * 4, img);
  auto im = xal::pool_ints(img, 28);
  std::fill(im.begin(), im.end(), 0);
  const int to[4] = {1, 3, 2, 4};
  for (int i = 0; i < 4; ++i) im[size_t(7 * i)] = to[i];
  xal::setival("SymShPr", img);
  xal::twoinits(400000, 1, 1, 1, 2, 0, 0, 1.0e-20, 91, 1, 0);
  ASSERT_EQ(xal::twelcom.nsymx, 1);
  const xal::TwelCom& r = xal::twelcom;
  std::vector<double> dens(16, 1.0);
  std::vector<int> labels(20000);
  st.scrwd = "fock";
  st.denmax = 1.0;
  double total = 0.0;
  int bra = 1, ket = 0;
  for (int isbl = 1; isbl <= r.nbl4; ++isbl) {
    if (++ket > bra) ++bra, ket = 1;
    const PoolWatch watch(isbl, bra, ket, inx.data());
    bool more = false;
    do {
      const xal::IntBatch c =
          xal::calcint2(st, isbl, inx.data(), 1.0e-20, dens.data(), "fock", labels.data(), more);
      more = c.more;
      if (c.qsize == 0) continue;
      const double* v = xal::bl(c.intpos);
      for (int e = 0; e < c.nquart; ++e) {
        int sh[4];
        for (int k = 0; k < 4; ++k) sh[k] = shell_of_offset(labels[size_t(4 * e + k)]).first;
        const int ij = sh[0] * (sh[0] - 1) / 2 + sh[1], kl = sh[2] * (sh[2] - 1) / 2 + sh[3];
        double w = 1.0e-20;
        if (sh[0] == sh[1]) w *= 2.0;
        if (sh[2] == sh[3]) w *= 2.0;
        if (ij == kl) w *= 2.0;
        const std::vector<double> want = ref_quartet(mol, sh);
        size_t top = 0;
        for (size_t x = 0; x < want.size(); ++x)
          if (std::abs(want[x]) > std::abs(want[top])) top = x;
        const double ratio = v[size_t(e) + size_t(c.nquart) * top] * w / want[top];
        const double mult = ratio / r.symfac;
        EXPECT_NEAR(mult, std::round(mult), 1.0e-10);
        total += std::round(mult);
        for (size_t x = 0; x < want.size(); ++x)
          EXPECT_NEAR(v[size_t(e) + size_t(c.nquart) * x] * w, ratio * want[x],
                      1.0e-12 * std::abs(want[top]));
      }
    } while (more);
    watch.check();
  }
  EXPECT_EQ(total, 55.0);
  xal::setival("nsym", 1);  // the molecule's operation count
  xal::symoff();
  EXPECT_EQ(xal::twelcom.nsymx, 0);
  check_all(*this, mol, 2);
  xal::symon();
  EXPECT_EQ(xal::twelcom.nsymx, 1);
}

TEST_F(BlockDriver, EntryEdgeCases) {
  lay_out(water_sto3g());
  task(2);
  st.scrwd = "fock";
  st.denmax = 1.0;
  const int nbl4 = xal::twelcom.nbl4;
  // Past the last super-block: end flag -1, the more flag as it was, no
  // batch.
  xal::IntBatch c;
  c.more = true;
  call(*this, nbl4 + 1, "fock", c);
  EXPECT_EQ(c.iend, -1);
  EXPECT_TRUE(c.more);
  EXPECT_EQ(c.intpos, 0);
  EXPECT_EQ(c.qsize, 0);
  EXPECT_EQ(st.qsize, 0);
  // A word that asks for nothing: no batch, the super-block closed at once.
  const xal::PoolWord f0 = first_free();
  xal::IntBatch u;
  call(*this, 1, "none", u);
  EXPECT_EQ(u.qsize, 0);
  EXPECT_FALSE(u.more);
  EXPECT_EQ(u.iend, 0);
  EXPECT_EQ(first_free(), f0);
  // A check run returns no batch and keeps the pool.
  xal::twelcom.chec = 1;
  xal::IntBatch k;
  call(*this, 1, "fock", k);
  EXPECT_EQ(k.qsize, 0);
  EXPECT_EQ(first_free(), f0);
  xal::twelcom.chec = 0;
  // The second-derivative Schwarz word stops.
  xaltest::expect_termination([&] {
    xal::IntBatch d;
    call(*this, 1, "sch4", d);
  });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in blocint1 **");
}

// The small-block cases of the set-up on a diagonal super-block of four
// or more pairs cut into triangles and squares of two pairs.
TEST_F(BlockDriver, SmallBlockCases) {
  const std::vector<double> e = {3.42, 0.62}, c = {0.154, 0.535};
  lay_out({{{0.0, 0.0, 0.0}, {1.4, 0.0, 0.0}, {0.0, 1.5, 0.1}, {1.3, 1.6, -0.2}},
           {{1, 1, e, {c}}, {1, 2, e, {c}}, {1, 3, e, {c}}, {1, 4, e, {c}}}});
  xal::twelcom.limblks = 4;
  task(2);
  xal::TwelCom& r = xal::twelcom;
  st.scrwd = "fock";
  st.denmax = 1.0;
  int b = 1;
  while (b <= r.nbl2 && xal::pool_ints(r.inpairs, r.nbl2)[size_t(b - 1)] < 4) ++b;
  ASSERT_LE(b, r.nbl2);
  const int isbl = b * (b + 1) / 2, npairs = xal::pool_ints(r.inpairs, r.nbl2)[size_t(b - 1)];
  ASSERT_GT(xal::pool_ints(r.isbnpc, r.nbl4)[size_t(isbl - 1)], 2);
  const int ncs = int(mol.shells.size());
  std::vector<int> labels(20000);
  // Quartets per word over the super-block; empty batches; pool.
  auto run = [&](const char* w, const std::vector<double>& dens, int& empty) {
    std::set<std::array<int, 4>> got;
    empty = 0;
    const xal::PoolWord f0 = first_free();
    bool more = false;
    do {
      const xal::IntBatch b =
          xal::calcint2(st, isbl, inx.data(), 1.0e-20, dens.data(), w, labels.data(), more);
      const int nq = b.nquart, qsize = b.qsize;
      more = b.more;
      if (qsize == 0) ++empty;
      for (int e = 0; qsize > 0 && e < nq; ++e) {
        std::array<int, 4> sh;
        for (int k = 0; k < 4; ++k) sh[size_t(k)] = shell_of_offset(labels[size_t(4 * e + k)]).first;
        got.insert(sh);
      }
    } while (more);
    EXPECT_EQ(first_free(), f0) << w;
    return got;
  };
  const std::vector<double> unit(size_t(ncs * ncs), 1.0), none(size_t(ncs * ncs), 0.0);
  // "sch1": only the quartets (ij|ij), the squares give no batch, x_kl_kl
  // untouched, dmx_over 1e6; "fock" gives every quartet of the triangle.
  xal::setrval("x_kl_kl", -7.0);
  int empty = 0;
  const auto sch = run("sch1", unit, empty);
  EXPECT_EQ(int(sch.size()), npairs);
  for (const auto& q : sch) EXPECT_TRUE(q[0] == q[2] && q[1] == q[3]);
  EXPECT_GE(empty, 1);
  EXPECT_EQ(xal::getrvalf("x_kl_kl"), -7.0);
  EXPECT_EQ(xal::getrvalf("dmx_over"), 1.0e6);
  const auto all = run("fock", unit, empty);
  EXPECT_EQ(int(all.size()), npairs * (npairs + 1) / 2);
  EXPECT_EQ(empty, 0);
  // Without symmetry the block routines read jump = isymfac = 1.
  EXPECT_EQ(xal::getivalf("jump"), 1);
  EXPECT_EQ(xal::getivalf("isymfac"), 1);
  // Zero density maxima: the screening keeps nothing; every quartet
  // counted as handed over, none as selected.
  const std::int64_t nqall = stats.nqall, nqsel = stats.nqsel;
  EXPECT_TRUE(run("fock", none, empty).empty());
  EXPECT_EQ(empty, xal::pool_ints(r.isbnpc, r.nbl4)[size_t(isbl - 1)]);
  EXPECT_EQ(stats.nqall - nqall, npairs * (npairs + 1) / 2);
  EXPECT_EQ(stats.nqsel, nqsel);
  // The super-block walker hands on none of those batches without values.
  int visits = 0;
  const xal::BatchWalk w("fock", 1.0e-20, inx.data(), none.data(), labels.data(), isbl, isbl);
  EXPECT_EQ(xal::for_each_batch(st, w, [&](const xal::BatchView&) { ++visits; }), 1);
  EXPECT_EQ(visits, 0);
}

// A spherical i shell has no transformation: the task set-up refuses it.
TEST_F(BlockDriver, SphericalIStopsTheSetUp) {
  lay_out({{{0.0, 0.0, 0.0}}, {{1, 1, {1.0}, {{1.0}}}, {13, 1, {0.9}, {{1.0}}}}});
  xaltest::expect_termination([&] { task(2); });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in twotask **");
}

TEST_F(BlockDriver, NegativeBlockNumberStops) {
  lay_out(water_sto3g());
  task(1);
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "  negative block number; can not do it"},
      {-3, "  negative block number; can not do it parameters:-3 0"}};
  for (const auto& [isbl, text] : cases) {
    xaltest::expect_termination([&] {
      xal::IntBatch c;
      call(*this, isbl, "fock", c);
    });
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in calcint2 **");
    EXPECT_EQ(xal::getchtrim("errm2"), text);
  }
}

// The default Schwarz step of the set-up: S(i, j) = max |(ab|cd)| over a, c
// of shell i and b, d of shell j.
void check_schwarz(const BlockDriver& t, const Molecule& m) {
  const int ncs = int(m.shells.size());
  const double* S = xal::pool_doubles(xal::getivalf("schwarz"), ncs * ncs).data();
  for (int i = 1; i <= ncs; ++i)
    for (int j = 1; j <= i; ++j) {
      const int sh[4] = {i, j, i, j};
      int type[4], ng[4];
      for (int k = 0; k < 4; ++k) {
        const ShellSpec& sk = m.shells[size_t(sh[k] - 1)];
        type[k] = sk.type;
        ng[k] = sk.type == 3 ? 1 : int(sk.coef.size());
      }
      double want = 0.0;
      for (int u = 0; u < ng[0] * ng[1] * ng[2] * ng[3]; ++u) {
        const int part[4] = {u / (ng[1] * ng[2] * ng[3]), u / (ng[2] * ng[3]) % ng[1],
                             u / ng[3] % ng[2], u % ng[3]};
        int nf[4];
        for (int k = 0; k < 4; ++k) nf[k] = type[k] == 3 ? 4 : (lof(type[k]) + 1) * (lof(type[k]) + 2) / 2;
        for (double x : xaltest::sph_apply(ref_quartet(m, sh, part), type, nf))
          want = std::max(want, std::abs(x));
      }
      const double got = S[size_t(i - 1) + size_t(ncs) * size_t(j - 1)];
      EXPECT_NEAR(got, want, 1.0e-12 * std::max(want, 1.0e-3)) << i << " " << j;
      EXPECT_EQ(got, S[size_t(j - 1) + size_t(ncs) * size_t(i - 1)]);
    }
  (void)t;
}

TEST_F(BlockDriver, SchwarzMatrixMatchesLibint) {
  const std::vector<std::pair<Molecule (*)(), int>> cases = {
      {water_spd, 2}, {water_sto3g, 1}, {water_general, 1}, {water_spherical, 2},
      {formaldehyde_631gs, 2}, {formaldehyde_631gs, 1}};
  for (const auto& [make, route] : cases) {
    SCOPED_TRACE(route);
    lay_out(make());
    task(route);
    check_schwarz(*this, mol);
    // The Schwarz step again, watched: its own unit maxima and shell map
    // beside the largest figure of the diagonal super-blocks.
    const xal::TwelCom& r = xal::twelcom;
    std::int64_t need = 0;
    for (int b = 1; b <= r.nbl2; ++b) need = std::max(need, setup_need(b * (b + 1) / 2, b, b, inx.data()));
    need += std::int64_t(r.ncsx) * r.ncsx + r.ncfx / 2 + 1;
    std::vector<double> S(size_t(r.ncsx * r.ncsx));
    std::vector<int> labels(20000);
    const xal::PoolWord f0 = first_free();
    xal::memhwreset();
    xal::schwint(xal::twelcom, inx.data(), S.data(), labels.data(), "sch1");
    EXPECT_LE(high_water() - (f0 - 1), need);
    EXPECT_EQ(first_free(), f0);
  }
}

// Two molecules' tasks, each with its plan and its block state, walked
// super-block by super-block in turns (the first's, then the second's,
// then the first's again): every batch, values and labels, is the batch the
// task gives alone. The first task's batches alone come before the second
// set-up; a state finishes a super-block before the other starts one (the
// pool holds a super-block's requests between its calls).
struct TaskBatch {
  int isbl = 0;
  std::vector<double> values;
  std::vector<int> labels;
  bool operator==(const TaskBatch&) const = default;
};

void walk_task(xal::BlockState& st, const std::vector<int>& inx, int first, int last,
               std::vector<TaskBatch>& out) {
  // Density maxima falling off away from the diagonal and a loose
  // threshold: the screening drops quartets, so a task reading the other's
  // screening data would show.
  const int ncs = int(inx.size() / 12);
  std::vector<double> dens(size_t(ncs * ncs));
  for (int i = 0; i < ncs; ++i)
    for (int j = 0; j < ncs; ++j) dens[size_t(i + ncs * j)] = std::pow(0.3, std::abs(i - j));
  std::vector<int> labels(200000);
  const xal::BatchWalk w("fock", 1.0e-5, inx.data(), dens.data(), labels.data(), first, last);
  xal::for_each_batch(st, w, [&](const xal::BatchView& v) {
    const int nq = v.b.nquart, G = v.b.ncomb;
    TaskBatch b;
    b.isbl = v.isbl;
    b.values.assign(v.values, v.values + size_t(nq) * size_t(v.b.qsize) * size_t(G));
    b.labels.assign(labels.begin(), labels.begin() + 4 * nq * G + 4 + nq);
    out.push_back(std::move(b));
  });
}

TEST_F(BlockDriver, TwoTasksInterleavedGiveTheirOwnBatches) {
  lay_out(h4_pol());
  task(1);
  const xal::TaskPlan planA = xal::twelcom;
  const std::vector<int> inxA = inx;
  xal::PassStats statsA;
  xal::BlockState stA(planA, statsA);
  stA.scrwd = "fock";
  stA.denmax = 1.0;
  std::vector<TaskBatch> aloneA, aloneB, turnsA, turnsB;
  walk_task(stA, inxA, 1, planA.nbl4, aloneA);

  lay_out(formaldehyde_631gs());
  task(2);
  const xal::TaskPlan planB = xal::twelcom;
  const std::vector<int> inxB = inx;
  ASSERT_NE(planA.nbl4, planB.nbl4);
  ASSERT_NE(planA.iroute, planB.iroute);
  xal::PassStats statsB;
  xal::BlockState stB(planB, statsB);
  stB.scrwd = "fock";
  stB.denmax = 1.0;
  walk_task(stB, inxB, 1, planB.nbl4, aloneB);

  const int halfA = planA.nbl4 / 2, halfB = planB.nbl4 / 2;
  walk_task(stA, inxA, 1, halfA, turnsA);
  walk_task(stB, inxB, 1, halfB, turnsB);
  walk_task(stA, inxA, halfA + 1, planA.nbl4, turnsA);
  walk_task(stB, inxB, halfB + 1, planB.nbl4, turnsB);
  ASSERT_FALSE(aloneA.empty());
  ASSERT_FALSE(aloneB.empty());
  // The same computations on the same data: equal to the last bit.
  EXPECT_TRUE(turnsA == aloneA);
  EXPECT_TRUE(turnsB == aloneB);
  EXPECT_EQ(turnsA.size(), aloneA.size());
  EXPECT_EQ(turnsB.size(), aloneB.size());
}

}  // namespace

// ---- Second-derivative ("hess") batches -------------------------------

namespace {

// The (X, Y) coordinates of the 45 second-derivative components, each as
// 3 centre + axis (centres A, B, C): the blocks AA, AB, AC, BB, BC, CC, a
// diagonal block xx xy xz yy yz zz, an off-diagonal block by X's axis then
// Y's.
std::vector<std::array<int, 2>> hess_components() {
  std::vector<std::array<int, 2>> t;
  const int blocks[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  for (const auto& b : blocks)
    for (int j = 0; j < 3; ++j)
      for (int i = b[0] == b[1] ? j : 0; i < 3; ++i) t.push_back({3 * b[0] + j, 3 * b[1] + i});
  return t;
}

// d2(ab|cd)/dX dY for the 45 components, each in batch order: five-point
// differences (h = 1e-4 bohr) over Y's centre of libint2's first
// derivatives by X, with d1test's estimate |d(h) - d(2h)| of each.
struct HessRef {
  std::vector<std::vector<double>> d;
  double err = 0.0;
};
HessRef ref_hess_fd(const Molecule& m, const int sh[4], const int part[4]) {
  xaltest::RefShell r[4];
  int type[4], nf[4];
  ref_shells(m, sh, part, r, type, nf);
  // dd[s][Y][X]: the derivative by Y (3 centre + axis) of dI/dX, step s h.
  std::vector<std::vector<std::vector<double>>> dd[2];
  const double h = 1.0e-4;
  static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
  static constexpr int kSteps[4] = {-2, -1, 1, 2};
  for (int s = 0; s < 2; ++s) dd[s].resize(9);
  for (int cen = 0; cen < 3; ++cen)
    for (int u = 0; u < 3; ++u) {
      std::map<int, std::vector<std::vector<double>>> at;
      for (int k : {-4, -2, -1, 1, 2, 4}) {
        xaltest::RefShell rr[4] = {r[0], r[1], r[2], r[3]};
        rr[cen].c[size_t(u)] += k * h;
        at[k] = xaltest::ref_eri_d1(rr[0], rr[1], rr[2], rr[3]);
      }
      for (int s = 0; s < 2; ++s) {
        auto& out = dd[s][size_t(3 * cen + u)];
        const size_t n = at[1][0].size();
        out.assign(9, std::vector<double>(n, 0.0));
        for (int p = 0; p < 4; ++p)
          for (int x = 0; x < 9; ++x)
            for (size_t k = 0; k < n; ++k)
              out[size_t(x)][k] +=
                  kW[p] * at[kSteps[p] << s][size_t(x)][k] / (12.0 * h * double(1 << s));
      }
    }
  HessRef res;
  for (const auto& [X, Y] : hess_components()) {
    int n[4] = {nf[0], nf[1], nf[2], nf[3]};
    res.d.push_back(xaltest::sph_apply(dd[0][size_t(Y)][size_t(X)], type, n));
    const auto d2 = xaltest::sph_apply(dd[1][size_t(Y)][size_t(X)], type, n);
    for (size_t k = 0; k < d2.size(); ++k)
      res.err = std::max(res.err, std::abs(res.d.back()[k] - d2[k]));
  }
  return res;
}

// The rounding of a difference where its result vanishes by symmetry (as
// the derivative tests of derivatives/ allow).
constexpr double kDiffFloor = 1.0e-10;

// Delivered derivatives by quartet and parts as delivered (shells, parts):
// the 9 first then the 45 second derivatives, function fastest, weights
// undone.
using RebuiltH = std::map<std::array<int, 8>, std::vector<double>>;
using RefCache = std::map<std::array<int, 8>, HessRef>;

// Every super-block through calcint2 with word w ("hess"): each unique
// multi-centre quartet once, its 45 second derivatives within lim of the
// class's largest of the differences; no quartet on one atom; the pool
// balanced and within the set-up's figure.
void check_hess(BlockDriver& t, const Molecule& m, const char* w, RebuiltH* out, RefCache* cache,
                double lim = 1.0e-9) {
  const xal::TwelCom& r = xal::twelcom;
  const int ncs = int(m.shells.size());
  std::vector<double> dens(size_t(ncs * ncs), 1.0);
  t.st.scrwd = "forc";
  t.st.denmax = 1.0;
  std::vector<int> labels(200000);
  const double thr = 1.0e-20;
  std::set<std::array<int, 4>> seen;
  // By class: the largest error, the largest reference value and the
  // largest error estimate of the references.
  std::map<std::array<int, 4>, std::array<double, 3>> cls;
  auto atom = [&](int s) { return m.shells[size_t(s - 1)].centre; };
  int bra = 1, ket = 0;
  for (int isbl = 1; isbl <= r.nbl4; ++isbl) {
    if (++ket > bra) ++bra, ket = 1;
    const PoolWatch watch(isbl, bra, ket, t.inx.data());
    bool more = false;
    do {
      const xal::IntBatch b =
          xal::calcint2(t.st, isbl, t.inx.data(), thr, dens.data(), w, labels.data(), more);
      const int nq = b.nquart, qsize = b.qsize, G = b.ncomb;
      more = b.more;
      ASSERT_EQ(b.iend, 0);
      if (qsize == 0) continue;
      const double* v1 = xal::bl(b.intpos);
      const double* v2 = v1 + size_t(9) * nq * qsize * G;
      for (int e = 0; e < nq; ++e) {
        int sh[4];
        for (int k = 0; k < 4; ++k) sh[k] = t.shell_of_offset(labels[size_t(4 * G * e + k)]).first;
        EXPECT_FALSE(atom(sh[0]) == atom(sh[1]) && atom(sh[1]) == atom(sh[2]) &&
                     atom(sh[2]) == atom(sh[3]))
            << "one-atom quartet";
        EXPECT_TRUE(seen.insert({sh[0], sh[1], sh[2], sh[3]}).second) << "quartet twice";
        const int ij = sh[0] * (sh[0] - 1) / 2 + sh[1], kl = sh[2] * (sh[2] - 1) / 2 + sh[3];
        double wt = thr;
        if (sh[0] == sh[1]) wt *= 2.0;
        if (sh[2] == sh[3]) wt *= 2.0;
        if (ij == kl) wt *= 2.0;
        std::array<int, 4> c{};
        int nf[4];
        for (int k = 0; k < 4; ++k) {
          c[size_t(k)] = m.shells[size_t(sh[k] - 1)].type;
          nf[k] = xaltest::nfun(c[size_t(k)]);
        }
        auto& [err, big, est] = cls[c];
        const size_t nx = size_t(nf[0] * nf[1] * nf[2] * nf[3]);
        for (int g = 0; g < G; ++g) {
          int part[4], shg[4];
          for (int k = 0; k < 4; ++k)
            std::tie(shg[k], part[k]) = t.shell_of_offset(labels[size_t(4 * (G * e + g) + k)]);
          const std::array<int, 8> key{sh[0], sh[1], sh[2], sh[3], part[0], part[1], part[2], part[3]};
          auto it = cache->find(key);
          if (it == cache->end()) it = cache->emplace(key, ref_hess_fd(m, sh, part)).first;
          const auto& want = it->second.d;
          est = std::max(est, it->second.err);
          ASSERT_EQ(want[0].size(), nx);
          // Under the larger pair first, with D by translational invariance:
          // the 12 first derivatives, then the 12 x 12 second derivatives,
          // function fastest.
          const bool swap = ij < kl;
          const size_t nab = size_t(nf[0] * nf[1]), ncd = size_t(nf[2] * nf[3]);
          const std::array<int, 8> canon =
              swap ? std::array<int, 8>{sh[2], sh[3], sh[0], sh[1], part[2], part[3], part[0], part[1]}
                   : key;
          std::vector<double>& keep = (*out)[canon];
          keep.assign(156 * nx, 0.0);
          for (size_t x = 0; x < nx; ++x) {
            const size_t at = size_t(e) + size_t(nq) * (x + size_t(qsize) * size_t(g));
            double g1[12], h2[12][12];
            for (int u = 0; u < 3; ++u) {
              g1[9 + u] = 0.0;
              for (int cen = 0; cen < 3; ++cen) {
                g1[3 * cen + u] = v1[9 * at + size_t(3 * u + cen)] * wt;
                g1[9 + u] -= g1[3 * cen + u];
              }
            }
            const auto comps = hess_components();
            for (int k = 0; k < 45; ++k) {
              const double y = v2[45 * at + size_t(k)] * wt;
              const double ref = want[size_t(k)][x];
              err = std::max(err, std::abs(y - ref));
              big = std::max(big, std::abs(ref));
              const auto [X, Y] = comps[size_t(k)];
              h2[X][Y] = h2[Y][X] = y;
            }
            for (int X = 0; X < 9; ++X)
              for (int j = 0; j < 3; ++j)
                h2[X][9 + j] = h2[9 + j][X] = -(h2[X][j] + h2[X][3 + j] + h2[X][6 + j]);
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 3; ++j)
                h2[9 + i][9 + j] = -(h2[i][9 + j] + h2[3 + i][9 + j] + h2[6 + i][9 + j]);
            const size_t kx = swap ? x % ncd * nab + x / ncd : x;
            auto cc = [&](int c) { return swap ? 3 * ((c / 3 + 2) % 4) + c % 3 : c; };
            for (int X = 0; X < 12; ++X) {
              keep[size_t(cc(X)) * nx + kx] = g1[X];
              for (int Y = 0; Y < 12; ++Y)
                keep[size_t(12 + 12 * cc(X) + cc(Y)) * nx + kx] = h2[X][Y];
            }
          }
        }
      }
    } while (more);
    watch.check();
  }
  double worst = 0.0;
  for (const auto& [c, e] : cls) {
    EXPECT_LE(e[0], lim * e[1] + 4.0 * e[2] + kDiffFloor)
        << "class " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " max " << e[1]
        << " estimate " << e[2];
    worst = std::max(worst, e[0] / std::max(e[1], 1.0e-3));
  }
  std::printf("%s route %d: largest class error %.3g of the class's largest\n", w, r.iroute,
              worst);
}

// Largest |x - y| over two sets of the same quartets over the largest.
double rebuilt_diff_h(const RebuiltH& a, const RebuiltH& b) {
  EXPECT_EQ(a.size(), b.size());
  double big = 0.0, err = 0.0;
  for (const auto& [key, v] : a) {
    const auto it = b.find(key);
    if (it == b.end()) {
      ADD_FAILURE() << "quartet missing";
      continue;
    }
    for (size_t x = 0; x < v.size(); ++x) {
      big = std::max(big, std::abs(v[x]));
      err = std::max(err, std::abs(v[x] - it->second[x]));
    }
  }
  return big > 0.0 ? err / big : err;
}

// The 12 first derivatives of "hess" batches against "forc" batches of the
// same quartets: the largest difference over the largest value.
double leading_diff(const RebuiltH& h, const RebuiltD& f) {
  EXPECT_EQ(h.size(), f.size());
  double big = 0.0, err = 0.0;
  for (const auto& [key, v] : f) {
    const auto it = h.find(key);
    if (it == h.end()) {
      ADD_FAILURE() << "quartet missing";
      continue;
    }
    for (size_t x = 0; x < v.size(); ++x) {
      big = std::max(big, std::abs(v[x]));
      err = std::max(err, std::abs(v[x] - it->second[x]));
    }
  }
  return big > 0.0 ? err / big : err;
}

// Water with segmented s, p and a Cartesian d: both routes against the
// differences, route 1 = route 2.
Molecule water_hess() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {0.0, -1.4309, -0.9}},
          {{1, 1, {5.03, 1.17}, {{-0.1, 0.4}}},
           {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 3, {0.17}, {{1.0}}},
           {2, 1, {1.17, 0.38}, {{0.608, 0.392}}},
           {5, 1, {0.8}, {{1.0}}}}};
}

}  // namespace

TEST_F(BlockDriver, HessLowClassesMatchDifferences) {
  RebuiltH by_route[2];
  RefCache cache;
  for (int route : {1, 2}) {
    SCOPED_TRACE(route);
    xaltest::alloc_pool(3000000);
    lay_out(water_hess());
    task(route, 2900000, 4);
    check_hess(*this, mol, "hess", &by_route[route - 1], &cache);
    RebuiltD forc;
    check_forc(*this, mol, "forc", &forc);
    // Not bitwise: the raised class takes the Boys function to one order
    // more, and the table's top-order value carried down by the recursion
    // differs at the table's accuracy (with a common top order the two
    // agree to 2e-15).
    EXPECT_LE(leading_diff(by_route[route - 1], forc), 2.0e-13);
  }
  EXPECT_LE(rebuilt_diff_h(by_route[0], by_route[1]), 1.0e-13);
}

namespace {

int g_kernel_calls[4];
void count_kernel(int k) { ++g_kernel_calls[k]; }

}  // namespace

// The one-sweep and two-sweep kernels give the same batches bit for bit;
// which one a block takes (10 nbls nfij nfkl < cach) seen through the hook;
// route 1 always takes its own kernel.
TEST_F(BlockDriver, HessKernelChoice) {
  struct Case {
    int nbls, nfij, nfkl, cach;
    bool one;
  };
  for (const Case& c : {Case{8, 20, 20, 16384, false}, Case{4, 20, 10, 16384, true},
                        Case{4, 20, 10, 8000, false}, Case{4, 20, 10, 8001, true}})
    EXPECT_EQ(xal::dighess_one_sweep(c.nbls, c.nfij, c.nfkl, c.cach), c.one)
        << c.nbls << " " << c.nfij << " " << c.nfkl << " " << c.cach;
  RebuiltH got[3];
  RefCache cache;
  const int caches[3] = {1 << 30, 1, 1 << 30};
  xal::set_dighess_hook(count_kernel);
  for (int k = 0; k < 3; ++k) {
    std::fill(g_kernel_calls, g_kernel_calls + 4, 0);
    xaltest::alloc_pool(3000000);
    lay_out(water_hess());
    xal::twelcom.cachcard = caches[k];
    task(k == 2 ? 1 : 2, 2900000, 4);
    check_hess(*this, mol, "hess", &got[k], &cache);
    const int want = k == 0 ? 1 : k == 1 ? 2 : 3;
    for (int j = 1; j <= 3; ++j)
      if (j == want)
        EXPECT_GT(g_kernel_calls[j], 0) << k;
      else
        EXPECT_EQ(g_kernel_calls[j], 0) << k << " kernel " << j;
  }
  xal::set_dighess_hook(nullptr);
  EXPECT_EQ(rebuilt_diff_h(got[0], got[1]), 0.0);
}

// Water with generally contracted shells (2 and 4 combinations), spherical
// d, axis-parallel Cartesian f, a Cartesian g beside s and p, spherical f
// and g: both routes against the differences (1e-9 of each class's
// largest), route 1 = route 2. One case a test, so they run side by side.
struct HessCase {
  const char* name;
  Molecule (*make)();
};
class BlockDriverHess : public BlockDriver, public ::testing::WithParamInterface<HessCase> {};

TEST_P(BlockDriverHess, MoleculesMatchDifferences) {
  const auto [name, make] = GetParam();
  RebuiltH by_route[2];
  RefCache cache;
  for (int route : {1, 2}) {
    SCOPED_TRACE(std::string(name) + " route " + std::to_string(route));
    // (gg|gg) on one atom is sized by the blocking too: 29M words.
    const int words = make == pair_gs || make == pair_sph_fg ? 30000000 : 9000000;
    xaltest::alloc_pool(words);
    lay_out(make());
    task(route, words - 100000, 4);
    check_hess(*this, mol, "hess", &by_route[route - 1], &cache);
  }
  EXPECT_LE(rebuilt_diff_h(by_route[0], by_route[1]), make == axis_ff ? 2.0e-12 : 2.0e-13);
}
INSTANTIATE_TEST_SUITE_P(Molecules, BlockDriverHess,
                         ::testing::Values(HessCase{"general", water_general},
                                           HessCase{"spherical_d", water_spherical_split},
                                           HessCase{"axis_parallel_f", axis_ff},
                                           HessCase{"g_s", pair_gs},
                                           HessCase{"spherical_f_g", pair_sph_fg}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- GIAO field-derivative ("shif") batches ----------------------------

namespace {

// The six values of (ab|cd) (x sum, x difference, y sum, ... in batch
// order, spherical shells through the tables) from libint2's (ab|cd) and
// the integrals with the second shell of a pair raised by one: the bra
// term T_b,u = <ab|[(A - B) x r1]_u|cd> with r1 = (r1 - B) + B, the ket
// term T_k likewise with C - D and D.
std::array<std::vector<double>, 6> ref_shif(const Molecule& m, const int sh[4], const int part[4]) {
  xaltest::RefShell r[4];
  int type[4], nf[4];
  ref_shells(m, sh, part, r, type, nf);
  const std::vector<double> I0 = xaltest::ref_eri(r[0], r[1], r[2], r[3]);
  const size_t n = I0.size();
  std::array<std::array<std::vector<double>, 3>, 2> T;
  for (int side = 0; side < 2; ++side) {
    const int s = 2 * side + 1;  // the raised shell
    xaltest::RefShell rr[4] = {r[0], r[1], r[2], r[3]};
    rr[s].l += 1;
    const std::vector<double> I1 = xaltest::ref_eri(rr[0], rr[1], rr[2], rr[3]);
    const xaltest::Vec3 P = r[s - 1].c, Q = r[s].c;
    const double R[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
    const double X[3] = {P[1] * Q[2] - P[2] * Q[1], P[2] * Q[0] - P[0] * Q[2],
                         P[0] * Q[1] - P[1] * Q[0]};
    const auto lo = xaltest::cart_powers(r[s].l), hi = xaltest::cart_powers(r[s].l + 1);
    // Index of function k of shell s raised along c.
    std::vector<std::array<size_t, 3>> up(lo.size());
    for (size_t k = 0; k < lo.size(); ++k)
      for (int c = 0; c < 3; ++c) {
        std::array<int, 3> p = lo[k];
        ++p[size_t(c)];
        up[k][size_t(c)] = size_t(std::find(hi.begin(), hi.end(), p) - hi.begin());
      }
    size_t inner = 1;  // functions of the shells after s
    for (int k = s + 1; k < 4; ++k) inner *= size_t(nf[k]);
    for (auto& t : T[size_t(side)]) t.assign(n, 0.0);
    for (size_t x = 0; x < n; ++x) {
      const size_t lower = x % inner, k = x / inner % lo.size(), outer = x / inner / lo.size();
      double rho[3];
      for (int c = 0; c < 3; ++c)
        rho[c] = I1[(outer * hi.size() + up[k][size_t(c)]) * inner + lower];
      for (int u = 0; u < 3; ++u) {
        const int v = (u + 1) % 3, w = (u + 2) % 3;
        T[size_t(side)][size_t(u)][x] = X[u] * I0[x] + R[v] * rho[w] - R[w] * rho[v];
      }
    }
  }
  std::array<std::vector<double>, 6> out;
  for (int u = 0; u < 3; ++u) {
    out[size_t(2 * u)] = out[size_t(2 * u + 1)] = std::vector<double>(n);
    for (size_t x = 0; x < n; ++x) {
      out[size_t(2 * u)][x] = T[0][size_t(u)][x] + T[1][size_t(u)][x];
      out[size_t(2 * u + 1)][x] = T[1][size_t(u)][x] - T[0][size_t(u)][x];
    }
  }
  for (auto& o : out) {
    int k[4] = {nf[0], nf[1], nf[2], nf[3]};
    o = xaltest::sph_apply(o, type, k);
  }
  return out;
}

// Rebuilt six values by labelled shells and parts: value k of function x
// at 6 x + k.
using RebuiltS = std::map<std::array<int, 8>, std::vector<double>>;

// Every super-block through calcint2 with word w ("shif" or "sch2"),
// screening word "shif", unit density maxima, threshold 1e-20: each unique
// quartet at most once, none of two one-centre pairs, every other one;
// the six values (weights undone) against ref_shif within lim of the
// class's largest; the pool balanced after every super-block.
void check_shif(BlockDriver& t, const Molecule& m, const char* w, RebuiltS* out,
                double lim = 1.0e-10) {
  const int ncs = int(m.shells.size());
  std::set<std::array<int, 4>> seen;
  std::map<std::array<int, 4>, std::pair<double, double>> cls;
  walk_quartets(t, m, w, "shif", true, seen, [&](const WalkQuartet& q) {
    const int* sh = q.sh;
    auto& [err, big] = cls[q.cls];
    for (int g = 0; g < q.G; ++g) {
      int part[4], shg[4];
      for (int k = 0; k < 4; ++k)
        std::tie(shg[k], part[k]) = t.shell_of_offset(q.labels[size_t(4 * (q.G * q.e + g) + k)]);
      const auto want = ref_shif(m, sh, part);
      const size_t nx = want[0].size();
      std::vector<double>* keep =
          out ? &(*out)[{sh[0], sh[1], sh[2], sh[3], part[0], part[1], part[2], part[3]}] : nullptr;
      if (keep) keep->assign(6 * nx, 0.0);
      for (size_t x = 0; x < nx; ++x) {
        const double* got =
            q.v + 6 * (size_t(q.e) + size_t(q.nq) * (x + size_t(q.qsize) * size_t(g)));
        for (int k = 0; k < 6; ++k) {
          const double y = got[k] * q.wt, r = want[size_t(k)][x];
          err = std::max(err, std::abs(y - r));
          big = std::max(big, std::abs(r));
          if (keep) (*keep)[6 * x + size_t(k)] = y;
        }
      }
    }
  });
  // Every quartet but those of two one-centre pairs.
  auto atom = [&](int s) { return m.shells[size_t(s - 1)].centre; };
  size_t want = 0;
  for (int i = 1; i <= ncs; ++i)
    for (int j = 1; j <= i; ++j)
      for (int k = 1; k <= i; ++k)
        for (int l = 1; l <= (k == i ? j : k); ++l)
          want += !(atom(i) == atom(j) && atom(k) == atom(l));
  EXPECT_EQ(seen.size(), want);
  class_limits(cls, lim, w);
}

// water_general with every generally contracted shell split into shells
// of one contraction each (the same functions in the same order).
Molecule water_general_split() {
  Molecule m = water_general();
  std::vector<ShellSpec> out;
  for (const ShellSpec& sh : m.shells)
    for (const auto& c : sh.coef) out.push_back({sh.type, sh.centre, sh.exps, {c}});
  m.shells = out;
  return m;
}

// The bra terms T_b,u(ij|kl) (u fastest, then l, k, j, i over the basis
// functions) of a rebuilt set, every orientation filled from the unique
// quartets: T_b(ji|kl) = -T_b(ij|kl), T_b(ij|lk) = T_b(ij|kl), T_b(kl|ij)
// = T_k(ij|kl), with T_b = (sum - difference)/2, T_k = (sum + difference)/2.
std::vector<double> dense_bra_terms(const Molecule& m, const RebuiltS& r) {
  std::vector<int> first;
  int n = 0;
  for (const ShellSpec& sh : m.shells) {
    first.push_back(n);
    n += xaltest::nfun(sh.type) * int(sh.coef.size());
  }
  const size_t N = size_t(n);
  std::vector<double> T(3 * N * N * N * N, 0.0);
  auto at = [&](size_t i, size_t j, size_t k, size_t l) { return 3 * (((i * N + j) * N + k) * N + l); };
  for (const auto& [key, v] : r) {
    int nf[4];
    size_t f0[4];
    for (int k = 0; k < 4; ++k) {
      nf[k] = xaltest::nfun(m.shells[size_t(key[size_t(k)] - 1)].type);
      f0[k] = size_t(first[size_t(key[size_t(k)] - 1)] + key[size_t(k + 4)] * nf[k]);
    }
    size_t x = 0;
    for (int a = 0; a < nf[0]; ++a)
      for (int b = 0; b < nf[1]; ++b)
        for (int c = 0; c < nf[2]; ++c)
          for (int d = 0; d < nf[3]; ++d, ++x) {
            const size_t i = f0[0] + size_t(a), j = f0[1] + size_t(b), k = f0[2] + size_t(c),
                         l = f0[3] + size_t(d);
            for (size_t u = 0; u < 3; ++u) {
              const double sum = v[6 * x + 2 * u], dif = v[6 * x + 2 * u + 1];
              const double tb = 0.5 * (sum - dif), tk = 0.5 * (sum + dif);
              T[at(i, j, k, l) + u] = T[at(i, j, l, k) + u] = tb;
              T[at(j, i, k, l) + u] = T[at(j, i, l, k) + u] = -tb;
              T[at(k, l, i, j) + u] = T[at(k, l, j, i) + u] = tk;
              T[at(l, k, i, j) + u] = T[at(l, k, j, i) + u] = -tk;
            }
          }
  }
  return T;
}

// Every molecule on both routes against libint2 (1e-10 of each class's
// largest), route 1 = route 2 (1e-13), "sch2" = "shif"; the generally
// contracted shells give the values of their segmented twins (1e-13).
struct ShifCase {
  const char* name;
  Molecule (*make)();
};
class BlockDriverShif : public BlockDriver, public ::testing::WithParamInterface<ShifCase> {};

TEST_P(BlockDriverShif, MoleculesMatchLibint) {
  const auto [name, make] = GetParam();
  RebuiltS by_route[2];
  for (int route : {1, 2}) {
    SCOPED_TRACE(std::string(name) + " route " + std::to_string(route));
    xaltest::alloc_pool(5200000);
    lay_out(make());
    task(route, 5000000, 2);
    check_shif(*this, mol, "shif", &by_route[route - 1]);
    if (make != water_general) continue;
    RebuiltS sch2;
    check_shif(*this, mol, "sch2", &sch2);
    EXPECT_EQ(rebuilt_diff(sch2, by_route[route - 1]), 0.0);
    RebuiltS twin;
    const Molecule split = water_general_split();
    lay_out(split);
    task(route, 5000000, 2);
    check_shif(*this, split, "shif", &twin);
    const std::vector<double> g = dense_bra_terms(make(), by_route[route - 1]),
                              s1 = dense_bra_terms(split, twin);
    ASSERT_EQ(g.size(), s1.size());
    double err = 0.0, big = 0.0;
    for (size_t k = 0; k < g.size(); ++k) {
      err = std::max(err, std::abs(g[k] - s1[k]));
      big = std::max(big, std::abs(s1[k]));
    }
    EXPECT_GT(big, 0.1);
    EXPECT_LE(err, 1.0e-13 * big) << "general against its segmented twin";
  }
  EXPECT_LE(rebuilt_diff(by_route[0], by_route[1]), 1.0e-13);
}
INSTANTIATE_TEST_SUITE_P(Molecules, BlockDriverShif,
                         ::testing::Values(ShifCase{"general", water_general},
                                           ShifCase{"spherical_d", water_spherical_split},
                                           ShifCase{"axis_parallel_f", axis_ff},
                                           ShifCase{"g_s", pair_gs},
                                           ShifCase{"spherical_f_g", pair_sph_fg}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A class with an sp shell stops the "shif" set-up, naming the class.
TEST_F(BlockDriver, ShifSpClassStops) {
  lay_out(water_sto3g());
  task(2, 400000, 2);
  st.scrwd = "shif";
  st.denmax = 1.0;
  xaltest::expect_termination([&] {
    for (int isbl = 1; isbl <= xal::twelcom.nbl4; ++isbl) {
      xal::IntBatch c;
      do call(*this, isbl, "shif", c);
      while (c.more);
    }
  });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in oneblock **");
  EXPECT_NE(xal::getchtrim("errm2").find(
                "\"shif\" integrals over sp shells are not available: split them (class (l s|s s))"),
            std::string::npos)
      << xal::getchtrim("errm2");
}

}  // namespace
