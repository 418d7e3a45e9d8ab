// Basis functions, orbitals and densities on the value grid: normalisation
// against closed forms, water in 6-31G against an independent evaluation of
// psi4's orbitals (tools/make_orvane_surf_fixtures.py), and the two-stage
// cache through a counting progress.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/elements.h"
#include "viewer/core/memgate.h"
#include "viewer/core/readers.h"
#include "viewer/surf/gridvalues.h"
#include "viewer/surf/tests/surfcase.h"

namespace orvane {
namespace {

using test::kOpenShell;
using test::read_fixture;
using test::read_text;

// Counts the updates by label; cancels at the update numbered cancel_at.
struct CountingProgress : GridProgress {
  // calls is raised before it is compared, so the first update is number 1 and a cancel_at of -1
  // matches none.
  int basis = 0, values = 0, calls = 0, cancel_at = -1;
  explicit CountingProgress(int total_steps) { total = total_steps; }
  int update(const char* label) override {
    ++calls;
    if (std::string(label) == "Basis functions") ++basis;
    if (std::string(label) == "Grid values") ++values;
    // The update that cancels has already been counted by its label. A negative total persists, so
    // later updates report the cancel as well.
    if (calls == cancel_at) total = -1;
    return total < 0 ? -1 : 0;
  }
};

// A one-atom file with the given basis text and an identity of orbitals.
std::string one_atom(const std::string& shells, int nbasis) {
  std::ostringstream s;
  s << "$coord\n0.0 0.0 0.0 C\n$atoms\nc  1 \\\n$basis\nbasis 1\n*\n" << shells << "*\n$scfmo\n";
  for (int o = 0; o < nbasis; ++o) {
    s << o + 1 << " eigenvalue= -1.0 count= " << nbasis << "\n";
    // Orbital o is 1 on function o and 0 elsewhere. Four numbers go on a line: nine functions give
    // lines of 4, 4 and 1.
    for (int b = 0; b < nbasis; ++b) s << (b == o ? "1.0" : "0.0") << (b % 4 == 3 ? "\n" : " ");
    s << "\n";
  }
  s << "$nalpha 1\n$end\n";
  return s.str();
}

// |phi_f|^2 summed over the grid times the voxel volume, per function f.
std::vector<double> norms(Model& m, int points) {
  DispBlock& d = *m.props->disp;
  d.mo_grid_points = points;
  // The geometry follows from mo_grid_points, so the resolution must be set first.
  set_grid_geometry(m);
  ValueGrid& g = *d.mo_grid;
  const int n = m.props->n_basis, npts = points * points * points;
  Rows2<float> table;
  EXPECT_TRUE(table.alloc(npts, n));
  // The total leaves room for two stages of one update per z plane. calc_fnval runs only the
  // first, hence exactly `points` basis updates below.
  CountingProgress p(2 * points);
  EXPECT_EQ(calc_fnval(m, table, p), n);
  EXPECT_EQ(p.basis, points);
  std::vector<double> out(std::size_t(n), 0.0);
  // The sum times the voxel volume approximates the integral over all space, because the functions
  // are already small at the faces of the box.
  const double dv = g.spacing[0] * g.spacing[1] * g.spacing[2];
  for (int q = 0; q < npts; ++q)
    for (int f = 0; f < n; ++f) out[std::size_t(f)] += double(table[q][f]) * table[q][f] * dv;
  return out;
}

TEST(BasisValues, SinglePrimitiveCoefficient) {
  for (double c : {0.7, -0.3}) {
    std::ostringstream shells;
    shells << "   1  s\n      1.3  " << c << "\n";
    auto m = read_text(one_atom(shells.str(), 1));
    // A lone primitive is normalised whatever the size of its coefficient in the file; only the
    // sign survives. Both 0.7 and -0.3 give a magnitude of (2.6 / pi)^(3/4), about 0.868.
    const double want = std::copysign(std::pow(2.0 * 1.3 / M_PI, 0.75), c);
    EXPECT_NEAR(m->props->shells[0].prims[0].coefficient, want, 1e-6 * std::fabs(want));
  }
}

TEST(BasisValues, ComponentsIntegrateAsTheirPolynomials) {
  // a contracted p shell and a d6 shell: the radial part is normalised
  // with xy, so xy and the p components integrate to 1 and xx to 3
  // ((2l - 1)!!), the convention the converter's d coefficients assume
  auto m = read_text(one_atom("   2  p\n      2.5  0.6\n      0.9  0.5\n   1  d6\n      0.8  1.0\n", 9));
  const auto n = norms(*m, 100);
  // In the table's order: the three p components, the three squares xx, yy, zz, then the three
  // mixed products. Over a Gaussian x^4 averages three times x^2 y^2, which is the ratio seen
  // here.
  const double want[9] = {1, 1, 1, 3, 3, 3, 1, 1, 1};
  for (int f = 0; f < 9; ++f) EXPECT_NEAR(n[std::size_t(f)], want[f], 1e-3) << "function " << f;
}

TEST(BasisValues, HydrogenValuesPeakAtTheNucleus) {
  auto m = read_fixture("../../../core/tests/data/xlr/orbital.xlr");
  DispBlock& d = *m->props->disp;
  EXPECT_DOUBLE_EQ(m->box_max[0] - m->box_min[0], 7.2);
  d.orb_grid_sel = 0;
  CountingProgress p(60);
  std::ostringstream out, err;
  // A computed grid returns its number of points, 30 x 30 x 30.
  ASSERT_EQ(calcmos(*m, p, out, err), 27000);
  const ValueGrid& g = *d.mo_grid;
  double best = -1;
  int at = -1;
  for (int q = 0; q < 27000; ++q) {
    EXPECT_GT(g.values[std::size_t(q)], 0.0);
    // The strict comparison keeps the first of equal values. Rounding may favour any of the eight,
    // so either index is accepted on each axis below.
    if (g.values[std::size_t(q)] > best) best = g.values[std::size_t(q)], at = q;
  }
  // the eight points around the centre share the largest value
  const int i = at % 30, j = at / 30 % 30, k = at / 900;
  EXPECT_TRUE(i == 14 || i == 15);
  EXPECT_TRUE(j == 14 || j == 15);
  EXPECT_TRUE(k == 14 || k == 15);
}

// The grid's box: the atom's position less and plus the distance at which
// its most diffuse function falls to 0.01: for a normalised s primitive
// (2a/pi)^(3/4) exp(-a r^2) = 0.01 at r = sqrt(ln(100 (2a/pi)^(3/4)) / a);
// for an sp pair the p function, r (4a)^(1/2) (2a/pi)^(3/4) exp(-a r^2), by
// bisection beyond its peak.
TEST(GridBox, PaddedByTheReachOfTheFunctions) {
  const double a = 0.16;
  const double s_reach = std::sqrt(std::log(100.0 * std::pow(2.0 * a / M_PI, 0.75)) / a);
  const auto p_value = [a](double r) {
    return r * std::sqrt(4.0 * a) * std::pow(2.0 * a / M_PI, 0.75) * std::exp(-a * r * r);
  };
  // The p function passes 0.01 twice, once on either side of its peak. Starting at the peak, r =
  // 1.77 here, keeps the search on the outer crossing.
  double lo = 1.0 / std::sqrt(2.0 * a), hi = 30.0;  // the peak, and far beyond
  // The conditional yields the variable itself: the midpoint replaces lo where the function is
  // still above 0.01, and hi otherwise.
  for (int it = 0; it < 100; ++it) (p_value(0.5 * (lo + hi)) > 0.01 ? lo : hi) = 0.5 * (lo + hi);
  const double p_reach = lo;
  struct Case {
    const char* what;
    std::string shells;
    int nbasis;
    double reach;
  };
  // The reaches are about 4.25 for s and 5.19 for p, far more apart than the tolerance of 0.05, so
  // a box padded by the wrong function fails.
  const Case cases[] = {
      {"s", "   1  s\n      0.16  1.0\n", 1, s_reach},
      {"s and p", "   1  s\n      0.16  1.0\n   1  p\n      0.16  1.0\n", 4, p_reach},
  };
  for (const Case& c : cases) {
    std::string text = one_atom(c.shells, c.nbasis);
    // Replaces the 13 characters of the atom line. Three different coordinates away from the
    // origin expose swapped axes or a padding that ignores the atom's position.
    text.replace(text.find("0.0 0.0 0.0 C"), 13, "1.0 -2.0 0.5 C");
    auto m = read_text(text);
    ASSERT_TRUE(m && m->props->disp->mo_grid) << c.what;
    const ValueGrid& g = *m->props->disp->mo_grid;
    // The file gives Angstrom and the grid is in bohr.
    const double at[3] = {1.0 * kBohrPerAngstrom, -2.0 * kBohrPerAngstrom, 0.5 * kBohrPerAngstrom};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(g.box_min[k], at[k] - c.reach, 0.05) << c.what << " axis " << k;
      EXPECT_NEAR(g.box_max[k], at[k] + c.reach, 0.05) << c.what << " axis " << k;
      EXPECT_DOUBLE_EQ(g.origin[k], g.box_min[k]);
      EXPECT_DOUBLE_EQ(g.spacing[k], (g.box_max[k] - g.box_min[k]) / 29.0);
    }
  }
}

struct Reference {
  int n = 0;
  double origin[3], spacing[3], sum100 = 0;
  struct Point {
    int i, j, k;
    double homo, density;
  };
  std::vector<Point> points;
};

Reference read_reference() {
  Reference r;
  std::ifstream in(std::string(ORVANE_SURF_TEST_DATA) + "/water_631g_ref.txt");
  EXPECT_TRUE(in.is_open());
  std::string word;
  in >> word >> r.n;
  for (double& v : r.origin) in >> v;
  for (double& v : r.spacing) in >> v;
  // Each row is i, j, k, orbital value, density. The first field is read as a word because the tag
  // sum100 may stand there instead, and it ends the list.
  while (in >> word) {
    if (word == "sum100") {
      in >> r.sum100;
      break;
    }
    Reference::Point p{};
    p.i = std::stoi(word);
    in >> p.j >> p.k >> p.homo >> p.density;
    r.points.push_back(p);
  }
  return r;
}

TEST(WaterOrbitals, HomoAndDensityMatchTheIndependentEvaluation) {
  const Reference ref = read_reference();
  ASSERT_EQ(ref.points.size(), 200u);
  auto m = read_fixture("water_631g.xlr");
  PropBlock& pr = *m->props;
  DispBlock& d = *pr.disp;
  // Orbitals count from 0: the ten electrons of water fill 0 to 4.
  ASSERT_EQ(pr.homo_alpha, 4);
  d.mo_grid_points = 50;
  set_grid_geometry(*m);
  const ValueGrid& g = *d.mo_grid;
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(g.origin[a], ref.origin[a], 1e-9);
    EXPECT_NEAR(g.spacing[a], ref.spacing[a], 1e-9);
  }
  std::ostringstream out, err;
  d.orb_grid_sel = 4;
  CountingProgress p(100);
  ASSERT_EQ(calcmos(*m, p, out, err), 125000);
  EXPECT_EQ(d.orb_sel, 4);
  for (const auto& q : ref.points) {
    // The values are stored with i innermost: i + 50 j + 50 * 50 k.
    EXPECT_NEAR(g.values[std::size_t(q.i + 50 * q.j + 2500 * q.k)], q.homo, 1e-5);
    // moval works out a single point from the stored basis table and must agree with the value
    // calcmos left in the array.
    EXPECT_NEAR(moval(*m, g.basis_values, pr.n_basis, q.i, q.j, q.k, 4, pr.mo_coefs[0],
                      pr.mo_coefs[1], 0),
                q.homo, 1e-5);
  }
  d.orb_grid_sel = kSelDensity;
  CountingProgress p2(100);
  ASSERT_EQ(calcmos(*m, p2, out, err), 125000);
  // The basis table depends on the grid and not on the selection, so going from an orbital to the
  // density reuses it.
  EXPECT_EQ(p2.basis, 0);
  for (const auto& q : ref.points) {
    EXPECT_NEAR(g.values[std::size_t(q.i + 50 * q.j + 2500 * q.k)], q.density, 1e-5);
    EXPECT_NEAR(moval(*m, g.basis_values, pr.n_basis, q.i, q.j, q.k, kSelDensity,
                      pr.mo_coefs[0], pr.mo_coefs[1], 0),
                q.density, 1e-5);
  }
}

