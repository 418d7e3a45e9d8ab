// COSMO in whole SCF runs:
//   CosmoScfRun.AgainstNWChem  solvation energies E(COSMO) - E(gas) of
//                              water, methanol (3 %) and Na+ (0.5 %) against
//                              NWChem 7.0.2 (tests/data/cosmo_nwchem.txt
//                              from tools/make_cosmo_nwchem_fixtures.py)
//   CosmoScfRun.SodiumIon      Na+ in a conductor: Gauss's law for the
//                              charges, the Born energy, epsi 1 gives the
//                              gas-phase energy, the outlying-charge
//                              correction moves the total towards -1
//   CosmoScfRun.ResultFile     water: the summary block, the sections and
//                              fixed lines of .cosmo, its segment lines; a
//                              second SCF at a moved geometry rewrites it
//   CosmoScfRun.OpenShell      the OH radical (UHF): a neutral cavity charge
//                              and a lower energy than in the gas phase
//   CosmoScfRun.ResponseAfterTheScf  water without symmetry, right after
//                              the SCF: the charges of its density from the
//                              factor file are the data file's, the nuclei
//                              and the electrons add up, the response
//                              operator is symmetric and negative
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/linalg.h"
#include "framework/pool.h"
#include "jobfiles/tapes.h"
#include "properties/cosmo/cosmo.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

class CosmoScfRun : public drvtest::DriverRun {
 protected:
  // The numbers after `label` on every line that holds it, in order.
  static std::vector<double> values(const std::string& text, const std::string& label) {
    std::vector<double> v;
    for (const std::string& l : drvtest::lines_of(text)) {
      const auto at = l.find(label);
      if (at != std::string::npos) v.push_back(std::stod(l.substr(at + label.size())));
    }
    return v;
  }
  std::vector<double> energies() const { return values(out(), " Total Energy ="); }
  // Each run starts from the program's load-time state.
  xal::Termination fresh_run(const std::string& deck) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    return run(deck);
  }
};

const char* kWater =
    "O 0.0 0.0 -0.2214257965\n"
    "H 0.0 1.4303925532 0.8857031859\n"
    "H 0.0 -1.4303925532 0.8857031859\n";
const char* kMethanol =
    "C 0.0 0.0 0.0\n"
    "O 2.6966391810 0.0 0.0\n"
    "H 3.2698748484 1.7132208192 0.0\n"
    "H -0.6022276691 -1.9697979486 0.0\n"
    "H -0.7716152143 0.9549073364 1.6539480232\n"
    "H -0.7716152143 0.9549073364 -1.6539480232\n";
const char* kSodium = "Na 0.0 0.0 0.0\n";

TEST_F(CosmoScfRun, AgainstNWChem) {
  struct Ref {
    double gas = 0.0, delta = 0.0;
  };
  std::map<std::string, Ref> ref;
  {
    std::ifstream f(xaltest::source_path("properties/cosmo/tests/data/cosmo_nwchem.txt"));
    ASSERT_TRUE(f.good());
    for (std::string l; std::getline(f, l);) {
      if (l.empty() || l[0] == '#') continue;
      std::istringstream in(l);
      std::string name;
      int charge = 0;
      double gas = 0.0, sol = 0.0, delta = 0.0;
      in >> name >> charge >> gas >> sol >> delta;
      ref[name] = {gas, delta};
    }
  }
  // Segments, open cavity and point counts differ from NWChem's; measured
  // deviations of the solvation energy: water +2.7 %, methanol +1.8 %,
  // Na+ +0.17 %.
  const struct {
    const char* name;
    const char* geom;
    const char* atoms;
    double rel;
  } cases[] = {
      {"water", "geom=xal bohr", kWater, 0.03},
      {"methanol", "geom=xal bohr", kMethanol, 0.03},
      {"sodium_ion", "geom=xal bohr char=1", kSodium, 0.005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ref.count(c.name), 1u);
    const auto t = fresh_run(std::string("titl solvation\n") + c.geom + "\n" + c.atoms +
                       "basis=6-31g*\nscf thre=9\ncosm epsi=78.39 rsol=0 lcav=0\nscf thre=9\nstop\n");
    ASSERT_EQ(t.status, 0) << out();
    const auto e = energies();
    ASSERT_EQ(e.size(), 2u) << out();
    const Ref& r = ref[c.name];
    EXPECT_NEAR(e[0], r.gas, 2e-8);
    const double delta = e[1] - e[0];
    EXPECT_LT(delta, 0.0);
    EXPECT_NEAR(delta / r.delta, 1.0, c.rel) << delta << " against " << r.delta;
  }
}

