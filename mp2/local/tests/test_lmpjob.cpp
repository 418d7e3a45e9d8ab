// The set-up on the localized orbitals of real SCF runs: water, formaldehyde
// and a water dimer at 3 and 8 Angstrom (O-O), STO-3G and 6-31G*.
//  LmpJob.PairClasses  counts, classes, Eneg and the seven tape records
//      against the estimate written out here from the SCF's centroid and
//      second-moment records (the dimer at 3 A with the neglect threshold
//      below and above the weak one); the one-orbital range of orbs
//  LmpJob.Symmetry     C2v water: every operation a signed permutation of
//      the orbitals, symmetry kept, fewer unique strong pairs than strong
//      pairs; the classes equal those of the run without symmetry
//  LmpHtr.HtrStream    water 6-31G*, thre=9.5: every value of the .htr stream equals
//      sum C(mu,i) (mu lambda|nu sigma) C(nu,j) from libint2's integrals in
//      integral units within 2 units (truncation and screening); every
//      strong pair above the storage threshold by more than the screening
//      is there once, no pair that is not strong; the BIG and smal routes
//      give the same entries; with symmetry a subset of the same values;
//      readbin's K(IJ)(mu,nu) = (mu I|nu J) for every unique strong pair,
//      whole (the symmetry images filled in the C2v run)
//  LmpMultipole.TwoH2  two H2 at 10, 15, 20 bohr: lmweakk's estimate against
//      the exact projected (a~ i|b~ j) from libint2, the relative error
//      falling like R^-2 (exponent at least 1.9)
//  LmpJob.Projection   the SCF's matrices: P = 1 - DS/2 removes the
//      correlated orbitals, ovl = S - SDS/2 (P^T S P of an idempotent
//      density), fck = P^T F P by plain sums, the trace of floc the sum of
//      the occupied orbital energies (nofr); with redu the plain S and F
//      and S D S
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "jobfiles/tapes.h"
#include "jobfiles/matstore.h"
#include "mp2/local/lmpproj.h"
#include "mp2/local/newtransloc.h"
#include "framework/linalg.h"
#include "framework/depot.h"
#include "integrals/onel/symimg.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "mp2/local/lmbins.h"
#include "mp2/local/lmppass.h"
#include "mp2/local/lmweak.h"
#include "mp2/local/lmweakdom.h"
#include "framework/units.h"
#include "tests/support/libint_ref.h"
#include <map>
#include <tuple>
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
  Seen run_setup(const std::string& geom, const std::string& basis, const std::string& card, const std::string& geo = "",
                 const std::string& scf = "") {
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
        run("titl t\ngeom=xal noor" + geo + "\n" + geom + "\nbasis=" + basis + "\nscf thre=10 loca=boys" + scf + "\n" + card +
            "\nstop\n");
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
      if (cls == 0) eneg -= e;  // the estimate of the neglected pairs only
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
      // the neglect threshold above the weak one: no weak pairs
      {"water dimer 3 A, epsi=(4,6)", water_dimer(3.0), "sto-3g", "lmp2 epsi=(4,6)", 8, 1e-4, 1e-6, false},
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
  // (the SCF's core bound -0.5 Eh keeps orbitals 1 to 3 canonical, so the
  // range cuts no localised set)
  const Seen one = run_setup(kWater, "sto-3g", "lmp2 orbs=(3,3)", "", " core=-0.5");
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

using HtrKey = std::tuple<int, int, int, int>;  // lambda, sigma, i, j

struct HtrRun {
  std::multimap<HtrKey, int> entries, smal;  // the BIG and smal routes
  std::map<HtrKey, double> ref;  // every strong (lambda >= sigma) value, in units
  double thr = 0.0, t2 = 0.0;
  int nbf = 0;
  std::map<std::pair<int, int>, std::vector<double>> K;  // readbin of each unique strong pair (I, J)
};

class LmpHtr : public drvtest::DriverRun {
 protected:
  HtrRun stream(const std::string& card, const std::string& geo) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    HtrRun R;
    xal::module_table().newtransloc = [&R] {
      xal::LmpSetup L = xal::lmpsetup();
      for (const bool smal : {false, true}) {
        L.card.smal = smal;
        if (smal && L.nsym > 0) xal::symon();  // the first pass switched it off
        xal::LmpHtrStream h = xal::lmp_open_htr(xal::getchtrim(xal::key::scrf));
        xal::lmp_integral_pass(L, h);
        std::vector<std::int32_t> w(h.rec.size());
        std::vector<xal::LmpHtrEntry> got;
        for (std::int64_t r = 1; r <= h.nrec; ++r) {
          xal::lmp_htr_read(h, r, w);
          xal::lmp_htr_decode(w, got);
        }
        if (!smal) {
          xal::LmpDomains dom;
          int nkij = 0;
          const xal::LmpBins bins = xal::lmp_bin_sort(L, h, xal::getchtrim(xal::key::scrf), dom, nkij);
          EXPECT_GE(nkij, 1);
          for (int sp = 1; sp <= L.pairs.nstrong; ++sp) {
            const int bin = L.pairuniq[std::size_t(sp - 1)];
            if (bin < 1) continue;
            std::vector<double> k(std::size_t(L.ncf) * std::size_t(L.ncf));
            xal::readbin(L.ncf, bin, bins, L.card.thr, k);
            R.K[{L.pairs.ilist[std::size_t(sp - 1)], L.pairs.jlist[std::size_t(sp - 1)]}] = k;
          }
          xal::lmp_close_bins(bins);
        }
        xal::lmp_close_htr(h);
        for (const xal::LmpHtrEntry& e : got)
          (smal ? R.smal : R.entries).emplace(HtrKey{e.lambda, e.sigma, e.i, e.j}, e.value);
      }
      R.thr = L.card.thr;
      R.nbf = L.ncf;
      R.t2 = L.card.trunc_unproj;
      // the reference from libint2
      const int ncs = xal::getivalf("ncs");
      const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(ncs)).data();
      int n = 0;
      const std::vector<double> eri = xaltest::ref_basis_eri(ncs, inx, xal::bl(xal::getivalf("ibas")), n);
      const std::size_t N = std::size_t(n);
      const int no = L.ncorr;
      // half (mu lambda|j sigma) = sum_nu (mu lambda|nu sigma) C(nu, j)
      std::vector<double> half(N * N * N * std::size_t(no), 0.0);
      for (std::size_t m = 0; m < N; ++m)
        for (std::size_t l = 0; l < N; ++l)
          for (std::size_t nu = 0; nu < N; ++nu)
            for (std::size_t s = 0; s < N; ++s) {
              const double v = eri[((m * N + l) * N + nu) * N + s];
              for (int j = 0; j < no; ++j) half[((m * N + l) * N + s) * no + std::size_t(j)] += v * L.occu[nu + N * std::size_t(j)];
            }
      for (int i = 1; i <= no; ++i)
        for (int j = 1; j <= no; ++j) {
          if (L.pairs.notstrong[std::size_t(i - 1 + no * (j - 1))] != 0) continue;
          for (std::size_t l = 0; l < N; ++l)
            for (std::size_t s = 0; s <= l; ++s) {
              double v = 0.0;
              for (std::size_t m = 0; m < N; ++m)
                v += L.occu[m + N * std::size_t(i - 1)] * half[((m * N + l) * N + s) * no + std::size_t(j - 1)];
              R.ref[HtrKey{int(l + 1), int(s + 1), i, j}] = v / R.thr;
            }
        }
    };
    const xal::Termination t = run("%mem=8\ntitl t\ngeom=xal noor" + geo + "\n" + kWater +
                                   "\nbasis=6-31g*\nscf thre=10 loca=boys\n" + card + "\nstop\n");
    EXPECT_EQ(t.status, 0) << out();
    return R;
  }
};

