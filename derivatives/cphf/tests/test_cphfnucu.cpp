// The open-shell CPHF of nuclear displacements on a model problem: behind
// a double of the first-order Fock build, a random symmetric positive
// operator A per component couples the alpha and beta parts of each atom's
// x, y, z (42 values: 6 functions, both spins), and the density update
// passes the Fock matrices through, so the equations are x = D0 + A x; the
// work records and history slots are real unit files.
//  CphfOpenShell.SolvesTheEquations  accelerated (reset 20 and 3, the
//      latter restarting) and the plain series (past slot 30) give LAPACK's
//      (I - A) x = D0 within 10 thres for both spins, converged, no slot
//      file left; the plain and accelerated results agree; a component
//      whose D0 is zero stays exactly zero (no subspace); the closing Fock
//      build is left in FA, FB
//  CphfOpenShell.NotConverged  maxit 2: false and the S O R R Y box
//  CphfOpenShell.SubspaceOfBothSpins  cphfovlp and cphfextr with both
//      spins: the dense Galerkin solution of the alpha + beta vector, m 1..5
//  CphfOpenShell.SingularReducedMatrix  images equal to their directions
//      make the reduced matrix zero: coefficients 1.0, the solution the
//      start vector of both spins
//  CphfOpenShell.ScreeningRecord  "delta" 0 writes .screen record 2: the
//      shell-pair maxima of |alpha| + |beta| of D0 over the active atoms'
//      perturbations, formed by hand
//  CphfOpenShell.PassesOfTheSolver  CphfNucU over 10 atoms (right-hand
//      sides and results through the task layer's loops on the real
//      kernels): room for 4 atoms runs passes of 4, 4 and 2 whose .dens1,
//      .dens1B and .wens1 records equal those of one pass of all 10 (atoms
//      in list order 10, 1, 9, 2, ...), and leaves .brill record 8 as
//      F0b D0b of the last pass
//  CphfOpenShell.PassTable  cphfatbau: nat 10 with room for 4 atoms gives
//      passes 4, 4, 2 and "cphf will be solved     3 times"; all fitting
//      gives one pass; a pool short of the check and one short of the pass
//      formula print their reports (the second with the words the formula
//      lacks) and stop with status 1
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhess.h"
#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/fock1ent.h"
#include "derivatives/cphf/cphfnucu.h"
#include "derivatives/cphf/tests/synthop.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using synthop::Vec;
constexpr int kNcf = 6, kNtri = 21, kT3 = 3 * kNtri, kNb = 2, kNatoms = 3, kNcs = 4;
const int kFirst[kNcs] = {1, 2, 5, 6}, kLast[kNcs] = {1, 4, 5, 6};

