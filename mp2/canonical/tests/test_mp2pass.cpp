// Pass planning and the small helpers of the canonical MP2 step.
//  Mp2Pass.Npass        passes from the free pool: need = free and free + 1,
//      no correlated orbitals, a multiple and a remainder; a non-positive
//      free stops with status 9 and the values
//  Mp2Pass.SetPasses    the ranges of the kcs or the ics shell, npass made,
//      the stop when neither shell has npass functions
//  Mp2Pass.Shpsym       no symmetry, a pair its own image, a pair mapped on a
//      later one (also ics = kcs), the counters
//  Mp2Pass.Granules     mp2gran: the smallest count with the same granules
//  Mp2Pass.SmallCopies  mp2gather rows, mp2cpblk, rtoi4 truncation
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "mp2/canonical/mp2pass.h"
#include "tests/support/xaltest.h"

namespace {

class Mp2Pass : public xaltest::FreshJob {};

TEST_F(Mp2Pass, Npass) {
  xaltest::alloc_pool(100000);
  xal::PoolWord a = 0;
  xal::getmem(1234, a);  // something in use before the call
  const xal::PoolWord used = xal::pool_last_word() + 1;
  struct Case {
    std::int64_t need;
    int m, n;
    std::int64_t free;  // free words the lcore below leaves
    int passes;
  };
  const Case cases[] = {
      {500, 10, 4, 500, 1},   {501, 10, 4, 500, 2},     {1000, 10, 4, 500, 2},
      {1001, 10, 4, 500, 3},  {1, 7, 0, 1, 1},          {2, 7, 0, 1, 2},
      {10, 50, 12, 3, 4},     {12, 50, 12, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need);
    const std::int64_t nn = std::int64_t(c.n) * c.n;
    const std::int64_t lcore = c.free + used + 1000000 + nn / 2 - 1 + nn / 8 - 1 + std::int64_t(c.n) * c.m;
    xal::setival(xal::key::lcore, int(lcore));
    EXPECT_EQ(xal::mp2npass(c.need, c.m, c.n), c.passes);
    EXPECT_EQ(xal::pool_last_word() + 1, used);
  }
  // n = 0: the free words are lcore - used - 1,000,000 + 2
  xal::setival(xal::key::lcore, int(used + 1000000 - 2 + 10));
  EXPECT_EQ(xal::mp2npass(10, 5, 0), 1);
  EXPECT_EQ(xal::mp2npass(11, 5, 0), 2);
  // no free word: the memory stop
  for (const std::int64_t free : {0, -5}) {
    xal::setival(xal::key::lcore, int(used + 1000000 - 2 + free));
    int status = 0;
    const std::string out = stop_output([&] {
      try {
        xal::mp2npass(7, 5, 0);
      } catch (const xal::Termination& t) {
        status = t.status;
        throw;
      }
    });
    EXPECT_EQ(status, 9);
    EXPECT_NE(out.find("batch of 7 words, free memory " + std::to_string(free) + " words"), std::string::npos)
        << out;
  }
}

TEST_F(Mp2Pass, SetPasses) {
  struct Case {
    int ni, nk, npass_in, npass_out;
    std::vector<int> isizes, ksizes;  // functions per range
  };
  const std::vector<Case> cases = {
      {3, 1, 1, 1, {3}, {1}},
      {1, 1, 1, 1, {1}, {1}},
      {6, 7, 2, 3, {6}, {3, 3, 1}},
      {6, 10, 3, 4, {6}, {3, 3, 3, 1}},
      {6, 6, 6, 6, {6}, {1, 1, 1, 1, 1, 1}},
      {6, 1, 4, 6, {1, 1, 1, 1, 1, 1}, {1}},
      {10, 3, 4, 5, {2, 2, 2, 2, 2}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ni << " " << c.nk << " " << c.npass_in);
    // shell 1 the k shell (functions 1..nk), shell 2 the i shell after it
    std::vector<int> inx(24, 0);
    inx[9] = c.nk;
    inx[10] = 0;
    inx[12 + 9] = c.nk + c.ni;
    inx[12 + 10] = c.nk;
    int npass = c.npass_in;
    std::vector<xal::FunRange> ir, kr;
    xal::set_passes(inx.data(), 2, 1, npass, ir, kr);
    EXPECT_EQ(npass, c.npass_out);
    const auto check = [](const std::vector<xal::FunRange>& r, const std::vector<int>& sizes, int first) {
      ASSERT_EQ(r.size(), sizes.size());
      for (std::size_t k = 0; k < r.size(); ++k) {
        EXPECT_EQ(r[k].first, first);
        EXPECT_EQ(r[k].last - r[k].first + 1, sizes[k]);
        first = r[k].last + 1;
      }
    };
    check(ir, c.isizes, c.nk + 1);
    check(kr, c.ksizes, 1);
  }
  std::vector<int> inx(24, 0);
  inx[9] = 1;
  inx[12 + 9] = 3;
  inx[12 + 10] = 1;
  int npass = 3;
  std::vector<xal::FunRange> ir, kr;
  const std::string out = stop_output([&] { xal::set_passes(inx.data(), 2, 1, npass, ir, kr); });
  EXPECT_NE(out.find("spliting over kcs & ics failed"), std::string::npos) << out;
  EXPECT_NE(out.find("set_passes"), std::string::npos) << out;
}

TEST_F(Mp2Pass, Shpsym) {
  // four shells, two operations: op 1 swaps shells 1 and 2, op 2 swaps 3
  // and 4; image of shell s under op k at (k - 1) + 7 (s - 1)
  std::vector<int> img(28, 0);
  const int op1[] = {2, 1, 3, 4}, op2[] = {1, 2, 4, 3};
  for (int s = 0; s < 4; ++s) {
    img[7 * s] = op1[s];
    img[7 * s + 1] = op2[s];
  }
  struct Case {
    int ics, kcs, nsym;
    bool skip;
  };
  const Case cases[] = {
      {1, 1, 0, false},  // no symmetry
      {4, 3, 2, false},  // its own image under both
      {4, 4, 2, false},  // maps onto (3, 3), an earlier pair
      {3, 3, 2, true},   // maps onto (4, 4)
      {3, 1, 2, true},   // op 1 gives (3, 2)
      {3, 2, 2, true},   // op 2 gives (4, 2)
      {4, 2, 2, false},  // images (4, 1), (3, 2): both earlier
      {2, 1, 1, false},
      {1, 1, 1, true},   // maps onto (2, 2)
  };
  int nskip = 0, nkeep = 0, want_skip = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ics << "," << c.kcs);
    EXPECT_EQ(xal::shpsym(c.ics, c.kcs, c.nsym, img.data(), nskip, nkeep), c.skip);
    want_skip += c.skip;
  }
  EXPECT_EQ(nskip, want_skip);
  EXPECT_EQ(nkeep, int(std::size(cases)) - want_skip);
}

