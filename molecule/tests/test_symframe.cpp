// Symmetry frame and atom images.
//   Symsnap       the snapping values and the values left alone
//   Atimages      images of hand-built groups, first match, missing image
//   Linsym        totally symmetric coordinates against known mode counts
//   Uniqatom      representatives of equivalent sets, the zero-count rule;
//                 orbit sizes
//   Chksymq       charges compared exactly
//   GetROT        a known rotation recovered; coordinates that do not fit
//   Eqvtrim       in-place trim of the table
//   Symtry        water in a tilted frame; finder and image-search failures;
//                 centres a little off their symmetric places get an exact
//                 group (water, ammonia, a d5h ring; oriented or not)
//   Prsymops      the equivalent-atoms record wrapped after 20 operations
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "molecule/symframe.h"
#include "molecule/tests/geomjob.h"
#include "molecule/tests/symtest.h"

namespace {

using geomtest::GeomJob;
using symtest::Mat;

std::vector<std::string> pad8(const std::vector<std::string>& l) {
  std::vector<std::string> v;
  for (const auto& s : l) v.push_back((s + "        ").substr(0, 8));
  return v;
}

Mat op(const double* ops, int k) {
  Mat m;
  for (int e = 0; e < 9; ++e) m[std::size_t(e)] = ops[9 * k + e];
  return m;
}

// ---------------------------------------------------------------- snapping
TEST(Symsnap, ValuesTable) {
  const double t = 0.00001;
  const struct {
    double in, out;
  } cases[] = {
      {0.7071, 0.7071},           {-0.49999999, -0.5},
      {0.000001, 0.0},            {-0.000001, 0.0},
      {0.9999999, 1.0},           {-0.8660254, -0.86602540378444},
      {0.809017, 0.80901699437495}, {-0.309017, -0.30901699437495},
      {0.25, 0.25},               {std::sqrt(3.0) / 2, 0.86602540378444},
  };
  for (const auto& c : cases) {
    std::vector<double> m(9, 0.0);
    m[4] = c.in;
    xal::symsnap(1, m.data(), t);
    EXPECT_EQ(m[4], c.out) << c.in;
  }
}

// ---------------------------------------------------------------- images
struct GroupCase {
  const char* name;
  symtest::Molecule mol;
  std::vector<Mat> ops;
  int ndeg;  // totally symmetric vibrations
};

std::vector<GroupCase> group_cases() {
  using namespace symtest;
  // A bent triatomic without symmetry.
  Molecule c1{{"o", "h", "f"}, {0.1, 0.2, 0.3, 1.5, 0.1, -0.4, -0.9, 1.3, 0.2}};
  Molecule hcn{{"h", "c", "n"}, {0, 0, -3.0, 0, 0, -1.0, 0, 0, 1.2}};
  return {{"c2v water", water(), c2v(), 2},       {"c3v ammonia", ammonia(), c3v(), 2},
          {"td methane", methane(), td(), 1},     {"c1 triatomic", c1, {unit()}, 3},
          {"d*h triatomic", linear_xyx(), dinfh(), 1}, {"c*v triatomic", hcn, cinfv(), 2}};
}

TEST(Atimages, ImagesMapCentres) {
  for (const auto& c : group_cases()) {
    const int n = c.mol.natoms(), nt = int(c.ops.size());
    const auto ops = symtest::flat(c.ops);
    std::vector<int> neqv(std::size_t(n * nt), -5);
    int ierr = 1;
    xal::atimages(n, c.mol.xyz.data(), nt, ops.data(), 1e-6, neqv.data(), ierr);
    ASSERT_EQ(ierr, 0) << c.name;
    for (int k = 0; k < nt; ++k) {
      std::vector<int> seen(std::size_t(n), 0);
      for (int i = 0; i < n; ++i) {
        const int j = neqv[std::size_t(i + n * k)];
        ASSERT_TRUE(j >= 1 && j <= n) << c.name;
        EXPECT_EQ(c.mol.labels[std::size_t(i)], c.mol.labels[std::size_t(j - 1)]) << c.name;
        ++seen[std::size_t(j - 1)];
        for (int a = 0; a < 3; ++a) {
          double v = 0;
          for (int b = 0; b < 3; ++b) v += c.ops[std::size_t(k)][std::size_t(a + 3 * b)] * c.mol.xyz[std::size_t(3 * i + b)];
          EXPECT_NEAR(v, c.mol.xyz[std::size_t(3 * (j - 1) + a)], 1e-10) << c.name;
        }
      }
      for (int s : seen) EXPECT_EQ(s, 1) << c.name << ": operation " << k + 1 << " not a permutation";
    }
  }
}

TEST(Atimages, FirstCloseCentreAndMissingImage) {
  // Centres 2 and 3 closer than the threshold: the image is the first.
  const std::vector<double> xyz = {0, 0, 1, 0, 0, -1, 1e-7, 0, -1};
  const auto ops = symtest::flat({symtest::unit(), symtest::diag(1, 1, -1)});
  std::vector<int> neqv(6);
  int ierr = 0;
  xal::atimages(3, xyz.data(), 2, ops.data(), 1e-6, neqv.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(neqv, (std::vector<int>{1, 2, 3, 2, 1, 1}));
  // A centre whose image is missing.
  const std::vector<double> bad = {0, 0, 1, 0, 0, -1.1};
  xal::atimages(2, bad.data(), 2, ops.data(), 1e-6, neqv.data(), ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(neqv[2], 0);
}

// ---------------------------------------------------------------- linsym
TEST(Linsym, DegreesOfFreedom) {
  const std::string names[] = {"c2v ", "c3v ", "td  ", "c1  ", "d*h ", "c*v "};
  int idx = 0;
  for (const auto& c : group_cases()) {
    const int n = c.mol.natoms(), nt = int(c.ops.size());
    const auto ops = symtest::flat(c.ops);
    std::vector<int> neqv(std::size_t(n * nt));
    int ierr = 0;
    xal::atimages(n, c.mol.xyz.data(), nt, ops.data(), 1e-6, neqv.data(), ierr);
    int ndeg = -1;
    xal::linsym(n, nt, ops.data(), names[idx++], neqv.data(), ndeg);
    EXPECT_EQ(ndeg, c.ndeg) << c.name;
  }
  int ndeg = -1;
  const int one = 1;
  xal::linsym(1, 1, symtest::flat({symtest::unit()}).data(), "c1  ", &one, ndeg);
  EXPECT_EQ(ndeg, 0);
}

// ---------------------------------------------------------------- uniqatom
TEST(Uniqatom, RepresentativesAndZeroRule) {
  const auto ops = symtest::flat(symtest::dinfh());
  const auto m = symtest::linear_xyx();
  std::vector<int> neqv(24), list(3), scratch(3);
  int ierr = 0, nu = 0;
  xal::atimages(3, m.xyz.data(), 8, ops.data(), 1e-6, neqv.data(), ierr);
  xal::uniqatom(3, 8, m.xyz.data(), neqv.data(), nu, list.data(), scratch.data());
  EXPECT_EQ(nu, 2);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  std::vector<int> sizes(3);
  xal::orbsize(3, 8, neqv.data(), scratch.data(), sizes.data());
  EXPECT_EQ(sizes, (std::vector<int>{2, 1, 2}));

  // Partner with more zero coordinates is taken; the comparison stays
  // against the first atom's count, so the last image that beats it wins.
  const std::vector<double> xyz = {1, 1, 1, 0, 0, 1, 0, 1, 1};  // zeros 0, 2, 1
  const std::vector<int> tab = {1, 2, 3, 2, 1, 3, 3, 2, 1};   // E, (1 2), (1 3)
  xal::uniqatom(3, 3, xyz.data(), tab.data(), nu, list.data(), scratch.data());
  EXPECT_EQ(nu, 1);
  EXPECT_EQ(list[0], 3);
}

// ---------------------------------------------------------------- chksymq
TEST_F(GeomJob, ChksymqComparesChargesExactly) {
  const std::vector<int> tab = {1, 2, 2, 1};  // E and a swap of 1 and 2
  const double same[] = {1.0, 1.0};
  xal::chksymq(6, 2, 2, 2, tab.data(), same);
  const double diff[] = {1.0, 1.0000001};
  xaltest::expect_termination([&] { xal::chksymq(6, 2, 2, 2, tab.data(), diff); });
  EXPECT_EQ(fatal_message(), "Atomic Charges Break Symmetry");
  EXPECT_EQ(fatal_routine(), "** Error no. 8 in GEOMETRY MODULE **");
  const std::string out = output();
  EXPECT_NE(out.find(" Atoms    1   2 Should have the same charge for this symmetry\n"
                     " Either make charges equal, change atomic symbol or switch off symmetry"),
            std::string::npos);
  EXPECT_NE(out.find(" Atoms    2   1 Should"), std::string::npos);
}

// ---------------------------------------------------------------- GetROT
TEST_F(GeomJob, GetROTRecoversRotation) {
  const auto m = symtest::ammonia();
  const Mat R = symtest::rotation(0.3, -1.1, 0.7, 1.234);
  std::vector<double> xnew(m.xyz.size());
  for (int i = 0; i < m.natoms(); ++i)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) xnew[std::size_t(3 * i + a)] += R[std::size_t(a + 3 * b)] * m.xyz[std::size_t(3 * i + b)];
  Mat got{};
  int ierr = 1;
  xal::GetROT(m.natoms(), 0, m.xyz.data(), xnew.data(), 1e-6, got.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_LT(symtest::maxdiff(got, R), 1e-12);

  xnew[0] += 1e-4;  // one centre off by more than the threshold
  xal::GetROT(m.natoms(), 0, m.xyz.data(), xnew.data(), 1e-6, got.data(), ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_NE(output().find("\n  ***ERROR*** Coordinates do not transform within specified "
                          "threshold of.10000E-05     Either increase symmetry threshold or turn "
                          "off symmetry\n"),
            std::string::npos)
      << output();
}

// ---------------------------------------------------------------- eqvtrim
TEST(Eqvtrim, InPlace) {
  std::vector<int> t = {1, 2, 3, 4, 5, 6};  // 3 rows, 2 columns
  xal::eqvtrim(3, 2, 2, t.data(), t.data());
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[1], 2);
  EXPECT_EQ(t[2], 4);
  EXPECT_EQ(t[3], 5);
}

// ---------------------------------------------------------------- SYMTRY
class Symtry : public GeomJob {
 protected:
  struct Result {
    std::vector<double> xin, xout, ops;
    std::vector<int> neqv;
    Mat rot{};
    std::string group;
    int ntrans = 0;
  };
  Result run(const symtest::Molecule& m, double thresh, int orient, int limit = xal::kMaxOps) {
    const int n = m.natoms();
    Result r;
    r.xin = m.xyz;
    r.xout.assign(m.xyz.size(), 0.0);
    r.ops.assign(9 * xal::kMaxOps, 0.0);
    r.neqv.assign(std::size_t(n) * xal::kMaxOps, 0);
    std::vector<double> work(9 * std::size_t(n) + 840);
    r.ntrans = limit;
    const auto lab = pad8(m.labels);
    xal::SYMTRY(n, lab, r.xin.data(), thresh, orient, 0, (long long)work.size(), work.data(),
                r.xout.data(), r.rot.data(), r.group, r.ntrans, r.ops.data(), r.neqv.data());
    return r;
  }
  static symtest::Molecule turned(const symtest::Molecule& m, const Mat& R, double shift) {
    symtest::Molecule t = m;
    for (int i = 0; i < m.natoms(); ++i)
      for (int a = 0; a < 3; ++a) {
        double v = shift;
        for (int b = 0; b < 3; ++b) v += R[std::size_t(a + 3 * b)] * m.xyz[std::size_t(3 * i + b)];
        t.xyz[std::size_t(3 * i + a)] = v;
      }
    return t;
  }
};

TEST_F(Symtry, TiltedWaterToStandardFrame) {
  const auto m = turned(symtest::water(), symtest::rotation(1, 2, 3, 0.7), 0.5);
  const Result r = run(m, 1e-6, 1);
  EXPECT_EQ(r.group, "c2v ");
  ASSERT_EQ(r.ntrans, 4);
  // Input centred on its plain average.
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(r.xin[std::size_t(a)] + r.xin[std::size_t(3 + a)] + r.xin[std::size_t(6 + a)], 0.0, 1e-12);
  // R . centred input = output; R orthogonal.
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) {
      double v = 0;
      for (int b = 0; b < 3; ++b) v += r.rot[std::size_t(a + 3 * b)] * r.xin[std::size_t(3 * i + b)];
      EXPECT_NEAR(v, r.xout[std::size_t(3 * i + a)], 1e-10);
    }
  EXPECT_LT(symtest::maxdiff(symtest::mul(r.rot, symtest::transpose(r.rot)), symtest::unit()), 1e-12);
  // Operations orthogonal, closed, diagonal in the standard frame; the
  // images map every centre.
  std::vector<Mat> g;
  for (int k = 0; k < r.ntrans; ++k) g.push_back(op(r.ops.data(), k));
  EXPECT_EQ(symtest::maxdiff(g[0], symtest::unit()), 0.0);
  for (const Mat& a : g) {
    EXPECT_LT(symtest::maxdiff(symtest::mul(a, symtest::transpose(a)), symtest::unit()), 1e-12);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (i != j) {
          EXPECT_EQ(a[std::size_t(i + 3 * j)], 0.0);
        }
    for (const Mat& b : g) {
      double best = 1e9;
      for (const Mat& c : g) best = std::min(best, symtest::maxdiff(symtest::mul(a, b), c));
      EXPECT_LT(best, 1e-12);
    }
  }
  for (int k = 0; k < r.ntrans; ++k)
    for (int i = 0; i < 3; ++i) {
      const int j = r.neqv[std::size_t(i + 3 * k)];
      ASSERT_GE(j, 1);
      for (int a = 0; a < 3; ++a) {
        double v = 0;
        for (int b = 0; b < 3; ++b) v += g[std::size_t(k)][std::size_t(a + 3 * b)] * r.xout[std::size_t(3 * i + b)];
        EXPECT_NEAR(v, r.xout[std::size_t(3 * (j - 1) + a)], 1e-10);
      }
    }
}

TEST_F(Symtry, LooseThresholdKeepsUnitRotation) {
  const auto m = turned(symtest::water(), symtest::rotation(1, 2, 3, 0.7), 0.0);
  const Result r = run(m, 0.001, 1);
  EXPECT_EQ(r.group, "c2v ");
  EXPECT_EQ(symtest::maxdiff(r.rot, symtest::unit()), 0.0);
}

TEST_F(Symtry, FinderFailureSwitchesSymmetryOff) {
  // Room for one operation only: the plane of the planar molecule does not fit.
  const Result r = run(symtest::water(), 1e-6, 1, 1);
  EXPECT_EQ(r.group, "c1  ");
  EXPECT_EQ(r.ntrans, 1);
  EXPECT_NE(output().find("**WARNING** Error determining Point Group - Switching off Symmetry\n"),
            std::string::npos);
}

TEST_F(Symtry, ImageFailureSwitchesSymmetryOff) {
  // Axes kept: the molecular plane is 0.1 rad off yz, so its reflection has
  // the diagonal element cos(0.2) = 0.980, which a threshold of 0.05 snaps
  // to 1; the snapped operation no longer carries an H far off the axis
  // onto a centre.
  const auto m = turned(
      symtest::Molecule{{"o", "h", "h"}, {0, 0, 0.4, 0, 4.0, -1.6, 0, -4.0, -1.6}},
      symtest::rotation(0, 0, 1, 0.1), 0.0);
  const Result r = run(m, 0.05, 0);
  EXPECT_EQ(r.group, "c1  ");
  EXPECT_EQ(r.ntrans, 1);
  EXPECT_NE(output().find("**WARNING** Error determining Equivalent Atoms - Switching off Symmetry\n"),
            std::string::npos)
      << output();
  EXPECT_EQ(r.xout, r.xin);
  EXPECT_EQ(r.neqv[0], 1);
  EXPECT_EQ(r.neqv[2], 3);
}

// Centres a little off their symmetric places (a few 1e-6 bohr, within
// the threshold 1e-5): the operations come out an exact group, the output
// centres have it exactly, and the rotation carries the centred input onto
// the output within the displacement. Water and ammonia oriented and kept
// in general axes; a planar five-ring (d5h, elements outside the snapping
// table) oriented and kept.
struct NearCase {
  const char* name;
  symtest::Molecule m;
  int orient;
  const char* group;
};
symtest::Molecule ring5() {
  symtest::Molecule m;
  for (int k = 0; k < 5; ++k) {
    const double t = 2 * std::numbers::pi * k / 5;
    m.labels.push_back("c");
    m.xyz.insert(m.xyz.end(), {2.2 * std::cos(t), 2.2 * std::sin(t), 0.0});
    m.labels.push_back("h");
    m.xyz.insert(m.xyz.end(), {4.2 * std::cos(t), 4.2 * std::sin(t), 0.0});
  }
  return m;
}
symtest::Molecule jiggled(symtest::Molecule m, const Mat& R, double size) {
  for (std::size_t k = 0; k < m.xyz.size(); ++k) m.xyz[k] += size * std::sin(1.7 * double(k) + 0.3);
  symtest::Molecule t = m;
  for (int i = 0; i < m.natoms(); ++i)
    for (int a = 0; a < 3; ++a) {
      double v = 0.25 * (a + 1);
      for (int b = 0; b < 3; ++b) v += R[std::size_t(a + 3 * b)] * m.xyz[std::size_t(3 * i + b)];
      t.xyz[std::size_t(3 * i + a)] = v;
    }
  return t;
}

TEST_F(Symtry, NearSymmetricCentresGetAnExactGroup) {
  const Mat tilt = symtest::rotation(0.3, -0.5, 0.8, 1.1);
  const NearCase cases[] = {
      {"water", jiggled(symtest::water(), symtest::unit(), 3e-6), 1, "c2v "},
      {"water tilted", jiggled(symtest::water(), tilt, 3e-6), 1, "c2v "},
      {"water tilted, axes kept", jiggled(symtest::water(), tilt, 3e-6), 0, "c2v "},
      {"ammonia tilted", jiggled(symtest::ammonia(), tilt, 2e-6), 1, "c3v "},
      {"ammonia tilted, axes kept", jiggled(symtest::ammonia(), tilt, 2e-6), 0, "c3v "},
      {"five-ring tilted", jiggled(ring5(), tilt, 1e-6), 1, "d5h "},
      {"five-ring tilted, axes kept", jiggled(ring5(), tilt, 1e-6), 0, "d5h "},
  };
  for (const NearCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.m, 1e-5, c.orient);
    EXPECT_EQ(r.group, c.group);
    const int n = c.m.natoms();
    std::vector<Mat> g;
    for (int k = 0; k < r.ntrans; ++k) g.push_back(op(r.ops.data(), k));
    for (const Mat& a : g) {
      EXPECT_LT(symtest::maxdiff(symtest::mul(a, symtest::transpose(a)), symtest::unit()), 1e-12);
      for (const Mat& b : g) {
        double best = 1e9;
        for (const Mat& p : g) best = std::min(best, symtest::maxdiff(symtest::mul(a, b), p));
        EXPECT_LT(best, 1e-12);
      }
    }
    for (int k = 0; k < r.ntrans; ++k)
      for (int i = 0; i < n; ++i) {
        const int j = r.neqv[std::size_t(i + n * k)];
        ASSERT_GE(j, 1);
        for (int a = 0; a < 3; ++a) {
          double v = 0;
          for (int b = 0; b < 3; ++b) v += g[std::size_t(k)][std::size_t(a + 3 * b)] * r.xout[std::size_t(3 * i + b)];
          EXPECT_NEAR(v, r.xout[std::size_t(3 * (j - 1) + a)], 1e-10);
        }
      }
    EXPECT_LT(symtest::maxdiff(symtest::mul(r.rot, symtest::transpose(r.rot)), symtest::unit()), 1e-12);
    for (int i = 0; i < n; ++i)
      for (int a = 0; a < 3; ++a) {
        double v = 0;
        for (int b = 0; b < 3; ++b) v += r.rot[std::size_t(a + 3 * b)] * r.xin[std::size_t(3 * i + b)];
        EXPECT_NEAR(v, r.xout[std::size_t(3 * i + a)], 1e-4);
      }
  }
}

TEST_F(GeomJob, PrsymopsWrapsImagesAfterTwentyOperations) {
  std::vector<double> ops;
  for (int k = 0; k < 24; ++k) {
    const auto u = symtest::unit();
    ops.insert(ops.end(), u.begin(), u.end());
  }
  const std::vector<int> tab(24, 1);
  xal::prsymops(1, "td  ", 24, ops.data(), tab.data());
  const std::string out = output();
  EXPECT_NE(out.find("\n Point group: TD    Number of symmetry operations:  24\n"), std::string::npos);
  std::string twenty;
  for (int k = 0; k < 20; ++k) twenty += "   1";
  EXPECT_NE(out.find(" Equivalent atoms array\n" + twenty + "\n   1   1   1   1\n"), std::string::npos)
      << out;
}

}  // namespace
