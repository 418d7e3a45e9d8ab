// The "numh" loop on whole program runs with the "scf " card replaced by a
// model surface (modelsurf.h): a polynomial, quadratic plus cubic in the
// displacements and invariant under the molecule's group, whose central
// differences are exact.
//   Model*     the Hessian and dipole derivatives against the analytic ones
//              (1e-9), symmetry on and off agreeing (1e-8), the number of
//              gradient passes (6N without symmetry; mirror-plane and axis
//              skips with it; 2 for a diatomic on z; 12 and f = 0.5 off z),
//              .coord restored byte for byte, .hesschk gone, $hessqual 1,
//              the reference $energy/$dipole back, $noorient deleted, the
//              job's symmetry back on
//   List*      a .hss atom list (3 1 0: two atoms, zero diagonals 1.0), the
//              same through the "file" option, numbers outside 1..N
//   Refused*   fdst 0, steps $fdstep or .coord cannot hold, options without
//              their value, no gradient written by the loop body, a checkpoint
//              of another molecule, a .coord changed between passes
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/cards.h"
#include "framework/depot.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/derivfiles.h"
#include "optimizer/intcoords/optimizer.h"
#include "tests/support/driver_run.h"
#include "vibrations/numhess.h"
#include "vibrations/tests/modelsurf.h"
#include "vibrations/tests/vibfix.h"

namespace {

using vibfix::Atom;
using Ops = std::vector<std::array<double, 3>>;

using modelsurf::kC2v;
using modelsurf::kD2h;

class NumhJob : public drvtest::DriverRun {
 protected:
  void fresh() {
    vibfix::fresh_job(dir);
    passes = 0;
  }
  // Runs the deck with its "scf " cards evaluating the surface built on the
  // geometry that the numh card first finds in .coord.
  xal::Termination run_model(const std::string& deck, int N, const Ops& ops, unsigned seed = 3,
                             const std::function<void(int)>& after_pass = {}) {
    auto& m = xal::module_table();
    m.guessinp = [](int, bool) {};
    m.guessmain = [](int, double*, int) {};
    m.numhcard = [this, N, ops, seed](int inp) {
      if (!built) {
        surface = modelsurf::make(modelsurf::read_coord(N), ops, seed);
        coord_text = file("job.coord");
        built = true;
      }
      xal::numhcard(inp);
    };
    m.scfentry = [this, N, after_pass](int inp) {
      xal::skip_card(inp);
      if (!built) return;  // an SCF before the loop: nothing to do
      const std::vector<double> x = modelsurf::read_coord(N);
      std::vector<double> u(x.size());
      for (std::size_t i = 0; i < x.size(); ++i) u[i] = x[i] - surface.x0[i];
      double E, mu[3];
      std::vector<double> g;
      modelsurf::evaluate(surface, u, E, g, mu);
      modelsurf::write_results(N, E, g, mu, write_grad);
      ++passes;
      if (after_pass) after_pass(passes);
    };
    built = false;
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    ::testing::internal::GetCapturedStderr();
    return t;
  }
  // H (by columns) and D of the finished run.
  std::vector<double> hess_file(int n) {
    std::vector<double> H(std::size_t(n) * n, 0.0);
    int istat = -1;
    xal::RdHESS("job.hess", 8, n, 0, H.data(), istat);
    EXPECT_EQ(istat, 0);
    return H;
  }
  std::vector<double> deriv_file(int n) {
    std::vector<double> D(3 * std::size_t(n), 0.0), P(6 * std::size_t(n), 0.0);
    bool gd = false, gp = false;
    xal::RdDERIV(n, D.data(), P.data(), gd, gp);
    EXPECT_TRUE(gd);
    EXPECT_FALSE(gp);
    return D;
  }
  std::string fatal() const { return xal::getchtrim("errm2"); }

  modelsurf::Surface surface;
  std::string coord_text;  // .coord as the loop found it
  bool built = false, write_grad = true;
  int passes = 0;
};

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) m = std::max(m, std::abs(a[k] - b[k]));
  return m;
}

const char* kLoop = "numh\nscf\njump\n";

