// The analytic Hessian's terms at the converged RHF density of whole jobs
// (geometry, basis, SCF) against psi4 1.3.2's print-3 blocks
// (data/hessterm_psi4.txt, tools/make_hessterm_fixtures.py): water and
// ammonia in STO-3G (sp shells) and 6-31G* (Cartesian d) at geometries
// without symmetry. Through the term hook of HesOneE: contribution 2 =
// "Nuclear", 3 = "Kinetic" + "Overlap", 4 = "Potential"; hess2e2's
// Hessian = "Coulomb" + "Exchange". At a reference SCF on libint2's
// integrals (tests/scfref.h, the "scf" card replaced) with the basis split
// as the Hessian's driver splits it: the response part of HesCphfAll after
// hess2e1, HesOneE and the CPHF stage = "RHF Response", and the sum of all
// terms = "Total Hessian".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basis/segbasis.h"
#include "derivatives/cphfhess.h"
#include "derivatives/frconee.h"
#include "derivatives/hessian/hes2e1.h"
#include "derivatives/hessian/hesresp.h"
#include "derivatives/tests/scfref.h"
#include "derivatives/hessian/hes2e.h"
#include "derivatives/hessian/hesone.h"
#include "derivatives/tests/forcejob.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"
#include "properties/ldcommon.h"
#include "tests/support/blas_threads.h"
#include "tests/support/libint_ref.h"

