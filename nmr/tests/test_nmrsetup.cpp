// The shielding set-up and print pieces and the translation vector.
//  NmrTables.TensorPrints  nmrtprt's three modes, atom 7 and atom 100 (I2
//      fields as asterisks, I4 with the number)
//  NmrTables.EquivalenceList  water in C2v with a point charge: rep, op,
//      pos; no symmetry; a table that misses an atom stops
//  NmrTables.DummyAtomsDropped  nmrdumm keeps the order of the rest
//  NmrTables.ImagePrintsRotatedTensor  an image atom prints the
//      representative's principal values with R V R^T as direction cosines
//  NmrTables.MemoryTest  a need of exactly lcore - f - 100000 words is
//      refused, one word less passes
//  NmrTranslation.Vectors  the least-squares vector solves its normal
//      equations; a linear molecule and a single atom find none; the
//      pairwise vector makes c + d x T vanish for a pair along x; the
//      weights are the function pairs between the atoms
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "framework/textutil.h"
#include "framework/units.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "nmr/nmrsetup.h"
#include "nmr/nmrshift.h"
#include "nmr/nmrtrans.h"
#include "tests/support/xaltest.h"

namespace {

class NmrTables : public xaltest::FreshJob {
 protected:
  std::vector<std::string> new_lines(const std::string& before) {
    std::istringstream in(output().substr(before.size()));
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(xal::rtrim(l));
    return v;
  }
};

TEST_F(NmrTables, TensorPrints) {
  const double A[9] = {1.5, 2.25, -3.0, 4.0, 5.125, 6.0, 7.0, 8.0, 9.5};
  const double B[9] = {-1.0, 0.0, 0.5, 0.0, -2.0, 0.0, 0.25, 0.0, -3.0};
  const std::string rule(72, '-');
  const auto sp = [](int n) { return std::string(std::size_t(n), ' '); };
  // ("- AVERAGE =",F12.5,25X,F12.5,9X,'  -') and ('-',' AVERAGE =',18X,F12.5,28X,'  -').
  const std::string avg2 = "- AVERAGE =     5.37500" + sp(25) + "    -2.00000" + sp(9) + "  -";
  const std::string avg1 = "- AVERAGE =" + sp(18) + "     5.37500" + sp(28) + "  -";
  struct Case {
    int atom;
    const char* mode;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {7, "blank",
       {"--          Diamagnetic        ATOM  7             Paramagnetic       --", rule,
        "    1.5000      2.2500     -3.0000 *    -1.0000      0.0000      0.5000",
        "    4.0000      5.1250      6.0000 *     0.0000     -2.0000      0.0000",
        "    7.0000      8.0000      9.5000 *     0.2500      0.0000     -3.0000", rule,
        avg2}},
      {100, "blank",
       {"--          Diamagnetic        ATOM **             Paramagnetic       --", rule,
        "    1.5000      2.2500     -3.0000 *    -1.0000      0.0000      0.5000",
        "    4.0000      5.1250      6.0000 *     0.0000     -2.0000      0.0000",
        "    7.0000      8.0000      9.5000 *     0.2500      0.0000     -3.0000", rule,
        avg2}},
      {100, "total",
       {rule, "--" + sp(18) + " Total shielding for atom no **" + sp(18) + " --", rule,
        "                      1.5000      2.2500     -3.0000",
        "                      4.0000      5.1250      6.0000",
        "                      7.0000      8.0000      9.5000", rule,
        avg1, rule}},
      {100, "short", {"Isotropic shielding of atom  100 =     5.3750"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.atom));
    const std::string before = output();
    xal::nmrtprt(c.atom, B, A, 6, c.mode);
    EXPECT_EQ(new_lines(before), c.want);
  }
}

TEST_F(NmrTables, EquivalenceList) {
  // Water: O unique, H2 unique, H3 the image of H2 under operations 2 and
  // 3 (sigma(xz), C2); a point charge (centre 4).
  const std::vector<int> images = {1, 2, 3, 1, 3, 2, 1, 3, 2};
  std::vector<int> unique = {1, 2};
  int nuniq = 2;
  xal::NmrEquiv e = xal::nmrequiv(4, 1, 3, nuniq, unique, 3, images);
  EXPECT_EQ(nuniq, 3);
  EXPECT_EQ(std::vector<int>(e.rep.begin() + 1, e.rep.end()), (std::vector<int>{1, 2, 2, 4}));
  EXPECT_EQ(std::vector<int>(e.op.begin() + 1, e.op.end()), (std::vector<int>{0, 0, 2, 0}));
  EXPECT_EQ(std::vector<int>(e.pos.begin() + 1, e.pos.end()), (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(unique[2], 4);

  // Without reduction every centre is its own.
  std::vector<int> all = {1, 2, 3};
  int n3 = 3;
  e = xal::nmrequiv(3, 0, 3, n3, all, 1, std::vector<int>{1, 2, 3});
  EXPECT_EQ(std::vector<int>(e.pos.begin() + 1, e.pos.end()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(e.op.begin() + 1, e.op.end()), (std::vector<int>{0, 0, 0}));

  // A table in which no operation reaches atom 3.
  const std::vector<int> broken = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  std::vector<int> u2 = {1, 2};
  int n2 = 2;
  const std::string text = stop_output([&] { xal::nmrequiv(3, 0, 3, n2, u2, 3, broken); });
  EXPECT_NE(text.find("Problems making atom/operation equivalence list"), std::string::npos) << text;
}

TEST_F(NmrTables, DummyAtomsDropped) {
  std::vector<int> list = {5, 1, 4, 6, 2, 7};
  int n = 6;
  xal::nmrdumm(3, 2, n, list.data());  // centres 4 and 5 are dummies
  list.resize(std::size_t(n));
  EXPECT_EQ(list, (std::vector<int>{1, 6, 2, 7}));
}

TEST_F(NmrTables, ImagePrintsRotatedTensor) {
  // Two atoms, atom 2 the image of atom 1 under a C2 about z.
  const int na = 2;
  std::vector<double> S(18 * na, 0.0);
  const double A[9] = {10, 1, 0, 1, 20, 2, 0, 2, 30};
  const double B[9] = {-1, 0.5, 0, 0.5, -2, 0, 0, 0, -3};
  std::copy(A, A + 9, S.begin());
  std::copy(B, B + 9, S.begin() + 9 * na);
  const std::vector<double> ops = {1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, -1, 0, 0, 0, 1};
  xal::NmrEquiv e;
  e.rep = {0, 1, 1};
  e.op = {0, 0, 2};
  e.pos = {0, 1, 1};
  xal::io::OpenSpec sp;
  ASSERT_EQ(xal::io::open(8, (dir / "log.txt").string(), sp), 0);
  const std::string before = output();
  xal::nmrprint(na, S.data(), std::vector<std::string>{"C ", "C "}, ops, e, std::vector<int>{2, 1},
                6, 8, 0, true);
  xal::io::close(8);
  const std::vector<std::string> out = new_lines(before);
  // Rows of atom 1 and atom 2: value, then the three cosines.
  std::vector<std::vector<double>> rows;
  for (const std::string& l : out)
    if (l.rfind("--  ", 0) == 0 && l.find('.') != std::string::npos && l.find("Average") == std::string::npos) {
      std::istringstream in(l.substr(2, l.size() - 4));
      std::vector<double> r(4);
      for (double& v : r) in >> v;
      rows.push_back(r);
    }
  ASSERT_EQ(rows.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(rows[std::size_t(k)][0], rows[std::size_t(k + 3)][0]);
    // C2(z): x and y cosines change sign, z keeps it (up to the column's sign).
    const double s = rows[std::size_t(k)][3] != 0.0 ? (rows[std::size_t(k + 3)][3] / rows[std::size_t(k)][3]) : -1.0;
    EXPECT_NEAR(rows[std::size_t(k + 3)][1], -s * rows[std::size_t(k)][1], 1e-7);
    EXPECT_NEAR(rows[std::size_t(k + 3)][2], -s * rows[std::size_t(k)][2], 1e-7);
  }
  // The representative folded once: B cleared, A + B in its slot.
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(S[std::size_t(9 * na + k)], 0.0);
    EXPECT_EQ(S[std::size_t(k)], A[k] + B[k]);
  }
  const std::string log = read_file("log.txt");
  EXPECT_NE(log.find("C   Atom=   1 Isotropic shielding=    18.00000"), std::string::npos) << log;
  EXPECT_NE(log.find("C   Atom=   2 Isotropic shielding=    18.00000"), std::string::npos) << log;
}

TEST_F(NmrTables, MemoryTest) {
  xaltest::alloc_pool(100000);
  xal::twelcom.ncf = 10;  // need = 4 ncf^2 + ncf + 15 ntri + 12 = 1247
  xal::PoolWord f = 0;
  xal::getmem(0, f);
  xal::relmem(1);
  const long long need = 4 * 100 + 10 + 15 * 55 + 12;
  xal::setival(xal::key::lcore, int(f + need + 100000));
  const std::string text = stop_output([] { xal::Chshift(); });
  EXPECT_NE(text.find("common bl too small for shift run"), std::string::npos) << text;
  EXPECT_NE(text.find("Memory: needed and available"), std::string::npos) << text;
  xal::setival(xal::key::lcore, int(f + need + 100001));
  xal::Chshift();
}

class NmrTranslation : public ::testing::Test {};

std::vector<double> nuclei(const std::vector<std::vector<double>>& r) {
  std::vector<double> x;
  for (const auto& p : r) x.insert(x.end(), {1.0, p[0], p[1], p[2], 0.0});
  return x;
}

// The shell table of one s shell per atom (one function each) and, on atom
// 1, a p shell.
std::vector<int> shells(int na) {
  std::vector<int> inx;
  int f = 0;
  for (int a = 1; a <= na; ++a) {
    inx.insert(inx.end(), {a - 1, a, 1, 0, a, 0, 0, 0, 0, f + 1, f, 1});
    ++f;
  }
  inx.insert(inx.end(), {na, 1, 3, 0, na + 1, 0, 0, 0, 0, f + 3, f, 2});
  return inx;
}

TEST_F(NmrTranslation, Vectors) {
  // Weights: functions on atom 1 (4) times those on atom b (1).
  const std::vector<int> W = xal::transweights(3, shells(3).data(), 4);
  EXPECT_EQ(W[1 + 3 * 0], 4);  // (2, 1)
  EXPECT_EQ(W[2 + 3 * 0], 4);  // (3, 1)
  EXPECT_EQ(W[2 + 3 * 1], 1);  // (3, 2)
  EXPECT_EQ(W[0 + 3 * 1], 0);  // upper triangle unused

  // A bent molecule away from the origin: the fit's gradient vanishes.
  const std::vector<double> x = nuclei({{3.0, 2.0, 1.0}, {4.5, 2.0, 1.2}, {2.6, 3.4, 0.7}});
  double T[3];
  int t = 1;
  xal::transfit(W, 3, x.data(), T, t);
  EXPECT_EQ(t, 1);
  double g[3] = {0, 0, 0};
  for (int a = 1; a < 3; ++a)
    for (int b = 0; b < a; ++b) {
      const double w = double(W[std::size_t(a + 3 * b)]) * W[std::size_t(a + 3 * b)];
      const double* A = &x[std::size_t(5 * a + 1)];
      const double* B = &x[std::size_t(5 * b + 1)];
      const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
      double c[3], dT[3], r[3], dr[3];
      xal::cross3(A, B, c);
      xal::cross3(d, T, dT);
      for (int k = 0; k < 3; ++k) r[k] = c[k] + dT[k];
      xal::cross3(d, r, dr);  // minus the gradient of w |r|^2 / 2 in T
      for (int k = 0; k < 3; ++k) g[k] += w * dr[k];
    }
  for (double v : g) EXPECT_NEAR(v, 0.0, 1e-9);

  // A linear molecule: the fit is singular, no vector.
  const std::vector<double> lin = nuclei({{1.0, 1.0, 0.0}, {1.0, 1.0, 2.0}, {1.0, 1.0, 3.5}});
  t = 3;
  xal::transfit(W, 3, lin.data(), T, t);
  EXPECT_EQ(t, 0);
  // One atom: no pair.
  t = 1;
  xal::transfit(std::vector<int>{0}, 1, nuclei({{2.0, 1.0, 0.0}}).data(), T, t);
  EXPECT_EQ(t, 0);
  t = 2;
  xal::transpair(std::vector<int>{0}, 1, nuclei({{2.0, 1.0, 0.0}}).data(), T, t);
  EXPECT_EQ(t, 0);

  // A pair along x: c + d x T = 0 in y and z.
  const std::vector<double> px = nuclei({{3.0, 2.0, 1.0}, {1.0, 2.0, 1.0}});
  t = 2;
  xal::transpair(std::vector<int>{0, 3, 0, 0}, 2, px.data(), T, t);
  EXPECT_EQ(t, 2);
  double c[3], dT[3];
  const double d[3] = {2.0, 0.0, 0.0};
  xal::cross3(&px[1], &px[6], c);
  xal::cross3(d, T, dT);
  EXPECT_NEAR(c[1] + dT[1], 0.0, 1e-12);
  EXPECT_NEAR(c[2] + dT[2], 0.0, 1e-12);
  EXPECT_EQ(T[0], 0.0);  // not solved for
}

}  // namespace
