// Geometry set-up from .control/.coord to .sym, .coord and .hess.
//   Water*        golden .sym and standard-orientation block; the lines of
//                 the point group and degrees of freedom
//   Counts        degrees of freedom and groups of small cases
//   Hessian*      an existing .hess follows the frame (against a model
//                 Hessian evaluated in the new frame); left alone with a
//                 .zmat or an unchanged frame; turned from the frame it
//                 records (or left byte for byte in the final one); one of
//                 another molecule passed over
//   Dummies       uncharged dummies keep their place relative to the molecule
//   Field*        field pseudo-centres: the group they leave, the diagonal
//                 labels, nothing written or printed, dummies after the atoms
//   NoReorient*   centred only, the warning
//   Stops, Block* centring off with symmetry, the set-up block too large
//   Masses        zero masses of real atoms filled and written back
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "molecule/geomprep.h"
#include "molecule/tests/geomjob.h"
#include "molecule/tests/symtest.h"

namespace {

using geomtest::Centre;
using geomtest::fixture;
using geomtest::GeomJob;

constexpr double kAngs = 1.8897259912491984;  // bohr per angstrom
constexpr int kPool = 200000;

struct Job {
  std::vector<Centre> centres;
  int ndum1 = 0, ndum2 = 0;
  double thresh = 0.00001;
  int iprint = 1;
  bool orient = true, cms = true;
  std::vector<double> field;  // empty: no field
  double dist = 0.0;
  std::vector<double> masses;  // empty: 1 for every centre
};

class Setup : public GeomJob {
 protected:
  void SetUp() override {
    GeomJob::SetUp();
    xal::io::OpenSpec spec;
    xal::io::open(8, (dir / "log.txt").string(), spec);
  }
  void write(const Job& j) {
    const auto rec = geomtest::records(j.centres);
    const int n = int(j.centres.size());
    std::vector<double> m = j.masses.empty() ? std::vector<double>(std::size_t(n), 1.0) : j.masses;
    const std::vector<int> b = {0, n};
    const double f[3] = {j.field.empty() ? 0 : j.field[0], j.field.empty() ? 0 : j.field[1],
                         j.field.empty() ? 0 : j.field[2]};
    xal::WrGEOM(n, j.ndum1, j.ndum2, rec.data(), 1, b, m.data(), 0.0, 1, 0, 0, j.iprint, j.dist,
                j.thresh, j.orient, j.cms, !j.field.empty(), f);
  }
  void run(int nfree = -1) {
    int ioff = 0;
    xal::getmem(0, ioff);
    xal::relmem(1);
    natom = ndummy = -1;
    xal::geomprep(nfree < 0 ? kPool - ioff : nfree, xal::bl(ioff), natom, ndummy);
  }
  void run(const Job& j) {
    write(j);
    run();
  }
  // Centres of the new .coord: labels and positions.
  struct Coord {
    std::vector<std::string> labels;
    std::vector<double> xyz, q, m;
  };
  Coord coord() const {
    Coord c;
    for (const CoordLine& l : coord_lines()) {
      c.labels.push_back(l.label);
      c.xyz.insert(c.xyz.end(), l.v, l.v + 3);
      c.q.push_back(l.v[3]);
      c.m.push_back(l.v[4]);
    }
    return c;
  }
  std::string sym_group() const { return key_line("job.sym", "$group"); }
  int sym_int(const std::string& key) const {
    return std::stoi(key_line("job.sym", key).substr(8));
  }
  static double dist(const std::vector<double>& x, int i, int j) {
    double s = 0;
    for (int a = 0; a < 3; ++a) s += std::pow(x[std::size_t(3 * i + a)] - x[std::size_t(3 * j + a)], 2);
    return std::sqrt(s);
  }
  // Signed volume of centres 2, 3 and 4 seen from centre 1.
  static double volume(const std::vector<double>& x) {
    double u[3][3];
    for (int i = 0; i < 3; ++i)
      for (int a = 0; a < 3; ++a) u[i][a] = x[std::size_t(3 * (i + 1) + a)] - x[std::size_t(a)];
    return u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) -
           u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
           u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
  }
  int natom = 0, ndummy = 0;
};

