// The converter, run as the viewer runs it, and its viewer files read back
// by the viewer's own reader.
//   Foreign     geometry files of seven formats: formyl chloride at its
//               known positions, caffeine (xyz, and as Open Babel writes
//               it in pdb, hin and mop) at the positions its xyz file gives
//   Jobs        jobs of the main program (RHF, UHF with d shells, DFT,
//               frequencies, optimisation, scan, dynamics): atoms, energy,
//               dipole, occupations, orbital energies as the orbital file
//               holds them, orbitals orthonormal under an overlap of the
//               viewer's basis computed here in closed form, the
//               frequencies of the log's table and orthogonal modes
//   Nmr         the NMR step's shieldings of the log
//   Histories   the optimisation, scan and reaction path of example jobs
//               against their logs and the geometry the scanned value and
//               the path's distance describe; damaged and partial outputs
//   Viewer      the viewer's get_input through the shipped converter table
//   BadInput    missing and damaged files: a message naming the file, a
//               section left out or a stop, and the job's files unchanged
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/elements.h"
#include "jobfiles/mosfile.h"
#include "viewer/core/elements.h"
#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/core/tests/tmpdir.h"
#include "viewer/convert/histories.h"

namespace {

using orvane::testing_support::read_file;
using orvane::testing_support::TempDir;
using orvane::testing_support::write_file;

constexpr double kViewerBohr = 1.88972666351;  // the viewer file's bohr per angstrom

struct RunResult {
  int rc = -1;
  std::string out, err;
};

// Runs argv in `dir` (standard output and error to files there).
RunResult run_in(const std::string& dir, const std::vector<std::string>& argv) {
  const std::string o = dir + "/run.out", e = dir + "/run.err";
  const int out = ::open(o.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(e.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  char cwd[4096];
  RunResult r;
  if (!::getcwd(cwd, sizeof cwd) || ::chdir(dir.c_str()) != 0) return r;
  std::ostringstream msg;
  const pid_t pid = orvane::CreateChildProcess(argv, out, in, err, msg);
  const int back = ::chdir(cwd);
  ::close(out);
  ::close(err);
  ::close(in);
  if (pid < 0 || back != 0) return r;
  // Generous: under the sanitizers on a busy machine a job takes minutes;
  // only a stuck run reaches it.
  r.rc = orvane::wait_child(pid, 900.0);
  r.out = read_file(o);
  r.err = read_file(e);
  return r;
}

RunResult convert(const std::string& dir, const std::string& file, const std::string& style) {
  std::vector<std::string> argv = {XALCONV, file};
  if (!style.empty()) argv.push_back(style);
  return run_in(dir, argv);
}

// The viewer file read back; its reader's messages in `msgs`.
std::unique_ptr<orvane::Model> read_back(const std::string& text, const std::string& name,
                                         std::string& msgs) {
  std::istringstream in(text);
  std::ostringstream out, err;
  orvane::ReadFlags flags;
  auto m = orvane::read_input_file(in, name, flags, out, err);
  msgs = err.str();
  return m;
}

// Messages of the reader that mean the file was not as the format wants.
bool refused_lines(const std::string& msgs) {
  return msgs.find("Input error") != std::string::npos ||
         msgs.find("Error") != std::string::npos;
}

std::string element(const orvane::Model& m, int i) {
  std::string s = orvane::config_name(m.atom_types[std::size_t(i)]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ------------------------------------------------------------- foreign

struct Atom {
  std::string symbol;
  double x, y, z;  // angstrom
};

// Formyl chloride as every formyl fixture gives it.
const std::vector<Atom> kFormyl = {
    {"C", 0.0, 0.0, 0.0}, {"O", 0.0, 0.0, 1.2}, {"H", 1.1, 0.0, 0.0}, {"Cl", 0.0, -1.75, 0.0}};

void expect_atoms(const orvane::Model& m, const std::vector<Atom>& want, const std::string& what) {
  ASSERT_EQ(m.n_atoms, int(want.size())) << what;
  for (int i = 0; i < m.n_atoms; ++i) {
    const Atom& a = want[std::size_t(i)];
    EXPECT_EQ(element(m, i), a.symbol) << what << " atom " << i + 1;
    const double v[3] = {a.x, a.y, a.z};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(m.atom_coords[i][k] / kViewerBohr, v[k], 1e-9) << what << " atom " << i + 1;
  }
}

// The atoms of an xyz file as its text gives them.
std::vector<Atom> xyz_atoms(const std::string& path) {
  std::istringstream in(read_file(path));
  std::string line;
  std::getline(in, line);
  const int n = std::atoi(line.c_str());
  std::getline(in, line);
  std::vector<Atom> v;
  for (int i = 0; i < n && std::getline(in, line); ++i) {
    char sym[8] = {};
    Atom a{};
    if (std::sscanf(line.c_str(), "%7s %lf %lf %lf", sym, &a.x, &a.y, &a.z) == 4) {
      a.symbol = sym;
      v.push_back(a);
    }
  }
  return v;
}

TEST(Foreign, GeometryFilesGiveTheirAtoms) {
  const std::string mol = std::string(XAL_SOURCE_DIR) + "/molecule/tests/data/";
  const std::string here = std::string(CONVERT_TEST_DATA) + "/";
  const struct {
    std::string file, style;
  } cases[] = {
      {mol + "formyl.pdb", "pdb"},  {mol + "formyl.mop", "mop"},   {mol + "formyl.car", "car"},
      {mol + "formyl.hin", "hin"},  {here + "formyl.zmat", "zmat"}, {here + "formyl.rv90", "rv90"},
      {mol + "formyl.pdb", ""},     // the kind from the extension
  };
  TempDir dir;
  for (const auto& c : cases) {
    const RunResult r = convert(dir.path(), c.file, c.style);
    ASSERT_EQ(r.rc, 0) << c.file << ": " << r.err;
    std::string msgs;
    auto m = read_back(r.out, c.file, msgs);
    ASSERT_TRUE(m) << c.file << ": " << msgs;
    EXPECT_FALSE(refused_lines(msgs)) << c.file << ": " << msgs;
    expect_atoms(*m, kFormyl, c.file);
    EXPECT_GT(m->n_bonds, 0) << c.file;  // the viewer found its bonds
  }
  // An xyz file of two frames gives its first.
  {
    write_file(dir / "two.xyz", "3\nwater\nO 0 0 0.1173\nH 0 0.7572 -0.4692\nH 0 -0.7572 -0.4692\n"
                                "3\nwater 2\nO 0 0 0.2\nH 0 0.7 -0.4\nH 0 -0.7 -0.4\n");
    const RunResult r = convert(dir.path(), dir / "two.xyz", "xyz");
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string msgs;
    auto m = read_back(r.out, dir / "two.xyz", msgs);
    ASSERT_TRUE(m) << msgs;
    expect_atoms(*m, {{"O", 0, 0, 0.1173}, {"H", 0, 0.7572, -0.4692}, {"H", 0, -0.7572, -0.4692}},
                 "two.xyz");
  }
  // Caffeine in the xyz format, written by Open Babel.
  const std::string caffeine = std::string(ORVANE_TEST_DATA) + "/caffeine.xyz";
  const RunResult r = convert(dir.path(), caffeine, "xyz");
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string msgs;
  auto m = read_back(r.out, caffeine, msgs);
  ASSERT_TRUE(m) << msgs;
  const std::vector<Atom> want = xyz_atoms(caffeine);
  ASSERT_EQ(want.size(), 24u);
  expect_atoms(*m, want, "caffeine.xyz");
}

// The largest difference of the interatomic distances (angstrom).
double distance_error(const orvane::Model& m, const std::vector<Atom>& want) {
  double worst = 0.0;
  for (int i = 0; i < m.n_atoms; ++i)
    for (int j = 0; j < i; ++j) {
      double d2 = 0.0, w2 = 0.0;
      const Atom &a = want[std::size_t(i)], &b = want[std::size_t(j)];
      const double dw[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
      for (int k = 0; k < 3; ++k) {
        const double d = (m.atom_coords[i][k] - m.atom_coords[j][k]) / kViewerBohr;
        d2 += d * d;
        w2 += dw[k] * dw[k];
      }
      worst = std::max(worst, std::fabs(std::sqrt(d2) - std::sqrt(w2)));
    }
  return worst;
}

// Caffeine as Open Babel writes it in other formats (committed by
// tools/make_xalconv_caffeine.py): the atoms of the xyz file, to the
// digits each format keeps. The internal coordinates of the MOPAC file
// fix the molecule up to its frame: compared by distances.
TEST(Foreign, OpenBabelFilesGiveTheXyzAtoms) {
  const std::vector<Atom> want = xyz_atoms(std::string(ORVANE_TEST_DATA) + "/caffeine.xyz");
  const struct {
    const char* file;
    const char* style;
    double tol;  // angstrom
    bool by_distance;
  } cases[] = {
      {"caffeine.pdb", "pdb", 5.1e-4, false},
      {"caffeine.hin", "hin", 1e-9, false},
      {"caffeine_int.mop", "mop", 2e-5, true},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string file = std::string(CONVERT_TEST_DATA) + "/" + c.file;
    const RunResult r = convert(dir.path(), file, c.style);
    ASSERT_EQ(r.rc, 0) << c.file << ": " << r.err;
    std::string msgs;
    auto m = read_back(r.out, file, msgs);
    ASSERT_TRUE(m) << msgs;
    ASSERT_EQ(m->n_atoms, int(want.size())) << c.file;
    for (int i = 0; i < m->n_atoms; ++i)
      EXPECT_EQ(element(*m, i), want[std::size_t(i)].symbol) << c.file << " atom " << i + 1;
    if (c.by_distance) {
      EXPECT_LT(distance_error(*m, want), c.tol) << c.file;
      continue;
    }
    for (int i = 0; i < m->n_atoms; ++i) {
      const Atom& a = want[std::size_t(i)];
      const double v[3] = {a.x, a.y, a.z};
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(m->atom_coords[i][k] / kViewerBohr, v[k], c.tol) << c.file << " atom " << i + 1;
    }
  }
}

// ------------------------------------------------------------- jobs

// Runs the main program on <name>.inp (from examples/, else from this
// folder's data) once per test program.
const std::string& job_dir(const std::string& name, int want_rc = 0) {
  static std::map<std::string, std::unique_ptr<TempDir>> dirs;
  auto& d = dirs[name];
  if (!d) {
    d = std::make_unique<TempDir>();
    const std::string deck = name + ".inp";
    std::string from = std::string(XAL_SOURCE_DIR) + "/examples/" + deck;
    if (!std::ifstream(from)) from = std::string(CONVERT_TEST_DATA) + "/" + deck;
    write_file(*d / deck, read_file(from));
    ::mkdir((*d / "scr").c_str(), 0700);
    ::setenv("XAL_SCRDIR", (*d / "scr/").c_str(), 1);
    ::setenv("OPENBLAS_NUM_THREADS", "1", 1);
    const RunResult r = run_in(d->path(), {XALV33, deck});
    EXPECT_EQ(r.rc, want_rc) << name << ": " << r.err;
  }
  return d->path();
}

// A real key of the control file, as its text gives it.
double control_value(const std::string& control, const std::string& key) {
  std::istringstream in(read_file(control));
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + " ") == 0)
      return std::strtod(line.c_str() + key.size(), nullptr);
  ADD_FAILURE() << "no " << key << " in " << control;
  return 0.0;
}

// The centres of a coordinate file: charge and x, y, z in bohr.
std::vector<std::array<double, 4>> coord_centres(const std::string& path) {
  std::istringstream in(read_file(path));
  std::string line;
  std::vector<std::array<double, 4>> v;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '$') continue;
    std::array<double, 4> c{};
    char label[16];
    if (std::sscanf(line.c_str(), "%15s %lf %lf %lf %lf", label, &c[1], &c[2], &c[3], &c[0]) == 5)
      v.push_back(c);
  }
  return v;
}

// Overlap of two Cartesian Gaussians along one axis: x^i e^{-a x^2} at A
// with x^j e^{-b x^2} at B (Obara-Saika recursion).
double overlap_1d(int i, int j, double a, double b, double A, double B) {
  const double p = a + b, P = (a * A + b * B) / p, mu = a * b / p;
  double s[8][8] = {};
  s[0][0] = std::sqrt(M_PI / p) * std::exp(-mu * (A - B) * (A - B));
  for (int u = 0; u <= i; ++u)
    for (int v = 0; v <= j; ++v) {
      if (u == 0 && v == 0) continue;
      if (u > 0) {
        double t = (P - A) * s[u - 1][v];
        if (u > 1) t += (u - 1) / (2 * p) * s[u - 2][v];
        if (v > 0) t += v / (2 * p) * s[u - 1][v - 1];
        s[u][v] = t;
      } else {
        double t = (P - B) * s[u][v - 1];
        if (v > 1) t += (v - 1) / (2 * p) * s[u][v - 2];
        s[u][v] = t;
      }
    }
  return s[i][j];
}

// A basis function of the viewer: a sum of monomials times the shell's
// contracted radial part.
struct Term {
  double c;
  int l[3];
};
std::vector<std::vector<Term>> components(int type) {
  switch (type) {
    case 1: return {{{1, {0, 0, 0}}}};
    case 2: return {{{1, {1, 0, 0}}}, {{1, {0, 1, 0}}}, {{1, {0, 0, 1}}}};
    case 3:  // 3z^2 - r^2, x^2 - y^2, xy, xz, yz
      return {{{2, {0, 0, 2}}, {-1, {2, 0, 0}}, {-1, {0, 2, 0}}},
              {{1, {2, 0, 0}}, {-1, {0, 2, 0}}},
              {{1, {1, 1, 0}}},
              {{1, {1, 0, 1}}},
              {{1, {0, 1, 1}}}};
    case 4:
      return {{{1, {2, 0, 0}}}, {{1, {0, 2, 0}}}, {{1, {0, 0, 2}}},
              {{1, {1, 1, 0}}}, {{1, {1, 0, 1}}}, {{1, {0, 1, 1}}}};
    case 5:  // y(5x^2 - r^2), z(5x^2 - r^2), x(5y^2 - r^2), z(5y^2 - r^2), x(5z^2 - r^2),
             // y(5z^2 - r^2), xyz
      return {{{4, {2, 1, 0}}, {-1, {0, 3, 0}}, {-1, {0, 1, 2}}},
              {{4, {2, 0, 1}}, {-1, {0, 2, 1}}, {-1, {0, 0, 3}}},
              {{4, {1, 2, 0}}, {-1, {3, 0, 0}}, {-1, {1, 0, 2}}},
              {{4, {0, 2, 1}}, {-1, {2, 0, 1}}, {-1, {0, 0, 3}}},
              {{4, {1, 0, 2}}, {-1, {3, 0, 0}}, {-1, {1, 2, 0}}},
              {{4, {0, 1, 2}}, {-1, {2, 1, 0}}, {-1, {0, 3, 0}}},
              {{1, {1, 1, 1}}}};
    default: return {};
  }
}

struct Function {
  const orvane::Shell* shell;
  const double* centre;
  std::vector<Term> poly;
};

double overlap(const Function& f, const Function& g) {
  double sum = 0.0;
  for (int p = 0; p < f.shell->n_prims; ++p)
    for (int q = 0; q < g.shell->n_prims; ++q) {
      const double a = f.shell->prims[p].exponent, b = g.shell->prims[q].exponent;
      double s = 0.0;
      for (const Term& t : f.poly)
        for (const Term& u : g.poly) {
          double v = t.c * u.c;
          for (int k = 0; k < 3; ++k) v *= overlap_1d(t.l[k], u.l[k], a, b, f.centre[k], g.centre[k]);
          s += v;
        }
      sum += double(f.shell->prims[p].coefficient) * double(g.shell->prims[q].coefficient) * s;
    }
  return sum;
}

// The largest deviation of C S C^T from the unit matrix for one orbital set.
double orthonormality_error(const orvane::Model& m, int set) {
  const orvane::PropBlock& p = *m.props;
  std::vector<Function> fn;
  for (int s = 0; s < p.n_shells; ++s) {
    const orvane::Shell& sh = p.shells[std::size_t(s)];
    for (auto& poly : components(sh.shell_type))
      fn.push_back({&sh, m.atom_coords[sh.shell_atom], poly});
  }
  const int n = int(fn.size());
  EXPECT_EQ(n, p.n_basis);
  std::vector<double> S(std::size_t(n) * std::size_t(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) S[std::size_t(i * n + j)] = overlap(fn[std::size_t(i)], fn[std::size_t(j)]);
  double worst = 0.0;
  for (int a = 0; a < p.n_orbitals; ++a)
    for (int b = 0; b <= a; ++b) {
      const float* ca = p.mo_coefs[std::size_t(set)][a];
      const float* cb = p.mo_coefs[std::size_t(set)][b];
      double v = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v += double(ca[i]) * S[std::size_t(i * n + j)] * double(cb[j]);
      worst = std::max(worst, std::fabs(v - (a == b ? 1.0 : 0.0)));
    }
  return worst;
}

struct JobCase {
  const char* name;
  bool open_shell;
  int nalpha, nbeta;
  bool vibrations;
  // The orbital file was written at the job's final geometry. After a
  // numerical Hessian it holds the orbitals of the loop's last displaced
  // geometry, after dynamics those of the step before the last .coord:
  // not orthonormal at the geometry the job leaves.
  bool orbitals_at_geometry = true;
};

// The frequency table of the job's log: number, label, wavenumber, IR.
struct LogMode {
  int no;
  std::string label;
  double freq, ir;
};
std::vector<LogMode> log_modes(const std::string& log) {
  std::istringstream in(read_file(log));
  std::string line;
  while (std::getline(in, line) && line.find("No. Symm. Freq.") == std::string::npos) {
  }
  std::vector<LogMode> v;
  while (std::getline(in, line)) {
    LogMode m;
    char label[16], yes1[8], yes2[8];
    if (std::sscanf(line.c_str(), "%d %15s %lf %7s %7s %lf", &m.no, label, &m.freq, yes1, yes2,
                    &m.ir) != 6)
      break;
    m.label = label;
    v.push_back(m);
  }
  return v;
}

// The modes as the viewer holds them: each normalised, free of
// translation, and orthogonal under the masses of the job's .coord.
void expect_normal_modes(const orvane::Model& m, const std::string& coord) {
  std::vector<double> mass;
  std::istringstream in(read_file(coord));
  std::string line;
  while (std::getline(in, line)) {
    char label[16];
    double x, y, z, q, w;
    if (std::sscanf(line.c_str(), "%15s %lf %lf %lf %lf %lf", label, &x, &y, &z, &q, &w) == 6)
      mass.push_back(w);
  }
  const orvane::PropBlock& p = *m.props;
  ASSERT_EQ(int(mass.size()), m.n_atoms);
  for (int k = 0; k < p.n_modes; ++k) {
    double norm = 0.0, t[3] = {0, 0, 0};
    for (int a = 0; a < m.n_atoms; ++a)
      for (int c = 0; c < 3; ++c) {
        const double v = p.normal_modes(k, a)[c];
        norm += v * v;
        t[c] += mass[std::size_t(a)] * v;
      }
    EXPECT_NEAR(norm, 1.0, 1e-6) << "mode " << k + 1;
    for (double tc : t) EXPECT_NEAR(tc, 0.0, 1e-5) << "mode " << k + 1;
    for (int l = 0; l < k; ++l) {
      double o = 0.0;
      for (int a = 0; a < m.n_atoms; ++a)
        for (int c = 0; c < 3; ++c)
          o += mass[std::size_t(a)] * p.normal_modes(k, a)[c] * p.normal_modes(l, a)[c];
      EXPECT_NEAR(o, 0.0, 1e-5) << "modes " << k + 1 << ", " << l + 1;
    }
  }
}

class Jobs : public ::testing::TestWithParam<JobCase> {};

TEST_P(Jobs, ViewerFileCarriesTheJob) {
  const JobCase& c = GetParam();
  const std::string dir = job_dir(c.name), base = dir + "/" + c.name;
  const auto files = [&] {
    std::map<std::string, std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename().string().rfind("run.", 0) != 0)
        f[e.path().filename().string()] = read_file(e.path().string());
    return f;
  };
  const auto before = files();
  const RunResult r = convert(dir, base + ".out", "out");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The job's log and coordinate file name the same job.
  for (const char* kind : {"log", "coord"}) {
    const RunResult same = convert(dir, base + "." + kind, kind);
    EXPECT_EQ(same.rc, 0) << kind;
    EXPECT_EQ(same.out, r.out) << kind;
  }
  // The job's folder as it was: no file written, none changed.
  EXPECT_TRUE(files() == before);
  std::string msgs;
  auto m = read_back(r.out, base + ".out", msgs);
  ASSERT_TRUE(m) << msgs;
  EXPECT_FALSE(refused_lines(msgs)) << msgs;

  // Atoms: elements by nuclear charge, the job's positions in bohr.
  const auto centres = coord_centres(base + ".coord");
  ASSERT_EQ(m->n_atoms, int(centres.size()));
  for (int i = 0; i < m->n_atoms; ++i) {
    EXPECT_EQ(element(*m, i), xal::element_symbol(int(centres[std::size_t(i)][0])));
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(m->atom_coords[i][k], centres[std::size_t(i)][std::size_t(k + 1)], 1e-9);
  }
  EXPECT_GT(m->n_bonds, 0);
  const orvane::PropBlock& p = *m->props;
  EXPECT_DOUBLE_EQ(p.final_energy, control_value(base + ".control", "$energy"));
  // The dipole as the log's summary gives it in debye (six decimals).
  {
    std::istringstream in(read_file(base + ".log"));
    std::string line;
    double d[4] = {0, 0, 0, 0};
    bool found = false;
    while (std::getline(in, line))
      if (std::sscanf(line.c_str(), " dipole/D = %lf %lf %lf total= %lf", &d[0], &d[1], &d[2],
                      &d[3]) == 4)
        found = true;
    ASSERT_TRUE(found);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.dipole[k], d[k], 5.1e-7) << "dipole " << k;
  }
  // A dynamics run's trajectory is found beside the name the viewer gave.
  if (std::ifstream(base + ".trajec")) {
    EXPECT_GT(p.traj_frames, 0);
  }

  // Orbitals: the energies of the files, as floats.
  const int ncf = p.n_basis;
  ASSERT_GT(ncf, 0);
  for (int set = 0; set < (c.open_shell ? 2 : 1); ++set) {
    const std::string file = base + (set == 0 ? ".mos" : ".mob");
    std::vector<double> C(std::size_t(ncf) * std::size_t(ncf)), eps(static_cast<std::size_t>(ncf));
    int kind = 0, nmo = 0;
    ASSERT_EQ(xal::read_mos_file(ncf, C.data(), eps.data(), true, file, kind, nmo),
              xal::MosRead::Ok);
    ASSERT_EQ(p.n_orbitals, nmo);
    for (int k = 0; k < nmo; ++k)
      EXPECT_EQ(p.mo_energies[std::size_t(set)][std::size_t(k)], float(eps[std::size_t(k)]))
          << file << " orbital " << k + 1;
    if (c.orbitals_at_geometry) {
      EXPECT_LT(orthonormality_error(*m, set), 2e-5) << file;
    }
  }
  EXPECT_EQ(p.homo_alpha, c.nalpha - 1);
  if (c.open_shell) {
    EXPECT_EQ(p.homo_beta, c.nbeta - 1);
  }

  // Vibrations: the frequency analysis's table on the log, to its digits.
  if (!c.vibrations) {
    EXPECT_EQ(p.n_modes, 0);
    return;
  }
  const auto table = log_modes(base + ".log");
  ASSERT_FALSE(table.empty());
  ASSERT_EQ(p.n_modes, int(table.size()));
  for (const LogMode& t : table) {
    const orvane::VibMode& v = p.vib_modes[std::size_t(t.no - 1)];
    EXPECT_EQ(std::string(v.label), t.label) << "mode " << t.no;
    EXPECT_NEAR(v.frequency, t.freq, 0.0051) << "mode " << t.no;
    EXPECT_NEAR(v.ir_intensity, t.ir, 0.00051) << "mode " << t.no;
  }
  expect_normal_modes(*m, base + ".coord");
}

INSTANTIATE_TEST_SUITE_P(Examples, Jobs,
                         ::testing::Values(JobCase{"water", false, 5, 0, false},
                                           JobCase{"oh_uhf", true, 5, 4, false},
                                           JobCase{"water_b3lyp", false, 5, 0, false},
                                           JobCase{"water_ccpvdz", false, 5, 0, false},
                                           JobCase{"water_ccpvtz", false, 5, 0, false},
                                           JobCase{"water_freq", false, 5, 0, true, false},
                                           // The optimiser's .hess carries no vibrations.
                                           JobCase{"water_opt", false, 5, 0, false},
                                           JobCase{"water_scan", false, 5, 0, false},
                                           JobCase{"water_dyna", false, 5, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- histories

// Lines of the log that hold `head`, each read with `fmt` into up to three
// numbers.
std::vector<std::array<double, 3>> log_lines(const std::string& log, const std::string& head,
                                             const char* fmt) {
  std::vector<std::array<double, 3>> v;
  std::istringstream in(read_file(log));
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find(head);
    if (at == std::string::npos) continue;
    std::array<double, 3> a{};
    if (std::sscanf(line.c_str() + at, fmt, &a[0], &a[1], &a[2]) >= 1) v.push_back(a);
  }
  return v;
}

double distance(const orvane::Rows3<double>& g, int step, int a, int b) {
  double s = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = g(step, a)[k] - g(step, b)[k];
    s += d * d;
  }
  return std::sqrt(s);
}

// Read back with no message; the test's job run once.
std::unique_ptr<orvane::Model> history_job(const std::string& name, int rc, std::string& base) {
  const std::string dir = job_dir(name, rc);
  base = dir + "/" + name;
  const RunResult r = convert(dir, base + ".out", "out");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string msgs;
  auto m = read_back(r.out, base + ".out", msgs);
  EXPECT_FALSE(refused_lines(msgs)) << msgs;
  return m;
}

// Optimisation: one step per cycle line of the log, its energy and RMS
// values; the last step's geometry is the converged one of .coord (to the
// six decimals of the printed angstrom).
TEST(Histories, OptimisationCyclesOfTheLog) {
  std::string base;
  const auto m = history_job("water_opt", 0, base);
  ASSERT_TRUE(m);
  const orvane::PropBlock& p = *m->props;
  EXPECT_EQ(p.opt_unconverged, 0);
  EXPECT_EQ(p.job_unfinished, 0);
  const auto cycles = log_lines(base + ".log", "** Cycle",
                                "** Cycle %*d Energy %lf RMSG %lf RMSD %lf");
  ASSERT_GE(cycles.size(), 2u);
  ASSERT_EQ(p.opt_steps, int(cycles.size()));
  EXPECT_EQ(p.opt_geoms_read, p.opt_steps);
  for (int k = 0; k < p.opt_steps; ++k) {
    EXPECT_DOUBLE_EQ(p.opt_energy[std::size_t(k)], cycles[std::size_t(k)][0]) << k;
    EXPECT_FLOAT_EQ(p.opt_value1[std::size_t(k)], float(cycles[std::size_t(k)][1])) << k;
    EXPECT_FLOAT_EQ(p.opt_value2[std::size_t(k)], float(cycles[std::size_t(k)][2])) << k;
  }
  const auto centres = coord_centres(base + ".coord");
  for (int a = 0; a < m->n_atoms; ++a)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(p.opt_geoms(p.opt_steps - 1, a)[k], centres[std::size_t(a)][std::size_t(k + 1)],
                  1e-6 * kViewerBohr) << "atom " << a + 1;
  // The first step is the deck's start (angstrom as the deck gives it).
  EXPECT_NEAR(p.opt_geoms(0, 0)[2] - p.opt_geoms(0, 1)[2], 0.60 * kViewerBohr, 1e-9);
}

// Scan: one point per header of the log, its value and energy; each
// point's O-H distance (atoms 1 and 2, the scanned r1) is the value.
TEST(Histories, ScanPointsCarryTheirGeometry) {
  std::string base;
  const auto m = history_job("water_scan", 0, base);
  ASSERT_TRUE(m);
  const orvane::PropBlock& p = *m->props;
  const auto points = log_lines(base + ".log", "Current value:", "Current value: %lf Energy is %lf");
  ASSERT_EQ(points.size(), 5u);
  ASSERT_EQ(p.scan_steps, 5);
  EXPECT_EQ(int(p.scan_geoms_read), 5);
  for (int k = 0; k < p.scan_steps; ++k) {
    EXPECT_DOUBLE_EQ(p.scan_value[std::size_t(k)], points[std::size_t(k)][0]) << k;
    EXPECT_DOUBLE_EQ(p.scan_energy[std::size_t(k)], points[std::size_t(k)][1]) << k;
    EXPECT_NEAR(distance(p.scan_geoms, k, 0, 1) / kViewerBohr, p.scan_value[std::size_t(k)], 2e-6)
        << k;
  }
}

// Reaction path (the example stops at its step limit, status 2): energies
// and distances of the log; each point's distance from the first over the
// Cartesian coordinates in bohr is the printed one.
TEST(Histories, ReactionPathPointsAndTheirDistance) {
  std::string base;
  const auto m = history_job("hcn_path", 2, base);
  ASSERT_TRUE(m);
  const orvane::PropBlock& p = *m->props;
  const auto steps = log_lines(base + ".log", "Step:", "Step: %lf Energy is %lf");
  const auto dist = log_lines(base + ".log", "Distance from Origin", "Distance from Origin of Search: %lf");
  ASSERT_GE(steps.size(), 3u);
  ASSERT_EQ(p.path_steps, int(steps.size()));
  EXPECT_EQ(int(p.path_geoms_read), p.path_steps);
  for (int k = 0; k < p.path_steps; ++k) {
    EXPECT_DOUBLE_EQ(p.path_energy[std::size_t(k)], steps[std::size_t(k)][1]) << k;
    double s = 0.0;
    for (int a = 0; a < m->n_atoms; ++a)
      for (int c = 0; c < 3; ++c) {
        const double d = p.path_geoms(k, a)[c] - p.path_geoms(0, a)[c];
        s += d * d;
      }
    EXPECT_NEAR(std::sqrt(s), p.path_value[std::size_t(k)], 2e-5) << k;
    EXPECT_NEAR(p.path_value[std::size_t(k)], dist.at(std::size_t(k))[0], 1e-12) << k;
  }
}

// The reader on small outputs: what is kept, what is dropped and said.
struct OutCase {
  const char* name;
  const char* out;
  std::size_t opt, scan, path;  // points kept
  const char* warning;          // part of the message, "" for none
};

#define BLOCK2(z1, z2)                                        \
  "                       Coordinates (Angstroms)\n"          \
  "     ATOM              X           Y           Z\n"        \
  "    1  h           0.000000    0.000000    " z1 "\n"       \
  "    2  h           0.000000    0.000000    " z2 "\n"
#define CYCLE(n, z2, e) "   Optimization Cycle:   " n "\n\n" BLOCK2("0.000000", z2) "\n   Energy is    " e "\n"

const OutCase kOutCases[] = {
    {"two cycles", CYCLE("1", "0.740000", "-1.1") CYCLE("2", "0.735000", "-1.2"), 2, 0, 0, ""},
    // a later optimisation starts the history again
    {"second run", CYCLE("1", "0.740000", "-1.1") CYCLE("2", "0.735000", "-1.2")
                       CYCLE("1", "0.700000", "-1.0"), 1, 0, 0, ""},
    // the output ends inside a cycle: the cycle without its energy is not a step
    {"cut in a cycle", CYCLE("1", "0.740000", "-1.1") "   Optimization Cycle:   2\n\n" BLOCK2("0.0", "0.7"),
     1, 0, 0, ""},
    {"cut in a block", CYCLE("1", "0.740000", "-1.1")
                           "   Optimization Cycle:   2\n     ATOM              X           Y           Z\n"
                           "    1  h           0.000000    0.0",
     1, 0, 0, ""},
    {"three atoms", "   Optimization Cycle:   1\n     ATOM              X           Y           Z\n"
                    "    1  h           0.000000    0.000000    0.000000\n"
                    "    2  h           0.000000    0.000000    0.740000\n"
                    "    3  h           0.000000    0.000000    1.480000\n   Energy is   -1.5\n",
     0, 0, 0, "does not have the job's 2 atoms"},
    // a relaxed scan: the point's geometry is its last cycle's block
    {"relaxed scan", " STARTING POTENTIAL SCAN\n" CYCLE("1", "0.800000", "-1.0")
                         CYCLE("2", "0.750000", "-1.1")
                         " POTENTIAL SCAN   Step:    1\n  Scanning Distance:        1   2           \n"
                         "  From   0.7500 to   0.8000  Angstrom  step length:   0.0500\n\n"
                         "  Current value:     0.7500  Energy is      -1.100000000\n",
     2, 1, 0, ""},
    {"z-matrix path", " REACTION PATH IN Z-MATRIX COORDINATES\n  Step:    1  Energy is      -1.1\n"
                      "  Distance from Origin of Search:  0.000000  Z-matrix units\n",
     0, 0, 0, "printed as a z-matrix"},
    {"path cut", " REACTION PATH IN CARTESIAN COORDINATES\n  Step:    1  Energy is      -1.1\n" BLOCK2("0.0", "0.74")
                 "  Distance from Origin of Search:  0.000000  atomic units\n"
                 " REACTION PATH IN CARTESIAN COORDINATES\n  Step:    2  Energy is      -1.2\n" BLOCK2("0.0", "0.73"),
     0, 0, 1, ""},
};

TEST(Histories, PartialAndDamagedOutputs) {
  for (const OutCase& c : kOutCases) {
    std::ostringstream err;
    const xalconv::Histories h = xalconv::read_histories(c.out, "", 2, "job.out", err);
    EXPECT_EQ(h.opt.size(), c.opt) << c.name;
    EXPECT_EQ(h.scan.size(), c.scan) << c.name;
    EXPECT_EQ(h.path.size(), c.path) << c.name;
    if (*c.warning) {
      EXPECT_NE(err.str().find(c.warning), std::string::npos) << c.name << ": " << err.str();
      EXPECT_NE(err.str().find("job.out"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(err.str(), "") << c.name;
    }
    // whatever is kept reads back without a message
    std::ostringstream xlr;
    xlr << "$coord\n0 0 0 h\n0 0 0.74 h\n";
    xalconv::write_histories(xlr, h);
    xlr << "$end\n";
    std::string msgs;
    ASSERT_TRUE(read_back(xlr.str(), "job.xlr", msgs)) << c.name;
    EXPECT_FALSE(refused_lines(msgs)) << c.name << ": " << msgs;
  }
  // the relaxed scan's point: the last cycle's geometry and the printed atoms
  std::ostringstream err;
  const auto h = xalconv::read_histories(kOutCases[5].out, "", 2, "job.out", err);
  ASSERT_EQ(h.scan.size(), 1u);
  EXPECT_DOUBLE_EQ(h.scan[0].xyz[1][2], 0.75);
  EXPECT_EQ(h.scan_atoms[0], 1);
  EXPECT_EQ(h.scan_atoms[1], 2);
  EXPECT_EQ(h.scan_atoms[2], 0);
}

// Whether the last optimisation converged: the log's job summary after its
// cycles, and the job's normal end in the output.
TEST(Histories, ConvergenceOfTheLastOptimisation) {
  const std::string cycles = CYCLE("1", "0.740000", "-1.1") CYCLE("2", "0.735000", "-1.2");
  const std::string end = "Total master CPU time =      0.00 Elapsed =      0.00 min\n"
                          "Termination on Fri Jan  1 20: 8:50 2027\n";
  const std::string fatal = " ** Error no. 1 in OPTIMIZE **\nTermination on Fri Jan  1 20: 8:50 2027\n"
                            "*** XAL Error Termination ***\n";
  const std::string log_cycles = " ** Cycle    1  Energy    -1.1   RMSG  0.02161   RMSD  0.04475 **\n"
                                 " ** Cycle    2  Energy    -1.2   RMSG  0.00001   RMSD  0.00001 **\n";
  const std::string converged = "\n                          CONVERGED GEOMETRY\n";
  const std::string limit = "\n                      GEOMETRY AT THE CYCLE LIMIT\n";
  const struct {
    const char* name;
    std::string out, log;
    int converged;
    bool finished;
  } cases[] = {
      {"converged", cycles + end, log_cycles + converged, 1, true},
      {"at the cycle limit", cycles + end, log_cycles + limit, 0, true},
      {"stopped inside the loop", cycles, log_cycles, 0, false},
      {"ended by an error", cycles + fatal, log_cycles, 0, false},
      {"converged, then a second run to its limit", cycles + cycles + end,
       log_cycles + converged + log_cycles + limit, 0, true},
      {"converged, then a second run stopped", cycles + cycles, log_cycles + converged + log_cycles, 0,
       false},
      {"no log", cycles + end, "", -1, true},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    const xalconv::Histories h = xalconv::read_histories(c.out, c.log, 2, "job.out", err);
    EXPECT_EQ(h.opt_converged, c.converged) << c.name;
    EXPECT_EQ(xalconv::job_finished(c.out), c.finished) << c.name;
    std::ostringstream xlr;
    xalconv::write_histories(xlr, h);
    const char* mark = c.converged == 1 ? "$optimization converged= yes\n"
                       : c.converged == 0 ? "$optimization converged= no\n" : "$optimization converged=";
    EXPECT_EQ(xlr.str().find(mark) != std::string::npos, c.converged >= 0) << c.name;
  }
}

// A job that stopped inside its optimisation (water_opt cut after its
// second cycle, as a stop with status 9 leaves it: no end-of-job lines and
// no summary): the energy is written, with both marks, and the viewer reads
// them.
TEST(Histories, StoppedOptimisationIsMarked) {
  const std::string dir = job_dir("water_opt");
  TempDir cut;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.is_regular_file()) std::filesystem::copy_file(f.path(), cut / f.path().filename());
  const auto cut_after = [&](const std::string& name, const std::string& from, const std::string& line) {
    const std::string t = read_file(cut / name);
    const auto at = t.find(line, t.find(from));
    ASSERT_NE(at, std::string::npos) << name;
    write_file(cut / name, t.substr(0, t.find('\n', at) + 1));
  };
  cut_after("water_opt.out", "   Optimization Cycle:   2", "   Energy is");
  cut_after("water_opt.log", " ** Cycle    2", " ** Cycle    2");
  const std::string base = cut.path() + "/water_opt";
  const RunResult r = convert(cut.path(), base + ".out", "out");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("$final energy= "), std::string::npos);
  EXPECT_NE(r.out.find("$optimization converged= no\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("$job finished= no\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("water_opt.out: the job did not finish"), std::string::npos) << r.err;
  std::string msgs;
  const auto m = read_back(r.out, base + ".out", msgs);
  ASSERT_TRUE(m);
  EXPECT_FALSE(refused_lines(msgs)) << msgs;
  EXPECT_EQ(m->props->opt_steps, 2);
  EXPECT_EQ(m->props->opt_unconverged, 1);
  EXPECT_EQ(m->props->job_unfinished, 1);
}

// ------------------------------------------------------------- NMR

// The NMR step's shieldings: each atom's value is the float of the log's
// isotropic shielding; the job's files are read only.
TEST(Nmr, ShieldingsOfTheLog) {
  const std::string dir = job_dir("water_nmr"), base = dir + "/water_nmr";
  const RunResult r = convert(dir, base + ".out", "out");
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string msgs;
  const auto m = read_back(r.out, base + ".out", msgs);
  ASSERT_TRUE(m);
  EXPECT_FALSE(refused_lines(msgs)) << msgs;
  const auto iso = log_lines(base + ".log", "Isotropic shielding=", "Isotropic shielding= %lf");
  ASSERT_EQ(iso.size(), 3u);
  ASSERT_EQ(m->props->n_nmr, 3);
  for (int a = 0; a < 3; ++a)
    EXPECT_EQ(m->props->nmr_shifts[std::size_t(a)], float(iso[std::size_t(a)][0])) << a;
}

// The log's lines: the last step wins; other lines are passed over.
TEST(Nmr, LastStepOfTheLog) {
  const std::string log =
      "O   Atom=   1 Isotropic shielding=   300.00000 Anisotropy=    40.00000\n"
      "H   Atom=   2 Isotropic shielding=    30.00000 Anisotropy=    10.00000\n"
      " ** Cycle    1  Energy    -76.0   RMSG  0.1   RMSD  0.1 **\n"
      "O   Atom=   1 Isotropic shielding=   323.32320 Anisotropy=    44.01881\n"
      "Cl  Atom=  12 Isotropic shielding=   -12.50000 Anisotropy=     1.00000\n"
      "H   Atom=   x Isotropic shielding=    31.45145 Anisotropy=    18.71538\n";
  const auto v = xalconv::read_nmr_shifts(log);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].symbol, "O");
  EXPECT_EQ(v[0].atom, 1);
  EXPECT_DOUBLE_EQ(v[0].iso, 323.3232);
  EXPECT_DOUBLE_EQ(v[0].aniso, 44.01881);
  EXPECT_EQ(v[1].symbol, "Cl");
  EXPECT_EQ(v[1].atom, 12);
  EXPECT_DOUBLE_EQ(v[1].iso, -12.5);
}

// The viewer's own road: get_input finds the converter in the shipped
// configuration's table (the command here the built program), starts it
// with the file name in quotes, and reads its output; a folder name with a
// blank and a quote reaches the converter as one argument.
TEST(Viewer, GetInputRunsTheConverterOfTheShippedTable) {
  orvane::Config c;
  {
    std::ostringstream err;
    const orvane::EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
      if (name == "HOME") return std::string("/home/u");
      return std::nullopt;
    };
    orvane::read_conf_file(ORVANE_SOURCE_CONF, c, env, err);
    ASSERT_EQ(err.str(), "");
  }
  int entries = 0;
  for (orvane::Converter& e : c.converters)
    if (e.converter == "xalconv") {
      e.converter = XALCONV;
      ++entries;
    }
  ASSERT_GT(entries, 0);
  const std::string src = job_dir("water");
  TempDir dir;
  const std::string folder = dir / "my 'job' files";
  std::filesystem::create_directory(folder);
  for (const auto& e : std::filesystem::directory_iterator(src))
    if (e.is_regular_file())
      std::filesystem::copy_file(e.path(), folder + "/" + e.path().filename().string());
  const std::string caffeine = folder + "/caffeine.xyz";
  std::filesystem::copy_file(std::string(ORVANE_TEST_DATA) + "/caffeine.xyz", caffeine);
  const struct {
    std::string file;
    int atoms;
    bool orbitals;
  } cases[] = {{folder + "/water.out", 3, true}, {folder + "/water.log", 3, true},
               {caffeine, 24, false}};
  for (const auto& k : cases) {
    orvane::ReadFlags flags;
    std::ostringstream out, err;
    auto m = orvane::get_input(k.file, flags, c, out, err);
    ASSERT_TRUE(m) << k.file << ": " << err.str();
    EXPECT_EQ(m->n_atoms, k.atoms) << k.file;
    EXPECT_EQ(m->props->n_orbitals > 0, k.orbitals) << k.file;
  }
}

