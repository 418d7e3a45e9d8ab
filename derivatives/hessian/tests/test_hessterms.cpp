// The one-electron terms of the analytic Hessian at the converged RHF
// density of whole jobs (geometry, basis, SCF) against psi4 1.3.2's
// print-3 blocks (data/hess_psi4.txt, tools/make_hess_fixtures.py): water
// and ammonia in STO-3G (sp shells) and 6-31G* (Cartesian d) in symmetric
// frames run without symmetry. Through the term hook of HesOneE:
// contribution 2 = "Nuclear", 3 = "Kinetic" + "Overlap", 4 = "Potential"
// (the two-electron term, the response and the whole Hessian are the
// card's tests, test_hessjob.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "derivatives/force/frconee.h"
#include "derivatives/hessian/hesone.h"
#include "derivatives/force/tests/forcejob.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"
#include "derivatives/force/ldcommon.h"

namespace {

using namespace frcjob;

struct TermRef {
  std::string molecule, basis, kind;
  std::vector<Atom> atoms;
  double etot = 0.0;
  std::map<std::string, std::vector<double>> terms;  // (3n)^2 in full; dipgrad (3n, 3) by rows
};

// The cases of the fixture used here: water and ammonia, STO-3G and 6-31G*
// (Cartesian d).
bool used(const TermRef& t) {
  return (t.molecule == "water" || t.molecule == "ammonia") && t.kind == "cart";
}

const std::vector<TermRef>& refs() {
  static const std::vector<TermRef> r = [] {
    std::vector<TermRef> out;
    const auto head = [&](std::istream& f) -> std::vector<Atom>& {
      TermRef& t = out.emplace_back();
      std::string ref;
      f >> t.molecule >> t.basis >> t.kind >> ref;
      return t.atoms;
    };
    const auto word = [&](std::istream& f, const std::string& w) {
      TermRef& t = out.back();
      const std::size_t n = 3 * t.atoms.size();
      if (w == "etot") {
        f >> t.etot;
      } else if (w == "mult") {
        int m = 0;
        f >> m;
      } else if (w == "dipgrad") {
        std::vector<double>& v = t.terms[w];
        v.resize(3 * n);
        for (double& x : v) f >> x;
      } else {  // the lower triangle by rows, stored in full
        std::vector<double>& v = t.terms[w];
        v.resize(n * n);
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t j = 0; j <= i; ++j) {
            f >> v[i * n + j];
            v[j * n + i] = v[i * n + j];
          }
      }
    };
    xaltest::for_each_case("derivatives/hessian/tests/data/hess_psi4.txt", head, word);
    std::erase_if(out, [](const TermRef& t) { return !used(t); });
    return out;
  }();
  return r;
}

// Every atom its own unique atom: "natunq", "listunq", "listrea" in the
// pool.
void every_atom_unique(int na) {
  using namespace xal;
  PoolWord iu = 0, ir = 0;
  getmem4(na, iu);
  getmem4(na, ir);
  std::span<int> lu = pool_start_ints(iu, na), lr = pool_start_ints(ir, na);
  for (int a = 0; a < na; ++a) lu[std::size_t(a)] = lr[std::size_t(a)] = a + 1;
  setival(key::natunq, na);
  setival(key::listunq, int(iu));
  setival(key::listrea, int(ir));
}

// The terms at the SCF's density: contributions of HesOneE by number,
// (3 na)^2 by columns.
std::map<int, std::vector<double>> g_got;

void hessian_terms() {
  using namespace xal;
  int ictr = 0;
  const int nbase = ldcommon(1, ictr);
  {
    PoolMark mark;
    const int na = twelcom.na, ncf = twelcom.ncf, n = 3 * na;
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
    for (const auto& [unit, ext] : {std::pair{61, ".fock1"}, std::pair{62, ".over1"}}) {
      io::OpenSpec spec;
      spec.form = io::Form::Unformatted;
      spec.access = io::Access::Direct;
      spec.reclen = 24 * std::int64_t(ntri);
      ASSERT_EQ(io::open(unit, getchtrim(key::scrf) + ext, spec), 0);
      const std::vector<double> zero(3 * std::size_t(ntri), 0.0);
      for (int a = 1; a <= na; ++a) slv_targets().wrdirec(unit, a, 3 * ntri, zero.data());
    }
    set_hess_term_hook([](int no, const double* H, int m) {
      g_got[no].assign(H, H + 9 * std::size_t(m) * m);
    });
    HesOneE(true, ictr);
    set_hess_term_hook(nullptr);
    for (int unit : {61, 62}) io::close(unit, true);
  }
  relmem(nbase);
}

class HessTerms : public ForceJob {};

TEST_F(HessTerms, AgainstPsi4Blocks) {
  ASSERT_EQ(refs().size(), 4u);
  for (const TermRef& r : refs()) {
    SCOPED_TRACE(r.molecule + " " + r.basis);
    fresh_folder();
    g_got.clear();
    std::ostringstream d;
    d << "titl terms\ngeom=xal bohr noor nocm symm=0\n" << xaltest::atom_lines(r.atoms, 10);
    d << "basis=" << r.basis << "\nscf thre=10\nstop\n";
    const auto t = run_job(d.str(), hessian_terms);
    ASSERT_EQ(t.status, 0) << out();
    EXPECT_NEAR(control_value(file("job.control"), "$energy"), r.etot, 1e-7);
    const int n = 3 * int(r.atoms.size());
    struct Term {
      int no;
      std::vector<std::string> names;
    };
    for (const Term& term : {Term{2, {"nuclear"}}, Term{3, {"kinetic", "overlap"}},
                             Term{4, {"potential"}}}) {
      SCOPED_TRACE("contribution " + std::to_string(term.no));
      const std::vector<double>& got = g_got[term.no];
      ASSERT_EQ(got.size(), std::size_t(n * n));
      double worst = 0.0, big = 0.0;
      for (int c = 0; c < n; ++c)
        for (int row = 0; row <= c; ++row) {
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

}  // namespace