// Water in angstrom, C2 along z, in the yz plane.
std::vector<Centre> water(double tilt = 0.0) {
  std::vector<Centre> c = {{"o", 8, 0, 0, 0.1173}, {"h", 1, 0, 0.7572, -0.4692},
                           {"h", 1, 0, -0.7572, -0.4692}};
  const auto R = symtest::rotation(0.2, 1.0, 0.3, tilt);
  for (auto& a : c) {
    const double v[3] = {a.x * kAngs, a.y * kAngs, a.z * kAngs};
    a.x = R[0] * v[0] + R[3] * v[1] + R[6] * v[2] + 0.3;
    a.y = R[1] * v[0] + R[4] * v[1] + R[7] * v[2] - 0.2;
    a.z = R[2] * v[0] + R[5] * v[1] + R[8] * v[2] + 0.1;
  }
  return c;
}

TEST_F(Setup, WaterGoldenFiles) {
  Job j;
  j.centres = water();
  run(j);
  EXPECT_EQ(natom, 3);
  EXPECT_EQ(ndummy, 0);
  // The same bytes as the golden .sym of the job case geom_water.
  EXPECT_EQ(read_file("job.sym"),
            xaltest::source_text("tests/jobs/geom_water/golden/geom_water.sym"));
  const std::string out = output();
  EXPECT_NE(out.find(fixture("water_stdorient.txt")), std::string::npos) << out;
  EXPECT_NE(out.find("\n   Point Group: C2V   Number of degrees of freedom:   2\n"),
            std::string::npos);
  // The log gets the block at print level 2 and above only.
  EXPECT_EQ(read_file("log.txt"), "");
}

TEST_F(Setup, Counts) {
  const struct {
    const char* name;
    std::vector<Centre> centres;
    double thresh;
    const char* group;
    int ndeg;
  } cases[] = {
      {"c1 triatomic (symmetry off)", {{"o", 8, 0.1, 0.2, 0.3}, {"h", 1, 1.9, 0.1, -0.4}, {"f", 9, -1.1, 1.5, 0.2}}, 0.0, "c1  ", 3},
      {"d*h triatomic", {{"o", 8, 0.3, 0.1, 2.4}, {"c", 6, 0.3, 0.1, 0.2}, {"o", 8, 0.3, 0.1, -2.0}}, 1e-5, "d*h ", 1},
      {"diatomic, symmetry off", {{"h", 1, 0, 0, 0}, {"f", 9, 0, 0, 1.7}}, 0.0, "c1  ", 1},
      {"diatomic", {{"h", 1, 0, 0, 0}, {"f", 9, 0.3, 0.4, 1.7}}, 1e-5, "c*v ", 1},
      {"single atom", {{"ne", 10, 1.0, 2.0, 3.0}}, 1e-5, "c1  ", 0},
  };
  for (const auto& c : cases) {
    Job j;
    j.centres = c.centres;
    j.thresh = c.thresh;
    run(j);
    EXPECT_EQ(sym_group(), std::string("$group  ") + c.group) << c.name;
    EXPECT_EQ(sym_int("$ndeg"), c.ndeg) << c.name;
    // Centring on the plain average always.
    const Coord k = coord();
    for (int a = 0; a < 3; ++a) {
      double s = 0;
      for (std::size_t i = 0; i < k.labels.size(); ++i) s += k.xyz[3 * i + std::size_t(a)];
      EXPECT_NEAR(s, 0.0, 1e-12) << c.name;
    }
  }
}

// Harmonic springs between all pairs: a Hessian that turns with the frame.
std::vector<double> model_hessian(const std::vector<double>& x) {
  const int n = int(x.size() / 3), m = 3 * n;
  std::vector<double> H(std::size_t(m * m), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double u[3], r = 0;
      for (int a = 0; a < 3; ++a) {
        u[a] = x[std::size_t(3 * i + a)] - x[std::size_t(3 * j + a)];
        r += u[a] * u[a];
      }
      r = std::sqrt(r);
      const double k = 1.0 / (1 + i + 2 * j);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double v = k * u[a] * u[b] / (r * r);
          H[std::size_t(3 * i + a + m * (3 * i + b))] += v;
          H[std::size_t(3 * j + a + m * (3 * j + b))] += v;
          H[std::size_t(3 * i + a + m * (3 * j + b))] -= v;
          H[std::size_t(3 * j + a + m * (3 * i + b))] -= v;
        }
    }
  return H;
}

