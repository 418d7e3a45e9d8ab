// The first-order traces and the frozen-core relaxation block.
//  FxTrace.TracesPerAtom  made-up packed first-order matrices of three atoms
//      on a direct-access file: each force component loses the full double
//      sum over the unpacked matrix times a non-symmetric M, values already
//      in the array stay; natoms = 0 reads nothing and leaves the table
//  FrozenCore.HandValues  mp2zic and zicweps on a 3 x 3 Y with one core
//      orbital, against values worked by hand
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/slv_targets.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/gradient/fxtrace.h"
#include "mp2/gradient/mp2zic.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Vec = std::vector<double>;

class FxTrace : public xaltest::FreshJob {};

TEST_F(FxTrace, TracesPerAtom) {
  xaltest::alloc_pool(100000);
  const int ncf = 5, natoms = 3, ntri = ncf * (ncf + 1) / 2;
  io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, 8 * 3 * std::int64_t(ntri)};
  ASSERT_EQ(io::open(39, "w.fock1", spec), 0);
  std::vector<Vec> recs;
  for (int a = 1; a <= natoms; ++a) {
    Vec r(3 * std::size_t(ntri));
    for (std::size_t k = 0; k < r.size(); ++k) r[k] = std::sin(0.3 * double(k) + 1.1 * a);
    wrdirec(39, a, 3 * ntri, r.data());
    recs.push_back(r);
  }
  for (const char* n : {"fxsx", "fxsy", "fxsz"}) matdef(n, 's', ncf, ncf);
  matdef("M", 'q', ncf, ncf);
  const std::span<double> m = matview("M");
  for (std::size_t k = 0; k < m.size(); ++k) m[k] = std::cos(0.7 * double(k) + 0.2);
  Vec force(3 * natoms), want(3 * natoms);
  for (std::size_t k = 0; k < force.size(); ++k) want[k] = force[k] = 0.5 + double(k);
  for (int a = 0; a < natoms; ++a)
    for (int d = 0; d < 3; ++d)
      for (int mu = 0; mu < ncf; ++mu)
        for (int nu = 0; nu < ncf; ++nu) {
          const int hi = std::max(mu, nu), lo = std::min(mu, nu);
          const double amn = recs[std::size_t(a)][std::size_t(d * ntri + hi * (hi + 1) / 2 + lo)];
          want[std::size_t(3 * a + d)] -= amn * m[std::size_t(mu + ncf * nu)];
        }
  fxtrace(natoms, force, 39, ntri, "M", ncf);
  for (std::size_t k = 0; k < force.size(); ++k) EXPECT_NEAR(force[k], want[k], 1e-13) << k;

  io::close(39, true);  // nothing may be read now
  int index = 0;
  matindx("M", index);
  Vec none(1, 7.0);
  fxtrace(0, none, 39, ntri, "M", ncf);
  EXPECT_EQ(none[0], 7.0);
  int after = 0;
  matindx("M", after);
  EXPECT_EQ(after, index);
  matindx("fxq", after);
  EXPECT_EQ(after, 0);
}

class FrozenCore : public ::testing::Test {};

TEST_F(FrozenCore, HandValues) {
  // Y (3 x 3, column-major): Y(1,2) = 2, Y(2,1) = 0.5, Y(1,3) = -1, Y(3,1) = 1
  const double y[9] = {9, 0.5, 1, 2, 9, 9, -1, 9, 9};
  const double eps[3] = {-20.0, -1.0, -0.5};
  double zic[2], w[2];
  mp2zic(zic, y, 3, 2, 1, eps);
  EXPECT_DOUBLE_EQ(zic[0], (2.0 - 0.5) / 19.0);
  EXPECT_DOUBLE_EQ(zic[1], (-1.0 - 1.0) / 19.5);
  zicweps(w, zic, eps, 2, 1);
  EXPECT_DOUBLE_EQ(w[0], 0.5 * (-21.0) * zic[0]);
  EXPECT_DOUBLE_EQ(w[1], 0.5 * (-20.5) * zic[1]);
}

}  // namespace