// ------------------------------------------------------------- bad input

// The job's files copied into a new folder, one of them changed.
struct Damage {
  const char* what;
  const char* job;
  const char* file;   // extension of the file changed ("" none)
  int keep_bytes;     // >= 0: cut to that many bytes; -1 remove; -2 text replaced
  const char* from;   // for -2
  const char* to;
  int rc;
  const char* message;  // a text standard error must hold
  bool orbitals;        // the viewer file still has orbitals
};

class BadInput : public ::testing::TestWithParam<Damage> {};

TEST_P(BadInput, MessageNamesTheFileAndNothingIsChanged) {
  const Damage& d = GetParam();
  const std::string src = job_dir(d.job);
  TempDir dir;
  const std::string base = dir / d.job;
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(src)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.rfind(std::string(d.job) + ".", 0) != 0) continue;
    const std::string ext = name.substr(std::string(d.job).size());
    std::string text = read_file(e.path().string());
    if (std::string(d.file) == ext) {
      if (d.keep_bytes == -1) continue;
      if (d.keep_bytes >= 0) text.resize(std::size_t(d.keep_bytes));
      if (d.keep_bytes == -2) {
        const auto at = text.find(d.from);
        ASSERT_NE(at, std::string::npos) << d.from;
        text.replace(at, std::string(d.from).size(), d.to);
      }
    }
    write_file(base + ext, text);
    before[ext] = text;
  }
  const RunResult r = convert(dir.path(), base + ".out", "out");
  EXPECT_EQ(r.rc, d.rc) << r.err;
  EXPECT_NE(r.err.find(d.message), std::string::npos) << r.err;
  if (d.rc != 0) {
    EXPECT_EQ(r.out, "");
  } else {
    std::string msgs;
    auto m = read_back(r.out, base + ".out", msgs);
    ASSERT_TRUE(m) << msgs;
    EXPECT_FALSE(refused_lines(msgs)) << msgs;
    EXPECT_EQ(m->n_atoms, 3);
    EXPECT_EQ(m->props->n_orbitals > 0, d.orbitals);
    EXPECT_EQ(m->props->n_modes, 0);
    EXPECT_EQ(m->props->n_nmr, 0);
  }
  for (const auto& [ext, text] : before) EXPECT_EQ(read_file(base + ext), text) << ext;
}

