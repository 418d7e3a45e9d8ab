// The two-electron second-derivative term Tr{D0 G(D0, g2)} at fixed
// densities against five-point differences (h = 1e-3 bohr) of the
// two-electron forces of Force2e at the same densities, each atom moved
// in turn: RHF, UHF, hybrid and Coulomb only, random densities and an SCF
// one, an sp shell split by SegLsh, with and without symmetry
// images; the driver's prints, timing line and restored state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "basis/segbasis.h"
#include "derivatives/force/force2e.h"
#include "derivatives/force/derfockg1.h"
#include "derivatives/hessian/hes2e.h"
#include "derivatives/hessian/hes2e1.h"
#include "derivatives/hessian/dipder.h"
#include "derivatives/hessian/hessvc.h"
#include "integrals/onel/inton.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/symfile.h"
#include "derivatives/hessian/fder1e.h"
#include "derivatives/hessian/hesnuc.h"
#include "derivatives/hessian/hesone.h"
#include "derivatives/hessian/hesovlkin.h"
#include "derivatives/hessian/vnehess.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/setup/intbook.h"
#include "derivatives/hessian/prd2int.h"
#include "derivatives/force/symops.h"
#include "derivatives/cphf/tests/scfref.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/onel/symimg.h"
#include "molecule/symload.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "tests/support/blockfix.h"

namespace xal {
namespace {

using xaltest::ShellSpec;
using Centres = std::vector<std::array<double, 3>>;

struct Molecule {
  Centres centres;
  std::vector<ShellSpec> shells;
  int ncf = 0;
};

// Water, C1, with s (one of two contractions split as two shells), p and
// Cartesian d on oxygen, s and p on the hydrogens.
Molecule water() {
  return {{{0.0, 0.05, 0.2217}, {0.1, 1.4309, -0.8867}, {-0.02, -1.4309, -0.9}},
          {{1, 1, {130.7, 23.8, 6.44}, {{0.154, 0.535, 0.445}}},
           {1, 1, {5.03, 1.17}, {{-0.1, 0.4}}},
           {1, 1, {0.38}, {{1.0}}},
           {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 3, {3.42, 0.62}, {{0.154, 0.535}}},
           {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}}},
           {2, 2, {0.9}, {{1.0}}},
           {5, 1, {0.8}, {{1.0}}}},
          17};
}

// A C1 four-atom molecule with a two-contraction s shell, p, spherical
// and Cartesian d and a Cartesian f.
Molecule four_atoms() {
  return {{{0.0, 0.1, -0.05}, {0.2, -0.1, 2.3}, {1.7, 0.3, -0.9}, {-1.2, 1.4, -0.6}},
          {{1, 1, {5.0, 1.2, 0.3}, {{0.3, 0.6, 0.2}, {-0.1, 0.2, 0.9}}},
           {1, 2, {4.0, 0.9}, {{0.4, 0.7}}},
           {1, 3, {3.42, 0.62}, {{0.154, 0.535}}},
           {1, 4, {1.5}, {{1.0}}},
           {2, 1, {1.1, 0.35}, {{0.5, 0.6}}},
           {2, 2, {0.9}, {{1.0}}},
           {2, 3, {0.8}, {{1.0}}},
           {4, 1, {0.8}, {{1.0}}},
           {5, 2, {0.7}, {{1.0}}},
           {7, 1, {0.9}, {{1.0}}}},
          35};
}

// The water above with the oxygen's valence s and p as one sp shell.
Molecule water_sp() {
  Molecule m = water();
  m.shells = {{1, 1, {130.7, 23.8, 6.44}, {{0.154, 0.535, 0.445}}},
              {3, 1, {5.03, 1.17, 0.38}, {{-0.1, 0.4, 0.7}, {0.156, 0.608, 0.392}}},
              {1, 2, {3.42, 0.62}, {{0.154, 0.535}}},
              {1, 3, {3.42, 0.62}, {{0.154, 0.535}}},
              {2, 2, {0.9}, {{1.0}}},
              {5, 1, {0.8}, {{1.0}}}};
  m.ncf = 16;
  return m;
}

struct Case {
  std::string name;
  bool closed;
  int idft;
  double ax;
};
const Case kCases[] = {{"RHF", true, 0, 0.0},
                       {"UHF", false, 0, 0.0},
                       {"hybrid", true, 3, 0.2},
                       {"Coulomb only", true, 3, 0.0}};

std::vector<double> random_density(int ncf, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> p(std::size_t(ncf * (ncf + 1) / 2));
  for (int a = 0; a < ncf; ++a)
    for (int b = 0; b <= a; ++b) p[std::size_t(a * (a + 1) / 2 + b)] = u(rng) + (a == b ? 0.8 : 0.0);
  return p;
}

// The operation codes of a molecule's group, the atom images from the
// operations' axis signs (op_sign_triples) applied to the centres, and the
// function images (symimg) of the laid-out basis.
void sym_tables(const std::vector<int>& codes, const Centres& c) {
  const int nsym = int(codes.size()), na = int(c.size());
  symblock[0] = nsym;
  for (int k = 0; k < nsym; ++k) symblock[k + 1] = codes[std::size_t(k)];
  std::vector<int> signs(3 * std::size_t(nsym));
  op_sign_triples(nsym, codes.data(), signs.data());
  PoolWord isyo = 0, inu = 0;
  getmem4(7, isyo);
  std::span<int> o = pool_start_ints(isyo, 7);
  std::fill(o.begin(), o.end(), 0);
  for (int k = 0; k < nsym; ++k) o[std::size_t(k)] = codes[std::size_t(k)];
  getmem4(7 * PoolWord(na), inu);
  std::span<int> t = pool_start_ints(inu, 7 * PoolWord(na));
  for (int k = 0; k < nsym; ++k)
    for (int a = 0; a < na; ++a)
      for (int b = 0; b < na; ++b) {
        bool same = true;
        for (int d = 0; d < 3; ++d)
          same = same && std::abs(signs[std::size_t(3 * k + d)] * c[std::size_t(a)][std::size_t(d)] -
                                  c[std::size_t(b)][std::size_t(d)]) < 1e-9;
        if (same) t[std::size_t(a + na * k)] = b + 1;
      }
  setival(key::nsym, nsym);
  setival(key::nsyo, int(isyo));
  setival(key::SymNuPr, int(inu));
  setival(key::SymNuPr1, int(inu));
  symimg(false);
}

// The group average of a packed density over the function images of
// "SymFunPr" (signed), the identity and nsym operations.
std::vector<double> symmetrised(const std::vector<double>& p, int ncf, int nsym) {
  const std::span<int> f = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf));
  auto el = [&](int a, int b) { return p[std::size_t(std::max(a, b) * (std::max(a, b) + 1) / 2 + std::min(a, b))]; };
  const double w = 1.0 / (nsym + 1);
  std::vector<double> sq(std::size_t(ncf * ncf), 0.0);
  for (int a = 0; a < ncf; ++a)
    for (int b = 0; b < ncf; ++b) {
      sq[std::size_t(a * ncf + b)] += w * el(a, b);
      for (int op = 0; op < nsym; ++op) {
        const int ia = f[std::size_t(op + 7 * a)], ib = f[std::size_t(op + 7 * b)];
        const double sg = (ia < 0) == (ib < 0) ? 1.0 : -1.0;
        sq[std::size_t((std::abs(ia) - 1) * ncf + std::abs(ib) - 1)] += w * sg * el(a, b);
      }
    }
  std::vector<double> out(p.size());
  for (int a = 0; a < ncf; ++a)
    for (int b = 0; b <= a; ++b) out[std::size_t(a * (a + 1) / 2 + b)] = sq[std::size_t(a * ncf + b)];
  return out;
}