class CphfOpenShell : public xaltest::FreshJob {
 protected:
  std::vector<synthop::Operator> ops;  // one per atom of the pass, on 2 ntri values
  std::vector<int> inx = std::vector<int>(12 * kNcs, 0);
  Vec mass = Vec(kNatoms + kNb, 1.0);
  xal::CphfServices saved{};

  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(200000);
    xal::setchval("scrf", (dir / "job").string());
    xal::setival(xal::key::printh, 0);
    xal::setrval(xal::key::xlvsh, 0.0);
    xal::setrval(xal::key::thref1, 1e-10);
    xal::setrval(xal::key::thref2, 1e-10);
    xal::setival(xal::key::delta, 1);
    xal::setival(xal::key::scree, 0);
    open(60, "job.brill", kNcf * kNcf);
    for (int u : {65, 66, 67, 75, 76, 77}) open(u, "job." + std::to_string(u), kT3);
    open(69, "job.screen", kNcs * kNcs);
    for (int s = 0; s < kNcs; ++s) {
      inx[12 * s + 10] = kFirst[s] - 1;
      inx[12 * s + 9] = kLast[s];
    }
    std::mt19937 g(9);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec r(kNcf * kNcf);
    for (int rec = 1; rec <= 6 * kNb + 2; ++rec) {
      for (double& x : r) x = u(g);
      xal::slv_targets().wrdirec(60, rec, kNcf * kNcf, r.data());
    }
    for (int k = 0; k < kNb; ++k) ops.emplace_back(2 * kNtri, 0.5, 31u + k, true);
    saved = xal::cphfsvc();
    // The update passes the first-order Fock matrix through: L = A.
    xal::cphfsvc().den1upd = [](double f, int n, int, double, const double* F1, const double*,
                                const double*, double* D1, double*, double*) {
      for (int e = 0; e < n * (n + 1) / 2; ++e) D1[e] = f * F1[e];
    };
    xal::set_cphfnucu_fock([this](xal::Fock1Args& a) { fock(a); });
  }
  void TearDown() override {
    xal::set_cphfnucu_fock({});
    xal::cphfsvc() = saved;
    FreshJob::TearDown();
  }
  void open(int unit, const std::string& name, int words) {
    synthop::open_direct(dir, unit, name, words);
  }
  // Element e of component c, spin s of an operator's vector.
  static int at(int s, int c, int e) { return c * 2 * kNtri + s * kNtri + e; }
  // The double of fock1uhf: [FA; FB]_c = A_c [DA; DB]_c for the active atoms.
  void fock(xal::Fock1Args& a) {
    std::fill(a.F, a.F + a.natb * kT3, 0.0);
    std::fill(a.FB, a.FB + a.natb * kT3, 0.0);
    for (int k = 0; k < a.natb; ++k) {
      if (a.atflag[k] != 0) continue;
      Vec v(6 * kNtri);
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) {
          v[at(0, c, e)] = a.D[k * kT3 + c * kNtri + e];
          v[at(1, c, e)] = a.DB[k * kT3 + c * kNtri + e];
        }
      const Vec w = ops[k].apply(v);
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) {
          a.F[k * kT3 + c * kNtri + e] = w[at(0, c, e)];
          a.FB[k * kT3 + c * kNtri + e] = w[at(1, c, e)];
        }
    }
  }
  void write_d0() {
    for (int k = 0; k < kNb; ++k) {
      Vec da(kT3), db(kT3);
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) {
          da[c * kNtri + e] = ops[k].b[at(0, c, e)];
          db[c * kNtri + e] = ops[k].b[at(1, c, e)];
        }
      xal::slv_targets().wrdirec(65, k + 1, kT3, da.data());
      xal::slv_targets().wrdirec(75, k + 1, kT3, db.data());
    }
  }
  struct Run {
    bool converged;
    Vec XA, XB, FA, FB;
    std::string text;
  };
  Run solve(int reset, int noacc, int maxit, double thres) {
    xal::setival(xal::key::reset, reset);
    xal::setival(xal::key::noacc, noacc);
    xal::setival(xal::key::maxit, maxit);
    xal::setrval(xal::key::thres, thres);
    write_d0();
    Run r;
    r.XA.assign(kNb * kT3, 0.0);
    r.XB = r.FA = r.FB = r.XA;
    std::vector<int> flags(kNb, 7);
    const int list[kNb] = {3, 1};
    xal::CphfPassU p;
    p.natoms = kNatoms;
    p.nb = kNb;
    p.pos = 0;
    p.nat = kNb;
    p.list = list;
    p.inx = inx.data();
    p.ncs = kNcs;
    p.ncf = kNcf;
    p.ntri = kNtri;
    p.nocc = 3;
    p.noccB = 2;
    p.mass = mass.data();
    p.thres = thres;
    p.FA = r.FA.data();
    p.FB = r.FB.data();
    p.XA = r.XA.data();
    p.XB = r.XB.data();
    p.flags = flags.data();
    const std::size_t before = output().size();
    r.converged = xal::cphfiteru(p);
    r.text = output().substr(before);
    return r;
  }
  // The largest difference of a run's densities from (I - A)^-1 D0.
  double error(const Run& r) const {
    double d = 0.0;
    for (int k = 0; k < kNb; ++k) {
      const Vec x = ops[k].exact();
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) {
          d = std::max(d, std::abs(r.XA[k * kT3 + c * kNtri + e] - x[at(0, c, e)]));
          d = std::max(d, std::abs(r.XB[k * kT3 + c * kNtri + e] - x[at(1, c, e)]));
        }
    }
    return d;
  }
  bool slots_left() const { return synthop::slot_files_left(dir); }
};

