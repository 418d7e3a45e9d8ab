// The "dyna" loop on model forces (loopjob.h: the "scf " card replaced by
// an analytic energy and gradient of the geometry in .coord):
//   PInvSYM      matrices built from known eigenpairs: the pseudo-inverse
//                and its rank
//   Harmonic     a diatomic on a linear spring follows the exact solution
//                of the discrete Verlet recursion, cos(theta) = 1 -
//                w^2 dt^2 / 2 (1e-12), its centre of mass stays
//   FirstStep    the random part s d of the first step (the step less
//                a dt^2 / 2) carries no momentum (1e-12) and no angular
//                momentum about the centre of mass (1e-10), and its kinetic
//                energy over one step is n kB T (n = 3N - 6, linear 3N - 5)
//   Seeds        a seed repeats its first step; seed 0 prints the seed it
//                took, which repeats it
//   Files        maxc 3: three frames, the driver's count 4, the lines of
//                each pass, T and V of "T,V,Etot=", an old .trajec
//                replaced, .grad kept, the symmetry back on afterwards
//   Refused      one atom, a step of 0, a negative temperature, a step or
//                temperature that takes the atoms beyond .coord's fields, an
//                option without its value; a refused run leaves an old
//                .trajec (and .coord) whole
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "jobfiles/coordfile.h"
#include "optimizer/jobs/dynamics.h"
#include "optimizer/jobs/tests/loopjob.h"

namespace {

using jobdeck::Atom;
using Vec = std::vector<double>;

// kB / Eh in hartree per kelvin (CODATA 2018: 1.380649e-23 J/K over
// 4.3597447222071e-18 J); the program's 1986 constants differ by 6e-6.
constexpr double kBoltzHartree = 3.1668115634556e-6;

double amu_in_me() { return xal::getrvalf("amu") / xal::getrvalf("me"); }

// Masses of the N atoms of job.coord.
Vec coord_masses(int N) {
  Vec x(3 * std::size_t(N)), q(static_cast<std::size_t>(N)), m(static_cast<std::size_t>(N));
  std::vector<std::string> lab(std::size_t(N), std::string(8, ' '));
  int b[2] = {0, 0};
  EXPECT_EQ(xal::io::open(47, "job.coord", {xal::io::Status::Old}), 0);
  xal::RdCoordF(47, N, lab, x.data(), -1, b, q.data(), m.data());
  xal::io::close(47);
  return m;
}

std::string dyna_deck(const std::vector<Atom>& atoms, const std::string& card, const std::string& geom = "geom=xal bohr") {
  return jobdeck::deck(atoms, card + "\nscf\njump\n", geom);
}

class Dyna : public loopjob::LoopJob {};

TEST(PInvSYM, KnownEigenpairs) {
  // V: a rotation by columns; A = V diag(l) V^T.
  const double c = std::cos(0.3), s = std::sin(0.3), c2 = std::cos(1.1), s2 = std::sin(1.1);
  const double V[9] = {c, s, 0, -s * c2, c * c2, s2, s * s2, -c * s2, c2};
  const struct {
    double l[3];
    int rank;
  } cases[] = {
      {{5.0, 2.0, 0.5}, 3},
      {{5.0, -2.0, 0.001}, 2},  // a negative eigenvalue is inverted too
      {{0.0, 3.0, 1e-12}, 1},
      {{0.005, -0.009, 0.0}, 0},
  };
  for (const auto& t : cases) {
    double A[9], E[3], W[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        A[i + 3 * j] = 0.0;
        for (int k = 0; k < 3; ++k) A[i + 3 * j] += V[i + 3 * k] * t.l[k] * V[j + 3 * k];
      }
    int rank = -1;
    xal::PInvSYM(3, A, 0.01, rank, E, W);
    EXPECT_EQ(rank, t.rank);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double ref = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double lk = std::abs(t.l[k]) > 0.01 ? 1.0 / t.l[k] : t.l[k];
          ref += V[i + 3 * k] * lk * V[j + 3 * k];
        }
        EXPECT_NEAR(A[i + 3 * j], ref, 1e-13) << t.l[0] << " " << i << j;
      }
  }
}

