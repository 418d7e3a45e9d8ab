// Whole optimisations on model surfaces (the "scf " card replaced by a
// model of bond lengths and angles with a known minimum or saddle).
//   OptJob.MinimumInEachCoordinateSystem  delocalised (default), Cartesian
//       and z-matrix coordinates reach the model's minimum; the files of a
//       converged run
//   OptJob.HessianOfAnotherMoleculeIsPassedOver  an earlier job's job.hess
//       of another dimension: the warning and the steps of a run without it
//   OptJob.TransitionState   "type=ts" with the exact Hessian in job.hess
//       reaches the saddle with one negative eigenvalue; a mode to follow
//       beyond the step's Hessian modes is refused
//   OptJob.CycleLimit   the box, the deck going on and status 2, in
//       Cartesian and in z-matrix coordinates; the log's last geometry
//       not headed as converged
//   OptJob.RerunOfTheDeckAfterAStop  a job stopped inside its
//       optimisation, then the same deck again (its geometry card writes
//       the start again): the warning, every later evaluation at the
//       geometry of the run without a stop, bit for bit; a checkpoint of
//       another z-matrix refused
//   OptJob.CheckpointOfAnotherOptimizationIsNotContinued  an earlier
//       job's checkpoint of other coordinates, search type or options: not
//       used (the line says why), the run that of a fresh folder
//   OptJob.BendGoingLinear   a bend of the internal coordinates reaching
//       180 degrees in the back-transformation: Cartesians from there on
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/linalg.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/resultsec.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/jobs/tests/optjob.h"

namespace {

using optjob::Atom;
using optjob::Vec;

constexpr double kR0 = 1.8, kA0 = 1.85;  // bohr, radians

// Water-like triatomic: two harmonic bonds from atom 1 and the angle between them.
double triatomic(const Vec& x, Vec& g) {
  const double r2 = optjob::dist(x, 1, 2), r3 = optjob::dist(x, 1, 3), a = optjob::angle(x, 2, 1, 3);
  optjob::dist(x, 1, 2, &g, 0.5 * (r2 - kR0));
  optjob::dist(x, 1, 3, &g, 0.5 * (r3 - kR0));
  optjob::angle(x, 2, 1, 3, &g, 0.2 * (a - kA0));
  return 0.25 * (r2 - kR0) * (r2 - kR0) + 0.25 * (r3 - kR0) * (r3 - kR0) + 0.1 * (a - kA0) * (a - kA0);
}

const std::vector<Atom> kStart = {{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 1.5, 1.1}, {"H", 0.0, -1.3, 1.2}};

// The same triatomic with a double well in the bond asymmetry s = r2 - r3:
// a saddle at s = 0 (both bonds kR0, the angle kA0) between minima at
// s = +-0.3; along s the curvature is -4 A b^2 = -0.18.
double saddle(const Vec& x, Vec& g) {
  const double r2 = optjob::dist(x, 1, 2), r3 = optjob::dist(x, 1, 3), a = optjob::angle(x, 2, 1, 3);
  const double s = r2 - r3, t = r2 + r3 - 2 * kR0, A = 0.5, b2 = 0.09;
  const double ds = 4 * A * (s * s - b2) * s;  // dV/ds
  optjob::dist(x, 1, 2, &g, ds + 0.5 * t);
  optjob::dist(x, 1, 3, &g, -ds + 0.5 * t);
  optjob::angle(x, 2, 1, 3, &g, 0.2 * (a - kA0));
  return A * (s * s - b2) * (s * s - b2) + 0.25 * t * t + 0.1 * (a - kA0) * (a - kA0);
}

class OptJob : public optjob::ModelRun {
 protected:
  // A fresh program and job folder (its scratch folder kept) for a run.
  void fresh(const optjob::Model& m) {
    xaltest::reset_program_state();
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename() != "scr") std::filesystem::remove_all(e.path());
    model = m;
    geometries.clear();
    energies.clear();
    exact_hessian = false;
    write_grad = true;
    after_pass = nullptr;
  }
  void expect_minimum(const Vec& x, double tol) {
    EXPECT_NEAR(optjob::dist(x, 1, 2), kR0, tol);
    EXPECT_NEAR(optjob::dist(x, 1, 3), kR0, tol);
    EXPECT_NEAR(optjob::angle(x, 2, 1, 3), kA0, tol);
  }
};
const char* kTight = " gtol=1e-6 dtol=1e-6 etol=1e-8";