TEST_F(CphfOpenShell, SolvesTheEquations) {
  const double thres = 1e-8;
  // Atom 2's z perturbation has no right-hand side in either spin.
  for (int s = 0; s < 2; ++s)
    for (int e = 0; e < kNtri; ++e) ops[1].b[at(s, 2, e)] = 0.0;
  struct Case {
    const char* name;
    int reset, noacc;
  };
  const Case cases[] = {{"reset 20", 20, 0}, {"reset 3", 3, 0}, {"plain series", 20, 1}};
  std::vector<Run> runs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs.push_back(solve(c.reset, c.noacc, 80, thres));
    const Run& r = runs.back();
    EXPECT_TRUE(r.converged) << r.text;
    EXPECT_LT(error(r), 10 * thres) << r.text;
    EXPECT_FALSE(slots_left());
    EXPECT_EQ(r.text.find("S O R R Y"), std::string::npos);
    for (int e = 0; e < kNtri; ++e) {
      EXPECT_EQ(r.XA[kT3 + 2 * kNtri + e], 0.0);
      EXPECT_EQ(r.XB[kT3 + 2 * kNtri + e], 0.0);
    }
    // FA, FB: the closing build, A times the last solution x - D0.
    for (int k = 0; k < kNb; ++k) {
      Vec v(6 * kNtri);
      for (int cc = 0; cc < 3; ++cc)
        for (int e = 0; e < kNtri; ++e) {
          v[at(0, cc, e)] = r.XA[k * kT3 + cc * kNtri + e] - ops[k].b[at(0, cc, e)];
          v[at(1, cc, e)] = r.XB[k * kT3 + cc * kNtri + e] - ops[k].b[at(1, cc, e)];
        }
      for (int cc = 0; cc < 3; ++cc)
        for (int e = 0; e < kNtri; ++e) {
          EXPECT_NEAR(r.FA[k * kT3 + cc * kNtri + e], v[at(0, cc, e)], 1e-12);
          EXPECT_NEAR(r.FB[k * kT3 + cc * kNtri + e], v[at(1, cc, e)], 1e-12);
        }
    }
  }
  EXPECT_LT(synthop::max_abs_diff(runs[0].XA, runs[2].XA), 10 * thres);
  EXPECT_LT(synthop::max_abs_diff(runs[0].XB, runs[2].XB), 10 * thres);
  EXPECT_NE(runs[1].XA, runs[0].XA);  // the restarts took another road
}

TEST_F(CphfOpenShell, NotConverged) {
  const Run r = solve(20, 0, 2, 1e-9);
  EXPECT_FALSE(r.converged);
  EXPECT_NE(r.text.find("  3      last iteration with full dens1   "), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("--                        S O R R Y                     --"),
            std::string::npos);
  EXPECT_FALSE(slots_left());
}

TEST_F(CphfOpenShell, SubspaceOfBothSpins) {
  // The directions and the subspace solution of one slot (record 2) against
  // the dense Galerkin solution in the Krylov space of the 2 ntri vector.
  const synthop::Operator& op = ops[0];
  auto to_spins = [](const Vec& v) {
    Vec w(2 * kT3);
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) w[s * kT3 + c * kNtri + e] = v[at(s, c, e)];
    return w;
  };
  auto from_spins = [](const Vec& w) {
    Vec v(2 * kT3);
    for (int s = 0; s < 2; ++s)
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) v[at(s, c, e)] = w[s * kT3 + c * kNtri + e];
    return v;
  };
  const Vec v1 = to_spins(op.b);
  xal::slv_targets().wrdirec(66, 2, kT3, v1.data());
  xal::slv_targets().wrdirec(76, 2, kT3, v1.data() + kT3);
  Vec v = v1;
  for (int m = 1; m <= 5; ++m) {
    SCOPED_TRACE(m);
    std::string rl, ro;
    xal::cphfslot(m, rl, ro);
    Vec w = to_spins(op.apply(from_spins(v)));
    xal::cphfslotio(rl, kNtri, 2, w.data(), "write", 2);
    Vec buf(2 * kT3);
    xal::cphfovlp(66, m, kNtri, 2, buf.data(), w.data(), 2);
    xal::cphfslotio(ro, kNtri, 2, w.data(), "write", 2);
    v = w;
    Vec A(m * m), Aw(m * m), b(m + 1), c(m), r(2 * kT3);
    std::vector<int> p1(m), p2(m);
    xal::cphfextr(66, m, kNtri, 2, Aw.data(), A.data(), b.data(), p1.data(), p2.data(), c.data(),
                  nullptr, nullptr, r.data(), 2);
    const Vec ref = op.galerkin(op.b, m);
    EXPECT_LT(synthop::max_abs_diff(from_spins(r), ref), 1e-12 * synthop::max_abs(ref));
  }
  xal::cphfdelf(kT3, 5);
}