INSTANTIATE_TEST_SUITE_P(
    Water, BadInput,
    ::testing::Values(
        Damage{"coord_missing", "water", ".coord", -1, "", "", 1, "water.coord", false},
        Damage{"coord_damaged", "water", ".coord", -2, "0.73888", "0.7x888", 1, "water.coord",
               false},
        Damage{"control_missing", "water", ".control", -1, "", "", 1, "water.control", false},
        Damage{"mos_truncated", "water", ".mos", 300, "", "", 0, "water.mos", false},
        Damage{"mos_missing", "water", ".mos", -1, "", "", 0, "", false},
        Damage{"basis_of_other_atoms", "water", ".basis", -2, "for       h", "for       n", 0,
               "water.basis", false},
        Damage{"basis_truncated", "water", ".basis", 200, "", "", 0, "water.basis", false},
        // A Hessian of another molecule or geometry: the rest is kept.
        Damage{"hess_of_other_geometry", "water_freq", ".hess", -2, "-0.72239082073333",
               "-0.92239082073333",
               0, "another geometry", true},
        Damage{"hess_other_dimension", "water_freq", ".hess", -2, "Dimension      9",
               "Dimension      6", 0, "dimension 6", true},
        Damage{"hess_truncated", "water_freq", ".hess", 400, "", "", 0, "water_freq.hess", true},
        // NMR lines that do not fit the atoms: the section is left out.
        Damage{"nmr_of_other_atoms", "water_nmr", ".log", -2, "O   Atom=   1", "C   Atom=   1", 0,
               "water_nmr.log: the NMR shielding of C atom 1", true}),
    [](const auto& info) { return std::string(info.param.what); });

