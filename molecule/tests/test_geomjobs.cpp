// Whole geometry-and-SCF jobs (RHF/3-21G) run in the test's process:
//   NearSymmetric  molecules a little off their symmetry (water with one
//                  coordinate changed in its last printed digit, molecules
//                  as Open Babel writes them with five decimals, linear
//                  molecules a few 1e-5 bohr off their line): the job at
//                  the default threshold ends normally, the SCF keeps the
//                  symmetry, the written operations are an exact group that
//                  carries the written centres onto centres of their kind,
//                  and the energy is that of the same input at symm=0
//   GroupStop      elements found at a threshold so loose (0.4 bohr) that
//                  they form no group: the job stops naming the cause and
//                  the cure on standard error and in the log
//   LinearNoor     a linear molecule off the axes under "noor" keeps the
//                  input axes: .coord and .grad lie along the input line,
//                  the energy and gradient lengths are those of the run that
//                  turns it onto z
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/driver_run.h"

namespace {

struct Centres {
  std::vector<std::string> sym;
  std::vector<double> x;  // 3n
};

// The centres of a .coord file.
Centres coord_of(const std::string& text) {
  Centres c;
  bool in = false;
  for (const std::string& l : drvtest::lines_of(text)) {
    if (l.starts_with("$coordinates")) {
      in = true;
      continue;
    }
    if (!in || l.starts_with("$molecule")) continue;
    if (l.starts_with("$end")) break;
    std::istringstream is(l);
    std::string s;
    double v[3];
    is >> s >> v[0] >> v[1] >> v[2];
    c.sym.push_back(s);
    c.x.insert(c.x.end(), v, v + 3);
  }
  return c;
}

// The operations of a .sym file, by columns (the file holds them by rows).
std::vector<std::vector<double>> ops_of(const std::string& text) {
  std::vector<std::vector<double>> ops;
  const auto l = drvtest::lines_of(text);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (!l[i].starts_with("symmetry_operation:")) continue;
    std::vector<double> m(9);
    for (int r = 0; r < 3; ++r) {
      std::istringstream is(l[i + 1 + std::size_t(r)]);
      for (int c = 0; c < 3; ++c) is >> m[std::size_t(r + 3 * c)];
    }
    ops.push_back(m);
  }
  return ops;
}

std::vector<double> gradient_of(const std::string& text) {
  std::vector<double> g;
  bool in = false;
  for (const std::string& l : drvtest::lines_of(text)) {
    if (l.starts_with("$gradient")) {
      in = true;
      continue;
    }
    if (!in) continue;
    if (l.starts_with("$end")) break;
    std::istringstream is(l);
    for (double v; is >> v;) g.push_back(v);
  }
  return g;
}

double control_real(const std::string& control, const std::string& key) {
  for (const std::string& l : drvtest::lines_of(control))
    if (l.starts_with(key + " ")) return std::stod(l.substr(key.size()));
  return NAN;
}

void mulvec(const std::vector<double>& m, const double* v, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = m[std::size_t(i)] * v[0] + m[std::size_t(i + 3)] * v[1] + m[std::size_t(i + 6)] * v[2];
}

class GeomJobs : public drvtest::DriverRun {
 protected:
  struct Run {
    int status = 0;
    double energy = NAN;
    std::string out, log, err, sym;
    Centres coord;
    std::vector<double> grad;
  };
  // geom=xal with `options`, the centres (angstrom), RHF/3-21G, `after`.
  Run job(const std::string& options, const std::string& xyz, const std::string& after = "",
          const std::string& scf = "scf\n") {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().starts_with("job.")) std::filesystem::remove(e.path());
    xaltest::reset_program_state();
    xal::reset_module_table();
    ::testing::internal::CaptureStderr();
    const auto t = run("titl near-symmetric\ncalc meth=abin prec=3\ngeom=xal " + options + "\n" + xyz +
                       "basis=3-21g\n" + scf + after + "stop\n");
    Run r;
    r.err = ::testing::internal::GetCapturedStderr();
    r.status = t.status;
    r.out = out();
    r.log = file("job.log");
    r.energy = control_real(file("job.control"), "$energy");
    r.sym = file("job.sym");
    r.coord = coord_of(file("job.coord"));
    r.grad = gradient_of(file("job.grad"));
    return r;
  }
};

struct NearCase {
  const char* name;
  const char* group;  // the point group line of the output, "" for any
  const char* xyz;    // angstrom
};