TEST_F(Dyna, HarmonicDiatomicIsTheDiscreteVerletSolution) {
  // E = k/2 |x1 - x2 - d0|^2: linear forces, so the relative vector q obeys
  // q(n+1) = 2 q(n) - q(n-1) - w^2 dt^2 q(n) exactly, w^2 = k (1/m1 + 1/m2) / f.
  const double k = 0.45, dt = 12.0;
  const double d0[3] = {0.0, 0.0, -1.4};
  const loopjob::Model model = [&](const Vec& x, Vec& g) {
    double q[3], E = 0.0;
    for (int c = 0; c < 3; ++c) {
      q[c] = x[c] - x[3 + c] - d0[c];
      E += 0.5 * k * q[c] * q[c];
      g[c] = k * q[c];
      g[3 + c] = -k * q[c];
    }
    return E;
  };
  const int maxc = 25;
  const auto t = run_model(dyna_deck({{"H", 0, 0, -0.8}, {"H", 0, 0, 0.8}},
                                     "dyna step=12.0 temp=500 maxc=25 seed=11", "geom=xal bohr noor nocm symm=0"),
                           2, model);
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_EQ(int(geometries.size()), maxc);
  std::vector<Vec> xs = geometries;
  xs.push_back(jobdeck::read_coord(2));  // the geometry of the last step
  const Vec m = coord_masses(2);
  const double w2 = k * (1.0 / m[0] + 1.0 / m[1]) / amu_in_me();
  const double ct = 1.0 - 0.5 * w2 * dt * dt, st = std::sqrt(1.0 - ct * ct);
  auto rel = [&](int n, int c) { return xs[std::size_t(n)][std::size_t(c)] - xs[std::size_t(n)][std::size_t(3 + c)] - d0[c]; };
  auto com = [&](int n, int c) {
    return (m[0] * xs[std::size_t(n)][std::size_t(c)] + m[1] * xs[std::size_t(n)][std::size_t(3 + c)]) / (m[0] + m[1]);
  };
  for (int c = 0; c < 3; ++c) {
    const double q0 = rel(0, c), B = (rel(1, c) - q0 * ct) / st;
    const double th = std::atan2(st, ct);
    for (int n = 2; n <= maxc; ++n) {
      EXPECT_NEAR(rel(n, c), q0 * std::cos(n * th) + B * std::sin(n * th), 1e-12) << "step " << n << " axis " << c;
      EXPECT_NEAR(com(n, c), com(0, c), 1e-12) << "step " << n << " axis " << c;
    }
  }
  // The motion is not trivial: the spring starts stretched and the bond
  // moves on the first step; without rotation it stays on the axis.
  EXPECT_GT(std::abs(rel(0, 2)), 0.1);
  EXPECT_GT(std::abs(rel(1, 2) - rel(0, 2)), 1e-3);
}

TEST_F(Dyna, FirstStepRandomPartHasNoMomentumAndGivesTheTemperature) {
  // Atoms tethered to points off their start, so the first step has a
  // force term a dt^2 / 2 besides the random one.
  const struct {
    const char* what;
    std::vector<Atom> atoms;
    int nfree;
  } cases[] = {
      {"water", {{"O", 0.0, 0.0, -0.12}, {"H", 0.0, 1.43, 0.98}, {"H", 0.1, -1.40, 1.02}}, 3},
      {"linear triatomic", {{"O", 0, 0, -2.2}, {"C", 0, 0, 0}, {"O", 0, 0, 2.2}}, 4},
      {"diatomic", {{"C", 0, 0, -1.1}, {"O", 0, 0, 1.0}}, 1},
      {"ammonia", {{"N", 0, 0, 0.2}, {"H", 1.77, 0, -0.5}, {"H", -0.88, 1.53, -0.5}, {"H", -0.88, -1.53, -0.5}}, 6},
  };
  const double dt = 8.0, T = 350.0;
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    jobdeck::fresh_job(dir);
    const int N = int(cs.atoms.size());
    Vec tether;
    const double k = 0.2;
    const loopjob::Model model = [&](const Vec& x, Vec& g) {
      if (tether.empty())
        for (std::size_t i = 0; i < x.size(); ++i) tether.push_back(x[i] + 0.05 * std::cos(double(i)));
      double E = 0.0;
      for (std::size_t i = 0; i < x.size(); ++i) {
        E += 0.5 * k * (x[i] - tether[i]) * (x[i] - tether[i]);
        g[i] = k * (x[i] - tether[i]);
      }
      return E;
    };
    const auto t = run_model(dyna_deck(cs.atoms, "dyna step=8.0 temp=350 maxc=1 seed=5", "geom=xal bohr noor nocm symm=0"), N, model);
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_EQ(geometries.size(), 1u);
    const Vec& x0 = geometries[0];
    const Vec x1 = jobdeck::read_coord(N);
    const Vec m = coord_masses(N);
    const double f = amu_in_me();
    Vec sd(x0.size());
    double M = 0.0, R[3] = {0, 0, 0};
    for (int a = 0; a < N; ++a) {
      M += m[std::size_t(a)];
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = std::size_t(3 * a + c);
        const double acc = -k * (x0[i] - tether[i]) / (m[std::size_t(a)] * f);
        sd[i] = x1[i] - x0[i] - 0.5 * acc * dt * dt;
        R[c] += m[std::size_t(a)] * x0[i];
      }
    }
    double P[3] = {0, 0, 0}, L[3] = {0, 0, 0}, E0 = 0.0;
    for (int a = 0; a < N; ++a) {
      const double ma = m[std::size_t(a)];
      double r[3], d[3];
      for (int c = 0; c < 3; ++c) {
        r[c] = x0[std::size_t(3 * a + c)] - R[c] / M;
        d[c] = sd[std::size_t(3 * a + c)];
        P[c] += ma * d[c];
        E0 += 0.5 * f * ma * d[c] * d[c] / (dt * dt);
      }
      L[0] += ma * (r[1] * d[2] - r[2] * d[1]);
      L[1] += ma * (r[2] * d[0] - r[0] * d[2]);
      L[2] += ma * (r[0] * d[1] - r[1] * d[0]);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(P[c], 0.0, 1e-12);
      EXPECT_NEAR(L[c], 0.0, 1e-10);
    }
    EXPECT_NEAR(E0 / (cs.nfree * kBoltzHartree * T), 1.0, 2e-5);
    // The printed kinetic energy holds the force term too.
    const Vec printed = jobdeck::numbers_after(out(), " Initial kinetic energy=");
    ASSERT_EQ(printed.size(), 1u);
    double Ek = 0.0;
    for (int a = 0; a < N; ++a)
      for (int c = 0; c < 3; ++c) {
        const double v = (x1[std::size_t(3 * a + c)] - x0[std::size_t(3 * a + c)]) / dt;
        Ek += 0.5 * f * m[std::size_t(a)] * v * v;
      }
    EXPECT_NEAR(printed[0], Ek, 1e-7 * Ek);
  }
}

