// Checks, normalisation and shell order of the basis tables.
//  Basnorm: worked examples, and unit self-overlap of every contraction of
//    every type once the primitive factor left to the integrals is put
//    back, from Gaussian moment integrals.
//  Reorder: the standard order and the function map; errors.
//  Chkstab: the stability verdicts. Chkbasis, Baslim, Shbyatom.
#include <cmath>
#include <vector>

#include "basis/basis.h"
#include "basis/tests/bastest.h"

namespace {

using namespace xal;

// Shell tables built in a test: type, atom, primitives, contractions - 1.
struct ShellSpec {
  int type, atom, nprim, ngc;
};
std::vector<int> table(const std::vector<ShellSpec>& spec) {
  std::vector<int> inx(12 * spec.size(), 0);
  int p = 0, f = 0;
  for (std::size_t s = 0; s < spec.size(); ++s) {
    int* r = inx.data() + 12 * s;
    const ShellSpec& c = spec[s];
    r[0] = p;
    r[1] = c.atom;
    r[2] = kShellFuncs[std::size_t(c.type - 1)];
    r[3] = c.ngc;
    p += c.nprim;
    r[4] = p;
    r[10] = f;
    f += r[2] * (c.ngc + 1);
    r[9] = f;
    r[11] = c.type;
  }
  return inx;
}

// Primitive records built in a test: exponent in word 1, two
// coefficients in words 2 and 3, the other words 0.
std::vector<double> records(const std::vector<double>& a, const std::vector<double>& w2,
                            const std::vector<double>& w3) {
  std::vector<double> bas(13 * a.size(), 0.0);
  for (std::size_t p = 0; p < a.size(); ++p) {
    bas[13 * p] = a[p];
    bas[13 * p + 1] = w2[p];
    bas[13 * p + 2] = w3[p];
  }
  return bas;
}

class Basnorm : public bastest::BasisJob {};

TEST_F(Basnorm, WorkedExamples) {
  struct Case {
    const char* why;
    int type;
    std::vector<double> exps, coefs, want;  // coefs/want: word 2 (and 3 for "l")
  };
  const Case cases[] = {
      {"s of one primitive: S = 1", 1, {2.0}, {1.0}, {1.0}},
      {"s of two equal primitives: K = 1/2, S = 4", 1, {1.0, 1.0}, {1.0, 1.0}, {0.5, 0.5}},
      {"p of exponent 4: 2 sqrt(4)", 2, {4.0}, {1.0}, {4.0}},
      {"all coefficients 0: S below acc, only g(a)", 4, {1.5, 0.5}, {0.0, 0.0}, {0.0, 0.0}},
      {"l: s and p sums apart, p times 2 sqrt(a)", 3, {4.0}, {3.0, 5.0}, {1.0, 4.0}},
  };
  for (const Case& c : cases) {
    const int np = int(c.exps.size());
    std::vector<int> inx = table({{c.type, 1, np, 0}});
    std::vector<double> bas(13 * std::size_t(np), 0.0);
    const int nc = c.type == 3 ? 2 : 1;
    for (int p = 0; p < np; ++p) {
      bas[13 * std::size_t(p)] = c.exps[std::size_t(p)];
      for (int k = 0; k < nc; ++k)
        bas[13 * std::size_t(p) + 1 + std::size_t(k)] = c.coefs[std::size_t(nc * p + k)];
    }
    basnorm(1, inx.data(), bas.data());
    for (int p = 0; p < np; ++p)
      for (int k = 0; k < nc; ++k)
        EXPECT_NEAR(bas[13 * std::size_t(p) + 1 + std::size_t(k)],
                    c.want[std::size_t(nc * p + k)], 1e-14)
            << c.why;
  }
}

// (2n-1)!!
double dfact(int n) {
  double r = 1.0;
  for (int k = 2 * n - 1; k > 1; k -= 2) r *= k;
  return r;
}

TEST_F(Basnorm, UnitSelfOverlapForEveryType) {
  // Norm constant k of each type (g(a) = k a^(l/2)) and, for the types
  // normalised like a Cartesian monomial, its powers (x^i y^j z^k).
  struct TypeCase {
    int type, l;
    double k;
    int mi, mj, mk;  // monomial; mi < 0: none (convention constant only)
  };
  const TypeCase types[] = {
      {1, 0, 1.0, 0, 0, 0},
      {2, 1, 2.0, 1, 0, 0},
      {4, 2, 4.0, 1, 1, 0},
      {5, 2, 4.0, 1, 1, 0},
      {6, 3, std::sqrt(8.0 / 5.0), -1, 0, 0},
      {7, 3, std::sqrt(8.0 / 3.0), -1, 0, 0},
      {8, 4, 16.0 / std::sqrt(15.0), 3, 1, 0},
      {9, 5, 32.0 / std::sqrt(105.0), 4, 1, 0},
      {10, 6, 64.0 / std::sqrt(945.0), 5, 1, 0},
      {11, 4, 1.0, -1, 0, 0},
      {12, 5, 1.0, -1, 0, 0},
  };
  // Exponents and two contractions of an oxygen s set (6-31G), the second
  // contraction made up.
  const std::vector<double> a = {5484.67170, 825.234950, 188.046960,
                                 52.9645000, 16.8975700, 5.79963530};
  const std::vector<double> c1 = {0.0018311, 0.0139501, 0.0684451, 0.2327143, 0.4701930, 0.3585209};
  const std::vector<double> c2 = {-0.01, 0.05, -0.3, 0.0, 0.8, 0.45};
  const double pi = 3.14159265358979323846;
  for (const TypeCase& t : types) {
    std::vector<int> inx = table({{t.type, 1, 6, 1}});
    std::vector<double> bas = records(a, c1, c2);
    basnorm(1, inx.data(), bas.data());
    // Overlap of x^i y^j z^k e^(-a r^2) with the same of exponent b:
    // (2i-1)!!(2j-1)!!(2k-1)!! pi^(3/2) / (2^l (a+b)^(l+3/2)); for the types
    // without a monomial the constant is the one the norm constant implies.
    const double cang =
        t.mi >= 0 ? dfact(t.mi) * dfact(t.mj) * dfact(t.mk) / std::pow(2.0, t.l)
                  : std::pow(2.0, t.l) / (t.k * t.k);
    for (int c = 1; c <= 2; ++c) {
      double s = 0.0;
      for (std::size_t p = 0; p < 6; ++p)
        for (std::size_t q = 0; q < 6; ++q) {
          // The factor left out: (2/pi)^(3/4) a^(3/4).
          const double dp = bas[13 * p + std::size_t(c)] * std::pow(2.0 / pi, 0.75) *
                            std::pow(a[p], 0.75);
          const double dq = bas[13 * q + std::size_t(c)] * std::pow(2.0 / pi, 0.75) *
                            std::pow(a[q], 0.75);
          s += dp * dq * cang * std::pow(pi, 1.5) / std::pow(a[p] + a[q], t.l + 1.5);
        }
      EXPECT_NEAR(s, 1.0, 1e-12) << "type " << t.type << " contraction " << c;
    }
  }
}

TEST_F(Basnorm, LShellBothParts) {
  // The oxygen sp set of 6-31G: the s part as an s function, the p part as x.
  const std::vector<double> a = {15.5396160, 3.59993360, 1.01376180};
  const std::vector<double> cs = {-0.1107775, -0.1480263, 1.1307670};
  const std::vector<double> cp = {0.0708743, 0.3397528, 0.7271586};
  std::vector<int> inx = table({{3, 1, 3, 0}});
  std::vector<double> bas = records(a, cs, cp);
  basnorm(1, inx.data(), bas.data());
  const double pi = 3.14159265358979323846;
  for (int w = 1; w <= 2; ++w) {
    const int l = w - 1;
    double s = 0.0;
    for (std::size_t p = 0; p < 3; ++p)
      for (std::size_t q = 0; q < 3; ++q) {
        const double n = std::pow(2.0 / pi, 1.5) * std::pow(a[p] * a[q], 0.75);
        s += bas[13 * p + std::size_t(w)] * bas[13 * q + std::size_t(w)] * n *
             std::pow(pi, 1.5) / (std::pow(2.0, l) * std::pow(a[p] + a[q], l + 1.5));
      }
    EXPECT_NEAR(s, 1.0, 1e-12) << (w == 1 ? "s part" : "p part");
  }
}

class Reorder : public bastest::BasisJob {};

TEST_F(Reorder, StandardOrderAndMap) {
  // Atoms: 1 O, 2 C, 3 H. Read order: H s, O l, O s, C s, C d.
  std::vector<int> inx = table({{1, 3, 3, 0}, {3, 1, 3, 0}, {1, 1, 3, 0}, {1, 2, 3, 0}, {4, 2, 1, 0}});
  const int iz[3] = {8, 6, 1};
  std::vector<int> map(12), iw1(5), iw2(60);
  reorder(5, inx.data(), map.data(), iw1.data(), iw2.data(), iz);
  const int want_atom[5] = {1, 2, 3, 1, 2}, want_type[5] = {1, 1, 1, 3, 4};
  const int want_first[5] = {6, 9, 0, 3, 12};  // primitive ranges travel with the shells
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(inx[12 * std::size_t(s) + 1], want_atom[s]) << s;
    EXPECT_EQ(inx[12 * std::size_t(s) + 11], want_type[s]) << s;
    EXPECT_EQ(inx[12 * std::size_t(s)], want_first[s]) << s;
  }
  EXPECT_EQ(inx[12 * 3 + 10], 3);
  EXPECT_EQ(inx[12 * 3 + 9], 7);
  const std::vector<int> want_map = {3, 4, 5, 6, 7, 1, 2, 8, 9, 10, 11, 12};
  EXPECT_EQ(map, want_map);
}