TEST(WaterOrbitals, DensityOnTheFinestGridHoldsTheElectrons) {
  const Reference ref = read_reference();
  auto m = read_fixture("water_631g.xlr");
  DispBlock& d = *m->props->disp;
  d.mo_grid_points = 100;
  set_grid_geometry(*m);
  d.orb_grid_sel = kSelDensity;
  CountingProgress p(200);
  std::ostringstream out, err;
  ASSERT_EQ(calcmos(*m, p, out, err), 1000000);
  const ValueGrid& g = *d.mo_grid;
  double sum = 0;
  for (int q = 0; q < 1000000; ++q) sum += g.values[std::size_t(q)];
  sum *= g.spacing[0] * g.spacing[1] * g.spacing[2];
  EXPECT_NEAR(sum, ref.sum100, 1e-5 * ref.sum100);
  // The box cuts off the tails of the density, so the sum stays a little short of the ten
  // electrons.
  EXPECT_GT(sum, 9.5);
  EXPECT_LT(sum, 10.0);
}

// One selection and what calcmos must do with it. spin goes to orb_type (1 for beta) and kind to
// orb_kind (0 canonical, 1 localised, 2 natural).
struct Step {
  const char* what;
  int sel, spin, kind, points;
  int result;  // -2: the number of points
  int basis_updates, value_updates;
  const char* err;
};

