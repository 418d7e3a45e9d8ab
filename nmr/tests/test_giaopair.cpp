// giaopair: the shell-pair driver of the GIAO one-electron integrals.
//  GiaoPair.EdgeCases  one table: the one-centre s-s prefactor with 2/pi to
//      13 decimals, the threshold boundary, sp coefficients on either side,
//      Cartesian blocks unchanged, spherical compaction (18 -> 15 values a
//      block, 100 of 144 words), general contractions
//  GiaoPair.Stops  spherical i shells, components beyond the kind, kind 6
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "nmr/giaopair.h"
#include "tests/support/sphref.h"
#include "tests/support/xaltest.h"

namespace {

using d1test::TBasis;
using xaltest::Vec3;

// Runs xal::giaopair on small hand-built bases and compares its blocks with closed forms, with the
// kernel giaoshd called directly, or with other calls of giaopair itself. The fixture owns one
// work area, and its pair() helper returns a fresh array for each call of the table. Spherical
// results are checked by transforming the Cartesian result of a twin shell with spherical() and
// taking the worst relative difference. The threshold thr1 lives in the work area and is shared by
// the table's cases, so the loop resets it before each one.
const Vec3 kP{0.1, -0.2, 0.3}, kQ{1.0, 0.4, -0.8}, kFar{6.0, 5.0, -4.0};
// Goes to giaopair in every call and to the direct giaoshd call; both need the same point, since
// the Cartesian case compares their results for exact equality.
const Vec3 kC{0.4, 0.7, -0.3};

class GiaoPair : public xaltest::FreshJob {
 protected:
  std::unique_ptr<xal::GiaoWork> w = std::make_unique<xal::GiaoWork>();
  void SetUp() override {
    FreshJob::SetUp();
    // No primitive-pair factor lies below zero, so nothing is skipped unless a case raises the
    // threshold.
    w->thr1 = 0.0;
  }
  // ncomp blocks of shells i, j into an array of `size` words (NaN first).
  std::vector<double> pair(const TBasis& b, int i, int j, int kind, int ncomp, int size, int gi = 0,
                           int gj = 0) {
    // Words the driver leaves unwritten stay NaN, which equals nothing, itself included, so an
    // exact comparison that reaches one fails.
    std::vector<double> r(std::size_t(size), NAN);
    xal::giaopair(*w, i, j, gi, gj, b.bas.data(), r.data(), b.inx.data(), kind, 0, 0, kC.data(),
                  ncomp);
    return r;
  }
};

// The spherical transform of both indices of nblk Cartesian blocks (na x
// nb each, stride na nb) by the independent tables: blocks of ni x nj.
std::vector<double> spherical(const std::vector<double>& cart, int ta, int tb, int nblk) {
  // Each row holds one spherical function's coefficients over the Cartesian components, so the row
  // count is the new block dimension and the row length the old one. Two d shells turn 36 values a
  // block into 25.
  const auto ra = xaltest::sph_rows(ta), rb = xaltest::sph_rows(tb);
  const std::size_t na = ra[0].size(), nb = rb[0].size(), ni = ra.size(), nj = rb.size();
  std::vector<double> out;
  for (int c = 0; c < nblk; ++c)
    for (std::size_t i = 0; i < ni; ++i)
      for (std::size_t j = 0; j < nj; ++j) {
        double s = 0.0;
        for (std::size_t x = 0; x < na; ++x)
          for (std::size_t y = 0; y < nb; ++y)
            s += ra[i][x] * rb[j][y] * cart[std::size_t(c) * na * nb + x * nb + y];
        // Appending in loop order packs the blocks without gaps, the second shell's index running
        // fastest.
        out.push_back(s);
      }
  return out;
}

// Largest deviation over the largest reference value, so small elements are judged on the scale of
// the whole array. Only the first want.size() words of got are read: got may be longer but not
// shorter, and want needs a nonzero element to divide by.
double worst_rel(const std::vector<double>& got, const std::vector<double>& want) {
  double d = 0.0, m = 0.0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    d = std::max(d, std::abs(got[k] - want[k]));
    m = std::max(m, std::abs(want[k]));
  }
  return d / m;
}