// Water of examples/water.inp with one coordinate changed in its last
// digit; Open Babel's formaldehyde, acetonitrile and ethane
// (obabel -:SMILES --gen3d -oxyz, as written); HCN and CO2 along (1, 1, 1)
// with the middle atom 3e-5 and 4e-5 bohr off the line.
const NearCase kNear[] = {
    {"water_h_x", "C2V", "O 0.0 0.0 0.1173\nH 0.00001 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n"},
    {"water_h_z", "C2V", "O 0.0 0.0 0.1173\nH 0.0 0.7572 -0.46921\nH 0.0 -0.7572 -0.4692\n"},
    {"water_tilted", "C2V",
     "O 0.27290 -0.27784 0.24506\nH -0.15025 0.46037 -0.19462\nH 1.06708 -0.43765 -0.26588\n"},
    {"formaldehyde", "",
     "C 0.97159 -0.06168 0.03093\nO 2.19627 -0.06168 0.03093\nH 0.38414 -0.94857 0.31745\n"
     "H 0.38414 0.82521 -0.25559\n"},
    {"acetonitrile", "",
     "C 1.00171 -0.07395 -0.06730\nC 2.52171 -0.07395 -0.06730\nN 3.78268 -0.07395 -0.06730\n"
     "H 0.62892 0.60870 0.70128\nH 0.62892 -1.08088 0.13960\nH 0.62892 0.25034 -1.04278\n"},
    {"ethane", "",
     "C 0.96059 -0.05577 0.07077\nC 2.47266 -0.05577 0.07077\nH 0.57632 0.58593 0.86924\n"
     "H 0.57632 -1.06811 0.22727\nH 0.57632 0.31487 -0.88419\nH 2.85693 -0.42641 1.02574\n"
     "H 2.85694 0.95657 -0.08573\nH 2.85694 -0.69747 -0.72769\n"},
    {"hcn_off_line", "C*V",
     "H 0.30000000 -0.20000000 0.10000000\nC 0.91517794 0.41515549 0.71516671\n"
     "N 1.58096704 1.08096704 1.38096704\n"},
    {"co2_off_line", "D*H",
     "O 0.30000000 -0.20000000 0.10000000\nC 0.96974128 0.46971134 0.76972631\n"
     "O 1.63945262 1.13945262 1.43945262\n"},
};

TEST_F(GeomJobs, NearSymmetricInputsKeepTheirEnergy) {
  for (const NearCase& c : kNear) {
    SCOPED_TRACE(c.name);
    const Run off = job("symm=0", c.xyz);
    const Run on = job("", c.xyz);
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(on.status, 0) << on.out;
    if (on.status != 0 || off.status != 0) continue;
    EXPECT_EQ(on.out.find("Density matrix breaks symmetry"), std::string::npos);
    if (*c.group) {
      EXPECT_NE(on.out.find("   Point Group: " + std::string(c.group) + " "), std::string::npos);
    }
    EXPECT_NEAR(on.energy, off.energy, 1e-8);

    // The operations written: orthogonal, closed, and each carries every
    // written centre onto a centre of its kind.
    const auto ops = ops_of(on.sym);
    ASSERT_FALSE(ops.empty());
    const Centres& x = on.coord;
    const std::size_t n = x.sym.size();
    for (const auto& a : ops) {
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
          double d = 0.0;
          for (std::size_t k = 0; k < 3; ++k) d += a[i + 3 * k] * a[j + 3 * k];
          EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12);
        }
      for (const auto& b : ops) {
        double best = 1e9;
        for (const auto& p : ops) {
          double d = 0.0;
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
              double ab = 0.0;
              for (std::size_t k = 0; k < 3; ++k) ab += a[i + 3 * k] * b[k + 3 * j];
              d = std::max(d, std::fabs(ab - p[i + 3 * j]));
            }
          best = std::min(best, d);
        }
        EXPECT_LT(best, 1e-12) << "a product outside the group";
      }
      for (std::size_t i = 0; i < n; ++i) {
        double v[3];
        mulvec(a, &x.x[3 * i], v);
        double best = 1e9;
        for (std::size_t j = 0; j < n; ++j)
          if (x.sym[j] == x.sym[i])
            best = std::min(best, std::hypot(v[0] - x.x[3 * j], v[1] - x.x[3 * j + 1], v[2] - x.x[3 * j + 2]));
        EXPECT_LT(best, 1e-10) << "centre " << i + 1 << " has no image";
      }
    }
  }
}

