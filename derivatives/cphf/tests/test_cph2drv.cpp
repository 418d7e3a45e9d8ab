// The three-density antisymmetric build ("cph2").
//  Cph2Job.RawElementsAgainstLibint  three random antisymmetric densities
//        on water 6-31G* (symmetry off), computed, stored in memory (with
//        part of the blocks computed), on disk, and "non -direct": the raw
//        stored element (a > b) times thrC is sum_cd (ac|bd) D(c,d) from
//        libint2's integrals, the diagonal 0, through the task layer's
//        slvcph2; a negative first super-block leaves the diagonal, prints
//        no statistics; the stored mode without the new-density word stops
//  Cph2Edges  hand-made batches and stores: one function four times, the
//        sign of a swapped pair, antipair, the rescale by thrS/thrC (once,
//        on the last group on disk, not for equal thresholds), the small
//        classes on disk, zdiagxyz
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "derivatives/cphf/cph2drv.h"
#include "derivatives/cphf/cphfsvc.h"
#include "integrals/tests/cphftest.h"
#include "integrals/tests/handstore.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "integrals/engine/batch.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/fock/storewalk.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "tests/support/driver_run.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using cphftest::JobBasis;
using cphftest::max_abs;
using cphftest::Task;
using cphftest::tri;
using cphftest::Vec;

// Three stacked antisymmetric packed matrices, random below the diagonal,
// 0 on it.
Vec anti_densities(int ncf, unsigned seed) {
  const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec D(3 * ntri, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int a = 1; a <= ncf; ++a)
      for (int b = 1; b < a; ++b) D[std::size_t(c) * ntri + tri(a, b)] = u(g);
  return D;
}

// K_c(a, b) = sum_cd (ac|bd) D_c(c, d), a > b, stacked packed; 0 on the
// diagonal.
Vec reference(const std::vector<double>& eri, int ncf, const Vec& D) {
  const std::size_t N = std::size_t(ncf), ntri = N * (N + 1) / 2;
  Vec K(3 * ntri, 0.0), full(N * N);
  for (std::size_t c = 0; c < 3; ++c) {
    for (int a = 1; a <= ncf; ++a)
      for (int b = 1; b <= ncf; ++b) {
        const double v = D[c * ntri + tri(a, b)];
        full[std::size_t(a - 1) * N + std::size_t(b - 1)] = a > b ? v : a < b ? -v : 0.0;
      }
    for (std::size_t a = 1; a < N; ++a)
      for (std::size_t b = 0; b < a; ++b) {
        double s = 0.0;
        for (std::size_t e = 0; e < N; ++e)
          for (std::size_t d = 0; d < N; ++d) s += eri[((a * N + e) * N + b) * N + d] * full[e * N + d];
        K[c * ntri + tri(int(a + 1), int(b + 1))] = s;
      }
  }
  return K;
}

// One "cph2" build through the task layer into F (added to), the screening
// maxima of the three densities and a second array of ones.
void run_cph2(const JobBasis& b, Task& t, double thrC, const Vec& D, Vec& F, int first = 0,
              bool admit = true) {
  const std::size_t ncs = std::size_t(b.ncs);
  Vec mx(std::size_t(b.ntri)), DM(2 * ncs * ncs, 1.0);
  xal::absmax3(D.data(), b.ntri, mx.data());
  xal::shdenmax(b.inx, b.ncf, b.ncs, mx.data(), DM.data(), t.fnsh.data());
  xal::Cph2drvArgs a;
  a.nsblk = t.nblocks;
  a.inx = b.inx;
  a.ntri = b.ntri;
  a.thrC = thrC;
  a.DM = DM.data();
  a.D = D.data();
  a.F = F.data();
  a.labels = t.labels.data();
  a.first = first;
  a.count = 0;
  if (t.mode != "full-direct" && admit) xal::twelcom.newden = 1;
  xal::slvcph2(a);
}

std::string water_deck() {
  return "geom=xal\n"
         "o  0.0  0.0    0.0\n"
         "h  0.0  0.757  0.587\n"
         "h  0.0 -0.757  0.587\n"
         "basis=6-31g*\nscf\nstop\n";
}

using Cph2Job = cphftest::TimedJob;

