// The "path" loop on a model surface (loopjob.h: the "scf " card replaced
// by the model), deck "path <options> / scf / path / jump":
//   Passes      every pass wrapped: state in and out against the step's
//               table, the back flag exactly where the point counter and
//               the sub-step counter ask for it, each energy and gradient
//               used belonging to the geometry of the pass, every model
//               evaluation at a new geometry, the evaluations per accepted
//               point ($energy keeps 10 decimals), .path after the
//               transition-mode step read byte by
//               byte
//   Branches    plain Cartesian and mass-weighted: the first move is dmax
//               along the lowest mode of the test's own projected (and
//               mass-weighted) Hessian, sign -1 moves the other way and
//               ends in the other minimum, the accepted energies fall,
//               the search halts on the small gradient and removes .path;
//               the printed distance is the Cartesian one
//   Limit       dmax 0.02: the box at point 21 on output and log, .path
//               kept; dmax 1e-4: a line search stopped after 30 trial
//               energies, saying why, .path removed, status 2
//   Refused     two negative eigenvalues, none, no Hessian, a z-matrix
//               search without a z-matrix, a path file of an earlier job
//               or of another system at a new loop (the message says to
//               delete it, the file kept); card values: a step
//               length of 0, below the $path line's decimals or negative,
//               a sign other than 1 or -1, a dtol the line cannot hold
//
// The model: atoms 1-2-3, centre 2; E = kb ((r12 - r0)^2 + (r23 - r0)^2)
// + b (cos^2 t - c^2)^2 with t the angle at atom 2: a saddle at t = 90
// degrees between minima at 60 and 120 degrees (cos t = +-c).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "optimizer/jobs/rpath.h"
#include "optimizer/intcoords/tests/intctest.h"
#include "optimizer/jobs/tests/loopjob.h"
#include "optimizer/jobs/tests/pathrun.h"
#include "tests/support/driver_run.h"

namespace {

using jobdeck::Atom;
using pathrun::cosine;
using pathrun::lowest_mode;
using pathrun::minus;
using pathrun::norm;
using pathrun::rigid_motions;
using Vec = std::vector<double>;
constexpr double kPi = 3.14159265358979323846;

struct Model {
  double kb1 = 0.3, kb2 = 0.3, r0 = 2.0, b = 0.05, c = 0.5;
  double kc = 0.0;  // a coupling kc (r12 - r0) cos t that bends the path
  double operator()(const Vec& x, Vec& g) const {
    const double* A = &x[0];
    const double* B = &x[3];
    const double* C = &x[6];
    double u1[3], u2[3], r1 = 0, r2 = 0;
    for (int k = 0; k < 3; ++k) {
      u1[k] = A[k] - B[k];
      u2[k] = C[k] - B[k];
      r1 += u1[k] * u1[k];
      r2 += u2[k] * u2[k];
    }
    r1 = std::sqrt(r1);
    r2 = std::sqrt(r2);
    double cs = 0;
    for (int k = 0; k < 3; ++k) {
      u1[k] /= r1;
      u2[k] /= r2;
      cs += u1[k] * u2[k];
    }
    const double w = cs * cs - c * c;
    const double E = kb1 * (r1 - r0) * (r1 - r0) + kb2 * (r2 - r0) * (r2 - r0) + b * w * w + kc * (r1 - r0) * cs;
    const double dEdc = 4.0 * b * cs * w + kc * (r1 - r0), dE1 = 2.0 * kb1 * (r1 - r0) + kc * cs,
                 dE2 = 2.0 * kb2 * (r2 - r0);
    g.assign(9, 0.0);
    for (int k = 0; k < 3; ++k) {
      const double gA = dE1 * u1[k] + dEdc * (u2[k] - cs * u1[k]) / r1;
      const double gC = dE2 * u2[k] + dEdc * (u1[k] - cs * u2[k]) / r2;
      g[std::size_t(k)] = gA;
      g[std::size_t(6 + k)] = gC;
      g[std::size_t(3 + k)] = -gA - gC;
    }
    return E;
  }
  // The Hessian by central differences of the gradient (by columns).
  Vec hessian(const Vec& x) const {
    const double h = 1e-5;
    Vec H(81), gp, gm;
    for (int j = 0; j < 9; ++j) {
      Vec xp = x, xm = x;
      xp[std::size_t(j)] += h;
      xm[std::size_t(j)] -= h;
      (*this)(xp, gp);
      (*this)(xm, gm);
      for (int i = 0; i < 9; ++i) H[std::size_t(j * 9 + i)] = (gp[std::size_t(i)] - gm[std::size_t(i)]) / (2 * h);
    }
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < i; ++j) {
        const double a = 0.5 * (H[std::size_t(j * 9 + i)] + H[std::size_t(i * 9 + j)]);
        H[std::size_t(j * 9 + i)] = H[std::size_t(i * 9 + j)] = a;
      }
    return H;
  }
};