// Two damaged files: each part is left out with its own short message
// (the full report of a stop never reaches standard error).
TEST(BadInputFiles, EveryStopOfOneRunIsReportedAlike) {
  const std::string src = job_dir("water_freq");
  TempDir dir;
  for (const auto& e : std::filesystem::directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    std::string text = read_file(e.path().string());
    if (name == "water_freq.basis") text.resize(200);
    if (name == "water_freq.hess") text.resize(400);
    write_file(dir / name, text);
  }
  const RunResult r = convert(dir.path(), dir / "water_freq.out", "out");
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("water_freq.basis"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("water_freq.hess"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Memory status"), std::string::npos) << r.err;
  std::string msgs;
  auto m = read_back(r.out, dir / "water_freq.out", msgs);
  ASSERT_TRUE(m) << msgs;
  EXPECT_EQ(m->props->n_orbitals, 0);
  EXPECT_EQ(m->props->n_modes, 0);
}

TEST(BadInputFiles, UnknownKindsAndUnreadableFilesStop) {
  TempDir dir;
  write_file(dir / "empty.pdb", "HEADER    NOTHING\nEND\n");
  write_file(dir / "short.xyz", "3\n");
  write_file(dir / "fewer.xyz", "3\nwater\nO 0 0 0.1173\nH 0 0.7572 -0.4692\n");
  write_file(dir / "nocount.xyz", "water\nO 0 0 0.1173\n");
  write_file(dir / "badatom.xyz", "2\nwater\nO 0 0 0.1173\nH 0 zero -0.4692\n");
  write_file(dir / "notes.txt", "text\n");
  const struct {
    std::string file, message;
  } cases[] = {
      {dir / "empty.pdb", "empty.pdb"},
      {dir / "short.xyz", "short.xyz, line 2"},
      {dir / "fewer.xyz", "fewer.xyz, line 5: the file ends before atom 3 of 3"},
      {dir / "nocount.xyz", "nocount.xyz, line 1"},
      {dir / "badatom.xyz", "badatom.xyz"},
      {dir / "notes.txt", "notes.txt"},
      {dir / "absent.xyz", "absent.xyz"},
  };
  for (const auto& c : cases) {
    const RunResult r = convert(dir.path(), c.file, "");
    EXPECT_EQ(r.rc, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
  }
}

}  // namespace