TEST_F(Dyna, SeedsRepeatTheFirstStep) {
  const std::vector<Atom> water = {{"O", 0.0, 0.0, -0.12}, {"H", 0.0, 1.43, 0.98}, {"H", 0.0, -1.43, 0.98}};
  const loopjob::Model zero = [](const Vec&, Vec& g) {
    for (double& v : g) v = 0.0;
    return 0.0;
  };
  auto first_step = [&](const std::string& card) {
    jobdeck::fresh_job(dir);
    const auto t = run_model(dyna_deck(water, card), 3, zero);
    EXPECT_EQ(t.status, 0) << out();
    return jobdeck::read_coord(3);
  };
  const Vec a = first_step("dyna step=10 maxc=1 seed=7");
  EXPECT_EQ(out().find("Random seed"), std::string::npos);
  const Vec b = first_step("dyna step=10 maxc=1 seed=7");
  EXPECT_EQ(a, b);
  const Vec c = first_step("dyna step=10 maxc=1 seed=8");
  EXPECT_NE(a, c);
  const Vec d = first_step("dyna step=10 maxc=1");
  const Vec seed = jobdeck::numbers_after(out(), " Random seed =");
  ASSERT_EQ(seed.size(), 1u);
  EXPECT_GT(seed[0], 0.0);
  const Vec e = first_step("dyna step=10 maxc=1 seed=" + std::to_string(long(seed[0])));
  EXPECT_EQ(d, e);
}