// The saddle in the xz plane, atom 2 off the origin.
const std::vector<Atom> kSaddle = {{"F", 2.3, 0.1, 0.2}, {"C", 0.3, 0.1, 0.2}, {"H", 0.3, 0.1, 2.2}};
Vec coords(const std::vector<Atom>& atoms) {
  Vec x;
  for (const Atom& a : atoms) x.insert(x.end(), {a.x, a.y, a.z});
  return x;
}
double bend(const Vec& x) { return intctest::angle(x.data(), 1, 2, 3) * 180.0 / kPi; }
Vec read_grad(int N) {
  Vec f(3 * std::size_t(N));
  xal::RdGRAD(N, f.data(), "save");
  return f;
}

using pathrun::Pass;

class PathJob : public loopjob::LoopJob {
 protected:
  // Writes the model's Hessian at the atoms as job.hess.
  void put_hessian(const Model& m, const std::vector<Atom>& atoms) {
    const Vec H = m.hessian(coords(atoms));
    xal::WrHESS("job.hess", 8, 0, 9, H.data());
  }
  // Runs the deck with every pass of the path recorded and the energy
  // and gradient it reads checked against the model at .coord.
  xal::Termination run_path(const std::string& options, const Model& m, bool check = true,
                            bool hess = true, const std::string& end = "jump") {
    const std::vector<Atom>& atoms = kSaddle;
    pathrun::record_passes(
        3, passes,
        [this, m, check](const Pass& p) {
          if (!check || p.in.state < 0) return;
          Vec g;
          const double E = m(p.x_in, g);
          const bool uses_energy =
              (p.in.state == 1 && p.in.k == 1) || p.in.state == 3 || (p.in.state == 5 && p.in.L % 2 == 0);
          const bool uses_gradient = p.in.state == 4 || (p.in.state == 2 && p.in.k > 1);
          if (uses_energy) { EXPECT_NEAR(pathrun::control_energy(), E, 1e-10) << "pass " << passes.size() + 1; }
          if (uses_gradient) {
            const Vec f = read_grad(3);
            for (int i = 0; i < 9; ++i)
              EXPECT_NEAR(f[std::size_t(i)], -g[std::size_t(i)], 1e-9) << "pass " << passes.size() + 1;
          }
        },
        &path_after_pass2);
    if (hess) put_hessian(m, atoms);
    return run_model(
        jobdeck::deck(atoms, "path " + options + "\nscf\npath\n" + end + "\n", "geom=xal bohr noor nocm symm=0"), 3, m);
  }
  std::vector<Pass> passes;
  std::string path_after_pass2;  // job.path after the transition-mode step
};