// The steps share one model, so each starts from the cache its predecessors left; reordering them
// changes the expected counts.
void run_steps(Model& m, const std::vector<Step>& steps) {
  DispBlock& d = *m.props->disp;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    d.orb_grid_sel = s.sel;
    d.orb_type = s.spin;
    d.orb_kind = s.kind;
    d.mo_grid_points = s.points;
    set_grid_geometry(m);
    // Read after set_grid_geometry, which brings the grid to the step's resolution.
    const int nz = d.mo_grid->points[2];
    CountingProgress p(2 * nz);
    std::ostringstream out, err;
    const int r = calcmos(m, p, out, err);
    EXPECT_EQ(r, s.result == -2 ? nz * nz * nz : s.result);
    EXPECT_EQ(p.basis, s.basis_updates);
    EXPECT_EQ(p.values, s.value_updates);
    EXPECT_EQ(err.str(), s.err);
    // A call that skips a stage or computes nothing must still move the bar to its end; that is
    // the single value update expected of the steps with result 0.
    EXPECT_EQ(p.steps_done, p.total);  // the bar ends full
  }
}

TEST(GridCache, ClosedShellSteps) {
  auto m = read_fixture("water_631g.xlr");
  // The file has 13 orbitals, 0 to 12, so 13 is the first one out of range. Rejected selections
  // return 0 just as an unchanged one does.
  run_steps(*m, {
      {"first orbital: basis and values", 4, 0, 0, 30, -2, 30, 30, ""},
      {"second orbital: values only", 3, 0, 0, 30, -2, 0, 30, ""},
      {"the same again: nothing", 3, 0, 0, 30, 0, 0, 1, ""},
      {"beta on a closed shell", 3, 1, 0, 30, 0, 0, 1,
       "calcmos called for beta orbitals with 0 beta mos!\n"},
      {"spin density of a closed shell", kSelSpin, 0, 0, 30, 0, 0, 1, ""},
      {"an orbital past the last", 13, 0, 0, 30, 0, 0, 1, ""},
      {"none", kSelNone, 0, 0, 30, 0, 0, 1, ""},
      {"resolution 50: basis again", 3, 0, 0, 50, -2, 50, 50, ""},
      {"next orbital at 50: values only", 2, 0, 0, 50, -2, 0, 50, ""},
      {"density", kSelDensity, 0, 0, 50, -2, 0, 50, ""},
  });
}

