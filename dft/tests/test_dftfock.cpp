// The exchange-correlation Fock driver over whole passes of grid atoms:
// Vxc against central differences of Exc, open against closed shell, the
// electron count against tr(DS), incremental series against the full
// build, batch and pass edges, the work-space check and the grid atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dft/dftfock.h"
#include "dft/gridfile.h"
#include "dft/tests/ao_fixture.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/grid_fixture.h"
#include "dft/tests/xc_harness.h"
#include "dft/xcfunset.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/units.h"
#include "dft/densf.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using namespace dftfix;

struct Result {
  Vec fa, fb;
  double exc = 0.0, nel = 0.0;
};

class DftFock : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "job").string());
    xaltest::alloc_pool(4000000);
  }

  // The molecule, its basis and its grid set-up.
  void molecule(const Vec& xc, std::vector<int> ian, const std::vector<aofix::Shell>& shells) {
    mol_ = std::make_unique<gridfix::Molecule>(xc, ian);
    bas_ = aofix::make_basis(shells, xc);
    xgrid_.assign(3 * std::size_t(xal::kMaxGridPts), 0.0);
    wgrid_.assign(xal::kMaxGridPts, 0.0);
  }
  int ncf() const { return bas_.ncf; }

  // Arguments of one pass; the caller's densities must outlive the pass.
  xal::DFTFockArgs args(int ifun, bool closed, const Vec& da, const Vec& db) {
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    xal::DFTFockArgs a;
    xch::GridSettings g;
    g.nrad = nrad;
    g.lang = lang;
    g.nbatch = nbatch;
    g.thrsh = thrsh;
    xch::fill_common(a, ifun, g, *mol_, mol_->xc, bas_, xgrid_, wgrid_, da, closed ? nullptr : &db);
    dmmax_.assign(std::size_t(bas_.ncf), 0.0);
    for (int i = 0; i < bas_.ncf; ++i)
      for (int j = 0; j < bas_.ncf; ++j) {
        double m = std::abs(da[std::size_t(tri(i, j))]);
        if (!closed) m = std::max(m, std::abs(db[std::size_t(tri(i, j))]));
        dmmax_[std::size_t(i)] = std::max(dmmax_[std::size_t(i)], m);
      }
    a.dmmax = dmmax_.data();
    a.nwork = xal::dftfock_words(ifun, closed, bas_.ncf, nbatch);
    if (work_ == 0) xal::getmem(200000, work_);
    a.work = work_;
    a.mkgrid = -1;
    return a;
  }

  // One pass over every atom through the task layer.
  Result pass(int ifun, bool closed, const Vec& da, const Vec& db = {}, int incr = 0,
              int mkgrid = -1) {
    xal::DFTFockArgs a = args(ifun, closed, da, db);
    a.incr = incr;
    a.mkgrid = mkgrid;
    return run(a, closed);
  }
  Result run(xal::DFTFockArgs& a, bool closed) {
    Result r;
    r.fa.assign(da_size(), 0.0);
    if (!closed) r.fb.assign(da_size(), 0.0);
    a.f = r.fa.data();
    a.fb = closed ? nullptr : r.fb.data();
    std::vector<int> atoms(std::size_t(mol_->n));
    for (int i = 0; i < mol_->n; ++i) atoms[std::size_t(i)] = i + 1;
    xal::slvdftfk(a, mol_->n, atoms, closed);
    r.exc = a.exc;
    r.nel = a.nel;
    return r;
  }
  std::size_t da_size() const { return std::size_t(bas_.ncf * (bas_.ncf + 1) / 2); }

  int nrad = 30, lang = 4, nbatch = 50;
  double thrsh = 1.0e-14;
  std::unique_ptr<gridfix::Molecule> mol_;
  aofix::Basis bas_;
  Vec xgrid_, wgrid_, dmmax_;
  xal::PoolWord work_ = 0;
};

// Ids: svwn (local), blyp and b3lyp (gradient-corrected), b97-1 (a whole
// B97-type kernel), hcth.
const int kIds[] = {2, 9, 20, 25, 27};

