// The response scratch files, the near-linear-dependency advice and the
// symmetrisation of three first-order matrices.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "derivatives/cphf/nmrfiles.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

// Jobs here use a scratch root "job" inside the test directory and dimensions small enough to work
// out the record lengths by hand. The keys are set in SetUp because nmropen is called with a flag
// alone and has to find the path and the sizes in the depot.
class NmrFiles : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "job").string());
    xal::setival(xal::key::ncf, 3);  // ntri 6: records of 18 doubles
    xal::setival(xal::key::ncs, 2);  // .screen records of 4 doubles
  }
  std::string path(const std::string& ext) const { return (dir / ("job" + ext)).string(); }
};

// Direct-access units with their file extensions and record lengths in doubles. With ncf 3 a
// packed triangle has 3*4/2 = 6 elements, so three components give 18; .screen is ncs*ncs = 2*2 =
// 4.
const struct {
  int unit;
  const char* ext;
  std::size_t doubles;
} kDirect[] = {{61, ".fock1", 18}, {62, ".over1", 18}, {63, ".dens1", 18},
               {64, ".resi1", 18}, {65, ".dcon1", 18}, {69, ".screen", 4}};

TEST_F(NmrFiles, OpenWithTheirRecordLengthsAndCloseDeleting) {
  // Both flag values run in one job, so the second pass also shows that nmrclose gave the units
  // and file names back.
  for (int flag : {0, 1}) {
    xal::nmropen(flag);
    for (const auto& f : kDirect) {
      ASSERT_TRUE(xal::io::is_open(f.unit)) << f.unit;
      EXPECT_EQ(xal::io::unit_path(f.unit), path(f.ext));
      // The longer vector has one double more than the record (19 against 18, or 5 against 4). Its
      // refusal pins the record length from above, while the full-length round trip through record
      // 2 pins it from below.
      std::vector<double> rec(f.doubles, 1.5), longer(f.doubles + 1, 2.0);
      EXPECT_EQ(xal::io::write_direct(f.unit, 2, std::as_bytes(std::span(rec))), 0) << f.unit;
      EXPECT_NE(xal::io::write_direct(f.unit, 1, std::as_bytes(std::span(longer))), 0) << f.unit;
      std::vector<double> back(f.doubles);
      EXPECT_EQ(xal::io::read_direct(f.unit, 2, std::as_writable_bytes(std::span(back))), 0);
      EXPECT_EQ(back, rec);
    }
    // Unit 66 belongs to the open set for a positive flag and must stay closed for flag 0.
    EXPECT_EQ(xal::io::is_open(66), flag > 0);
    if (flag > 0) { EXPECT_EQ(xal::io::unit_path(66), path(".temp1")); }
    xal::nmrclose();
    for (int unit : {61, 62, 63, 64, 65, 66, 69}) EXPECT_FALSE(xal::io::is_open(unit)) << unit;
    for (const auto& f : kDirect) EXPECT_FALSE(std::filesystem::exists(path(f.ext))) << f.ext;
    EXPECT_FALSE(std::filesystem::exists(path(".temp1")));
    xal::nmrclose();  // nothing open: passes
  }
}

TEST_F(NmrFiles, AFileThatCannotBeOpenedStops) {
  // The directory "missing" is not created, so the open fails. The messages must name .fock1 on
  // unit 61, which fixes that file as the first one opened.
  xal::setchval(xal::key::scrf, (dir / "missing" / "job").string());
  xaltest::expect_termination([] { xal::nmropen(0); });
  EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. 1 in nmropen **");
  EXPECT_NE(xal::getchtrim("errm2").find((dir / "missing" / "job.fock1").string()),
            std::string::npos);
  EXPECT_NE(xal::getchtrim("errm2").find("unit 61"), std::string::npos);
}

class Advice : public xaltest::FreshJob {};

