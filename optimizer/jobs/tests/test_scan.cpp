// The potential scan on model energies (loopjob.h: the "scf " card
// replaced by a function of the geometry):
//   Card        the $scan line of each kind (atom slots 2, 3, 4; z-matrix
//               names), upper case, and the card's refusals: values that
//               cannot be read (a comma between atoms), a step of 0
//   Header      the pass headers byte for byte, primitive and z-matrix
//   Pieces      ScanTORS (target -150 from +160 gives +10), SelDELOC,
//               FindTORS
//   Points      1.0 -> 2.0 step 0.1 gives 11 points, 2.0 -> 1.0 step -0.1
//               the same values down, a step away from the end only the
//               starting header
//   Rigid       water bend, HOOH torsion: the scanned primitive measured
//               from .coord equals its target (1e-6), the other coordinates
//               keep their values (1e-8); a torsion scan across 180 degrees
//   Refused     an unknown kind, atoms outside the molecule, a scan file of
//               another scan, a z-matrix scan without a z-matrix, a
//               primitive scan of a diatomic, a loop that computes no
//               energy; a scan file whose point lies beyond the scan or
//               whose primitives lack the scanned coordinate
//   Rerun       a rigid and a relaxed scan stopped inside a point (its
//               energy never computed, its optimisation under way) and run
//               again from the deck, also a deck whose SCF before the loop
//               leaves the start's energy: every point's energy that of the
//               scan run without a stop (as printed, 1e-9 Eh)
//   Zmatrix     the variable set in .zmat for every point (names in any
//               case, all slots of a tied variable, negated slots), .coord
//               deleted for the loop's geometry card; a name that matches
//               no variable; a loop without the geometry card stops
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "molecule/zmatfile.h"
#include "optimizer/jobs/scan.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/jobs/tests/loopjob.h"
#include "optimizer/jobs/tests/optjob.h"
#include "tests/support/refgeom.h"

