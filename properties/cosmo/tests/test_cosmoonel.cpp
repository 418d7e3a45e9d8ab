// The COSMO one-electron operator:
//   CosmoOnel.AgainstLibint  V(i) of cosmo_inton against libint2 point-charge
//                            potentials (water 6-31G* with Cartesian d,
//                            formaldehyde cc-pVTZ with spherical d and f)
//   CosmoOnel.FileAndDirect  the integral file and the direct mode give the
//                            same potentials and operator; direct writes no
//                            file; tr(D H) = sum q (phi - phi_nuc) at f = 1
//   CosmoOnel.PassAtFixedDensity  the SCF steps: E_diel and H_cos scale
//                            with f, H_cos is E_diel's derivative, the pool
//                            is released
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basis/tests/bastest.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "properties/cosmo/cosmo.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

std::string basis_text(const char* path) {
  std::ifstream f(xaltest::source_path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<bastest::Centre> formaldehyde() {
  return {{"c", 6, 0.05, -0.1, -1.14},
          {"o", 8, 0.05, -0.1, 1.13},
          {"h1", 1, 0.05, 1.67, -2.24},
          {"h2", 1, 0.05, -1.87, -2.24}};
}

class CosmoOnel : public bastest::BasisJob {
 protected:
  void load(std::vector<bastest::Centre> (*mol)(), const char* data, const char* lib,
            const char* name) {
    molecule(mol());
    library(lib, basis_text(data));
    run(std::string("basis basi=") + name + "\n");
    ncs = xal::getivalf("ncs");
    ncf = xal::getivalf("ncf");
    ntri = ncf * (ncf + 1) / 2;
    xal::setrval("ithr", 1e-14);
  }
  int ncs = 0, ncf = 0, ntri = 0;
  // Segment positions near and inside the molecule.
  const std::vector<double> segs{2.9, 0.3, 0.4, -0.7, 2.2, -1.9, 0.1, 0.05, 0.6, 0.0, -3.5, 0.2};
};

TEST_F(CosmoOnel, AgainstLibint) {
  const struct {
    const char* what;
    std::vector<bastest::Centre> (*mol)();
    const char* data;
    const char* lib;
    const char* name;
  } cases[] = {
      {"water 6-31G*", bastest::water, "integrals/tests/data/6-31gs.bas", "6-31g-d", "6-31g*"},
      {"formaldehyde cc-pVTZ", formaldehyde, "integrals/tests/data/cc-pvtz.bas", "cc-pvtz",
       "cc-pvtz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.mol, c.data, c.lib, c.name);
    std::vector<double> v(static_cast<std::size_t>(ntri));
    for (int i = 1; i <= int(segs.size()) / 3; ++i) {
      SCOPED_TRACE(i);
      xal::cosmo_inton(i, v.data(), bas(), inx(), segs.data(), ncs);
      const double* s = segs.data() + 3 * (i - 1);
      const auto ref = xaltest::ref_basis_matrix(
          {xaltest::RefOp::potential, {{1.0, {s[0], s[1], s[2]}}}, {}}, ncs, inx(), bas());
      double worst = 0.0;
      for (int mu = 1; mu <= ncf; ++mu)
        for (int nu = 1; nu <= mu; ++nu)
          worst = std::max(worst, std::abs(v[std::size_t(mu * (mu - 1) / 2 + nu - 1)] -
                                           ref[std::size_t((mu - 1) * ncf + nu - 1)]));
      EXPECT_LT(worst, 1e-12);
    }
  }
}

TEST_F(CosmoOnel, FileAndDirect) {
  load(bastest::water, "integrals/tests/data/6-31gs.bas", "6-31g-d", "6-31g*");
  const int n = int(segs.size()) / 3;
  // A symmetric density that is not idempotent, and made-up charges.
  std::vector<double> d(static_cast<std::size_t>(ntri)), work(static_cast<std::size_t>(ntri));
  for (int k = 0; k < ntri; ++k) d[std::size_t(k)] = 0.3 * std::cos(0.7 * k) + 0.05;
  const std::vector<double> q{-0.2, 0.15, -0.05, 0.4}, phin{1.0, 2.0, -0.5, 0.25};
  const auto run_mode = [&](const std::string& onel, std::vector<double>& phi,
                            std::vector<double>& h) {
    xal::setchval(xal::key::c_onel, onel);
    phi.assign(std::size_t(n), 0.0);
    h.assign(std::size_t(ntri), 9.0);
    xal::cosmo_surfrep(work.data(), segs.data(), bas(), inx(), n, ncs, ncf, ntri);
    xal::cosmo_pot(d.data(), bas(), inx(), phin.data(), phi.data(), segs.data(), work.data(), n,
                   ncf, ncs, ntri);
    xal::cosmo_h0(h.data(), work.data(), bas(), inx(), segs.data(), q.data(), 1.0, n, ncf, ncs,
                  ntri);
  };
  std::vector<double> phif, hf, phid, hd;
  const std::string file = (dir / "scr.cosmo_onel").string();
  run_mode(file, phif, hf);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), std::uintmax_t(8) * ntri * n);
  xal::cosmo_del(xal::key::c_onel);
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
  run_mode("direct", phid, hd);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);
  for (int i = 0; i < n; ++i) EXPECT_EQ(phif[std::size_t(i)], phid[std::size_t(i)]);
  for (int k = 0; k < ntri; ++k) EXPECT_EQ(hf[std::size_t(k)], hd[std::size_t(k)]);
  double tr = 0.0, sum = 0.0;
  xal::trprodpk(d.data(), hd.data(), ncf, tr);
  for (int i = 0; i < n; ++i) sum += q[std::size_t(i)] * (phid[std::size_t(i)] - phin[std::size_t(i)]);
  EXPECT_NEAR(tr, sum, 1e-10);
  EXPECT_GT(std::abs(tr), 1e-3);
}

