// Bond-length survey and coordinate listing.
//   BondsurvWater      the full listing of water, line by line, with lengths
//                      and the angle against direct formulas
//   BondsurvClasses    every bond listed once, in its class or as remaining
//   BondsurvAngles     out-of-plane counts at planar and tetrahedral centres,
//                      torsions against an atan2 dihedral, no ring torsions
//   BondsurvLimits     no output below two atoms, the 100- and 500-atom
//                      limits, a class overflow
//   Prtnuca            the coordinate listing
#include <cmath>
#include <sstream>

#include "framework/pool.h"
#include "molecule/geometry.h"
#include "molecule/tests/geomjob.h"

namespace {

using geomtest::Centre;
using geomtest::GeomJob;
using geomtest::records;

// Bohr per angstrom.
constexpr double kAngs = 1.8897259912491984;
constexpr double kPi = 3.14159265358979323846;

// Empty text gives no lines at all, and a final newline adds none, so the line counts in the tests
// are exact.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream is(s);
  std::string l;
  while (std::getline(is, l)) v.push_back(l);
  return v;
}

// Words that do not start with a number are dropped, so item indices count numbers only, whatever
// text stands between them. Numbers printed without a blank between them would be read as one.
std::vector<double> numbers(const std::string& l) {
  std::istringstream is(l);
  std::vector<double> v;
  std::string w;
  while (is >> w) {
    try {
      v.push_back(std::stod(w));
    } catch (...) {
    }
  }
  return v;
}

// Centres given in angstrom, stored in bohr.
std::vector<double> molecule(std::vector<Centre> c) {
  // The argument is a copy: the caller's centres stay in angstrom and can still serve for
  // reference values.
  for (auto& a : c) {
    a.x *= kAngs;
    a.y *= kAngs;
    a.z *= kAngs;
  }
  return records(c);
}

double dist(const Centre& a, const Centre& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Counts lines that contain the text, not occurrences within a line.
int count_with(const std::vector<std::string>& lines, const std::string& what) {
  int n = 0;
  for (const auto& l : lines)
    if (l.find(what) != std::string::npos) ++n;
  return n;
}

class Bondsurv : public GeomJob {
 protected:
  std::vector<std::string> survey(const std::vector<Centre>& c) {
    // Runs the survey on centres given in angstrom and compares the number of pool requests before
    // and after, so each test that calls it also checks that scratch memory is given back. The
    // result is the whole output, so a test that surveys again calls fresh_output first unless
    // nothing was written before.
    const auto rec = molecule(c);
    int nreq0, nm;
    xal::PoolWord lw, av, hw, b0;
    xal::memstat(nreq0, nm, lw, av, hw, b0);
    xal::bondsurv(int(c.size()), rec.data());
    int nreq1;
    xal::memstat(nreq1, nm, lw, av, hw, b0);
    EXPECT_EQ(nreq1, nreq0) << "pool requests released";
    return lines_of(output());
  }
  // Starts the output file anew.
  void fresh_output() {
    // Unit 6 is closed before it is opened again on the same file with Replace, which discards the
    // earlier text.
    xal::io::close(6);
    xal::io::OpenSpec spec;
    spec.status = xal::io::Status::Replace;
    xal::io::open(6, (dir / "out.txt").string(), spec);
  }
};

const std::vector<Centre> kWater = {
    {"o", 8, 0, 0, 0.1173}, {"h", 1, 0, 0.7572, -0.4692}, {"h", 1, 0, -0.7572, -0.4692}};

TEST_F(Bondsurv, BondsurvWater) {
  const auto l = survey(kWater);
  const std::string blank39 = " " + std::string(39, ' ');
  const std::vector<std::string> fixed = {
      "", "                    ** GEOMETRY PARAMETERS **", "", "",
      " bond lengths in angstroms and bohrs", "", " ======== Oxygen-Hydrogen bonds ========"};
  // An assertion that stops the test, because the fixed indices up to l[17] below need all 18
  // lines.
  ASSERT_EQ(l.size(), 18u) << output();
  for (std::size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(l[i], fixed[i]) << i;
  // Taken in angstrom from the untouched input: sqrt(0.7572^2 + 0.5865^2) = 0.95778, the same for
  // both hydrogens.
  const double r = dist(kWater[0], kWater[1]);
  for (int k = 0; k < 2; ++k) {
    const auto v = numbers(l[7 + std::size_t(k)]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], 2 + k);  // higher atom first
    EXPECT_EQ(v[1], 1);
    // The tolerance is a little over half a unit of the seventh decimal, enough for the rounding
    // of the printed value and no more.
    EXPECT_NEAR(v[2], r, 0.6e-7);
    EXPECT_NEAR(v[3], r * kAngs, 0.6e-7);
    EXPECT_EQ(l[7 + std::size_t(k)].size(), 1u + 10 + 28);
  }
  EXPECT_EQ(l[9].substr(0, 25), " bond length (Ang): min.=");
  // Cut after the label, so that the first number is the minimum; both bonds are equal, so it is
  // r.
  EXPECT_NEAR(numbers(l[9].substr(25))[0], r, 0.6e-4);
  EXPECT_EQ(l[10], "");
  EXPECT_EQ(l[11], " =========== Remaining bonds ===========");
  EXPECT_EQ(l[12], " ====== there are no other  bonds ======");
  EXPECT_EQ(l[13], blank39);
  EXPECT_EQ(l[14], "");
  EXPECT_EQ(l[15], " bond angles in degrees and radians ");
  EXPECT_EQ(l[16], "");
  // H-O-H angle from the dot product of the bond vectors.
  const double ang = std::acos((0.7572 * -0.7572 + 0.5865 * 0.5865) / (r * r)) * 180 / kPi;
  const auto v = numbers(l[17]);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 2);
  EXPECT_NEAR(v[3], ang, 0.6e-4);
  EXPECT_NEAR(v[4], ang * kPi / 180, 0.6e-6);
}

