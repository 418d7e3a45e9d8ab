// giao2drv: the first-order Fock step of the two-electron part.
//  GiaoTwoStep.RecordIsOneElectronPlusG  water 6-31G* (C1, sp shells split),
//      Hartree-Fock:
//      record 1 of .fock1 = the one-electron record + thr times giao2e's
//      matrices of the same inputs; the timing line (times masked), no
//      storage line for full-direct; the pool given back but the task's
//      arrays, "imalk" 0; the
//      package's threshold constants and cache factor put back
//  GiaoTwoStep.StoredModeEqualsFullDirect  core storage: the storage line,
//      the record as full-direct
//  GiaoTwoStep.NoGiaoKeepsTheRecord  without GIAO the record is unchanged,
//      the zeroed Malkin matrix stays reserved under "imalk", the constants
//      put back, no timing line
//  GiaoTwoStep.FunctionalAddsTheXcPart  BLYP with the Malkin option: the
//      record = the one-electron record + thr times giao2e's Coulomb-only
//      matrices + giaoxc's part, the Malkin matrix as giaoxc fills it, the
//      XC timing line
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "nmr/giao2drv.h"
#include "nmr/giao2e.h"
#include "nmr/giaoxc.h"
#include "integrals/onel/symimg.h"
#include "dft/tests/xcid_rows.h"
#include "framework/atoms.h"
#include "nmr/nmrrec.h"
#include "nmr/tests/nmrstep.h"
#include "tests/support/xaltest.h"

namespace {

class GiaoTwoStep : public nmrtest::NmrStep {
 protected:
  std::vector<double> D, h1;
  int ncs = 0;
  void prepare(const nmrtest::TBasis& b = nmrtest::water_631gs_split(),
               std::vector<double> nuclei = {}) {
    xal::integral_defaults();
    install(b, nuclei.empty() ? d1test::nuclei(b, false) : nuclei);
    ncs = b.ncs;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    D.resize(std::size_t(ntri));
    for (double& x : D) x = u(rng);
    xal::PoolWord id = 0;
    xal::getmem(ntri, id);
    std::copy(D.begin(), D.end(), xal::bl(id));
    xal::setival(xal::key::lden, int(id));
    h1.resize(3 * std::size_t(ntri));
    for (double& x : h1) x = u(rng);
    xal::slv_targets().wrdirec(61, 1, 3 * ntri, h1.data());
    std::vector<double> screen(std::size_t(ncs) * ncs);
    for (double& x : screen) x = 0.5 + 0.5 * u(rng);
    xal::slv_targets().wrdirec(69, 1, ncs * ncs, screen.data());
    xal::FORCOPT.thr2 = 1e-12;
    xal::nmropts.nogiao = 0;
    xal::setival(xal::key::incore, 0);
    xal::setival(xal::key::indisk, 0);
    xal::setival(xal::key::ioffset, 0);
    xal::setival(xal::key::malk, 0);
    // Constants no set-up would leave, to see them put back.
    sentinels();
  }
  void expect_constants_back() const {
    EXPECT_EQ(xal::twelcom.thrint, 3e-7);
    EXPECT_EQ(xal::twelcom.thrinv, 1.0 / 3e-7);
    EXPECT_EQ(xal::twelcom.thr8, 8.0 / 3e-7);
    EXPECT_EQ(xal::twelcom.thrpi, 5e-15);
    EXPECT_EQ(xal::twelcom.ncache, 7);
  }
  // The requests of the GIAO task's own arrays (they outlive the step,
  // as every set-up's do), measured on a set-up given back at once; the
  // constants set again after it.
  int task_requests() {
    const int before = xaltest::pool_requests();
    xal::twoinit(ictr, 1, 0, 1e-12, 2, 1);
    const int n = xaltest::pool_requests() - before;
    xal::relmem(n);
    sentinels();
    return n;
  }
  void sentinels() {
    xal::twelcom.thrint = 3e-7;
    xal::twelcom.thrinv = 1.0 / 3e-7;
    xal::twelcom.thr8 = 8.0 / 3e-7;
    xal::twelcom.thrpi = 5e-15;
    xal::twelcom.ncache = 7;
  }
  // giao2e of the same task and inputs.
  std::vector<double> giao2e_of(int idft, double cx) {
    const xal::TaskResult tr = xal::twoinit(ictr, 1, 0, 1e-12, 2, 1);
    std::vector<double> dsmax(2 * std::size_t(ncs) * ncs), G(3 * std::size_t(ntri), 0.0);
    std::vector<int> fnsh(static_cast<std::size_t>(ncf)), labels(std::size_t(std::max(tr.maxlabels, 1)));
    xal::shdenmax(inx, ncf, ncs, D.data(), dsmax.data(), fnsh.data());
    xal::slv_targets().rddirec(69, 1, ncs * ncs, dsmax.data() + std::size_t(ncs) * ncs);
    xal::Giao2eArgs a;
    a.idft = idft;
    a.cx = cx;
    a.nsuper = tr.nblocks;
    a.inx = inx;
    a.ntri = ntri;
    a.thr = 1e-12;
    a.dsmax = dsmax.data();
    a.den = D.data();
    a.fock1 = G.data();
    a.labels = labels.data();
    xal::giao2e(a, 0, 0);
    return G;
  }
  // Random orbitals at "lvec", nocc of them occupied, the element labels,
  // the Malkin option with functional malk and the functional 9 (BLYP).
  void kohn_sham(int nocc, int malk) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    xal::PoolWord ic = 0;
    xal::getmem(xal::PoolWord(ncf) * ncf, ic);
    for (int k = 0; k < ncf * ncf; ++k) xal::bl(ic)[k] = u(rng);
    double* rec = xal::bl(xal::getivalf(xal::key::inuc));
    const int na = xal::getivalf(xal::key::na);
    for (int a = 0; a < na; ++a)
      xal::set_atom_label(rec + 5 * a, rec[5 * a] > 7.5 ? "O" : rec[5 * a] > 5.5 ? "C" : "H");
    for (auto [k, v] : {std::pair{xal::key::lvec, int(ic)},
                        {xal::key::nmo, nocc},
                        {xal::key::ndum, 0},
                        {xal::key::malk, malk}})
      xal::setival(k, v);
    if (!xal::ivalexf(xal::key::ngener)) xal::setival(xal::key::ngener, 0);
    xal::setrval(xal::key::ithr, 1e-16);
    xcid::select_functional(9, 30);
  }
  std::vector<double> record() const {
    std::vector<double> r(3 * std::size_t(ntri));
    xal::slv_targets().rddirec(61, 1, 3 * ntri, r.data());
    return r;
  }
};