TEST_F(Cph2Job, RawElementsAgainstLibint) {
  for (bool disk : {false, true}) {
    SCOPED_TRACE(disk ? "on disk" : "in memory");
    const std::string mem = disk ? "%mem=8 disk=200\n" : "%mem=8 core=3\n";
    at_scf(mem + water_deck(), [&] {
      xal::symoff();
      const JobBasis b = cphftest::job_basis();
      int n = 0;
      const std::vector<double> eri = xaltest::ref_basis_eri(b.ncs, b.inx, b.bas, n);
      const Vec D = anti_densities(b.ncf, 17u);
      const Vec ref = reference(eri, b.ncf, D);
      const double thr = disk ? 1e-10 : 1e-11, tol = (disk ? 1e-7 : 1e-9) * max_abs(D);
      const char* name[] = {"computed", "stored", "non -direct"};
      for (int source = disk ? 1 : 0; source < 3; ++source) {
        SCOPED_TRACE(name[source]);
        xal::mmark();
        Task t = cphftest::make_task(b, thr, source ? thr : 0.0, source == 1 ? 3 : 0);
        if (source == 2) {
          ASSERT_TRUE(cphftest::all_stored(t));
          xal::twelcom.intmode = "non -direct";
        }
        const int lines = stats_lines();
        Vec F(D.size(), 0.0);
        run_cph2(b, t, thr, D, F);
        // Statistics of the computed part only: none for "non -direct".
        EXPECT_EQ(stats_lines(), lines + (source == 2 ? 0 : 1));
        Vec raw = F;
        for (double& x : raw) x *= thr;
        EXPECT_LE(xaltest::max_abs_diff(raw, ref), tol);
        for (int c = 0; c < 3; ++c)
          for (int i = 1; i <= b.ncf; ++i) EXPECT_EQ(F[std::size_t(c) * std::size_t(b.ntri) + tri(i, i)], 0.0);
        std::printf("cph2 %s %s: max |dK| / max |D| %.1e\n", disk ? "on disk" : "in memory", name[source],
                    xaltest::max_abs_diff(raw, ref) / max_abs(D));
        // A negative first super-block: the stored part alone, the diagonal
        // not cleared (a mark there stays), no statistics; "non -direct"
        // ends with the stored part and clears the diagonal all the same.
        Vec G(D.size(), 0.0);
        for (int c = 0; c < 3; ++c) G[std::size_t(c) * std::size_t(b.ntri) + tri(1, 1)] = 5.0;
        const int before = stats_lines();
        run_cph2(b, t, thr, D, G, -1);
        EXPECT_EQ(G[tri(1, 1)], source == 2 ? 0.0 : 5.0);
        EXPECT_EQ(stats_lines(), before);
        if (source == 0) {
          EXPECT_EQ(max_abs(G), 5.0) << "nothing stored, nothing added";
        }
        if (source == 2) {
          EXPECT_EQ(G, F);
        }
        xal::relmark();
        if (disk && source > 0) xal::intfdel();
      }
      xal::symon();
    }, {"XALv33", "job.inp", "-tim"});
  }
}

TEST_F(Cph2Job, StoredModeWithoutTheNewDensityWordStops) {
  at_scf("%mem=8 core=3\n" + water_deck(), [&] {
    const JobBasis b = cphftest::job_basis();
    const Vec D = anti_densities(b.ncf, 2u);
    Vec F(D.size(), 0.0);
    xal::mmark();
    Task t = cphftest::make_task(b, 1e-10, 1e-10);
    run_cph2(b, t, 1e-10, D, F);
    run_cph2(b, t, 1e-10, D, F, 0, false);
    ADD_FAILURE() << "not refused";
  }, {"XALv33", "job.inp"}, 1);
  EXPECT_NE(out().find("internal error: the stored integrals were not admitted to cph2drv"),
            std::string::npos);
}

// ------------------------------------------------------------ hand-made

constexpr int kNcf = 5, kNtri = 15;

class Cph2Edges : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(50000);
    xal::setival("ncf", kNcf);
    xal::setchval("scrf", (dir / "job").string());
    for (int i = 1; i <= kNcf; ++i) itri[i - 1] = i * (i - 1) / 2;
    for (int q = 0; q < 3 * kNtri; ++q) D[q] = 0.2 + 0.1 * (q % 7) - 0.03 * (q % 4);
    clear();
  }
  void clear() { std::fill(F, F + 3 * kNtri, 0.0); }
  Vec result() const { return Vec(F, F + 3 * kNtri); }
  void batch(const handstore::Quartet& q) {
    int offs[4], sizes[4];
    for (int k = 0; k < 4; ++k) offs[k] = q.first[std::size_t(k)] - 1, sizes[k] = q.sizes[std::size_t(k)];
    const xal::BatchLayout l{1, 1, sizes[0] * sizes[1] * sizes[2] * sizes[3], 1, offs, sizes, nullptr};
    xal::cph2batch(l, q.values.data(), D, F, itri, kNtri);
  }
  void core(const std::vector<handstore::Quartet>& qs, double thrS, double thrC) {
    const handstore::CoreQuartets c(qs);
    xal::cph2cont(c.st, c.nblocks(), thrS, thrC, itri, D, F, kNtri);
  }
  int itri[kNcf];
  double D[3 * kNtri], F[3 * kNtri];
};

handstore::Quartet one(int i, int j, int k, int l, double v, int cls = xal::kCR8) {
  return {{i, j, k, l}, {1, 1, 1, 1}, {v}, cls};
}