TEST_F(CphfOpenShell, SingularReducedMatrix) {
  // One start vector of both spins, its image equal to it: M = <P, R> -
  // <P, P> = 0 for every component.
  Vec v(2 * kT3);
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& x : v) x = u(g);
  xal::slv_targets().wrdirec(66, 2, kT3, v.data());
  xal::slv_targets().wrdirec(76, 2, kT3, v.data() + kT3);
  std::string rl, ro;
  xal::cphfslot(1, rl, ro);
  xal::cphfslotio(rl, kNtri, 2, v.data(), "write", 2);
  Vec A(1), Aw(1), b(2), c(1), r(2 * kT3, 7.0);
  std::vector<int> p1(1), p2(1);
  xal::cphfextr(66, 1, kNtri, 2, Aw.data(), A.data(), b.data(), p1.data(), p2.data(), c.data(),
                nullptr, nullptr, r.data(), 2);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(r, v);
  // The slot file holds alpha as record 3 and beta as record 4.
  Vec rec(kT3);
  xal::file4cphf_o(kT3, 4, rl, rec.data(), "read");
  EXPECT_EQ(rec, Vec(v.begin() + kT3, v.end()));
  xal::cphfdelf(kT3, 1);
}

TEST_F(CphfOpenShell, ScreeningRecord) {
  xal::setival(xal::key::delta, 0);
  write_d0();
  const Run r = solve(20, 0, 80, 1e-7);
  EXPECT_TRUE(r.converged);
  Vec got(kNcs * kNcs);
  xal::slv_targets().rddirec(69, 2, kNcs * kNcs, got.data());
  auto shell = [](int f) {
    int s = 0;
    while (kLast[s] < f) ++s;
    return s;
  };
  Vec want(kNcs * kNcs, 0.0);
  for (int i = 1; i <= kNcf; ++i)
    for (int j = 1; j <= i; ++j) {
      const int e = i * (i - 1) / 2 + j - 1;
      double m = 0.0;
      for (int k = 0; k < kNb; ++k)
        for (int c = 0; c < 3; ++c)
          m = std::max(m, std::abs(ops[k].b[at(0, c, e)]) + std::abs(ops[k].b[at(1, c, e)]));
      for (auto [I, J] : {std::pair{shell(i), shell(j)}, std::pair{shell(j), shell(i)}})
        want[I + J * kNcs] = std::max(want[I + J * kNcs], m);
    }
  for (int q = 0; q < kNcs * kNcs; ++q) EXPECT_NEAR(got[q], want[q], 1e-15) << q;
  EXPECT_EQ(xal::getivalf(xal::key::delta), 1);  // the closing step sets it
}

