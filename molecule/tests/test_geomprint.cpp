// Geometry printout.
//   Names        numbered and already-numbered labels, names cut to width
//   Sections     headings by atom count, each ring angle once, one dihedral
//                per bond, values against closed forms
//   Prgeom       water's bonds and angle from the radii
//   Prdistth     strict threshold over every pair
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "framework/fortfmt.h"
#include "molecule/geomprint.h"
#include "molecule/tests/geomjob.h"

namespace {

constexpr double kAngs = 1.8897259912491984;
constexpr double kDeg = 180.0 / std::numbers::pi;

class Print : public geomtest::GeomJob {
 protected:
  static std::vector<std::string> labels(std::initializer_list<const char*> l) {
    std::vector<std::string> v;
    for (const char* s : l) v.push_back((std::string(s) + "        ").substr(0, 8));
    return v;
  }
  // Connectivity from a list of 1-based bonds.
  static std::vector<int> bonds(int n, std::initializer_list<std::pair<int, int>> b) {
    std::vector<int> ic(std::size_t(n * n), 0);
    for (auto [i, j] : b) ic[std::size_t(i - 1 + n * (j - 1))] = ic[std::size_t(j - 1 + n * (i - 1))] = 1;
    return ic;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream is(output());
    std::string l;
    while (std::getline(is, l)) v.push_back(l);
    return v;
  }
  int count(const std::string& text) const {
    int c = 0;
    for (const auto& l : lines()) c += l.find(text) != std::string::npos;
    return c;
  }
  bool has_line(const std::string& text) const {
    for (const auto& l : lines())
      if (l == text) return true;
    return false;
  }
};

TEST_F(Print, NamesNumberedOrNot) {
  // Bent CH2: C at the origin, the H atoms 1.1 A away at 120 degrees.
  const double r = 1.1 * kAngs, t = 2 * std::numbers::pi / 3;
  const std::vector<double> xyz = {0, 0, 0, r, 0, 0, r * std::cos(t), r * std::sin(t), 0};
  const auto ic = bonds(3, {{1, 2}, {1, 3}});
  xal::prdistan(6, 3, labels({"c", "h", "h"}), xyz.data(), ic.data());
  EXPECT_TRUE(has_line("  h2-c1       1.100000"));
  EXPECT_TRUE(has_line("  h3-c1       1.100000"));
  EXPECT_TRUE(has_line("  h2-c1-h3         120.0000"));
  xal::prdistan(6, 3, labels({"c1", "h1", "h2"}), xyz.data(), ic.data());
  EXPECT_TRUE(has_line("  h1-c1       1.100000"));
  EXPECT_TRUE(has_line("  h1-c1-h2         120.0000"));
  // A name longer than its field is cut.
  xal::prdistan(6, 2, labels({"abcdefg", "hijklmn"}), xyz.data(), bonds(2, {{1, 2}}).data());
  EXPECT_TRUE(has_line("  hijklmn2-a" + xal::fmt::F(1.1, 10, 6)));
}

TEST_F(Print, SectionsByAtomCount) {
  const std::vector<double> line2 = {0, 0, 0, 0, 0, 2};
  xal::prdistan(6, 2, labels({"h", "h"}), line2.data(), bonds(2, {{1, 2}}).data());
  EXPECT_EQ(count(" ** Bond Lengths **"), 1);
  EXPECT_EQ(count(" ** Bond Angles **"), 0);
  EXPECT_EQ(count(" ---- MOLECULAR GEOMETRY (Angstroms/Degrees) ----"), 1);

  // A ring of three: every angle once, from the single triple; no dihedrals.
  const double s = 1.5;
  const std::vector<double> tri = {0, 0, 0, s, 0, 0, s / 2, s * std::sqrt(3.0) / 2, 0};
  xal::prdistan(6, 3, labels({"c", "c", "c"}), tri.data(), bonds(3, {{1, 2}, {2, 3}, {1, 3}}).data());
  EXPECT_EQ(count(" ** Dihedral Angles **"), 0);
  EXPECT_TRUE(has_line("  c3-c2-c1          60.0000"));
  EXPECT_TRUE(has_line("  c2-c1-c3          60.0000"));
  EXPECT_TRUE(has_line("  c1-c3-c2          60.0000"));
  EXPECT_EQ(count("60.0000"), 3);
}

TEST_F(Print, ChainDihedralOncePerBond) {
  // a-b-c-d with a torsion of 60 degrees about b-c (the z axis).
  const double p = std::numbers::pi / 3;
  const std::vector<double> xyz = {1, 0, 0, 0, 0, 0, 0, 0, 2, std::cos(p), std::sin(p), 2};
  xal::prdistan(6, 4, labels({"c", "c", "c", "c"}), xyz.data(),
                bonds(4, {{1, 2}, {2, 3}, {3, 4}}).data());
  EXPECT_EQ(count(" ** Dihedral Angles **"), 1);
  // The bond 3-2, higher-numbered atom as b: d-c-b-a only.
  int dihedrals = 0;
  bool after = false;
  for (const auto& l : lines()) {
    if (l == " ** Dihedral Angles **") after = true;
    else if (after && !l.empty()) ++dihedrals;
  }
  EXPECT_EQ(dihedrals, 1);
  const auto all = lines();
  const std::string last = all.back();
  EXPECT_EQ(last.substr(0, 22), "  c4-c3-c2-c1" + std::string(9, ' '));
  EXPECT_NEAR(std::abs(std::stod(last.substr(22))), 60.0, 1e-4);
  // Angles at the two middle atoms: 90 degrees each.
  EXPECT_TRUE(has_line("  c3-c2-c1          90.0000"));
  EXPECT_TRUE(has_line("  c4-c3-c2          90.0000"));
}

TEST_F(Print, PrgeomWaterFromRadii) {
  const double r = 0.9572 * kAngs, a = 104.52 / kDeg / 2;
  const std::vector<double> xyz = {0, 0, 0, 0, r * std::sin(a), r * std::cos(a),
                                   0, -r * std::sin(a), r * std::cos(a)};
  std::vector<int> iz(3), ic(9);
  xal::prgeom(6, 3, labels({"o", "h", "h"}), xyz.data(), iz.data(), ic.data());
  EXPECT_TRUE(has_line("  h2-o1       0.957200"));
  EXPECT_TRUE(has_line("  h3-o1       0.957200"));
  EXPECT_TRUE(has_line("  h2-o1-h3         104.5200"));
  EXPECT_EQ(count("h3-h2"), 0);
}

TEST_F(Print, DistancesStrictlyBelowThreshold) {
  // On one axis: 1-2 is 1 bohr, 2-3 2 bohr, 1-3 3 bohr.
  const std::vector<double> xyz = {0, 0, 0, 0, 0, 1, 0, 0, 3};
  xal::prdistth(6, 3, labels({"h", "h", "x"}), xyz.data(), 2.0 / kAngs);
  EXPECT_TRUE(has_line(" InterAtomic Distances Below  1.058354 Angstroms"));
  EXPECT_TRUE(has_line("  h2-h1       " + xal::fmt::F(1.0 / kAngs, 10, 6).substr(2)));
  EXPECT_EQ(count("x3-"), 0);  // 2 bohr equals the threshold, 3 is above it
}

}  // namespace