// readbin's K(IJ)(mu, nu) = (mu I|nu J) over every element, for every
// unique strong pair: the stored values in hartree, the rest below the
// storage threshold.
void expect_kij(const HtrRun& R) {
  ASSERT_FALSE(R.K.empty());
  for (const auto& [pair, k] : R.K) {
    const auto [I, J] = pair;
    for (int mu = 1; mu <= R.nbf; ++mu)
      for (int nu = 1; nu <= R.nbf; ++nu) {
        const double ref = R.thr * (mu >= nu ? R.ref.at(HtrKey{mu, nu, I, J}) : R.ref.at(HtrKey{nu, mu, J, I}));
        EXPECT_NEAR(k[std::size_t(mu - 1 + R.nbf * (nu - 1))], ref, R.t2 + 2e-8 + 1e-7 * std::fabs(ref))
            << "K(" << I << "," << J << ")(" << mu << "," << nu << ")";
      }
  }
}

TEST_F(LmpHtr, HtrStream) {
  // thre=9.5: the integral engine's accuracy follows its threshold, so the
  // units compared are those of 10^-9.5
  const HtrRun big = stream("lmp2 thre=9.5", " symm=0");
  ASSERT_FALSE(big.entries.empty());
  const double t2u = big.t2 / big.thr;
  int checked = 0;
  for (const auto& [key, v] : big.entries) {
    const auto it = big.ref.find(key);
    ASSERT_NE(it, big.ref.end()) << "an entry of a pair that is not strong, or sigma > lambda";
    // truncation, the screening of elements and products below one unit
    // each and the engine's digits: 2e-8 hartree and 1e-7 relative
    EXPECT_NEAR(double(v), it->second, 2e-8 / big.thr + 1e-7 * std::fabs(it->second)) << std::get<0>(key) << " " << std::get<1>(key) << " " << std::get<2>(key)
                                            << " " << std::get<3>(key);
    EXPECT_EQ(big.entries.count(key), 1u);
    const auto [l, s, i, j] = key;
    EXPECT_FALSE(l == s && j < i);
  }
  for (const auto& [key, r] : big.ref) {
    const auto [l, s, i, j] = key;
    if (l == s && j < i) continue;
    if (std::fabs(r) > t2u + 2e-8 / big.thr + 1e-7 * std::fabs(r)) {
      EXPECT_EQ(big.entries.count(key), 1u) << l << " " << s << " " << i << " " << j << " ref " << r;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_EQ(big.smal, big.entries);
  expect_kij(big);
  // with symmetry the unique shell pairs only: the same values
  const HtrRun sym = stream("lmp2 thre=9.5", "");
  ASSERT_FALSE(sym.entries.empty());
  EXPECT_LT(sym.entries.size(), big.entries.size());
  EXPECT_EQ(sym.smal, sym.entries);
  // the bins of the unique pairs hold the images too: whole matrices
  EXPECT_LT(sym.K.size(), big.K.size());
  expect_kij(sym);
  for (const auto& [key, v] : sym.entries) {
    const auto it = sym.ref.find(key);
    ASSERT_NE(it, sym.ref.end());
    EXPECT_NEAR(double(v), it->second, 2e-8 / sym.thr + 1e-7 * std::fabs(it->second));
  }
}

}  // namespace

namespace {

// Two H2 molecules (bonds along z, 1.4 bohr) R bohr apart along x, 6-31G**:
// the multipole estimate of the weak pair against the exact projected
// exchange matrix (a~ i|b~ j) from libint2's integrals over the same weak
// domains; the largest error relative to the largest element.
class LmpMultipole : public drvtest::DriverRun {
 protected:
  double relative_error(double R) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    double err = -1.0;
    xal::module_table().newtransloc = [&err] {
      const xal::LmpSetup L = xal::lmpsetup();
      xal::lmpproj(L.ncf, L.ncorr, L.occu.data(), false);
      EXPECT_EQ(L.pairs.nweak, 1);
      const int n = L.ncf, no = L.ncorr;
      const std::size_t N = std::size_t(n);
      std::vector<std::int16_t> wl(N * std::size_t(no)), ws(static_cast<std::size_t>(no));
      xal::lmweakdom(L.occu.data(), no, wl, ws, 1);
      const xal::io::OpenSpec seq{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Sequential, 0};
      EXPECT_EQ(xal::io::open(61, "w.kij", seq), 0);
      xal::LmpSeqFiles f{60, 1, ".kij"};
      const std::vector<double> P(xal::matview("proj").begin(), xal::matview("proj").end());
      xal::lmweakk(L, wl, ws, P.data(), f);
      xal::io::rewind(61);
      const int ni = ws[1], nj = ws[0];
      std::vector<double> K(std::size_t(ni) * std::size_t(nj));
      xal::lmrdrec(K.data(), int(K.size()), 61);
      xal::io::close(61, true);
      // exact: (mu i|nu j) then both projected
      const int ncs = xal::getivalf("ncs");
      const int* inx = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(ncs)).data();
      int nn = 0;
      const std::vector<double> eri = xaltest::ref_basis_eri(ncs, inx, xal::bl(xal::getivalf("ibas")), nn);
      const auto c = [&](std::size_t mu, int o) { return L.occu[mu + N * std::size_t(o - 1)]; };
      std::vector<double> kij(N * N, 0.0);  // (mu 2|nu 1)
      for (std::size_t m = 0; m < N; ++m)
        for (std::size_t a = 0; a < N; ++a)
          for (std::size_t v = 0; v < N; ++v)
            for (std::size_t b = 0; b < N; ++b) kij[m + N * v] += eri[((m * N + a) * N + v) * N + b] * c(a, 2) * c(b, 1);
      double big = 0.0, diff = 0.0;
      for (int r = 0; r < ni; ++r)
        for (int s = 0; s < nj; ++s) {
          const std::size_t A = std::size_t(wl[N * 1 + std::size_t(r)] - 1), B = std::size_t(wl[std::size_t(s)] - 1);
          double v = 0.0;
          for (std::size_t m = 0; m < N; ++m)
            for (std::size_t u = 0; u < N; ++u) v += P[m + N * A] * kij[m + N * u] * P[u + N * B];
          big = std::max(big, std::fabs(v));
          diff = std::max(diff, std::fabs(v - K[std::size_t(r) + std::size_t(ni) * std::size_t(s)]));
        }
      err = diff / big;
    };
    const std::string x = std::to_string(R);
    // the weak threshold 1e-3, the loosest the card takes: the pair of the
    // two molecules (estimate near 1e-6 at 10 bohr) is weak
    const xal::Termination t = run("%mem=8\ntitl t\ngeom=xal bohr noor symm=0\nH 0 0 0.7\nH 0 0 -0.7\nH " + x +
                                   " 0 0.7\nH " + x + " 0 -0.7\nbasis=6-31g**\nscf thre=10 loca=boys\nlmp2 epsi=(14,3)\nstop\n");
    EXPECT_EQ(t.status, 0) << out();
    return err;
  }
};

TEST_F(LmpMultipole, TwoH2) {
  const double e10 = relative_error(10.0), e15 = relative_error(15.0), e20 = relative_error(20.0);
  EXPECT_GT(e10, 0.0);
  EXPECT_LT(e10, 0.2);
  // the first term left out is of order R^-5: the error relative to the
  // R^-3 leading term falls like R^-2 (its exponent between two distances
  // at least 1.9; a wrong R^-4 term would leave R^-1)
  EXPECT_GE(std::log(e10 / e15) / std::log(15.0 / 10.0), 1.9) << e10 << " " << e15;
  EXPECT_GE(std::log(e15 / e20) / std::log(20.0 / 15.0), 1.9) << e15 << " " << e20;
}

}  // namespace