TEST_F(PathJob, PassesFollowTheStateTable) {
  const Model m;
  const auto t = run_path("coor=cart", m);
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_GT(passes.size(), 10u);
  // The opening passes of the table.
  const int table[][3] = {{-1, 1, 0}, {1, 2, 1}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(passes[std::size_t(i)].in.state, table[i][0]) << "pass " << i + 1;
    EXPECT_EQ(passes[std::size_t(i)].out.state, table[i][1]) << "pass " << i + 1;
    EXPECT_EQ(passes[std::size_t(i)].goback, table[i][2] == 1) << "pass " << i + 1;
  }
  int accepted = 0;
  for (std::size_t i = 0; i + 1 < passes.size(); ++i) {
    const Pass& p = passes[i];
    SCOPED_TRACE("pass " + std::to_string(i + 1));
    EXPECT_FALSE(p.done);
    EXPECT_EQ(p.goback, p.out.L % 2 == 1 || (p.out.k == 1 && p.out.state == 2));
    if (p.in.state == 5 && p.in.L % 2 == 1) {
      // Only the counter moves.
      EXPECT_EQ(p.out.state, 5);
      EXPECT_EQ(p.out.L, p.in.L + 1);
      EXPECT_EQ(norm(minus(p.x_out, p.x_in)), 0.0);
    }
    if (p.out.k > p.in.k && p.in.state == 5) {
      // An accepted point: state 2 with the point counted.
      EXPECT_EQ(p.out.state, 2);
      EXPECT_EQ(p.out.L, 0);
      ++accepted;
    }
  }
  EXPECT_GT(accepted, 2);
  EXPECT_TRUE(passes.back().done);
  EXPECT_NE(out().find(" Steepest Descent step below threshold - SEARCH HALTED"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.path"));

  // Every evaluation at a new geometry: one for the start, then one per
  // geometry move.
  int moves = 0;
  for (const Pass& p : passes)
    if (norm(minus(p.x_out, p.x_in)) > 0.0) ++moves;
  EXPECT_EQ(int(geometries.size()), moves + 1);
  for (std::size_t i = 1; i < geometries.size(); ++i)
    EXPECT_GT(norm(minus(geometries[i], geometries[i - 1])), 1e-8) << "evaluation " << i;
  // An accepted point costs the step into it (the transition mode or
  // steepest descent) and at least two line-search energies.
  EXPECT_GE(int(geometries.size()), 1 + 3 * accepted);
}

TEST_F(PathJob, PathFileAfterTheTransitionModeStep) {
  const Model m;
  const auto t = run_path("coor=cart", m, true, true, "stop\njump");
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_GE(passes.size(), 2u);
  const std::string& b = path_after_pass2;
  const std::size_t n = 9, rec = 4 + 4 + 8 + 4 + 4 + 8 + 4 + 4 + 4 + 7 * 8 + 4 + 8 * (4 * n + n * n);
  ASSERT_EQ(b.size(), rec + 8);
  std::size_t at = 0;
  auto i4 = [&] {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    at += 4;
    return v;
  };
  auto r8 = [&] {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    at += 8;
    return v;
  };
  EXPECT_EQ(i4(), std::int32_t(rec));
  EXPECT_EQ(i4(), 1);     // point counter
  EXPECT_EQ(i4(), 9);     // 3N working coordinates
  EXPECT_EQ(r8(), 0.15);  // dmax
  EXPECT_EQ(i4(), 1);     // sign
  EXPECT_EQ(i4(), 20);    // iter
  EXPECT_EQ(r8(), 0.005); // dtol
  EXPECT_EQ(i4(), 2);     // print level
  EXPECT_EQ(i4(), 2);     // state
  EXPECT_EQ(i4(), 0);     // L
  for (int k = 0; k < 7; ++k) r8();
  EXPECT_EQ(i4(), 0);  // the parabola flag, false
  const Vec x0 = coords(kSaddle);
  Vec A(n), B(n), C(n), D(n);
  for (double& v : A) v = r8();
  for (double& v : B) v = r8();
  for (double& v : C) v = r8();
  for (double& v : D) v = r8();
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(A[i], x0[i], 1e-12);
    EXPECT_NEAR(B[i], x0[i], 1e-12);
  }
  // C is the reversed mode; D the eigenvalues, ascending, one negative.
  EXPECT_NEAR(norm(C), 1.0, 1e-12);
  EXPECT_LT(D[0], -1e-3);
  for (std::size_t i = 1; i < n; ++i) EXPECT_GE(D[i], D[i - 1]);
  EXPECT_GT(D[1], -1e-6);
  at += 8 * n * n;
  EXPECT_EQ(i4(), std::int32_t(rec));
  // The step went along -C.
  const Vec d = minus(passes[1].x_out, x0);
  EXPECT_NEAR(norm(d), 0.15, 1e-10);
  EXPECT_NEAR(cosine(d, C), -1.0, 1e-10);
}

TEST_F(PathJob, BranchesFromTheSaddle) {
  const Model m;
  const Vec x0 = coords(kSaddle);
  const Vec H = m.hessian(x0);
  // The mass-weighted gradient of the bend (mostly the hydrogen's) is
  // smaller: a smaller dtol lets the search go as far down.
  const struct {
    const char* mode;
    bool mwgt;
    const char* dtol;
  } modes[] = {{"cart", false, "0.005"}, {"mwgt", true, "0.002"}};
  for (const auto& md : modes) {
    SCOPED_TRACE(md.mode);
    // The lowest mode of the (mass-weighted) projected Hessian, with the
    // masses of job.coord.
    jobdeck::fresh_job(dir);
    ASSERT_EQ(run_model(jobdeck::deck(kSaddle, ""), 3, m).status, 0);
    const Vec masses = pathrun::coord_masses(3);
    Vec Hw = H;
    if (md.mwgt)
      for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i)
          Hw[std::size_t(j * 9 + i)] /= std::sqrt(masses[std::size_t(i / 3)] * masses[std::size_t(j / 3)]);
    const Vec e = lowest_mode(Hw, 9, rigid_motions(x0, md.mwgt ? masses : Vec{1, 1, 1}, md.mwgt));
    double end_bend[2] = {0, 0};
    Vec first[2];
    for (int s = 0; s < 2; ++s) {
      const int sign = s == 0 ? 1 : -1;
      jobdeck::fresh_job(dir);
      const std::string opts = std::string("coor=") + md.mode + " dtol=" + md.dtol + " sign=" + std::to_string(sign);
      const auto t = run_path(opts, m);
      ASSERT_EQ(t.status, 0) << out();
      // Pass 2 moves dmax along the mode (mass-weighted: the weighted step).
      ASSERT_GT(passes.size(), 2u);
      Vec d = minus(passes[1].x_out, passes[1].x_in);
      if (md.mwgt)
        for (std::size_t i = 0; i < 9; ++i) d[i] *= std::sqrt(masses[i / 3]);
      EXPECT_NEAR(norm(d), 0.15, 1e-9);
      EXPECT_NEAR(std::abs(cosine(d, e)), 1.0, 1e-9);
      first[s] = d;
      // Accepted energies fall; the search halts on the gradient.
      const Vec E = pathrun::point_energies(out());
      ASSERT_GT(E.size(), 3u);
      for (std::size_t k = 1; k < E.size(); ++k) EXPECT_LT(E[k], E[k - 1]) << "point " << k + 1;
      EXPECT_TRUE(passes.back().done);
      EXPECT_NE(out().find("SEARCH HALTED"), std::string::npos);
      EXPECT_FALSE(std::filesystem::exists(dir / "job.path"));
      end_bend[s] = bend(jobdeck::read_coord(3));
      // The printed distances: Cartesian, in bohr, from the start.
      Vec dist;
      for (const auto& row : jobdeck::fields_after(out(), "  Distance from Origin of Search: "))
        dist.push_back(std::stod(row.at(0)));
      std::size_t k = 0;
      for (const Pass& p : passes)
        if (p.out.k > p.in.k && p.in.state == 5 && k + 1 < dist.size()) {
          EXPECT_NEAR(dist[++k], norm(minus(p.x_out, x0)), 1e-6) << "point " << k + 1;
        }
      EXPECT_GT(k, 1u);
      EXPECT_EQ(dist[0], 0.0);
    }
    EXPECT_NEAR(cosine(first[0], first[1]), -1.0, 1e-10);
    // One branch in each minimum (60 and 120 degrees).
    EXPECT_NEAR(std::min(end_bend[0], end_bend[1]), 60.0, 3.0);
    EXPECT_NEAR(std::max(end_bend[0], end_bend[1]), 120.0, 3.0);
  }
}