// The water Hessian of job.hess is the model's at the centres x.
void expect_model_hessian(const std::vector<double>& x) {
  std::vector<double> H(81);
  int istat = -1;
  xal::RdHESS("job.hess", 8, 9, 0, H.data(), istat);
  ASSERT_EQ(istat, 0);
  const auto want = model_hessian(x);
  for (int k = 0; k < 81; ++k) EXPECT_NEAR(H[std::size_t(k)], want[std::size_t(k)], 1e-12) << k;
}

TEST_F(Setup, HessianFollowsTheFrame) {
  Job j;
  j.centres = water(0.8);
  std::vector<double> x;
  for (const auto& c : j.centres) x.insert(x.end(), {c.x, c.y, c.z});
  xal::WrHESS("job.hess", 8, 0, 9, model_hessian(x).data());
  run(j);
  EXPECT_NE(output().find("\n WARNING - Existing Hessian rotated to new orientation\n"),
            std::string::npos);
  expect_model_hessian(coord().xyz);
  EXPECT_NE(read_file("job.hess").find("$hessian\n"), std::string::npos);
}

TEST_F(Setup, HessianLeftAlone) {
  // With a Z-matrix file, and when the frame does not turn (the final
  // geometry of a first set-up read again).
  for (const bool zmat : {true, false}) {
    Job j;
    j.centres = water(0.8);
    std::filesystem::remove("job.hess");
    if (!zmat) {
      run(j);
      const Coord k = coord();
      for (std::size_t i = 0; i < 3; ++i) {
        j.centres[i].x = k.xyz[3 * i];
        j.centres[i].y = k.xyz[3 * i + 1];
        j.centres[i].z = k.xyz[3 * i + 2];
      }
      std::filesystem::remove("job.control");
    } else {
      std::ofstream("job.zmat") << "z\n";
    }
    const std::string hess = "$hessian\nDimension      9\n" + std::string("1\n0 1\n0 0 1\n0 0 0 1\n0 0 0 0 1\n0 0 0 0 0 1\n0 0 0 0 0 0 1\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0 0 0 1\n$end\n");
    std::ofstream("job.hess") << hess;
    const std::size_t before = output().size();
    run(j);
    EXPECT_EQ(read_file("job.hess"), hess) << (zmat ? "zmat" : "same frame");
    EXPECT_EQ(output().find("Existing Hessian rotated", before), std::string::npos);
    std::filesystem::remove("job.zmat");
    std::filesystem::remove("job.control");
  }
}

