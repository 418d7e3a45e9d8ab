// DFT memory planning: work amounts of every task code, slot sizes and
// contents; the per-shell smallest exponents; primitive normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "dft/dftmem.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "tests/support/xaltest.h"

namespace {

using xal::PoolWord;

// Three s shells over four primitives: exponents (5, 0.5, 1.2), (0.3), and
// a shell whose record names no primitive; the atoms 1, 1, 2.
const double kExp[4] = {5.0, 0.5, 1.2, 0.3};
const int kFirst[3] = {0, 3, 4}, kLast[3] = {3, 4, 4}, kAtom[3] = {1, 1, 2};

class DftMemJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(1500000);
    int ibas = 0, ictr = 0;
    xal::getmem(13 * 4, ibas);
    double* bas = xal::pool_doubles(ibas, 13 * 4).data();
    std::fill(bas, bas + 13 * 4, 0.0);  // the pool keeps what earlier tests left
    for (int k = 0; k < 4; ++k) bas[13 * k] = kExp[k];
    xal::getmem4(12 * 3, ictr);
    int* inx = xal::pool_start_ints(ictr, 12 * 3).data();
    // Whole records (basis/setinx.h), words 1-based: 1 first primitive - 1,
    // 2 atom, 3 functions, 4 general contractions less one, 5 last
    // primitive, 6-9 0, 10 last function, 11 first function - 1, 12 type.
    for (int s = 0; s < 3; ++s) {
      const int rec[12] = {kFirst[s], kAtom[s], 1, 0, kLast[s], 0, 0, 0, 0, s + 1, s, 1};
      std::copy(rec, rec + 12, inx + 12 * s);
    }
    xal::setival(xal::key::ibas, ibas);
    xal::setival(xal::key::ictr, ictr);
    xal::setival(xal::key::nsh, 4);
    xal::setival(xal::key::ncs, 3);
    xal::setival(xal::key::ncf, 100);
    xal::setival(xal::key::nmo, 5);
    xal::setival(xal::key::ndum, 1);
  }
  // Water (O, H, H) in bohr; a dummy atom is counted in "na" only.
  const std::vector<int> ian = {8, 1, 1};
  const std::vector<double> xc = {0, 0, 0.2, 0, 1.4, -0.9, 0, -1.4, -0.9};
  PoolWord next_free() {
    PoolWord at = 0;
    xal::getmem(0, at);
    xal::relmem(1);
    return at;
  }
};

