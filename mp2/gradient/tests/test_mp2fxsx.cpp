// The first-order one-electron files.
//  Mp2Fxsx.RecordsAgainstDifferences  water 6-31G* tables: every record of
//      .fock1 against five-point differences of the one-electron
//      Hamiltonian (kinetic energy and the attraction of the moved nuclei)
//      and of .over1 against those of the overlap, atom by atom (1e-7);
//      the file line at print 2, the arrays at printh 6 without the
//      pseudopotential title; one atom (the oxygen's shells alone) gives
//      one record, zero as its differences; seqlist
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/slv_targets.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"
#include "mp2/gradient/mp2fxsx.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

class Mp2Fxsx : public xaltest::StateJob {
 protected:
  void SetUp() override {
    StateJob::SetUp();
    xaltest::alloc_pool(400000);
    xal::setrval("ithr", 1e-14);
    xal::setival(xal::key::ndum1, 0);
    xal::setchval("scrf", "w");
  }
};

TEST_F(Mp2Fxsx, RecordsAgainstDifferences) {
  const d1test::TBasis b = d1test::water_631gs(5);
  const Vec nuc = d1test::nuclei(b, false);
  // The oxygen's shells alone: a molecule of one atom (every shell's atom
  // must be one of the na atoms).
  d1test::TBasis o = b;
  int nso = 0;
  while (nso < b.ncs && b.word(nso + 1, 2) == 1) ++nso;
  o.ncs = nso;
  o.inx.resize(12 * std::size_t(nso));
  o.nprim = b.word(nso, 5);
  o.bas.resize(13 * std::size_t(o.nprim));
  o.ncf = b.word(nso, 10);
  struct Case {
    const char* name;
    int na;
    int printh;
  };
  for (const Case& c : {Case{"three atoms", 3, 6}, Case{"one atom", 1, 0}}) {
    SCOPED_TRACE(c.name);
    const d1test::TBasis& bc = c.na == 1 ? o : b;
    const int ncf = bc.ncf, ntri = ncf * (ncf + 1) / 2;
    xal::setival("printh", c.printh);
    const std::size_t before = output().size();
    xal::fxsxopen(3 * ntri, 2, 39, 40);
    xal::fxsx1e(c.na, bc.inx.data(), bc.bas.data(), nuc.data(), bc.ncs, ncf, 0, 2, 39, 40);
    const std::string out = output().substr(before);
    EXPECT_NE(out.find("  files 39 40 opened for Fx and SX\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Master CPU time for Sx and 1e-part of FX="), std::string::npos) << out;
    EXPECT_EQ(out.find("Derivative Fock after 1st-order Kinetic") != std::string::npos, c.printh >= 6);
    EXPECT_EQ(out.find("1st-order Overlap") != std::string::npos, c.printh >= 6);
    EXPECT_EQ(out.find("pseudopotentials"), std::string::npos);
    EXPECT_EQ(xal::io::unit_path(39), "w.fock1");
    double worst = 0.0, big = 0.0;
    for (int a = 1; a <= c.na; ++a)
      for (int x = 0; x < 3; ++x) {
        const double h = 1e-4;
        auto matrices = [&](double step, int kind) {
          const d1test::TBasis m = d1test::moved_atom(bc, a, x, step);
          Vec n = nuc;
          n[std::size_t(5 * (a - 1) + 1 + x)] += step;
          Vec v(static_cast<std::size_t>(ntri));
          xal::inton(kind, c.na, v.data(), m.inx.data(), 0, 0, m.bas.data(), n.data(), m.ncs);
          return v;
        };
        for (int kind : {1, 0}) {
          const Vec m2 = matrices(-2 * h, kind), m1 = matrices(-h, kind), p1 = matrices(h, kind), p2 = matrices(2 * h, kind);
          Vec rec(3 * std::size_t(ntri));
          xal::rddirec(kind == 1 ? 39 : 40, a, 3 * ntri, rec.data());
          for (int k = 0; k < ntri; ++k) {
            const std::size_t e = std::size_t(k);
            const double want = (m2[e] - 8 * m1[e] + 8 * p1[e] - p2[e]) / (12 * h);
            worst = std::max(worst, std::abs(rec[std::size_t(x * ntri + k)] - want));
            big = std::max(big, std::abs(want));
          }
        }
      }
    EXPECT_LT(worst, 1e-7) << big;
    // A lone atom's matrices move with it: its records vanish.
    if (c.na > 1) {
      EXPECT_GT(big, 0.1);
    }
    // one record per atom: the next is beyond the file
    std::vector<std::byte> probe(8);
    EXPECT_NE(xal::io::read_direct(39, c.na + 1, probe), 0);
    xal::io::close(39, true);
    xal::io::close(40, true);
  }
  int list[4] = {0, 0, 0, 9};
  xal::seqlist(3, list);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[2], 3);
  EXPECT_EQ(list[3], 9);
}

}  // namespace