TEST_F(GeomJobs, ElementsThatFormNoGroupStopWithCauseAndCure) {
  const char* ethane = kNear[5].xyz;
  const Run r = job("symm=0.4", ethane);
  EXPECT_EQ(r.status, 1);
  const std::string cause =
      "The operations of point group D3D found within the symmetry threshold of 0.4 bohr do not form a group";
  const std::string cure = "Give the geom card a smaller symmetry threshold (symm=) or switch symmetry off (symm=0)";
  EXPECT_NE(r.err.find(cause + ". " + cure), std::string::npos) << r.err;
  EXPECT_NE(r.log.find(" " + cause + "\n " + cure + "\n"), std::string::npos) << r.log;
  EXPECT_TRUE(r.sym.empty()) << "no symmetry file of a failed set-up";
}

// Linear molecules along a direction off the axes (exactly linear, and
// HCN with its carbon 3e-5 bohr off the line).
struct LinearCase {
  const char* name;
  double u[3];        // the line's direction
  const char* xyz;    // angstrom
};
const LinearCase kLinear[] = {
    {"hcn_111", {1, 1, 1},
     "H 0.30000000 -0.20000000 0.10000000\nC 0.91516671 0.41516671 0.71516671\n"
     "N 1.58096704 1.08096704 1.38096704\n"},
    {"co2_12m3", {1, 2, -3},
     "O 0.10000000 0.20000000 0.30000000\nC 0.41002304 0.82004608 -0.63006912\n"
     "O 0.72004608 1.44009216 -1.56013824\n"},
    {"hcn_111_off_line", {1, 1, 1},
     "H 0.30000000 -0.20000000 0.10000000\nC 0.91517794 0.41515549 0.71516671\n"
     "N 1.58096704 1.08096704 1.38096704\n"},
};

TEST_F(GeomJobs, LinearMoleculeKeepsItsAxesUnderNoor) {
  for (const LinearCase& c : kLinear) {
    SCOPED_TRACE(c.name);
    const double len = std::hypot(c.u[0], c.u[1], c.u[2]);
    const double u[3] = {c.u[0] / len, c.u[1] / len, c.u[2] / len};
    const Run turned = job("", c.xyz, "forc\n", "scf thre=10\n");
    ASSERT_EQ(turned.status, 0) << turned.out;
    const Run kept = job("noor", c.xyz, "forc\n", "scf thre=10\n");
    ASSERT_EQ(kept.status, 0) << kept.out;
    EXPECT_NE(kept.out.find(" WARNING - coordinate axes will NOT be reoriented"), std::string::npos);
    EXPECT_NEAR(kept.energy, turned.energy, 1e-8);
    const std::size_t n = kept.coord.sym.size();
    ASSERT_EQ(kept.grad.size(), 3 * n);
    ASSERT_EQ(turned.grad.size(), 3 * n);
    // The centres on one line through the origin, along the input's
    // direction; every gradient vector along it too, as long as the one
    // of the run along z.
    const double* first = &kept.coord.x[0];
    const double* last = &kept.coord.x[3 * (n - 1)];
    double d[3] = {last[0] - first[0], last[1] - first[1], last[2] - first[2]};
    const double dl = std::hypot(d[0], d[1], d[2]);
    for (double& v : d) v /= dl;
    EXPECT_GT(std::fabs(d[0] * u[0] + d[1] * u[1] + d[2] * u[2]), 1 - 1e-8);
    auto along = [&](const double* v) { return v[0] * d[0] + v[1] * d[1] + v[2] * d[2]; };
    auto across = [&](const double* v) {
      const double p = along(v);
      return std::hypot(v[0] - p * d[0], v[1] - p * d[1], v[2] - p * d[2]);
    };
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_LT(across(&kept.coord.x[3 * i]), 1e-10) << "centre " << i + 1;
      const double* g = &kept.grad[3 * i];
      const double* gz = &turned.grad[3 * i];
      EXPECT_LT(across(g), 1e-8) << "gradient of centre " << i + 1;
      EXPECT_NEAR(std::fabs(along(g)), std::hypot(gz[0], gz[1], gz[2]), 1e-8)
          << "gradient length of centre " << i + 1;
    }
  }
}

}  // namespace