TEST_F(Advice, ThresholdsFromTheSmallestOverlapEigenvalue) {
  // The expected thr2 follows min(thr2, xlows*1e-6/max(nsym, 1)), raised to 1e-12 if smaller, once
  // xlows is below 5e-6. For example xlows 3e-6 with nsym 3 gives 3e-12/3 = 1e-12, and with nsym 0
  // it gives 3e-12. Below 1e-7 thres also goes from 1e-5 to 5e-5.
  const struct {
    double xlows;  // < 0: absent
    int nsym;
    double thr2, thres;
    double want_thr, want_thres;
    bool advice, loosened;
  } cases[] = {
      {-1.0, 0, 1e-8, 1e-5, 1e-8, 1e-5, false, false},      // absent: 0.1
      {5e-6, 0, 1e-8, 1e-5, 1e-8, 1e-5, false, false},      // at the limit
      {4e-6, 0, 1e-8, 1e-5, 4e-12, 1e-5, true, false},      // nsym 0 counts 1
      {4e-6, 1, 1e-8, 1e-5, 4e-12, 1e-5, true, false},
      {3e-6, 3, 1e-8, 1e-5, 1e-12, 1e-5, true, false},      // 1e-12 floor
      {4e-6, 3, 1e-13, 1e-5, 1e-12, 1e-5, true, false},     // floor raises too
      {4e-6, 0, 1e-12, 1e-5, 1e-12, 1e-5, true, false},
      {2e-6, 0, 1e-13, 1e-5, 1e-12, 1e-5, true, false},
      {3e-6, 0, 1e-11, 1e-5, 3e-12, 1e-5, true, false},
      {1e-7, 0, 1e-8, 1e-5, 1e-12, 1e-5, true, false},      // not below 1e-7
      {9e-8, 0, 1e-8, 1e-5, 1e-12, 5e-5, true, true},
  };
  for (const auto& c : cases) {
    xal::setival(xal::key::nsym, c.nsym);
    if (c.xlows >= 0) xal::setrval("xlows", c.xlows);
    // The -1 in thr3 is a marker: it must survive a call without advice and be replaced by the new
    // thr2 otherwise.
    double thr2 = c.thr2, thr3 = -1.0, thres = c.thres;
    xal::cphfadvice(thr2, thr3, thres);
    const std::string out = output();
    EXPECT_NEAR(thr2, c.want_thr, 1e-25) << c.xlows << " " << c.nsym;
    EXPECT_EQ(thr3, c.advice ? thr2 : -1.0) << c.xlows;
    EXPECT_NEAR(thres, c.want_thres, 1e-18) << c.xlows;
    EXPECT_EQ(out.find("Near Linear Dependency in Basis Set") != std::string::npos, c.advice);
    EXPECT_EQ(out.find("sharpen threshold for integrals") != std::string::npos, c.advice);
    EXPECT_EQ(out.find("loosen  threshold for cphf conv") != std::string::npos, c.loosened);
    // Rows are independent, so the fixture is rebuilt between them. The SetUp after the last row
    // leaves a live fixture for the TearDown that the test framework runs itself.
    TearDown();
    SetUp();
  }
}

// Dense reference: each packed matrix stands for the antisymmetric matrix
// M (M(j,m) stored for j >= m, M(m,j) = -M(j,m) above the diagonal); the
// operation g carries function p to sign(p) * |image(p)|, and an axial
// component c picks up det(R) R_cc. One generator gives M + R M.
struct Op {
  // Handed to symfock1 in the packed codes array; the dense reference works from diag and image
  // instead, so the two paths share no decoding.
  int code;
  std::array<int, 3> diag;  // the operation's action on (x, y, z)
  std::vector<int> image;   // signed images of functions 1..ncf
};

std::vector<double> dense_sym(const std::vector<Op>& ops, int n, std::vector<double> A) {
  const std::size_t ntri = std::size_t(n) * (n + 1) / 2;
  // Reads any element of the full antisymmetric matrix from the packed lower triangle. The indices
  // are 1-based and taken by value, so the swap stays local; a diagonal element comes back with a
  // plus sign.
  auto at = [&](const std::vector<double>& X, int c, int j, int m) {
    const double s = j >= m ? 1.0 : -1.0;
    if (j < m) std::swap(j, m);
    return s * X[c * ntri + std::size_t(j) * (j - 1) / 2 + m - 1];
  };
  // Operations act in sequence, the second on the result of the first. B collects the new matrix
  // while A stays unchanged, because an image element may lie anywhere in the triangle.
  for (const Op& op : ops) {
    const int det = op.diag[0] * op.diag[1] * op.diag[2];
    std::vector<double> B(A.size());
    for (int c = 0; c < 3; ++c)
      for (int j = 1; j <= n; ++j)
        for (int m = 1; m <= j; ++m) {
          const int pj = op.image[j - 1], pm = op.image[m - 1];
          // For the plane yz with images -2, -1 of functions 1, 2, the pair (2,1) goes to (1,2),
          // whose value is -M(2,1), and the two function signs cancel. The x component has
          // det*diag = (-1)(-1) = 1 and gives M - M = 0; y has -1 and gives 2M.
          const double sign = det * op.diag[c] * (pj < 0 ? -1 : 1) * (pm < 0 ? -1 : 1);
          B[c * ntri + std::size_t(j) * (j - 1) / 2 + m - 1] =
              at(A, c, j, m) + sign * at(A, c, std::abs(pj), std::abs(pm));
        }
    A = B;
  }
  return A;
}