// Work amount in slot 12 for F = 100 functions, batches of b points, A
// atoms, N = 5 orbitals; expected values worked out by hand from the
// sizing rules. Codes 0 and 1 reserve no batch area; codes 2 to 8 reserve
// it in slot 10; a count above 1 adds N F (count - 1) words in slot 11.
TEST_F(DftMemJob, WorkAmountAndSlots) {
  struct Case {
    int ifun, task, count, b, atoms, wghtd;
    PoolWord work;
  } cases[] = {
      {1, 0, 1, 50, 3, -1, 10251}, {5, 0, 1, 50, 3, -1, 25551},  // 2Fb+5b+1; +3Fb+6b
      {2, 1, 1, 50, 3, -1, 10351}, {4, 1, 1, 50, 3, -1, 25951},  // 100 and 400 more
      {3, 2, 1, 50, 3, -1, 25251}, {6, 2, 1, 50, 3, -1, 55551},
      {1, 3, 1, 50, 3, -1, 25351}, {6, 3, 1, 50, 3, -1, 55951},
      {1, 2, 1, 1, 30, -1, 1391},  {1, 3, 1, 1, 30, -1, 1391},   // A(A+3) above (F+5)b
      {1, 4, 1, 50, 3, -1, 15251}, {7, 4, 1, 50, 3, -1, 30566},  // +3N for gga
      {1, 5, 1, 50, 3, 0, 55391},  {7, 5, 1, 50, 3, 0, 106437},
      {1, 5, 1, 50, 3, 1, 60174},                                // weight derivatives
      {1, 5, 1, 1, 3, 0, 15150},   {1, 5, 1, 1, 3, 1, 15150},    // the 3F(F+1)/2 floor
      {1, 6, 1, 50, 3, -1, 10310}, {7, 6, 1, 50, 3, -1, 26032},
      {1, 7, 1, 50, 3, 0, 55699},  {7, 7, 1, 50, 3, 0, 107640},
      {1, 7, 1, 50, 3, 1, 60482},  {7, 7, 1, 1, 3, 0, 15150},
      {1, 8, 1, 50, 3, -1, 10537}, {7, 8, 1, 50, 3, -1, 26722},
      {1, 0, 3, 50, 3, -1, 10251}, {1, 4, 2, 50, 1, -1, 15251},  // count above 1
  };
  for (const Case& c : cases) {
    const std::string tag = "functional " + std::to_string(c.ifun) + " task " +
                            std::to_string(c.task) + " b " + std::to_string(c.b) + " wghtd " +
                            std::to_string(c.wghtd);
    xal::PoolMark mark;
    xal::setival(xal::key::na, c.atoms + 1);
    if (c.wghtd >= 0) xal::setival(xal::key::wghtd, c.wghtd);
    std::vector<int> ian(std::size_t(c.atoms), 1);
    std::vector<double> xc(3 * std::size_t(c.atoms));
    for (int a = 0; a < c.atoms; ++a) xc[3 * a] = 1.5 * a;
    xal::DFTMem(c.ifun, c.task, c.count, 400, 434, c.b, ian.data(), xc.data());
    const auto& t = xal::DFTMemTab;
    EXPECT_EQ(t[11], c.work) << tag;
    const PoolWord A = c.atoms;
    const PoolWord sizes[9] = {A * A, A * A, A, 3390, 1130, 4, 3, 520800, 173600};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(t[s + 1] - t[s], sizes[s]) << tag << " slot " << s + 1;
    PoolWord end = t[8] + sizes[8];
    if (c.task >= 2) {
      EXPECT_EQ(t[9], end) << tag;
      end += c.work;
    } else {
      EXPECT_EQ(t[9], 0) << tag;
    }
    if (c.count > 1) {
      EXPECT_EQ(t[10], end) << tag;
      end += 5 * 100 * (c.count - 1);
    } else {
      EXPECT_EQ(t[10], 0) << tag;
    }
    EXPECT_EQ(next_free(), end) << tag;
  }
}

// The arrays DFTMem fills: the molecule's grid set-up, the smallest
// exponent per shell (1e25 for the shell without primitives) and the
// primitive factors. One atom: single-word slots 1 to 3.
TEST_F(DftMemJob, FillsGridSetupAndBasisData) {
  xal::setival(xal::key::na, 4);
  xal::DFTMem(4, 0, 1, 400, 434, 50, ian.data(), xc.data());
  const auto& t = xal::DFTMemTab;
  const double* rdist = xal::pool_doubles(t[0], 9).data();
  const double d12 = std::sqrt(1.4 * 1.4 + 1.1 * 1.1);
  EXPECT_NEAR(rdist[1], 1.0 / d12, 1e-15);  // RDIST(2, 1)
  EXPECT_EQ(rdist[0], 0.0);
  const double* aij = xal::pool_doubles(t[1], 9).data();
  EXPECT_EQ(aij[1], -aij[3]);
  EXPECT_NE(aij[1], 0.0);
  EXPECT_NEAR(xal::pool_doubles(t[2], 3)[0], d12, 1e-14);  // RMIN(1)
  const double* wleb = xal::pool_doubles(t[4], 1130).data();
  double w14 = 0;
  for (int k = 0; k < 14; ++k) w14 += wleb[k];
  EXPECT_NEAR(w14, 1.0, 1e-15);
  const double* xleb = xal::pool_doubles(t[3], 3390).data();
  EXPECT_NEAR(xleb[0] * xleb[0] + xleb[1] * xleb[1] + xleb[2] * xleb[2], 1.0, 1e-15);
  const auto expmin = xal::pool_doubles(t[6], 3);
  EXPECT_EQ(expmin[0], 0.5);
  EXPECT_EQ(expmin[1], 0.3);
  EXPECT_EQ(expmin[2], 1.0e25);
  const auto prinorm = xal::pool_doubles(t[5], 4);
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(prinorm[k], std::pow(2 * kExp[k] / std::numbers::pi, 0.75),
                1e-15 * prinorm[k]);

  xal::PoolMark mark;
  xal::setival(xal::key::na, 2);
  const double one[3] = {0, 0, 0};
  const int z[1] = {6};
  xal::DFTMem(1, 1, 1, 400, 434, 50, z, one);
  EXPECT_EQ(t[1] - t[0], 1);
  EXPECT_EQ(t[2] - t[1], 1);
  EXPECT_EQ(t[3] - t[2], 1);
  EXPECT_EQ(xal::pool_doubles(t[0], 1)[0], 0.0);
  xaltest::reset_program_state();
  EXPECT_EQ(t, (std::array<PoolWord, 12>{}));
}