class Hess2e : public xaltest::TaskJob {
 protected:
  static constexpr int kPool = 8000000;
  const double thr = 1.0e-13;
  Molecule mol = water();
  std::vector<double> da, db;

  void SetUp() override {
    TaskJob::SetUp();
    xaltest::alloc_pool(kPool);
    twelcom.lcore = kPool;
    da = random_density(mol.ncf, 7);
    db = random_density(mol.ncf, 8);
    setival(key::nsym, 0);
    setival(key::printh, 0);
  }
  int lay_out(const Centres& c) {
    const xaltest::BlockBasis b = xaltest::make_block_basis(c, mol.shells);
    return xaltest::store_task_basis(b, int(c.size()));
  }
  // The densities in the pool ("ldensi", "ldensB"); with sp shells the
  // basis split by SegLsh as the Hessian's driver leaves it, the densities
  // permuted alike (C1 images made unless images_made). Returns the shell
  // table to use.
  int densities_in_pool(int ictr, bool closed, const Centres& c, bool images_made) {
    if (!images_made) sym_tables({}, c);
    PoolWord ida = 0, idb = 0;
    getmem(PoolWord(da.size()), ida);
    getmem(PoolWord(db.size()), idb);
    std::copy(da.begin(), da.end(), bl(ida));
    std::copy(db.begin(), db.end(), bl(idb));
    setival(key::ldensi, int(ida));
    setival(key::ldensB, int(idb));
    split = 0;
    const int ncs = getivalf(key::ncs);
    SegLsh(closed, bl(), pool_ints(ictr, 12 * PoolWord(ncs)).data(), ictr, split, "forces");
    return ictr;
  }
  int split = 0;  // sp shells split by the last densities_in_pool
  // Two-electron forces at centres c (divided out of the threshold).
  std::vector<double> forces(const Centres& c, const Case& k) {
    PoolMark mark;
    int ictr = densities_in_pool(lay_out(c), k.closed, c, false);
    const TaskResult t = twoinits(kPool, 0, 1, 1, 0, 0, 0, thr, 91, 3, 0);
    std::vector<int> labels(std::size_t(std::max(t.maxlabels, 1)));
    std::vector<double> f(3 * c.size(), 0.0);
    Force2eArgs a;
    a.idft = k.idft, a.xfac = k.ax, a.rhf = k.closed, a.nblocks = t.nblocks;
    a.inx = pool_ints(ictr, 12 * PoolWord(getivalf(key::ncs))).data();
    a.ntri = mol.ncf * (mol.ncf + 1) / 2, a.thres = thr;
    a.dens = bl(getivalf(key::ldensi)), a.densB = k.closed ? nullptr : bl(getivalf(key::ldensB));
    a.forces = f.data(), a.labels = labels.data();
    slvftcf(a);
    RestLsh(bl(), ictr, split);
    for (double& x : f) x *= thr;
    return f;
  }
  // The Hessian of hess2e2 at the molecule's centres, full square from
  // its upper triangle.
  std::vector<int> codes;  // the group's operation codes (symmetry runs)
  std::vector<double> hessian(const Case& k, int nsym = 0) {
    PoolMark mark;
    int ictr = lay_out(mol.centres);
    if (nsym > 0) sym_tables(codes, mol.centres);
    const int n = 3 * int(mol.centres.size());
    PoolWord ih = 0;
    getmem(PoolWord(n) * n, ih);
    std::fill(bl(ih), bl(ih) + n * n, 0.0);
    setival(key::lhess, int(ih));
    ictr = densities_in_pool(ictr, k.closed, mol.centres, nsym > 0);
    setrval(key::threg2, thr);
    setival(key::ndum, 0);
    setival(key::incore, 0);
    // The record's basis as the SCF's set-up leaves it.
    twoinits(kPool, nsym, 1, 1, 0, 0, 0, thr, 91, 1, 0);
    setival(key::nsym, nsym);
    hess2e2(k.idft, k.ax, k.closed, ictr);
    setival(key::nsym, 0);
    RestLsh(bl(), ictr, split);
    std::vector<double> h(bl(ih), bl(ih) + n * n);
    for (int c = 0; c < n; ++c)
      for (int r = c + 1; r < n; ++r) h[std::size_t(r + n * c)] = h[std::size_t(c + n * r)];
    return h;
  }
};

// H(X, Y) = -dF_X / dY, five-point differences of the forces.
std::vector<double> fd_hessian(Hess2e& t, const Molecule& m, const Case& k,
                               const std::function<std::vector<double>(const Centres&)>& force) {
  const int n = 3 * int(m.centres.size());
  std::vector<double> h(std::size_t(n * n), 0.0);
  const double step = 1.0e-3;
  static constexpr double kW[4] = {1.0, -8.0, 8.0, -1.0};
  static constexpr int kSteps[4] = {-2, -1, 1, 2};
  (void)t;
  (void)k;
  for (int Y = 0; Y < n; ++Y)
    for (int p = 0; p < 4; ++p) {
      Centres c = m.centres;
      c[std::size_t(Y / 3)][std::size_t(Y % 3)] += kSteps[p] * step;
      const std::vector<double> f = force(c);
      for (int X = 0; X < n; ++X) h[std::size_t(X + n * Y)] -= kW[p] * f[std::size_t(X)] / (12.0 * step);
    }
  return h;
}

TEST_F(Hess2e, AgainstDifferencesOfTheForces) {
  const int requests = xaltest::pool_requests();
  std::vector<std::pair<std::string, Case>> runs;
  for (const Case& k : kCases) runs.push_back({"water", k});
  runs.push_back({"four atoms", kCases[0]});
  runs.push_back({"four atoms", kCases[1]});
  // An sp shell split by SegLsh: an SCF density (closed shells), random
  // densities (open shell).
  for (const Case& k : {kCases[0], kCases[2], kCases[3]}) runs.push_back({"water sp, SCF density", k});
  runs.push_back({"water sp, random densities", kCases[1]});
  std::string now = "water";
  for (const auto& [where, k] : runs) {
    if (where != now) {
      now = where;
      if (where == "four atoms") {
        mol = four_atoms();
        da = random_density(mol.ncf, 11);
        db = random_density(mol.ncf, 12);
      } else {
        mol = water_sp();
        da = random_density(mol.ncf, 13);
        db = random_density(mol.ncf, 14);
      }
      if (where == "water sp, SCF density") {
        PoolMark mark;
        lay_out(mol.centres);
        const std::vector<xaltest::RefCharge> nuclei = {
            {8.0, mol.centres[0]}, {1.0, mol.centres[1]}, {1.0, mol.centres[2]}};
        da = scfref::rhf(getivalf(key::ncs), pool_ints(getivalf(key::ictr), 12 * PoolWord(getivalf(key::ncs))).data(),
                         bl(getivalf(key::ibas)), nuclei, 5)
                 .D;
      }
    }
    SCOPED_TRACE(where + " " + k.name);
    const std::vector<double> want =
        fd_hessian(*this, mol, k, [&](const Centres& c) { return forces(c, k); });
    const std::vector<double> got = hessian(k);
    EXPECT_EQ(split, where.starts_with("water sp") ? 1 : 0) << "sp shells split";
    const int n = 3 * int(mol.centres.size());
    double err = 0.0, big = 0.0;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r <= c; ++r) {
        const std::size_t e = std::size_t(r + n * c);
        err = std::max(err, std::abs(got[e] - want[e]));
        big = std::max(big, std::abs(want[e]));
      }
    EXPECT_LE(err, 1.0e-8) << "largest " << big;
    std::printf("%s %s: hess2e2 against differences %.2g of %.3g\n", where.c_str(), k.name.c_str(),
                err, big);
  }
  EXPECT_EQ(xaltest::pool_requests(), requests);
}

