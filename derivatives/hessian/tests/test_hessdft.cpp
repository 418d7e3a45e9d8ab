// The Hessian's DFT step: the memory plan (passes of atoms from the free
// words, their even split, the stop when one atom does not fit) and the
// quadrature over the passes into the records and the Hessian, its prints.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "derivatives/hessian/fderpass.h"
#include "derivatives/hessian/hessdft.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "jobfiles/control.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/xc_harness.h"
#include "dft/xcfunset.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "scf/scfsupp.h"
#include "tests/support/xaltest.h"

namespace {

class HessDftPlan : public xaltest::FreshJob {};

TEST_F(HessDftPlan, PassesFromFreeWords) {
  struct Row {
    bool closed;
    long long freew, last;
    int natoms;
    long long ntri;
    int npass, per;
  };
  // ntri 10: 30 words an atom closed, 60 open; remaining = free - last - 1.
  for (const Row& r : {Row{true, 1000, 100, 7, 10, 1, 7},   // 899 words: all seven
                       Row{true, 100 + 91, 100, 7, 10, 3, 3},  // 90 words: three atoms a pass
                       Row{true, 100 + 31, 100, 7, 10, 7, 1},  // exactly one atom
                       Row{false, 100 + 121, 100, 7, 10, 4, 2},
                       Row{false, 100 + 61 + 59, 100, 3, 10, 3, 1},
                       Row{true, 100 + 211, 100, 7, 10, 1, 7}}) {  // exactly all
    SCOPED_TRACE(std::to_string(r.freew) + (r.closed ? " closed" : " open"));
    int np = -1, per = -1;
    xal::HessDFTMem(r.closed, r.freew, r.last, r.natoms, r.ntri, np, per);
    EXPECT_EQ(np, r.npass);
    EXPECT_EQ(per, r.per);
  }
}

// Seven atoms in three passes: 3, 2 and 2 atoms, contiguous, covering all.
TEST_F(HessDftPlan, EvenSplit) {
  struct Row {
    int natoms, npass;
    std::vector<std::pair<int, int>> passes;
  };
  for (const Row& r : {Row{7, 3, {{1, 3}, {4, 5}, {6, 7}}}, Row{7, 1, {{1, 7}}},
                       Row{4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}}, Row{5, 2, {{1, 3}, {4, 5}}},
                       Row{6, 3, {{1, 2}, {3, 4}, {5, 6}}}}) {
    for (int p = 1; p <= r.npass; ++p)
      EXPECT_EQ(xal::HessDFTPassAtoms(r.natoms, r.npass, p), r.passes[std::size_t(p - 1)])
          << r.natoms << " atoms pass " << p;
  }
}

// Less than one atom's words: the four lines with the byte counts, then
// fatal 3 "not enough memory" under HESSDFT.
TEST_F(HessDftPlan, OneAtomTooManyStops) {
  for (bool closed : {true, false}) {
    int np = 0, per = 0;
    const long long need = closed ? 30 : 60;
    const std::string out =
        stop_output([&] { xal::HessDFTMem(closed, 100 + need, 100, 3, 10, np, per); });
    EXPECT_NE(out.find("Not enough memory in HessDFT!"), std::string::npos) << out;
    EXPECT_NE(out.find("Memory needed for one atom (bytes): " + std::to_string(need * 8)),
              std::string::npos) << out;
    EXPECT_NE(out.find("Free memory (bytes)               : " + std::to_string((need - 1) * 8)),
              std::string::npos) << out;
    EXPECT_NE(out.find("Please, increase memory allocation by at least 8 bytes"), std::string::npos)
        << out;
    EXPECT_NE(out.find("not enough memory"), std::string::npos);
    EXPECT_NE(out.find("HESSDFT"), std::string::npos);
  }
}

