// The set-up on the localized orbitals of real SCF runs: water, formaldehyde
// and a water dimer at 3 and 8 Angstrom (O-O), STO-3G and 6-31G*.
//  LmpJob.PairClasses  counts, classes, Eneg and the seven tape records
//      against the estimate written out here from the SCF's centroid and
//      second-moment records; the one-orbital range of orbs
//  LmpJob.Symmetry     C2v water: every operation a signed permutation of
//      the orbitals, symmetry kept, fewer unique strong pairs than strong
//      pairs; the classes equal those of the run without symmetry
//  LmpJob.Projection   the SCF's matrices: P = 1 - DS/2 removes the
//      correlated orbitals, ovl = S - SDS/2 (P^T S P of an idempotent
//      density), fck = P^T F P by plain sums, the trace of floc the sum of
//      the occupied orbital energies (nofr); with redu the plain S and F
//      and S D S
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "framework/fatal.h"
#include "jobfiles/tapes.h"
#include "jobfiles/matstore.h"
#include "mp2/local/lmpproj.h"
#include "mp2/local/newtransloc.h"
#include "framework/linalg.h"
#include "tests/support/driver_run.h"

namespace {

const std::string kWater = "O 0.0 0.0 0.1173\nH 0.0 0.7572 -0.4692\nH 0.0 -0.7572 -0.4692\n";

std::string water_dimer(double d) {
  const std::string x = std::to_string(d);
  return kWater + "O " + x + " 0.0 0.1173\nH " + x + " 0.7572 -0.4692\nH " + x + " -0.7572 -0.4692\n";
}

struct Seen {
  xal::LmpSetup setup;
  std::vector<double> x, y, z, rr;             // the SCF's records, all occupied orbitals
  std::vector<double> rx, ry, rz, rinv, r2x;  // the set-up's records
};

struct Matrices {
  int n = 0, ncorr = 0;
  std::vector<double> S, F, D, occu, eval, ovl, fck, proj, floc, sds;
};

class LmpJob : public drvtest::DriverRun {
 protected:
  Matrices project(const std::string& card) {
    Matrices M;
    xaltest::reset_program_state();
    xal::reset_module_table();
    xal::module_table().newtransloc = [&M] {
      const xal::LmpSetup L = xal::lmpsetup();
      xal::lmpproj(L.ncf, L.ncorr, L.occu.data(), L.card.redu);
      const int n = L.ncf;
      M.n = n;
      M.ncorr = L.ncorr;
      M.occu = L.occu;
      const auto sq = [n](int tape, const char* name) {
        std::vector<double> p(std::size_t(n * (n + 1) / 2)), s(std::size_t(n * n));
        xal::REA(p.data(), int(p.size()), tape, name);
        xal::tri2sq(p.data(), s.data(), 1.0, n);
        return s;
      };
      M.S = sq(1, "s matrix");
      M.F = sq(4, "fock_rhf");
      M.D = sq(4, "den0_rhf");
      M.eval.resize(std::size_t(n));
      xal::REA(M.eval.data(), n, 4, "eval_rhf");
      const auto get = [](const char* name) {
        const auto v = xal::matview(name);
        return std::vector<double>(v.begin(), v.end());
      };
      M.ovl = get("ovl");
      M.fck = get("fck");
      M.proj = get("proj");
      M.floc = get("floc");
      if (L.card.redu) M.sds = get("sds");
    };
    const std::string deck = "titl t\ngeom=xal noor\n" + kWater + "\nbasis=6-31g\nscf thre=10 loca=boys\n" + card +
                             "\nstop\n";
    const xal::Termination t = run(deck);
    EXPECT_EQ(t.status, 0) << out();
    return M;
  }
  // Runs the deck with the lmp2 card's module replaced by the set-up and a
  // look at the tapes.
  Seen run_setup(const std::string& geom, const std::string& basis, const std::string& card, const std::string& geo = "") {
    xaltest::reset_program_state();
    xal::reset_module_table();
    Seen s;
    xal::module_table().newtransloc = [&s] {
      s.setup = xal::lmpsetup();
      const int nocc = s.setup.nocc, n = s.setup.ncorr, np = n * (n + 1) / 2;
      const auto rec = [](const char* name, int len) {
        std::vector<double> v(static_cast<std::size_t>(len));
        xal::REA(v.data(), len, 4, name);
        return v;
      };
      s.x = rec("xcor_loc", nocc);
      s.y = rec("ycor_loc", nocc);
      s.z = rec("zcor_loc", nocc);
      s.rr = rec("rr_loc", nocc);
      s.r2x = rec("r2x", n);
      s.rx = rec("Rijx", np);
      s.ry = rec("Rijy", np);
      s.rz = rec("Rijz", np);
      s.rinv = rec("Rijinv", np);
    };
    const xal::Termination t =
        run("titl t\ngeom=xal noor" + geo + "\n" + geom + "\nbasis=" + basis + "\nscf thre=10 loca=boys\n" + card + "\nstop\n");
    EXPECT_EQ(t.status, 0) << out();
    return s;
  }
};

// The closed-form classes of the correlated orbitals first..last.
void expect_classes(const Seen& s, double taun, double tauw) {
  const xal::LmpSetup& L = s.setup;
  const xal::LmpPairs& P = L.pairs;
  const int n = L.ncorr, f = L.first - 1;
  int ns = 0, nw = 0, nn = 0, p = 0;
  double eneg = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++p) {
      const std::size_t a = std::size_t(f + i), b = std::size_t(f + j);
      const double dx = s.x[b] - s.x[a], dy = s.y[b] - s.y[a], dz = s.z[b] - s.z[a];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double wa = std::sqrt(s.rr[a] - s.x[a] * s.x[a] - s.y[a] * s.y[a] - s.z[a] * s.z[a]);
      const double wb = std::sqrt(s.rr[b] - s.x[b] * s.x[b] - s.y[b] * s.y[b] - s.z[b] * s.z[b]);
      const double e = i == j ? 1000.0 : 0.625 * std::pow(wa * wb, 3) / std::pow(r, 6);
      const int cls = e >= tauw ? 2 : (e >= taun ? 1 : 0);
      if (cls == 2) ++ns;
      if (cls == 1) ++nw;
      if (cls == 0) ++nn;
      if (e < taun) eneg -= e;
      const int got = P.pclass[std::size_t(p)];
      EXPECT_EQ(got > 0 ? 2 : got + 1, cls) << "pair " << i + 1 << "," << j + 1 << " e=" << e;
      EXPECT_NEAR(s.rinv[std::size_t(p)], i == j ? 0.0 : 1.0 / r, 1e-13);
      EXPECT_NEAR(s.rx[std::size_t(p)], i == j ? 0.0 : dx / r, 1e-13);
      EXPECT_NEAR(s.ry[std::size_t(p)], i == j ? 0.0 : dy / r, 1e-13);
      EXPECT_NEAR(s.rz[std::size_t(p)], i == j ? 0.0 : dz / r, 1e-13);
    }
  for (int i = 0; i < n; ++i) EXPECT_EQ(s.r2x[std::size_t(i)], s.x[std::size_t(f + i)]);
  EXPECT_EQ(P.nstrong, ns);
  EXPECT_EQ(P.nweak, nw);
  EXPECT_EQ(P.nneg, nn);
  EXPECT_NEAR(P.eneg, eneg, 1e-15 + 1e-12 * std::fabs(eneg));
}