// A .hess that records its frame: the Hessian is turned from the axes it
// was written in, whatever the set-up's own turn (a frame of the same
// centres, a frame of no set-up of this job, a loose threshold where the
// set-up keeps the unit matrix), and left byte for byte when it is in the
// final axes already. One of another molecule is passed over.
TEST_F(Setup, HessianTurnedFromItsRecordedFrame) {
  const auto xyz = [](const std::vector<Centre>& c) {
    std::vector<double> x;
    for (const auto& a : c) x.insert(x.end(), {a.x, a.y, a.z});
    return x;
  };
  // The final frame of water(0.8) at the default threshold.
  Job first;
  first.centres = water(0.8);
  run(first);
  const std::vector<double> final_axes = coord().xyz;
  std::filesystem::remove("job.control");
  std::vector<double> turned = xyz(water(1.9));  // in bohr
  for (double& v : turned) v *= kAngs;
  struct Case {
    const char* what;
    std::vector<double> frame;
    double thresh;
    bool rotated;
  } cases[] = {
      {"in the final axes already", final_axes, 0.00001, false},
      {"in axes of no set-up of this job", turned, 0.00001, true},
      {"a loose threshold keeps the unit matrix, the frame still turns", turned, 0.001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job j;
    j.centres = water(0.8);
    j.thresh = c.thresh;
    xal::WrHESS("job.hess", 8, 0, 9, model_hessian(c.frame).data(), c.frame);
    const std::string before = read_file("job.hess");
    const std::size_t from = output().size();
    run(j);
    EXPECT_EQ(output().find("Existing Hessian rotated", from) != std::string::npos, c.rotated);
    if (!c.rotated) {
      EXPECT_EQ(read_file("job.hess"), before);
    }
    expect_model_hessian(coord().xyz);
    std::vector<double> frame(9);
    ASSERT_TRUE(xal::RdHessFrame("job.hess", 3, frame.data()));
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(frame[std::size_t(k)], coord().xyz[std::size_t(k)], 1e-13) << k;
    std::filesystem::remove("job.control");
  }
  // A Hessian of four atoms beside water: a warning, the file untouched.
  Job j;
  j.centres = water(0.8);
  const std::vector<double> four(144, 0.5);
  xal::WrHESS("job.hess", 8, 0, 12, four.data());
  const std::string before = read_file("job.hess");
  const std::size_t from = output().size();
  run(j);
  EXPECT_NE(output().find(" WARNING - Hessian file job.hess (dimension 12) is not of this molecule "
                          "(dimension 9): left as it is\n",
                          from),
            std::string::npos)
      << output().substr(from);
  EXPECT_EQ(read_file("job.hess"), before);
}

TEST_F(Setup, UnchargedDummiesFollowTheMolecule) {
  // Shifted and turned like every other centre, also with a threshold of
  // 0.001, where no rotation matrix is determined (they do not keep their
  // input coordinates), so their distances to the atoms stay as read; they
  // are turned, not mirrored in the molecular plane (with the tilt of 1.6
  // frames built from the plane alone have opposite hands).
  for (const double tilt : {0.8, 1.6})
    for (const double thr : {0.00001, 0.001}) {
      Job j;
      j.centres = water(tilt);
      j.centres.push_back({"x", 0, 1.0, 2.0, 3.0});
      j.ndum2 = 1;
      std::vector<double> x;
      for (const auto& c : j.centres) x.insert(x.end(), {c.x, c.y, c.z});
      j.thresh = thr;
      run(j);
      EXPECT_EQ(ndummy, 1);
      const Coord k = coord();
      ASSERT_EQ(k.labels.size(), 4u);
      EXPECT_EQ(k.labels[3], "x");
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(dist(k.xyz, 3, a), dist(x, 3, a), 1e-6)
            << "tilt " << tilt << ", threshold " << thr;
      EXPECT_NEAR(volume(k.xyz), volume(x), 1e-6) << "tilt " << tilt << ", threshold " << thr;
      EXPECT_EQ(sym_group(), "$group  c2v ");
      EXPECT_EQ(sym_int("$natoms"), 3);
      std::filesystem::remove("job.control");
    }
}

TEST_F(Setup, UnchargedDummyFollowsAnInexactMolecule) {
  // Methane with its carbon 3e-4 bohr off the centre and a threshold of
  // 0.001: the set-up snaps the carbon onto the centre, so the frame of the
  // turn must not rest on the carbon's direction.
  Job j;
  const double d = 1.19;
  j.centres = {{"c", 6, 2e-4, -1e-4, 1.5e-4}, {"h", 1, d, d, d}, {"h", 1, -d, -d, d},
               {"h", 1, -d, d, -d}, {"h", 1, d, -d, -d}, {"x", 0, 3.0, 0.5, -1.0}};
  j.ndum2 = 1;
  j.thresh = 0.001;
  std::vector<double> x;
  for (const auto& c : j.centres) x.insert(x.end(), {c.x, c.y, c.z});
  run(j);
  EXPECT_EQ(sym_group(), "$group  td  ");
  const Coord k = coord();
  ASSERT_EQ(k.labels.size(), 6u);
  for (int a = 0; a < 5; ++a) EXPECT_NEAR(dist(k.xyz, 5, a), dist(x, 5, a), 1e-3) << a;
}

TEST_F(Setup, FieldCentresLeaveTheGroupOfTheField) {
  const struct {
    std::vector<double> field;
    const char* group;
  } cases[] = {{{0, 0, 0.01}, "c2v "}, {{0, 0.01, 0}, "cs  "}, {{0.01, 0, 0}, "cs  "},
               {{0, 0, 0}, "c2v "}};
  for (const auto& c : cases) {
    Job j;
    j.centres = {{"o", 8, 0, 0, 0.3}, {"h", 1, 0, 1.43, -0.88}, {"h", 1, 0, -1.43, -0.88}};
    j.field = c.field;
    j.iprint = 1;
    run(j);
    EXPECT_EQ(sym_group(), std::string("$group  ") + c.group);
    EXPECT_EQ(coord().labels.size(), 3u);
    std::filesystem::remove("job.control");
  }
}

TEST_F(Setup, FieldCentresAlongDiagonals) {
  // CO on z: a field along (1, 1, 0) labels the y pair like the x pair, so
  // the plane through z and the field survives; along (1, -1, 0) the y pair
  // is swapped and the plane through z and (1, -1, 0) survives; along
  // (1, 0.5, 0) no plane does. The plane becomes xy: its normal in the
  // input frame is the third row of the rotation matrix.
  const double r = 1 / std::sqrt(2.0);
  const struct {
    std::vector<double> field;
    const char* group;
    double nx, ny;  // normal of the surviving plane, up to sign
  } cases[] = {{{0.01, 0.01, 0}, "cs  ", r, -r}, {{0.01, -0.01, 0}, "cs  ", r, r},
               {{0.01, 0.005, 0}, "c1  ", 0, 0}};
  for (const auto& c : cases) {
    Job j;
    j.centres = {{"c", 6, 0, 0, -1.2}, {"o", 8, 0, 0, 0.9}};
    j.field = c.field;
    run(j);
    std::filesystem::remove("job.control");
    EXPECT_EQ(sym_group(), std::string("$group  ") + c.group);
    if (c.nx == 0) continue;
    const std::string t = read_file("job.sym");
    std::istringstream is(t.substr(t.find("$rotation_matrix:")));
    std::string head;
    std::getline(is, head);
    double R[3][3];
    for (auto& row : R) is >> row[0] >> row[1] >> row[2];
    EXPECT_NEAR(std::fabs(R[2][0] * c.nx + R[2][1] * c.ny), 1.0, 1e-10) << c.field[1];
    EXPECT_NEAR(R[2][2], 0.0, 1e-10);
  }
}

TEST_F(Setup, FieldWithDummies) {
  // Water, a charged dummy on the axis, an uncharged dummy and a field along
  // z, the molecule's axis 0.36 bohr off the z axis of the input frame: the
  // field keeps c2v wherever the molecule sits. The dummies stand in .coord
  // after the atoms with their own labels, no field centre is written or
  // printed; the uncharged dummy is in the coordinate table and the distance
  // list but not in the bonds.
  Job j;
  j.centres = water();
  j.centres.push_back({"q", 0.5, 0.3, -0.2, 2.0});
  j.centres.push_back({"x", 0, 1.0, 2.0, 3.0});
  j.ndum1 = 1;
  j.ndum2 = 1;
  j.field = {0, 0, 0.01};
  j.iprint = 3;
  j.dist = 10.0;
  std::vector<double> x;
  for (const auto& c : j.centres) x.insert(x.end(), {c.x, c.y, c.z});
  run(j);
  EXPECT_EQ(natom, 5);
  EXPECT_EQ(ndummy, 2);
  EXPECT_EQ(sym_group(), "$group  c2v ");
  const Coord k = coord();
  EXPECT_EQ(k.labels, (std::vector<std::string>{"o", "h", "h", "q", "x"}));
  for (int a = 0; a < 4; ++a) EXPECT_NEAR(dist(k.xyz, 4, a), dist(x, 4, a), 1e-6) << a;
  EXPECT_EQ(k.q[3], 0.5);
  const std::string out = output();
  const std::size_t t0 = out.find("     ATOM"), t1 = out.find("   Point Group:");
  ASSERT_LT(t0, t1);
  const std::string table = out.substr(t0, t1 - t0);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 6) << table;  // heading and 5 centres
  EXPECT_NE(table.find("    5  x "), std::string::npos) << table;
  const std::size_t g0 = out.find(" ---- MOLECULAR GEOMETRY");
  const std::size_t d0 = out.find(" InterAtomic Distances");
  ASSERT_LT(g0, d0);
  EXPECT_EQ(out.find("x5", g0), out.find("x5", d0)) << "no x5 in the bonds";
  EXPECT_NE(out.find("  x5-o1  ", d0), std::string::npos) << out.substr(d0);
}