TEST_F(PathJob, StepLimitKeepsThePathFile) {
  const Model m;
  const auto t = run_path("coor=cart dmax=0.02 dtol=0.0001", m);
  const std::string box = " **  MAXIMUM REACTION PATH STEPS REACHED  **";
  EXPECT_NE(out().find(box), std::string::npos) << out();
  EXPECT_NE(log().find(box), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "job.path"));
  ASSERT_FALSE(passes.empty());
  EXPECT_TRUE(passes.back().done);
  EXPECT_EQ(passes.back().out.k, 21);
  EXPECT_EQ(t.status, 2);
}

TEST_F(PathJob, LineSearchWithoutEndStops) {
  // Steps of dmax 1e-4 (the trial steps past the first grow by one
  // trial length each) do not reach the line's minimum: the search stops
  // after 30 trial energies, says why on output, log and standard error,
  // removes .path and the job ends with status 2.
  const Model m;
  const auto t = run_path("coor=cart dmax=0.0001 dtol=0.000001", m);
  const std::string why = "trial energies - SEARCH HALTED: steps of dmax 0.0001 are too short for this path (a "
                          "larger dmax takes it)";
  for (const std::string& text : {out(), log(), err}) EXPECT_NE(text.find(why), std::string::npos) << text;
  EXPECT_NE(out().find("did not end after its 30 trial energies"), std::string::npos);
  EXPECT_EQ(t.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.path"));
  ASSERT_FALSE(passes.empty());
  EXPECT_TRUE(passes.back().done);
  int trials = 0;
  for (const Pass& p : passes) trials = std::max(trials, p.out.state == 5 ? p.out.L / 2 + 1 : 0);
  EXPECT_EQ(trials, 30);
}

TEST_F(PathJob, Refused) {
  Model two;  // a maximum along the first bond too
  two.kb1 = -0.3;
  Model none;  // the bend's minimum
  none.b = -0.05;
  const struct {
    const char* what;
    Model m;
    const char* options;
    bool hessian;
    const char* error;
    const char* message;
  } cases[] = {
      {"two negative eigenvalues", two, "coor=cart", true, "** Error no. 3 in REACTION PATH module **",
       "Starting Geometry Does NOT Correspond to TS"},
      {"no negative eigenvalue", none, "coor=mwgt", true, "** Error no. 3 in REACTION PATH module **",
       "Starting Geometry Does NOT Correspond to TS"},
      {"no Hessian", Model{}, "coor=cart", false, "** Error no. 2 in REACTION PATH module **",
       "No Hessian Matrix Available at Start of Path"},
      {"no z-matrix", Model{}, "coor=zmat", true, "** Error no. 1 in REACTION PATH module **",
       "Z-Matrix Path Requested but there is NO Z Matrix!!"},
      // Values refused at the card (an endless line search, NaN in .coord,
      // asterisks in the $path line before).
      {"no step", Model{}, "coor=cart dmax=0", true, "** Error no. 1 in REACTION PATH module **",
       "Card path, option dmax: 0 is outside the accepted range 1e-06 to 99.999999 (a step length the $path "
       "line holds)"},
      {"a step below the $path line's decimals", Model{}, "coor=cart dmax=1e-7", true,
       "** Error no. 1 in REACTION PATH module **", "Card path, option dmax: 1e-07 is outside the accepted range"},
      {"a negative step", Model{}, "coor=cart dmax=-0.1", true, "** Error no. 1 in REACTION PATH module **",
       "Card path, option dmax: -0.1 is outside"},
      {"a sign of 2", Model{}, "coor=cart sign=2", true, "** Error no. 1 in REACTION PATH module **",
       "Card path, option sign: 2 is not 1 or -1 (the direction along the transition mode)"},
      {"a sign of 0", Model{}, "coor=cart sign=0", true, "** Error no. 1 in REACTION PATH module **",
       "Card path, option sign: 0 is not 1 or -1"},
      {"a step length without its value", Model{}, "coor=cart dmax", true, "** Error no. 1 in readop1 **",
       "Card path, option dmax: no value given (dmax=value)"},
      {"a gradient tolerance beyond the $path line", Model{}, "coor=cart dtol=1e308", true,
       "** Error no. 1 in REACTION PATH module **",
       "Card path, option dtol: 1e+308 is outside the accepted range -9.999999 to 99.999999 (the field of the "
       "$path line)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    jobdeck::fresh_job(dir);
    const auto t = run_path(c.options, c.m, false, c.hessian);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find(c.error), std::string::npos) << out();
    EXPECT_NE(out().find(c.message), std::string::npos);
  }
  // A path file of an earlier job (stopped inside its loop): the new
  // loop's card refuses it, the file kept; one of another system (four
  // atoms meet the file of three) does not belong to the search either.
  jobdeck::fresh_job(dir);
  {
    auto t = run_path("coor=cart", Model{}, false, true, "stop\njump");
    ASSERT_TRUE(std::filesystem::exists(dir / "job.path")) << out();
    const std::string before = drvtest::slurp(dir / "job.path");
    xaltest::reset_program_state();
    xal::reset_module_table();
    t = run_path("coor=cart", Model{}, false, true);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(out().find("** Error no. 6 in REACTION PATH module **"), std::string::npos) << out();
    EXPECT_NE(out().find("The path file job.path is left from an earlier search (a job stopped inside it or at its "
                         "step limit): delete it to start the search anew"),
              std::string::npos);
    EXPECT_EQ(drvtest::slurp(dir / "job.path"), before);
  }
  jobdeck::fresh_job(dir);
  auto t = run_path("coor=cart", Model{}, false, true, "stop\njump");
  ASSERT_TRUE(std::filesystem::exists(dir / "job.path")) << out();
  xaltest::reset_program_state();
  xal::reset_module_table();
  std::vector<Atom> four = kSaddle;
  four.push_back({"O", 2.3, 0.1, 2.2});
  t = run_model(jobdeck::deck(four, "path coor=cart\nscf\npath\njump\n", "geom=xal bohr noor nocm symm=0"), 4,
                [](const Vec& x, Vec& g) {
                  g.assign(x.size(), 0.0);
                  return 0.0;
                });
  // (The reader's own refusal of another system's file: test_pathkern.cpp.)
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("** Error no. 6 in REACTION PATH module **"), std::string::npos) << out();
  EXPECT_NE(out().find("The path file job.path is left from an earlier search"), std::string::npos);
  EXPECT_NE(out().find("delete it to start the search anew"), std::string::npos);
}

}  // namespace