TEST_F(CphfOpenShell, PassTable) {
  // ncf 2 (ntri 3): the check wants 3*4 + 26*3 + 31 = 121 words, a pass
  // 12 + 33 fixed and 15*3 + 13 + 18 min(nat, 50) per atom (238 for nat 10).
  xal::PoolWord first = 0;
  xal::getmem(0, first);
  xal::relmem(1);
  auto with_free = [&](xal::PoolWord avail) {
    xal::setival(xal::key::lcore, int(first + 1000000 + avail));
  };
  struct Case {
    int nat;
    xal::PoolWord avail;
    int nfull, nb;
    const char* line;
  };
  const Case cases[] = {{10, 45 + 4 * 238 + 100, 2, 4, "cphf will be solved     3 times\n  \n"},
                        {8, 45 + 4 * 202, 2, 4, "cphf will be solved     2 times\n  \n"},
                        {3, 45 + 3 * 112, 1, 3, "cphf will be solved only once \n  \n"},
                        {7, 45 + 3 * 184, 2, 3, "cphf will be solved     3 times\n  \n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nat);
    with_free(c.avail);
    const std::size_t before = output().size();
    const xal::CphfPassPlan p = xal::cphfatbau(c.nat, 2, 3);
    EXPECT_EQ(p.nfull, c.nfull);
    EXPECT_EQ(p.nb, c.nb);
    EXPECT_LE(p.nfull * p.nb, c.nat);
    EXPECT_EQ(output().substr(before), c.line);
  }
  struct Stop {
    xal::PoolWord avail;
    const char* report;
  };
  const Stop stops[] = {
      {100, " not enough memory to handle one atom in cphf\n needed = 121 available = 100\n"
            " increase declared memory by  = 21\n"},
      {200, " not enough memory to handle one atom in cphf\n needed = 283 available = 200\n"
            " increase declared memory by  = 83\n"}};
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.avail);
    with_free(s.avail);
    int status = 0;
    const std::string text = stop_output([&] {
      try {
        xal::cphfatbau(10, 2, 3);
      } catch (const xal::Termination& t) {
        status = t.status;
        throw;
      }
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find(s.report), std::string::npos) << text;
    EXPECT_NE(text.find("stopped because of memory problem in cphf"), std::string::npos) << text;
  }
}