TEST_F(Reorder, FallingPrimitivesThenFileOrder) {
  // Same type: more primitives first; equal keys keep the file order.
  std::vector<int> inx = table({{2, 1, 1, 0}, {2, 2, 3, 0}, {2, 3, 1, 0}, {2, 4, 3, 0}});
  const int iz[4] = {1, 1, 1, 1};
  std::vector<int> map(12), iw1(4), iw2(48);
  reorder(4, inx.data(), map.data(), iw1.data(), iw2.data(), iz);
  const int want_atom[4] = {2, 4, 1, 3};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(inx[12 * std::size_t(s) + 1], want_atom[s]);
}

TEST_F(Reorder, OneShellAndSizeError) {
  std::vector<int> inx = table({{5, 1, 2, 1}});
  std::vector<int> map(12, 0), iw1(1), iw2(12);
  const int iz[1] = {8};
  reorder(1, inx.data(), map.data(), iw1.data(), iw2.data(), iz);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(map[std::size_t(i)], i + 1);

  std::vector<int> bad = table({{1, 1, 1, 0}, {2, 1, 1, 0}});
  bad[12 + 9] = 5;  // the p shell claims one function too many
  std::vector<int> m(5), w1(2), w2(24);
  EXPECT_EQ(fatal_of(
                [&] { reorder(2, bad.data(), m.data(), w1.data(), w2.data(), iz); }),
            "reorder|shell size wrong parameters:2 2");
}