TEST_F(Mp2Pass, Granules) {
  struct Case {
    int n, b, out;
  };
  const Case cases[] = {{4, 10, 4}, {6, 10, 5}, {9, 1, 9}, {1, 1, 1}, {10, 10, 10}, {7, 10, 5}, {1, 5, 1}};
  for (const Case& c : cases) {
    int n = c.n;
    xal::mp2gran(n, c.b);
    EXPECT_EQ(n, c.out) << c.n << " " << c.b;
  }
}

TEST_F(Mp2Pass, SmallCopies) {
  // A is 4 x 3 with A(r, c) = 10 r + c
  std::vector<double> a(12);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r) a[(c - 1) * 4 + r - 1] = 10 * r + c;
  const std::vector<int> list = {4, 2};
  std::vector<double> b(6, -1.0);
  xal::mp2gather(4, 3, a.data(), list, b.data());
  EXPECT_EQ(b, (std::vector<double>{41, 21, 42, 22, 43, 23}));
  std::vector<double> untouched(6, -1.0);
  xal::mp2gather(4, 0, a.data(), list, untouched.data());
  xal::mp2gather(4, 3, a.data(), {}, untouched.data());
  xal::mp2cpblk(4, 0, 3, a.data(), untouched.data());
  EXPECT_EQ(untouched, std::vector<double>(6, -1.0));
  xal::mp2cpblk(4, 2, 3, a.data(), b.data());
  EXPECT_EQ(b, (std::vector<double>{11, 21, 12, 22, 13, 23}));
  const std::vector<double> r = {-2.7, 2.7, -0.5, 0.0, 1e9};
  std::vector<int> i(r.size(), 99);
  xal::rtoi4(r, i);
  EXPECT_EQ(i, (std::vector<int>{-2, 2, 0, 0, 1000000000}));
}

}  // namespace
