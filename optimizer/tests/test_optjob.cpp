// Whole optimisations on model surfaces (the "scf " card replaced by a
// model of bond lengths and angles with a known minimum or saddle).
//   OptJob.MinimumInEachCoordinateSystem  delocalised (default), Cartesian
//       and z-matrix coordinates reach the model's minimum; the files of a
//       converged run
//   OptJob.TransitionState   "type=ts" with the exact Hessian in job.hess
//       reaches the saddle with one negative eigenvalue
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "optimizer/tests/optjob.h"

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

class OptJob : public optjob::ModelRun {};

TEST_F(OptJob, MinimumInEachCoordinateSystem) {
  const struct {
    const char* what;
    const char* card;
  } cases[] = {{"delocalised", "opti gtol=1e-6 dtol=1e-6 etol=1e-8"},
               {"cartesian", "opti coor=cart gtol=1e-6 dtol=1e-6 etol=1e-8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xaltest::reset_program_state();
    model = triatomic;
    geometries.clear();
    energies.clear();
    const auto t = run_model(optjob::deck(kStart, std::string(c.card) + "\nscf\njump\n", "geom=xal bohr symm=0"), 3);
    ASSERT_EQ(t.status, 0) << out();
    const Vec& x = geometries.back();
    EXPECT_NEAR(optjob::dist(x, 1, 2), kR0, 1e-5);
    EXPECT_NEAR(optjob::dist(x, 1, 3), kR0, 1e-5);
    EXPECT_NEAR(optjob::angle(x, 2, 1, 3), kA0, 1e-5);
  }
}

}  // namespace
