// The X, W and Y terms against their closed forms, summed directly over
// made-up amplitudes, exchange integrals and orbitals.
//  XWYTerms.ClosedForms  X, W, Y (overwritten), Yp and DDT over a table:
//      plain MP2 with a frozen core orbital, SCS, p1 = p2 = 1 against the
//      plain factors, one active orbital (no i > j terms); an amplitude
//      stored with code -3 gives its one line
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/gradient/xwyterms.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Vec = std::vector<double>;

// Unit of the packed amplitudes and integrals: the records hold whole multiples of it, and
// xwyterms gets the same value to scale them back.
constexpr double kThr = 1e-8;

// A dense column-major matrix.
struct Mat {
  int n = 0, m = 0;
  Vec v;
  Mat() = default;
  Mat(int rows, int cols) : n(rows), m(cols), v(std::size_t(rows) * cols, 0.0) {}
  double& operator()(int i, int j) { return v[std::size_t(i) + std::size_t(n) * j]; }
  double operator()(int i, int j) const { return v[std::size_t(i) + std::size_t(n) * j]; }
};
// Product of a and b, either one taken transposed through ta and tb. The inner dimensions must
// agree; nothing checks them.
Mat mul(const Mat& a, const Mat& b, bool ta = false, bool tb = false) {
  const int n = ta ? a.m : a.n, k = ta ? a.n : a.m, m = tb ? b.n : b.m;
  Mat c(n, m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      double s = 0;
      for (int l = 0; l < k; ++l) s += (ta ? a(l, i) : a(i, l)) * (tb ? b(j, l) : b(l, j));
      c(i, j) = s;
    }
  return c;
}
// Element by element x a + y b for two matrices of one shape. With y = 0 and b = a it is a plain
// scaling.
Mat lin(double x, const Mat& a, double y, const Mat& b) {
  Mat c = a;
  for (std::size_t k = 0; k < c.v.size(); ++k) c.v[k] = x * a.v[k] + y * b.v[k];
  return c;
}
// Reproducible filler without zeros by design of the indices. With symmetric set, the larger index
// plays p and the smaller q, so (1, 3) and (3, 1) both give sin(s + 4.01).
Mat made_up(int n, int m, double s, bool symmetric = false) {
  Mat a(n, m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const int p = symmetric ? std::max(i, j) : i, q = symmetric ? std::min(i, j) : j;
      a(i, j) = std::sin(s + 0.73 * p + 1.31 * q + 0.17 * p * q);
    }
  return a;
}
// Shape 's' packs the upper triangle column by column, (0,0), (0,1), (1,1), (0,2) and so on; the
// lower triangle is never read, so a must be symmetric. Shape 'd' keeps the diagonal alone, the
// other shapes the full column-major array.
void put(std::string_view name, char shape, const Mat& a) {
  matdef(name, shape, a.n, a.m);
  const std::span<double> s = matview(name);
  if (shape == 's') {
    std::size_t k = 0;
    for (int i = 0; i < a.n; ++i)
      for (int j = 0; j <= i; ++j) s[k++] = a(j, i);
  } else if (shape == 'd') {
    for (int i = 0; i < a.n; ++i) s[std::size_t(i)] = a(i, i);
  } else {
    std::copy(a.v.begin(), a.v.end(), s.begin());
  }
}
// Reads by 1-based element, not through the raw storage, so a packed matrix can be compared with a
// full n x m one.
Mat get(std::string_view name, int n, int m) {
  Mat a(n, m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) matgetel(name, i + 1, j + 1, a(i, j));
  return a;
}
// Within tol times the largest element of want.
void expect_near(const Mat& got, const Mat& want, double tol, const char* what) {
  double big = 0;
  for (double v : want.v) big = std::max(big, std::abs(v));
  // A reference that is all but zero would make the comparison meaningless, so it fails here.
  EXPECT_GT(big, 1e-3) << what;
  for (std::size_t k = 0; k < want.v.size(); ++k)
    EXPECT_NEAR(got.v[k], want.v[k], tol * big) << what << " element " << k;
}

class XWYTerms : public xaltest::FreshJob {};

