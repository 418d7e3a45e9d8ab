// Localisation kernels against an independent maximisation of the same
// orbital sets (tools/make_loc_fixtures.py: psi4 orbitals and integrals,
// numpy geodesic ascent), and the loca_done hand-over of whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "jobfiles/tapes.h"
#include "scf/localize.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

// One reference system. C holds m orbitals of ncf coefficients each, one orbital after the other;
// S, X, Y and Z are packed triangles of ncf(ncf+1)/2 elements. atom gives the 0-based atom of each
// function and indexes the na populations in pipek_sum. boys and pipek are the maxima the kernels
// have to reach.
struct LocCase {
  std::string name;
  int ncf = 0, m = 0, na = 0;
  std::vector<int> atom;
  std::vector<double> C, S, X, Y, Z;
  double boys = 0.0, pipek = 0.0;
};

// Parses by keyword: after the sizes the sections may come in any order, since each one names
// itself. A file that cannot be opened gives an empty list, not an error.
std::vector<LocCase> load_cases() {
  // the file without its comment lines
  std::ifstream in(xaltest::source_path("scf/tests/data/loc_ref.txt"));
  std::stringstream f;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] != '#') f << line << '\n';
  std::vector<LocCase> out;
  for (std::string w; f >> w && w == "case";) {
    LocCase c;
    // w swallows the label in front of each size. The sizes have to come first because the lengths
    // of all later arrays follow from them.
    f >> c.name >> w >> c.ncf >> w >> c.m >> w >> c.na;
    // Length of a packed triangle: ncf = 7 gives 28 elements.
    const std::size_t nt = std::size_t(c.ncf) * (c.ncf + 1) / 2;
    auto reals = [&](std::vector<double>& v, std::size_t n) {
      v.resize(n);
      for (double& x : v) f >> x;
    };
    // Ends at "end" or when the stream fails, so a truncated file cannot loop forever. A word that
    // matches no keyword is passed over.
    while (f >> w && w != "end") {
      int n = 0;
      if (w == "atom") {
        c.atom.resize(std::size_t(c.ncf));
        for (int& a : c.atom) f >> a;
      } else if (w == "C") {
        reals(c.C, std::size_t(c.ncf) * c.m);
      } else if (w == "S") {
        reals(c.S, nt);
      } else if (w == "X") {
        reals(c.X, nt);
      } else if (w == "Y") {
        reals(c.Y, nt);
      } else if (w == "Z") {
        reals(c.Z, nt);
      } else if (w == "boys") {
        // The integer behind the value is read into n and dropped; the same holds for pipek.
        f >> c.boys >> n;
      } else if (w == "pipek") {
        f >> c.pipek >> n;
      }
    }
    out.push_back(c);
  }
  return out;
}

const std::vector<LocCase>& cases() {
  // Read at the first call and shared by the tests after that, so a test must copy the orbitals
  // before a kernel changes them in place.
  static const std::vector<LocCase> c = load_cases();
  return c;
}

// Packed symmetric element (i, j), 0-based.
double el(const std::vector<double>& P, int i, int j) {
  // The larger index selects the column of the triangle: (1, 2) and (2, 1) both give 2*3/2 + 1 =
  // 4.
  return i <= j ? P[std::size_t(j) * (j + 1) / 2 + i] : P[std::size_t(i) * (i + 1) / 2 + j];
}

// a^T P b over ncf functions.
double form(const std::vector<double>& P, const double* a, const double* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s += a[i] * el(P, i, j) * b[j];
  return s;
}

// Boys objective: the squared x, y and z centroids of each orbital, summed. Only the sum over
// orbitals of the squared expectation values depends on a rotation within the set, so a larger
// value means tighter orbitals.
double boys_sum(const LocCase& c, const std::vector<double>& C) {
  double f = 0.0;
  for (int k = 0; k < c.m; ++k) {
    const double* ck = C.data() + std::size_t(k) * c.ncf;
    for (const auto* P : {&c.X, &c.Y, &c.Z}) f += std::pow(form(*P, ck, ck, c.ncf), 2);
  }
  return f;
}

// Pipek-Mezey objective: the squared Mulliken populations of each orbital on each atom, summed.
// The populations of a normalised orbital add up to 1, so an orbital on one atom counts 1 and one
// shared equally by two atoms 0.25 + 0.25 = 0.5.
double pipek_sum(const LocCase& c, const std::vector<double>& C) {
  double f = 0.0;
  for (int k = 0; k < c.m; ++k) {
    const double* ck = C.data() + std::size_t(k) * c.ncf;
    std::vector<double> q(std::size_t(c.na), 0.0);
    for (int mu = 0; mu < c.ncf; ++mu) {
      double sc = 0.0;
      for (int nu = 0; nu < c.ncf; ++nu) sc += el(c.S, mu, nu) * ck[nu];
      // Each function's gross population C(mu) (S C)(mu) goes whole to the atom that carries it.
      q[std::size_t(c.atom[std::size_t(mu)])] += ck[mu] * sc;
    }
    for (double v : q) f += v * v;
  }
  return f;
}