TEST_F(CphfOpenShell, PassesOfTheSolver) {
  constexpr int kNa = 10;
  const int list[kNa] = {10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
  // An operator per atom: the double keys the build by the atom number.
  std::vector<synthop::Operator> atom_ops;
  for (int a = 0; a < kNa; ++a) atom_ops.emplace_back(2 * kNtri, 0.4, 101u + a, true);
  xal::set_cphfnucu_fock([&](xal::Fock1Args& a) {
    std::fill(a.F, a.F + a.natb * kT3, 0.0);
    std::fill(a.FB, a.FB + a.natb * kT3, 0.0);
    for (int k = 0; k < a.natb; ++k) {
      if (a.atflag[k] != 0) continue;
      const synthop::Operator& op = atom_ops[a.unq[a.offset + k] - 1];
      Vec v(6 * kNtri);
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) {
          v[at(0, c, e)] = a.D[k * kT3 + c * kNtri + e];
          v[at(1, c, e)] = a.DB[k * kT3 + c * kNtri + e];
        }
      const Vec w = op.apply(v);
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < kNtri; ++e) {
          a.F[k * kT3 + c * kNtri + e] = w[at(0, c, e)];
          a.FB[k * kT3 + c * kNtri + e] = w[at(1, c, e)];
        }
    }
  });
  xal::setival(xal::key::reset, 20);
  xal::setival(xal::key::noacc, 0);
  xal::setival(xal::key::maxit, 40);
  xal::setrval(xal::key::thres, 1e-9);
  xal::setival(xal::key::ncs, kNcs);
  xal::setival(xal::key::ncf, kNcf);
  for (int u : {61, 62, 63, 64, 71, 73}) open(u, "job." + std::to_string(u), kT3);
  std::mt19937 g(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Zeroth-order data in the pool, at the keys the solver reads.
  auto pool_random = [&](std::string_view key, int words) {
    int idx = 0;
    xal::getmem(words, idx);
    for (double& x : xal::pool_doubles(idx, words)) x = 0.3 * u(g);
    xal::setival(key, idx);
    return idx;
  };
  pool_random(xal::key::ldensi, kNtri);
  pool_random(xal::key::ldensB, kNtri);
  pool_random(xal::key::lfock0, kNtri);
  pool_random(xal::key::lfock0B, kNtri);
  pool_random(xal::key::lvec, kNcf * kNcf);
  pool_random(xal::key::lvecB, kNcf * kNcf);
  for (auto key : {xal::key::lval, xal::key::lvalB}) {
    const int idx = pool_random(key, kNcf);
    double* e = xal::bl(idx);
    for (int i = 0; i < kNcf; ++i) e[i] = -1.0 + 0.4 * i;
  }
  xal::setival(xal::key::nocc, 3);
  xal::setival(xal::key::noccB, 2);
  const int imass = pool_random(xal::key::atmass, 2 * kNa);
  for (int a = 0; a < kNa; ++a) xal::bl(imass)[a] = 1.0 + a;
  int itri = 0;
  xal::getmem4(kNcf, itri);
  int* off = xal::pool_start_ints(itri, kNcf).data();
  for (int i = 1; i <= kNcf; ++i) off[i - 1] = i * (i - 1) / 2;
  xal::twelcom.itrioff = itri;
  for (int a = 1; a <= kNa; ++a)
    for (int unit : {61, 62, 71}) {
      Vec r(kT3);
      for (double& x : r) x = u(g);
      xal::slv_targets().wrdirec(unit, a, kT3, r.data());
    }
  xal::PoolWord first = 0;
  xal::getmem(0, first);
  xal::relmem(1);
  // The pass formula of ncf 6 (ntri 21) and 10 atoms: 3*36 + 11*21 = 339
  // words and 15*21 + 13 + 180 = 508 a atom.
  auto run = [&](xal::PoolWord avail) {
    xal::setival(xal::key::lcore, int(first + 1000000 + 339 + avail));
    const std::size_t before = output().size();
    EXPECT_TRUE(xal::CphfNucU(0, 1.0, false, nullptr, inx.data(), kNcf, kNtri, kNa, kNa, list));
    std::vector<Vec> recs;
    for (int unit : {63, 73, 64})
      for (int a = 1; a <= kNa; ++a) {
        Vec r(kT3);
        xal::slv_targets().rddirec(unit, a, kT3, r.data());
        recs.push_back(r);
      }
    return std::pair{recs, output().substr(before)};
  };
  const auto [one, text1] = run(10 * 508);
  EXPECT_NE(text1.find("cphf will be solved only once \n"), std::string::npos) << text1;
  EXPECT_NE(text1.find("  Solving the CPHF equations   1 time for  10 atoms\n"), std::string::npos);
  const auto [three, text3] = run(4 * 508 + 10);
  EXPECT_NE(text3.find("cphf will be solved     3 times\n"), std::string::npos) << text3;
  for (const char* line : {"  Solving the CPHF equations   1 time for   4 atoms\n",
                           "  Solving the CPHF equations   2 time for   4 atoms\n",
                           "  Solving the CPHF equations   3 time for   2 atoms\n",
                           "Master CPU time for Dens1 and Wens1   = "})
    EXPECT_NE(text3.find(line), std::string::npos) << line;
  double d = 0.0, top = 0.0;
  for (std::size_t q = 0; q < one.size(); ++q) {
    d = std::max(d, synthop::max_abs_diff(one[q], three[q]));
    top = std::max(top, synthop::max_abs(one[q]));
  }
  EXPECT_GT(top, 0.0);
  EXPECT_LT(d, 1e-7 * top);
  // Record 8: F0b D0b of the last pass (nb 2), in the place of an alpha
  // right-hand side of the 4-atom passes.
  Vec want(kNcf * kNcf), got(kNcf * kNcf);
  const double* FB0 = xal::bl(xal::getivalf(xal::key::lfock0B));
  const double* DB0 = xal::bl(xal::getivalf(xal::key::ldensB));
  auto pk = [&](const double* p, int i, int j) {
    return i >= j ? p[i * (i + 1) / 2 + j] : p[j * (j + 1) / 2 + i];
  };
  for (int i = 0; i < kNcf; ++i)
    for (int j = 0; j < kNcf; ++j)
      for (int l = 0; l < kNcf; ++l) want[i + j * kNcf] += pk(FB0, i, l) * pk(DB0, l, j);
  xal::slv_targets().rddirec(60, 8, kNcf * kNcf, got.data());
  EXPECT_LT(synthop::max_abs_diff(got, want), 1e-14);
}

}  // namespace