// HessDFT: no functional returns at once (the Hessian and the output as
// they were); one word short of the plan stops under HESSDFT.
TEST_F(HessDftPlan, StepEntry) {
  xal::setchval(xal::key::jobname, "job");
  auto control = [](int id) {
    std::ofstream("job.control") << "$end\n";
    ASSERT_EQ(xal::io::open(1, "job.control"), 0);
    xal::wrcntrl(1, 4, "$dft", 1, id, 0.0, "");
    xal::wrcntrl(1, 7, "$natoms", 1, 3, 0.0, "");
    xal::wrcntrl(1, 13, "$multiplicity", 1, 1, 0.0, "");
    xal::wrcntrl(1, 7, "$nalpha", 1, 5, 0.0, "");
    xal::wrcntrl(1, 6, "$nbeta", 1, 0, 0.0, "");
    xal::wrcntrl(1, 7, "$factor", 2, 0, 1.0, "");
    xal::io::close(1);
  };
  std::vector<double> hess(81, 0.25);
  control(0);
  xal::io::flush(6);
  const std::size_t before = output().size();
  xal::HessDFT(hess.data(), 10);
  xal::io::flush(6);
  EXPECT_EQ(output().size(), before);
  for (double x : hess) EXPECT_EQ(x, 0.25);
  control(20);
  for (auto [key, v] : {std::pair{xal::key::ncf, 20}, {xal::key::ncs, 8}, {xal::key::nsh, 16},
                        {xal::key::wghtd, 1}})
    xal::setival(key, v);
  const long long need = xal::hessdft_fixed_words(3, 20, 16) + xal::hessdft_batch_words(20, true, 3, 20, 1);
  const std::string out = stop_output([&] { xal::HessDFT(hess.data(), need - 1); });
  EXPECT_NE(out.find("Unable to allocate"), std::string::npos) << out;
  EXPECT_NE(out.find("HESSDFT"), std::string::npos) << out;
}

}  // namespace

