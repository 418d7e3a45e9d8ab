// Quantities derived from the nuclear data.
//   Chkmult*     electron counts and the refused charge/multiplicity pairs
//   Empform*     empirical formula order and print levels
//   Calcenuc*    nuclear repulsion against a high-precision sum (psi4: in
//                test_nuclrea.cpp, through the card's bohr option)
//   Nucparam*    recorded totals, coincident nuclei
//   Inertfrm*    rotational constants and the principal-axes frame
//   Masses*      the two mass tables
#include <cmath>
#include <sstream>

#include "framework/fatal.h"
#include "molecule/geometry.h"
#include "molecule/tests/geomjob.h"

namespace {

using geomtest::Centre;
using geomtest::GeomJob;
using geomtest::records;

constexpr double kAngs = 1.8897259912491984;

std::vector<Centre> water_bohr() {
  return {{"o", 8, 0, 0, 0.1173 * kAngs},
          {"h", 1, 0, 0.7572 * kAngs, -0.4692 * kAngs},
          {"h", 1, 0, -0.7572 * kAngs, -0.4692 * kAngs}};
}

// ---- chkmult ----------------------------------------------------------------

struct MultCase {
  const char* why;
  std::vector<Centre> centres;
  double charge;
  int mult;
  int alpha, beta;      // expected counts
  const char* refused;  // expected message, or nullptr
  const char* taken = nullptr;  // the line after it: what was taken, the cure
};
void PrintTo(const MultCase& c, std::ostream* os) { *os << c.why; }

const char* kImpossible = "Requested Charge/Multiplicity Impossible in this Molecule";
const char* kFraction = "Requested Charge Results in non-integer number of electrons";

class ChkmultTable : public GeomJob, public ::testing::WithParamInterface<MultCase> {};

TEST_P(ChkmultTable, CountsOrRefuses) {
  const MultCase& c = GetParam();
  const auto rec = records(c.centres);
  const int n = int(c.centres.size());
  int na = -1, nb = -1;
  if (c.refused) {
    const std::string out = stop_output([&] { xal::chkmult(n, rec.data(), c.charge, c.mult, na, nb); });
    EXPECT_EQ(fatal_message(), c.refused) << c.why;
    if (c.taken) EXPECT_NE(out.find(std::string(" ") + c.taken + "; give the geometry card mult= or change the charge with char=\n"), std::string::npos) << c.why << "\n" << out;
    EXPECT_NE(fatal_routine().find("GEOMETRY module"), std::string::npos);
  } else {
    xal::chkmult(n, rec.data(), c.charge, c.mult, na, nb);
    EXPECT_EQ(na, c.alpha) << c.why;
    EXPECT_EQ(nb, c.beta) << c.why;
  }
}

const std::vector<Centre> kWater = {{"o", 8, 0, 0, 0}, {"h", 1, 0, 1.4, -0.9}, {"h", 1, 0, -1.4, -0.9}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ChkmultTable,
    ::testing::Values(
        MultCase{"closed shell: alpha counts doubly occupied orbitals", kWater, 0, 1, 5, 0, nullptr},
        MultCase{"cation doublet", kWater, 1, 2, 5, 4, nullptr},
        MultCase{"neutral doublet has the wrong parity", kWater, 0, 2, 0, 0, kImpossible,
                 "10 electrons (charge 0) with multiplicity 2: an even electron count needs an odd multiplicity (mult=1 "
                 "for a closed shell)"},
        MultCase{"half a charge leaves a fractional electron", kWater, 0.5, 1, 0, 0, kFraction},
        MultCase{"multiplicity 0", kWater, 0, 0, 0, 0, kImpossible,
                 "10 electrons (charge 0) with multiplicity 0: a multiplicity is 1 or more"},
        MultCase{"highest spin that fits: 10 alpha, 0 beta", kWater, 0, 11, 10, 0, nullptr},
        MultCase{"right parity but a negative beta count", kWater, 0, 13, 0, 0, kImpossible,
                 "10 electrons (charge 0) with multiplicity 13: the multiplicity is at most the electron count plus 1"},
        MultCase{"more positive charge than electrons", kWater, 12, 1, 0, 0, kImpossible,
                 "-2 electrons (charge 12) with multiplicity 1: the charge is more than the nuclear charge"},
        MultCase{"an odd count at the default multiplicity", kWater, 1, 1, 0, 0, kImpossible,
                 "9 electrons (charge 1) with multiplicity 1: an odd electron count needs an even multiplicity "
                 "(mult=2 for one unpaired electron)"},
        MultCase{"a bare proton is a closed shell of 0 electrons",
                 {{"h", 1, 0, 0, 0}}, 1, 1, 0, 0, nullptr},
        MultCase{"a point charge 'x' carries no electrons",
                 {{"o", 8, 0, 0, 0}, {"h", 1, 0, 1.4, -0.9}, {"h", 1, 0, -1.4, -0.9},
                  {"x", 0.5, 0, 0, 5}}, 0, 1, 5, 0, nullptr},
        MultCase{"xenon is not a dummy", {{"xe", 54, 0, 0, 0}}, 0, 1, 27, 0, nullptr}));

// ---- empform ----------------------------------------------------------------

struct FormulaCase {
  std::vector<Centre> centres;
  const char* formula;
};
void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.formula; }

