// Shifted blocks of the magnetic and derivative integrals: their edge cases,
// every block against the closed-form reference with shifted powers (i
// shells with raised powers included), and the shifted potential against
// the plain one, the raised bra and the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "integrals/engine/rys.h"
#include "integrals/onel/int1mag.h"
#include "integrals/onel/onepair.h"
#include "integrals/onel/rysnuc.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

// The kernels' work record.
xal::OneElWork ow;

using xaltest::RefOp;
using xaltest::RefOperator;
using xaltest::Vec3;

// Angular momentum indexed by shell code; entry 0 is a filler because codes start at 1. Codes 2
// and 3 both map to l = 1, and from code 4 on l is the code minus 2, so code 8 is l = 6.
constexpr int kLofCode[9] = {0, 0, 1, 1, 2, 3, 4, 5, 6};
// The exponents differ, and so do the three centres on every axis, so a swapped centre or axis
// changes the expected numbers.
const double ka = 1.1, kb = 0.7;
const Vec3 kA = {0.2, -0.1, 0.3}, kB = {-0.3, 0.25, -0.15}, kC = {0.4, 0.5, -0.6};

// The closed-form block of codes La, Lb (no sp: the codes used here are
// single shells) with shifts.
std::vector<double> exact(const RefOperator& op, int La, int Lb, std::array<int, 3> sa,
                          std::array<int, 3> sb) {
  return xaltest::exact_prim_block(op, kLofCode[La], ka, kA, kLofCode[Lb], kb, kB, sa, sb);
}

// Copies block k, counted from 0, out of blocks of n values stored one after another: with n = 9,
// block 2 is elements 18 to 26.
std::vector<double> block(const std::vector<double>& all, int k, int n) {
  return {all.begin() + std::ptrdiff_t(k * n), all.begin() + std::ptrdiff_t((k + 1) * n)};
}

const int kCodes[] = {1, 2, 4, 5, 7, 8};  // s p d f h i

// Runs int1ghC on an s ket, then checks int1ghA against blocks assembled from plain incons
// integrals.
TEST(Int1gh, EdgeCases) {
  const double pref = xaltest::pair_prefactor(ka, kb, kA, kB);
  for (int La : kCodes) {
    const int n = xal::ncomp(La) * xal::ncomp(1);
    // int1ghC blocks 1, 3, 5 vanish for an s ket.
    std::vector<double> out(std::size_t(6 * n), 9.0);
    // The bra shifts start at 5 and must come back as zero, so the routine has to set them itself.
    // The ket shifts come back as (0, 0, 1), the shift of the sixth and last block.
    int sa[3] = {5, 5, 5}, sb[3] = {0, 0, 0};
    const int g[3] = {0, 0, 0};
    xal::int1ghC(ow, La, 1, ka, kb, 0, 0, pref, kA.data(), kB.data(), sa, sb, g, out.data());
    // These blocks lower a ket power by one. An s function has power 0 on every axis, so there is
    // nothing to lower, and the routine must write zeros over the 9.0 put there beforehand.
    for (int k : {0, 2, 4})
      for (double v : block(out, k, n)) EXPECT_EQ(v, 0.0) << La << " block " << k + 1;
    EXPECT_EQ(sa[0] + sa[1] + sa[2], 0);
    EXPECT_EQ(sb[0], 0);
    EXPECT_EQ(sb[1], 0);
    EXPECT_EQ(sb[2], 1);
  }
  for (int La : kCodes)
    for (int Lb : kCodes) {
      const int n = xal::ncomp(La) * xal::ncomp(Lb);
      const std::size_t sz = std::size_t(n);
      std::vector<double> out(4 * sz), s(sz), x(sz);
      int sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
      const int g[3] = {0, 0, 0};
      // The ket shifts and g are zero here, which is what lets the results be compared with
      // unshifted integrals.
      xal::int1ghA(ow, La, Lb, ka, kb, 0, 0, pref, kA.data(), kB.data(), sa, sb, g, out.data());
      // Block 4 is the overlap, blocks 1..3 <x_d> - A_d <>.
      xal::incons(ow, La, Lb, 1, 0, 0, 0, ka, kb, pref, kA.data(), kB.data(), s.data(), nullptr);
      EXPECT_LE(xaltest::max_abs_diff(block(out, 3, n), s), 1e-15) << La << " " << Lb;
      // Raising the bra power on axis d multiplies by (x_d - A_d), so the block equals the first
      // moment minus A_d times the overlap. For d = 1 that is the x moment minus 0.2 times s.
      for (int d = 1; d <= 3; ++d) {
        xal::incons(ow, La, Lb, 3, 0, d, 0, ka, kb, pref, kA.data(), kB.data(), x.data(), nullptr);
        // Turns the moment in x into the expected block in place; s must still hold the overlap
        // from the incons call above the loop.
        for (int k = 0; k < n; ++k) x[std::size_t(k)] -= kA[std::size_t(d - 1)] * s[std::size_t(k)];
        EXPECT_LE(xaltest::max_abs_diff(block(out, d - 1, n), x), 1e-13)
            << La << " " << Lb << " " << d;
      }
      // The routine raises the bra on each axis in turn and has to leave the shifts at zero for
      // its caller.
      EXPECT_EQ(sa[0] + sa[1] + sa[2], 0);
    }
}