TEST_F(Dyna, ThreeStepsFramesLinesAndFiles) {
  const std::vector<Atom> water = {{"O", 0.0, 0.0, -0.12}, {"H", 0.0, 1.43, 0.98}, {"H", 0.0, -1.43, 0.98}};
  {
    std::ofstream old(dir / "job.trajec");
    old << "an old trajectory\n";
  }
  Vec x0;
  const loopjob::Model model = [&](const Vec& x, Vec& g) {
    if (x0.empty()) x0 = x;
    double E = -76.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      E += 0.15 * (x[i] - x0[i]) * (x[i] - x0[i]);
      g[i] = 0.3 * (x[i] - x0[i]);
    }
    return E;
  };
  int nsym_in_loop = -1;
  const auto t = run_model(dyna_deck(water, "dyna step=20 temp=300\n  maxc=3 seed=3"), 3, [&](const Vec& x, Vec& g) {
    nsym_in_loop = xal::getivalf("nsym");
    return model(x, g);
  });
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_EQ(geometries.size(), 3u);
  EXPECT_EQ(nsym_in_loop, 0);              // the loop ran without symmetry
  EXPECT_GT(xal::getivalf("nsym"), 0);     // and has it back
  EXPECT_TRUE(std::filesystem::exists(dir / "job.grad"));
  EXPECT_FALSE(std::filesystem::exists(dir / "job.trajec.new"));

  // Three frames: the geometries of the steps (7 decimals).
  const std::string traj = file("job.trajec");
  const std::vector<std::string> lines = drvtest::lines_of(traj);
  ASSERT_EQ(lines.size(), 12u) << traj;
  const Vec last = jobdeck::read_coord(3);
  const std::vector<const Vec*> frames = {&geometries[1], &geometries[2], &last};
  const char* labels[3] = {"o       ", "h       ", "h       "};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[std::size_t(4 * k)], "Dynamics step: " + std::string(7, ' ') + std::to_string(k + 1));
    for (int a = 0; a < 3; ++a) {
      const std::string& l = lines[std::size_t(4 * k + 1 + a)];
      ASSERT_EQ(l.size(), 8u + 2 + 45) << l;
      EXPECT_EQ(l.substr(0, 10), std::string(labels[a]) + "  ");
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(std::stod(l.substr(std::size_t(10 + 15 * c), 15)), (*frames[std::size_t(k)])[std::size_t(3 * a + c)], 5.1e-8);
    }
  }
  const std::string box = "Molecular dynamics run finished after       4 timesteps";
  EXPECT_NE(out().find("\n" + box + "\n"), std::string::npos);
  EXPECT_NE(log().find(box), std::string::npos);

  // The lines of each pass.
  const std::string o = out();
  for (int k = 0; k <= 3; ++k) EXPECT_NE(o.find(" Dynamics program, step= " + std::to_string(k) + "\n"), std::string::npos) << k;
  EXPECT_EQ(o.find("dynamain cycle= 0"), std::string::npos);
  for (int k = 1; k <= 3; ++k) EXPECT_NE(o.find(" dynamain cycle= " + std::to_string(k) + "\n \n"), std::string::npos) << k;
  // T at t from x(t + dt) - x(t - dt), V the energy at x(t): steps 2 and 3.
  const Vec tv = jobdeck::numbers_after(o, "T,V,Etot=");
  ASSERT_EQ(tv.size(), 6u);
  const Vec mass = coord_masses(3);
  const std::vector<const Vec*> xs = {&geometries[0], &geometries[1], &geometries[2], &last};
  for (int s = 0; s < 2; ++s) {
    double T = 0.0;
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) {
        const double d = (*xs[std::size_t(s + 2)])[std::size_t(3 * a + c)] - (*xs[std::size_t(s)])[std::size_t(3 * a + c)];
        T += 0.125 * amu_in_me() * mass[std::size_t(a)] * d * d / (20.0 * 20.0);
      }
    EXPECT_NEAR(tv[std::size_t(3 * s)], T, 1e-7);
    EXPECT_NEAR(tv[std::size_t(3 * s + 1)], energies[std::size_t(s + 1)], 1e-7);
    EXPECT_NEAR(tv[std::size_t(3 * s + 2)], T + energies[std::size_t(s + 1)], 1e-7);
  }
  EXPECT_EQ(xal::dyn_options().maxc, 3);
  EXPECT_EQ(xal::dyn_options().step, 20.0);
}

TEST_F(Dyna, Refused) {
  const loopjob::Model zero = [](const Vec&, Vec& g) {
    for (double& v : g) v = 0.0;
    return 0.0;
  };
  const std::vector<Atom> water = {{"O", 0.0, 0.0, -0.12}, {"H", 0.0, 1.43, 0.98}, {"H", 0.0, -1.43, 0.98}};
  const struct {
    std::vector<Atom> atoms;
    const char* card;
    const char* error;
    const char* message = "";
  } cases[] = {
      {{{"He", 0, 0, 0}}, "dyna step=10", "** Error no. 1 in DYNAMICS module **"},
      {water, "dyna step=0", "** Error no. 2 in DYNAMICS module **"},
      {water, "dyna step=10 temp=-5", "** Error no. 2 in DYNAMICS module **"},
      // Steps and temperatures that take the atoms out of .coord's fields
      // (asterisks before): refused at the first step, .coord as it was.
      {water, "dyna step=1e308", "** Error no. 2 in DYNAMICS module **", "Card dyna, options step and temp: step 1e+308 and temp 298.15 move atom 1 to"},
      {water, "dyna step=10 temp=1e300", "** Error no. 2 in DYNAMICS module **",
       "Card dyna, options step and temp: step 10 and temp 1e+300 move atom 1 to"},
      // An option without its value (0 K before).
      {water, "dyna step=10 temp", "** Error no. 1 in readopt **", "Card dyna, option temp: no value given (temp=value)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    jobdeck::fresh_job(dir);
    {
      std::ofstream old(dir / "job.trajec");
      old << "an old trajectory\n";
    }
    std::string coord;
    const auto t = run_model(dyna_deck(c.atoms, c.card), int(c.atoms.size()), [&](const Vec& x, Vec& g) {
      if (coord.empty()) coord = file("job.coord");
      return zero(x, g);
    });
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.error), std::string::npos) << out();
    EXPECT_EQ(file("job.trajec"), "an old trajectory\n");
    if (*c.message) EXPECT_NE(out().find(c.message), std::string::npos) << out();
    if (!coord.empty()) EXPECT_EQ(file("job.coord"), coord);
  }
}

}  // namespace
