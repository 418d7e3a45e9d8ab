// The Hessian's exchange-correlation step at the converged density of real
// Kohn-Sham jobs (B3LYP, Cartesian d, "noor nocm symm=0", SCF thre 10 on
// the grid of factor 0.6): the SCF's basis tables and density taken as the
// SCF leaves them, then held fixed in the drivers' harness (its small grid:
// 16 radial points, angular level 3, thrsh 1e-16):
//  DftHessScf.FixedDensity  water 6-31G*, methanol STO-3G (RKS), OH and
//      triplet CH2 6-31G* (UKS): with the weight derivatives, blocks
//      B >= A of HesXC against four-point differences (h = 1e-3 bohr) of
//      the weighted XC gradient, FdXC (alpha, beta) against those of Vxc,
//      the grids moving with the atoms, 1e-7 relative to the largest
//      element; block rows sum to zero (1e-9 relative). The harness's
//      electron count at the SCF density checks that the basis and density
//      were taken over as the job has them.
// Methanol 6-31G* takes 10 s (measured 7.7e-10 and 3.4e-10, the SCF on the
// default grid), 6-31G 6 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "derivatives/force/tests/forcejob.h"
#include "dft/dftfock.h"
#include "dft/tests/ao_fixture.h"
#include "dft/tests/xc_harness.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "jobfiles/tapes.h"
#include "tests/support/blas_threads.h"
#include "tests/support/xaltest.h"

namespace {

using frcjob::Atom;
using Vec = std::vector<double>;

struct ScfCase {
  const char *name, *basis;
  int mult, electrons;
  std::vector<Atom> atoms;
};

const ScfCase kCases[] = {
    {"water", "6-31g*", 1, 10,
     {{"O", 0.0, 0.0, -0.2214257965}, {"H", 0.0, 1.4303925532, 0.8857031859},
      {"H", 0.0, -1.4303925532, 0.8857031859}}},
    {"methanol", "sto-3g", 1, 18,
     {{"C", 0.0, 0.0, 0.0},
      {"O", 2.6966391810, 0.0, 0.0},
      {"H", 3.2698748484, 1.7132208192, 0.0},
      {"H", -0.6022276691, -1.9697979486, 0.0},
      {"H", -0.7716152143, 0.9549073364, 1.6539480232},
      {"H", -0.7716152143, 0.9549073364, -1.6539480232}}},
    {"oh", "6-31g*", 2, 9, {{"O", 0.0, 0.0, 0.0}, {"H", 0.0, 0.0, 1.8324}}},
    {"ch2", "6-31g*", 3, 8,
     {{"C", 0.0, 0.0, 0.0}, {"H", 0.0, 1.8756839836, -0.7952353434},
      {"H", 0.0, -1.8756839836, -0.7952353434}}},
};

// What the SCF leaves: the grid atoms, the basis tables and the densities
// (pb empty for a closed shell).
struct ScfState {
  Vec xnuc, pa, pb;
  std::vector<int> ian;
  std::vector<aofix::Shell> shells;
};

ScfState scf_state(bool closed) {
  ScfState s;
  const int n = xal::getivalf(xal::key::na), ncs = xal::getivalf(xal::key::ncs);
  const int ncf = xal::getivalf("ncf"), ntri = ncf * (ncf + 1) / 2;
  s.xnuc.assign(3 * std::size_t(n), 0.0);
  s.ian.assign(std::size_t(n), 0);
  xal::dft_grid_atoms(n, s.xnuc.data(), s.ian.data());
  const int* inx = xal::pool_ints(xal::getivalf(xal::key::ictr), 12 * xal::PoolWord(ncs)).data();
  const std::vector<aofix::Shell> shells = aofix::shells_of(ncs, inx, xal::bl(xal::getivalf(xal::key::ibas)));
  Vec pa(static_cast<std::size_t>(ntri)), pb;
  if (closed) {
    xal::REA(pa.data(), ntri, 4, "den0_rhf");
  } else {
    pb.resize(std::size_t(ntri));
    xal::REA(pa.data(), ntri, 4, "dena_uhf");
    xal::REA(pb.data(), ntri, 4, "denb_uhf");
  }
  // The SCF orders its shells by type; the gradient drivers take the
  // functions of each atom together (as the force card's basis has them):
  // the shells by atom in a stable order, the densities permuted alike.
  std::vector<int> order(static_cast<std::size_t>(ncs)), from;  // from: new function -> SCF function (0-based)
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return inx[12 * a + 1] < inx[12 * b + 1]; });
  for (int k : order) {
    s.shells.push_back(shells[std::size_t(k)]);
    for (int f = inx[12 * k + 10]; f < inx[12 * k + 9]; ++f) from.push_back(f);
  }
  for (const Vec* p : {&pa, &pb}) {
    if (p->empty()) continue;
    Vec& q = p == &pa ? s.pa : s.pb;
    q.resize(std::size_t(ntri));
    for (int i = 0; i < ncf; ++i)
      for (int j = 0; j <= i; ++j)
        q[std::size_t(dftfix::tri(i, j))] = (*p)[std::size_t(dftfix::tri(from[std::size_t(i)], from[std::size_t(j)]))];
  }
  return s;
}

class DftHessScf : public frcjob::ForceJob, public ::testing::WithParamInterface<ScfCase> {
 protected:
  xaltest::OneBlasThread one_thread;
};

TEST_P(DftHessScf, FixedDensity) {
  const ScfCase& c = GetParam();
  const bool closed = c.mult == 1;
  const int kB3lyp = 20;
  const std::string geom = " noor nocm symm=0 mult=" + std::to_string(c.mult);
  // The harness runs in the job's pool after the SCF, on its own marks.
  bool ran = false;
  double nel = 0.0;
  xch::WeightedCheck w;
  const auto t = run_job("%mem=8\n" + frcjob::deck_for(c.atoms, geom, c.basis, "", "scf dft=b3lyp thre=10 fact=0.6", ""),
                         [&] {
                           const ScfState s = scf_state(closed);
                           xal::setchval(xal::key::scrf, (dir / "scr" / "xc").string());
                           xal::mmark();
                           {
                             xch::XcHarness h;
                             h.molecule(s.xnuc, s.ian, s.shells, false);
                             h.nrad = 16;
                             h.lang = 3;
                             h.thrsh = 1.0e-16;
                             nel = h.fock(kB3lyp, closed, s.pa, s.pb, h.all_atoms(), true).nel;
                             w = xch::weighted_check(h, kB3lyp, closed, s.pa, s.pb, 1.0e-3);
                           }
                           xal::relmark();
                           ran = true;
                         });
  ASSERT_EQ(t.status, 0) << out();
  ASSERT_TRUE(ran);
  EXPECT_NEAR(nel, c.electrons, 1e-2);
  EXPECT_LE(w.hes, 1e-7);
  EXPECT_LE(w.fd, 1e-7);
  EXPECT_LE(w.rowsum, 1e-9);
  RecordProperty("hes", dftfix::sci(w.hes));
  RecordProperty("fd", dftfix::sci(w.fd));
  RecordProperty("rowsum", dftfix::sci(w.rowsum));
}

INSTANTIATE_TEST_SUITE_P(Cases, DftHessScf, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