// Compares every block with the closed form, passing the same shifts and operator powers g to both
// sides, for all pairs of the listed codes.
TEST(Int1gh, EveryBlockAgainstTheClosedForm) {
  const double pref = xaltest::pair_prefactor(ka, kb, kA, kB);
  struct Ghcase {
    const char* name;
    int rows;
    std::array<int, 3> g, sb;
  };
  // int1ghA with ket shifts up to +2 (the i-i case needs 8 x 9 table entries).
  const Ghcase cases[] = {
      {"A", 4, {0, 0, 0}, {0, 0, 0}},  {"A", 4, {1, 0, 0}, {0, 2, 0}},
      {"A", 4, {0, 1, 1}, {-1, 0, 2}}, {"B", 6, {0, 0, 1}, {}},
      {"C", 6, {1, 0, 0}, {}},
  };
  // Ket shifts of the six int1ghB blocks in output order. Each row raises one axis, lowers another
  // and leaves the third, so the total power stays the same.
  constexpr int kRowsB[6][3] = {{0, 1, -1}, {0, -1, 1}, {-1, 0, 1},
                                {1, 0, -1}, {1, -1, 0}, {-1, 1, 0}};
  // Ket shifts of the six int1ghC blocks: lower, then raise, for x, y and z in turn.
  constexpr int kRowsC[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
  double worst = 0;
  for (const Ghcase& c : cases)
    for (int La : kCodes)
      for (int Lb : kCodes) {
        const int n = xal::ncomp(La) * xal::ncomp(Lb);
        std::vector<double> out(std::size_t(c.rows * n));
        int sa[3] = {0, 0, 0}, sb[3] = {c.sb[0], c.sb[1], c.sb[2]};
        const int g[3] = {c.g[0], c.g[1], c.g[2]};
        const std::string w = c.name;
        if (w == "A")
          xal::int1ghA(ow, La, Lb, ka, kb, 0, 0, pref, kA.data(), kB.data(), sa, sb, g, out.data());
        else if (w == "B")
          xal::int1ghB(ow, La, Lb, ka, kb, 0, 0, pref, kA.data(), kB.data(), sa, sb, g, out.data());
        else
          xal::int1ghC(ow, La, Lb, ka, kb, 0, 0, pref, kA.data(), kB.data(), sa, sb, g, out.data());
        // The reference operator is the product of coordinate powers g, so {0, 1, 1} stands for y
        // times z.
        const RefOperator op{RefOp::moment, {}, c.g};
        for (int k = 0; k < c.rows; ++k) {
          // For A the ket shifts passed in hold for all four blocks, and block k of the first
          // three adds one bra power on axis k; the fourth has no bra shift. For B and C the ket
          // shifts come from the tables instead.
          std::array<int, 3> bs{}, ks = c.sb;
          if (w == "A" && k < 3) bs[std::size_t(k)] = 1;
          if (w == "B") ks = {kRowsB[k][0], kRowsB[k][1], kRowsB[k][2]};
          if (w == "C") ks = {kRowsC[k][0], kRowsC[k][1], kRowsC[k][2]};
          const double d = xaltest::max_abs_diff(block(out, k, n), exact(op, La, Lb, bs, ks));
          worst = std::max(worst, d);
          EXPECT_LE(d, 1e-12) << w << " " << La << " " << Lb << " block " << k + 1;
        }
      }
  std::printf("  int1gh* max |diff| %.2e\n", worst);
}

// n roots of the pair for C, as the caller of int1rys stores them.
void nroots(int n) {
  // Builds the Rys argument p |P - C|^2, with P the exponent-weighted centre of the pair. Here p =
  // 1.8 and P is about (0.006, 0.036, 0.125), which gives about 1.61.
  const double p = ka + kb;
  double x = 0;
  for (int d = 0; d < 3; ++d) {
    const double P = (ka * kA[std::size_t(d)] + kb * kB[std::size_t(d)]) / p;
    x += (P - kC[std::size_t(d)]) * (P - kC[std::size_t(d)]);
  }
  // The roots go into ow.rys, the same record call_int1rys hands to the kernel, so nroots has to
  // run first with a count that covers the shifted powers.
  xal::rysroots(ow.rys.roots, p * x, n);
}

// floor((la + lb)/2) + extra roots.
void roots(int La, int Lb, int extra) { nroots((kLofCode[La] + kLofCode[Lb]) / 2 + extra); }

// Precondition: ow.rys holds roots for this same pair and centre, put there by nroots or roots.
void call_int1rys(int La, int Lb, const int* sa, const int* sb, double* out) {
  xal::int1rys(ow.rys, La, Lb, ka, kb, xaltest::pair_prefactor(ka, kb, kA, kB), kA[0], kA[1], kA[2],
               kB[0], kB[1], kB[2], kC[0], kC[1], kC[2], sa, sb, 0, out);
}

// With no shifts int1rys has to agree with rysnucpr for all 64 code pairs, the sp code 3 included.
TEST(Int1rys, ZeroShiftsGiveThePlainPotential) {
  const int none[3] = {0, 0, 0};
  for (int La = 1; La <= 8; ++La)
    for (int Lb = 1; Lb <= 8; ++Lb) {
      const int n = xal::ncomp(La) * xal::ncomp(Lb);
      std::vector<double> plain(static_cast<std::size_t>(n)), got(static_cast<std::size_t>(n));
      xal::rysnucpr(ow.rys, La, Lb, ka, kb, xaltest::pair_prefactor(ka, kb, kA, kB), kA[0], kA[1],
                    kA[2], kB[0], kB[1], kB[2], kC[0], kC[1], kC[2], plain.data());
      // One extra root is already enough without shifts: for p on p the count is 2/2 + 1 = 2. A
      // further root must not change the value, because the quadrature is already exact.
      for (int extra : {1, 2}) {  // the same roots, then the count that covers shifts
        roots(La, Lb, extra);
        call_int1rys(La, Lb, none, none, got.data());
        EXPECT_LE(xaltest::max_abs_diff(got, plain), 1e-13) << La << " " << Lb << " " << extra;
      }
    }
}

// A bra shift of +1 in x turns each component into one of the next higher shell, so the shifted
// block must reappear among the rows of the plain potential for l + 1.
TEST(Int1rys, BraShiftGivesTheRaisedBra) {
  const int sa[3] = {1, 0, 0}, none[3] = {0, 0, 0};
  const double pref = xaltest::pair_prefactor(ka, kb, kA, kB);
  // Code 3 is left out because it mixes s and p, and code 8 because the table has no code for l =
  // 7.
  for (int La : {1, 2, 4, 5, 6, 7})
    for (int Lb = 1; Lb <= 8; ++Lb) {
      const int na = xal::ncomp(La), nb = xal::ncomp(Lb);
      // Going up from p skips the sp code, so 2 becomes 4; from d upwards the next code is the
      // next l.
      const int Lr = La == 1 ? 2 : La == 2 ? 4 : La + 1;  // the code of l + 1
      const int nr = xal::ncomp(Lr);
      std::vector<double> got(std::size_t(na * nb)), up(std::size_t(nr * nb));
      roots(La, Lb, 2);
      call_int1rys(La, Lb, sa, none, got.data());
      xal::rysnucpr(ow.rys, Lr, Lb, ka, kb, pref, kA[0], kA[1], kA[2], kB[0], kB[1], kB[2], kC[0],
                    kC[1], kC[2], up.data());
      const std::array<int, 3>* pa = xal::comppow(La);
      const std::array<int, 3>* pr = xal::comppow(Lr);
      // Finds the row of the raised shell whose powers are those of component i with one more x,
      // such as (2, 0, 0) to (3, 0, 0). The search needs no bound because the higher shell holds
      // every such component.
      for (int i = 0; i < na; ++i) {
        int r = 0;
        while (!(pr[r][0] == pa[i][0] + 1 && pr[r][1] == pa[i][1] && pr[r][2] == pa[i][2])) ++r;
        for (int j = 0; j < nb; ++j)
          EXPECT_NEAR(got[std::size_t(i * nb + j)], up[std::size_t(r * nb + j)], 1e-13)
              << La << " " << Lb << " " << i << " " << j;
      }
    }
}

TEST(Int1rys, ShiftsAgainstTheClosedForm) {
  // The reference is the potential of a unit charge at kC.
  const RefOperator pot{RefOp::potential, {{1.0, kC}}, {}};
  struct Shift {
    std::array<int, 3> sa, sb;
  };
  // The sums per axis of bra and ket shift stay at 2 or below, the most int1rys accepts. The
  // totals are -1, 2, 2 and 4.
  const Shift shifts[] = {{{-1, 0, 0}, {0, 0, 0}},
                          {{0, 0, 0}, {0, 2, 0}},
                          {{1, 0, -1}, {1, -1, 2}},
                          {{2, 1, 0}, {0, 1, 0}}};
  double worst = 0;
  for (const Shift& s : shifts)
    for (int La : kCodes)
      for (int Lb : kCodes) {
        const int n = xal::ncomp(La) * xal::ncomp(Lb);
        std::vector<double> got(static_cast<std::size_t>(n));
        // Enough roots for the total shift t: floor((la + lb + t)/2) + 1.
        const int t = s.sa[0] + s.sa[1] + s.sa[2] + s.sb[0] + s.sb[1] + s.sb[2];
        // A negative total counts as 0, so lowering never reduces the number of roots. For i on i
        // with a total of 4 this gives (12 + 4)/2 + 1 = 9 roots.
        nroots((kLofCode[La] + kLofCode[Lb] + std::max(t, 0)) / 2 + 1);
        call_int1rys(La, Lb, s.sa.data(), s.sb.data(), got.data());
        const double d = xaltest::max_abs_diff(got, exact(pot, La, Lb, s.sa, s.sb));
        worst = std::max(worst, d);
        EXPECT_LE(d, 1e-11) << La << " " << Lb;
      }
  std::printf("  int1rys max |diff| %.2e\n", worst);
}

class Int1rysFatal : public xaltest::FreshJob {};

// A single shift of 3 is refused even though the other side has none. The roots are set up
// beforehand, so the stop comes from the shift check.
TEST_F(Int1rysFatal, ShiftsOutsideTheirRange) {
  const int sa[3] = {0, 3, 0}, sb[3] = {0, 0, 0};
  double out[9];
  roots(2, 2, 2);
  xaltest::expect_termination([&] { call_int1rys(2, 2, sa, sb, out); });
  EXPECT_NE(output().find("power shifts outside -1..2"), std::string::npos);
}

// Each shift is within -1..2 on its own, but bra and ket add up to 3 on the y axis, which is
// refused with the same message.
TEST_F(Int1rysFatal, ShiftsAboveTwoTogether) {
  const int sa[3] = {0, 2, 0}, sb[3] = {0, 1, 0};
  double out[9];
  roots(2, 2, 2);
  xaltest::expect_termination([&] { call_int1rys(2, 2, sa, sb, out); });
  EXPECT_NE(output().find("power shifts outside -1..2"), std::string::npos);
}

}  // namespace