TEST_F(Bondsurv, BondsurvClassesListEachBondOnce) {
  // Hydrazine-like N2H4 bound to a peroxide-like H-O-O-H through nothing
  // (far apart), plus C-F, H-H, a ghost and bromine.
  std::vector<Centre> c = {
      {"n", 7, 0, 0, 0},        {"n", 7, 1.45, 0, 0},     {"h", 1, -0.4, 0.9, 0},
      {"h", 1, -0.4, -0.5, 0.8}, {"h", 1, 1.85, 0.9, 0},  {"h", 1, 1.85, -0.5, -0.8},
      {"o", 8, 0, 10, 0},       {"o", 8, 1.47, 10, 0},    {"h", 1, -0.3, 10.9, 0.2},
      {"h", 1, 1.77, 10.2, 0.9}, {"c", 6, 20, 0, 0},      {"f", 9, 21.35, 0, 0},
      {"h", 1, 30, 0, 0},       {"h", 1, 30.74, 0, 0},    {"x", 0, 30.74, 0.5, 0},
      {"br", 35, 40, 0, 0},     {"br", 35, 43.2, 0, 0}};
  // Centres are numbered from 1 in this order: 11-12 is C-F, 13-14 is H-H, 15 the ghost and 16-17
  // Br-Br. The ghost is 0.5 from centre 14 but 0.893 from centre 13, beyond 1.25 * 0.7 = 0.875, so
  // it gets one bond only.
  const auto l = survey(c);
  const char* sections[] = {"Nitrogen-Nitrogen", "Oxygen-Oxygen", "Nitrogen-Hydrogen", "Oxygen-Hydrogen"};
  for (const char* s : sections) EXPECT_EQ(count_with(l, s), 1) << s;
  // The C-F bond has no class of its own, and a class without bonds prints no title.
  EXPECT_EQ(count_with(l, "Carbon-"), 0);
  // Every bond line once; which bonds are "remaining".
  std::vector<std::string> bonds, remaining;
  bool in_remaining = false;
  for (const auto& s : l) {
    if (s.find("Remaining bonds") != std::string::npos) in_remaining = true;
    // The angle part must not be read, as the bonds are all listed before it.
    if (s.find("bond angles") != std::string::npos) break;
    const auto v = numbers(s);
    // A bond line holds two centre numbers and the length in two units. The test for "=" leaves
    // out titles and the lines of extreme lengths.
    if (v.size() == 4 && s.find("=") == std::string::npos) {
      const std::string key = std::to_string(int(v[0])) + "-" + std::to_string(int(v[1]));
      bonds.push_back(key);
      if (in_remaining) remaining.push_back(key);
    }
  }
  // N-N 1, N-H 4, O-O 1, O-H 2, C-F, H-H, ghost-H (r 0.5 <= 1.25 (0.4 + 0.3)), Br-Br
  // (3.2 <= 1.25 * 2.6 with the Z = 19 radius).
  EXPECT_EQ(bonds.size(), 12u);
  std::vector<std::string> sorted = bonds;
  // Sorting brings equal keys together, so adjacent_find sees a repeat even when the two lines
  // stood in different classes.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a bond listed twice";
  EXPECT_EQ(remaining, (std::vector<std::string>{"12-11", "14-13", "15-14", "17-16"}));
}

