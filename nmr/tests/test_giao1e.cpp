// giao1e: the step's records, pool, settings and printout.
//  GiaoStep.RecordsHoldTheMatrices  records 1 of units 61 and 62 hold the
//      3 ntri values x, y, z of h1 and S1; the pool is given back; the
//      gauge origin of atom n and of 0
//  GiaoStep.PrintLevelThreeAndTimingText  the texts of print level 3 and
//      the timing line on a one-atom basis of s functions (every matrix 0)
//  GiaoStep.PseudopotentialPart  HI in def2-SVP with its ECP: h1 less the
//      run without pseudopotentials is what pspgiao adds; nothing without
//      GIAO
//  GiaoStep.Stops  a gauge atom outside 0..na names the option; a missing
//      "cosmo" key is created as 0; a missing COSMO data file stops, and
//      with the file the segment charges (times f(epsilon)) enter h1 as
//      point charges
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "ecp/pspderiv.h"
#include "ecp/tests/ecpcase.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "integrals/deriv/forcopt.h"
#include "derivatives/force/ldcommon.h"
#include "derivatives/cphf/nmrfiles.h"
#include "nmr/giao1e.h"
#include "nmr/nmrrec.h"
#include "properties/cosmo/cosmo.h"
#include "nmr/tests/nmrstep.h"
#include "tests/support/xaltest.h"

namespace {

using d1test::TBasis;

class GiaoStep : public nmrtest::NmrStep {
 protected:
  // giao1e, then records 1 of units 61 (h1) and 62 (S1).
  std::pair<std::vector<double>, std::vector<double>> run() {
    xal::giao1e(inx);
    std::vector<double> h(3 * std::size_t(ntri)), s(3 * std::size_t(ntri));
    xal::slv_targets().rddirec(61, 1, 3 * ntri, h.data());
    xal::slv_targets().rddirec(62, 1, 3 * ntri, s.data());
    return {h, s};
  }
};

TEST_F(GiaoStep, RecordsHoldTheMatrices) {
  const TBasis b = d1test::water_631gs(4);
  const std::vector<double> xnuc = d1test::nuclei(b, true);  // with a charged dummy
  install(b, xnuc);
  for (auto [nogiao, gauge] : {std::pair{0, 0}, {1, 2}, {1, 0}}) {
    SCOPED_TRACE("nogiao " + std::to_string(nogiao) + " gauge " + std::to_string(gauge));
    xal::nmropts.nogiao = nogiao;
    xal::nmropts.gauge = gauge;
    const int req = xaltest::pool_requests();
    const auto [h, s] = run();
    EXPECT_EQ(xaltest::pool_requests(), req);
    for (int d = 0; d < 3; ++d)
      EXPECT_EQ(xal::nmrarrays.origin[d],
                gauge == 0 ? 0.0 : xnuc[std::size_t(5 * (gauge - 1) + 1 + d)]);
    // The same matrices built directly.
    const auto w = xal::giao1_work();
    std::vector<double> h1(3 * std::size_t(ntri), 0.0), s1(3 * std::size_t(ntri), 0.0);
    const double field[3] = {0, 0, 0};
    xal::giao1pot(4, *w, inx, b.bas.data(), xnuc.data(), b.ncs, ntri, h1.data());
    xal::giao1sh(4, *w, inx, 0, 0, field, 6, b.bas.data(), xnuc.data(), b.ncs, ncf, ntri, s1.data(),
                 h1.data());
    EXPECT_EQ(h, h1);
    EXPECT_EQ(s, s1);
    bool any = false;
    for (double v : s) any |= v != 0.0;
    EXPECT_EQ(any, nogiao == 0);
  }
}

TEST_F(GiaoStep, PrintLevelThreeAndTimingText) {
  TBasis b;
  b.add(1, 1, {0.3, -0.2, 0.1}, {2.0, 0.5}, {{0.6, 0.5}});
  b.add(1, 1, {0.3, -0.2, 0.1}, {0.15}, {{1.0}});
  install(b, {2.0, 0.3, -0.2, 0.1, 0.0});
  xal::nmropts.print = 3;
  const std::string before = output();
  const auto [h, s] = run();
  for (double v : h) EXPECT_EQ(v, 0.0);
  for (double v : s) EXPECT_EQ(v, 0.0);
  std::string text = output().substr(before.size());
  text = std::regex_replace(text, std::regex("= +[0-9]+\\.[0-9][0-9]"), "=     #.##");
  std::string want;
  auto matrix = [&](const char* title) {
    want += std::string(30, ' ') + "***" + title + "***\n";
    want += "    1     0.0000000\n";
    want += "    2     0.0000000   0.0000000\n";
  };
  for (const char* t : {"overlapx", "overlapy", "overlapz"}) matrix(t);
  want +=
      "*******************************\n\n***  constant one-el. part of the fock matrix  ***\n\n";
  for (const char* t : {"fockmatx", "fockmaty", "fockmatz"}) matrix(t);
  want += "\nMaster CPU time for GIAO 1e integrals =     #.##  Elapsed =     #.## min\n";
  EXPECT_EQ(text, want);
}

TEST_F(GiaoStep, PseudopotentialPart) {
  const std::vector<ecptest::Case> cases = ecptest::read_cases("ecp_psi4.txt");
  const ecptest::Case* hi = nullptr;
  for (const auto& c : cases)
    if (c.name == "hi_svp_z") hi = &c;
  ASSERT_NE(hi, nullptr);
  ecptest::install_potentials(hi->centres);
  const int npsp = xal::getivalf(xal::key::npsp);
  ASSERT_GT(npsp, 0);
  const ecptest::Tables t = ecptest::tables(*hi);
  install(t.inx, t.basdat, t.xnuc);
  for (int nogiao : {0, 1}) {
    SCOPED_TRACE("nogiao " + std::to_string(nogiao));
    xal::nmropts.nogiao = nogiao;
    xal::setival(xal::key::npsp, npsp);
    const auto with = run().first;
    xal::setival(xal::key::npsp, 0);
    std::vector<double> without = run().first;
    if (nogiao == 0) {
      const std::vector<double> plain = without;
      xal::pspgiao(int(t.xnuc.size() / 5), npsp, ncf, t.ncs, inx, t.xnuc.data(), t.basdat.data(),
                   ntri, without.data());
      double part = 0.0;  // the pseudopotential part is there
      for (std::size_t k = 0; k < with.size(); ++k)
        part = std::max(part, std::abs(with[k] - plain[k]));
      EXPECT_GT(part, 1e-4);
    }
    EXPECT_EQ(with, without);
  }
}

}  // namespace