namespace {

using jobdeck::Atom;
using Vec = std::vector<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBohr = 1.8897259912491984;  // bohr per angstrom of the program's constants

double deg(double d) { return d * kPi / 180.0; }

// The $scan line of .control.
struct ScanLine {
  bool zmat = false;
  std::string word;
  int a[4] = {0, 0, 0, 0};
  double v[3] = {0, 0, 0};
};
ScanLine read_scan_line() {
  ScanLine s;
  EXPECT_EQ(xal::io::open(47, "job.control", {xal::io::Status::Old}), 0);
  xal::RdSCAN(47, s.zmat, s.word, s.a[0], s.a[1], s.a[2], s.a[3], s.v[0], s.v[1], s.v[2]);
  xal::io::close(47);
  return s;
}

class ScanJob : public loopjob::LoopJob {
 protected:
  xal::Termination run_scan(const std::string& deck, int N, loopjob::Model model) { return run_model(deck, N, model); }
};

const loopjob::Model kFlat = [](const Vec&, Vec& g) {
  for (double& v : g) v = 0.0;
  return -1.0;
};

const std::vector<Atom> kWater = {{"O", 0.0, 0.0, -0.1294}, {"H", 0.0, 1.4305, 1.0274}, {"H", 0.0, -1.4305, 1.0274}};
// HOOH near its minimum: torsion about 115 degrees, C2 axis z.
std::vector<Atom> hooh(double tau_deg) {
  const double r = 2.74 / 2, roh = 1.82, a = deg(100.0), t = deg(tau_deg) / 2;
  const double h = roh * std::sin(a);
  return {{"O", 0.0, 0.0, r},
          {"O", 0.0, 0.0, -r},
          {"H", h * std::cos(t), h * std::sin(t), r - roh * std::cos(a)},
          {"H", h * std::cos(t), -h * std::sin(t), -r + roh * std::cos(a)}};
}

TEST_F(ScanJob, CardTable) {
  const struct {
    const char* card;
    bool zmat;
    const char* word;
    int a[4];
    double v[3];
  } cases[] = {
      {"scan stre 1 2 from 1.0 2.0 0.1", false, "stre", {1, 2, 0, 0}, {1.0, 2.0, 0.1}},
      {"SCAN BEND 2 1 3 X 100 120 5", false, "bend", {2, 1, 3, 0}, {100, 120, 5}},
      {"scan tors 1 2 3 4 w 60 180 30", false, "tors", {1, 2, 3, 4}, {60, 180, 30}},
      {"scan outp 1 2 3 4 w -10 10.5 2.5", false, "outp", {1, 2, 3, 4}, {-10, 10.5, 2.5}},
      {"scan zmat ROH x 0.9 1.1 0.05", true, "roh ", {0, 0, 0, 0}, {0.9, 1.1, 0.05}},
      {"scan zmat angle x 100 90 -2", true, "angl", {0, 0, 0, 0}, {100, 90, -2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    jobdeck::fresh_job(dir);
    bool ran = false;
    ScanLine got;
    xal::module_table().SCANSET = [&](int, double*, bool& done, int) {
      got = read_scan_line();
      ran = true;
      done = true;
    };
    const auto t = run(jobdeck::deck(kWater, std::string(c.card) + "\njump\n"));
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_TRUE(ran);
    EXPECT_EQ(got.zmat, c.zmat);
    EXPECT_EQ(got.word.substr(0, 4), c.word);
    if (!c.zmat) {
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got.a[k], c.a[k]);
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got.v[k], c.v[k]);
  }
}

TEST_F(ScanJob, CardRefusals) {
  const char* kUnread = "Problems Reading Data for Potential Scan - check input file";
  const struct {
    const char* card;
    const char* error;
    const char* message;
  } cases[] = {
      {"scan stre 1,2 x 1.0 2.0 0.1", "** Error no. 1 in SCAN Module **", kUnread},  // "1,2" is one word
      {"scan stre 1 2 1.0 2.0 0.1", "** Error no. 1 in SCAN Module **", kUnread},    // no word to pass over
      {"scan stre 1 2 x 1.0 2.0", "** Error no. 1 in SCAN Module **", kUnread},
      {"scan bend 1 2 x 1.0 2.0 0.1", "** Error no. 1 in SCAN Module **", kUnread},  // "x" is no atom
      {"scan stre 1 2 x 1.0 2.0 0", "** Error no. 9 in SCAN Module **", "The scan step must not be 0"},
      {"scan", "** Error no. 1 in SCAN Module **", kUnread},
      // Values the $scan line cannot hold, a step away from the end.
      {"scan stre 1 2 x 1e308 2.0 0.1", "** Error no. 1 in SCAN Module **",
       "Card scan, option start: 1e+308 is outside the accepted range -9999.999999 to 99999.999999 (the field of "
       "the $scan line)"},
      {"scan bend 2 1 3 x 100 1e6 1", "** Error no. 1 in SCAN Module **",
       "Card scan, option end: 1000000 is outside the accepted range"},
      {"scan bend 2 1 3 x 100 110 -200000", "** Error no. 1 in SCAN Module **", "Card scan, option step: -200000 is outside"},
      {"scan bend 2 1 3 x 100.0 110.0 -1.0", "** Error no. 1 in SCAN Module **",
       "Card scan, option step: -1 leads away from the end 110 (the start is 100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    jobdeck::fresh_job(dir);
    ::testing::internal::CaptureStderr();
    const auto t = run(jobdeck::deck(kWater, std::string(c.card) + "\njump\n"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.error), std::string::npos) << out();
    EXPECT_NE(out().find(c.message), std::string::npos);
  }
}

// The lines of a header on a unit (opened on a file).
std::vector<std::string> header_lines(const std::function<void(int)>& print) {
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Replace;
  xal::io::open(49, "head.txt", spec);
  print(49);
  xal::io::close(49);
  std::ifstream f("head.txt");
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

class ScanParts : public xaltest::FreshJob {};

TEST_F(ScanParts, HeadersByteForByte) {
  const std::string dash = " " + std::string(70, '-');
  const int stre[4] = {1, 2, 0, 0}, tors[4] = {1, 2, 3, 4};
  EXPECT_EQ(header_lines([&](int u) { xal::PrtSCAN(u, -1, 1, stre, 1.0, 2.0, 0.1, 0.0); }),
            (std::vector<std::string>{dash, " STARTING POTENTIAL SCAN",
                                      "  Scanning Distance:        1   2            ",
                                      "  From   1.0000 to   2.0000  Angstrom  step length:   0.1000", dash}));
  EXPECT_EQ(header_lines([&](int u) { xal::PrtSCAN(u, 3, 4, tors, 60.0, 180.0, 30.0, -150.7636572049); }),
            (std::vector<std::string>{dash, " POTENTIAL SCAN   Step:    4",
                                      "  Scanning Dihedral:        1   2   3   4    ",
                                      "  From   60.000 to  180.000  degrees   step length:   30.000", "",
                                      "  Current value:   150.0000  Energy is     -150.763657205", dash}));
  EXPECT_EQ(header_lines([&](int u) { xal::PrtZSCAN(u, 0, 1, "roh ", 0.9, 1.1, 0.05, -76.01); }),
            (std::vector<std::string>{dash, " POTENTIAL SCAN   Step:    1", "  Scanning Distance:     roh     ",
                                      "  From   0.9000 to   1.1000  Angstrom  step length:   0.0500", "",
                                      "  Current value:     0.9000  Energy is      -76.010000000", dash}));
  // A z-matrix header knows types 1 to 4 only.
  EXPECT_EQ(header_lines([&](int u) { xal::PrtZSCAN(u, -1, 6, "abcd", 1, 2, 1, 0); }),
            (std::vector<std::string>{dash, " STARTING POTENTIAL SCAN", dash}));
}

TEST_F(ScanParts, TorsionStepSelectionAndSearch) {
  const struct {
    double target, ref, ref_out, step;
  } tors[] = {
      {-150, 160, -160, 10},
      {150, -160, 160, -10},
      {60, 40, 40, 20},
      {-30, -20, -20, -10},
  };
  for (const auto& t : tors) {
    double ref = deg(t.ref);
    const double step = xal::ScanTORS(deg(t.target), ref);
    EXPECT_NEAR(ref, deg(t.ref_out), 1e-15);
    EXPECT_NEAR(step, deg(t.step), 1e-15);
  }
  // U (4 x 3) by columns against q: column values 0.5, 0 and -2e-7.
  std::vector<double> U = {1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, -1};
  const double q[4] = {0.5, 0.3, 0.3, 2e-7};
  int kept = 0;
  xal::SelDELOC(4, 3, U.data(), q, 1e-7, kept);
  EXPECT_EQ(kept, 2);
  EXPECT_EQ(std::vector<double>(U.begin(), U.begin() + 8), (std::vector<double>{1, 0, 0, 0, 0, 0, 0, -1}));
  xal::primint p(6);
  p.add(1, 1, 2);
  p.add(4, 1, 2, 3, 4);
  p.add(4, 4, 3, 2, 1);
  p.add(4, 2, 1, 3, 4);
  const int a[4] = {4, 3, 2, 1}, b[4] = {1, 2, 3, 4}, c[4] = {2, 1, 4, 3};
  EXPECT_EQ(xal::FindTORS(p, a), 2);  // the first in either order
  EXPECT_EQ(xal::FindTORS(p, b), 2);
  EXPECT_EQ(xal::FindTORS(p, c), 0);
}

}  // namespace

namespace {

double tors_of(const Vec& x, int a, int b, int c, int d) {
  return xaltest::torsion(&x[3 * std::size_t(a - 1)], &x[3 * std::size_t(b - 1)], &x[3 * std::size_t(c - 1)],
                          &x[3 * std::size_t(d - 1)]);
}
// The difference of two angles, brought into (-pi, pi].
double angle_diff(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

TEST_F(ScanJob, PointCountsAndHeaders) {
  // The water bend in degrees: 100 -> 110 step 1 and back (a step
  // pointing away from the end is refused at the card), and a step that
  // passes the end at once: the start alone.
  const struct {
    const char* card;
    int points;
    double first, step;
  } cases[] = {
      {"scan bend 2 1 3 x 100.0 110.0 1.0", 11, 100.0, 1.0},
      {"scan bend 2 1 3 x 110.0 100.0 -1.0", 11, 110.0, -1.0},
      {"scan bend 2 1 3 x 100.0 101.0 5.0", 1, 100.0, 5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    jobdeck::fresh_job(dir);
    const auto t = run_scan(jobdeck::deck(kWater, std::string(c.card) + "\nscf\njump\n"), 3, kFlat);
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_EQ(int(geometries.size()), c.points);
    for (int k = 0; k < c.points; ++k)
      EXPECT_NEAR(intctest::angle(geometries[std::size_t(k)].data(), 2, 1, 3), deg(c.first + k * c.step), 1e-6) << k;
    const std::string o = out();
    auto count = [&](const std::string& text, const std::string& what) {
      int n = 0;
      for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(o, " STARTING POTENTIAL SCAN"), 1);
    EXPECT_EQ(count(o, " POTENTIAL SCAN   Step: "), c.points);
    EXPECT_EQ(count(log(), " POTENTIAL SCAN   Step: "), c.points);
    EXPECT_EQ(count(log(), " STARTING POTENTIAL SCAN"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "job.scan"));
    EXPECT_NE(o.find(" POTENTIAL SCAN   Step: " + xal::fmt::I(c.points, 4)), std::string::npos);
    EXPECT_EQ(xal::getivalf("npscan") > 0, true);
  }
}

TEST_F(ScanJob, RigidScansMoveOnlyTheScannedCoordinate) {
  const struct {
    const char* what;
    std::vector<Atom> atoms;
    const char* card;
    int type, a[4];
    std::vector<double> targets;  // degrees
  } cases[] = {
      {"water bend", kWater, "scan bend 2 1 3 x 95 120 5", 2, {2, 1, 3, 0}, {95, 100, 105, 110, 115, 120}},
      {"HOOH torsion", hooh(115), "scan tors 3 1 2 4 x 60 180 30", 4, {3, 1, 2, 4}, {60, 90, 120, 150, 180}},
      {"HOOH torsion across 180", hooh(150), "scan tors 3 1 2 4 x 160 220 30", 4, {3, 1, 2, 4}, {160, 190, 220}},
      {"HOOH from +160 to -150", hooh(160), "scan tors 3 1 2 4 x -150 -150 1", 4, {3, 1, 2, 4}, {-150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jobdeck::fresh_job(dir);
    const int N = int(c.atoms.size());
    const auto t = run_scan(jobdeck::deck(c.atoms, std::string(c.card) + "\nscf\njump\n"), N, kFlat);
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_EQ(geometries.size(), c.targets.size());
    // The values of the other coordinates: HOOH's bonds and bends.
    auto others = [&](const Vec& x) {
      return Vec{intctest::dist(x.data(), 1, 2), intctest::dist(x.data(), 1, 3), intctest::dist(x.data(), 2, 4),
                 intctest::angle(x.data(), 3, 1, 2), intctest::angle(x.data(), 1, 2, 4)};
    };
    const Vec keep = others(geometries[0]);
    for (std::size_t k = 0; k < c.targets.size(); ++k) {
      const Vec& x = geometries[k];
      const double value = c.type == 2 ? intctest::angle(x.data(), 2, 1, 3) : tors_of(x, 3, 1, 2, 4);
      EXPECT_NEAR(angle_diff(value, deg(c.targets[k])), 0.0, 1e-6) << "point " << k;
      if (c.type == 4) {
        const Vec v = others(x);
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], keep[i], 1e-8) << "point " << k << " value " << i;
      } else {
        // Water keeps both bond lengths.
        EXPECT_NEAR(intctest::dist(x.data(), 1, 2), intctest::dist(geometries[0].data(), 1, 2), 1e-8);
        EXPECT_NEAR(intctest::dist(x.data(), 1, 3), intctest::dist(geometries[0].data(), 1, 3), 1e-8);
      }
    }
  }
}

}  // namespace

namespace {

std::string zdeck(const std::string& zmat, const std::string& body) {
  return "titl z-matrix scan\ngeom=zmat\n" + zmat + "\nbasis=sto-3g\n" + body + "stop\n";
}
const char* kWaterZ = "o\nh 1 ROH\nh 1 ROH 2 AHOH\nvariables\nROH 0.96\nAHOH 104.5\n";
const char* kMethaneZ =
    "c\nh 1 r\nh 1 r 2 a\nh 1 r 2 a 3 d\nh 1 rx 2 109.4712 3 -d\nvariables\nr 1.09\na 109.0\nd 120.0\nrx 1.10\n";

TEST_F(ScanJob, ZmatrixVariables) {
  {
    // Both O-H bonds carry the variable; its name in upper case.
    const auto t = run_scan(zdeck(kWaterZ, "scan zmat roh x 0.90 1.00 0.05\ngeom=zmat\nscf\njump\n"), 3, kFlat);
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_EQ(geometries.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      const double r = (0.90 + 0.05 * double(k)) * kBohr;
      EXPECT_NEAR(intctest::dist(geometries[k].data(), 1, 2), r, 1e-9) << k;
      EXPECT_NEAR(intctest::dist(geometries[k].data(), 1, 3), r, 1e-9) << k;
      EXPECT_NEAR(intctest::angle(geometries[k].data(), 2, 1, 3), deg(104.5), 1e-9) << k;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "job.scan"));
    EXPECT_FALSE(xal::ivalexf("npscan"));  // a z-matrix scan keeps no primitive count
    EXPECT_NE(out().find("  Scanning Distance:     roh     "), std::string::npos);
  }
  {
    // A dihedral used as d and as -d.
    jobdeck::fresh_job(dir);
    const auto t = run_scan(zdeck(kMethaneZ, "scan zmat d x 120 130 5\ngeom=zmat\nscf\njump\n"), 5, kFlat);
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_EQ(geometries.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      const double d = deg(120.0 + 5.0 * double(k));
      const double t4 = tors_of(geometries[k], 4, 1, 2, 3), t5 = tors_of(geometries[k], 5, 1, 2, 3);
      EXPECT_NEAR(std::abs(t4), d, 1e-9) << k;
      EXPECT_NEAR(t5, -t4, 1e-9) << k;
      EXPECT_NEAR(intctest::dist(geometries[k].data(), 1, 5), 1.10 * kBohr, 1e-9);
    }
    EXPECT_NE(out().find("  Scanning Dihedral:     d       "), std::string::npos);
  }
}

TEST_F(ScanJob, Refused) {
  const struct {
    const char* what;
    std::string deck;
    const char* error;
    const char* message;
  } cases[] = {
      {"unknown kind", jobdeck::deck(kWater, "scan abcd 1 2 3 4 x 1 2 1\nscf\njump\n"),
       "** Error no. 4 in SCAN Module **", "Unrecognizable Type of Primitive Internal to Scan"},
      {"atom outside", jobdeck::deck(kWater, "scan bend 2 1 4 x 100 110 5\nscf\njump\n"),
       "** Error no. 12 in SCAN Module **", "names atom 4, which is not a distinct atom of 1..3"},
      {"atom twice", jobdeck::deck(kWater, "scan bend 2 1 2 x 100 110 5\nscf\njump\n"),
       "** Error no. 12 in SCAN Module **", "names atom 2"},
      {"no such variable", zdeck(kWaterZ, "scan zmat rxx x 0.9 1.0 0.05\ngeom=zmat\nscf\njump\n"),
       "** Error no. 10 in SCAN module **", "The scanned variable rxx is not a variable of the Z-matrix"},
      {"no geometry card in the loop", zdeck(kWaterZ, "scan zmat roh x 0.9 1.0 0.05\njump\n"),
       "** Error no.", "job.coord"},
      {"z-matrix scan without a z-matrix", jobdeck::deck(kWater, "scan zmat roh x 0.9 1.0 0.05\nscf\njump\n"),
       "** Error no. 2 in SCAN module **", "Z-Matrix Scan Requested but there is NO Z Matrix!!"},
      {"primitive scan of a diatomic", jobdeck::deck({{"H", 0, 0, 0}, {"H", 0, 0, 1.4}}, "scan stre 1 2 x 0.7 0.8 0.05\nscf\njump\n"),
       "** Error no. 3 in SCAN module **", "Sorry! Scans on Diatomic Molecules MUST Use a Z Matrix"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jobdeck::fresh_job(dir);
    const auto t = run_scan(c.deck, 3, kFlat);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.error), std::string::npos) << out();
    EXPECT_NE(out().find(c.message), std::string::npos);
  }
  // A scan file left by another scan of the folder.
  jobdeck::fresh_job(dir);
  auto t = run_scan(jobdeck::deck(kWater, "scan bend 2 1 3 x 100 110 5\nscf\nstop\njump\n"), 3, kFlat);
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_TRUE(std::filesystem::exists(dir / "job.scan"));
  xaltest::reset_program_state();
  xal::reset_module_table();
  t = run_scan(jobdeck::deck(kWater, "scan stre 1 2 x 1.0 1.1 0.05\nscf\njump\n", "geom=xal bohr symm=0"), 3, kFlat);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("** Error no. 11 in SCAN module **"), std::string::npos) << out();
  EXPECT_NE(out().find("job.scan belongs to another scan or molecule"), std::string::npos);
}

TEST_F(ScanJob, ContinuesFromTheScanFileOfAnInterruptedJob) {
  auto t = run_scan(jobdeck::deck(kWater, "scan bend 2 1 3 x 100 110 5\nscf\nstop\njump\n"), 3, kFlat);
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_EQ(geometries.size(), 1u);
  EXPECT_NEAR(intctest::angle(geometries[0].data(), 2, 1, 3), deg(100), 1e-6);
  // The next job reads the geometry of the earlier one and goes on at 105.
  xaltest::reset_program_state();
  xal::reset_module_table();
  t = run_scan("titl go on\ngeom=read\nbasis=sto-3g\nscan bend 2 1 3 x 100 110 5\nscf\njump\nstop\n", 3, kFlat);
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_EQ(geometries.size(), 2u);
  EXPECT_NEAR(intctest::angle(geometries[0].data(), 2, 1, 3), deg(105), 1e-6);
  EXPECT_NEAR(intctest::angle(geometries[1].data(), 2, 1, 3), deg(110), 1e-6);
}

// Water's bonds and angle, harmonic with a stretch-bend coupling (the
// relaxed bonds follow the scanned angle); the gradient by the chain rule.
double water_model(const Vec& x, Vec& g) {
  g.assign(x.size(), 0.0);
  const double r0 = 1.81, a0 = deg(104.5), kr = 0.5, ka = 0.16, c = 0.1;
  const double r1 = optjob::dist(x, 1, 2), r2 = optjob::dist(x, 1, 3), th = optjob::angle(x, 2, 1, 3);
  const double dr = r1 + r2 - 2 * r0, da = th - a0;
  optjob::dist(x, 1, 2, &g, kr * (r1 - r0) + c * da);
  optjob::dist(x, 1, 3, &g, kr * (r2 - r0) + c * da);
  optjob::angle(x, 2, 1, 3, &g, ka * da + c * dr);
  return 0.5 * kr * ((r1 - r0) * (r1 - r0) + (r2 - r0) * (r2 - r0)) + 0.5 * ka * da * da + c * dr * da;
}

TEST_F(ScanJob, LoopWithoutAnEnergyIsRefused) {
  // No card of the body computes an energy: the second pass finds none for
  // the first point (the energies were 0.000000000 before).
  const auto t = run_scan(jobdeck::deck(kWater, "scan bend 2 1 3 x 100 110 5\njump\n"), 3, kFlat);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("** Error no. 13 in SCAN module **"), std::string::npos) << out();
  EXPECT_NE(out().find("No energy in job.control for scan point 1: the cards between scan and jump computed none "
                       "(an scf card is missing)"),
            std::string::npos);
}

TEST_F(ScanJob, ScanFileOfAnotherRangeIsRefused) {
  // The scan file of a job stopped after its first point, then damaged:
  // a point beyond the scan, a primitive list without the scanned bend.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::vector<char>>&)> damage;
    const char* message;
  };
  auto int_at = [](std::vector<char>& r, std::size_t k) -> char* { return r.data() + 4 * k; };
  const Case cases[] = {
      {"a point beyond the scan",
       [&](std::vector<std::vector<char>>& recs) {
         const int v = 99;
         std::memcpy(int_at(recs[0], 0), &v, 4);
       },
       "job.scan holds point 100, beyond the 3 points of this scan"},
      {"the largest point index a 32-bit integer holds",
       [&](std::vector<std::vector<char>>& recs) {
         const int v = 2147483647;
         std::memcpy(int_at(recs[0], 0), &v, 4);
       },
       "job.scan holds point 2147483648, beyond the 3 points of this scan"},
      {"primitives without the scanned bend",
       [&](std::vector<std::vector<char>>& recs) {
         int np = 0;
         std::memcpy(&np, int_at(recs[1], 0), 4);
         for (int q = 0; q < np; ++q) {
           int t = 0;
           std::memcpy(&t, int_at(recs[1], std::size_t(2 + q)), 4);
           if (t == 2) {  // the bend becomes the H-H stretch
             const int stretch = 1, a[4] = {2, 3, 0, 0};
             std::memcpy(int_at(recs[1], std::size_t(2 + q)), &stretch, 4);
             std::memcpy(int_at(recs[1], std::size_t(2 + np + 4 * q)), a, 16);
           }
         }
       },
       "job.scan holds primitives without the scanned coordinate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jobdeck::fresh_job(dir);
    auto t = run_scan(jobdeck::deck(kWater, "scan bend 2 1 3 x 100 110 5\nscf\nstop\njump\n"), 3, kFlat);
    ASSERT_EQ(t.status, 0) << out();
    // The records of the file (a 64-bit length before and after each).
    std::vector<std::vector<char>> recs;
    {
      std::ifstream f(dir / "job.scan", std::ios::binary);
      for (std::int64_t n = 0; f.read(reinterpret_cast<char*>(&n), 8);) {
        recs.emplace_back(std::size_t(n));
        f.read(recs.back().data(), n);
        f.read(reinterpret_cast<char*>(&n), 8);
      }
    }
    ASSERT_EQ(recs.size(), 2u);
    c.damage(recs);
    {
      std::ofstream f(dir / "job.scan", std::ios::binary);
      for (const auto& r : recs) {
        const std::int64_t n = std::int64_t(r.size());
        f.write(reinterpret_cast<const char*>(&n), 8);
        f.write(r.data(), n);
        f.write(reinterpret_cast<const char*>(&n), 8);
      }
    }
    const std::string before = drvtest::slurp(dir / "job.scan");
    xaltest::reset_program_state();
    xal::reset_module_table();
    t = run_scan("titl go on\ngeom=read\nbasis=sto-3g\nscan bend 2 1 3 x 100 110 5\nscf\njump\nstop\n", 3, kFlat);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find("** Error no. 11 in SCAN module **"), std::string::npos) << out();
    EXPECT_NE(out().find(c.message), std::string::npos) << out();
    EXPECT_NE(out().find("; delete it to start anew"), std::string::npos);
    EXPECT_EQ(drvtest::slurp(dir / "job.scan"), before);
    EXPECT_TRUE(geometries.empty());
  }
}

TEST_F(ScanJob, RerunAfterAStopInsideAPoint) {
  // Rigid: the full deck; then a job stopped after the first point's
  // energy, one that reads its geometry and stops right after the scan
  // wrote the second point (whose energy .control does not hold), and the
  // full deck again (its geometry card writing the start once more).
  // Relaxed: "opti optc=2" leaves the first point's optimisation at its
  // second cycle (its checkpoint kept), and the full deck goes on.
  // Started: a job stopped after the first point's energy, then the deck
  // with an SCF of the start geometry before the loop: that energy is not
  // the point's, the point is computed again.
  struct Case {
    const char* what;
    std::string full;
    std::vector<std::string> stopped;
  };
  const std::string scan = "scan bend 2 1 3 x 100 110 5\n", read = "titl go on\ngeom=read\nbasis=sto-3g\n";
  const Case cases[] = {
      {"rigid", jobdeck::deck(kWater, scan + "scf\njump\n"),
       {jobdeck::deck(kWater, scan + "scf\nstop\njump\n"), read + scan + "stop\njump\nstop\n"}},
      {"relaxed", jobdeck::deck(kWater, scan + "opti\nscf\njump\njump\n"),
       {jobdeck::deck(kWater, scan + "opti optc=2\nscf\njump\nstop\njump\n")}},
      {"started", jobdeck::deck(kWater, "scf\n" + scan + "scf\njump\n"),
       {jobdeck::deck(kWater, "scf\n" + scan + "scf\nstop\njump\n")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jobdeck::fresh_job(dir);
    auto t = run_scan(c.full, 3, water_model);
    ASSERT_EQ(t.status, 0) << out();
    const auto want = loopjob::scan_points(log());
    ASSERT_EQ(want.size(), 3u);
    jobdeck::fresh_job(dir);
    for (const std::string& deck : c.stopped) {
      t = run_scan(deck, 3, water_model);
      ASSERT_LE(t.status, 2) << out();
      xaltest::reset_program_state();
      xal::reset_module_table();
    }
    t = run_scan(c.full, 3, water_model);
    ASSERT_EQ(t.status, 0) << out();
    auto got = loopjob::scan_points(log());
    if (c.stopped.size() == 2) {
      // The log of the last job: the point computed again, then the rest.
      EXPECT_NE(log().find(" Scan continued at step 2, whose energy the earlier run did not compute"),
                std::string::npos);
      ASSERT_EQ(got.size(), 2u);
      got.insert(got.begin(), want[0]);
    }
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(got[k].first, want[k].first, 1e-12) << k;
      EXPECT_NEAR(got[k].second, want[k].second, 2e-9) << k;
    }
  }
}

}  // namespace