TEST_F(Bondsurv, BondsurvOutOfPlaneAndTorsions) {
  // Planar CH3: three bond angles of 120, three out-of-plane lines of 0.
  const double s3 = std::sqrt(3.0) / 2;
  auto l = survey({{"c", 6, 0, 0, 0}, {"h", 1, 1.08, 0, 0}, {"h", 1, -0.54, 1.08 * s3, 0},
                   {"h", 1, -0.54, -1.08 * s3, 0}});
  // Each neighbour is set against each pair of the others: three neighbours give 3 * 1 = 3 lines,
  // and the four of methane below give 4 * 3 = 12.
  EXPECT_EQ(count_with(l, " out of"), 3);
  for (const auto& s : l) {
    if (s.find(" out of") != std::string::npos) {
      // Four centre numbers come first, so item 4 is the angle.
      EXPECT_NEAR(numbers(s)[4], 0.0, 1e-4) << s;
    }
  }
  // A torsion needs a further neighbour at both ends of a bond, and here each hydrogen has only
  // the carbon.
  EXPECT_EQ(count_with(l, "torsion"), 0);

  // Tetrahedral CH4: twelve out-of-plane lines.
  fresh_output();
  // Each coordinate is the bond length over sqrt(3), so that C-H is 1.09 angstrom.
  const double t = 1.09 / std::sqrt(3.0);
  l = survey({{"c", 6, 0, 0, 0}, {"h", 1, t, t, t}, {"h", 1, -t, -t, t}, {"h", 1, -t, t, -t},
              {"h", 1, t, -t, -t}});
  EXPECT_EQ(count_with(l, " out of"), 12);
}