namespace {

using namespace frcjob;

// One reference case. Each block in terms is a full square matrix over the 3n coordinates, so a
// three-atom molecule has 81 values per name.
struct TermRef {
  std::string molecule, basis;
  std::vector<Atom> atoms;
  double etot = 0.0;
  std::map<std::string, std::vector<double>> terms;  // (3n)^2, row by row
};

// Parsed once, on first use, and shared by both tests. The two callbacks work on the same vector:
// head appends a case and hands out its atom list to be filled, and word then adds to whichever
// case is last.
const std::vector<TermRef>& refs() {
  static const std::vector<TermRef> r = [] {
    std::vector<TermRef> out;
    const auto head = [&](std::istream& f) -> std::vector<Atom>& {
      TermRef& t = out.emplace_back();
      std::string kind, ref;
      f >> t.molecule >> t.basis >> kind >> ref;
      return t.atoms;
    };
    // A block's length comes from the atom count, so the atoms of a case must have been read
    // before its first block. A name other than etot or mult is taken as a block title.
    const auto word = [&](std::istream& f, const std::string& w) {
      TermRef& t = out.back();
      if (w == "etot") {
        f >> t.etot;
      } else if (w == "mult") {
        // The multiplicity is not kept, but its number must be consumed or it would be taken for
        // the next keyword.
        int m = 0;
        f >> m;
      } else {
        std::vector<double>& v = t.terms[w];
        v.resize(9 * t.atoms.size() * t.atoms.size());
        for (double& x : v) f >> x;
      }
    };
    xaltest::for_each_case("derivatives/tests/data/hessterm_psi4.txt", head, word);
    return out;
  }();
  return r;
}

// Every atom its own unique atom: "natunq", "listunq", "listrea" in the
// pool; returns the list.
std::vector<int> every_atom_unique(int na) {
  using namespace xal;
  // The depot holds pool indices, not pointers, so the lists must stay allocated while later code
  // looks them up. Atom numbers in them start at 1. The returned vector is a separate copy that
  // does not depend on the pool.
  PoolWord iu = 0, ir = 0;
  getmem4(na, iu);
  getmem4(na, ir);
  std::span<int> lu = pool_start_ints(iu, na), lr = pool_start_ints(ir, na);
  for (int a = 0; a < na; ++a) lu[std::size_t(a)] = lr[std::size_t(a)] = a + 1;
  setival(key::natunq, na);
  setival(key::listunq, int(iu));
  setival(key::listrea, int(ir));
  return std::vector<int>(lu.begin(), lu.end());
}

// The terms at the SCF's density: contributions of HesOneE by number, the
// two-electron term as 1; (3 na)^2 by columns.
std::map<int, std::vector<double>> g_got;

// Runs inside the job once the SCF is done, because it takes the density from that job's files.
// The one-electron terms come first on the basis as it stands, then the two-electron term on the
// split basis. Both use the one array under lhess, and the results go to g_got for the test to
// compare.
void hessian_terms() {
  using namespace xal;
  int ictr = 0;
  const int nbase = ldcommon(1, ictr);
  {
    PoolMark mark;
    const int na = twelcom.na, ncf = twelcom.ncf, n = 3 * na;
    // Length of a packed triangle: 7 basis functions give 28 words.
    const int ntri = ncf * (ncf + 1) / 2;
    PoolWord ld = 0, ih = 0;
    getmem(ntri, ld);
    REA(bl(ld), ntri, 4, "den0_rhf");
    setival(key::ldensi, int(ld));
    setival(key::ldewsi, int(RdWDens(true)));
    getmem(n * n, ih);
    std::fill(bl(ih), bl(ih) + n * n, 0.0);
    setival(key::lhess, int(ih));
    setival(key::printh, 0);
    setival(key::nsym, 0);
    if (!ivalexf(key::npsp)) setival(key::npsp, 0);
    every_atom_unique(na);
    // Each atom has one record with three packed triangles, one per Cartesian direction. With ntri
    // 28 that is 84 doubles, or 24 * 28 = 672 bytes. Every record is written with zeros before
    // HesOneE runs, so none is undefined.
    for (const auto& [unit, ext] : {std::pair{61, ".fock1"}, std::pair{62, ".over1"}}) {
      io::OpenSpec spec;
      spec.form = io::Form::Unformatted;
      spec.access = io::Access::Direct;
      spec.reclen = 24 * std::int64_t(ntri);
      ASSERT_EQ(io::open(unit, getchtrim(key::scrf) + ext, spec), 0);
      const std::vector<double> zero(3 * std::size_t(ntri), 0.0);
      for (int a = 1; a <= na; ++a) slv_targets().wrdirec(unit, a, 3 * ntri, zero.data());
    }
    // A lambda without captures is needed for a plain function pointer, which is why the results
    // go through a global. The matrix is copied during the call; m is the atom count, so 9 m m
    // values are taken.
    set_hess_term_hook([](int no, const double* H, int m) {
      g_got[no].assign(H, H + 9 * std::size_t(m) * m);
    });
    HesOneE(true, ictr);
    set_hess_term_hook(nullptr);
    for (int unit : {61, 62}) io::close(unit, true);
    // The two-electron term on the basis with its sp shells split.
    std::fill(bl(ih), bl(ih) + n * n, 0.0);
    // The array is cleared above because it still holds the one-electron terms, which would
    // otherwise be counted in contribution 1.
    setrval(key::threg2, 1e-12);
    setival(key::ndum, 0);
    if (!ivalexf(key::incore)) setival(key::incore, 0);
    // SegLsh and RestLsh form a pair around hess2e2 and share ictr and split, so that the second
    // can undo what the first did. Nothing that relies on the original shells belongs between
    // them.
    int split = 0;
    SegLsh(true, bl(), pool_ints(ictr, 12 * PoolWord(twelcom.ncs)).data(), ictr, split, "forces");
    hess2e2(0, 0.0, true, ictr);
    RestLsh(bl(), ictr, split);
    g_got[1].assign(bl(ih), bl(ih) + n * n);
  }
  relmem(nbase);
}

class HessTerms : public ForceJob {};

// Checks each contribution by itself, so a failure points to one integral class instead of to the
// summed Hessian.
TEST_F(HessTerms, AgainstPsi4Blocks) {
  ASSERT_EQ(refs().size(), 4u);
  for (const TermRef& r : refs()) {
    SCOPED_TRACE(r.molecule + " " + r.basis);
    fresh_folder();
    // Two cases of one molecule have equal matrix sizes, so values left from the previous basis
    // would pass the size check below. After clearing, a contribution that was not delivered shows
    // up as an empty vector.
    g_got.clear();
    std::ostringstream d;
    d.precision(10);
    d << "titl terms\ngeom=xal bohr noor nocm symm=0\n";
    for (const Atom& a : r.atoms) d << std::fixed << a.sym << " " << a.x << " " << a.y << " " << a.z << "\n";
    d << "basis=" << r.basis << "\nscf thre=10\nstop\n";
    const auto t = run_job(d.str(), hessian_terms);
    ASSERT_EQ(t.status, 0) << out();
    // Checked before the terms: with a different energy the density would differ too, and the
    // comparisons below would say little about the derivatives.
    EXPECT_NEAR(control_value(file("job.control"), "$energy"), r.etot, 1e-7);
    const int n = 3 * int(r.atoms.size());
    struct Term {
      int no;
      std::vector<std::string> names;
    };
    // Where two names are listed, their reference blocks are added before comparing, since the
    // program delivers them as one contribution.
    for (const Term& term : {Term{2, {"nuclear"}}, Term{3, {"kinetic", "overlap"}},
                             Term{4, {"potential"}}, Term{1, {"coulomb", "exchange"}}}) {
      SCOPED_TRACE("contribution " + std::to_string(term.no));
      const std::vector<double>& got = g_got[term.no];
      ASSERT_EQ(got.size(), std::size_t(n * n));
      double worst = 0.0, big = 0.0;
      for (int c = 0; c < n; ++c)
        for (int row = 0; row <= c; ++row) {
          // Only the upper triangle is compared. The program stores by columns and the reference
          // by rows: for n = 9, row 1 and column 3 are got[28] and reference element 12.
          double want = 0.0;
          for (const std::string& name : term.names) want += r.terms.at(name)[std::size_t(row * n + c)];
          worst = std::max(worst, std::abs(got[std::size_t(row + n * c)] - want));
          big = std::max(big, std::abs(want));
        }
      EXPECT_LE(worst, 1e-6) << "largest " << big;
      std::printf("%s %s contribution %d: %.2g of %.3g\n", r.molecule.c_str(), r.basis.c_str(),
                  term.no, worst, big);
    }
  }
}

// ---- response part and total at a reference SCF ---------------------------

double* put_array(std::string_view key, const std::vector<double>& v) {
  // Copies the values into the pool and publishes their index under the key, so the caller's
  // vector may go away while the pool block must remain.
  xal::PoolWord i = 0;
  xal::getmem(xal::PoolWord(v.size()), i);
  std::copy(v.begin(), v.end(), xal::bl(i));
  xal::setival(key, int(i));
  return xal::bl(i);
}

// The length is given in 8-byte words and converted to the byte count that the open call takes. It
// returns void because ASSERT_EQ requires that.
void open_work(int unit, const std::string& ext, std::int64_t words) {
  xal::io::OpenSpec s;
  s.form = xal::io::Form::Unformatted;
  s.access = xal::io::Access::Direct;
  s.reclen = words * 8;
  ASSERT_EQ(xal::io::open(unit, xal::getchtrim(xal::key::scrf) + ext, s), 0);
}

// The whole Hessian of the job's molecule at the reference SCF: returns
// the Hessian before and after the response part, (3 na)^2 by columns.
struct Whole {
  std::vector<double> before, after;
  bool converged = false;
};
// Builds every Hessian term in one array and copies it on both sides of HesCphfAll, so that the
// difference is the response part alone. Symmetry is switched off for the whole calculation and
// back on at the end.
Whole whole_hessian(int nocc) {
  using namespace xal;
  symoff();
  int ictr = 0;
  const int lifted = ldcommon(1, ictr);
  Whole w;
  {
    PoolMark mark;
    // ncs0 counts the shells before the split and is used for the reference SCF only; ncs, ncf and
    // inx are fetched again after SegLsh.
    const int na = getivalf(key::na), ncs0 = getivalf(key::ncs), n = 3 * na;
    const int* inx0 = pool_ints(ictr, 12 * PoolWord(ncs0)).data();
    const double* nuc = bl(getivalf(key::inuc));
    std::vector<xaltest::RefCharge> charges;
    // A nucleus takes five words in the pool, the charge first and then x, y and z.
    for (int a = 0; a < na; ++a) charges.push_back({nuc[5 * a], {nuc[5 * a + 1], nuc[5 * a + 2], nuc[5 * a + 3]}});
    const scfref::Scf s0 = scfref::rhf(ncs0, inx0, bl(getivalf(key::ibas)), charges, nocc);
    EXPECT_TRUE(s0.converged);
    put_array(key::ldensi, s0.D);
    put_array(key::ldewsi, s0.W);
    put_array(key::lfock0, s0.F);
    put_array(key::lsmat, s0.S);
    put_array(key::lvec, s0.C);
    put_array(key::lval, s0.e);
    setival(key::nocc, nocc);
    int split = 0;
    SegLsh(true, bl(), inx0, ictr, split, "hessian");
    const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), ntri = ncf * (ncf + 1) / 2;
    const int* inx = pool_ints(ictr, 12 * PoolWord(ncs)).data();
    // The deck has no hess card and the stages are called directly, so the settings they look up
    // are put in the depot by hand.
    for (const auto& [k, v] : std::vector<std::pair<std::string_view, int>>{
             {key::maxit, 30}, {key::noacc, 0}, {key::reset, 20}, {key::delta, 1}, {key::scree, 0},
             {key::printh, 0}, {key::nsym, 0}, {key::ndum, 0}, {key::ndum1, 0}, {key::incore, 0}})
      setival(k, v);
    setival("nslv", 0);
    if (!ivalexf(key::npsp)) setival(key::npsp, 0);
    setrval(key::thres, 1e-8);
    setrval(key::thref1, 1e-12);
    setrval(key::thref2, 1e-10);
    setrval(key::threg2, 1e-12);
    setrval(key::xlvsh, 0.0);
    const std::vector<int> list = every_atom_unique(na);
    PoolWord ih = 0;
    getmem(n * n, ih);
    std::fill(bl(ih), bl(ih) + n * n, 0.0);
    setival(key::lhess, int(ih));
    open_work(60, ".brill", std::int64_t(ncf) * ncf);
    // The order of the names fixes the units: 61 is .fock1, 62 is .over1, up to 67 for .lasd1. A
    // record again holds three triangles.
    const char* ext[] = {".fock1", ".over1", ".dens1", ".wens1", ".dcon1", ".resi1", ".lasd1"};
    for (int u = 61; u <= 67; ++u) open_work(u, ext[u - 61], 3 * std::int64_t(ntri));
    open_work(69, ".screen", std::int64_t(ncs) * ncs);
    // One record with the value 1 for each pair of shells of the split basis.
    const std::vector<double> one(std::size_t(ncs) * ncs, 1.0);
    slv_targets().wrdirec(69, 1, ncs * ncs, one.data());

    hess2e2(0, 0.0, true, ictr);
    // Unlike in hessian_terms, units 61 and 62 are not filled with zeros first, so hess2e1 has to
    // come before HesOneE. The CPHF stage follows once both have run.
    hess2e1(0, nullptr, true, ictr);
    HesOneE(true, ictr);
    w.converged = cphfhess(0, 1.0, true, bl(), inx, na, na, list.data());
    // This copy must be taken before HesCphfAll, which changes the same array.
    w.before.assign(bl(ih), bl(ih) + n * n);
    HesCphfAll(true, na, ncf);
    w.after.assign(bl(ih), bl(ih) + n * n);
    for (int u : {60, 61, 62, 63, 64, 65, 66, 67, 69}) io::close(u, true);
    RestLsh(bl(), ictr, split);
  }
  if (lifted) relmem(lifted);
  symon();
  return w;
}