class EmpformTable : public GeomJob, public ::testing::WithParamInterface<FormulaCase> {};

std::vector<Centre> atoms_of(std::initializer_list<std::pair<double, int>> counts) {
  std::vector<Centre> v;
  double x = 0;
  for (auto [z, n] : counts)
    for (int i = 0; i < n; ++i) v.push_back({"a", z, x += 2.0, 0, 0});
  return v;
}

TEST_P(EmpformTable, PrintsFormula) {
  const auto rec = records(GetParam().centres);
  xal::empform(int(GetParam().centres.size()), rec.data(), 1);
  EXPECT_EQ(output(), std::string("\n Empirical Formula: ") + GetParam().formula + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmpformTable,
    ::testing::Values(FormulaCase{atoms_of({{1, 6}, {6, 6}}), "C6H6"},
                      FormulaCase{atoms_of({{8, 1}, {1, 4}, {6, 1}}), "CH4O"},
                      FormulaCase{atoms_of({{17, 1}, {11, 1}}), "NaCl"},
                      FormulaCase{atoms_of({{1, 2}, {8, 1}}), "H2O"},
                      // charges rounded half away from zero; Fm is the last element counted
                      FormulaCase{atoms_of({{2.5, 1}, {100, 1}, {101, 1}, {0, 1}}), "LiFm"}));

TEST_F(GeomJob, EmpformPrintLevelZeroPrintsNothing) {
  const auto rec = records(water_bohr());
  xal::empform(3, rec.data(), 0);
  EXPECT_EQ(output(), "");
}

// ---- calcenuc -----------------------------------------------------------------

TEST_F(GeomJob, CalcenucWaterMatchesHighPrecisionSum) {
  // 9.18953441123557 from an mpmath sum (30 digits) with the same factor.
  const auto rec = records(water_bohr());
  double e = 0;
  xal::calcenuc(3, rec.data(), e);
  EXPECT_NEAR(e, 9.18953441123557, 1e-12);
}

TEST_F(GeomJob, CalcenucSkipsGhostsAndCoincidentPairs) {
  // Two protons 2 bohr apart: 0.5. A ghost on top of one and a second
  // proton at the same place as the first add nothing between themselves.
  const auto rec = records({{"h", 1, 0, 0, 0}, {"h", 1, 0, 0, 2}, {"x", 0, 0, 0, 1}});
  double e = -1;
  xal::calcenuc(3, rec.data(), e);
  EXPECT_DOUBLE_EQ(e, 0.5);
  const auto same = records({{"h", 1, 0, 0, 0}, {"h", 1, 0, 0, 0}});
  xal::calcenuc(2, same.data(), e);
  EXPECT_EQ(e, 0.0);
  xal::calcenuc(0, same.data(), e);
  EXPECT_EQ(e, 0.0);
}

// ---- nucparam -------------------------------------------------------------------

TEST_F(GeomJob, NucparamRecordsTotals) {
  const auto rec = records(water_bohr());
  const double m[3] = {15.9994, 1.00794, 1.00794};
  xal::nucparam(3, rec.data(), m);
  EXPECT_DOUBLE_EQ(xal::getrvalf("qtot"), 10.0);
  EXPECT_NEAR(xal::getrvalf("weig"), 18.01528, 1e-12);
  // -(8 * 7.4 * 1.304 + 2 * 0.4 * 1.038)
  EXPECT_NEAR(xal::getrvalf("eapr"), -78.0272, 1e-12);
}

TEST_F(GeomJob, NucparamListsEveryCoincidentPair) {
  const auto rec = records({{"c", 6, 0, 0, 0}, {"h", 1, 0, 0, 2}, {"h", 1, 0, 0, 0}, {"h", 1, 0, 0, 2}});
  const double m[4] = {12, 1, 1, 1};
  xaltest::expect_termination([&] { xal::nucparam(4, rec.data(), m); });
  EXPECT_EQ(fatal_message(), "Error");
  EXPECT_NE(fatal_routine().find("nucparam"), std::string::npos);
  const std::string out = output();
  EXPECT_NE(out.find(" nuclei i and j are too close    1   3\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" nuclei i and j are too close    2   4\n"), std::string::npos) << out;
  int exists = 1;
  xal::rvalex("qtot", exists);
  EXPECT_EQ(exists, 0);
}

// ---- inertfrm -------------------------------------------------------------------

// The three numbers of a printed line after its label.
std::vector<double> numbers_after(const std::string& out, const std::string& label) {
  std::vector<double> v;
  const std::size_t p = out.find(label);
  if (p == std::string::npos) return v;
  std::istringstream is(out.substr(p + label.size(), out.find('\n', p) - p - label.size()));
  double x;
  while (is >> x) v.push_back(x);
  return v;
}

TEST_F(GeomJob, InertfrmWaterRotationalConstants) {
  // Independent numpy diagonalisation with the same constants:
  // 820642.2287, 437251.5557, 285260.2466 MHz; 27.3736782, 14.5851420,
  // 9.5152576 cm-1.
  auto rec = records(water_bohr());
  const double m[3] = {15.9994, 1.00794, 1.00794};
  xal::inertfrm(3, rec.data(), m);
  const std::string out = output();
  const auto mhz = numbers_after(out, " rotational constants in MHz  ");
  const auto cm = numbers_after(out, " rotational constants in cm-1 ");
  ASSERT_EQ(mhz.size(), 3u) << out;
  ASSERT_EQ(cm.size(), 3u) << out;
  const double ref[3] = {820642.23, 437251.56, 285260.25};
  const double refcm[3] = {27.3736782, 14.5851420, 9.5152576};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(mhz[std::size_t(k)], ref[k], 0.0051);
    EXPECT_NEAR(cm[std::size_t(k)], refcm[k], 0.6e-7);
  }
  EXPECT_NE(out.find(" rotational constants in MHz        820642.23      437251.56      285260.25\n"),
            std::string::npos)
      << out;

  // The new frame: centre of mass at the origin, inertia tensor diagonal,
  // every axis with a positive leading component.
  double com[3] = {}, off = 0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) com[k] += m[i] * rec[5 * std::size_t(i) + 1 + std::size_t(k)];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < a; ++b)
      for (int i = 0; i < 3; ++i)
        off += m[i] * rec[5 * std::size_t(i) + 1 + std::size_t(a)] * rec[5 * std::size_t(i) + 1 + std::size_t(b)];
  for (double c : com) EXPECT_NEAR(c, 0.0, 1e-12);
  EXPECT_NEAR(off, 0.0, 1e-12);
  // Distances are kept.
  const auto ref0 = records(water_bohr());
  auto dist = [](const std::vector<double>& r, int i, int j) {
    double s = 0;
    for (int k = 1; k <= 3; ++k) s += std::pow(r[5 * std::size_t(i) + std::size_t(k)] - r[5 * std::size_t(j) + std::size_t(k)], 2);
    return std::sqrt(s);
  };
  EXPECT_NEAR(dist(rec, 0, 1), dist(ref0, 0, 1), 1e-12);
  EXPECT_NEAR(dist(rec, 1, 2), dist(ref0, 1, 2), 1e-12);
  EXPECT_EQ(xal::atom_label(rec.data()), "o       ");
  // Water's principal axes are the coordinate axes (moments about y, z, x
  // in ascending order): whatever order and signs the diagonaliser gives
  // them, the frame fix turns them back into x, y, z with positive leading
  // components, so the molecule only moves to its centre of mass.
  const double zc = (m[0] * 0.1173 + (m[1] + m[2]) * -0.4692) * kAngs / (m[0] + m[1] + m[2]);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(rec[5 * i + 1], ref0[5 * i + 1], 1e-12) << "x of centre " << i + 1;
    EXPECT_NEAR(rec[5 * i + 2], ref0[5 * i + 2], 1e-12) << "y of centre " << i + 1;
    EXPECT_NEAR(rec[5 * i + 3], ref0[5 * i + 3] - zc, 1e-12) << "z of centre " << i + 1;
  }
}