TEST(SymFock1, AgainstTheDenseImages) {
  // Four functions; each operation squares to the identity, so a function
  // carried to -q is the image of q with the same sign.
  const struct {
    const char* what;
    std::vector<Op> ops;
  } cases[] = {
      {"plane yz swapping 1,2 with a sign, 3 fixed, 4 odd",
       {{1, {-1, 1, 1}, {-2, -1, 3, -4}}}},
      {"C2(z) swapping 3,4 and inversion fixing all but 1",
       {{4, {-1, -1, 1}, {1, 2, 4, 3}}, {7, {-1, -1, -1}, {-1, 2, 3, 4}}}},
      {"C2(x), plane xz, plane xy",
       {{6, {1, -1, -1}, {1, -2, 4, 3}},
        {2, {1, -1, 1}, {2, 1, 3, 4}},
        {3, {1, 1, -1}, {-1, 2, -3, 4}}}},
      {"C2(y) and inversion with every function fixed",
       {{5, {-1, 1, -1}, {1, 2, 3, 4}}, {7, {-1, -1, -1}, {1, 2, 3, 4}}}},
  };
  const int n = 4, ntri = n * (n + 1) / 2;
  std::vector<double> A0(3 * ntri);
  // The values are nonzero and follow no straight line, so a lost term or a wrong sign or index
  // shows in the comparison.
  for (std::size_t k = 0; k < A0.size(); ++k) A0[k] = 0.37 * double(k + 1) - 0.11 * double(k * k % 7);
  for (const auto& c : cases) {
    std::vector<double> table(4 * n + 4, 0.0), codes(4, 0.0);
    // The table keeps seven positions for a function whatever the number of operations: operation
    // g of function p sits at g + 7*(p-1), counted from 1. Operation 2 of function 3 is therefore
    // at 2 + 14 = 16.
    for (std::size_t g = 0; g < c.ops.size(); ++g) {
      xal::iputat(codes.data(), int(g) + 1, c.ops[g].code);
      for (int p = 1; p <= n; ++p)
        xal::iputat(table.data(), int(g) + 1 + 7 * (p - 1), c.ops[g].image[p - 1]);
    }
    std::vector<double> A = A0;
    xal::symfock1(int(c.ops.size()), n, A.data(), table.data(), codes.data());
    const std::vector<double> want = dense_sym(c.ops, n, A0);
    for (std::size_t k = 0; k < A.size(); ++k) EXPECT_NEAR(A[k], want[k], 1e-12) << c.what << " " << k;
  }
}

TEST(SymFock1, OwnImagesDoubledOrZeroedAndOneFunctionLeftAlone) {
  // Two functions fixed by the operation: under C2(z) the z component of a
  // fixed pair doubles, x and y vanish.
  std::vector<double> table(4 * 7, 0.0), codes(1, 0.0);
  // Code 4 has det 1 and diagonal (-1, -1, 1), so for fixed functions x and y give M - M = 0 and z
  // gives 2M: 7, 8, 9 become 14, 16, 18.
  xal::iputat(codes.data(), 1, 4);
  xal::iputat(table.data(), 1, 1);
  xal::iputat(table.data(), 8, 2);
  std::vector<double> A = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  xal::symfock1(1, 2, A.data(), table.data(), codes.data());
  EXPECT_EQ(A, (std::vector<double>{0, 0, 0, 0, 0, 0, 14, 16, 18}));
  std::vector<double> one = {1, 2, 3};
  // With a single function symfock1 returns the input as it was, although the rule above would
  // give 0, 0, 6.
  xal::symfock1(1, 1, one.data(), table.data(), codes.data());
  EXPECT_EQ(one, (std::vector<double>{1, 2, 3}));
}

}  // namespace