// dExc/dlambda along D + lambda X is sum_ij Vxc_ij X_ij (the grid does not
// move with D); open shell along both spins at once.
TEST_F(DftFock, VxcIsTheCentralDifferenceOfExc) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(11);
  const double lam = 1.0e-4;
  for (bool closed : {true, false})
    for (int id : kIds) {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open"));
      const DensityPair a = density_and_change(gen, ncf(), 4, closed ? 2.0 : 1.0);
      const DensityPair b = density_and_change(gen, ncf(), 3, 1.0);
      const Vec &da = a.d, &db = b.d, &xa = a.x, &xb = b.x;
      const Result r0 = pass(id, closed, da, db);
      const Vec dap = axpy(da, lam, xa), dam = axpy(da, -lam, xa);
      const Vec dbp = axpy(db, lam, xb), dbm = axpy(db, -lam, xb);
      const double ep = pass(id, closed, dap, dbp, 0, 0).exc;
      const double em = pass(id, closed, dam, dbm, 0, 0).exc;
      const double fd = (ep - em) / (2.0 * lam);
      double an = full_dot(ncf(), r0.fa, xa);
      if (!closed) an += full_dot(ncf(), r0.fb, xb);
      EXPECT_NEAR(an, fd, 1e-7 * std::abs(fd));
      RecordProperty("rel_" + std::to_string(id) + (closed ? "C" : "U"),
                     sci(std::abs(an - fd) / std::abs(fd)));
      EXPECT_LT(r0.exc, 0.0);
    }
}

// Equal spins D/2, D/2: both open-shell matrices are the closed-shell one.
// The kernels' density cut-offs differ between the shells (B88 and LYP
// below rho ~ 1e-8), which leaves a few 1e-11 relative.
TEST_F(DftFock, OpenShellWithEqualSpinsIsClosedShell) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(5);
  const Vec d = random_density(gen, ncf(), 5, 2.0);
  Vec h = d;
  for (double& x : h) x *= 0.5;
  for (int id : kIds) {
    SCOPED_TRACE("id " + std::to_string(id));
    const Result c = pass(id, true, d);
    const Result u = pass(id, false, h, h, 0, 0);
    EXPECT_LT(max_rel(u.fa, c.fa), 1e-10);
    EXPECT_LT(max_rel(u.fb, c.fa), 1e-10);
    EXPECT_NEAR(u.exc, c.exc, 1e-10 * std::abs(c.exc));
    EXPECT_NEAR(u.nel, c.nel, 1e-12 * c.nel);
  }
}

// On the finest grid the integrated density is tr(DS) with S from libint2.
TEST_F(DftFock, ElectronCountIsTraceOfDS) {
  molecule(kWater, {8, 1, 1}, water_shells());
  nrad = 400;
  lang = 7;
  nbatch = 100;
  std::mt19937 gen(3);
  const Vec d = random_density(gen, ncf(), 5, 2.0);
  const auto s = xaltest::ref_basis_matrix({}, bas_.ncs, bas_.inx.data(), bas_.bas.data());
  double trds = 0.0;
  for (int i = 0; i < ncf(); ++i)
    for (int j = 0; j < ncf(); ++j) trds += d[std::size_t(tri(i, j))] * s[std::size_t(i * ncf() + j)];
  const Result r = pass(2, true, d);
  EXPECT_NEAR(r.nel, trds, 1e-7);
  RecordProperty("nel_minus_trds", sci(r.nel - trds));
}