TEST_F(OptJob, MinimumInEachCoordinateSystem) {
  const struct {
    const char* what;
    const char* card;
  } cases[] = {{"delocalised", "opti"}, {"cartesian", "opti coor=cart"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(triatomic);
    const auto t = run_model(optjob::deck(kStart, std::string(c.card) + kTight + "\nscf\njump\n",
                                          "geom=xal bohr symm=0"), 3);
    ASSERT_EQ(t.status, 0) << out();
    expect_minimum(geometries.back(), 1e-5);
    // A converged run: its files gone, the updated Hessian kept.
    EXPECT_FALSE(std::filesystem::exists(dir / "job.opt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "job.optchk"));
    EXPECT_EQ(file("job.hess").substr(0, 21), "$hessian approximate\n");
    EXPECT_NE(file("job.control").find("$hessqual     -1"), std::string::npos);
    int lines = 0;
    for (auto p = log().find(" ** Cycle "); p != std::string::npos; p = log().find(" ** Cycle ", p + 1)) ++lines;
    EXPECT_EQ(lines, int(energies.size())) << "one cycle line per pass after the set-up";
  }
  // Z-matrix variables: the loop starts with the z-matrix card that reads
  // the .zmat the optimizer writes.
  fresh(triatomic);
  const std::string deck =
      "titl optimizer test\ngeom=zmat\no\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.85\nr2 0.99\na 101.\n"
      "basis=sto-3g\nopti coor=zmat" + std::string(kTight) + "\ngeom=zmat\nscf\njump\nstop\n";
  const auto t = run_model(deck, 3);
  ASSERT_EQ(t.status, 0) << out();
  expect_minimum(geometries.back(), 1e-5);
  EXPECT_NE(out().find("** GEOMETRY OPTIMIZATION IN Z-MATRIX COORDINATES **"), std::string::npos);
}

TEST_F(OptJob, HessianOfAnotherMoleculeIsPassedOver) {
  // An earlier job's job.hess of a diatomic beside the deck, no hess= on
  // the card: the warning, and the run of the deck without the file, step
  // for step (before, fatal 42 on its dimension).
  fresh(triatomic);
  const std::string deck = optjob::deck(kStart, std::string("opti") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0");
  ASSERT_EQ(run_model(deck, 3).status, 0) << out();
  const auto alone = geometries;
  fresh(triatomic);
  const double H[36] = {0.5, 0, 0, -0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        -0.5, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  xal::WrHESS("job.hess", 8, 0, 6, H);
  const auto t = run_model(deck, 3);
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_NE(out().find(" WARNING - Hessian file job.hess (dimension 6) is not of this molecule (dimension 9): not "
                       "used (the optimization starts from its default Hessian)"),
            std::string::npos)
      << out();
  EXPECT_EQ(geometries, alone);
  expect_minimum(geometries.back(), 1e-5);
}

TEST_F(OptJob, TransitionState) {
  // The saddle from an asymmetric start, the exact Hessian read every pass.
  fresh(saddle);
  exact_hessian = true;
  const std::vector<Atom> start = {{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 1.45, 1.0}, {"H", 0.0, -1.35, 1.05}};
  const auto t = run_model(optjob::deck(start, std::string("opti type=ts upda=none") + kTight + "\nscf\njump\n",
                                        "geom=xal bohr symm=0"), 3);
  ASSERT_EQ(t.status, 0) << out();
  expect_minimum(geometries.back(), 1e-5);
  // One negative eigenvalue of the Hessian at the saddle.
  Vec g(9, 0.0);
  const Vec H = optjob::model_hessian(saddle, geometries.back());
  int neg = 0;
  std::vector<double> A = H, w(9), work(81);
  int info = 0;
  xal::eigsym(A.data(), 9, work.data(), nullptr, w.data(), info);
  for (double e : w) neg += e < -1e-6;
  EXPECT_EQ(neg, 1);
  EXPECT_NE(out().find("   Searching for a Transition State"), std::string::npos);
  EXPECT_NE(file("job.control").find("$hessqual      1"), std::string::npos);
}

TEST_F(OptJob, ModeBeyondTheHessianModesIsRefused) {
  // Three delocalised coordinates, mode 4 asked for (the card allows up to
  // the 9 coordinates of the atoms): refused at the first step.
  fresh(saddle);
  exact_hessian = true;
  const std::vector<Atom> start = {{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 1.45, 1.0}, {"H", 0.0, -1.35, 1.05}};
  const auto t = run_model(optjob::deck(start, "opti type=ts mode=4 upda=none\nscf\njump\n", "geom=xal bohr symm=0"), 3);
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(xal::getchtrim("errm2"), " Card opti, option mode: 4 is not one of the 3 Hessian modes the step works on");
}

TEST_F(OptJob, CycleLimit) {
  // Two cycles are not enough: the box on output and log, the cards after
  // the loop run, the job ends with status 2; the files of the
  // optimisation stay for a later loop.
  fresh(triatomic);
  const auto t = run_model(optjob::deck(kStart, "opti optc=2\nscf\njump\ntext after the loop\n",
                                        "geom=xal bohr symm=0"), 3);
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(t.text, " JOB FINISHED");
  const std::string box = "\n\n *******************************************\n"
                          " **  MAXIMUM OPTIMIZATION CYCLES REACHED  **\n"
                          " *******************************************\n";
  EXPECT_NE(out().find(box), std::string::npos);
  EXPECT_NE(log().find(box), std::string::npos);
  EXPECT_NE(out().find("after the loop"), std::string::npos);
  EXPECT_EQ(energies.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(dir / "job.opt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "job.optchk"));
  // The geometry of the log's summary is the next one, not a converged one.
  EXPECT_EQ(log().find("CONVERGED GEOMETRY"), std::string::npos);
  EXPECT_NE(log().find("                      GEOMETRY AT THE CYCLE LIMIT\n"), std::string::npos) << log();
  // The limit counts the cycles of one run of the loop: the deck again
  // continues from the checkpoint with two cycles more, and stops again; a
  // second loop in the deck after a limit runs as many cycles as its card
  // gives.
  fresh(triatomic);
  const std::string limited =
      optjob::deck(kStart, std::string("opti optc=2") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0");
  auto cycles = [&] {
    std::vector<int> c;
    const std::string o = out(), key = "Optimization Cycle:";
    for (std::size_t at = o.find(key); at != std::string::npos; at = o.find(key, at + 1))
      c.push_back(std::stoi(o.substr(at + key.size(), 4)));
    return c;
  };
  for (int run = 0; run < 2; ++run) {
    if (run > 0) xaltest::reset_program_state();
    EXPECT_EQ(run_model(limited, 3).status, 2) << run;
    EXPECT_NE(out().find(box), std::string::npos) << run;
    EXPECT_EQ(cycles(), (std::vector<int>{2 * run + 1, 2 * run + 2})) << run;
  }
  fresh(triatomic);
  const std::string two = std::string("opti optc=2") + kTight + "\nscf\njump\nopti optc=1" + kTight + "\nscf\njump\n";
  EXPECT_EQ(run_model(optjob::deck(kStart, two, "geom=xal bohr symm=0"), 3).status, 2);
  EXPECT_NE(out().find(box), out().rfind(box)) << "a box for each loop";
  EXPECT_EQ(cycles(), (std::vector<int>{1, 2, 3}));
  // In z-matrix coordinates too: the step goes to .zmat, .coord keeps the
  // last geometry of the loop for the job summary and the cards after it.
  fresh(triatomic);
  const std::string zdeck =
      "titl optimizer test\ngeom=zmat\no\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.85\nr2 0.99\na 101.\n"
      "basis=sto-3g\nopti coor=zmat optc=2\ngeom=zmat\nscf\njump\ntext after the loop\nstop\n";
  const auto tz = run_model(zdeck, 3);
  EXPECT_EQ(tz.status, 2) << out();
  EXPECT_NE(out().find(box), std::string::npos);
  EXPECT_NE(out().find("after the loop"), std::string::npos);
  EXPECT_EQ(energies.size(), 2u);
  ASSERT_TRUE(std::filesystem::exists(dir / "job.coord"));
  EXPECT_EQ(optjob::read_coord(3), geometries.back());
}

TEST_F(OptJob, LoopWithoutForces) {
  // No forces after the first pass: the restart warning on pass 2, a stop
  // naming the file on pass 3 (the second pass in a row without one).
  fresh(triatomic);
  write_grad = false;
  const auto t = run_model(optjob::deck(kStart, "opti\nscf\njump\n", "geom=xal bohr symm=0"), 3);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(out().find("**WARNING** Gradient file NOT found - Assuming Job is a restart"), std::string::npos);
  EXPECT_EQ(energies.size(), 2u);
  EXPECT_EQ(xal::getchtrim("errm2"),
            " No gradient file job.grad on a second pass in a row: the loop computes no forces");
}

TEST_F(OptJob, FailingBackTransformations) {
  // The z-matrix back-transformation of a molecule without symmetry fails:
  // Cartesians from then on, unless internal coordinates were asked for.
  struct Case {
    const char* card;
    int status;
  };
  for (const Case& c : {Case{"opti back=none", 0}, Case{"opti coor=int back=none", 9}}) {
    SCOPED_TRACE(c.card);
    fresh(triatomic);
    xal::optimize_services().GetCARTZ = [](int, int, const double*, double*, xal::primint&, const double*, int,
                                           double*, const xal::zmatmap&, double*, std::int64_t, double*,
                                           int& ierr) { ierr = -1; };
    const auto t = run_model(optjob::deck(kStart, std::string(c.card) + kTight + "\nscf\njump\n",
                                          "geom=xal bohr symm=0"), 3);
    EXPECT_EQ(t.status, c.status) << out();
    if (c.status == 0) {
      EXPECT_NE(out().find("**WARNING** Problems with Internal Coordinates\n  Switching to Cartesian Coordinates\n"),
                std::string::npos);
      EXPECT_NE(out().find("** GEOMETRY OPTIMIZATION IN CARTESIAN COORDINATES **"), std::string::npos);
      expect_minimum(geometries.back(), 1e-5);
    } else {
      EXPECT_NE(out().find("\n  ***ERROR*** Problems with Internal Coordinates\n              Terminating Optimization\n"),
                std::string::npos);
    }
  }
  // The z-matrix transformation fails: the stop.
  fresh(triatomic);
  xal::optimize_services().GetZINT = [](int, int, int, int, int, int&, std::span<const std::string>, double*,
                                        const int*, const int*, int, const double*, const double*, const double*,
                                        double*, double*, double*, double*, double*, std::int64_t, double*,
                                        int& ierr) { ierr = -1; };
  const std::string deck =
      "titl optimizer test\ngeom=zmat\no\nh 1 r\nh 1 r 2 a\nvariables\nr=0.96\na=104.\n\nbasis=sto-3g\nopti coor=zmat\n"
      "geom=zmat\nscf\njump\nstop\n";
  EXPECT_EQ(run_model(deck, 3).status, 9) << out() << xal::getchtrim("errm2");
  EXPECT_NE(out().find("***ERROR*** Problems with Internal Coordinates"), std::string::npos);
}

TEST_F(OptJob, BendGoingLinear) {
  // A bent start whose minimum is linear, the exact Hessian every pass: near
  // convergence the bend of the delocalised coordinates reaches 180 degrees
  // inside the back-transformation. The optimisation goes on in Cartesians (with the
  // failing coordinate named) and reaches the straight chain; with internal
  // coordinates asked for, the stop with its message.
  auto linear = [](const Vec& x, Vec& g) {
    const double r2 = optjob::dist(x, 1, 2), r3 = optjob::dist(x, 1, 3), a = optjob::angle(x, 2, 1, 3);
    optjob::dist(x, 1, 2, &g, 0.5 * (r2 - kR0));
    optjob::dist(x, 1, 3, &g, 0.5 * (r3 - kR0));
    optjob::angle(x, 2, 1, 3, &g, -0.1 * std::sin(a));
    return 0.25 * (r2 - kR0) * (r2 - kR0) + 0.25 * (r3 - kR0) * (r3 - kR0) + 0.1 * (1.0 + std::cos(a));
  };
  const double t0 = 160.0 / 180.0 * 3.14159265358979323846;
  const std::vector<Atom> start = {{"N", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, -1.75},
                                   {"C", 0.0, 1.85 * std::sin(t0), -1.85 * std::cos(t0)}};
  const std::string failed = "\n  ***ERROR*** B-Matrix Construction  Internal Coordinate   3\n"
                             "     Bending coordinate is virtually Linear\n"
                             "     Internal Coordinate   3 became Ill-Conditioned\n";
  struct Case {
    const char* card;
    int status;
  };
  for (const Case& c : {Case{"opti upda=none", 0}, Case{"opti coor=int upda=none", 9}}) {
    SCOPED_TRACE(c.card);
    fresh(linear);
    exact_hessian = true;
    const auto t = run_model(optjob::deck(start, std::string(c.card) + kTight + "\nscf\njump\n",
                                          "geom=xal bohr symm=0"), 3);
    EXPECT_EQ(t.status, c.status) << out();
    EXPECT_NE(out().find(failed), std::string::npos) << out();
    if (c.status == 0) {
      EXPECT_NE(out().find("**WARNING** Problems with Internal Coordinates\n  Switching to Cartesian Coordinates\n"),
                std::string::npos);
      const Vec& x = geometries.back();
      EXPECT_NEAR(optjob::dist(x, 1, 2), kR0, 1e-5);
      EXPECT_NEAR(optjob::dist(x, 1, 3), kR0, 1e-5);
      EXPECT_GT(optjob::angle(x, 2, 1, 3), 3.14);
    } else {
      EXPECT_NE(out().find("\n  ***ERROR*** Problems with Internal Coordinates\n              Terminating Optimization\n"),
                std::string::npos);
    }
  }
}

TEST_F(OptJob, RestartContinuesBitForBit) {
  const std::string loop = std::string("opti") + kTight + "\nscf\njump\n";
  fresh(triatomic);
  ASSERT_EQ(run_model(optjob::deck(kStart, loop, "geom=xal bohr symm=0"), 3).status, 0);
  const std::vector<Vec> whole = geometries;
  ASSERT_GT(whole.size(), 4u);
  // The loop stopped after its third pass (the cycle limit), then a second
  // loop continues from the checkpoint: its first pass finds no forces.
  fresh(triatomic);
  const std::string twice = std::string("opti optc=3") + kTight + "\nscf\njump\n" + loop;
  EXPECT_EQ(run_model(optjob::deck(kStart, twice, "geom=xal bohr symm=0"), 3).status, 2);
  EXPECT_NE(out().find("MAXIMUM OPTIMIZATION CYCLES REACHED"), std::string::npos);
  EXPECT_NE(out().find("**WARNING** Gradient file NOT found - Assuming Job is a restart"), std::string::npos);
  ASSERT_EQ(geometries.size(), whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(geometries[k], whole[k]) << "evaluation " << k + 1;
}

TEST_F(OptJob, RerunOfTheDeckAfterAStop) {
  const std::string zmat =
      "titl optimizer test\ngeom=zmat\no\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.85\nr2 0.99\na 101.\nbasis=sto-3g\n";
  struct Case {
    const char* what;
    std::string deck, stopped;  // the deck, and the same deck stopping at its cycle limit
  };
  const Case cases[] = {
      {"delocalised", optjob::deck(kStart, std::string("opti") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0"),
       optjob::deck(kStart, std::string("opti optc=2") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0")},
      {"Cartesian", optjob::deck(kStart, std::string("opti coor=cart") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0"),
       optjob::deck(kStart, std::string("opti coor=cart optc=2") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0")},
      {"z-matrix", zmat + "opti coor=zmat" + kTight + "\ngeom=zmat\nscf\njump\nstop\n",
       zmat + "opti coor=zmat optc=2" + kTight + "\ngeom=zmat\nscf\njump\nstop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(triatomic);
    ASSERT_EQ(run_model(c.deck, 3).status, 0) << out();
    const std::vector<Vec> whole = geometries;
    ASSERT_GT(whole.size(), 3u);
    fresh(triatomic);
    ASSERT_EQ(run_model(c.stopped, 3).status, 2) << out();
    ASSERT_EQ(geometries.size(), 2u);
    // The deck again: the optimisation goes on from its checkpoint, the
    // geometry card's start geometry is not taken for the fourth one.
    xaltest::reset_program_state();
    geometries.clear();
    ASSERT_EQ(run_model(c.deck, 3).status, 0) << out();
    const std::string file = std::string(c.what) == "z-matrix" ? "job.zmat" : "job.coord";
    EXPECT_NE(out().find("**WARNING** The geometry in " + file +
                         " is not the one the checkpoint job.optchk holds for optimization cycle 3\n"
                         "  The optimization goes on from the checkpoint's geometry (delete job.optchk to start "
                         "anew from " + file + ")"),
              std::string::npos)
        << out();
    ASSERT_EQ(geometries.size() + 2, whole.size());
    for (std::size_t k = 0; k < geometries.size(); ++k)
      EXPECT_EQ(geometries[k], whole[k + 2]) << "evaluation " << k + 3;
  }
  // The checkpoint of another z-matrix (its variables named otherwise).
  xaltest::reset_program_state();
  fresh(triatomic);
  ASSERT_EQ(run_model(cases[2].stopped, 3).status, 2) << out();
  const std::string before = drvtest::slurp(dir / "job.optchk");
  xaltest::reset_program_state();
  std::string other = cases[2].deck;
  for (const auto& [from, to] : {std::pair{"r1", "s1"}, {"r2", "s2"}})
    for (std::size_t at = other.find(from); at != std::string::npos; at = other.find(from, at)) other.replace(at, 2, to);
  EXPECT_EQ(run_model(other, 3).status, 1);
  EXPECT_EQ(xal::getchtrim("errm2"),
            " The checkpoint job.optchk names z-matrix parameter 1 \"r1\", job.zmat another; delete it to start anew");
  EXPECT_EQ(drvtest::slurp(dir / "job.optchk"), before);
}

TEST_F(OptJob, CheckpointOfAnotherOptimizationIsNotContinued) {
  // A job stopped after the first pass of an optimisation; then a plain
  // "opti" in that folder: the checkpoint is another optimisation's, the
  // line says why, and every evaluation is the fresh folder's, bit for bit.
  const std::string plain = std::string("opti") + kTight + "\nscf\njump\n";
  fresh(triatomic);
  ASSERT_EQ(run_model(optjob::deck(kStart, plain, "geom=xal bohr symm=0"), 3).status, 0) << out();
  const std::vector<Vec> whole = geometries;
  ASSERT_GT(whole.size(), 3u);
  const struct {
    const char* options;  // after the tight tolerances, which they may replace
    const char* why;
  } cases[] = {
      {"coor=cart", "coordinates Cartesian, this job's card delocalised internal"},
      {"type=ts", "a search for a transition state, this job's card for a minimum"},
      {"gtol=0.1 dtol=0.1 etol=0.1", "the option $gtol 0.1"},
      {"dmax=0.001", "the option $stepsize 0.001"},
      {"upda=powell", "the option $update 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    fresh(triatomic);
    ASSERT_EQ(run_model(optjob::deck(kStart, std::string("opti") + kTight + " " + c.options + "\nscf\nstop\njump\n",
                                     "geom=xal bohr symm=0"), 3).status, 0) << out();
    ASSERT_TRUE(std::filesystem::exists(dir / "job.optchk"));
    xaltest::reset_program_state();
    geometries.clear();
    ASSERT_EQ(run_model(optjob::deck(kStart, plain, "geom=xal bohr symm=0"), 3).status, 0) << out();
    const std::string line = "**WARNING** The checkpoint job.optchk is of another optimization (" + std::string(c.why);
    EXPECT_NE(out().find(line), std::string::npos) << out();
    EXPECT_NE(log().find(line), std::string::npos);
    EXPECT_NE(out().find("): not used, the optimization starts anew\n"), std::string::npos);
    ASSERT_EQ(geometries.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(geometries[k], whole[k]) << "evaluation " << k + 1;
  }
}

TEST_F(OptJob, RelaxedScanKeepsItsConstraint) {
  // A scan record of the bond 1-2 and a scan file this job wrote: the
  // optimisation holds the bond at its starting value over every pass (the
  // checkpoint keeps the constraint). A scan file of an earlier job (no
  // scan card of this one wrote it) is passed over, said on output and log.
  for (const bool this_job : {true, false}) {
    SCOPED_TRACE(this_job ? "this job's scan" : "an earlier job's scan file");
    fresh(triatomic);
    auto& m = xal::module_table();
    bool written = false;
    m.optcard = [&written, this_job](int inp, int ncycle, int nreal) {
      if (!written) {
        xal::io::OpenSpec spec;
        spec.status = xal::io::Status::Old;
        ASSERT_EQ(xal::io::open(47, "job.control", spec), 0);
        xal::WrSCAN(47, false, "stre", 1, 2, 0, 0, 1.0, 1.2, 0.1);
        xal::io::close(47);
        if (this_job) {
          xal::CkptOut rec;
          rec.record();
          rec.io(0);
          xal::ckpt_write_records(47, "job.scan", rec, "test");
        } else {
          std::ofstream("job.scan") << "scan\n";
        }
        written = true;
      }
      xal::optcard(inp, ncycle, nreal);
    };
    const auto t = run_model(optjob::deck(kStart, std::string("opti") + kTight + "\nscf\njump\n", "geom=xal bohr symm=0"), 3);
    ASSERT_EQ(t.status, 0) << out();
    ASSERT_GT(geometries.size(), 3u);
    const std::string warning = "**WARNING** The scan file job.scan is an earlier job's (no scan card of this job "
                                "wrote it): not used, the optimization holds no scanned coordinate\n";
    if (this_job) {
      const double r0 = optjob::dist(geometries.front(), 1, 2);
      for (const Vec& x : geometries) EXPECT_NEAR(optjob::dist(x, 1, 2), r0, 1e-6);
      EXPECT_EQ(out().find(warning), std::string::npos);
      EXPECT_NEAR(optjob::dist(geometries.back(), 1, 3), kR0, 1e-5);
      EXPECT_NEAR(optjob::angle(geometries.back(), 2, 1, 3), kA0, 1e-5);
    } else {
      EXPECT_NE(out().find(warning), std::string::npos) << out();
      EXPECT_NE(log().find(warning), std::string::npos);
      expect_minimum(geometries.back(), 1e-5);
    }
  }
}

TEST_F(OptJob, DistanceConstraint) {
  // The bond 1-2 held at 1.7 bohr; the model's other terms are separate,
  // so the constrained minimum has the rest at its own minimum.
  std::ofstream(dir / "lagrange.opt") << "$contype  1\n";
  std::ofstream(dir / "penalty.opt") << "$contype -2\n";
  const struct {
    const char* what;
    const char* card;
    const char* shows;
  } cases[] = {
      {"delocalised", "opti", "** CONSTRAINED OPTIMIZATION IN DELOCALIZED INTERNAL COORDINATES **"},
      {"Lagrange multipliers", "opti coor=cart file=lagrange.opt", "   Using Lagrange Multiplier Algorithm"},
      {"penalty functions, tidied", "opti coor=cart file=penalty.opt",
       "** Tidying up geometry using Lagrange multiplier algorithm **"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string lag = drvtest::slurp(dir / "lagrange.opt"), pen = drvtest::slurp(dir / "penalty.opt");
    fresh(triatomic);
    std::ofstream(dir / "lagrange.opt") << lag;
    std::ofstream(dir / "penalty.opt") << pen;
    const std::string body = std::string(c.card) + kTight + "\n$constraint\nstre 1 2 " +
                             std::to_string(1.7 / 1.8897259912491984) + "\n$endconstraint\nscf\njump\n";
    const auto t = run_model(optjob::deck(kStart, body, "geom=xal bohr symm=0"), 3);
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_NE(out().find(c.shows), std::string::npos);
    const Vec& x = geometries.back();
    EXPECT_NEAR(optjob::dist(x, 1, 2), 1.7, 2e-6);
    EXPECT_NEAR(optjob::dist(x, 1, 3), kR0, 1e-5);
    EXPECT_NEAR(optjob::angle(x, 2, 1, 3), kA0, 1e-5);
  }
}

}  // namespace