TEST_F(NumhJob, ModelAgainstTheAnalyticHessian) {
  const std::vector<Atom> water = {{"O", 0, 0, -0.4}, {"H", 0, 1.43, 0.2}, {"H", 0, -1.43, 0.2}};
  struct Case {
    const char* name;
    std::string geom;
    int passes;
  } cases[] = {
      // O on the C2 axis: x and y step downs by symmetry; H in the mirror
      // plane x = 0: its x step down by symmetry.
      {"symmetry", "geom=xal bohr", 9},
      {"no symmetry", "geom=xal bohr symm=0", 18},
  };
  std::vector<double> Hsym;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const auto t = run_model(vibfix::deck(water, kLoop, c.geom), 3, kC2v);
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_EQ(passes, c.passes);
    std::vector<double> H0, D0;
    modelsurf::derivatives(surface, H0, D0);
    const std::vector<double> H = hess_file(9), D = deriv_file(9);
    EXPECT_LT(max_diff(H, H0), 1e-9);
    EXPECT_LT(max_diff(D, D0), 1e-9);
    if (Hsym.empty())
      Hsym = H;
    else
      EXPECT_LT(max_diff(H, Hsym), 1e-8);
    // The geometry and the results of the reference are back.
    EXPECT_EQ(file("job.coord"), coord_text);
    const std::string control = file("job.control");
    EXPECT_NE(control.find("$hessqual      1\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "job.hesschk"));
    EXPECT_EQ(control.find("$energy"), std::string::npos);  // none before the loop
    EXPECT_EQ(control.find("$dipole"), std::string::npos);
    const std::string o = out();
    EXPECT_NE(o.find(" **  APPARENTLY SUCCESSFUL HESSIAN CALCULATION  **"), std::string::npos);
    EXPECT_NE(file("job.log").find("  Hessian calculated by central differences   stepsize:  0.0200 au"),
              std::string::npos);
    if (c.passes == 9) {
      EXPECT_NE(o.find(" ** Step Down Equivalent to Step Up - Skipping **"), std::string::npos);
      // The loop ran without the molecule's symmetry; it is back on.
      EXPECT_EQ(xal::getivalf("nsym"), 3);
      EXPECT_EQ(xal::getivalf("nsymC"), 3);
    }
  }
}

TEST_F(NumhJob, ModelDiatomics) {
  struct Case {
    const char* name;
    std::vector<Atom> atoms;
    std::string geom;
    int passes;
  } cases[] = {
      // On z: z of the first atom up and down only.
      {"on z", {{"H", 0, 0, -0.7}, {"H", 0, 0, 0.7}}, "geom=xal bohr", 2},
      // Along x (no reorientation, no symmetry): both atoms in all
      // directions, the rows averaged with f = 0.5.
      {"off z", {{"H", -0.7, 0, 0}, {"H", 0.7, 0, 0}}, "geom=xal bohr noor symm=0", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const auto t = run_model(vibfix::deck(c.atoms, kLoop, c.geom), 2, kD2h, 5);
    ASSERT_EQ(t.status, 0) << out();
    std::vector<double> H0, D0;
    modelsurf::derivatives(surface, H0, D0);
    const std::vector<double> H = hess_file(6), D = deriv_file(6);
    if (c.passes == 2) {
      EXPECT_EQ(passes, 2);
      // Only the z rows: H(3,3) = H(6,6), H(3,6), the x and y diagonals 1.
      auto h = [&](const std::vector<double>& M, int i, int j) { return M[std::size_t((j - 1) * 6 + i - 1)]; };
      EXPECT_NEAR(h(H, 3, 3), h(H0, 3, 3), 1e-9);
      EXPECT_NEAR(h(H, 6, 6), h(H0, 3, 3), 1e-9);
      EXPECT_NEAR(h(H, 3, 6), h(H0, 3, 6), 1e-9);
      EXPECT_NEAR(h(H, 6, 3), h(H0, 3, 6), 1e-9);
      for (int i : {1, 2, 4, 5}) EXPECT_EQ(h(H, i, i), 1.0);
      EXPECT_NEAR(D[2 * 6 + 5], -D[2 * 6 + 2], 1e-15);
      EXPECT_NEAR(D[2 * 6 + 2], D0[2 * 6 + 2], 1e-9);
    } else {
      EXPECT_EQ(passes, 12);
      EXPECT_LT(max_diff(H, H0), 1e-9);
      EXPECT_LT(max_diff(D, D0), 1e-9);
    }
    EXPECT_EQ(file("job.coord"), coord_text);
    EXPECT_EQ(file("job.control").find("$noorient"), std::string::npos);
  }
}

TEST_F(NumhJob, ListFromFile) {
  // No symmetry; atoms 3 and 1 only (the list ends at 0): 12 passes; the
  // rows of atoms 3 and 1 are those of the surface, the Hessian is made
  // symmetric, the untouched diagonal of atom 2 and 4 is 1.
  const std::vector<Atom> mol = {
      {"C", 0.1, 0.2, 0.0}, {"O", 2.3, 0.1, 0.4}, {"H", -0.9, 1.7, 0.3}, {"H", -0.6, -1.5, -0.8}};
  // The list put in place as job.hss: read on the first pass and deleted.
  fresh();
  std::ofstream("job.hss") << "atoms to displace\n3 1 0\n";
  const auto t = run_model(vibfix::deck(mol, kLoop, "geom=xal bohr symm=0"), 4, {{1, 1, 1}});
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(passes, 12);
  EXPECT_FALSE(std::filesystem::exists(dir / "job.hss"));
  EXPECT_NE(out().find(" List of Finite-Difference Atomic Centres Read In"), std::string::npos);
  std::vector<double> H0, D0;
  modelsurf::derivatives(surface, H0, D0);
  const std::vector<double> H = hess_file(12);
  auto h = [&](const std::vector<double>& M, int i, int j) { return M[std::size_t(j * 12 + i)]; };
  const auto displaced = [](int i) { return i / 3 == 0 || i / 3 == 2; };
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      double want = 0.0;
      if (displaced(i) && displaced(j)) want = h(H0, i, j);
      else if (displaced(i) || displaced(j)) want = 0.5 * h(H0, i, j);
      else if (i == j) want = 1.0;
      EXPECT_NEAR(h(H, i, j), want, 1e-9) << i << " " << j;
    }

  // The same list through the card's "file" option, which copies it on
  // every pass (the copy of the last pass stays).
  fresh();
  std::ofstream("atoms.txt") << "atoms to displace\n3 1 0\n";
  const auto tf = run_model(vibfix::deck(mol, "numh file=atoms.txt\nscf\njump\n", "geom=xal bohr symm=0"), 4,
                            {{1, 1, 1}});
  ASSERT_EQ(tf.status, 0) << out();
  EXPECT_EQ(passes, 12);
  EXPECT_LT(max_diff(hess_file(12), H), 1e-12);

  // Numbers outside 1..N.
  fresh();
  std::ofstream("atoms.txt") << "atoms\n2 7\n";
  const auto t2 = run_model(vibfix::deck(mol, "numh file=atoms.txt\nscf\njump\n", "geom=xal bohr symm=0"), 4,
                            {{1, 1, 1}});
  EXPECT_EQ(t2.status, 1);
  EXPECT_NE(fatal().find("names atom 7, not one of 1..4"), std::string::npos) << fatal();
}

TEST_F(NumhJob, Refused) {
  const std::vector<Atom> water = {{"O", 0, 0, -0.4}, {"H", 0, 1.43, 0.2}, {"H", 0, -1.43, 0.2}};
  // fdst 0.
  fresh();
  auto t = run_model(vibfix::deck(water, "numh fdst=0\nscf\njump\n"), 3, kC2v);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(fatal().find("The finite-difference step (fdst) must not be 0"), std::string::npos);
  // Steps the job files cannot hold: one $fdstep (F20.10) reads back as 0,
  // one that moves a centre beyond what .coord holds (F20.14); a value
  // left out. Nothing is written.
  const std::pair<const char*, const char*> steps[] = {
      {"numh fdst=4e-11", "Card numh, option fdst: 4e-11 bohr is below what the $fdstep line holds (F20.10)"},
      {"numh fdst=50000", "Card numh, option fdst: 50000 bohr moves centre 1 to -50000, more than the "
                          "coordinate file holds (F20.14)"},
      {"numh fdst=-20000", "Card numh, option fdst: -20000 bohr moves centre 1 to -20000, more than"},
      {"numh fdst", "Card numh, option fdst: no value given (fdst=value)"},
      {"numh file", "Card numh, option file: no value given (file=value)"},
  };
  for (const auto& [card, msg] : steps) {
    SCOPED_TRACE(card);
    fresh();
    t = run_model(vibfix::deck(water, std::string(card) + "\nscf\njump\n"), 3, kC2v);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(fatal().find(msg), std::string::npos) << fatal();
    EXPECT_EQ(file("job.control").find("$fdstep"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "job.hesschk"));
  }
  // A loop body that writes no gradient (the .grad of the pass before stays).
  fresh();
  t = run_model(vibfix::deck(water, kLoop), 3, kC2v, 3, [this](int pass) {
    if (pass == 1) write_grad = false;
  });
  write_grad = true;
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(fatal().find("is the one of the previous pass"), std::string::npos) << fatal();
  // A checkpoint of another molecule.
  fresh();
  t = run_model(vibfix::deck(water, kLoop), 3, kC2v, 3, [this](int pass) {
    if (pass != 1) return;
    // Replace the checkpoint by that of a diatomic.
    vibfix::write_fingerprint("job.hesschk", "numh", 2, 2);
  });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(fatal().find("belongs to a molecule of 2 atoms and 2 centres, not 3 and 3"), std::string::npos)
      << fatal();
  // .coord changed between two passes.
  fresh();
  t = run_model(vibfix::deck(water, kLoop), 3, kC2v, 3, [this](int pass) {
    if (pass != 2) return;
    std::string co = file("job.coord");
    const auto p = co.find("1.43");
    co.replace(p, 4, "1.44");
    std::ofstream("job.coord") << co;
  });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(fatal().find("the geometry of the last pass was changed"), std::string::npos) << fatal();
}

}  // namespace