// A series D0, D1, D2 in incremental mode (1, then changes in mode 2): the
// summed matrices are the full build at D2 up to the points whose potential
// change stays below thint (1e-8 here; measured 1.5e-12); energy and count come from the
// stored totals, so they are the full ones.
TEST_F(DftFock, IncrementalSeriesReproducesTheFullBuild) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(21);
  for (bool closed : {true, false})
    for (int id : {2, 20, 26}) {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open"));
      const DensityPair a = density_and_change(gen, ncf(), 4, closed ? 2.0 : 1.0);
      const DensityPair b = density_and_change(gen, ncf(), 3, 1.0);
      std::vector<Vec> da = {a.d}, db = {b.d};
      for (double step : {0.05, -0.02}) {
        da.push_back(axpy(da.back(), step, a.x));
        db.push_back(axpy(db.back(), step, b.x));
      }
      Vec fa(da_size(), 0.0), fb(da_size(), 0.0);
      Result last;
      for (std::size_t c = 0; c < da.size(); ++c) {
        const Vec ca = c == 0 ? da[0] : axpy(da[c], -1.0, da[c - 1]);
        const Vec cb = c == 0 ? db[0] : axpy(db[c], -1.0, db[c - 1]);
        last = pass(id, closed, ca, cb, c == 0 ? 1 : 2, c == 0 ? -1 : 0);
        fa = axpy(fa, 1.0, last.fa);
        if (!closed) fb = axpy(fb, 1.0, last.fb);
      }
      const Result full = pass(id, closed, da.back(), db.back(), 0, 0);
      EXPECT_LT(max_rel(fa, full.fa), 1e-10);
      if (!closed) {
        EXPECT_LT(max_rel(fb, full.fb), 1e-10);
      }
      EXPECT_NEAR(last.exc, full.exc, 1e-11 * std::abs(full.exc));
      EXPECT_NEAR(last.nel, full.nel, 1e-11 * full.nel);
      RecordProperty(std::string("incr_rel_") + std::to_string(id) + (closed ? "C" : "U"),
                     sci(max_rel(fa, full.fa)));
      for (int atom = 1; atom <= 3; ++atom)
        for (const char* kind : {"grid", "pots", "dens"})
          EXPECT_TRUE(std::filesystem::exists(xal::AtomFileName(kind, atom))) << kind << atom;
    }
}

// One atom, batch sizes that divide the point count, match it, exceed it
// and leave a short last batch: one result, and as many records as batches;
// a batch size of 0 stops.
TEST_F(DftFock, BatchSizesOfOneAtom) {
  const std::vector<aofix::Shell> all = water_shells();
  molecule({0.0, 0.0, 0.0}, {8}, {all.begin(), all.begin() + 4});
  std::mt19937 gen(8);
  const Vec d = random_density(gen, ncf(), 4, 2.0);
  gridfix::Molecule m({0.0, 0.0, 0.0}, {8});
  const int npts = m.grid(1, nrad, lang, 1.0);
  int divisor = 0;
  for (int p = 40; p > 1 && divisor == 0; --p)
    if (npts % p == 0) divisor = p;
  ASSERT_GT(divisor, 1);
  Result ref;
  for (int p : {divisor, npts, npts + 9, 37}) {
    SCOPED_TRACE("P " + std::to_string(p));
    nbatch = p;
    const Result r = pass(9, true, d, {}, 1);
    const auto size = std::filesystem::file_size(xal::AtomFileName("pots", 1));
    const auto rec = std::uintmax_t(xal::incf_reclen(9, true, p));
    const std::uintmax_t batches = std::uintmax_t((npts + p - 1) / p);
    EXPECT_GT(size, (batches - 1) * rec);
    EXPECT_LE(size, batches * rec);
    if (ref.fa.empty()) {
      ref = r;
      continue;
    }
    EXPECT_LT(max_rel(r.fa, ref.fa), 1e-13);
    EXPECT_NEAR(r.exc, ref.exc, 1e-13 * std::abs(ref.exc));
  }
  nbatch = 0;  // no batch size: a stop, not an endless loop
  const std::size_t before = output().size();
  xaltest::expect_termination([&] { pass(9, true, d); });
  EXPECT_NE(output().find("DFT batch size must be at least 1", before), std::string::npos);
}