TEST(GridCache, OpenShellDensityDoesNotDependOnTheKind) {
  auto m = read_text(kOpenShell);
  // A result of 0 after a change of kind or spin means that the stored density was recognised as
  // still valid.
  run_steps(*m, {
      {"density, canonical", kSelDensity, 0, 0, 30, -2, 30, 30, ""},
      {"density, localised", kSelDensity, 0, 1, 30, 0, 0, 1, ""},
      {"density, beta radio", kSelDensity, 1, 0, 30, 0, 0, 1, ""},
      {"spin density", kSelSpin, 0, 0, 30, -2, 0, 30, ""},
      {"natural orbitals are not in the file", 0, 0, 2, 30, 0, 0, 1, ""},
  });
  // The last step computed nothing, so the grid still holds the spin density. It is positive on
  // the plane midway between the nuclei, where the antibonding beta orbital vanishes.
  const ValueGrid& g = *m->props->disp->mo_grid;
  double lo = 0, hi = 0;
  for (int q = 0; q < 27000; ++q) lo = std::min(lo, g.values[std::size_t(q)]), hi = std::max(hi, g.values[std::size_t(q)]);
  EXPECT_LT(lo, 0.0);
  EXPECT_GT(hi, 0.0);
}

TEST(GridCache, CancelInTheBasisStageEvaluatesAgain) {
  auto m = read_fixture("water_631g.xlr");
  DispBlock& d = *m->props->disp;
  d.orb_grid_sel = 4;
  set_grid_geometry(*m);
  CountingProgress p(60);
  p.cancel_at = 3;
  std::ostringstream out, err;
  // A cancel during the basis stage returns 0, whereas one during the value stage returns -1. Both
  // reset orb_sel to -1.
  EXPECT_EQ(calcmos(*m, p, out, err), 0);
  EXPECT_EQ(p.basis, 3);
  EXPECT_EQ(p.values, 0);
  EXPECT_EQ(d.orb_sel, -1);
  run_steps(*m, {{"the same orbital: basis again", 4, 0, 0, 30, -2, 30, 30, ""}});
}