// The quadrature of the step over the passes: the records of units 61 and
// 71 and the Hessian gain what the drivers give in one pass of all atoms
// (water in the small basis, random densities, weight derivatives on).
namespace {

using Vec = std::vector<double>;

class HessDftStep : public xch::WaterJob {
 protected:
  void open_unit(int unit, const std::string& name, int words) {
    xal::io::OpenSpec spec;
    spec.form = xal::io::Form::Unformatted;
    spec.access = xal::io::Access::Direct;
    spec.reclen = std::int64_t(words) * 8;
    ASSERT_EQ(xal::io::open(unit, (dir / name).string(), spec), 0);
  }
  struct Step {
    Vec hes;
    std::vector<Vec> ra, rb;  // records by atom
  };
  // The step with records starting at rec0 atom and the Hessian at 0.5.
  Step run(int id, bool closed, const Vec& pa, const Vec& pb, int npass, int printh,
           const xch::HessSym* sym = nullptr, double rec0 = 0.1) {
    const int n = h.natoms(), ncf = h.ncf(), ntri = ncf * (ncf + 1) / 2;
    const int nsh = int(h.basis().prinorm.size());
    double xfac = 0.0;
    xal::XCFunSet(0, 6, id, xfac);  // as the SCF left it
    open_unit(61, "job.fock1", 3 * ntri);
    if (!closed) open_unit(71, "job.fock1B", 3 * ntri);
    for (int atom = 1; atom <= n; ++atom) {
      const Vec r(3 * std::size_t(ntri), rec0 * atom);
      xal::slv_targets().wrdirec(61, atom, 3 * ntri, r.data());
      if (!closed) xal::slv_targets().wrdirec(71, atom, 3 * ntri, r.data());
    }
    const int per = xal::HessDFTPassAtoms(n, npass, 1).second;
    const long long fixed = xal::hessdft_fixed_words(n, ncf, nsh);
    const long long wb = xal::hessdft_batch_words(id, closed, n, ncf, 1);
    xal::mmark();
    xal::PoolWord base = 0;
    xal::getmem(fixed + wb + (closed ? 3 : 6) * std::int64_t(per) * ntri, base);
    const xal::HessDftBlock b = xal::hessdft_block(base, n, ncf, nsh, wb, per, closed);
    std::copy(h.coords().begin(), h.coords().end(), b.xyz);
    const int ian[3] = {8, 1, 1};
    std::copy(ian, ian + 3, b.ian);
    if (closed)
      xal::pkrowmax(ncf, pa.data(), b.rowmax);
    else
      xal::PkRowMax2(ncf, pa.data(), pb.data(), b.rowmax);
    Step s;
    s.hes.assign(81, 0.5);
    xal::HessDftPassArgs a;
    a.idft = id;
    a.natoms = n;
    a.npass = npass;
    a.natpass = per;
    a.ncf = ncf;
    a.ncs = h.basis().ncs;
    a.basdat = h.basis().bas.data();
    a.inx = h.basis().inx.data();
    a.closed = closed;
    a.da = pa.data();
    a.db = closed ? nullptr : pb.data();
    a.hess = s.hes.data();
    a.factor = h.factor;
    a.printh = printh;
    std::vector<int> table;
    if (sym) {
      table = xch::function_table(h.basis(), *sym, n);
      a.nsym = sym->nsym;
      a.ngener = sym->ngener;
      a.nsyo = sym->codes.data();
      a.nupr = sym->images.data();
      a.symfun = table.data();
    }
    xal::HessDFTPass(a, b);
    xal::relmark();
    for (int atom = 1; atom <= n; ++atom) {
      s.ra.emplace_back(3 * std::size_t(ntri));
      xal::slv_targets().rddirec(61, atom, 3 * ntri, s.ra.back().data());
      if (!closed) {
        s.rb.emplace_back(3 * std::size_t(ntri));
        xal::slv_targets().rddirec(71, atom, 3 * ntri, s.rb.back().data());
      }
    }
    xal::io::close(61, true);
    if (!closed) xal::io::close(71, true);
    return s;
  }
  void SetUp() override {
    WaterJob::SetUp();
    h.nrad = 0;  // the step's grid options and threshold
    h.lang = 0;
    h.thrsh = 1.0e-12;
    h.factor = 0.4;
  }
};

// One pass (1e-12) and two passes of 2 + 1 atoms (1e-8) against the
// drivers' one pass of all atoms: records start + FdXC, Hessian blocks
// B >= A start + HesXC.
TEST_F(HessDftStep, PassesAddTheDriversTerms) {
  std::mt19937 gen(3);
  for (bool closed : {true, false}) {
    const int id = closed ? 20 : 9;
    SCOPED_TRACE(closed ? "closed" : "open");
    const Vec pa = dftfix::random_density(gen, h.ncf(), 4, closed ? 2.0 : 1.0);
    const Vec pb = closed ? Vec{} : dftfix::random_density(gen, h.ncf(), 3, 1.0);
    const auto ref = h.hess(id, closed, pa, pb, {{1, 3}}, h.all_atoms(), 1);
    double hm = 0.0, fm = 0.0;
    for (double x : ref.hes) hm = std::max(hm, std::abs(x));
    for (double x : ref.fd) fm = std::max(fm, std::abs(x));
    const std::size_t ntri = h.ntri();
    for (int npass : {1, 2}) {
      SCOPED_TRACE(std::to_string(npass) + " passes");
      const Step s = run(id, closed, pa, pb, npass, 0);
      const double tol = npass == 1 ? 1e-12 : 1e-8;  // modes 2 and 3 screen by their pass
      for (int c = 0; c < 9; ++c)
        for (int r = 0; r <= c; ++r)
          if (r / 3 <= c / 3) {
            EXPECT_NEAR(s.hes[std::size_t(r + 9 * c)] - 0.5, ref.hes[std::size_t(r + 9 * c)], tol * hm);
          }
      for (int atom = 1; atom <= 3; ++atom)
        for (int k = 0; k < 3; ++k)
          for (std::size_t p = 0; p < ntri; ++p) {
            const std::size_t f = std::size_t(k + 3 * (atom - 1)) + 9 * p;
            EXPECT_NEAR(s.ra[std::size_t(atom - 1)][k * ntri + p] - 0.1 * atom, ref.fd[f], tol * fm);
            if (!closed) {
              EXPECT_NEAR(s.rb[std::size_t(atom - 1)][k * ntri + p] - 0.1 * atom, ref.fdb[f], tol * fm);
            }
          }
    }
  }
}

// Water C2v: the unique grid atoms, the records completed by the group and
// the symmetrised Hessian on the saved one equal symmetry off (1e-6 of the
// largest change); electrons the same.
TEST_F(HessDftStep, SymmetryOnEqualsOff) {
  const xch::HessSym sym{3, 2, {1, 2, 4}, {1, 2, 3, 1, 3, 2, 1, 3, 2}};
  std::mt19937 gen(6);
  const Vec p = xch::symmetrise(h.basis(), dftfix::random_density(gen, h.ncf(), 4, 2.0), sym, 3);
  const std::size_t before = output().size();
  // Records from 0: the group sum completes the whole record.
  const Step off = run(20, true, p, {}, 1, 2, nullptr, 0.0);
  const std::string o1 = output().substr(before);
  const Step on = run(20, true, p, {}, 1, 2, &sym, 0.0);
  const std::string o2 = output().substr(before + o1.size());
  double m = 0.0;
  for (double x : off.hes) m = std::max(m, std::abs(x - 0.5));
  for (int c = 0; c < 9; ++c)
    for (int r = 0; r <= c; ++r)
      if (r / 3 <= c / 3) {
        EXPECT_NEAR(on.hes[std::size_t(r + 9 * c)], off.hes[std::size_t(r + 9 * c)], 1e-6 * m) << r << " " << c;
      }
  double fm = 0.0;
  for (const Vec& r : off.ra)
    for (double x : r) fm = std::max(fm, std::abs(x));
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t i = 0; i < off.ra[a].size(); ++i)
      EXPECT_NEAR(on.ra[a][i], off.ra[a][i], 1e-6 * fm) << "atom " << a + 1 << " " << i;
  auto electrons = [](const std::string& o) {
    const auto at = o.find(" Number of electrons over grid:");
    return at == std::string::npos ? -1.0 : std::stod(o.substr(at + 31, 30));
  };
  EXPECT_NEAR(electrons(o2), electrons(o1), 1e-6);
  EXPECT_GT(electrons(o1), 1.0);
}