TEST_F(Bondsurv, BondsurvTorsionMatchesDihedral) {
  // H-O-O-H at dihedrals 0, 60, -60 and 180 (+-180 printed either way).
  for (double d : {0.0, 60.0, -60.0, 180.0, 111.5}) {
    fresh_output();
    const double rad = d * kPi / 180;
    // The O-O bond lies along x, so the dihedral is the angle between the hydrogens' yz parts:
    // (0.92, 0) and 0.92 (cos d, sin d).
    const std::vector<Centre> c = {{"o", 8, 0, 0, 0}, {"o", 8, 1.47, 0, 0}, {"h", 1, -0.3, 0.92, 0},
                                   {"h", 1, 1.77, 0.92 * std::cos(rad), 0.92 * std::sin(rad)}};
    const auto l = survey(c);
    // atan2 dihedral of T-a-b-U = 3-2-1-4 (bond 2-1 is first; T on atom 2).
    int n = 0;
    for (const auto& s : l) {
      if (s.find("torsion") == std::string::npos) continue;
      ++n;
      const auto v = numbers(s);
      ASSERT_EQ(v.size(), 6u) << s;
      // The reference uses the four centres in the order printed. Reading the chain from the other
      // end leaves a dihedral and its sign unchanged, so the test does not depend on the direction
      // chosen.
      auto P = [&](int i) { return c[std::size_t(i - 1)]; };
      const Centre p0 = P(int(v[0])), p1 = P(int(v[1])), p2 = P(int(v[2])), p3 = P(int(v[3]));
      const double b0[3] = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
      double b1[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
      const double b2[3] = {p3.x - p2.x, p3.y - p2.y, p3.z - p2.z};
      const double nb = std::sqrt(b1[0] * b1[0] + b1[1] * b1[1] + b1[2] * b1[2]);
      // The axis must have unit length before the projections below, which subtract d0 * b1 and d2
      // * b1 to leave the parts perpendicular to it.
      for (double& x : b1) x /= nb;
      double vv[3], ww[3];
      const double d0 = b0[0] * b1[0] + b0[1] * b1[1] + b0[2] * b1[2];
      const double d2 = b2[0] * b1[0] + b2[1] * b1[1] + b2[2] * b1[2];
      for (int k = 0; k < 3; ++k) {
        vv[k] = b0[k] - d0 * b1[k];
        ww[k] = b2[k] - d2 * b1[k];
      }
      const double cx[3] = {b1[1] * vv[2] - b1[2] * vv[1], b1[2] * vv[0] - b1[0] * vv[2],
                            b1[0] * vv[1] - b1[1] * vv[0]};
      // The sine part is (b1 x vv) . ww and the cosine part vv . ww, so the sign survives. For d =
      // 60 they are 0.733 and 0.423, which gives +60.
      const double ref = std::atan2(cx[0] * ww[0] + cx[1] * ww[1] + cx[2] * ww[2],
                                    vv[0] * ww[0] + vv[1] * ww[1] + vv[2] * ww[2]) * 180 / kPi;
      // At 180 degrees rounding decides between +180 and -180, so only the size is compared.
      if (std::abs(std::abs(ref) - 180) < 1e-6) {
        EXPECT_NEAR(std::abs(v[4]), 180.0, 1e-4) << s;
      } else {
        EXPECT_NEAR(v[4], ref, 1e-4) << s;
      }
      EXPECT_NEAR(v[5], v[4] / 57.29577951, 1e-6) << s;
      // Ties the reference itself to the angle the molecule was built with; the sign is checked
      // only between the printed value and the reference.
      EXPECT_NEAR(std::abs(ref), std::abs(d), 1e-9);
    }
    // Guards against a loop that found no torsion line and so checked nothing.
    EXPECT_EQ(n, 1) << "dihedral " << d;
  }
}

TEST_F(Bondsurv, BondsurvRingHasNoTorsions) {
  // An equilateral triangle of side 1.4 (height 1.2124). The third atom is the neighbour at both
  // ends of every bond, so a torsion would start and end on the same centre; no atom has the three
  // neighbours an out-of-plane angle needs.
  const auto l = survey({{"o", 8, 0, 0, 0}, {"o", 8, 1.4, 0, 0}, {"o", 8, 0.7, 1.2124, 0}});
  EXPECT_EQ(count_with(l, "torsion"), 0);
  EXPECT_EQ(count_with(l, " out of"), 0);
  int angles = 0;
  bool after = false;
  for (const auto& s : l) {
    if (s.find("bond angles") != std::string::npos) after = true;
    else if (after && numbers(s).size() == 5) {
      // Five numbers mark an angle line: three centres, degrees and radians.
      ++angles;
      EXPECT_NEAR(numbers(s)[3], 60.0, 0.01) << s;
    }
  }
  EXPECT_EQ(angles, 3);
}

TEST_F(Bondsurv, BondsurvLimits) {
  // A single centre writes nothing, so the next survey can go on with the same output file.
  EXPECT_TRUE(survey({{"h", 1, 0, 0, 0}}).empty());
  // Two atoms far apart: sections without bonds, then the angle title.
  auto l = survey({{"h", 1, 0, 0, 0}, {"h", 1, 0, 0, 5}});
  EXPECT_EQ(count_with(l, "there are no other  bonds"), 1);
  EXPECT_EQ(count_with(l, "bond angles"), 1);

  // Fills layers of 10 by 10: centre index 100 opens the second layer at (0, 0, step). The
  // parameter z is the nuclear charge, not a coordinate.
  auto grid = [](int n, double step, double z, const char* sym) {
    std::vector<Centre> c;
    for (int i = 0; i < n; ++i) c.push_back({sym, z, step * (i % 10), step * ((i / 10) % 10), step * (i / 100)});
    return c;
  };
  fresh_output();
  // One atom above 100: the bond sections still appear, the angle part does not.
  l = survey(grid(101, 3.0, 1, "h"));
  EXPECT_EQ(count_with(l, "Remaining bonds"), 1);
  EXPECT_EQ(count_with(l, "bond angles"), 0);
  fresh_output();
  l = survey(grid(501, 3.0, 1, "h"));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1], " too many nuclei, geometry parameters are not calculated   501");
  // 142 carbons within 0.2 A: 10011 C-C bonds overflow their class; the
  // survey stops after the length title.
  fresh_output();
  // The number of pairs is 142 * 141 / 2 = 10011, and 141 atoms would give only 9870.
  l = survey(grid(142, 0.01, 6, "c"));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[4], " bond lengths in angstroms and bohrs");
}

TEST_F(GeomJob, Prtnuca) {
  const auto rec = molecule(kWater);
  xal::prtnuca(3, rec.data());
  const auto l = lines_of(output());
  ASSERT_EQ(l.size(), 4u);
  // l[1] belongs to the first centre, so l[2] is the first hydrogen. Its y is stored as about
  // 1.4309 bohr and must come back as 0.757200 angstrom.
  EXPECT_EQ(l[0], " nuclear coordinates in Angstrom");
  // 1X, I3, 6X, A8, 2X, 3F10.6
  EXPECT_EQ(l[2], std::string("   2") + std::string(6, ' ') + "h       " + "  " + "  0.000000  0.757200 -0.469200");
}

}  // namespace