// The invariants of the term, one table: each 3 x 3 block row sums to zero
// (translational invariance); Hes2eCX with ax = 1 is Hartree-Fock; an open
// shell with both densities D/2 equals the closed shell of D; Coulomb only
// equals Hartree-Fock less its exchange (the difference of two exchange
// weights is linear in the weight).
TEST_F(Hess2e, Invariants) {
  const int n = 3 * int(mol.centres.size());
  const auto hf = hessian({"RHF", true, 0, 0.0});
  const auto ax1 = hessian({"ax 1", true, 3, 1.0});
  const auto j = hessian({"J", true, 3, 0.0});
  const auto half = hessian({"ax 0.5", true, 3, 0.5});
  const std::vector<double> full = da;
  for (double& x : da) x *= 0.5;
  db = da;
  const auto open = hessian({"UHF D/2", false, 0, 0.0});
  da = full;
  double big = 0.0;
  for (double x : hf) big = std::max(big, std::abs(x));
  struct Row {
    const char* what;
    double err;
  };
  std::vector<Row> rows;
  double sum = 0.0, eax = 0.0, eopen = 0.0, elin = 0.0;
  for (int c = 0; c < n; ++c)
    for (int d = 0; d < 3; ++d) {
      double s = 0.0;
      for (int a = 0; a < n / 3; ++a) s += hf[std::size_t(3 * a + d + n * c)];
      sum = std::max(sum, std::abs(s));
    }
  for (std::size_t e = 0; e < hf.size(); ++e) {
    eax = std::max(eax, std::abs(ax1[e] - hf[e]));
    eopen = std::max(eopen, std::abs(open[e] - hf[e]));
    elin = std::max(elin, std::abs((hf[e] - j[e]) - 2.0 * (half[e] - j[e])));
  }
  rows = {{"block rows sum to zero", sum},
          {"ax = 1 is Hartree-Fock", eax},
          {"open shell D/2 + D/2 is the closed shell", eopen},
          {"exchange linear in its weight", elin}};
  for (const Row& r : rows) EXPECT_LE(r.err, 1.0e-12 * big) << r.what;
}

// The driver: its timing line, the contribution's print at printh 2 (the
// Hessian times threg2 once), "na" given back with dummy atoms, the
// package's thresholds and cache as before.
TEST_F(Hess2e, DriverStateAndPrints) {
  const Case k{"RHF", true, 0, 0.0};
  setival(key::printh, 0);
  const auto quiet = hessian(k);
  setival(key::printh, 2);
  setival(key::na, 3);
  twelcom.thrint = 0.25, twelcom.thrinv = 4.0, twelcom.thrpi = 0.5;
  PoolMark mark;
  const int ictr = lay_out(mol.centres);
  twoinits(kPool, 0, 1, 1, 0, 0, 0, thr, 91, 1, 0);
  twelcom.thrint = 0.25, twelcom.thrinv = 4.0, twelcom.thrpi = 0.5, twelcom.cach = 12345;
  const int n = 9;
  std::vector<double> h(n * n, 0.0);
  PoolWord ih = 0, ida = 0;
  getmem(n * n, ih);
  getmem(PoolWord(da.size()), ida);
  std::fill(bl(ih), bl(ih) + n * n, 0.0);
  std::copy(da.begin(), da.end(), bl(ida));
  setival(key::lhess, int(ih));
  setival(key::ldensi, int(ida));
  setrval(key::threg2, thr);
  setival(key::ndum, 2);
  hess2e2(0, 0.0, true, ictr);
  EXPECT_EQ(getivalf(key::na), 3);
  EXPECT_EQ(twelcom.na, 3);
  EXPECT_EQ(twelcom.thrint, 0.25);
  EXPECT_EQ(twelcom.thrinv, 4.0);
  EXPECT_EQ(twelcom.thrpi, 0.5);
  EXPECT_EQ(twelcom.cach, 12345);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r)
      EXPECT_NEAR(bl(ih)[r + n * c], quiet[std::size_t(r + n * c)], 1e-14 * std::abs(quiet[0]) + 1e-15);
  const std::string out = output();
  EXPECT_NE(out.find("Master CPU time for 2e-2nd deriv.integ. ="), std::string::npos);
  EXPECT_EQ(out.find("Integral calculation is"), std::string::npos);  // full-direct
  const auto at = out.find(" HESSIAN with Tr{ D0*G(D0,g2) } contributions");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(out.find("contr. no=1 : Tr{D0*G(D0,g2) }", at), std::string::npos);
  // The printed (1, 1) element is the scaled one.
  char want[64];
  std::snprintf(want, sizeof want, "xx xy xz :%15.3f", quiet[0]);
  EXPECT_NE(out.find(want, at), std::string::npos) << want;
}

// Ethylene, oriented (D2h), s, p and Cartesian d on the carbons, s on
// the hydrogens, shells by rising angular momentum.
Molecule ethylene() {
  Molecule m;
  m.centres = {{0.0, 0.0, 1.26}, {0.0, 0.0, -1.26}, {0.0, 1.74, 2.33},
               {0.0, -1.74, 2.33}, {0.0, 1.74, -2.33}, {0.0, -1.74, -2.33}};
  for (int c : {1, 2}) m.shells.push_back({1, c, {5.0, 1.2}, {{0.3, 0.7}}});
  for (int c : {3, 4, 5, 6}) m.shells.push_back({1, c, {3.42, 0.62}, {{0.154, 0.535}}});
  for (int c : {1, 2}) m.shells.push_back({2, c, {1.1, 0.35}, {{0.5, 0.6}}});
  m.shells.push_back({5, 1, {0.8}, {{1.0}}});
  m.shells.push_back({5, 2, {0.8}, {{1.0}}});
  m.ncf = 2 * 4 + 4 + 12;
  return m;
}

