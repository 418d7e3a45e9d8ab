// The packed value of the MP2 files.
//  Mp2Pack.EdgeValues   the codes and integers of the boundary values, each
//      decoded with its own sign
//  Mp2Pack.RoundTrips   magnitudes up to 1e30 in units of thresh, both signs,
//      decode within the truncation of their range
//  Mp2Pack.Arrays       scaled arrays: codes and integers in parallel
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "mp2/canonical/mp2pack.h"

namespace {

using xal::mp2pack;
using xal::mp2unpack;
constexpr double k31 = 2147483648.0;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(Mp2Pack, EdgeValues) {
  struct Case {
    double v;
    int code;
    std::int32_t m;
    double back;  // the decoded value
  };
  const Case cases[] = {
      {0.0, 0, 0, 0.0},
      {5.7, 0, 5, 5.0},
      {-5.7, 0, -5, -5.0},
      {2147483647.9, 0, 2147483647, 2147483647.0},
      {-2147483647.9, 0, -2147483647, -2147483647.0},
      {k31, 1, 0, k31},
      {3 * k31 + 5, 3, 5, 3 * k31 + 5},
      {-(3 * k31 + 5), 3, -5, -(3 * k31 + 5)},
      {-(k31 + 5), 1, -5, -(k31 + 5)},
      {127 * k31 + 7, 127, 7, 127 * k31 + 7},
      // negative second-range values whose remainder truncates to 0
      {-k31, 0, kMin, -k31},
      {-(k31 + 0.5), 0, kMin, -k31},
      {-3 * k31, 2, kMin, -3 * k31},
      {-(127 * k31 + 0.25), 126, kMin, -127 * k31},
      // third range
      {1e12, -3, 1000000000, 1e12},
      {200 * k31, -3, static_cast<std::int32_t>(200 * k31 / 1000), 1000.0 * std::trunc(200 * k31 / 1000)},
      {-200 * k31, -3, -static_cast<std::int32_t>(200 * k31 / 1000), -1000.0 * std::trunc(200 * k31 / 1000)},
      {128 * k31, -3, static_cast<std::int32_t>(128 * k31 / 1000), 1000.0 * std::trunc(128 * k31 / 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    const xal::Mp2Packed p = mp2pack(c.v);
    EXPECT_EQ(p.code, c.code);
    EXPECT_EQ(p.value, c.m);
    EXPECT_EQ(mp2unpack(p.code, p.value), c.back);
  }
}

TEST(Mp2Pack, RoundTrips) {
  // relative error of the third range: one unit of a 9-10 digit integer
  for (double mag = 1.0; mag <= 1e30; mag *= 3.7) {
    for (const double v : {mag, -mag, mag * 1.0000001, -mag * 0.9999999}) {
      SCOPED_TRACE(v);
      const xal::Mp2Packed p = mp2pack(v);
      const double back = mp2unpack(p.code, p.value);
      if (std::fabs(v) >= 1.0) {
        EXPECT_EQ(std::signbit(back), std::signbit(v));
      }
      if (std::fabs(v) < 128 * k31) {
        EXPECT_LE(std::fabs(back), std::fabs(v));
        EXPECT_LT(std::fabs(v - back), 1.0);
        EXPECT_GE(p.code, 0);
      } else {
        EXPECT_LT(p.code, 0);
        EXPECT_LE(std::fabs(v - back), 1e-9 * std::fabs(v) * 10.0);
        EXPECT_LE(std::fabs(back), std::fabs(v));
      }
    }
  }
  EXPECT_EQ(mp2pack(1e30).code, -(static_cast<int>(std::log10(1e30 / k31)) + 1));
}

TEST(Mp2Pack, Arrays) {
  const double t = 1e-10;
  const std::vector<double> r = {0.25, -1.5e-3, 3e-9, -7.0, 1e25, -4e-11};
  std::vector<std::int8_t> codes(r.size(), 99);
  std::vector<std::int32_t> ints(r.size(), 99);
  xal::mp2pack_array(r, 1.0 / t, codes, ints);
  for (std::size_t k = 0; k < r.size(); ++k) {
    const xal::Mp2Packed p = mp2pack(r[k] / t);
    EXPECT_EQ(codes[k], p.code);
    EXPECT_EQ(ints[k], p.value);
  }
  std::vector<double> back(r.size());
  xal::mp2unpack_array(codes, ints, t, back);
  for (std::size_t k = 0; k < r.size(); ++k) EXPECT_NEAR(back[k], r[k], std::max(t, 1e-9 * std::fabs(r[k])));
}

}  // namespace