// (22|22): the batch adds its four updates to the diagonal (4 x D(2,2)),
// the store leaves them out; after zdiagxyz both are zero.
TEST_F(Cph2Edges, OneFunctionFourTimes) {
  batch(one(2, 2, 2, 2, 3.0));
  for (int c = 0; c < 3; ++c) {
    const std::size_t d = std::size_t(c * kNtri) + tri(2, 2);
    EXPECT_DOUBLE_EQ(F[d], 12.0 * D[d]);
    for (std::size_t q = std::size_t(c * kNtri); q < std::size_t((c + 1) * kNtri); ++q)
      if (q != d) {
        EXPECT_EQ(F[q], 0.0);
      }
  }
  xal::zdiagxyz(F, kNtri, itri);
  EXPECT_EQ(result(), Vec(3 * kNtri, 0.0));
  core({one(2, 2, 2, 2, 3.0)}, 1.0, 1.0);
  EXPECT_EQ(result(), Vec(3 * kNtri, 0.0));
}

// With D holding only the element stored at (3, 2) (D(2,3) = -D(3,2)),
// a value of (1 2 | 3 4) makes K(1,4) += x D(2,3): the stored element of
// (4, 1) rises by x D(3,2); the value of (4 2 | 3 1) makes K(4,1) +=
// x D(2,3): it falls.
TEST_F(Cph2Edges, SignOfASwappedPair) {
  std::fill(D, D + 3 * kNtri, 0.0);
  for (int c = 0; c < 3; ++c) D[c * kNtri + int(tri(3, 2))] = 1.0 + c;
  struct Case {
    std::array<int, 4> q;
    double sign;
  };
  for (const Case& c : {Case{{1, 2, 3, 4}, 1.0}, Case{{4, 2, 3, 1}, -1.0}}) {
    for (int source = 0; source < 2; ++source) {
      clear();
      const handstore::Quartet q = one(c.q[0], c.q[1], c.q[2], c.q[3], 2.0);
      source ? core({q}, 1.0, 1.0) : batch(q);
      for (int k = 0; k < 3; ++k)
        for (int p = 0; p < kNtri; ++p) {
          const double want = p == int(tri(4, 1)) ? c.sign * 2.0 * (1.0 + k) : 0.0;
          EXPECT_EQ(F[k * kNtri + p], want) << "component " << k << " element " << p;
        }
    }
  }
}

TEST_F(Cph2Edges, Antipair) {
  for (auto [a, b] : {std::pair{4, 2}, std::pair{2, 4}, std::pair{3, 3}}) {
    std::int64_t p = -1;
    double v[3];
    xal::antipair(a, b, itri[a - 1], itri[b - 1], D, kNtri, p, v);
    EXPECT_EQ(p, std::int64_t(tri(a, b)));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(v[c], (a >= b ? 1.0 : -1.0) * D[c * kNtri + p]);
  }
}

// The stored part is scaled by thrS/thrC once (in memory after the walk,
// on disk with the last group), not when the two are equal; on disk the
// small classes are contracted when their records are read.
TEST_F(Cph2Edges, RescaleAndSmallClasses) {
  const std::vector<handstore::Quartet> qs = {one(1, 2, 3, 4, 40.0), one(5, 3, 1, 2, -30.0)};
  core(qs, 1e-10, 1e-10);
  const Vec equal = result();
  EXPECT_NE(equal, Vec(3 * kNtri, 0.0));
  clear();
  core(qs, 1e-11, 1e-10);
  for (int q = 0; q < 3 * kNtri; ++q) EXPECT_NEAR(F[q], equal[std::size_t(q)] * (1e-11 / 1e-10), 1e-15 * std::abs(equal[std::size_t(q)]));
  std::fill(F, F + 3 * kNtri, 1.0);
  core({}, 1e-10, std::nextafter(1e-10, 1.0));
  EXPECT_EQ(F[0], 1e-10 / std::nextafter(1e-10, 1.0));
  // On disk: the classes 62 and 72 with the threshold that reads them.
  const handstore::Quartet a = one(1, 2, 3, 4, 40.0, xal::kCI2), b = one(5, 3, 1, 2, -30.0, xal::kC62),
                           c = one(4, 1, 5, 2, 9.0, xal::kC72);
  struct Case {
    double thrC;
    bool last;
    std::vector<handstore::Quartet> kept;
  };
  for (const Case& k : {Case{1e-10, true, {a, b, c}}, Case{2e-7, true, {a, b}}, Case{1e-5, true, {a}},
                        Case{1e-10, false, {a, b, c}}}) {
    clear();
    handstore::write_store({{a, b, c}});
    xal::for_each_disk_group(1.0, nullptr, [&](xal::DiskGroup& g) {
      g.last = k.last;
      xal::cph2disk(g, 0.5 * k.thrC, k.thrC, itri, D, F, kNtri);
    });
    xal::intfdel();
    const Vec got = result();
    clear();
    core(k.kept, k.last ? 0.5 : 1.0, 1.0);
    EXPECT_EQ(got, result()) << k.thrC << (k.last ? " last" : " not last");
  }
}

TEST_F(Cph2Edges, ZdiagxyzClearsTheDiagonalsOnly) {
  std::fill(F, F + 3 * kNtri, 2.0);
  xal::zdiagxyz(F, kNtri, itri);
  for (int c = 0; c < 3; ++c)
    for (int i = 1; i <= kNcf; ++i)
      for (int j = 1; j <= i; ++j) EXPECT_EQ(F[c * kNtri + int(tri(i, j))], i == j ? 0.0 : 2.0);
}

}  // namespace