// The set-up plans storage for energy and Fock tasks only: a second-
// derivative task (code 4) is full-direct whatever storage it is offered,
// so hess2e2 never prints its "Integral calculation is" line.
TEST_F(Hess2e, SecondDerivativeTaskIsAlwaysFullDirect) {
  for (int storage : {0, 1, 2}) {
    PoolMark mark;
    const int ictr = lay_out(mol.centres);
    twelcom.iforwhat = 4;
    const TaskResult t = twoinit(ictr, 1, 0, thr, 4, storage);
    EXPECT_EQ(rtrim(t.intmode), "full-direct") << "storage " << storage;
  }
}

// C2v water and D2h ethylene: the symmetry-unique quartets with their
// images equal the pass with symmetry off in the upper triangle (1e-10),
// closed and open shell.
TEST_F(Hess2e, SymmetryImagesEqualSymmetryOff) {
  struct Group {
    const char* what;
    std::vector<int> codes;
  };
  for (const Group& g : {Group{"C2v water", {4, 1, 2}}, Group{"D2h ethylene", {1, 2, 3, 4, 5, 6, 7}}}) {
    SCOPED_TRACE(g.what);
    if (g.codes.size() == 3) {
      // The hydrogens' shells the same on both.
      mol.centres = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};
      mol.shells.insert(mol.shells.begin() + 7, ShellSpec{2, 3, {0.9}, {{1.0}}});
      mol.ncf += 3;
    } else {
      mol = ethylene();
    }
    codes = g.codes;
    const int nsym = int(codes.size());
    da = random_density(mol.ncf, 7);
    db = random_density(mol.ncf, 8);
    {
      PoolMark mark;
      lay_out(mol.centres);
      sym_tables(codes, mol.centres);
      da = symmetrised(da, mol.ncf, nsym);
      db = symmetrised(db, mol.ncf, nsym);
    }
    for (const Case& k : {Case{"RHF", true, 0, 0.0}, Case{"UHF", false, 0, 0.0},
                          Case{"Coulomb only", true, 3, 0.0}}) {
      SCOPED_TRACE(k.name);
      const auto off = hessian(k, 0), on = hessian(k, nsym);
      const int n = 3 * int(mol.centres.size());
      double err = 0.0, big = 0.0;
      for (int c = 0; c < n; ++c)
        for (int r = 0; r <= c; ++r) {
          err = std::max(err, std::abs(on[std::size_t(r + n * c)] - off[std::size_t(r + n * c)]));
          big = std::max(big, std::abs(off[std::size_t(r + n * c)]));
        }
      EXPECT_LE(err, 1.0e-10) << "largest " << big;
      std::printf("%s %s: symmetry on - off %.2g of %.3g\n", g.what, k.name.c_str(), err, big);
    }
  }
}

// ---- the two-electron derivative Fock records (hess2e1) ------------------

class Hess2e1 : public Hess2e {
 protected:
  // Records 1..na of ".fock1" (and ".fock1B") after hess2e1 with `room`
  // words free beyond the reserve (0: the whole pool); unique atoms `unq`
  // (empty: every atom).
  struct Records {
    std::vector<std::vector<double>> a, b;
  };
  std::vector<int> unq;
  // Water in C2v (both hydrogens with the same shells) and densities
  // symmetrised over the group.
  void c2v_water() {
    mol.centres = {{0.0, 0.0, 0.2217}, {0.0, 1.4309, -0.8867}, {0.0, -1.4309, -0.8867}};
    mol.shells.insert(mol.shells.begin() + 7, ShellSpec{2, 3, {0.9}, {{1.0}}});
    mol.ncf += 3;
    codes = {4, 1, 2};
    {
      PoolMark mark;
      lay_out(mol.centres);
      sym_tables(codes, mol.centres);
      da = symmetrised(random_density(mol.ncf, 7), mol.ncf, 3);
      db = symmetrised(random_density(mol.ncf, 8), mol.ncf, 3);
    }
  }
  // "natunq", "listunq", "listrea" in the pool for unq (empty: every atom).
  std::vector<int> unique_lists(int na) {
    std::vector<int> u = unq;
    if (u.empty())
      for (int a = 1; a <= na; ++a) u.push_back(a);
    PoolWord iu = 0, ir = 0;
    getmem4(PoolWord(u.size()), iu);
    getmem4(na, ir);
    std::span<int> lu = pool_start_ints(iu, PoolWord(u.size())), lr = pool_start_ints(ir, na);
    std::copy(u.begin(), u.end(), lu.begin());
    std::fill(lr.begin(), lr.end(), 0);
    for (std::size_t p = 0; p < u.size(); ++p) lr[std::size_t(u[p] - 1)] = int(p) + 1;
    setival(key::natunq, int(u.size()));
    setival(key::listunq, int(iu));
    setival(key::listrea, int(ir));
    return u;
  }
  Records fock1(const Case& k, int nsym, long long room) {
    PoolMark mark;
    int ictr = lay_out(mol.centres);
    if (nsym > 0) sym_tables(codes, mol.centres);
    ictr = densities_in_pool(ictr, k.closed, mol.centres, nsym > 0);
    const int na = int(mol.centres.size()), ncf = mol.ncf, ntri = ncf * (ncf + 1) / 2;
    const int ncs = getivalf(key::ncs);
    for (int unit : {61, 71, 69}) io::close(unit, true);
    open_records(ntri, ncs);
    std::vector<double> screen(std::size_t(ncs) * ncs, 1.0);
    slv_targets().wrdirec(69, 1, ncs * ncs, screen.data());
    const std::vector<int> u = unique_lists(na);
    setival(key::ngener, 2);
    setrval(key::thref1, thr);
    setival(key::incore, 0);
    twoinits(kPool, nsym, 1, 1, 0, 0, 0, thr, 91, 1, 0);
    setival(key::nsym, nsym);
    PoolWord f = 0;
    getmem(0, f);
    relmem(1);
    const double ax = k.ax;
    setival(key::lcore, kPool);
    if (room > 0) {
      // What hess2e1 takes before its plan: the shortfall its memory
      // report gives with no room at all.
      setival(key::lcore, int(f + 1000000));
      std::string report;
      {
        PoolMark calibration;
        report = stop_output([&] { hess2e1(k.idft, &ax, k.closed, ictr); });
      }
      const auto at = report.find(" available = ");
      EXPECT_NE(at, std::string::npos) << report;
      const long long taken = -std::stoll(report.substr(at + 13));
      setival(key::lcore, int(f + 1000000 + room + taken));
      for (int unit : {61, 71, 69}) io::close(unit);
      open_records(ntri, ncs);
    }
    twelcom.thrint = 0.25, twelcom.thrinv = 4.0, twelcom.thrpi = 0.5, twelcom.cach = 777;
    hess2e1(k.idft, &ax, k.closed, ictr);
    setival(key::nsym, 0);
    RestLsh(bl(), ictr, split);
    Records r;
    for (int a = 1; a <= na; ++a) {
      r.a.emplace_back(3 * std::size_t(ntri));
      slv_targets().rddirec(61, a, 3 * ntri, r.a.back().data());
      if (k.closed) continue;
      r.b.emplace_back(3 * std::size_t(ntri));
      slv_targets().rddirec(71, a, 3 * ntri, r.b.back().data());
    }
    return r;
  }
  void open_records(int ntri, int ncs) {
    for (const auto& [unit, name, words] :
         {std::tuple{61, "job.fock1", 3 * ntri}, std::tuple{71, "job.fock1B", 3 * ntri},
          std::tuple{69, "job.screen", ncs * ncs}}) {
      io::OpenSpec spec;
      spec.form = io::Form::Unformatted;
      spec.access = io::Access::Direct;
      spec.reclen = std::int64_t(words) * 8;
      ASSERT_EQ(io::open(unit, (dir / name).string(), spec), 0);
    }
  }
  // G(D0,g1) of every atom by one direct pass of DerFockG1 with the
  // closed-shell (thr / 2 off the diagonal, thr on it) or open-shell (thr,
  // 2 thr) factors, as records.
  Records direct(const Case& k) {
    PoolMark mark;
    int ictr = lay_out(mol.centres);
    ictr = densities_in_pool(ictr, k.closed, mol.centres, false);
    const int na = int(mol.centres.size()), ncf = mol.ncf, ntri = ncf * (ncf + 1) / 2;
    const int ncs = getivalf(key::ncs);
    const TaskResult t = twoinits(kPool, 0, 1, 1, 0, 0, 0, thr, 91, 3, 0);
    std::vector<int> labels(std::size_t(std::max(t.maxlabels, 1)), 0), fnc(std::size_t(ncf), 0),
        work(std::size_t(ncf), 0);
    const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
    get_center(ncs, ncf, inx, fnc.data());
    std::vector<double> dsmax(2 * std::size_t(ncs) * ncs, 1.0), dt(std::size_t(ntri), 0.0);
    for (int e = 0; e < ntri; ++e) dt[std::size_t(e)] = da[std::size_t(e)] + (k.closed ? 0.0 : db[std::size_t(e)]);
    shdenmax(inx, ncf, ncs, dt.data(), dsmax.data(), work.data());
    std::vector<double> fa(3 * std::size_t(na) * ntri, 0.0), fb = fa;
    DerFockG1Args a;
    a.idft = k.idft, a.xfac = k.ax, a.rhf = k.closed, a.nsuper = t.nblocks, a.inx = inx;
    a.ntri = ntri, a.thrint = thr, a.iat1 = 1, a.iat2 = na, a.allat = true;
    a.dsmax = dsmax.data(), a.fncenter = fnc.data(), a.den = bl(getivalf(key::ldensi));
    a.denB = k.closed ? nullptr : bl(getivalf(key::ldensB));
    a.fder = fa.data(), a.fderB = fb.data(), a.labels = labels.data();
    slvdfock(a);
    RestLsh(bl(), ictr, split);
    Records r;
    for (int at = 0; at < na; ++at) {
      r.a.emplace_back(3 * std::size_t(ntri));
      if (!k.closed) r.b.emplace_back(3 * std::size_t(ntri));
      int e = 0;
      for (int i = 1; i <= ncf; ++i)
        for (int j = 1; j <= i; ++j, ++e)
          for (int c = 0; c < 3; ++c) {
            const double f = (k.closed ? 0.5 : 1.0) * thr * (i == j ? 2.0 : 1.0);
            const std::size_t w = (std::size_t(e) * na + at) * 3 + c;
            r.a.back()[std::size_t(c * ntri + e)] = f * fa[w];
            if (!k.closed) r.b.back()[std::size_t(c * ntri + e)] = f * fb[w];
          }
    }
    return r;
  }
  static double diff(const Records& x, const Records& y, double& big) {
    double d = 0.0;
    big = 0.0;
    for (int s = 0; s < 2; ++s) {
      const auto& u = s ? x.b : x.a;
      const auto& v = s ? y.b : y.a;
      EXPECT_EQ(u.size(), v.size());
      for (std::size_t a = 0; a < std::min(u.size(), v.size()); ++a)
        for (std::size_t e = 0; e < u[a].size(); ++e) {
          d = std::max(d, std::abs(u[a][e] - v[a][e]));
          big = std::max(big, std::abs(v[a][e]));
        }
    }
    return d;
  }
};