// A random orthogonal m x m matrix (Gram-Schmidt of normal deviates).
std::vector<double> random_rotation(int m, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> nd;
  std::vector<double> R(std::size_t(m) * m);
  for (double& x : R) x = nd(gen);
  for (int k = 0; k < m; ++k) {
    double* r = R.data() + std::size_t(k) * m;
    // Rows before k are already normalised, so the projection needs no division. d is taken from
    // the row as already reduced by the earlier l, which keeps rounding errors small.
    for (int l = 0; l < k; ++l) {
      const double* p = R.data() + std::size_t(l) * m;
      double d = 0.0;
      for (int i = 0; i < m; ++i) d += r[i] * p[i];
      for (int i = 0; i < m; ++i) r[i] -= d * p[i];
    }
    double n = 0.0;
    for (int i = 0; i < m; ++i) n += r[i] * r[i];
    for (int i = 0; i < m; ++i) r[i] /= std::sqrt(n);
  }
  return R;
}

// New orbital k is the sum over l of R(k, l) times old orbital l, with R stored by rows. As R is
// orthogonal, the result stays orthonormal and spans the same space.
std::vector<double> rotated(const LocCase& c, const std::vector<double>& R) {
  std::vector<double> out(c.C.size(), 0.0);
  for (int k = 0; k < c.m; ++k)
    for (int l = 0; l < c.m; ++l)
      for (int mu = 0; mu < c.ncf; ++mu)
        out[std::size_t(k) * c.ncf + mu] += c.C[std::size_t(l) * c.ncf + mu] * R[std::size_t(k) * c.m + l];
  return out;
}

// Largest element of C C^T - D D^T: both sets span one space when ~0.
double projector_difference(const std::vector<double>& C, const std::vector<double>& D, int ncf, int m) {
  // The orbitals themselves cannot be compared, since localisation mixes them. C C^T is unchanged
  // by any orthogonal mixing of the columns, so it shows only whether the kernel left the space.
  double d = 0.0;
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j < ncf; ++j) {
      double p = 0.0;
      for (int k = 0; k < m; ++k)
        p += C[std::size_t(k) * ncf + i] * C[std::size_t(k) * ncf + j] -
             D[std::size_t(k) * ncf + i] * D[std::size_t(k) * ncf + j];
      d = std::max(d, std::abs(p));
    }
  return d;
}

// The packed rotation against R^T M R with the explicit plane rotation.
TEST(LocRotpack, EqualsTheExplicitRotation) {
  constexpr int m = 5;
  std::vector<double> M(m * (m + 1) / 2);
  // Values without a pattern, so that a wrong index or sign changes the result instead of
  // cancelling.
  for (std::size_t k = 0; k < M.size(); ++k) M[k] = std::sin(1.0 + 0.7 * double(k));
  struct Pair {
    int i, j;
    double s;
  };
  // i > j in each pair, with both signs of s, a small angle and s = 1. The last gives c = 0, where
  // the two orbitals change places apart from a sign.
  for (const Pair p : {Pair{1, 0, 0.3}, Pair{4, 2, -0.8}, Pair{3, 0, 1.0}, Pair{4, 3, 0.05}}) {
    const double c = std::sqrt(1.0 - p.s * p.s);
    // new phi_i = c phi_i - s phi_j, phi_j = s phi_i + c phi_j: R columns
    std::vector<double> R(m * m, 0.0);
    // Identity outside the planes of i and j. Row a of the array holds the weights of the old
    // orbitals in new orbital a.
    for (int k = 0; k < m; ++k) R[std::size_t(k) * m + k] = 1.0;
    R[std::size_t(p.i) * m + p.i] = c;
    R[std::size_t(p.i) * m + p.j] = -p.s;
    R[std::size_t(p.j) * m + p.i] = p.s;
    R[std::size_t(p.j) * m + p.j] = c;
    std::vector<double> got = M;
    xal::rotpack(m, got.data(), p.i, p.j, c, p.s);
    // Covers each packed element once, including those with neither index in the pair, which have
    // to come back unchanged.
    for (int a = 0; a < m; ++a)
      for (int b = a; b < m; ++b) {
        double want = 0.0;
        for (int x = 0; x < m; ++x)
          for (int y = 0; y < m; ++y) want += R[std::size_t(a) * m + x] * el(M, x, y) * R[std::size_t(b) * m + y];
        EXPECT_NEAR(el(got, a, b), want, 1e-14) << p.i << " " << p.j << " (" << a << "," << b << ")";
      }
  }
}

