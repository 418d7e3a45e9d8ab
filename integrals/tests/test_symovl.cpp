// Overlap between two bases and the symmetry images of the basis.
//  Ovl2bas    one basis with itself equals inton's overlap (both
//             triangles); 6-31G* against cc-pV5Z equals libint2's cross
//             overlap
//  Symfunov   images and signs of C2v water and D2h ethylene, checked by
//             the function values at moved points; p_x in the yz plane;
//             no operations; a molecule that is not symmetric
//  SymimgBasis  the basis card fills the image tables for a molecule with
//             symmetry
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "basis/tests/bastest.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/onel/inton.h"
#include "integrals/onel/sphtr.h"
#include "integrals/onel/symovl.h"
#include "integrals/tests/onel_data.h"
#include "molecule/symload.h"
#include "tests/support/gauss_ref.h"
#include "tests/support/libint_ref.h"

namespace {

// Shell and primitive tables copied out of the pool.
struct Basis {
  std::vector<int> inx;
  std::vector<double> bas;
  int ncs = 0, ncf = 0, nsh = 0;
};

class SymJob : public bastest::BasisJob {
 protected:
  // Runs the basis card for the current molecule and copies the tables.
  Basis load(const std::string& data, const std::string& libname, const std::string& card) {
    library(libname, oneltest::data_text(data));
    run("basis basi=" + card + "\n");
    Basis b;
    b.ncs = xal::getivalf("ncs");
    b.ncf = xal::getivalf("ncf");
    b.nsh = xal::getivalf("nsh");
    b.inx.assign(inx(), inx() + 12 * b.ncs);
    b.bas.assign(bas(), bas() + 13 * b.nsh);
    return b;
  }
  Basis load_631gs() { return load("6-31gs.bas", "6-31g-d", "6-31g*"); }
  Basis load_pv5z() { return load("cc-pv5z.bas", "cc-pv5z", "cc-pv5z"); }
  const double* nuc() const { return xal::bl(xal::getivalf("inuc")); }
};

// ---------------------------------------------------------------- ovl2bas

using Ovl2bas = SymJob;

TEST_F(Ovl2bas, SameBasisIsTheOverlap) {
  const Basis b = load_pv5z();
  const int n = b.ncf;
  std::vector<double> tri(std::size_t(n) * (n + 1) / 2);
  xal::inton(0, 0, tri.data(), b.inx.data(), 0, 0, b.bas.data(), nuc(), b.ncs);
  const int ld = n + 3;
  std::vector<double> S(std::size_t(ld) * n, -7.0), work(2 * xal::kOnelBlock);
  xal::ovl2bas(0, 0, S.data(), b.inx.data(), b.inx.data(), 0, 0, b.bas.data(), b.bas.data(),
               nuc(), nullptr, b.ncs, b.ncs, ld, n, work.data());
  double d = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double t = tri[std::size_t(std::max(i, j)) * (std::max(i, j) + 1) / 2 + std::min(i, j)];
      d = std::max(d, std::abs(S[std::size_t(i) + std::size_t(ld) * j] - t));
    }
  EXPECT_LE(d, 1e-15);
  for (int j = 0; j < n; ++j)
    for (int i = n; i < ld; ++i) EXPECT_EQ(S[std::size_t(i) + std::size_t(ld) * j], -7.0);
}

TEST_F(Ovl2bas, TwoBasesAgainstLibint) {
  const Basis a = load_631gs();
  const Basis b = load_pv5z();
  std::vector<double> S(std::size_t(a.ncf) * b.ncf), work(2 * xal::kOnelBlock);
  xal::ovl2bas(0, 0, S.data(), a.inx.data(), b.inx.data(), 0, 0, a.bas.data(), b.bas.data(),
               nuc(), nullptr, a.ncs, b.ncs, a.ncf, b.ncf, work.data());
  const auto ref =
      xaltest::ref_cross_overlap(a.ncs, a.inx.data(), a.bas.data(), b.ncs, b.inx.data(),
                                 b.bas.data());
  // The reference is by rows (row: function of basis 1); S by columns.
  std::vector<double> rows(S.size());
  for (int i = 0; i < a.ncf; ++i)
    for (int j = 0; j < b.ncf; ++j)
      rows[std::size_t(i) * b.ncf + j] = S[std::size_t(i) + std::size_t(a.ncf) * j];
  EXPECT_LE(xaltest::max_abs_diff(rows, ref), 1e-12);
}