// hess2e1's records against one direct pass with the scaling written out,
// for one, two and three passes (each atom's room is 3 ntri words, 6 ntri
// for the first atom); the pass lines and the package's state put back.
TEST_F(Hess2e1, RecordsInPassesAgainstOneDirectPass) {
  const int ntri = mol.ncf * (mol.ncf + 1) / 2;
  for (const Case& k : {Case{"RHF", true, 0, 0.0}, Case{"UHF", false, 0, 0.0},
                        Case{"hybrid", true, 3, 0.2}}) {
    SCOPED_TRACE(k.name);
    const Records want = direct(k);
    const int per = k.closed ? 3 : 6;
    for (const auto& [room, passes] : {std::pair{0LL, 1}, std::pair{(per + 2LL * per) * ntri, 2},
                                       std::pair{(per + 1LL * per) * ntri, 3}}) {
      SCOPED_TRACE("passes " + std::to_string(passes));
      const std::size_t from = output().size();
      const Records got = fock1(k, 0, room);
      double big = 0.0;
      const double d = diff(got, want, big);
      EXPECT_LE(d, 1e-12 * big) << "largest " << big;
      const std::string out = output().substr(from);
      const std::string head = k.idft > 0 ? "HF  contributions to Fder will be calculated in "
                                          : "Fder will be calculated in ";
      const std::string count = passes == 1 ? "1 pass" : " " + std::to_string(passes) + " passes";
      EXPECT_NE(out.find("\n" + head + count + "\n\n"), std::string::npos) << out;
      EXPECT_NE(out.find("  Constructing G(D0,g1) matrices   " + std::to_string(passes) +
                         " time for   " + std::to_string(3 / passes + (passes == 2 ? 0 : 0))),
                std::string::npos)
          << out;
      EXPECT_NE(out.find("Master CPU time for 2e-1st deriv.integ. ="), std::string::npos);
      EXPECT_EQ(out.find("Integral calculation is"), std::string::npos);
      EXPECT_EQ(twelcom.thrint, 0.25);
      EXPECT_EQ(twelcom.thrinv, 4.0);
      EXPECT_EQ(twelcom.thrpi, 0.5);
      EXPECT_EQ(twelcom.cach, 777);
    }
  }
}

// C2v water: the records with symmetry (all atoms and FderSymAvg; the
// unique atoms O and H1 with FderSymGen when the pool holds one atom a
// pass) equal those with symmetry off (1e-10).
TEST_F(Hess2e1, SymmetryCompletesTheRecords) {
  c2v_water();
  const int ntri = mol.ncf * (mol.ncf + 1) / 2;
  for (const Case& k : {Case{"RHF", true, 0, 0.0}, Case{"UHF", false, 0, 0.0}}) {
    SCOPED_TRACE(k.name);
    unq.clear();
    const Records off = fock1(k, 0, 0);
    unq = {1, 2};
    double big = 0.0;
    const double all = diff(fock1(k, 3, 0), off, big);
    EXPECT_LE(all, 1e-10) << "largest " << big;
    // Room for one atom and the symmetry scratch: three passes over all
    // atoms, two over the unique ones.
    const std::size_t from = output().size();
    const double one = diff(fock1(k, 3, (k.closed ? 12LL : 15LL) * ntri), off, big);
    EXPECT_LE(one, 1e-10) << "largest " << big;
    const std::string out = output().substr(from);
    EXPECT_NE(out.find(k.closed ? "Fder will be calculated in  2 passes"
                                : "Fder will be calculated in  3 passes"),
              std::string::npos)
        << out;
    std::printf("C2v water %s: hess2e1 symmetry on - off %.2g (all atoms), %.2g (one a pass) of %.3g\n",
                k.name.c_str(), all, one, big);
  }
}