namespace {

// The search in the variables of a z-matrix: the body rebuilds .coord from
// the .zmat that each moving pass writes. The coupling bends the path (on
// a straight one the gradient projector step is 0 and the parabola's
// minimum is lost in the 10 decimals of $energy).
TEST_F(PathJob, ZmatrixVariables) {
  Model m;
  m.kc = 0.05;
  const std::string zmat = "c\nf 1 r1\nh 1 r2 2 a\nvariables\nr1 1.0583544\nr2 1.0583544\na 90.0\n";
  const std::string head = "titl z-matrix path\ngeom=zmat\n" + zmat + "basis=sto-3g\n";
  // The geometry the z-matrix gives, for the Hessian of the start.
  auto t = run_model(head + "stop\n", 3, [&](const Vec& x, Vec& g) { return m(x, g); });
  ASSERT_EQ(t.status, 0) << out();
  // The model's centre is atom 2: the z-matrix puts C first.
  auto model = [&](const Vec& x, Vec& g) {
    const Vec y = {x[3], x[4], x[5], x[0], x[1], x[2], x[6], x[7], x[8]};
    Vec gy;
    const double E = m(y, gy);
    g = {gy[3], gy[4], gy[5], gy[0], gy[1], gy[2], gy[6], gy[7], gy[8]};
    return E;
  };
  const Vec x0 = jobdeck::read_coord(3);
  Vec H(81), gp, gm;
  for (int j = 0; j < 9; ++j) {
    Vec xp = x0, xm = x0;
    xp[std::size_t(j)] += 1e-5;
    xm[std::size_t(j)] -= 1e-5;
    model(xp, gp);
    model(xm, gm);
    for (int i = 0; i < 9; ++i) H[std::size_t(j * 9 + i)] = (gp[std::size_t(i)] - gm[std::size_t(i)]) / 2e-5;
  }
  xal::WrHESS("job.hess", 8, 0, 9, H.data());
  xaltest::reset_program_state();
  xal::reset_module_table();
  pathrun::record_passes(3, passes);
  t = run_model(head + "path coor=zmat\ngeom=zmat\nscf\npath\njump\nstop\n", 3, model);
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_NE(out().find("** REACTION PATH SEARCH IN Z-MATRIX COORDINATES **"), std::string::npos);
  EXPECT_NE(out().find("Z-matrix units"), std::string::npos);
  const Vec E = pathrun::point_energies(out());
  ASSERT_GT(E.size(), 2u);
  for (std::size_t k = 1; k < E.size(); ++k) EXPECT_LT(E[k], E[k - 1]) << "point " << k + 1;
  EXPECT_TRUE(passes.back().done);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.path"));
  // Down the bend into one of the minima; the bonds stay.
  const Vec x = jobdeck::read_coord(3);
  const double a = intctest::angle(x.data(), 2, 1, 3) * 180.0 / kPi;
  EXPECT_NEAR(std::min(std::abs(a - 60.0), std::abs(a - 120.0)), 0.0, 3.0) << a;
  EXPECT_NEAR(intctest::dist(x.data(), 1, 3), 2.0, 1e-2);
}

}  // namespace