// The pass flag: a pass of one atom prints no summary; the last atom of a
// longer pass prints it at print level 2 with the point counts, and the
// thresholds line comes at print level 3.
TEST_F(DftFock, PassFlagAndSummary) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(4);
  const Vec d = random_density(gen, ncf(), 4, 2.0);
  xal::DFTFockArgs a = args(20, true, d, {});
  Vec f(da_size(), 0.0);
  a.f = f.data();
  a.iprint = 3;
  a.exc = 5.0;  // cleared at the first atom
  int flag = 1;
  xal::DFTFockC(a, 2, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_LT(a.exc, 0.0);
  std::string out = output();
  EXPECT_EQ(out.find("Total number of grid points"), std::string::npos);
  EXPECT_NE(out.find(" ** DFT thresholds  thrsh: 1.0E-14 thint: 1.0E-08"), std::string::npos) << out;

  a.iprint = 2;
  std::vector<int> atoms = {1, 2, 3};
  xal::slvdftfk(a, 3, atoms, true);
  int total = 0;
  for (int atom = 1; atom <= 3; ++atom) {
    int n = 0;
    xal::RdGRID(xal::AtomFileName("grid", atom), n, xgrid_, wgrid_);
    total += n;
  }
  out = output();
  const std::size_t at = out.find("\n\n Time taken to calculate grid:      ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::vector<std::string> labels = {
      " Time to calculate & sort AOs:      ", " Time to calculate density:         ",
      " Time to calculate den.derivs:      ", " Time to evaluate & sort potential: ",
      " Time numerical integration:        "};
  for (const auto& l : labels) EXPECT_NE(out.find("\n" + l, at), std::string::npos) << l;
  char line[80];
  std::snprintf(line, sizeof line, "\n Total number of grid points:       %8d\n", total);
  EXPECT_NE(out.find(line, at), std::string::npos) << out.substr(at);
  EXPECT_NE(out.find("\n Number of contributing points:     ", at), std::string::npos);
  EXPECT_EQ(out.find("Total number of grid points", out.find(line, at) + 10), std::string::npos);
}

// The work space: the documented count is enough, one word less stops the
// job with the driver's tag.
TEST_F(DftFock, WorkSpaceOneWordShort) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(2);
  const Vec d = random_density(gen, ncf(), 4, 1.0);
  struct Row {
    int id;
    bool closed;
    long long r, p;  // words: r R + p P + 1
  };
  const Row rows[] = {{2, true, 2, 5}, {9, true, 5, 11}, {2, false, 2, 7}, {9, false, 5, 19}};
  for (const Row& row : rows) {
    SCOPED_TRACE("id " + std::to_string(row.id) + (row.closed ? " closed" : " open"));
    const long long need = row.r * nbatch * ncf() + row.p * nbatch + 1;
    xal::DFTFockArgs a = args(row.id, row.closed, d, d);
    a.nwork = need;
    run(a, row.closed);
    a.nwork = need - 1;
    const std::size_t before = output().size();
    xaltest::expect_termination([&] { run(a, row.closed); });
    const std::string out = output().substr(before);
    const std::string tag = row.closed ? "DFTFockC" : "DFTFockU";
    EXPECT_NE(out.find("Insufficient Scratch Memory in Subroutine     " + tag), std::string::npos) << out;
    EXPECT_NE(out.find(std::to_string(need - 1)), std::string::npos);
    xal::io::OpenSpec spec;
    spec.append = true;
    ASSERT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
  }
}

// A g shell stops the first atom before any grid is made, wherever it is.
TEST_F(DftFock, GShellStopsAtTheSetUp) {
  std::vector<aofix::Shell> shells = water_shells();
  shells.push_back({8, 3, {0.5}, {{1.0}}});
  molecule(kWater, {8, 1, 1}, shells);
  const Vec d(da_size(), 0.0);
  for (bool closed : {true, false}) {
    xal::DFTFockArgs a = args(2, closed, d, d);
    const std::size_t before = output().size();
    xaltest::expect_termination([&] { run(a, closed); });
    EXPECT_NE(output().find("g-functions and above not yet coded in DFT", before), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(xal::AtomFileName("grid", 1)));
    xal::io::OpenSpec spec;
    spec.append = true;
    ASSERT_EQ(xal::io::open(6, (dir / "out.txt").string(), spec), 0);
  }
}