// ---- the one-electron driver (HesOneE) ----------------------------------

class HesOneEJob : public Hess2e1 {
 protected:
  struct Result {
    std::vector<double> H;              // upper triangle
    Records fock, over;                 // fock.b: ".fock1B"
    std::vector<int> contributions;     // seen by the hook
    std::string out;
  };
  // HesOneE on water (charges 8, 1, 1) with `start` in the records of
  // ".fock1" (".fock1B" the same plus 1) for the unique atoms.
  Result run(bool closed, int nsym, long long room, double start, int printh) {
    PoolMark mark;
    int ictr = lay_out(mol.centres);
    double* nuc = bl(getivalf(key::inuc));
    nuc[0] = 8.0;
    if (nsym > 0) sym_tables(codes, mol.centres);
    ictr = densities_in_pool(ictr, closed, mol.centres, nsym > 0);
    const int na = 3, ncf = mol.ncf, ntri = ncf * (ncf + 1) / 2, n = 3 * na;
    PoolWord iw = 0, ih = 0;
    getmem(ntri, iw);
    const std::vector<double> w = random_density(ncf, 9);
    std::copy(w.begin(), w.end(), bl(iw));
    setival(key::ldewsi, int(iw));
    getmem(n * n, ih);
    std::fill(bl(ih), bl(ih) + n * n, 0.0);
    setival(key::lhess, int(ih));
    setival(key::npsp, 0);
    setival(key::ndum1, 0);
    setival(key::printh, printh);
    const std::vector<int> u = unique_lists(na);
    for (int unit : {61, 62, 71}) io::close(unit, true);
    for (const auto& [unit, name] : {std::pair{61, "job.fock1"}, std::pair{62, "job.over1"},
                                     std::pair{71, "job.fock1B"}}) {
      io::OpenSpec spec;
      spec.form = io::Form::Unformatted;
      spec.access = io::Access::Direct;
      spec.reclen = 24 * std::int64_t(ntri);
      EXPECT_EQ(io::open(unit, (dir / name).string(), spec), 0);
    }
    for (int a : u) {
      std::vector<double> r(3 * std::size_t(ntri), start);
      slv_targets().wrdirec(61, a, 3 * ntri, r.data());
      for (double& x : r) x += start;
      slv_targets().wrdirec(71, a, 3 * ntri, r.data());
    }
    setchval(key::jobname, "job");
    setchval(key::scrf, "scr_job");
    setival(key::nsym, nsym);
    PoolWord f = 0;
    getmem(0, f);
    relmem(1);
    setival(key::lcore, room > 0 ? int(f + 1000000 + room) : kPool);
    Result res;
    set_hess_term_hook([&](int no, const double*, int) { res.contributions.push_back(no); });
    const std::size_t from = output().size();
    HesOneE(closed, ictr);
    set_hess_term_hook(nullptr);
    setival(key::nsym, 0);
    res.out = output().substr(from);
    res.H.assign(bl(ih), bl(ih) + n * n);
    for (int a = 1; a <= na; ++a) {
      for (auto [unit, v] : {std::pair{61, &res.fock.a}, std::pair{62, &res.over.a},
                             std::pair{71, &res.fock.b}}) {
        if (unit == 71 && closed) continue;
        v->emplace_back(3 * std::size_t(ntri));
        slv_targets().rddirec(unit, a, 3 * ntri, v->back().data());
      }
    }
    return res;
  }
  // The terms by direct calls over every atom.
  Result direct(bool closed, double start) {
    PoolMark mark;
    const int ictr = lay_out(mol.centres);
    double* nuc = bl(getivalf(key::inuc));
    nuc[0] = 8.0;
    const int na = 3, ncf = mol.ncf, ntri = ncf * (ncf + 1) / 2, n = 3 * na;
    const int ncs = getivalf(key::ncs);
    const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
    const double* bas = bl(getivalf(key::ibas));
    setival(key::ndum1, 0);
    std::vector<double> d0 = da;
    if (!closed)
      for (std::size_t e = 0; e < d0.size(); ++e) d0[e] += db[e];
    const std::vector<double> w = random_density(ncf, 9);
    Result r;
    r.H.assign(std::size_t(n * n), 0.0);
    const double F[9] = {};
    HesNucRep(na, nuc, r.H.data());
    HesOvlKin(na, inx, 0, 0, F, bas, ncs, d0.data(), w.data(), r.H.data());
    VneHess(na, inx, bas, nuc, ncs, d0.data(), r.H.data());
    const int pos[3] = {1, 2, 3};
    std::vector<double> fk(3 * std::size_t(na) * ntri, 0.0), fs = fk;
    FderKin(1, na, inx, 0, 0, F, bas, ncs, pos, fk.data());
    FderVne(na, 1, na, inx, bas, nuc, ncs, pos, fk.data());
    FderOvl(1, na, inx, bas, ncs, pos, fs.data());
    for (int a = 0; a < na; ++a) {
      r.fock.a.emplace_back(3 * std::size_t(ntri));
      r.over.a.emplace_back(3 * std::size_t(ntri));
      for (int e = 0; e < ntri; ++e)
        for (int c = 0; c < 3; ++c) {
          const std::size_t at = (std::size_t(e) * na + a) * 3 + c, to = std::size_t(c * ntri + e);
          r.fock.a.back()[to] = start + fk[at];
          r.over.a.back()[to] = fs[at];
        }
      if (closed) continue;
      r.fock.b.push_back(r.fock.a.back());
      for (double& x : r.fock.b.back()) x += start;
    }
    return r;
  }
  static double upper_diff(const std::vector<double>& x, const std::vector<double>& y, double& big) {
    const int n = 9;
    double d = 0.0;
    big = 0.0;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r <= c; ++r) {
        d = std::max(d, std::abs(x[std::size_t(r + n * c)] - y[std::size_t(r + n * c)]));
        big = std::max(big, std::abs(y[std::size_t(r + n * c)]));
      }
    return d;
  }
};