TEST_F(CosmoOnel, PassAtFixedDensity) {
  // The SCF's COSMO steps on a fixed density: E_diel and the operator
  // scale with f(eps) exactly, the operator is the derivative of E_diel
  // (tr(D H) = f sum q (phi - phi_nuc) with the charges of D), and the end
  // of the run leaves the pool as the set-up found it.
  load(bastest::water, "integrals/tests/data/6-31gs.bas", "6-31g-d", "6-31g*");
  xal::setival("nslv", 0);
  deck("cosm\n");
  xal::setival("inp", bastest::kDeck);
  xal::cosmo_init("job", 3, 256);
  const int before = xaltest::pool_requests();
  xal::CosmoScf c;
  xal::cosmo_scf_setup(c, xal::getivalf("na"), ncf, ncs, inx(), bas(), false);
  ASSERT_GT(c.nps, 0);
  std::vector<double> d(static_cast<std::size_t>(ntri));
  for (int k = 0; k < ntri; ++k) d[std::size_t(k)] = 0.3 * std::cos(0.7 * k) + 0.05;
  const double f1 = 0.6, f2 = 0.9;
  xal::setrval(xal::key::c_fepsi, f1);
  const double e1 = xal::cosmo_scf_pass(c, d.data(), 0, nullptr);
  const std::vector<double> h1(c.hcos, c.hcos + ntri);
  xal::setrval(xal::key::c_fepsi, f2);
  const double e2 = xal::cosmo_scf_pass(c, d.data(), 0, nullptr);
  EXPECT_NEAR(e2 / e1, f2 / f1, 1e-12 * f2 / f1);
  for (int k = 0; k < ntri; ++k)
    EXPECT_NEAR(c.hcos[k] * f1, h1[std::size_t(k)] * f2, 1e-13) << k;
  double tr = 0.0, sum = 0.0;
  xal::trprodpk(d.data(), c.hcos, ncf, tr);
  for (int i = 0; i < c.nps; ++i) sum += c.q[i] * (c.phi[i] - c.phin[i]);
  EXPECT_NEAR(tr, f2 * sum, 1e-10);
  xal::cosmo_scf_end(c);
  EXPECT_EQ(xaltest::pool_requests(), before);
  EXPECT_FALSE(std::filesystem::exists("job.a1tmp"));
}

}  // namespace