class Checks : public bastest::BasisJob {
 protected:
  std::vector<double> nuc(const std::vector<double>& charges) {
    std::vector<double> v(5 * charges.size(), 0.0);
    for (std::size_t i = 0; i < charges.size(); ++i) v[5 * i] = charges[i];
    return v;
  }
};

TEST_F(Checks, Chkstab) {
  struct Case {
    const char* why;
    std::vector<ShellSpec> shells;
    std::vector<double> exps, charges;
    int want;
  };
  const Case cases[] = {
      {"last shell d, 2*20000/1 > 31622.8, first row", {{1, 1, 2, 0}, {4, 1, 1, 0}},
       {20000.0, 0.1, 0.5}, {8, 1}, 0},
      {"the same with iodine", {{1, 1, 2, 0}, {4, 1, 1, 0}}, {20000.0, 0.1, 0.5}, {53, 1}, -1},
      {"the same with bromine", {{1, 1, 2, 0}, {4, 1, 1, 0}}, {20000.0, 0.1, 0.5}, {35, 1}, 0},
      {"2*15000/1 = 30000 with emin raised to 1", {{1, 1, 2, 0}, {4, 1, 1, 0}},
       {15000.0, 0.5, 0.5}, {53}, 1},
      {"last shell p: no verdict", {{4, 1, 1, 0}, {2, 1, 2, 0}}, {1.0, 90000.0, 0.1}, {53}, 1},
      {"last d after a g15: the last shell counts", {{8, 1, 1, 0}, {4, 1, 1, 0}},
       {90000.0, 1.0}, {17}, 0},
      {"last g after an i28, Z 17", {{10, 1, 1, 0}, {11, 1, 1, 0}}, {90000.0, 1.0}, {17}, -1},
      {"last f, light atoms", {{1, 1, 1, 0}, {6, 1, 1, 0}}, {90000.0, 1.0}, {9.5}, 0},
      {"last i28, light atoms", {{1, 1, 1, 0}, {10, 1, 1, 0}}, {90000.0, 1.0}, {9}, -1},
  };
  for (const Case& c : cases) {
    std::vector<int> inx = table(c.shells);
    std::vector<double> bas(13 * c.exps.size(), 0.0);
    for (std::size_t p = 0; p < c.exps.size(); ++p) bas[13 * p] = c.exps[p];
    const std::vector<double> xn = nuc(c.charges);
    int v = 7;
    chkstab(int(c.charges.size()), int(c.shells.size()), inx.data(), bas.data(), xn.data(), v);
    EXPECT_EQ(v, c.want) << c.why;
  }
}

