// Point-group algebra tests.
// - Symbols: parsing of the Schoenflies symbols.
// - Closure: group orders, orthogonality and closure, the generation record
//   and the inverse table; the size limit.
// - Representations: label lists, the printed line, the limit on their
//   number; the generator matrices form a representation along the
//   generation record; characters are orthogonal, the list is complete;
//   spot values of the character tables.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "molecule/symalgebra.h"
#include "molecule/tests/symtest.h"
#include "tests/support/xaltest.h"

namespace {

using symtest::maxdiff;
using symtest::mul3;

constexpr double kPi = std::numbers::pi;

// One expected split of a symbol. The input is blank-filled to four characters, and an order of 0
// marks the groups t, o and i, which have no principal axis number.
struct SymbolCase {
  const char* sym;
  char letter;
  int order;
  char modifier;
};

TEST(GroupSymbols, Parse) {
  // Some symbols are mapped to an equivalent group: an odd improper axis generates the same group
  // as the axis plus its horizontal plane, so s3 comes back as c, 3, h. In the same way ci becomes
  // s, 2, because a half turn followed by the reflection is the inversion. The cases d10h and c10
  // cover orders of two digits.
  const SymbolCase cases[] = {
      {"c1  ", 'c', 1, ' '}, {"cs  ", 'c', 1, 'h'}, {"ch  ", 'c', 1, 'h'}, {"ci  ", 's', 2, ' '},
      {"c3v ", 'c', 3, 'v'}, {"c2h ", 'c', 2, 'h'}, {"d3d ", 'd', 3, 'd'}, {"s4  ", 's', 4, ' '},
      {"s3  ", 'c', 3, 'h'}, {"d10h", 'd', 10, 'h'}, {"c10 ", 'c', 10, ' '}, {"td  ", 't', 0, 'd'},
      {"ih  ", 'i', 0, 'h'}, {"o   ", 'o', 0, ' '},
  };
  for (const auto& c : cases) {
    // These start values match no expected result, so an output that grpsym leaves unwritten fails
    // the comparison.
    char l = '?', m = '?';
    int n = -1;
    xal::grpsym(c.sym, l, m, n);
    EXPECT_EQ(l, c.letter) << c.sym;
    EXPECT_EQ(n, c.order) << c.sym;
    EXPECT_EQ(m, c.modifier) << c.sym;
  }
}

// The whole chain for one symbol, as the frequency module runs it.
struct Chain {
  char letter = 0, modifier = 0;
  // h is the number of elements found and ngen the number of generators. s1 is the sum of the
  // representation dimensions and s2 the sum of their squares, which is the space one element or
  // generator needs for all its representation matrices.
  int order = 0, ngen = 0, h = 0, nrep = 0, s2 = 0, s1 = 0, err_gen = 0, err_clos = 0;
  // Room for 3 generators and 120 elements, each a 3x3 matrix stored by columns. 120 is the order
  // of ih, so that group fills elems completely.
  std::vector<double> gens = std::vector<double>(27), elems = std::vector<double>(9 * 120);
  // Element numbers held here are 1-based while the vectors are indexed from 0. The pair ra, rb
  // tells how an element arose: 0, 0 for the identity, -k, 0 for generator k, and a, b for the
  // product of elements a and b.
  std::vector<int> inv = std::vector<int>(120), ra = std::vector<int>(120),
                   rb = std::vector<int>(120), dims = std::vector<int>(16);
  std::vector<std::string> labels = std::vector<std::string>(16);
  std::vector<double> genmats, chars, work;