// The kernels read the named value "acc".
class LocObjective : public xaltest::FreshJob {};

// From the canonical orbitals and from three random rotations of them the
// sweeps reach the independent maximum, within the same space.
TEST_F(LocObjective, MatchesIndependentMaximumFromSeveralStarts) {
  // Without this an unreadable or empty reference file would leave nothing to loop over and the
  // test would pass.
  ASSERT_GE(cases().size(), 4u);
  for (const LocCase& c : cases()) {
    for (unsigned seed : {0u, 11u, 12u, 13u}) {
      SCOPED_TRACE(c.name + " start " + std::to_string(seed));
      // Seed 0 stands for the orbitals as read; the other seeds rotate them first.
      const std::vector<double> start = seed ? rotated(c, random_rotation(c.m, seed)) : c.C;
      // The kernels overwrite their orbitals, so each gets its own copy of the same start.
      std::vector<double> B = start, P = start;
      int nb = -1, np = -1;
      xal::locboys(c.ncf, c.m, B.data(), c.X.data(), c.Y.data(), c.Z.data(), nb);
      xal::locpipek(c.ncf, c.m, P.data(), c.S.data(), c.atom.data(), c.na, np);
      // The objective is recomputed here from the returned orbitals and the reference integrals,
      // so the check does not rest on a value reported by the kernel.
      EXPECT_NEAR(boys_sum(c, B), c.boys, 1e-6);
      EXPECT_NEAR(pipek_sum(c, P), c.pipek, 1e-6);
      EXPECT_GT(nb, 0);
      EXPECT_GT(np, 0);
      // A sweep that uses up the allowed rotations fails here even if its objective is close
      // enough.
      EXPECT_LT(nb, xal::kLocMaxRot);
      EXPECT_LT(projector_difference(B, c.C, c.ncf, c.m), 1e-10);
      EXPECT_LT(projector_difference(P, c.C, c.ncf, c.m), 1e-10);
    }
  }
}

// One orbital: nothing to rotate.
TEST_F(LocObjective, SingleOrbitalIsLeftAlone) {
  const LocCase& c = cases().front();
  // Only the first column is copied, to match the orbital count of 1 passed below.
  std::vector<double> B(c.C.begin(), c.C.begin() + c.ncf), P = B;
  int nb = -1, np = -1;
  xal::locboys(c.ncf, 1, B.data(), c.X.data(), c.Y.data(), c.Z.data(), nb);
  xal::locpipek(c.ncf, 1, P.data(), c.S.data(), c.atom.data(), c.na, np);
  EXPECT_EQ(nb, 0);
  EXPECT_EQ(np, 0);
  // Exact equality: even a rotation by a zero angle that rounds a coefficient would show.
  for (int k = 0; k < c.ncf; ++k) {
    EXPECT_EQ(B[std::size_t(k)], c.C[std::size_t(k)]);
    EXPECT_EQ(P[std::size_t(k)], c.C[std::size_t(k)]);
  }
}

// ------------------------------------------------------------ loca_done

using LocaDone = drvtest::DriverRun;

// loca_done is 1 only when every orbital set was localised (and its file
// written); otherwise 0, with no file for a set that was not.
TEST_F(LocaDone, OneOnlyWhenEverySetWasLocalised) {
  // done is the expected loca_done; los and lob say whether job.los and job.lob must exist. The
  // hydrogen atom has one electron and so no beta set: its alpha file is written, yet loca_done is
  // 0.
  struct Case {
    const char* tag;
    const char* geom;
    const char* scf;
    int done;
    bool los, lob;
  };
  const char* water =
      "geom=xal bohr noor\nO 0.0 0.0 -0.2214257965\nH 0.0 1.4303925532 0.8857031859\n"
      "H 0.0 -1.4303925532 0.8857031859\n";
  const char* hatom = "geom=xal bohr noor mult=2\nH 0.0 0.0 0.0\n";
  const char* ch2 =
      "geom=xal bohr noor mult=3\nC 0.0 0.0 0.0\nH 0.0 1.8756839836 -0.7952353434\n"
      "H 0.0 -1.8756839836 -0.7952353434\n";
  const Case table[] = {
      {"closed boys", water, "scf loca=boys", 1, true, false},
      {"closed no method", water, "scf loca=xyzw", 0, false, false},
      {"closed all core", water, "scf loca=pipe core=0.0", 0, false, false},
      {"no localisation", water, "scf", 0, false, false},
      {"open both sets", ch2, "scf loca=pipek", 1, true, true},
      {"open no beta electron", hatom, "scf loca=boys", 0, true, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.tag);
    // The decks run in one process, so values and module entries left by the row before must not
    // reach the next one.
    xaltest::reset_program_state();
    xal::reset_module_table();
    // a fresh folder: no earlier job's files
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename() != "scr") std::filesystem::remove_all(e.path());
    const xal::Termination t =
        run(std::string("titl t\n") + c.geom + "basis=sto-3g\n" + c.scf + "\nstop\n");
    // Ends the whole table on a failed run, as the checks below would then look at the results of
    // an unfinished job.
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_EQ(xal::getivalf("loca_done"), c.done);
    EXPECT_EQ(std::filesystem::exists(dir / "job.los"), c.los);
    EXPECT_EQ(std::filesystem::exists(dir / "job.lob"), c.lob);
  }
}