// Closed and open shell, one pass and one atom a pass: the Hessian terms,
// the completed derivative Fock records (alpha and beta alike) and the
// first-order overlap records against direct calls; the hook, the pass
// lines, the prints of print level 2 and 3, ".deriv_temp".
TEST_F(HesOneEJob, TermsAndRecordsAgainstDirectCalls) {
  const int ntri = mol.ncf * (mol.ncf + 1) / 2;
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    const Result want = direct(closed, 0.25);
    for (const auto& [room, printh] : {std::pair{0LL, 2}, std::pair{(closed ? 6LL : 9LL) * ntri, 3}}) {
      SCOPED_TRACE("room " + std::to_string(room));
      const Result got = run(closed, 0, room, 0.25, printh);
      double bh = 0.0, bf = 0.0, bo = 0.0;
      const double dh = upper_diff(got.H, want.H, bh), df = diff(got.fock, want.fock, bf),
                   dov = diff(got.over, want.over, bo);
      EXPECT_LE(dh, 1e-12 * bh) << bh;
      EXPECT_LE(df, 1e-13 * bf) << bf;
      EXPECT_LE(dov, 1e-13 * bo) << bo;
      EXPECT_GT(bh, 1.0);
      EXPECT_GT(bf, 1.0);
      EXPECT_GT(bo, 0.1);
      EXPECT_EQ(got.contributions, (std::vector<int>{2, 3, 4}));
      const bool one = room == 0;
      EXPECT_NE(got.out.find(one ? "\nHder will be calculated in 1 pass\n\n"
                                 : "\nHder will be calculated in  3 passes\n\n"),
                std::string::npos)
          << got.out;
      EXPECT_NE(got.out.find(one ? "  Constructing Hder matrices   1 time for   3 atoms\n\n"
                                 : "  Constructing Hder matrices   3 time for   1 atoms\n\n"),
                std::string::npos);
      EXPECT_NE(got.out.find("Master CPU time for 1e part of hessian  ="), std::string::npos);
      for (const char* t : {"+ contr. no=2 : nuclear repulsion", "+ contr. no=3 : S2*W0 + T2*D0",
                            "+ contr. no=4 :         V2*D0"})
        EXPECT_NE(got.out.find(t), std::string::npos) << t;
      EXPECT_EQ(got.out.find("contr. no=5"), std::string::npos);
      const std::string kin = closed ? " Derivative Fock after 1st-order Kinetic "
                                     : " Alpha derivative Fock after 1st-order Kinetic ";
      EXPECT_EQ(got.out.find(kin) != std::string::npos, printh >= 3);
      EXPECT_EQ(got.out.find(" 1st-order Overlap") != std::string::npos, printh >= 3);
      EXPECT_EQ(got.out.find(" Beta derivative Fock after 1st-order Ele-Nuc") != std::string::npos,
                !closed && printh >= 3);
      EXPECT_TRUE(std::filesystem::exists(dir / "scr_job.deriv_temp"));
    }
  }
}

// C2v water with the unique atoms O and H1: the second hydrogen's records
// come from the first's by symmetry and equal the symmetry-off records.
TEST_F(HesOneEJob, SymmetryGeneratesTheImageRecords) {
  c2v_water();
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    unq.clear();
    const Result off = run(closed, 0, 0, 0.0, 0);
    unq = {1, 2};
    const Result on = run(closed, 3, 0, 0.0, 0);
    double bf = 0.0, bo = 0.0, bh = 0.0;
    const double df = diff(on.fock, off.fock, bf), dov = diff(on.over, off.over, bo),
                 dh = upper_diff(on.H, off.H, bh);
    EXPECT_LE(df, 1e-12 * bf) << bf;
    EXPECT_LE(dov, 1e-12 * bo) << bo;
    EXPECT_LE(dh, 1e-12 * bh) << bh;
    EXPECT_GT(bf, 1.0);
  }
}

// ---- dipole derivatives --------------------------------------------------

class DipDerJob : public Hess2e {
 protected:
  static constexpr int N = 3;
  int ncf = 0, ntri = 0, ncs = 0, ictr = 0;
  void SetUp() override {
    Hess2e::SetUp();
    setchval(key::jobname, "job");
    setchval(key::scrf, "scr_job");
    setrval("ithr", 1e-14);
    ictr = lay_out(mol.centres);
    bl(getivalf(key::inuc))[0] = 8.0;
    ncf = mol.ncf, ntri = ncf * (ncf + 1) / 2, ncs = getivalf(key::ncs);
    write_sym(3, {1, 2, 3});
    for (const auto& [unit, name, words] :
         {std::tuple{63, "scr_job.dens1", 3 * ntri}, std::tuple{73, "scr_job.dens1B", 3 * ntri},
          std::tuple{68, "scr_job.hess1", 9 * N * N}}) {
      io::OpenSpec spec;
      spec.form = io::Form::Unformatted;
      spec.access = io::Access::Direct;
      spec.reclen = std::int64_t(words) * 8;
      ASSERT_EQ(io::open(unit, (dir / name).string(), spec), 0);
    }
  }
  // C1 tables, or the unique atoms given with an identity second operation.
  void write_sym(int nunq, std::vector<int> unq) {
    const double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<double> ops(R, R + 9);
    std::vector<int> img{1, 2, 3};
    int t = 1;
    if (nunq < N) ops.insert(ops.end(), R, R + 9), img.insert(img.end(), {1, 3, 2}), t = 2;
    WrSYM(N, R, "c1  ", t, 3, nunq, unq, ops, img);
  }
  const double* xnuc() const { return bl(getivalf(key::inuc)); }
  // Records of the first-order densities (atom 3's small, below the
  // cleaning level in its products) and ".deriv_temp" from Q.
  std::vector<std::vector<double>> dens, densB;
  std::vector<double> Q;
  void fill() {
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    dens.assign(N, std::vector<double>(3 * std::size_t(ntri)));
    densB = dens;
    for (int a = 0; a < N; ++a)
      for (std::size_t e = 0; e < dens[0].size(); ++e) {
        dens[std::size_t(a)][e] = u(g) * (a == 2 ? 1e-10 : 1.0);
        densB[std::size_t(a)][e] = u(g) * (a == 2 ? 1e-10 : 1.0);
      }
    for (int a = 0; a < N; ++a) {
      slv_targets().wrdirec(63, a + 1, 3 * ntri, dens[std::size_t(a)].data());
      slv_targets().wrdirec(73, a + 1, 3 * ntri, densB[std::size_t(a)].data());
    }
    Q.resize(9 * N);
    for (double& x : Q) x = u(g) * 1e-7;
    std::string text;
    for (int r = 0; r < 3 * N; ++r) {
      text += std::string(10, ' ');
      for (int k = 0; k < 3; ++k) text += fmt::F(Q[std::size_t(r + 3 * N * k)], 20, 14);
      text += "\n";
    }
    write_text(text);
  }
  void write_text(const std::string& text) {
    std::FILE* f = std::fopen((dir / "scr_job.deriv_temp").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  std::vector<double> run(bool closed, bool restart) {
    std::vector<double> P(9 * N), q(9 * N), d(3 * std::size_t(ntri)), b = d, mu = d;
    DipDerHess(closed, restart, N, ncf, ntri, ncs, N, pool_ints(ictr, 12 * PoolWord(ncs)).data(),
               P.data(), q.data(), d.data(), b.data(), mu.data(), bl(getivalf(key::ibas)), xnuc());
    return P;
  }
  // Z delta - sum_ij D_ij mu_ij over full squares, cleared below 1e-6, + Q.
  std::vector<double> reference(bool closed) {
    std::vector<double> P(9 * N, 0.0), mu(std::size_t(ntri), 0.0);
    for (int k = 0; k < 3; ++k) {
      inton(3, N, mu.data(), pool_ints(ictr, 12 * PoolWord(ncs)).data(), k + 1, 0,
            bl(getivalf(key::ibas)), xnuc(), ncs);
      for (int A = 0; A < N; ++A)
        for (int x = 0; x < 3; ++x) {
          double v = x == k ? xnuc()[5 * A] : 0.0;
          for (int i = 1; i <= ncf; ++i)
            for (int j = 1; j <= ncf; ++j) {
              const std::size_t e = std::size_t(std::max(i, j) * (std::max(i, j) - 1) / 2 + std::min(i, j) - 1);
              const double dd = dens[std::size_t(A)][std::size_t(x * ntri) + e] +
                                (closed ? 0.0 : densB[std::size_t(A)][std::size_t(x * ntri) + e]);
              v -= dd * mu[e];
            }
          if (std::abs(v) < 1e-6) v = 0.0;
          P[std::size_t(3 * A + x + 3 * N * k)] = v + Q[std::size_t(3 * A + x + 3 * N * k)];
        }
    }
    return P;
  }
  static double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
  }
};

// Closed and open shell against the dense traces with the cleaning before
// the one-electron part (atom 3's response products below 1e-6 vanish, its
// small one-electron part stays); a saved run's ".hess1" records give the
// same tensor on a restart without ".deriv_temp"; the writing step.
TEST_F(DipDerJob, AgainstDenseTracesSaveRestartAndWrite) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    fill();
    const std::vector<double> want = reference(closed), got = run(closed, false);
    EXPECT_LE(max_diff(got, want), 1e-12);
    EXPECT_NE(got[std::size_t(6 + 3 * N)], 0.0);  // atom 3: the one-electron part only
    EXPECT_NEAR(got[std::size_t(6 + 3 * N)], Q[std::size_t(6 + 3 * N)], 1e-14);
    DipSave1E(closed, N, ncf, ncs, xnuc());
    std::filesystem::remove(dir / "scr_job.deriv_temp");
    EXPECT_LE(max_diff(run(closed, true), want), 1e-12);
  }
  // Writing: ".deriv" read back, ".dens1" gone, ".dens1B" untouched by a
  // closed shell, ".deriv_temp" removed.
  fill();
  const std::vector<double> P = run(true, false);
  DipDerWrite(true, N, P.data());
  std::vector<double> back(9 * N), pol(18 * N);
  bool gotdip = false, gotpol = false;
  RdDERIV(3 * N, back.data(), pol.data(), gotdip, gotpol);
  EXPECT_TRUE(gotdip);
  EXPECT_FALSE(gotpol);
  EXPECT_LE(max_diff(back, P), 1e-10);
  EXPECT_FALSE(std::filesystem::exists(dir / "scr_job.dens1"));
  EXPECT_FALSE(io::is_open(63));
  EXPECT_TRUE(io::is_open(73));
  EXPECT_FALSE(std::filesystem::exists(dir / "scr_job.deriv_temp"));
}