// Codes 5 and 7 read "wghtd"; the others do not. A missing key stops the job.
TEST_F(DftMemJob, WeightDerivativeKeyReadOnlyForHessians) {
  xal::setival(xal::key::na, 4);
  {
    xal::PoolMark mark;
    xal::DFTMem(1, 6, 1, 400, 434, 50, ian.data(), xc.data());
  }
  xaltest::expect_termination([&] { xal::DFTMem(1, 7, 1, 400, 434, 50, ian.data(), xc.data()); });
  const std::string rep = read_file("out.txt");
  EXPECT_NE(rep.find("no such value exists wghtd"), std::string::npos) << rep;
}

// The primitive factor is the s part of the closed-form normalisation of a
// Cartesian Gaussian x^a y^b z^c exp(-alpha r^2) of every angular type:
// N(a,b,c) = [int x^2a y^2b z^2c exp(-2 alpha r^2)]^(-1/2)
//          = PrimNorm (4 alpha)^(L/2) / sqrt((2a-1)!! (2b-1)!! (2c-1)!!).
TEST(PrimNorm, ClosedFormCartesianNormalisation) {
  const std::vector<double> alpha = {1.0, 16.0, 0.037, 2.5e4, 0.71};
  std::vector<double> basdat(13 * alpha.size(), 0.0);
  for (std::size_t k = 0; k < alpha.size(); ++k) basdat[13 * k] = alpha[k];
  auto dfact = [](int n) {  // (2n-1)!!
    long double f = 1;
    for (int i = 2 * n - 1; i > 1; i -= 2) f *= i;
    return f;
  };
  // int x^(2n) exp(-2 alpha x^2) dx = Gamma(n + 1/2) / (2 alpha)^(n + 1/2)
  auto moment = [](int n, long double a) {
    return std::tgamma((long double)n + 0.5L) / std::pow(2 * a, (long double)n + 0.5L);
  };
  for (int type = 1; type <= xal::kShellTypes; ++type) {
    // one shell of this type over primitives 2..5 (the first is another shell's)
    std::vector<int> inx(24, 0);
    inx[4] = 1;
    inx[12] = 1;
    inx[16] = int(alpha.size());
    inx[23] = type;
    std::vector<double> norm(alpha.size(), -1.0);
    xal::PrimNorm(2, basdat.data(), inx.data(), norm.data());
    const int L = xal::kShellL[std::size_t(type - 1)];
    for (std::size_t k = 0; k < alpha.size(); ++k) {
      const long double a = alpha[k];
      for (int nx = L; nx >= 0; --nx)
        for (int ny = L - nx; ny >= 0; --ny) {
          const int nz = L - nx - ny;
          const long double ref = 1 / std::sqrt(moment(nx, a) * moment(ny, a) * moment(nz, a));
          const long double got = norm[k] * std::pow(4 * a, L / 2.0L) /
                                  std::sqrt(dfact(nx) * dfact(ny) * dfact(nz));
          EXPECT_NEAR(double(got / ref), 1.0, 2e-15)
              << "type " << type << " alpha " << alpha[k] << " powers " << nx << ny << nz;
        }
    }
  }
}

}  // namespace