TEST_F(CosmoScfRun, SodiumIon) {
  const auto t = fresh_run(std::string("titl na+\ngeom=xal bohr char=1\n") + kSodium +
                     "basis=6-31g*\nscf thre=9\n"
                     "cosm rsol=0\nscf thre=9\n"
                     "cosm rsol=0 epsi=1\nscf thre=9\n"
                     "cosm\nscf thre=9\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  const auto e = energies();
  const auto q = values(out(), "       Cosmo      =");
  const auto dq = values(out(), "       Correction =");
  ASSERT_EQ(e.size(), 4u);
  ASSERT_EQ(q.size(), 3u);
  ASSERT_EQ(dq.size(), 3u);
  // A conductor (the default, infinite permittivity): Born's -1/(2R),
  // R = 2.6559 A; measured 0.17 % more.
  const double r = 2.6559 * 1.889725991249198;
  EXPECT_NEAR((e[1] - e[0]) / (-0.5 / r), 1.0, 0.005);
  EXPECT_NEAR(q[0], -1.0, 5e-3);
  // f(1) = 0: the gas-phase energy.
  EXPECT_NEAR(e[2], e[0], 1e-9);
  // With a solvent radius the outer surface lies outside: the correction
  // brings the total closer to -1 (at rsol 0 the two surfaces coincide
  // and there is nothing to correct).
  EXPECT_LT(std::abs(q[2] + dq[2] + 1.0), std::abs(q[2] + 1.0));
  EXPECT_NEAR(dq[0], 0.0, 1e-6);
}

TEST_F(CosmoScfRun, ResultFile) {
  const auto t = fresh_run(std::string("titl water\ngeom=xal bohr\n") + kWater +
                     "basis=6-31g*\ncosm\nscf thre=9\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  const std::string o = out();
  const auto at = o.find("====================== COSMO RESULTS =========================");
  ASSERT_NE(at, std::string::npos) << o;
  const auto lines = drvtest::lines_of(o.substr(at));
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[2], "   Screening charge:");
  EXPECT_EQ(lines[3].substr(0, 20), "        Cosmo      =");
  EXPECT_EQ(lines[7].substr(0, 33), "   Total energy                 =");
  EXPECT_EQ(lines[7].substr(53), " Eh");
  EXPECT_EQ(lines[12].substr(0, 28), "Master CPU time for COSMO = ");
  const double etot = values(o, " Total Energy =").at(0);
  EXPECT_NEAR(std::stod(lines[7].substr(33)), etot, 1e-9);

  const auto f = drvtest::lines_of(file("job.cosmo"));
  ASSERT_GT(f.size(), 60u);
  const std::vector<std::string> head{
      "$info", "", "$cosmo", "  epsilon=infinity", "  nppa= 1082", "  nspa=   92",
      "  disex= 10.0000    ", "  rsolv= 1.30", "  routf= 0.85", "  cavity closed",
      "  phsran=  0.0    ", "  ampran= 0.10E-04", "$cosmo_data", "  fepsi= 1.000000"};
  for (std::size_t i = 0; i < head.size(); ++i)
    if (i != 1) EXPECT_EQ(f[i], head[i]) << i;
  EXPECT_EQ(f[1].size(), 256u);
  EXPECT_EQ(f[1].substr(0, 48), "XAL COSMO module - Implementation of 2 Feb. 2004");
  std::size_t car = 0, seg = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == "$coord_car") car = i;
    if (f[i] == "$segment_information") seg = i;
  }
  ASSERT_GT(car, 0u);
  ASSERT_GT(seg, car);
  // The archive block repeats $coord_rad's positions in angstrom.
  const std::string& o1 = f[car + 5];
  ASSERT_EQ(o1.size(), 80u);
  EXPECT_EQ(o1.substr(0, 5), "O1   ");
  EXPECT_EQ(o1.substr(50), " COSM 1      o       O   0.000");
  EXPECT_NEAR(std::stod(o1.substr(35, 15)),
              std::stod(f[car - 3].substr(43, 18)) / 1.889725991249198, 1e-9);
  EXPECT_EQ(f[car + 6].substr(0, 5), "H1   ");
  EXPECT_EQ(f[car + 7].substr(0, 5), "H2   ");
  EXPECT_EQ(f[car + 8], "end");
  EXPECT_EQ(f[car + 9], "end");
  // Segment lines: (I5,I5,7F15.9), the charges summing to the total.
  const int nps = std::stoi(f[17].substr(6));
  ASSERT_EQ(int(f.size()), int(seg) + 11 + nps);
  double qsum = 0.0;
  for (int i = 1; i <= nps; ++i) {
    const std::string& l = f[seg + 10 + std::size_t(i)];
    ASSERT_EQ(l.size(), 115u);
    EXPECT_EQ(std::stoi(l.substr(0, 5)), i);
    qsum += std::stod(l.substr(55, 15));
  }
  const auto total = values(file("job.cosmo"), "  total      =");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_NEAR(qsum, total[0], 1e-6);

  // A second SCF at a moved geometry writes the file anew.
  const auto t2 = fresh_run(std::string("titl water\ngeom=xal bohr\n") +
                      "O 0.0 0.0 -0.3\nH 0.0 1.43 0.89\nH 0.0 -1.43 0.89\n" +
                      "basis=6-31g*\ncosm\nscf thre=9\nstop\n");
  ASSERT_EQ(t2.status, 0) << out();
  const auto g = drvtest::lines_of(file("job.cosmo"));
  std::size_t rad = 0;
  for (std::size_t i = 0; i < g.size(); ++i)
    if (g[i] == "$coord_rad") rad = i;
  ASSERT_GT(rad, 0u);
  EXPECT_NE(g[rad + 2], f[car - 3]);
  EXPECT_EQ(g[rad + 2].substr(0, 23), f[car - 3].substr(0, 23));
}