TEST_F(GiaoPair, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"one-centre s-s pair: the overlap is P pi^(3/2), P = (2 sqrt(ab)/(pi(a+b)))^(3/2) with 2/pi "
       "to 13 decimals",
       [&] {
         TBasis b;
         const double a = 1.7, c = 0.45;
         b.add(1, 1, kP, {a}, {{1.0}});
         b.add(1, 1, kP, {c}, {{1.0}});
         const std::vector<double> r = pair(b, 1, 2, 1, 4, 4);
         // With a = 1.7 and c = 0.45 this is about 0.1318, and times pi^(3/2) = 5.568 the overlap
         // is near 0.734.
         const double p13 = std::pow(0.6366197723675 * std::sqrt(a * c) / (a + c), 1.5);
         const double pfull = std::pow(2.0 / M_PI * std::sqrt(a * c) / (a + c), 1.5);
         const double pi32 = std::pow(M_PI, 1.5);
         EXPECT_NEAR(r[3], p13 * pi32, 4e-16 * r[3]);
         // Cutting 2/pi after 13 decimals changes it by about 1.3e-13 of its value; the power 3/2
         // makes that 1.9e-13 in the overlap, well above the 5e-14 asked for.
         EXPECT_GT(std::abs(r[3] - pfull * pi32), 5e-14 * r[3]);  // the 13 digits matter
         for (int k = 0; k < 3; ++k)
           EXPECT_LE(std::abs(r[std::size_t(k)]), 1e-15 * r[3]);  // <x - A> at A = B
       }},
      {"a primitive pair just below thr1 is skipped, one exactly at thr1 counts",
       [&] {
         TBasis b;
         const double a = 0.8, c = 0.6;
         b.add(1, 1, kP, {a}, {{1.0}});
         b.add(1, 2, kFar, {c}, {{1.0}});
         const double mu = a * c / (a + c);
         double r2 = 0.0;
         for (int d = 0; d < 3; ++d)
           r2 += (kP[std::size_t(d)] - kFar[std::size_t(d)]) *
                 (kP[std::size_t(d)] - kFar[std::size_t(d)]);
         // P must equal the driver's value to the last bit: a smaller one in the driver would fail
         // the first check below, a larger one the second. Keep the constant and the order of
         // operations. Here mu r2 is about 27.5 and P about 1.9e-13.
         const double s = std::sqrt(xal::kGiaoTwoOverPi * mu / (std::sqrt(a) * std::sqrt(c)));
         const double P = s * s * s * std::exp(-mu * r2);
         ASSERT_GT(P, 1e-30);
         w->thr1 = P;
         EXPECT_NE(pair(b, 2, 1, 5, 4, 4)[3], 0.0) << "P = thr1";
         w->thr1 = std::nextafter(P, 1.0);
         // Exact zeros also show that a skipped pair still clears its block, which started as NaN.
         for (double v : pair(b, 2, 1, 5, 4, 4)) EXPECT_EQ(v, 0.0) << "P just below thr1";
       }},
      {"an sp shell takes its s coefficient for s and its p coefficient for p, on either side",
       [&] {
         TBasis b;
         // Shells 3 and 4 split this sp shell into an s and a p shell with the same exponents and
         // centre, one coefficient column each.
         b.add(3, 1, kP, {1.3, 0.4}, {{0.3, 0.5}, {0.8, -0.2}});
         b.add(4, 2, kQ, {0.9}, {{1.0}});
         b.add(1, 1, kP, {1.3, 0.4}, {{0.3, 0.5}});
         b.add(2, 1, kP, {1.3, 0.4}, {{0.8, -0.2}});
         for (int kind : {1, 5}) {
           const std::vector<double> sp_d = pair(b, 1, 2, kind, 4, 4 * 4 * 6);
           const std::vector<double> s_d = pair(b, 3, 2, kind, 4, 4 * 1 * 6);
           const std::vector<double> p_d = pair(b, 4, 2, kind, 4, 4 * 3 * 6);
           const std::vector<double> d_sp = pair(b, 2, 1, kind, 4, 4 * 6 * 4);
           const std::vector<double> d_s = pair(b, 2, 3, kind, 4, 4 * 6 * 1);
           const std::vector<double> d_p = pair(b, 2, 4, kind, 4, 4 * 6 * 3);
           for (int c = 0; c < 4; ++c)
             for (int f = 0; f < 5; ++f)
               for (int x = 0; x < 4; ++x) {
                 // Function 0 of the sp shell is s and 1 to 3 are p, hence x - 1 in the p
                 // reference. For c = 2, x = 3, f = 1 the sp value is word 40 + 15 + 1 = 56 and
                 // its partner word 30 + 10 + 1 = 41.
                 const double bra = sp_d[std::size_t(c * 20 + x * 5 + f)];
                 const double bra_ref = x == 0 ? s_d[std::size_t(c * 5 + f)]
                                               : p_d[std::size_t(c * 15 + (x - 1) * 5 + f)];
                 // With the sp shell second its index runs fastest: the same c, x and f give word
                 // 40 + 4 + 3 = 47 against 30 + 3 + 2 = 35.
                 const double ket = d_sp[std::size_t(c * 20 + f * 4 + x)];
                 const double ket_ref = x == 0 ? d_s[std::size_t(c * 5 + f)]
                                               : d_p[std::size_t(c * 15 + f * 3 + x - 1)];
                 EXPECT_NEAR(bra, bra_ref, 1e-14 * std::abs(bra_ref) + 1e-300)
                     << kind << " sp bra " << c << f << x;
                 EXPECT_NEAR(ket, ket_ref, 1e-14 * std::abs(ket_ref) + 1e-300)
                     << kind << " sp ket " << c << f << x;
               }
         }
       }},
      {"Cartesian shells on both sides: the contracted Cartesian block, unchanged",
       [&] {
         TBasis b;
         const double ca = 0.7, cb = -1.3;
         b.add(5, 1, kP, {1.1}, {{ca}});
         b.add(7, 2, kQ, {0.5}, {{cb}});
         const std::vector<double> r = pair(b, 1, 2, 4, 12, 12 * 60);
         std::vector<double> k(12 * 60);
         const double s =
             std::sqrt(xal::kGiaoTwoOverPi * (1.1 * 0.5 / 1.6) / (std::sqrt(1.1) * std::sqrt(0.5)));
         double r2 = 0.0;
         for (int d = 0; d < 3; ++d)
           r2 += (kP[std::size_t(d)] - kQ[std::size_t(d)]) *
                 (kP[std::size_t(d)] - kQ[std::size_t(d)]);
         const double P = s * s * s * std::exp(-(1.1 * 0.5 / 1.6) * r2);
         xal::giaoshd(*w, 4, 5, 4, 0, 0, 1.1, 0.5, std::sqrt(1.1), std::sqrt(0.5), P, kP.data(),
                      kQ.data(), k.data(), kC.data(), 12 * 60);
         // One primitive on each side leaves a single term, so equality can be exact; the product
         // is formed as (ca k) cb because another order could round differently.
         for (std::size_t e = 0; e < k.size(); ++e) EXPECT_EQ(r[e], ca * k[e] * cb) << e;
       }},
      {"spherical d with p: each block shrinks from 18 to 15 values, packed one after another",
       [&] {
         TBasis b;
         b.add(4, 1, kP, {1.1, 0.3}, {{0.6, 0.5}});
         b.add(5, 1, kP, {1.1, 0.3}, {{0.6, 0.5}});
         b.add(2, 2, kQ, {0.7}, {{1.0}});
         const std::vector<double> sph = pair(b, 1, 3, 5, 4, 4 * 18);
         // Shell 2 repeats shell 1 with Cartesian d functions and supplies the reference. Its 60
         // transformed values are compared with the first 60 of 72 words, so block c must start at
         // 15 c, not 18 c.
         const std::vector<double> want = spherical(pair(b, 2, 3, 5, 4, 4 * 18), 4, 2, 4);
         EXPECT_LE(worst_rel(sph, want), 1e-15);
       }},
      {"ncomp 4 and two spherical d shells: the result fills the first 100 words of 144",
       [&] {
         TBasis b;
         b.add(4, 1, kP, {1.1}, {{1.0}});
         b.add(4, 2, kQ, {0.6}, {{1.0}});
         b.add(5, 1, kP, {1.1}, {{1.0}});
         b.add(5, 2, kQ, {0.6}, {{1.0}});
         // The packed spherical blocks start at words 0, 25, 50 and 75; their Cartesian twins,
         // shells 3 and 4, start at 0, 36, 72 and 108.
         const std::vector<double> sph = pair(b, 1, 2, 1, 4, 144);
         const std::vector<double> want = spherical(pair(b, 3, 4, 1, 4, 144), 4, 4, 4);
         ASSERT_EQ(want.size(), 100u);
         EXPECT_LE(worst_rel(sph, want), 1e-15);
       }},
      {"general contraction g selects coefficient column g + 1, on either side",
       [&] {
         TBasis b;
         // Shells 1 and 2 carry two coefficient columns; shells 3 and 4 hold the second column
         // alone.
         b.add(2, 1, kP, {2.0, 0.5}, {{0.4, 0.7}, {-0.9, 0.2}});
         b.add(4, 2, kQ, {0.8, 0.3}, {{1.0, 0.1}, {0.3, 0.6}});
         b.add(2, 1, kP, {2.0, 0.5}, {{-0.9, 0.2}});
         b.add(4, 2, kQ, {0.8, 0.3}, {{0.3, 0.6}});
         // Whole arrays are compared, so words past the packed result must agree too and none may
         // still be NaN.
         EXPECT_EQ(pair(b, 1, 2, 5, 4, 4 * 18, 1, 1), pair(b, 3, 4, 5, 4, 4 * 18));
         EXPECT_EQ(pair(b, 2, 1, 3, 3, 3 * 18, 1, 0), pair(b, 4, 1, 3, 3, 3 * 18));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->thr1 = 0.0;
    // A failed ASSERT inside a lambda leaves that lambda only, so the following cases still run.
    c.check();
  }
}

TEST_F(GiaoPair, Stops) {
  TBasis b;
  b.add(2, 1, kP, {1.0}, {{1.0}});
  b.add(13, 2, kQ, {1.0}, {{1.0}});
  std::vector<double> r(12 * 28 * 28);
  auto call = [&](int i, int j, int kind, int ncomp) {
    return stop_output([&] {
      xal::giaopair(*w, i, j, 0, 0, b.bas.data(), r.data(), b.inx.data(), kind, 0, 0, kC.data(),
                    ncomp);
    });
  };
  EXPECT_NE(call(2, 1, 1, 4).find("spherical i shells"), std::string::npos);
  // This call and the next pair the p shell with itself, so the i shell cannot be what stops them.
  EXPECT_NE(call(1, 1, 3, 4).find("more components than the kind gives"), std::string::npos);
  EXPECT_NE(call(1, 1, 6, 1).find("integral kind outside 1..5"), std::string::npos);
}

}  // namespace