// ---------------------------------------------------------------- symfunov

std::vector<bastest::Centre> ethylene() {
  return {{"c1", 6, 0.0, 0.0, 1.2651},    {"c2", 6, 0.0, 0.0, -1.2651},
          {"h1", 1, 0.0, 1.7435, 2.3309}, {"h2", 1, 0.0, -1.7435, 2.3309},
          {"h3", 1, 0.0, 1.7435, -2.3309}, {"h4", 1, 0.0, -1.7435, -2.3309}};
}

// Value of contracted function f (1-based) of the basis at point r.
double fvalue(const Basis& b, int f, const std::array<double, 3>& r) {
  for (int s = 0; s < b.ncs; ++s) {
    const int* w = &b.inx[std::size_t(12 * s)];
    const int n = w[2], type = w[11];
    if (f <= w[10] || f > w[10] + (w[3] + 1) * n) continue;
    const int c = (f - w[10] - 1) / n, k = (f - w[10] - 1) % n;
    const int l = xal::kShellL[std::size_t(type - 1)];
    std::vector<std::array<int, 3>> pw = xaltest::cart_powers(l);
    if (type == 3) pw.insert(pw.begin(), std::array<int, 3>{0, 0, 0});
    std::vector<double> v(pw.size(), 0.0), work(pw.size());
    for (int p = w[0]; p < w[4]; ++p) {
      const double* row = &b.bas[std::size_t(13 * p)];
      const double d[3] = {r[0] - row[10], r[1] - row[11], r[2] - row[12]};
      const double g = std::exp(-row[0] * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
      for (std::size_t q = 0; q < pw.size(); ++q) {
        const double coef = type == 3 ? row[q == 0 ? 1 : 2] : row[1 + c];
        v[q] += coef * g * std::pow(d[0], pw[q][0]) * std::pow(d[1], pw[q][1]) *
                std::pow(d[2], pw[q][2]);
      }
    }
    xal::sphtr_slow(type, work.data(), v.data(), 1);
    return v[std::size_t(k)];
  }
  ADD_FAILURE() << "no function " << f;
  return 0.0;
}

// Signs of x, y, z of operation codes 1..7.
constexpr int kSigns[7][3] = {{-1, 1, 1},  {1, -1, 1},  {1, 1, -1}, {-1, -1, 1},
                              {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};

struct Images {
  std::vector<int> fun, sh;
};

Images images(const Basis& b, const double* nuc, const std::vector<int>& ops, double thr = 1e-12) {
  Images im{std::vector<int>(std::size_t(7 * b.ncf), 99), std::vector<int>(std::size_t(7 * b.ncs), 0)};
  std::vector<double> moved(std::size_t(13 * b.nsh));
  xal::symfunov(b.ncs, b.nsh, b.ncf, int(ops.size()), ops.data(), nuc, b.bas.data(), moved.data(),
                b.inx.data(), im.fun.data(), im.sh.data(), thr);
  return im;
}

// Every function has an image, and f(R r) = sign * image(r) at sample
// points; every shell's image carries the images of its functions.
void check_images(const Basis& b, const Images& im, const std::vector<int>& ops) {
  const std::array<double, 3> pts[3] = {{0.31, -0.45, 0.77}, {-0.62, 0.18, -1.3}, {1.1, 0.9, 0.2}};
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const int* s = kSigns[ops[k] - 1];
    for (int f = 1; f <= b.ncf; ++f) {
      const int m = im.fun[std::size_t(7 * (f - 1)) + k];
      ASSERT_NE(m, 0) << "op " << ops[k] << " function " << f;
      for (const auto& r : pts) {
        const std::array<double, 3> rr{s[0] * r[0], s[1] * r[1], s[2] * r[2]};
        const double want = (m > 0 ? 1 : -1) * fvalue(b, std::abs(m), r);
        const double got = fvalue(b, f, rr);
        ASSERT_NEAR(got, want, 1e-10 * std::max(1.0, std::abs(want)))
            << "op " << ops[k] << " function " << f << " image " << m;
      }
    }
    for (int sh = 1; sh <= b.ncs; ++sh) {
      const int j = im.sh[std::size_t(7 * (sh - 1)) + k];
      ASSERT_GE(j, 1) << "op " << ops[k] << " shell " << sh;
      const int* wi = &b.inx[std::size_t(12 * (sh - 1))];
      const int* wj = &b.inx[std::size_t(12 * (j - 1))];
      const int m = im.fun[std::size_t(7 * wi[10]) + k];
      EXPECT_EQ(std::abs(m), wj[10] + 1) << "op " << ops[k] << " shell " << sh;
    }
    for (std::size_t kk = ops.size(); kk < 7; ++kk)
      EXPECT_EQ(im.fun[kk], 99) << "operation positions past nop are left alone";
  }
}

using Symfunov = SymJob;

TEST_F(Symfunov, WaterC2v) {
  for (const bool big : {false, true}) {
    const Basis b = big ? load_pv5z() : load_631gs();
    const std::vector<int> ops = {1, 2, 4};
    const Images im = images(b, nuc(), ops);
    check_images(b, im, ops);
    // Oxygen's p_x under the yz plane: minus itself; p_y: plus itself.
    for (int s = 0; s < b.ncs; ++s) {
      const int* w = &b.inx[std::size_t(12 * s)];
      if (w[1] != 1 || w[11] != 2) continue;
      const int px = w[10] + 1, py = w[10] + 2;
      EXPECT_EQ(im.fun[std::size_t(7 * (px - 1))], -px);
      EXPECT_EQ(im.fun[std::size_t(7 * (py - 1))], py);
      EXPECT_EQ(im.sh[std::size_t(7 * s)], s + 1);
    }
  }
}

TEST_F(Symfunov, EthyleneD2h) {
  molecule(ethylene());
  const std::vector<int> ops = {1, 2, 3, 4, 5, 6, 7};
  for (const bool big : {false, true}) {
    const Basis b = big ? load_pv5z() : load_631gs();
    check_images(b, images(b, nuc(), ops), ops);
  }
}

TEST_F(Symfunov, NoOperationsTakesNothing) {
  const Basis b = load_631gs();
  int nreq0 = 0, nmark = 0;
  xal::PoolWord lastw0 = 0, avail = 0, highw0 = 0, basem1 = 0;
  xal::memstat(nreq0, nmark, lastw0, avail, highw0, basem1);
  const Images im = images(b, nuc(), {});
  int nreq = 0;
  xal::PoolWord lastw = 0, highw = 0;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  EXPECT_EQ(highw, highw0);
  EXPECT_EQ(nreq, nreq0);
  for (int v : im.fun) EXPECT_EQ(v, 99);
}

TEST_F(Symfunov, NotSymmetricGivesNoImages) {
  // Water with one hydrogen moved: the yz plane no longer carries the
  // molecule onto itself, the xz plane still does.
  auto w = bastest::water();
  w[2].x -= 0.2;
  molecule(w);
  const Basis b = load_631gs();
  const Images im = images(b, nuc(), {1, 2});
  for (int s = 0; s < b.ncs; ++s) {
    const int* wi = &b.inx[std::size_t(12 * s)];
    if (wi[1] == 1) continue;  // oxygen still maps onto itself
    EXPECT_EQ(im.sh[std::size_t(7 * s)], 0) << "shell " << s + 1;
    for (int f = wi[10] + 1; f <= wi[10] + wi[2]; ++f)
      EXPECT_EQ(im.fun[std::size_t(7 * (f - 1))], 0) << "function " << f;
  }
  for (int f = 1; f <= b.ncf; ++f) EXPECT_NE(im.fun[std::size_t(7 * (f - 1) + 1)], 0);
}

// ---------------------------------------------------------------- symimg

using SymimgBasis = SymJob;

TEST_F(SymimgBasis, BasisCardFillsTheTables) {
  xal::symblock[0] = 3;
  xal::symblock[1] = 1;
  xal::symblock[2] = 2;
  xal::symblock[3] = 4;
  const Basis b = load_631gs();
  const int* fp = xal::pool_ints(xal::getivalf("SymFunPr"), 7 * b.ncf).data();
  const int* sp = xal::pool_ints(xal::getivalf("SymShPr"), 7 * b.ncs).data();
  const Images im = images(b, nuc(), {1, 2, 4}, 1000.0 * xal::getrvalf("acc"));
  for (int f = 0; f < b.ncf; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fp[7 * f + k], im.fun[std::size_t(7 * f + k)]);
  for (int s = 0; s < b.ncs; ++s)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sp[7 * s + k], im.sh[std::size_t(7 * s + k)]);
  check_images(b, im, {1, 2, 4});
  xal::symblock[0] = 0;
}

}  // namespace