// The refusals: a restart whose ".hess1" signature is another molecule's,
// a missing or damaged ".deriv_temp"; nothing written to ".deriv".
TEST_F(DipDerJob, Refusals) {
  fill();
  DipSave1E(true, N, ncf, ncs, xnuc());
  struct Case {
    const char* what;
    std::function<void()> change;
    bool restart;
    std::string message;
  };
  const Case cases[] = {
      {"moved atom", [&] { bl(getivalf(key::inuc))[6] += 1e-3; }, true,
       "scr_job.hess1 was saved for another molecule"},
      {"no scratch file", [&] { std::filesystem::remove(dir / "scr_job.deriv_temp"); }, false,
       "cannot open the dipole scratch file scr_job.deriv_temp"},
      {"short line", [&] { write_text(std::string(10, ' ') + "   1.0\n"); }, false,
       "line 1 of scr_job.deriv_temp is short"},
      {"not a number", [&] {
         std::string t;
         for (int r = 0; r < 3 * N; ++r) t += std::string(10, ' ') + std::string(20, 'x') + std::string(40, '1') + "\n";
         write_text(t);
       }, false, "line 1 of scr_job.deriv_temp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double z = bl(getivalf(key::inuc))[6];
    c.change();
    const std::string out = stop_output([&] { run(true, c.restart); });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    bl(getivalf(key::inuc))[6] = z;
    EXPECT_FALSE(std::filesystem::exists(dir / "job.deriv"));
    for (int unit : {63, 73, 68}) io::close(unit);
    TearDown();
    SetUp();
    fill();
    DipSave1E(true, N, ncf, ncs, xnuc());
  }
}

// Unique atoms of the symmetry file: only their rows are computed, and the
// generation step sees their flags and the file's operations.
TEST_F(DipDerJob, UniqueAtomsFlagTheGeneration) {
  write_sym(2, {1, 2});
  fill();
  static std::vector<int> seen;
  static int ntrans_seen = 0;
  seen.clear();
  hessvc().dipsymgen = [](int n, int t, const int* done, const int*, const double*, int*, double*,
                          double*) {
    seen.assign(done, done + n);
    ntrans_seen = t;
  };
  hessvc().symdipd = [](int, int, const int*, const double*, double*, double*, double, double*) {};
  const std::vector<double> P = run(true, false);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(ntrans_seen, 2);
  // Atom 3's rows: the one-electron part alone (its nuclear charge is not
  // added: it is no unique atom).
  for (int x = 0; x < 3; ++x)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(P[std::size_t(6 + x + 3 * N * k)], Q[std::size_t(6 + x + 3 * N * k)], 1e-14);
  int v = 0;
  const int list[] = {7, 8, 9};
  PickInt(2, v, list);
  EXPECT_EQ(v, 8);
}

}  // namespace
}  // namespace xal

namespace xal {
namespace {

class PrD2IntPrint : public xaltest::StateJob {};

// The layout of one integral's print, written out from its format: the
// atoms line, the canonical indices, a symmetric block (three, two, one
// values under their columns) and a full block (three rows of three).
TEST_F(PrD2IntPrint, Layout) {
  std::vector<double> set(78);
  for (int k = 0; k < 78; ++k) set[std::size_t(k)] = 0.001 * (k + 1);
  PrD2Int1(3, 1, 2, 2, 3, set.data(), 1, 5, 3, 2);
  auto F = [](double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%12.6f", x);
    return std::string(b) + "  ";
  };
  const std::string head = "d2/dAidAj: ijkl= 5 1 3 2 ";
  const std::string want = std::string("Atoms =  1   2   2   3    ( 3  different centers)\n") + "\n" +
                           head + F(0.001) + F(0.002) + F(0.003) + "\n" +
                           std::string(39, ' ') + F(0.004) + F(0.005) + "\n" +
                           std::string(53, ' ') + F(0.006) + "\n" +
                           "d2/dAidBj: ijkl= 5 1 3 2 " + F(0.007) + F(0.008) + F(0.009) + "\n" +
                           std::string(25, ' ') + F(0.010) + F(0.011) + F(0.012) + "\n" +
                           std::string(25, ' ') + F(0.013) + F(0.014) + F(0.015) + "\n";
  const std::string out = output();
  EXPECT_EQ(out.substr(0, want.size()), want) << out;
  EXPECT_NE(out.find("d2/dDidDj: ijkl= 5 1 3 2 " + F(0.073) + F(0.074) + F(0.075)), std::string::npos);
}

}  // namespace
}  // namespace xal