TEST_F(GiaoTwoStep, RecordIsOneElectronPlusG) {
  prepare();
  const int req = xaltest::pool_requests() + task_requests();
  xal::giao2drv(0, 0.0, inx);
  EXPECT_EQ(xaltest::pool_requests(), req);
  EXPECT_EQ(xal::getivalf(xal::key::imalk), 0);
  expect_constants_back();
  const std::vector<double> got = record();
  const std::string out = output();
  EXPECT_TRUE(std::regex_search(
      out, std::regex("(^|\n)Master CPU time for GIAO 2e integrals = +[0-9]+\\.[0-9]{2}  Elapsed = "
                      "+[0-9]+\\.[0-9]{2} min\n")))
      << out;
  EXPECT_EQ(out.find("Integral calculation is"), std::string::npos);
  const std::vector<double> G = giao2e_of(0, 0.0);
  double err = 0.0, big = 0.0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    const double want = h1[k] + 1e-12 * G[k];
    err = std::max(err, std::abs(got[k] - want));
    big = std::max(big, std::abs(1e-12 * G[k]));
  }
  EXPECT_GT(big, 0.01);
  EXPECT_LE(err, 1e-13 * big);
}

// With core storage the task plans a stored mode: the storage line, and
// the record as full-direct gives it ("shif" batches are always computed).
TEST_F(GiaoTwoStep, StoredModeEqualsFullDirect) {
  prepare();
  xal::giao2drv(0, 0.0, inx);
  const std::vector<double> direct = record();
  xal::slv_targets().wrdirec(61, 1, 3 * ntri, h1.data());
  xal::setival(xal::key::incore, 2000000);
  xal::setival(xal::key::incorex, 0);
  xal::setival(xal::key::nslv, 0);
  xal::giao2drv(0, 0.0, inx);
  EXPECT_NE(output().find("Integral calculation is semi-direct with core storage"),
            std::string::npos)
      << output();
  const std::vector<double> stored = record();
  double err = 0.0, big = 0.0;
  for (std::size_t k = 0; k < direct.size(); ++k) {
    err = std::max(err, std::abs(stored[k] - direct[k]));
    big = std::max(big, std::abs(direct[k] - h1[k]));
  }
  EXPECT_LE(err, 1e-13 * big);
  expect_constants_back();
}

TEST_F(GiaoTwoStep, NoGiaoKeepsTheRecord) {
  prepare();
  xal::nmropts.nogiao = 1;
  xal::setival(xal::key::malk, 3);
  xal::setival(xal::key::nmo, 5);
  const int req = xaltest::pool_requests() + task_requests();
  xal::giao2drv(0, 0.0, inx);
  EXPECT_EQ(xaltest::pool_requests(), req + 1);
  const int im = xal::getivalf(xal::key::imalk);
  ASSERT_GT(im, 0);
  const double* M = xal::bl(im);
  EXPECT_TRUE(std::all_of(M, M + (ncf - 5) * 5, [](double x) { return x == 0.0; }));
  EXPECT_EQ(record(), h1);
  expect_constants_back();
  EXPECT_EQ(output().find("GIAO 2e"), std::string::npos);
}