// Prints: the pass count and the time line always, the electrons from
// printh 2, the Hessian from 4, the records from 5.
TEST_F(HessDftStep, Prints) {
  std::mt19937 gen(4);
  const Vec pa = dftfix::random_density(gen, h.ncf(), 4, 2.0);
  struct Row {
    int printh, npass;
    bool electrons, hessian, records;
  };
  for (const Row& r : {Row{0, 1, false, false, false}, Row{2, 2, true, false, false},
                       Row{4, 1, true, true, false}, Row{5, 1, true, true, true}}) {
    SCOPED_TRACE("printh " + std::to_string(r.printh));
    const std::size_t before = output().size();
    run(2, true, pa, {}, r.npass, r.printh);
    const std::string o = output().substr(before);
    EXPECT_NE(o.find(r.npass == 1 ? "DFT contributions to Fder will be calculated in 1 pass"
                                  : "DFT contributions to Fder will be calculated in  2 passes"),
              std::string::npos) << o;
    EXPECT_NE(o.find("Master CPU time for XC part of Hessian  ="), std::string::npos);
    EXPECT_EQ(o.find(" Number of electrons over grid:") != std::string::npos, r.electrons);
    EXPECT_EQ(o.find(" Direct Hessian contribution is:") != std::string::npos, r.hessian);
    EXPECT_EQ(o.find(" Atom: 3 with Atom: 2\n") != std::string::npos, r.hessian);
    EXPECT_EQ(o.find(" Fock-Derivative matrices are:") != std::string::npos, r.records);
  }
}

}  // namespace