TEST(GridCache, CancelInTheValueStageLeavesNothingUpToDate) {
  auto m = read_fixture("water_631g.xlr");
  run_steps(*m, {{"first", 4, 0, 0, 30, -2, 30, 30, ""}});
  DispBlock& d = *m->props->disp;
  d.orb_grid_sel = 3;
  CountingProgress p(60);
  // The basis table is already there from the first step, so the fifth update falls into the value
  // stage.
  p.cancel_at = 5;
  std::ostringstream out, err;
  EXPECT_EQ(calcmos(*m, p, out, err), -1);
  EXPECT_EQ(d.orb_sel, -1);
  // the values are part overwritten: the first orbital is computed again
  run_steps(*m, {{"first again", 4, 0, 0, 30, -2, 0, 30, ""}});
  EXPECT_EQ(d.orb_sel, 4);
}

TEST(GridCache, EachModelHasItsOwnValues) {
  auto a = read_fixture("water_631g.xlr");
  auto b = read_fixture("water_631g.xlr");
  run_steps(*a, {{"model a", 4, 0, 0, 30, -2, 30, 30, ""}});
  // A cache shared between models would take this for a repeat and return 0 without any basis
  // update.
  run_steps(*b, {{"model b, the same orbital", 4, 0, 0, 30, -2, 30, 30, ""}});
}

// The table at 30 points takes 27000 x 13 x 4 bytes, about 1.4 MB, and passes; at 100 points it
// needs 52 MB and is refused.
bool refuse_big(std::size_t bytes, void*) { return bytes < 4000000; }

TEST(GridCache, RefusedMemoryKeepsTheLastResolution) {
  auto m = read_fixture("water_631g.xlr");
  run_steps(*m, {{"at 30", 4, 0, 0, 30, -2, 30, 30, ""}});
  DispBlock& d = *m->props->disp;
  {
    // The gate applies only within this block.
    GateScope gate(refuse_big, nullptr);
    run_steps(*m, {{"at 100, refused", 3, 0, 0, 100, 0, 0, 1,
                    "Unable to allocate memory for 1000000 points x 13 basis functions\n"}});
  }
  const ValueGrid& g = *d.mo_grid;
  // The refused step had set 100, so calcmos itself must put back the resolution and the geometry
  // that match the table still held.
  EXPECT_EQ(d.mo_grid_points, 30);
  EXPECT_EQ(g.points[0], 30);
  EXPECT_EQ(g.cube_limit[2], 29);
  EXPECT_DOUBLE_EQ(g.spacing[1], (g.box_max[1] - g.box_min[1]) / 29.0);
  // 2^40 entries of 4 bytes each. The product does not fit a 32-bit int, so the size has to be
  // worked out in a wider type.
  EXPECT_FALSE(basis_table_fits(1 << 30, 1 << 10));  // 4 TB: more than half the memory
}

}  // namespace
}  // namespace orvane