class HessResponseJob : public drvtest::ScfCardRun {};

TEST_F(HessResponseJob, ResponseAndTotalAgainstPsi4) {
  xaltest::OneBlasThread one;
  for (const TermRef& r : refs()) {
    SCOPED_TRACE(r.molecule + " " + r.basis);
    std::ostringstream d;
    d.precision(10);
    d << "geom=xal bohr noor nocm symm=0\n";
    for (const Atom& a : r.atoms) d << std::fixed << a.sym << " " << a.x << " " << a.y << " " << a.z << "\n";
    d << "basis=" << r.basis << "\nscf\nstop\n";
    Whole w;
    // Water and ammonia both have ten electrons, hence five doubly occupied orbitals. A molecule
    // with another electron count would need its own number here.
    at_scf(d.str(), [&] { w = whole_hessian(5); });
    EXPECT_TRUE(w.converged);
    const int n = 3 * int(r.atoms.size());
    ASSERT_EQ(w.after.size(), std::size_t(n * n));
    double dr = 0.0, dt = 0.0, br = 0.0, bt = 0.0;
    for (int c = 0; c < n; ++c)
      for (int row = 0; row < n; ++row) {
        // The Hessian before the response is read from its upper triangle only, while the final
        // one is checked in both halves. For n = 9, row 5 and column 2 give at = 23 and up = 47.
        const std::size_t at = std::size_t(row + n * c), up = std::size_t(std::min(row, c) + n * std::max(row, c));
        const double resp = w.after[at] - w.before[up];
        const double rr = r.terms.at("response")[std::size_t(row * n + c)];
        const double rt = r.terms.at("total")[std::size_t(row * n + c)];
        dr = std::max(dr, std::abs(resp - rr));
        dt = std::max(dt, std::abs(w.after[at] - rt));
        br = std::max(br, std::abs(rr));
        bt = std::max(bt, std::abs(rt));
      }
    EXPECT_LE(dr, 1e-6) << "largest " << br;
    EXPECT_LE(dt, 1e-6) << "largest " << bt;
    std::printf("%s %s: response %.2g of %.3g, total %.2g of %.3g\n", r.molecule.c_str(),
                r.basis.c_str(), dr, br, dt, bt);
  }
}

}  // namespace