TEST_F(Setup, NoReorientationKeepsTheAxes) {
  // Water tilted, axes kept: the set-up only centres it (on the plain
  // average) and still finds c2v.
  Job j;
  j.centres = water(0.8);
  j.orient = false;
  std::vector<double> x;
  for (const auto& c : j.centres) x.insert(x.end(), {c.x, c.y, c.z});
  run(j);
  EXPECT_NE(output().find(" WARNING - coordinate axes will NOT be reoriented\n"),
            std::string::npos);
  EXPECT_EQ(sym_group(), "$group  c2v ");
  const Coord k = coord();
  for (int a = 0; a < 3; ++a) {
    const double c = (x[std::size_t(a)] + x[std::size_t(3 + a)] + x[std::size_t(6 + a)]) / 3;
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(k.xyz[3 * i + std::size_t(a)], x[3 * i + std::size_t(a)] - c, 1e-9);
  }
}

TEST_F(Setup, Stops) {
  Job j;
  j.centres = water();
  j.cms = false;
  write(j);
  const auto t = xaltest::expect_termination([&] { run(); });
  EXPECT_EQ(fatal_message(), "MUST Use \"Centre-of-Mass\" Axis System With Symmetry");
  EXPECT_EQ(fatal_routine(), "** Error no. 7 in GEOMETRY module **");
  EXPECT_FALSE(std::filesystem::exists("job.sym"));
}

