// Stored integrals: value classes and truncation, the record readers, the
// in-memory Fock kernels (canonical order, closed and open shell, exchange
// factors, unit conversion, count check).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/fock/fockcore.h"
#include "integrals/fock/intdisk.h"
#include "integrals/fock/intstore.h"
#include "integrals/setup/settings.h"
#include "tests/support/xaltest.h"

namespace {

using StoredIntegrals = xaltest::FreshJob;

TEST_F(StoredIntegrals, ValueClassesAndTruncation) {
  const double A = 1.0e-10;  // 5e-7/A = 5000, 5e-8/A = 500
  struct Case {
    double M;
    int cls;
  } cases[] = {{0.5, -1},          {0.5000001, xal::kC72}, {499.9, xal::kC72},
               {500.0, xal::kC62}, {4999.9, xal::kC62},    {5000.0, xal::kCI2},
               {32766.9, xal::kCI2}, {32767.0, xal::kCI4}, {21474835.9, xal::kCI4},
               {21474836.0, xal::kCR8}};
  for (const Case& c : cases) EXPECT_EQ(xal::valclass(c.M, A), c.cls) << c.M;
  struct Trunc {
    double x;
    int v;
  } tr[] = {{-0.7, 0}, {40000.9, 40000}, {3.9, 3}, {-3.9, -3}, {0.5000001, 0}};
  for (const Trunc& t : tr) EXPECT_EQ(xal::valtrunc(t.x), t.v) << t.x;
}

// Count 0 passes over one record; a longer record is read in part and the
// next read starts at the following record; a short record stops the job.
TEST_F(StoredIntegrals, RecordReaders) {
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Scratch;
  spec.form = xal::io::Form::Unformatted;
  const int u = 166;
  ASSERT_EQ(xal::io::open(u, "", spec), 0);
  const std::int16_t i2[5] = {1, -2, 3, -4, 5};
  const std::int32_t i4[3] = {70000, -70000, 7};
  const double r8[2] = {1.5, -2.5};
  xal::wri2arr(u, i2, 5);
  xal::wri4arr(u, i4, 3);
  xal::wrr8arr(u, r8, 2);
  xal::wrblkhdr(u, 4, 9, 2);
  ASSERT_EQ(xal::io::rewind(u), 0);
  std::int16_t a2[5] = {};
  xal::rdi2arr(u, a2, 0);
  for (std::int16_t v : a2) EXPECT_EQ(v, 0);
  std::int32_t a4[2] = {};
  xal::rdi4arr(u, a4, 2);
  EXPECT_EQ(a4[0], 70000);
  EXPECT_EQ(a4[1], -70000);
  double a8[2] = {};
  xal::rdr8arr(u, a8, 2);
  EXPECT_EQ(a8[1], -2.5);
  int h[3] = {};
  xal::rdblkhdr(u, h[0], h[1], h[2]);
  EXPECT_EQ(h[1], 9);
  ASSERT_EQ(xal::io::rewind(u), 0);
  std::int16_t big[6] = {};
  const auto t = xaltest::expect_termination([&] { xal::rdi2arr(u, big, 6); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("cannot read stored-integral unit 166"), std::string::npos);
  xal::io::close(u);
}

// An integral file that cannot be opened stops the job naming it.
TEST_F(StoredIntegrals, FailedOpenStops) {
  xal::setchval("scrf", (dir / "no-such-folder" / "job").string());
  const auto t = xaltest::expect_termination([] { xal::intfopen(); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("cannot open stored-integral file"), std::string::npos);
  EXPECT_NE(output().find("job.numbq"), std::string::npos);
}

// One block of four one-function shells, quartet (5, 1, 4, 3) of value
// 0.3, and a block without quartets; densities over five functions.
class InMemoryStore : public xaltest::FreshJob {
 protected:
  using V = std::vector<double>;
  static constexpr int ncf = 5, ntri = ncf * (ncf + 1) / 2;
  static constexpr double x = 0.3;
  xal::CoreStore st;
  std::vector<int> tri = std::vector<int>(ncf);
  V Da = V(ntri), Db = V(ntri), Dt = V(ntri);

  void SetUp() override {
    xaltest::FreshJob::SetUp();
    xaltest::alloc_pool(4000);
    xal::twelcom.ncf = ncf;
    for (int i = 1; i <= ncf; ++i) tri[std::size_t(i - 1)] = i * (i - 1) / 2;
    int pv = 0, pl[4] = {}, ps[4] = {}, pc = 0;
    xal::getmem(4, pv);
    for (int k = 0; k < 4; ++k) xal::getmem2(4, pl[k]), xal::getmem2(4, ps[k]);
    xal::getmem4(2, pc);
    st.values = xal::bl(pv);
    const int off[4] = {4, 0, 3, 2};
    for (int k = 0; k < 4; ++k) {
      xal::put16(xal::bl(pl[k]), 0, off[k]);
      xal::put16(xal::bl(ps[k]), 0, 1);
      st.off[k] = xal::bl(pl[k]);
      st.size[k] = xal::bl(ps[k]);
    }
    int* counts = xal::pool_start_ints(pc, 2).data();
    counts[0] = 1;
    counts[1] = 0;  // a block without quartets takes nothing
    st.counts = counts;
    xal::bl(pv)[0] = x;  // added in full: no threshold
    for (int k = 0; k < ntri; ++k) {
      Da[std::size_t(k)] = 1.0 + k;
      Db[std::size_t(k)] = 0.5 - 0.3 * k;
      Dt[std::size_t(k)] = Da[std::size_t(k)] + Db[std::size_t(k)];
    }
  }
};

// The six positions of the canonical order, the Coulomb and exchange
// factors of every in-memory kernel, and the conversion by A/B.
TEST_F(InMemoryStore, PositionsFactorsAndConversion) {
  auto at = [](int i, int j) { return i * (i - 1) / 2 + j - 1; };  // i >= j, 1-based
  const int ij = at(5, 1), kl = at(4, 3), ik = at(5, 4), il = at(5, 3), jk = at(4, 1), jl = at(3, 1);
  // c Coulomb factor with density C, y exchange factor with density X.
  auto expected = [&](double c, const V& C, double y, const V& X) {
    V r(ntri, 0.0);
    r[ij] += c * x * C[kl], r[kl] += c * x * C[ij];
    r[ik] -= y * x * X[jl], r[jl] -= y * x * X[ik], r[jk] -= y * x * X[il], r[il] -= y * x * X[jk];
    return r;
  };
  const int* T = tri.data();
  using Run = std::function<void(double A, double B, V& Fa, V& Fb)>;
  struct Case {
    const char* name;
    bool open;
    double kx;
    Run run;
  };
  const Case cases[] = {
      {"fock_corex", false, 1.0, [&](double A, double B, V& F, V&) { xal::fock_corex(st, 1, 2, A, B, T, Dt.data(), F.data()); }},
      {"coul_core", false, 0.0, [&](double A, double B, V& F, V&) { xal::coul_core(st, 2, A, B, T, Dt.data(), F.data()); }},
      {"fockx_core 0.25", false, 0.25, [&](double A, double B, V& F, V&) { xal::fockx_core(0.25, st, 2, A, B, T, Dt.data(), F.data()); }},
      {"fockx_core 1", false, 1.0, [&](double A, double B, V& F, V&) { xal::fockx_core(1.0, st, 2, A, B, T, Dt.data(), F.data()); }},
      {"fock_core", true, 1.0, [&](double A, double B, V& Fa, V& Fb) { xal::fock_core(st, 1, 2, A, B, T, Da.data(), Db.data(), Dt.data(), Fa.data(), Fb.data()); }},
      {"coul_coreU", true, 0.0, [&](double A, double B, V& Fa, V& Fb) { xal::coul_coreU(st, 2, A, B, T, Dt.data(), Fa.data(), Fb.data()); }},
      {"fockx_coreU 0.25", true, 0.25, [&](double A, double B, V& Fa, V& Fb) { xal::fockx_coreU(0.25, st, 2, A, B, T, Da.data(), Db.data(), Dt.data(), Fa.data(), Fb.data()); }},
      {"fockx_coreU 1", true, 1.0, [&](double A, double B, V& Fa, V& Fb) { xal::fockx_coreU(1.0, st, 2, A, B, T, Da.data(), Db.data(), Dt.data(), Fa.data(), Fb.data()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const V ra = c.open ? expected(2.0, Dt, c.kx, Da) : expected(4.0, Dt, c.kx, Dt);
    const V rb = expected(2.0, Dt, c.kx, Db);
    for (double scale : {1.0, 2.0}) {
      V Fa(ntri, 0.0), Fb(ntri, 0.0);
      c.run(2.0e-10 * scale / 2.0, 1.0e-10, Fa, Fb);
      for (int k = 0; k < ntri; ++k) {
        EXPECT_NEAR(Fa[std::size_t(k)], scale * ra[std::size_t(k)], 1e-14) << k;
        EXPECT_NEAR(Fb[std::size_t(k)], c.open ? scale * rb[std::size_t(k)] : 0.0, 1e-14) << k;
      }
    }
  }
}

// The Hartree-Fock kernels stop when the values taken differ from intx.
class InMemoryCount : public InMemoryStore, public ::testing::WithParamInterface<bool> {};

TEST_P(InMemoryCount, StopsWhenTheValuesTakenDifferFromIntx) {
  V Fa(ntri, 0.0), Fb(ntri, 0.0);
  const bool open = GetParam();
  const auto t = xaltest::expect_termination([&] {
    if (open)
      xal::fock_core(st, 2, 2, 1.0, 1.0, tri.data(), Da.data(), Db.data(), Dt.data(), Fa.data(), Fb.data());
    else
      xal::fock_corex(st, 2, 2, 1.0, 1.0, tri.data(), Dt.data(), Fa.data());
  });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(open ? "integrals NE intx" : "integrals .ne. intx"), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Shells, InMemoryCount, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "open" : "closed"; });

}  // namespace