TEST_F(CosmoScfRun, OpenShell) {
  const auto t = fresh_run(
      "titl oh\ngeom=xal bohr mult=2\nO 0.0 0.0 0.0\nH 0.0 0.0 1.8324\n"
      "basis=6-31g*\nscf thre=9\ncosm\nscf thre=9\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_NE(out().find(" wave function type              =  uhf"), std::string::npos);
  const auto e = energies();
  const auto q = values(out(), "       Cosmo      =");
  ASSERT_EQ(e.size(), 2u);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0], 0.0, 2e-2);
  EXPECT_LT(e[1] - e[0], -1e-3);
  EXPECT_GT(e[1] - e[0], -2e-2);
}

TEST_F(CosmoScfRun, ResponseAfterTheScf) {
  xaltest::reset_program_state();
  xal::reset_module_table();
  auto& m = xal::module_table();
  auto scf = m.scfentry;
  bool checked = false;
  m.scfentry = [&](int inp) {
    scf(inp);
    using namespace xal;
    const int ncf = getivalf("ncf"), ncs = getivalf("ncs"), ntri = ncf * (ncf + 1) / 2;
    std::vector<double> D(static_cast<std::size_t>(ntri));
    REA(D.data(), ntri, 4, "den0_rhf");
    CosmoResponse r(pool_doubles(getivalf("ibas"), 13 * PoolWord(getivalf("nsh"))).data(),
                    pool_ints(getivalf("ictr"), 12 * PoolWord(ncs)).data(), ncs, ncf);
    const std::size_t n = std::size_t(r.nps());
    ASSERT_GT(n, 50u);
    std::vector<double> q(n), qe(n), qn(n), zero(static_cast<std::size_t>(ntri), 0.0);
    r.charges(D.data(), true, q.data());
    r.charges(D.data(), false, qe.data());
    r.charges(zero.data(), true, qn.data());
    double qsum = 0.0, big = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // thre=10: the data file holds the charges of the last pass's density
      EXPECT_NEAR(q[i], r.scf_charges()[i], 1e-8) << i;
      EXPECT_NEAR(q[i], qe[i] + qn[i], 1e-13) << i;
      qsum += q[i];
      big = std::max(big, std::abs(q[i]));
    }
    EXPECT_GT(big, 1e-3);
    EXPECT_NEAR(qsum, 0.0, 2e-2);  // a neutral molecule in a conductor
    // The response is symmetric and lowers the energy: tr(X R(Y)) =
    // -f phi(X)^T A^-1 phi(Y) (electrons only) = tr(Y R(X)), tr(D R(D)) < 0.
    const std::size_t nt = static_cast<std::size_t>(ntri);
    std::vector<double> Y(nt), RD(nt, 0.0), RY(nt, 0.0);
    for (int k = 0; k < ntri; ++k) Y[std::size_t(k)] = 0.05 * std::sin(0.37 * k) + 0.01;
    r.add_response(D.data(), RD.data());
    r.add_response(Y.data(), RY.data());
    double xy = 0.0, yx = 0.0, dd = 0.0;
    trprodpk(D.data(), RY.data(), ncf, xy);
    trprodpk(Y.data(), RD.data(), ncf, yx);
    trprodpk(D.data(), RD.data(), ncf, dd);
    EXPECT_NEAR(xy, yx, 1e-10 * std::abs(xy));
    EXPECT_LT(dd, -1e-3);
    checked = true;
  };
  const auto t = run(std::string("titl water\ngeom=xal bohr symm=0\n") + kWater +
                     "basis=6-31g*\ncosm ampr=0\nscf thre=10\nstop\n");
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_TRUE(checked);
}

}  // namespace