TEST_F(XWYTerms, ClosedForms) {
  xaltest::alloc_pool(400000);
  struct Case {
    const char* name;
    int ncf, nocc, ncore, nvirt;
    int iscs;
    double p1, p2;
    bool big;  // one amplitude in the third range of the code
  };
  const Case cases[] = {
      {"plain, frozen core", 8, 4, 1, 4, 0, 0, 0, true},
      {"scs", 7, 3, 0, 4, 1, 1.2, 1.0 / 3.0, false},
      {"scs 1 1", 7, 3, 0, 4, 1, 1.0, 1.0, false},
      {"one active orbital", 6, 2, 1, 4, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int ncf = c.ncf, nocc = c.nocc, nvirt = c.nvirt, nact = c.nocc - c.ncore;
    setival("iscs", c.iscs);
    setrval("p1", c.p1);
    setrval("p2", c.p2);
    // Weights in alpha T^T - beta T. Plain MP2 has 2 and 1; p1 = p2 = 1 gives the same pair, while
    // 1.2 and 1/3 give 1.533 and 0.333.
    const double alpha = c.iscs > 0 ? c.p1 + c.p2 : 2.0, beta = c.iscs > 0 ? c.p2 : 1.0;
    const Mat cv = made_up(ncf, nvirt, 0.1), co = made_up(ncf, nocc, 0.9);
    Mat ca(ncf, nact);
    for (int mu = 0; mu < ncf; ++mu)
      for (int i = 0; i < nact; ++i) ca(mu, i) = co(mu, i + c.ncore);
    const Mat s = made_up(ncf, ncf, 0.4, true), fk = made_up(ncf, ncf, 1.7, true), a = made_up(nact, nact, 2.2, true);
    Mat e(nvirt, nvirt);
    for (int b = 0; b < nvirt; ++b) e(b, b) = 0.3 + 0.21 * b;
    Vec eocc(static_cast<std::size_t>(nact));
    for (int i = 0; i < nact; ++i) eocc[std::size_t(i)] = -1.1 + 0.3 * i;

    // the files and the direct sums
    const std::size_t nv2 = std::size_t(nvirt) * nvirt, nvo = std::size_t(nvirt) * nocc;
    // Five bytes an element, a one-byte code and a four-byte value. For nvirt = nocc = 4 that is
    // 80 bytes for an amplitude record and 160 for the two exchange blocks.
    io::OpenSpec ts{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, std::int64_t(5 * nv2)};
    io::OpenSpec ks{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, std::int64_t(10 * nvo)};
    ASSERT_EQ(io::open(41, "w.Tij", ts), 0);
    ASSERT_EQ(io::open(42, "w.Kov", ks), 0);
    Mp2Record tr(0, std::int64_t(nv2)), kr(0, 2 * std::int64_t(nvo));
    Mat sum1(nvirt, nvirt), sum2(nvirt, nvirt), sum4(nvirt, nvirt), b1(nvirt, nocc);
    int p = 0;
    for (int i = 1; i <= nact; ++i)
      for (int j = 1; j <= i; ++j) {
        // p is the record number of pair (i, j) in both files, i(i-1)/2 + j: pair (3, 2) is record
        // 5.
        ++p;
        // whole numbers in units of the threshold, which the code keeps
        Mat tu = made_up(nvirt, nvirt, 0.37 * p, i == j), ku = made_up(nvirt, 2 * nocc, 0.61 * p);
        for (double& x : tu.v) x = std::round(0.05 * x / kThr);
        // Record 2 is pair (2, 1). 3e11 units lie beyond a 32-bit integer (about 2.1e9), whereas
        // the other amplitudes stay within 5e6.
        if (c.big && p == 2) tu(1, 2) = 3e11;
        for (double& x : ku.v) x = std::round(0.2 * x / kThr);
        const Mat t = lin(kThr, tu, 0, tu), k12 = lin(kThr, ku, 0, ku);
        // One exchange record holds two nvirt x nocc blocks side by side: the first goes with pair
        // (i, j), the second with (j, i).
        Mat k1(nvirt, nocc), k2(nvirt, nocc);
        for (int q = 0; q < nvirt; ++q)
          for (int o = 0; o < nocc; ++o) {
            k1(q, o) = k12(q, o);
            k2(q, o) = k12(q, o + nocc);
          }
        // Sized for the exchange record and shared with the amplitudes, so nv2 must not exceed 2
        // nvo, that is nvirt <= 2 nocc. The last case, 4 and 2, just meets this.
        std::vector<std::int8_t> cc(2 * nvo);
        std::vector<std::int32_t> vv(2 * nvo);
        mp2pack_array(tu.v, 1.0, std::span(cc.data(), nv2), std::span(vv.data(), nv2));
        ASSERT_EQ(tr.write(41, p, {}, std::span(cc.data(), nv2), std::span(vv.data(), nv2)), 0);
        mp2pack_array(ku.v, 1.0, cc, vv);
        ASSERT_EQ(kr.write(42, p, {}, cc, vv), 0);

        Mat tt(nvirt, nvirt);
        for (int x = 0; x < nvirt; ++x)
          for (int y = 0; y < nvirt; ++y) tt(x, y) = alpha * t(y, x) - beta * t(x, y);
        const double eij = eocc[std::size_t(i - 1)] + eocc[std::size_t(j - 1)];
        // Adds what one ordered pair gives to the four sums: T Tt, the same times eij, T e Tt with
        // the virtual energies between, and Tt K.
        auto add = [&](const Mat& t1, const Mat& tt1, const Mat& k) {
          const Mat prod = mul(t1, tt1);
          sum1 = lin(1, sum1, 1, prod);
          sum4 = lin(1, sum4, eij, prod);
          sum2 = lin(1, sum2, 1, mul(mul(t1, e), tt1));
          b1 = lin(1, b1, 1, mul(tt1, k));
        };
        add(t, tt, k1);
        // Only i >= j is stored, so (j, i) enters here with transposed amplitudes and the second
        // exchange block. Diagonal pairs count once. Adding both orders is also what makes sum1
        // symmetric, as the packed X requires.
        if (i > j) {
          Mat t_t(nvirt, nvirt), tt_t(nvirt, nvirt);
          for (int x = 0; x < nvirt; ++x)
            for (int y = 0; y < nvirt; ++y) {
              t_t(x, y) = t(y, x);
              tt_t(x, y) = tt(y, x);
            }
          add(t_t, tt_t, k2);
        }
      }
    const Mat x = mul(mul(cv, sum1), cv, false, true);
    // The -4 term joins virtual to occupied orbitals and has no transposed partner, so W is not
    // symmetric and is stored as a full square.
    const Mat w = lin(2, mul(mul(cv, lin(1, sum2, -1, sum4)), cv, false, true), -4,
                      mul(mul(cv, b1), co, false, true));
    Mat y = mul(s, mul(cv, b1));
    for (double& v : y.v) v *= -4;
    const Mat fca = mul(fk, mul(ca, a));
    for (int mu = 0; mu < ncf; ++mu)
      for (int i = 0; i < nact; ++i) y(mu, i + c.ncore) -= 4 * fca(mu, i);
    const Mat ddt = lin(2, x, -2, mul(mul(ca, a), ca, false, true));

    // the named matrices of the step
    put("Tij", 'q', Mat(nvirt, nvirt));
    put("Ttilda", 'q', Mat(nvirt, nvirt));
    put("Kvo", 'r', Mat(nvirt, nocc));
    put("B1", 'r', Mat(nvirt, nocc));
    Mat tvir(nvirt, ncf);
    for (int q = 0; q < nvirt; ++q)
      for (int mu = 0; mu < ncf; ++mu) tvir(q, mu) = cv(mu, q);
    // The same coefficients as virt, transposed; the two must agree.
    put("tvir", 'r', tvir);
    matdef("eocc", 'v', nact, 1);
    matfrom("eocc", eocc.data(), nact);
    put("evir", 'd', e);
    put("virt", 'r', cv);
    put("occa", 'r', co);
    put("occu", 'r', ca);
    put("ovla", 's', s);
    put("fock", 's', fk);
    put("Aik", 'q', a);
    put("X", 's', Mat(ncf, ncf));
    put("W", 'q', Mat(ncf, ncf));
    put("W1", 's', Mat(ncf, ncf));
    put("W2", 's', Mat(ncf, ncf));
    put("Y", 'r', made_up(ncf, nocc, 5.0));  // overwritten by the step
    // Yp covers the active columns of Y, 2 to 4 in the frozen core case, so Y has to be defined
    // first.
    matsub("Yp", "Y", c.ncore + 1, nocc);
    put("DDT", 's', Mat(ncf, ncf));

    // Marks where this run's output begins, so that the threshold line of the first case is not
    // found again in later ones.
    const std::size_t before = output().size();
    xwyterms(ncf, nact, nvirt, 41, 42, 0, kThr, nocc);
    // So tight a tolerance works because the stored numbers are whole units and lose nothing to
    // rounding at 1e-8.
    expect_near(get("X", ncf, ncf), x, 1e-13, "X");
    expect_near(get("W", ncf, ncf), w, 1e-13, "W");
    expect_near(get("Y", ncf, nocc), y, 1e-13, "Y");
    expect_near(get("DDT", ncf, ncf), ddt, 1e-13, "DDT");
    const std::string out = output().substr(before);
    if (c.big) {
      // The position is 1-based and column-major: element (1, 2), counted from zero, with nvirt =
      // 4 is 1 + 8 + 1 = 10.
      EXPECT_NE(out.find(" Threshold Tij - imov: " + std::to_string(1 + 2 * nvirt + 1) + " i1: -3\n"),
                std::string::npos)
          << out;
    } else {
      EXPECT_EQ(out.find("Threshold Tij"), std::string::npos) << out;
    }
    // The next case defines the same names with other dimensions and opens units 41 and 42 again.
    matreset();
    io::close(41, true);
    io::close(42, true);
  }
}

}  // namespace