  // Runs parsing, generators and closure in that order, each step feeding the next. ndi14 lowers
  // only the limit given to grpclos; the vectors keep room for 120 elements, so a larger value
  // must not be passed.
  explicit Chain(const std::string& sym, int ndi14 = 120) {
    xal::grpsym(sym, letter, modifier, order);
    xal::grpgen(letter, order, modifier, gens.data(), ngen, err_gen);
    xal::grpclos(gens.data(), ngen, elems.data(), h, ndi14, 1e-5, inv.data(), ra.data(), rb.data(),
                 err_clos);
  }
  // Needs the generators and the generation record from the constructor. It uses letter, order and
  // modifier as the earlier steps left them, which can differ from what grpsym parsed.
  void reps() {
    // Must come first, since nrep and s2 set the sizes of the arrays below. The 16 is the capacity
    // of labels and dims.
    xal::getrep(letter, order, modifier, nrep, labels, dims.data(), 16, s2, s1);
    genmats.assign(std::size_t(ngen) * s2, 0.0);
    xal::grpmats(letter, order, modifier, gens.data(), ngen, s2, nrep, labels, dims.data(),
                 genmats.data());
    chars.assign(std::size_t(h) * nrep, 0.0);
    work.assign(std::size_t(h) * s2, 0.0);
    xal::grpchar(h, ra.data(), rb.data(), nrep, s2, dims.data(), chars.data(), work.data(),
                 genmats.data());
  }
  // Both arguments are 1-based, and the characters of one representation are contiguous. With h =
  // 6, representation 2 and element 3 give index 2 + 6 = 8.
  double chi(int r, int g) const { return chars[std::size_t(g - 1) + std::size_t(h) * (r - 1)]; }
  // Returns the 1-based number of a label, or 0 if it is absent. The comparison is exact, so lab
  // must be blank-filled to four characters.
  int rep(const std::string& lab) const {
    for (int r = 0; r < nrep; ++r)
      if (labels[r] == lab) return r + 1;
    return 0;
  }
  // Element (1-based) equal to m, 0 when none.
  int element(const double* m) const {
    // The tolerance lies well above the 1e-12 allowed for rounding in these tests and far below
    // the distance between two different elements of the groups used here.
    for (int g = 1; g <= h; ++g)
      if (maxdiff(&elems[9 * (g - 1)], m) < 1e-9) return g;
    return 0;
  }
  // Matrix of element g in representation r (from grpchar's work area).
  const double* repmat(int r, int g) const {
    // Skips h blocks of d*d numbers for each earlier representation, then g - 1 blocks within this
    // one. For c3v, with h = 6 and dimensions 1, 1, 2, element 2 of representation 3 starts at 6 +
    // 6 + 4 = 16.
    std::size_t off = 0;
    for (int q = 1; q < r; ++q) off += std::size_t(h) * dims[q - 1] * dims[q - 1];
    return &work[off + std::size_t(dims[r - 1] * dims[r - 1]) * (g - 1)];
  }
};

class GroupAlgebra : public xaltest::FreshJob {};

struct OrderCase {
  const char* sym;
  int h;
};

TEST_F(GroupAlgebra, ClosureOrdersRecordsAndInverses) {
  const OrderCase cases[] = {{"c1  ", 1},  {"cs  ", 2},  {"ci  ", 2},  {"s3  ", 6},  {"c2v ", 4},
                             {"c3v ", 6},  {"d2h ", 8},  {"d3h ", 12}, {"d6h ", 24}, {"d2d ", 8},
                             {"d3d ", 12}, {"s4  ", 4},  {"s6  ", 6},  {"t   ", 12}, {"td  ", 24},
                             {"th  ", 24}, {"o   ", 24}, {"oh  ", 48}, {"i   ", 60}, {"ih  ", 120},
                             {"d10h", 40}, {"c6v ", 12}};
  static constexpr double kI[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const auto& c : cases) {
    Chain ch(c.sym);
    EXPECT_EQ(ch.err_gen, 0) << c.sym;
    EXPECT_EQ(ch.err_clos, 0) << c.sym;
    // Stops the test on a wrong order, because the loops below use h to index the element list and
    // its tables.
    ASSERT_EQ(ch.h, c.h) << c.sym;
    const double* E = ch.elems.data();
    // Element 1 has to be the identity; its empty record is why the record checks below start at
    // element 2.
    EXPECT_LT(maxdiff(E, kI), 1e-15);
    EXPECT_EQ(ch.ra[0], 0);
    EXPECT_EQ(ch.rb[0], 0);
    for (int g = 1; g <= ch.h; ++g) {
      const double* m = E + 9 * (g - 1);
      double p[9], t[9];
      // Orthogonal, to rounding of the generator matrices.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) t[i + 3 * j] = m[j + 3 * i];
      mul3(t, m, p);
      EXPECT_LT(maxdiff(p, kI), 1e-12) << c.sym << " element " << g;
      // The record: a generator, or the product of two earlier elements.
      if (g > 1 && ch.rb[g - 1] == 0) {
        // A zero in rb marks a generator, whose number is stored negated: ra = -2 refers to the
        // second matrix in gens.
        const int k = -ch.ra[g - 1];
        ASSERT_TRUE(k >= 1 && k <= ch.ngen) << c.sym << " element " << g;
        EXPECT_LT(maxdiff(m, &ch.gens[9 * (k - 1)]), 1e-15);
      } else if (g > 1) {
        const int a = ch.ra[g - 1], b = ch.rb[g - 1];
        // Both factors must come earlier in the list, so that representation matrices can be built
        // in one pass with increasing element number.
        ASSERT_TRUE(a >= 1 && a < g && b >= 1 && b < g) << c.sym << " element " << g;
        mul3(E + 9 * (a - 1), E + 9 * (b - 1), p);
        EXPECT_LT(maxdiff(p, m), 1e-12) << c.sym << " element " << g;
      }
      // Inverse.
      mul3(m, E + 9 * (ch.inv[g - 1] - 1), p);
      EXPECT_LT(maxdiff(p, kI), 1e-12) << c.sym << " inverse of " << g;
      // Closure under products with every element.
      for (int b = 1; b <= ch.h; ++b) {
        // A result of 0 from element() means the product lies outside the list, so the set would
        // not be a group.
        mul3(m, E + 9 * (b - 1), p);
        EXPECT_GT(ch.element(p), 0) << c.sym << ": " << g << " x " << b;
      }
    }
  }
}

TEST_F(GroupAlgebra, SizeLimit) {
  // d6h has 24 elements, so a limit of 8 is reached during closure. The error flag is then 1 and h
  // stays at the limit.
  Chain ch("d6h ", 8);
  EXPECT_EQ(ch.err_clos, 1);
  EXPECT_EQ(ch.h, 8);
  EXPECT_NE(output().find(" size of group larger than parameter ndi14 =   8"), std::string::npos);
}

TEST_F(GroupAlgebra, IcosahedralModifierBecomesV) {
  // Parsing alone gives the modifier h for this symbol, as the Parse test shows; the change to v
  // is made by grpgen, which takes the modifier by reference.
  Chain ch("ih  ");
  EXPECT_EQ(ch.modifier, 'v');
  EXPECT_EQ(ch.ngen, 3);
}

struct LabelCase {
  const char* sym;
  std::vector<std::string> labels;
};

TEST_F(GroupAlgebra, RepresentationLabels) {
  // The order of the labels matters as well as their spelling, since they are compared position by
  // position.
  const LabelCase cases[] = {
      {"c1  ", {"a"}},
      {"c2v ", {"a1", "a2", "b1", "b2"}},
      {"c3v ", {"a1", "a2", "e"}},
      {"d2h ", {"ag", "b1g", "b2g", "b3g", "au", "b1u", "b2u", "b3u"}},
      {"d3h ", {"a1'", "a2'", "e'", "a1\"", "a2\"", "e\""}},
      {"d6h ", {"a1g", "a2g", "b1g", "b2g", "e1g", "e2g", "a1u", "a2u", "b1u", "b2u", "e1u", "e2u"}},
      {"d2d ", {"a1", "a2", "b1", "b2", "e"}},
      {"d3d ", {"a1g", "a2g", "eg", "a1u", "a2u", "eu"}},
      {"c5  ", {"a", "e1", "e2"}},
      {"s6  ", {"ag", "eg", "au", "eu"}},
      {"cs  ", {"a'", "a\""}},
      {"ci  ", {"ag", "au"}},
      {"ih  ", {"ag", "t1g", "t2g", "gg", "hg", "au", "t1u", "t2u", "gu", "hu"}},
      {"c3  ", {"a", "e"}},
      {"td  ", {"a1", "a2", "e", "t1", "t2"}},
      {"th  ", {"ag", "eg", "tg", "au", "eu", "tu"}},
      {"d10h", {"a1g", "a2g", "b1g", "b2g", "e1g", "e2g", "e3g", "e4g", "a1u", "a2u", "b1u", "b2u",
                "e1u", "e2u", "e3u", "e4u"}},
  };
  for (const auto& c : cases) {
    Chain ch(c.sym);
    ch.reps();
    ASSERT_EQ(ch.nrep, int(c.labels.size())) << c.sym;
    int s1 = 0, s2 = 0;
    for (int r = 0; r < ch.nrep; ++r) {
      std::string want = c.labels[r];
      // Stored labels are blank-filled to four characters, so "a1" is compared as "a1  ".
      want.resize(4, ' ');
      EXPECT_EQ(ch.labels[r], want) << c.sym;
      // The first letter alone fixes the dimension: a and b are 1, e is 2, t is 3, g is 4 and h is
      // 5. For d3h this gives s1 = 1+1+2+1+1+2 = 8 and s2 = 12.
      const int d = std::string("ab").find(want[0]) != std::string::npos ? 1
                    : want[0] == 'e'                                     ? 2
                    : want[0] == 't'                                     ? 3
                    : want[0] == 'g'                                     ? 4
                                                                         : 5;
      EXPECT_EQ(ch.dims[r], d) << c.sym << " " << want;
      s1 += d;
      s2 += d * d;
    }
    EXPECT_EQ(ch.s1, s1);
    EXPECT_EQ(ch.s2, s2);
  }
  EXPECT_NE(output().find("\n There are 4 real representations:   a1   a2   b1   b2\n"),
            std::string::npos);
  // Only 15 labels fit on a line, so the sixteenth wraps. Short lists, like the one above, follow
  // the heading on the same line.
  EXPECT_NE(output().find("\n There are 16 real representations:\n a1g  a2g  b1g  b2g  e1g  e2g  e3g "
                          " e4g  a1u  a2u  b1u  b2u  e1u  e2u  e3u\n e4u\n"),
            std::string::npos);
}

TEST_F(GroupAlgebra, TooManyRepresentationsStops) {
  // d12h has 4 one-dimensional and 5 two-dimensional representations for each parity, 18 in all,
  // against a capacity of 16. Its 48 elements still fit, so the constructor finishes and only
  // reps() terminates.
  Chain ch("d12h");
  xaltest::expect_termination([&] { ch.reps(); });
  EXPECT_NE(output().find(" increase parameter ndi17 to 18"), std::string::npos);
  EXPECT_NE(output().find(" more than 16 representations"), std::string::npos);
}

// Groups whose E labels stand for a pair of complex-conjugate
// representations (each such label counts twice in the orthogonality).
struct CharCase {
  const char* sym;
  bool complex_e;
};

TEST_F(GroupAlgebra, MatricesFormARepresentationAndCharactersAreOrthogonal) {
  const CharCase cases[] = {{"c2v ", false}, {"c3v ", false}, {"d2h ", false}, {"d3h ", false},
                            {"d6h ", false}, {"d2d ", false}, {"d3d ", false}, {"td  ", false},
                            {"oh  ", false}, {"i   ", false}, {"ih  ", false}, {"c3  ", true},
                            {"c3h ", true},  {"s4  ", true},  {"t   ", true},  {"th  ", true}};
  for (const auto& c : cases) {
    Chain ch(c.sym);
    ch.reps();
    ASSERT_EQ(ch.err_clos, 0) << c.sym;
    // D(a) D(b) = D(the element equal to a b), every pair, every representation.
    for (int a = 1; a <= ch.h; ++a)
      for (int b = 1; b <= ch.h; ++b) {
        double p[9];
        mul3(&ch.elems[9 * (a - 1)], &ch.elems[9 * (b - 1)], p);
        // The product is looked up by its Cartesian matrix, so the check does not depend on how
        // grpclos numbers the elements.
        const int g = ch.element(p);
        ASSERT_GT(g, 0);
        for (int r = 1; r <= ch.nrep; ++r) {
          const int d = ch.dims[r - 1];
          const double* A = ch.repmat(r, a);
          const double* B = ch.repmat(r, b);
          const double* G = ch.repmat(r, g);
          for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i) {
              double s = 0;
              // Matrices are stored by columns, so A[i + d*l] is row i, column l.
              for (int l = 0; l < d; ++l) s += A[i + d * l] * B[l + d * j];
              ASSERT_NEAR(s, G[i + d * j], 1e-10)
                  << c.sym << " " << ch.labels[r - 1] << ": D(" << a << ") D(" << b << ")";
            }
        }
      }
    // Orthogonality: sum_g chi_r chi_s = h delta_rs m_r; completeness:
    // sum_r d_r^2 / m_r = h.
    double complete = 0;
    for (int r = 1; r <= ch.nrep; ++r) {
      // A complex-conjugate pair merged into one real label has twice the usual norm. For c3 the
      // label e has characters 2, -1, -1, whose squares add up to 6 = 3 * 2, and completeness
      // gives 1 + 4/2 = 3.
      const double m = (c.complex_e && ch.labels[r - 1][0] == 'e') ? 2.0 : 1.0;
      complete += ch.dims[r - 1] * ch.dims[r - 1] / m;
      for (int s = 1; s <= ch.nrep; ++s) {
        double sum = 0;
        for (int g = 1; g <= ch.h; ++g) sum += ch.chi(r, g) * ch.chi(s, g);
        EXPECT_NEAR(sum, r == s ? ch.h * m : 0.0, 1e-10)
            << c.sym << " " << ch.labels[r - 1] << " / " << ch.labels[s - 1];
      }
    }
    EXPECT_NEAR(complete, ch.h, 1e-12) << c.sym;
  }
}