// Grid atoms from the nuclear-data block: the element of the symbol, not
// the charge (an oxygen whose pseudopotential leaves 6, a ghost hydrogen of
// charge 0), and no grid for a dummy centre.
TEST_F(DftFock, GridAtomsComeFromElementSymbols) {
  struct Centre {
    double q;
    const char* label;
  };
  const Centre centres[] = {{6.0, "o"}, {0.0, "h"}, {0.0, "x"}};
  xal::PoolWord inuc = 0;
  xal::getmem(15, inuc);
  double* rec = xal::pool_doubles(inuc, 15).data();
  for (int i = 0; i < 3; ++i) {
    rec[5 * i] = centres[i].q;
    for (int c = 0; c < 3; ++c) rec[5 * i + 1 + c] = kWater[std::size_t(3 * i + c)];
    xal::set_atom_label(rec + 5 * i, centres[i].label);
  }
  xal::setival(xal::key::inuc, int(inuc));
  Vec xc(9);
  std::vector<int> ian(3, -5);
  xal::dft_grid_atoms(3, xc.data(), ian.data());
  EXPECT_EQ(ian, (std::vector<int>{8, 1, 0}));
  EXPECT_EQ(xc, kWater);

  molecule(xc, ian, water_shells());
  std::mt19937 gen(6);
  const Vec d = random_density(gen, ncf(), 3, 2.0);
  const Result r = pass(9, true, d);
  EXPECT_LT(r.exc, 0.0);
  std::vector<int> npts(3);
  for (int atom = 1; atom <= 3; ++atom)
    xal::RdGRID(xal::AtomFileName("grid", atom), npts[std::size_t(atom - 1)], xgrid_, wgrid_);
  gridfix::Molecule hh(xc, {8, 1, 0});
  EXPECT_EQ(npts[0], hh.grid(1, nrad, lang, 1.0));
  EXPECT_EQ(npts[1], hh.grid(2, nrad, lang, 1.0));
  EXPECT_GT(npts[1], 0);
  EXPECT_EQ(npts[2], 0);
}

// The mirror plane x = 0 of water halves every atom's grid (the caller's
// symmetrisation restores the rest); with s functions only every integrand
// is symmetric, so matrix, energy and count are exactly halved.
TEST_F(DftFock, SymmetryReducedGrid) {
  std::vector<aofix::Shell> shells;
  for (const aofix::Shell& sh : water_shells())
    if (sh.type == 1) shells.push_back(sh);
  molecule(kWater, {8, 1, 1}, shells);
  std::mt19937 gen(9);
  const Vec d = random_density(gen, ncf(), 3, 2.0);
  const Result full = pass(20, true, d);
  int total = 0;
  for (int atom = 1; atom <= 3; ++atom) total += mol_->grid(atom, nrad, lang, 1.0);
  xal::DFTFockArgs a = args(20, true, d, {});
  const int codes[] = {1}, images[] = {1, 2, 3};
  a.nsym = 1;
  a.ngener = 1;
  a.nsyo = codes;
  a.nupr = images;
  const Result half = run(a, true);
  int reduced = 0;
  for (int atom = 1; atom <= 3; ++atom) {
    int n = 0;
    xal::RdGRID(xal::AtomFileName("grid", atom), n, xgrid_, wgrid_);
    reduced += n;
  }
  EXPECT_LT(reduced, total * 3 / 5);
  Vec twice = half.fa;
  for (double& x : twice) x *= 2.0;
  EXPECT_LT(max_rel(twice, full.fa), 1e-12);
  EXPECT_NEAR(2.0 * half.exc, full.exc, 1e-12 * std::abs(full.exc));
  EXPECT_NEAR(2.0 * half.nel, full.nel, 1e-12 * full.nel);
}

}  // namespace
