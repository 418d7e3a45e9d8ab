// Geometry set-up from .control/.coord to .sym, .coord and .hess.
//   Water*        golden .sym and standard-orientation block; the lines of
//                 the point group and degrees of freedom
//   Counts        degrees of freedom and groups of small cases
//   Hessian*      an existing .hess follows the frame (against a model
//                 Hessian evaluated in the new frame); left alone with a
//                 .zmat or an unchanged frame
//   Dummies       uncharged dummies keep their place relative to the molecule
//   Field*        field pseudo-centres: the group they leave, nothing written
//   Stops, Block* centring off with symmetry, the set-up block too large
//   Masses        zero masses of real atoms filled and written back
#include <gtest/gtest.h>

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
#include "optimizer/optimizer.h"

namespace {

using geomtest::Centre;
using geomtest::GeomJob;

constexpr double kAngs = 1.8897259912491984;  // bohr per angstrom
constexpr int kPool = 200000;

std::string data_file(const std::string& name) {
  const char* src = std::getenv("XAL_SOURCE_DIR");
  const std::filesystem::path dir = src ? std::filesystem::path(src) / "molecule/tests/data"
                                        : std::filesystem::path(__FILE__).parent_path() / "data";
  std::ifstream f(dir / name);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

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
    std::istringstream is(read_file("job.coord"));
    std::string l;
    while (std::getline(is, l)) {
      if (l.empty() || l[0] == '$') continue;
      std::istringstream ls(l);
      std::string lab;
      double v[5];
      ls >> lab >> v[0] >> v[1] >> v[2] >> v[3] >> v[4];
      c.labels.push_back(lab);
      c.xyz.insert(c.xyz.end(), v, v + 3);
      c.q.push_back(v[3]);
      c.m.push_back(v[4]);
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
  EXPECT_EQ(read_file("job.sym"), data_file("water_c2v.sym"));
  const std::string out = output();
  EXPECT_NE(out.find(data_file("water_stdorient.txt")), std::string::npos) << out;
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

TEST_F(Setup, HessianFollowsTheFrame) {
  Job j;
  j.centres = water(0.8);
  std::vector<double> x;
  for (const auto& c : j.centres) x.insert(x.end(), {c.x, c.y, c.z});
  xal::WrHESS("job.hess", 8, 0, 9, model_hessian(x).data());
  run(j);
  EXPECT_NE(output().find("\n WARNING - Existing Hessian rotated to new orientation\n"),
            std::string::npos);
  std::vector<double> H(81);
  int istat = -1;
  xal::RdHESS("job.hess", 8, 9, 0, H.data(), istat);
  ASSERT_EQ(istat, 0);
  const auto want = model_hessian(coord().xyz);
  for (int k = 0; k < 81; ++k) EXPECT_NEAR(H[std::size_t(k)], want[std::size_t(k)], 1e-12) << k;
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

TEST_F(Setup, UnchargedDummiesFollowTheMolecule) {
  // Shifted and turned like every other centre, with the rotation matrix
  // (tight threshold) and without one (0.001), so their distances to the
  // atoms stay as read.
  for (const double thr : {0.00001, 0.001}) {
    Job j;
    j.centres = water(0.8);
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
      EXPECT_NEAR(dist(k.xyz, 3, a), dist(x, 3, a), 1e-6) << thr;
    EXPECT_EQ(sym_group(), "$group  c2v ");
    EXPECT_EQ(sym_int("$natoms"), 3);
    std::filesystem::remove("job.control");
  }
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