// A functional: the record is the one-electron record + thr times
// giao2e's Coulomb-only matrices + giaoxc's part of zero matrices; the
// Malkin matrix as giaoxc fills it; the XC timing line.
TEST_F(GiaoTwoStep, FunctionalAddsTheXcPart) {
  prepare();
  const int nocc = 5;
  kohn_sham(nocc, 9);
  xal::giao2drv(9, 0.0, inx);
  expect_constants_back();
  const std::vector<double> got = record();
  const int im = xal::getivalf(xal::key::imalk);
  ASSERT_GT(im, 0);
  const std::vector<double> M(xal::bl(im), xal::bl(im) + (ncf - nocc) * nocc);
  EXPECT_TRUE(std::regex_search(
      output(), std::regex("(^|\n)Master CPU time for GIAO XC integrals = +[0-9]+\\.[0-9]{2}  "
                           "Elapsed = +[0-9]+\\.[0-9]{2} min\n")))
      << output();
  const std::vector<double> G = giao2e_of(9, 0.0);
  xal::PoolWord ix = 0;
  xal::getmem(3 * xal::PoolWord(ntri), ix);
  std::fill_n(xal::bl(ix), 3 * ntri, 0.0);
  std::fill_n(xal::bl(im), (ncf - nocc) * nocc, 0.0);
  xal::giaoxc(9, 9, ix, 3, ncf, xal::getivalf(xal::key::ibas), 0);
  double err = 0.0, big = 0.0, xbig = 0.0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    const double want = h1[k] + 1e-12 * G[k] + xal::bl(ix)[k];
    err = std::max(err, std::abs(got[k] - want));
    big = std::max(big, std::abs(want - h1[k]));
    xbig = std::max(xbig, std::abs(xal::bl(ix)[k]));
  }
  EXPECT_GT(xbig, 1e-3);
  EXPECT_LE(err, 1e-13 * big);
  double merr = 0.0, mbig = 0.0;
  for (std::size_t k = 0; k < M.size(); ++k) {
    merr = std::max(merr, std::abs(M[k] - xal::bl(im)[k]));
    mbig = std::max(mbig, std::abs(M[k]));
  }
  EXPECT_GT(mbig, 0.0);
  EXPECT_LE(merr, 1e-13 * mbig);
}

// Water in C2v and ethylene in D2h, a totally symmetric density and
// orbitals: the record with symmetry (symfock1 over the unique
// contributions, the XC part over the unique atoms' reduced grids) equals
// the record after symoff, for Hartree-Fock and BLYP; with the Malkin
// option the two warning lines and the matrix times the group order equal
// to its value without symmetry.
TEST_F(GiaoTwoStep, SymmetryEqualsSymoff) {
  for (const bool d2h : {false, true})
  for (const int idft : {0, 9}) {
    SCOPED_TRACE(testing::Message() << (d2h ? "ethylene D2h " : "water C2v ") << idft);
    TearDown();
    SetUp();
    if (d2h) {
      const nmrtest::TBasis b = nmrtest::ethylene_631gs();
      prepare(b, nmrtest::ethylene_nuclei(b));
      nmrtest::install_d2h();
    } else {
      prepare(nmrtest::water_c2v());
      nmrtest::install_c2v();
    }
    const int nsym = xal::getivalf(xal::key::nsym);
    double* Dp = xal::bl(xal::getivalf(xal::key::lden));
    nmrtest::symmetrise_packed(ncf, nsym, Dp);
    const int nocc = d2h ? 8 : 5;
    if (idft != 0) {
      kohn_sham(nocc, 9);
      nmrtest::symmetrise_columns(ncf, ncf, nsym, xal::bl(xal::getivalf(xal::key::lvec)));
    }
    xal::giao2drv(idft, 0.0, inx);
    const std::vector<double> on = record();
    const std::string out = output();
    const std::size_t nm = std::size_t(ncf - nocc) * nocc;
    std::vector<double> Mon;
    if (idft != 0) {
      EXPECT_NE(out.find("**WARNING**  With degenerate Molecular Orbitals turn\n"
                         "  off symmetry with the Malkin correction\n"),
                std::string::npos)
          << out;
      const double* m = xal::bl(xal::getivalf(xal::key::imalk));
      Mon.assign(m, m + nm);
      xal::relmem(1);
    }
    xal::slv_targets().wrdirec(61, 1, 3 * ntri, h1.data());
    xal::symoff();
    int ic = 0;
    xal::ldcommon(0, ic);  // the module record without symmetry
    xal::giao2drv(idft, 0.0, inx);
    const std::vector<double> off = record();
    double err = 0.0, big = 0.0;
    for (std::size_t k = 0; k < on.size(); ++k) {
      err = std::max(err, std::abs(on[k] - off[k]));
      big = std::max(big, std::abs(off[k] - h1[k]));
    }
    EXPECT_GT(big, 0.01);
    EXPECT_LE(err, 1e-10 * big);
    if (idft != 0) {
      const double* m = xal::bl(xal::getivalf(xal::key::imalk));
      double merr = 0.0, mbig = 0.0;
      for (std::size_t k = 0; k < nm; ++k) {
        merr = std::max(merr, std::abs(Mon[k] - m[k]));
        mbig = std::max(mbig, std::abs(m[k]));
      }
      EXPECT_GT(mbig, 0.0);
      EXPECT_LE(merr, 1e-10 * mbig);
      EXPECT_EQ(output().rfind("**WARNING**"), out.rfind("**WARNING**"));
    }
  }
}

}  // namespace