TEST_F(GeomJob, InertfrmLinearMoleculeAndAxisSigns) {
  // CO along a skew line: the zero moment is printed as itself (0.00), the
  // molecule ends up on one axis, and the axis carrying it points so that
  // its largest component is positive.
  const double d = 2.132 / std::sqrt(3.0);
  auto rec = records({{"c", 6, 1, 1, 1}, {"o", 8, 1 - d, 1 - d, 1 - d}});
  const double m[2] = {12.01115, 15.9994};
  xal::inertfrm(2, rec.data(), m);
  const auto mhz = numbers_after(output(), " rotational constants in MHz  ");
  ASSERT_EQ(mhz.size(), 3u);
  EXPECT_NEAR(mhz[0], 0.0, 0.005);
  // The bond now lies along one axis only.
  int along = 0;
  for (int k = 1; k <= 3; ++k)
    if (std::abs(rec[std::size_t(k)] - rec[5 + std::size_t(k)]) > 1e-9) ++along;
  EXPECT_EQ(along, 1);
}

TEST_F(GeomJob, InertfrmWithoutMassStops) {
  auto rec = records(water_bohr());
  const double m[3] = {0, 0, 0};
  xaltest::expect_termination([&] { xal::inertfrm(3, rec.data(), m); });
  EXPECT_NE(fatal_routine().find("inertfrm"), std::string::npos);
}

// ---- masses -----------------------------------------------------------------------

TEST_F(GeomJob, MassesByStyleTable) {
  // atmasses truncates the charge toward zero; the native table overrides
  // 26 elements and stops at uranium.
  const auto rec = records({{"c", 6.9, 0, 0, 0}, {"k", 19, 0, 0, 0}, {"lr", 103, 0, 0, 0},
                            {"x", 0.5, 0, 0, 0}, {"q", -1, 0, 0, 0}, {"q", 104, 0, 0, 0}});
  double m[6];
  xal::atmasses(6, rec.data(), m);
  EXPECT_EQ(m[0], 12.01115);
  EXPECT_EQ(m[1], 39.098);
  EXPECT_EQ(m[2], 262.0);
  EXPECT_EQ(m[3], 0.0);
  EXPECT_EQ(m[4], 0.0);
  EXPECT_EQ(m[5], 0.0);
  struct {
    int z;
    double m;
  } native[] = {{19, 39.0983}, {8, 15.9994}, {92, 238.03}, {93, 0.0}, {0, 0.0}, {61, 146.92}};
  for (auto c : native) {
    double v = -1;
    xal::amass(c.z, v);
    EXPECT_EQ(v, c.m) << "Z=" << c.z;
  }
}

}  // namespace
