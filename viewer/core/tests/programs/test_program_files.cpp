// Files of the main program and of Open Babel: a dynamics run's trajectory
// and output, builder files and deck geometries read back by the main
// program, and a Z-matrix rebuilt by Open Babel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/buildfile.h"
#include "viewer/core/geomtext.h"
#include "viewer/core/jobfiles.h"
#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"

namespace orvane {
namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

constexpr double kA = 0.52917706;  // angstrom per bohr

// Sets an environment variable for the life of the object.
class SetEnv {
 public:
  // The old value is copied into a string before setenv, which may overwrite or free the text
  // getenv points to. had_ keeps an unset variable apart from one set to the empty string.
  SetEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~SetEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  SetEnv(const SetEnv&) = delete;
  SetEnv& operator=(const SetEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// Runs argv in `dir` with stdout and stderr to files there; the exit status.
int run_in(const std::string& dir, const std::vector<std::string>& argv,
           const std::string& out_name = "stdout.txt") {
  ::mkdir((dir + "/scr").c_str(), 0700);
  // Opened before the chdir below, so a relative `dir` still names the right place; O_TRUNC drops
  // the output of an earlier run.
  const int out = ::open((dir + "/" + out_name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return -1;
  int rc;
  pid_t pid;
  {
    // The child's surroundings, put back once it has started.
    SetEnv scr("XAL_SCRDIR", dir + "/scr/"), threads("OPENBLAS_NUM_THREADS", "1");
    // The child takes its working directory and environment from this process at the moment it
    // starts, so both are changed first. The directory goes back at the end of the block, then the
    // two variables as their objects are destroyed.
    if (::chdir(dir.c_str()) != 0) return -1;
    std::ostringstream msg;
    pid = CreateChildProcess(argv, out, in, err, msg);
    rc = ::chdir(cwd);
  }
  ::close(out);
  ::close(err);
  ::close(in);
  if (pid < 0 || rc != 0) return -1;
  return wait_child(pid, 900.0);
}

// The "$coordinates" rows of a coordinate file: x, y, z in bohr.
std::vector<std::array<double, 3>> coord_rows(const std::string& file) {
  std::ifstream f(file);
  std::vector<std::array<double, 3>> rows;
  std::string line;
  bool in = false;
  while (std::getline(f, line)) {
    if (line.rfind("$coord", 0) == 0) {
      in = true;
      continue;
    }
    // Another "$" line ends the block. The header is itself such a line, so the `continue` above
    // must come first.
    if (line.rfind("$", 0) == 0) in = false;
    if (!in) continue;
    std::istringstream s(line);
    std::string sym;
    std::array<double, 3> r;
    // A line without a symbol and three numbers adds no row. A missing file likewise gives an
    // empty list, which the callers catch by asserting four rows.
    if (s >> sym >> r[0] >> r[1] >> r[2]) rows.push_back(r);
  }
  return rows;
}

TEST(ProgramFiles, DynamicsTrajectoryAndOutput) {
  TempDir d;
  write_file(d / "water_dyna.inp", read_file(std::string(XAL_SOURCE_DIR) + "/examples/water_dyna.inp"));
  ASSERT_EQ(run_in(d.path(), {XALV33, "water_dyna.inp"}), 0) << read_file(d / "stderr.txt");
  const std::string traj = read_file(d / "water_dyna.trajec");
  // The lines after "Dynamics step:        1", read here on their own.
  std::istringstream lines(traj);
  std::string line;
  // getline leaves the stream at the first atom; the header must match before three rows of symbol
  // and x, y, z are read with no further checks.
  std::getline(lines, line);
  ASSERT_EQ(line, "Dynamics step:        1");
  double first[3][3];
  for (auto& r : first) {
    std::string sym;
    lines >> sym >> r[0] >> r[1] >> r[2];
  }
  std::ostringstream err;
  auto m = create_model(err);
  m->n_atoms = 3;
  ASSERT_TRUE(m->props->traj_coords.alloc(3, 3));
  // Frame -1 opens the trajectory and returns its number of frames; the later calls pass an empty
  // name and go on with the file already open. Frames count from 0, so 49 is the last of 50 and 50
  // gives -1.
  EXPECT_EQ(read_traj_file(d / "water_dyna.xlr", *m, -1, err), 50);
  EXPECT_EQ(read_traj_file("", *m, 0, err), 0);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m->props->traj_coords[a][k], first[a][k]);
  EXPECT_EQ(read_traj_file("", *m, 49, err), 49);
  EXPECT_EQ(read_traj_file("", *m, 50, err), -1);
  // A copy cut inside its last frame.
  write_file(d / "cut.trajec", traj.substr(0, traj.rfind('\n', traj.size() - 2)));
  // Only cut.trajec was written, so the reader finds it from the stem of cut.xlr. The last atom
  // line is gone, yet the count is still 50: the damage shows only when frame 49 is read, while 48
  // is whole.
  EXPECT_EQ(read_traj_file(d / "cut.xlr", *m, -1, err), 50);
  EXPECT_EQ(read_traj_file("", *m, 48, err), 48);
  EXPECT_EQ(read_traj_file("", *m, 49, err), -1);
  close_traj_file();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(isjobdone(d / "water_dyna.out"), 1);
  std::istringstream out(read_file(d / "water_dyna.out"));
  std::string without;
  // Everything but the "Termination on" lines is kept, so the change of isjobdone from 1 to 0 can
  // come from nothing else.
  while (std::getline(out, line))
    if (line.rfind("Termination on", 0) != 0) without += line + "\n";
  write_file(d / "running.out", without);
  EXPECT_EQ(isjobdone(d / "running.out"), 0);
}

// Formaldehyde in bohr, off its centre of mass and axes.
const std::vector<std::array<double, 3>> kMol = {
    {0.1234567891, -0.2345678912, 0.3456789123},
    {2.3987654321, -0.1876543210, 0.4567891234},
    {3.4321987654, 1.5432109876, 0.3210987654},
    {3.4123456789, -1.9876543210, 0.6543210987}};
const std::vector<std::string> kSym = {"O", "C", "H", "H"};

Rows2<double> mol_rows() {
  auto r = alloc_2d_double_array(4, 3);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) r[i][k] = kMol[std::size_t(i)][std::size_t(k)];
  return r;
}

TEST(ProgramFiles, BuilderFileReadByTheMainProgram) {
  TempDir d;
  const auto c = mol_rows();
  auto bonds = alloc_2d_int_array(3, 3);
  // Each row is two atoms counted from 0 and the bond order less one: {0, 1, 1} is the O=C double
  // bond and {1, 2, 0} a C-H single bond.
  const int b[3][3] = {{0, 1, 1}, {1, 2, 0}, {1, 3, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) bonds[i][k] = b[i][k];
  std::string text;
  print_xlb(text, c, kSym, std::vector<std::string>{"O.2", "C.2", "H", "H"},
            std::vector<std::string>{"O_2", "C_2", "H_", "H_"}, bonds, 4, 3);
  write_file(d / "mol.xlb", text);
  write_file(d / "job.inp", "titl formaldehyde from a builder file\n"
                            "geom=xlb file=mol.xlb noor nocm symm=0\nbasis=sto-3g\nstop\n");
  ASSERT_EQ(run_in(d.path(), {XALV33, "job.inp"}), 0) << read_file(d / "stderr.txt");
  const auto rows = coord_rows(d / "job.coord");
  ASSERT_EQ(rows.size(), 4u);
  // The tolerance is relative: 0.1234567891 may be off by about 1.2e-7. This works because no
  // coordinate of kMol is 0. Rows are compared in place, with no fitting, so a shifted or turned
  // molecule fails.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(rows[i][k], kMol[i][k], 1e-6 * std::fabs(kMol[i][k])) << i << " " << k;
}

TEST(ProgramFiles, DeckGeometryReadByTheMainProgram) {
  TempDir d;
  std::string text;
  print_inp(text, mol_rows(), kSym, 4);
  ASSERT_EQ(text.rfind("GEOM=XAL\n", 0), 0u);
  // "GEOM=XAL" is 8 characters, so the options land before the line end and stay on the geometry
  // line. The assertion above guards that offset.
  text.insert(8, " noor nocm symm=0");
  write_file(d / "job.inp", "titl formaldehyde\n" + text + "basis=sto-3g\nstop\n");
  ASSERT_EQ(run_in(d.path(), {XALV33, "job.inp"}), 0) << read_file(d / "stderr.txt");
  const auto rows = coord_rows(d / "job.coord");
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(rows[i][k], kMol[i][k], 2e-6) << i << k;
}

TEST(ProgramFiles, ZMatrixRebuiltByOpenBabel) {
  ASSERT_EQ(::access("/usr/bin/obabel", X_OK), 0) << "Open Babel (Debian's openbabel) is needed";
  std::ifstream f(std::string(ORVANE_TEST_DATA) + "/caffeine.xyz");
  int n = 0;
  std::string title;
  f >> n;
  // The first getline only takes the rest of the count line; the second reads the title.
  std::getline(f, title);
  std::getline(f, title);
  auto c = alloc_2d_double_array(n, 3);
  std::vector<std::string> sym(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    f >> sym[std::size_t(i)] >> c[i][0] >> c[i][1] >> c[i][2];
    for (int k = 0; k < 3; ++k) c[i][k] /= kA;
  }
  ASSERT_EQ(n, 24);
  std::string zmat;
  print_zmat(zmat, c, sym, n);
  TempDir d;
  write_file(d / "caffeine.gzmat", "#Put Keywords Here\n\n caffeine\n\n0  1\n" + zmat + "\n");
  ASSERT_EQ(run_in(d.path(), {"/usr/bin/obabel", "-igzmat", d / "caffeine.gzmat", "-oxyz"},
                   "out.xyz"),
            0);
  std::ifstream back(d / "out.xyz");
  int m = 0;
  back >> m;
  std::getline(back, title);
  std::getline(back, title);
  ASSERT_EQ(m, n);
  std::vector<std::array<double, 3>> r(static_cast<std::size_t>(n));
  for (auto& p : r) {
    std::string s;
    back >> s >> p[0] >> p[1] >> p[2];
  }
  // A Z-matrix keeps no position or orientation, so coordinates can't be compared directly.
  // Distances can: `worst` is the largest difference over the 276 pairs of 24 atoms.
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double d0 = 0, d1 = 0;
      for (int k = 0; k < 3; ++k) {
        d0 += std::pow((c[i][k] - c[j][k]) * kA, 2);
        d1 += std::pow(r[std::size_t(i)][std::size_t(k)] - r[std::size_t(j)][std::size_t(k)], 2);
      }
      worst = std::max(worst, std::fabs(std::sqrt(d0) - std::sqrt(d1)));
    }
  EXPECT_LT(worst, 2e-3);
}

}  // namespace
}  // namespace orvane
