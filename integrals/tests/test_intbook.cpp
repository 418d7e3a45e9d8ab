// Bookkeeping of an integral pass.
//  PassBook.Reset        counters cleared, per-word timers
//  PassBook.Stats        blank word: times; other words: screening lines,
//                        nothing without quartets, 0.0 for nothing to count
//  PassBook.Small        intlabpt, getblkno, trimap
//  PassBook.ShellMaxima  shdenmax and shmaxsq against a brute-force maximum
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/units.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

using PassBook = xaltest::StatJob;

// The word given to intreset decides which timers are cleared: "fock" clears tpairs and tfock but
// keeps tint, and "forc" clears tint. The quartet counters go to zero on the first call.
TEST_F(PassBook, Reset) {
  xal::PassStats& r = stats;
  r.tpairs = r.tfock = r.tint = 5.0;
  r.nqall = r.nqsel = r.nqtot = r.nqcomp = r.nqnatural = r.nqswitched = 7;
  r.nqstable = r.nqunstable = 3;
  xal::intreset(r, "fock");
  EXPECT_EQ(r.tpairs, 0.0);
  EXPECT_EQ(r.tfock, 0.0);
  EXPECT_EQ(r.tint, 5.0);
  for (auto n : {r.nqall, r.nqsel, r.nqtot, r.nqcomp, r.nqnatural, r.nqswitched, r.nqstable,
                 r.nqunstable})
    EXPECT_EQ(n, 0);
  xal::intreset(r, "forc");
  EXPECT_EQ(r.tint, 0.0);
}

TEST_F(PassBook, Stats) {
  xal::PassStats& r = stats;
  // The integral time is the sum of preparation and computation, 1.5 + 2.25 = 3.75 sec; the 10.0
  // passed to intstats is added for the second line, 13.75.
  xal::twelcom.tprep = 1.5;
  r.tint = 2.25;
  xal::intstats(xal::twelcom, r, 1e-10, 0.0, 10.0, "    ");
  const std::string rule(54, '=');
  EXPECT_EQ(stat(), rule + "\n Total time for two-electron integrals  =       3.75 sec\n"
                           " Total time for two-el.ineg. + fockmat  =      13.75 sec\n\n");
  // The output accumulates, so an unchanged length shows that the call with zero counters printed
  // nothing.
  const std::size_t before = stat().size();
  xal::intstats(xal::twelcom, r, 1e-10, 0.0, 0.0, "fock");  // nothing counted: nothing printed
  EXPECT_EQ(stat().size(), before);
  // Retained shares are 50/200 and 1000/4000, both 25.0%. The stable and unstable counts stay
  // zero, and their share has to print as 0.0 although there is nothing to divide by.
  r.nqall = 200;
  r.nqsel = 50;
  r.nqtot = 4000;
  r.nqcomp = 1000;
  xal::intstats(xal::twelcom, r, 1e-10, 0.0, 0.0, "fock");
  const std::string s = stat();
  EXPECT_NE(s.find(rule + "\nscreening of shell quartets with threshold=     1.0000E-10\n"
                          "  contracted level :  total=       200 retained=        50  25.0%\n"
                          "  primitive  level :  total=      4000 retained=      1000  25.0%\n"
                          "        numerically stable =         0 unstable=         0   0.0%\n"),
            std::string::npos)
      << s;
}

TEST(PassBookSmall, LabelsBlocksMaps) {
  int p1 = 0, p2 = 0, p3 = 0;
  // In both calls the third position lies four places after the second: 1 and 5 here, 25 and 29
  // below.
  xal::intlabpt(0, 7, p1, p2, p3);
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(p2, 1);
  EXPECT_EQ(p3, 5);
  xal::intlabpt(3, 2, p1, p2, p3);
  EXPECT_EQ(p2, 25);
  EXPECT_EQ(p3, 29);
  const std::vector<int> list = {9, 4, 7};
  int b = 0;
  // The position in the list counts from 1, so 2 picks the value 4.
  xal::getblkno(2, list.data(), b);
  EXPECT_EQ(b, 4);
  std::vector<int> map(9);
  // The map gives the 1-based place of a pair in the packed lower triangle, the same for both
  // orders. Functions 3 and 1 give 3*2/2 + 1 = 4, and the last pair (3, 3) gives 6.
  xal::trimap(3, map.data());
  EXPECT_EQ(map[2 + 3 * 0], 4);
  EXPECT_EQ(map[0 + 3 * 2], 4);
  EXPECT_EQ(map[2 + 3 * 2], 6);
  EXPECT_EQ(map[1 + 3 * 0], 2);
}

TEST(PassBookSmall, ShellMaxima) {
  xaltest::reset_program_state();
  // Shells of 1, 3 and 0 functions, then 2: functions 1 | 2 3 4 | - | 5 6.
  const int ncs = 4, ncf = 6;
  std::vector<int> inx(12 * ncs, 0);
  // first is the number of functions before the shell and last its final function counted from 1.
  // Shell 2 with 1 and 4 covers functions 2 to 4; equal values, as for shell 3, mean an empty
  // shell.
  const int first[4] = {0, 1, 4, 4}, last[4] = {1, 4, 4, 6};
  for (int s = 0; s < ncs; ++s) {
    inx[12 * s + 10] = first[s];
    inx[12 * s + 9] = last[s];
  }
  // Shell of each function, counted from 1. Shell 3 is absent, so its rows and columns in the
  // expected matrices stay zero.
  const int shell[6] = {1, 2, 2, 2, 4, 4};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> d(ncf * (ncf + 1) / 2), a(ncf * ncf);
  for (double& x : d) x = u(rng);
  for (double& x : a) x = u(rng);
  std::vector<double> m(ncs * ncs), m2(ncs * ncs);
  std::vector<int> work(ncf);
  // shdenmax fills the shell matrix with largest magnitudes but returns the square of the overall
  // largest one.
  const double top2 = xal::shdenmax(inx.data(), ncf, ncs, d.data(), m.data(), work.data());
  xal::shmaxsq(inx.data(), ncf, ncs, a.data(), m2.data(), work.data());
  std::vector<double> want(ncs * ncs, 0.0), want2(ncs * ncs, 0.0);
  double top = 0.0;
  int ij = 0;
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j <= i; ++j, ++ij) {
      const int I = shell[i] - 1, J = shell[j] - 1;
      // The packed density holds one triangle, so each value goes to both (I, J) and (J, I).
      want[I + ncs * J] = want[J + ncs * I] = std::max(want[I + ncs * J], std::abs(d[ij]));
      top = std::max(top, std::abs(d[ij]));
    }
  for (int c = 0; c < ncf; ++c)
    for (int r = 0; r < ncf; ++r) {
      double& w = want2[(shell[r] - 1) + ncs * (shell[c] - 1)];
      // No absolute value is taken here, unlike for the density: the maximum starts at 0, so a
      // shell block with only negative elements gives 0. Rows and columns are kept apart, since
      // this matrix is square and need not be symmetric.
      w = std::max(w, a[r + ncf * c]);
    }
  EXPECT_EQ(m, want);
  EXPECT_EQ(m2, want2);
  EXPECT_EQ(top2, top * top);
  // Largest magnitude 0.5 stores 0.25.
  std::fill(d.begin(), d.end(), 0.1);
  // Element 3 is the packed pair of functions 3 and 1. It is negative, so the 0.25 expected below
  // also needs the magnitude to be taken before comparing.
  d[3] = -0.5;
  EXPECT_EQ(xal::shdenmax(inx.data(), ncf, ncs, d.data(), m.data(), work.data()), 0.25);
}

}  // namespace