TEST_F(Setup, BlockTooLarge) {
  Job j;
  j.centres = water();
  // Block of n = 3: (9 n + 840) + 1 + 129 n + 1081 = 2336 words.
  write(j);
  const auto m = xaltest::expect_termination([&] { run(2335); });
  EXPECT_EQ(m.status, 9);
  EXPECT_NE(output().find("***ERROR*** Unable to allocate        18688 bytes  in Subroutine     GEOMETRY"),
            std::string::npos)
      << output();
}

TEST_F(Setup, NoCentringWithoutSymmetryKeepsInput) {
  Job j;
  j.centres = water(0.8);
  j.cms = false;
  j.thresh = 0.0;
  j.iprint = 1;
  run(j);
  const Coord k = coord();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(k.xyz[3 * i], j.centres[i].x, 1e-13);
    EXPECT_NEAR(k.xyz[3 * i + 1], j.centres[i].y, 1e-13);
    EXPECT_NEAR(k.xyz[3 * i + 2], j.centres[i].z, 1e-13);
  }
  EXPECT_NE(output().find(" WARNING - system will NOT use \"centre-of-mass\" frame\n"),
            std::string::npos);
}

TEST_F(Setup, ZeroMassesFilled) {
  Job j;
  j.centres = water();
  j.centres.push_back({"q", 0.5, 0.3, -0.2, 2.0});  // on the C2 axis
  j.ndum1 = 1;
  j.masses = {0, 0, 2.5, 0};
  run(j);
  const Coord k = coord();
  EXPECT_EQ(k.m[0], 15.9994);
  EXPECT_EQ(k.m[1], 1.00794);
  EXPECT_EQ(k.m[2], 2.5);
  EXPECT_EQ(k.m[3], 0.0);
  EXPECT_EQ(sym_group(), "$group  c2v ");  // the charged dummy lies on the axis
}

}  // namespace