TEST_F(LmpJob, PairClasses) {
  struct Case {
    const char* name;
    std::string geom, basis, card;
    int ncorr;
    double taun, tauw;
    bool neglected;  // the case has neglected pairs
  };
  const Case cases[] = {
      {"water", kWater, "6-31g*", "lmp2", 4, 1e-6, 1e-5, false},
      {"formaldehyde", "C 0.0 0.0 -0.5285\nO 0.0 0.0 0.6745\nH 0.0 0.9375 -1.1136\nH 0.0 -0.9375 -1.1136\n",
       "sto-3g", "lmp2 epsi=(4,3)", 6, 1e-4, 1e-3, false},
      {"water dimer 3 A", water_dimer(3.0), "sto-3g", "lmp2 epsi=(6,4)", 8, 1e-6, 1e-4, false},
      {"water dimer 8 A", water_dimer(8.0), "sto-3g", "lmp2", 8, 1e-6, 1e-5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen s = run_setup(c.geom, c.basis, c.card);
    ASSERT_EQ(s.setup.ncorr, c.ncorr) << out();
    expect_classes(s, c.taun, c.tauw);
    if (c.neglected) {
      EXPECT_GT(s.setup.pairs.nneg, 0);
      EXPECT_LT(s.setup.pairs.eneg, 0.0);
    }
  }
  // the dimer at 3 A has weak pairs between the molecules, at 8 A the
  // pairs between the molecules are neglected and those inside strong
  const Seen far = run_setup(water_dimer(8.0), "sto-3g", "lmp2");
  EXPECT_EQ(far.setup.pairs.nstrong, 2 * 10);
  EXPECT_EQ(far.setup.pairs.nneg, 16);

  // one correlated orbital from orbs: the third occupied orbital's centroid
  const Seen one = run_setup(kWater, "sto-3g", "lmp2 orbs=(3,3)");
  ASSERT_EQ(one.setup.ncorr, 1);
  EXPECT_EQ(one.setup.first, 3);
  EXPECT_EQ(one.setup.pairs.nstrong, 1);
  EXPECT_EQ(one.r2x[0], one.x[2]);
  EXPECT_NE(out().find(" Number of non-diagonal pairs included: 0"), std::string::npos);
}

TEST_F(LmpJob, Symmetry) {
  const Seen s = run_setup(kWater, "6-31g*", "lmp2 prin=2");
  const xal::LmpSetup& L = s.setup;
  ASSERT_GT(L.nsym, 0) << out();
  EXPECT_EQ(out().find("SYMMETRY TURNED OFF"), std::string::npos);
  const int n = L.ncorr;
  for (int op = 0; op < L.nsym; ++op) {
    std::vector<int> hit(std::size_t(n), 0);
    for (int o = 0; o < n; ++o) {
      const int img = L.orbimg[std::size_t(o + n * op)];
      ASSERT_NE(img, 0);
      ++hit[std::size_t(std::abs(img) - 1)];
      // the image of the image is the orbital itself, with the same sign
      EXPECT_EQ(L.orbimg[std::size_t(std::abs(img) - 1 + n * op)], img > 0 ? o + 1 : -(o + 1));
    }
    for (int h : hit) EXPECT_EQ(h, 1) << "operation " << op + 1;
  }
  EXPECT_LT(L.unique.nsus, L.pairs.nstrong);
  EXPECT_NE(out().find(" number of symmetry-unique strong pairs: " + std::to_string(L.unique.nsus)), std::string::npos);
  const Seen off = run_setup(kWater, "6-31g*", "lmp2", " symm=0");
  EXPECT_EQ(off.setup.nsym, 0);
  EXPECT_EQ(off.setup.pairs.pclass, L.pairs.pclass);
  EXPECT_EQ(off.setup.unique.nsus, off.setup.pairs.nstrong);
  EXPECT_NE(out().find(" frac= 1.0"), std::string::npos) << out();
}

TEST_F(LmpJob, Projection) {
  const Matrices M = project("lmp2 nofr");
  const int n = M.n;
  ASSERT_GT(n, 0);
  const auto at = [n](const std::vector<double>& A, int i, int j) { return A[std::size_t(i + n * j)]; };
  // P by plain sums
  std::vector<double> P(std::size_t(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double ds = 0.0;
      for (int k = 0; k < n; ++k) ds += at(M.D, i, k) * at(M.S, k, j);
      P[std::size_t(i + n * j)] = (i == j ? 1.0 : 0.0) - 0.5 * ds;
      EXPECT_NEAR(at(M.proj, i, j), P[std::size_t(i + n * j)], 1e-12);
    }
  // P removes every correlated orbital
  for (int o = 0; o < M.ncorr; ++o)
    for (int i = 0; i < n; ++i) {
      double v = 0.0;
      for (int k = 0; k < n; ++k) v += at(P, i, k) * M.occu[std::size_t(k + n * o)];
      EXPECT_NEAR(v, 0.0, 1e-9) << "orbital " << o + 1;
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sds = 0.0, ptfp = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          sds += at(M.S, i, k) * at(M.D, k, l) * at(M.S, l, j);
          ptfp += at(P, k, i) * at(M.F, k, l) * at(P, l, j);
        }
      EXPECT_NEAR(at(M.ovl, i, j), at(M.S, i, j) - 0.5 * sds, 1e-9);
      EXPECT_NEAR(at(M.fck, i, j), ptfp, 1e-12);
    }
  double tr = 0.0, esum = 0.0;
  for (int o = 0; o < M.ncorr; ++o) {
    tr += M.floc[std::size_t(o + M.ncorr * o)];
    esum += M.eval[std::size_t(o)];
  }
  EXPECT_EQ(M.ncorr, 5);
  EXPECT_NEAR(tr, esum, 1e-9);

  const Matrices R = project("lmp2 redu");
  EXPECT_EQ(R.ovl, R.S);
  EXPECT_EQ(R.fck, R.F);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double sds = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) sds += at(R.S, i, k) * at(R.D, k, l) * at(R.S, l, j);
      EXPECT_NEAR(at(R.sds, i, j), sds, 1e-12);
      EXPECT_EQ(at(R.proj, i, j), i == j ? 1.0 : 0.0);
    }
}

}  // namespace