// The records a later step reads: the beta call's "loca_uhf" and
// "eloc_uhf" are the .lob columns and energies, and its centroids replace
// the alpha ones in "xcor_loc", "ycor_loc", "zcor_loc".
TEST_F(LocaDone, RecordsOfBothSpinsForTheNextStep) {
  // Carbon brings 5 functions and each hydrogen 1, giving 7. The 8 electrons with two unpaired
  // split into 5 alpha and 3 beta.
  constexpr int ncf = 7, na = 5, nb = 3;  // CH2 triplet, STO-3G
  std::vector<double> loca(ncf * ncf), elocb(nb), eloca(na), ycor(nb);
  auto& m = xal::module_table();
  // The prop card is used as a hook after the SCF: rdprop only passes over the card, and PROPERTY
  // copies the records while the job is still active. It captures the local vectors by reference,
  // so the entry must not be called once this test has returned.
  m.rdprop = [](int inp) { xal::skip_card(inp); };
  m.PROPERTY = [&](int, double*) {
    xal::REA(loca.data(), ncf * ncf, 4, "loca_uhf");
    xal::REA(elocb.data(), nb, 4, "eloc_uhf");
    xal::REA(eloca.data(), na, 4, "eloc_rhf");
    xal::REA(ycor.data(), nb, 4, "ycor_loc");
  };
  const xal::Termination t = run(
      "titl t\ngeom=xal bohr noor mult=3\nC 0.0 0.0 0.0\nH 0.0 1.8756839836 -0.7952353434\n"
      "H 0.0 -1.8756839836 -0.7952353434\nbasis=sto-3g\nscf loca=boys\nprop\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  // Returns record number rec, counted from 1. Each record is its byte length, the data and the
  // length again, so 49 doubles take 8 + 392 + 8 = 408 bytes. Earlier records are read through and
  // overwritten in v.
  const auto record = [&](const char* name, int rec) {
    std::ifstream f(dir / name, std::ios::binary);
    std::vector<double> v;
    for (int r = 1; r <= rec; ++r) {
      std::int64_t len = 0;
      f.read(reinterpret_cast<char*>(&len), 8);
      v.resize(std::size_t(len) / 8);
      f.read(reinterpret_cast<char*>(v.data()), len);
      f.read(reinterpret_cast<char*>(&len), 8);
    }
    return v;
  };
  // Record 2 holds the orbital columns and record 3 the energies. The comparison is exact and
  // includes the length, so the record must hold all 49 numbers.
  EXPECT_EQ(record("job.lob", 2), loca);
  const std::vector<double> eb = record("job.lob", 3), ea = record("job.los", 3);
  for (int k = 0; k < nb; ++k) EXPECT_EQ(eb[std::size_t(k)], elocb[std::size_t(k)]) << k;
  for (int k = 0; k < na; ++k) EXPECT_EQ(ea[std::size_t(k)], eloca[std::size_t(k)]) << k;
  // the y centroids of the second (beta) table, printed in Angstrom
  const std::string o = out();
  // rfind takes the last table heading, which is the beta one, and find then goes on to its column
  // header. The two getline calls drop the rest of that header and the line after it.
  std::istringstream is(o.substr(o.find("Radius (Ang)", o.rfind("localized orbitals after"))));
  std::string line;
  std::getline(is, line);
  std::getline(is, line);
  for (int k = 0; k < nb; ++k) {
    int n = 0;
    double e = 0, x = 0, y = 0;
    is >> n >> e >> x >> y;
    std::getline(is, line);
    // The record is in bohr and the table in Angstrom: 1 bohr prints as 0.529177. The tolerance
    // leaves room for the rounding of the printed digits.
    EXPECT_NEAR(y, ycor[std::size_t(k)] * 0.529177210903, 1e-6) << k;
  }
}

}  // namespace