namespace {

TEST_F(GiaoStep, Stops) {
  const TBasis b = d1test::water_631gs(5);
  install(b, d1test::nuclei(b, false));
  for (int gauge : {4, -1}) {
    xal::nmropts.nogiao = 1;
    xal::nmropts.gauge = gauge;
    const std::string out = stop_output([&] { xal::giao1e(inx); });
    EXPECT_NE(out.find("NMR option gaug: gauge atom " + std::to_string(gauge) +
                       " is outside 0..3 (0: the origin of the coordinates)"),
              std::string::npos)
        << out;
    xal::nmropen(0);
  }
  xal::nmropts.gauge = 0;
  xal::nmropts.nogiao = 0;
  ASSERT_FALSE(xal::ivalexf(xal::key::cosmo));
  run();
  ASSERT_TRUE(xal::ivalexf(xal::key::cosmo));
  EXPECT_EQ(xal::getivalf(xal::key::cosmo), 0);
  const auto [h0, s0] = run();
  xal::setival(xal::key::cosmo, 1);
  xal::setrval(xal::key::c_fepsi, 0.99);
  xal::setival(xal::key::c_nratom, 3);
  xal::setival(xal::key::c_nps, 2);
  xal::setchval(xal::key::c_data, (dir / "job.cosmo_data").string());
  const std::string missing = stop_output([&] { xal::giao1e(inx); });
  EXPECT_NE(missing.find("COSMO data file"), std::string::npos) << missing;
  EXPECT_NE(missing.find("not found"), std::string::npos) << missing;
  xal::nmropen(0);

  // With the data file: h1 gains the potential part of the two segment
  // charges times f(epsilon); S1 is unchanged. The potential part is
  // additive over centres: the atoms plus the segments less the atoms.
  const std::vector<double> xnuc = d1test::nuclei(b, false);
  const int na = int(xnuc.size() / 5);
  const std::vector<double> seg = {0.5, 2.0, -1.0, -1.5, 0.3, 2.2}, area = {0.7, 0.9},
                            q = {0.2, -0.35};
  const std::vector<int> segatom = {1, 2};
  std::vector<int> charges;
  std::vector<double> atxyz;
  for (int a = 0; a < na; ++a) {
    atxyz.insert(atxyz.end(), xnuc.begin() + 5 * a + 1, xnuc.begin() + 5 * a + 4);
    charges.push_back(int(xnuc[std::size_t(5 * a)]));
  }
  xal::setival(xal::key::c_nratom, na);
  xal::cosmo_store(atxyz.data(), seg.data(), area.data(), q.data(), segatom.data(), charges.data(),
                   na, 2);
  const auto [h1, s1] = run();
  EXPECT_EQ(s1, s0);
  std::vector<double> all(xnuc);
  for (int k = 0; k < 2; ++k) {
    all.push_back(0.99 * q[std::size_t(k)]);
    all.insert(all.end(), seg.begin() + 3 * k, seg.begin() + 3 * k + 3);
    all.push_back(0.0);
  }
  const auto w = xal::giao1_work();
  std::vector<double> ha(3 * std::size_t(ntri), 0.0), hn(ha);
  xal::giao1pot(na + 2, *w, inx, b.bas.data(), all.data(), b.ncs, ntri, ha.data());
  xal::giao1pot(na, *w, inx, b.bas.data(), xnuc.data(), b.ncs, ntri, hn.data());
  double big = 0.0;
  for (std::size_t k = 0; k < h1.size(); ++k) {
    EXPECT_NEAR(h1[k] - h0[k], ha[k] - hn[k], 1e-12) << k;
    big = std::max(big, std::abs(ha[k] - hn[k]));
  }
  EXPECT_GT(big, 1e-3);
}

}  // namespace