struct SpotCase {
  const char* sym;
  const char* label;
  std::vector<double> element;  // Cartesian matrix by columns
  double chi;
};

// Turn by angle a about z, with q as the zz entry: q = 1 is a proper rotation, q = -1 adds the
// reflection in the xy plane. For example, a = pi/2 with q = -1 is a fourfold improper rotation.
std::vector<double> rotz(double a, double q) {
  return {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, q};
}
std::vector<double> dg(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }

TEST_F(GroupAlgebra, CharacterSpotValues) {
  // The golden ratio equals 1 + 2 cos(72 degrees), the trace of a fivefold rotation, and so the
  // character of t1; t2 has the conjugate value 1 - phi.
  const double phi = (1 + std::sqrt(5.0)) / 2;
  // These values pin down which label belongs to which matrices, which orthogonality alone cannot
  // do: swapping b1 and b2 of c2v would still pass there. Here b1 is the one that is even under y
  // to -y.
  const SpotCase cases[] = {
      {"td  ", "t2  ", rotz(kPi / 2, -1), -1},   {"td  ", "t1  ", rotz(kPi / 2, -1), 1},
      {"i   ", "t1  ", rotz(2 * kPi / 5, 1), phi}, {"i   ", "t2  ", rotz(2 * kPi / 5, 1), 1 - phi},
      {"i   ", "g   ", rotz(2 * kPi / 5, 1), -1},  {"i   ", "h   ", rotz(2 * kPi / 5, 1), 0},
      {"c2v ", "b1  ", dg(1, -1, 1), 1},          {"c2v ", "b2  ", dg(1, -1, 1), -1},
      {"s6  ", "eu  ", rotz(kPi / 3, -1), 1},     {"s6  ", "eg  ", rotz(kPi / 3, -1), -1},
      {"c3  ", "e   ", rotz(2 * kPi / 3, 1), -1},
      {"d2h ", "ag  ", dg(1, 1, -1), 1},          {"d2h ", "b1g ", dg(1, 1, -1), 1},
      {"d2h ", "b2u ", dg(1, 1, -1), 1},          {"d2h ", "b3u ", dg(1, 1, -1), 1},
      {"d2h ", "au  ", dg(1, 1, -1), -1},         {"d2h ", "b1u ", dg(1, 1, -1), -1},
      {"d2h ", "b2g ", dg(1, 1, -1), -1},         {"d2h ", "b3g ", dg(1, 1, -1), -1},
  };
  for (const auto& c : cases) {
    Chain ch(c.sym);
    ch.reps();
    const int g = ch.element(c.element.data());
    ASSERT_GT(g, 0) << c.sym;
    const int r = ch.rep(c.label);
    ASSERT_GT(r, 0) << c.sym << " " << c.label;
    EXPECT_NEAR(ch.chi(r, g), c.chi, 1e-10) << c.sym << " " << c.label;
  }
}

TEST_F(GroupAlgebra, OrderOfDndDoubled) {
  // Parsing gives order 3, but after the chain it is 6, the order of the improper axis in d3d.
  // Code that reads order after these calls must expect the doubled value.
  Chain ch("d3d ");
  ch.reps();
  EXPECT_EQ(ch.order, 6);
  EXPECT_EQ(ch.chi(1, 1), 1.0);
}

}  // namespace