TEST_F(Checks, Chkbasis) {
  std::vector<int> work(5);
  // Water without shells on atom 3.
  std::vector<int> inx = table({{1, 1, 1, 0}, {1, 2, 1, 0}});
  std::vector<double> xn = nuc({8, 1, 1});
  EXPECT_EQ(fatal_of([&] { chkbasis(3, work.data(), 2, inx.data(), xn.data()); }),
            "chkbasis|check basis or use DUMMY - no basis defined for atom parameters:3 0");
  // An uncharged dummy centre last, without shells, passes.
  inx = table({{1, 1, 1, 0}, {1, 2, 1, 0}, {1, 3, 1, 0}});
  xn = nuc({8, 1, 1, 0.0});
  chkbasis(4, work.data(), 3, inx.data(), xn.data());
  // A point charge without shells does not.
  xn = nuc({8, 1, 1, 0.5, 0.0});
  EXPECT_EQ(fatal_of([&] { chkbasis(5, work.data(), 3, inx.data(), xn.data()); }),
            "chkbasis|check basis or use DUMMY - no basis defined for atom parameters:4 0");
}

TEST_F(Checks, BaslimAndShbyatom) {
  std::vector<int> inx =
      table({{3, 2, 2, 0}, {4, 1, 1, 2}, {3, 1, 1, 0}, {1, 2, 3, 1}, {7, 1, 1, 0}});
  int nl = -1, ngc = -1, mt = -1, mg = -1;
  baslim(5, inx.data(), nl, ngc, mt, mg);
  EXPECT_EQ(nl, 2);
  EXPECT_EQ(ngc, 2);
  EXPECT_EQ(mt, 4);
  EXPECT_EQ(mg, 2);
  baslim(0, inx.data(), nl, ngc, mt, mg);
  EXPECT_EQ(nl + ngc + mt + mg, 0);

  std::vector<int> work(60);
  shbyatom(2, 5, work.data(), inx.data());
  const int want_type[5] = {4, 3, 7, 3, 1};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(inx[12 * std::size_t(s) + 11], want_type[s]) << s;
}

}  // namespace
