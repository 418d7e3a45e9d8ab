// The integral task set-up.
//  RouteChoice.*   routesel on the listed molecules and the guarded cases
//  SetUpJob.Route2FillsItsBlocks  route2_fills on three s shells
//  TaskBanner.*    banner lines, "adjusted" or the number, the previous name
//  TaskSetUp.*     the unit-91 text of a two-shell fixture with an injected
//                  Schwarz matrix, written from the rules with hand-worked
//                  values; the returned results and store keys; twoinits and
//                  twoinit cache handling (a product beyond 32 bits
//                  stops); task codes 5, 11, 13; the plane-
//                  wave count; falling angular codes (each index set on its
//                  own); the missing Schwarz step
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "integrals/setup/twotask.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

std::vector<double> atoms(const std::vector<double>& z) { return xaltest::charge_rows(z); }

TEST(RouteChoice, Molecules) {
  struct Case {
    const char* what;
    std::vector<double> z;
    int route;
  };
  const std::vector<Case> cases = {
      {"water", {8, 1, 1}, 1},
      {"CH4", {6, 1, 1, 1, 1}, 1},
      {"HBr", {1, 35}, 1},
      {"SiCl4", {14, 17, 17, 17, 17}, 2},
      {"C2H4", {6, 6, 1, 1, 1, 1}, 1},
      {"one atom", {26}, 1},
      {"15 atoms", std::vector<double>(15, 1.0), 2},
      {"six atoms of one element", std::vector<double>(6, 6.0), 2},
      {"diatomic of one element", {7, 7}, 2},
      {"no positive charge", {0, 0, -1}, 1},
      {"charge above the table", {1, 130.2}, 1},
      {"charge rounded half away", {0.5, 0.5}, 2},
  };
  for (const auto& c : cases) {
    const std::vector<double> x = atoms(c.z);
    EXPECT_EQ(xal::routesel(x.data(), int(c.z.size())), c.route) << c.what;
  }
}

class SetUpJob : public xaltest::StatJob {
 protected:
  void SetUp() override {
    pool_words = 400000;
    StatJob::SetUp();
    xal::setival("ioffset", 0);
    xal::twelcom.lcore = 400000;
  }
  static std::string rj(const std::string& s, std::size_t w) {
    return std::string(w > s.size() ? w - s.size() : 0, ' ') + s;
  }
  // A 48-character label with an integer right-justified in w columns.
  static std::string row(const std::string& label, const std::string& v, std::size_t w) {
    return label + rj(v, w) + "\n";
  }
  // Two s shells of one primitive on two hydrogen atoms, exponents 1 and
  // 0.5; the store keys of the basis as the basis module leaves them.
  void two_shells() {
    xaltest::BlockBasis b = xaltest::make_block_basis(
        {{0, 0, 0}, {0, 0, 1.4}}, {{1, 1, {1.0}, {{1.0}}}, {1, 2, {0.5}, {{1.0}}}});
    int ictr = 0;
    xal::getmem4(12 * 2, ictr);
    std::copy(b.inx.begin(), b.inx.end(), xal::pool_ints(ictr, 24).begin());
    xal::setival("na", 2);
    xal::setival("ncf", 2);
    xal::setival("ncs", 2);
    xal::setival("nbf", 2);
    xal::setival("nsh", 2);
    xal::setival("ibas", b.ibas);
    xal::setival("inuc", b.inuc);
    xal::setival("ictr", ictr);
  }
  // Schwarz values (1,1) = 1, (2,2) = 0.25 and the pair (2,1) below thr^2.
  static void schwarz_fixture(double* s, int ncs, int /*work*/) {
    ASSERT_EQ(ncs, 2);
    s[0] = 1.0;
    s[3] = 0.25;
    s[1] = s[2] = 1.0e-22;
  }
  xal::TaskResult setup(int task, int storage = 0, int ncache = 1) {
    return xal::twoinits(400000, 0, 1, ncache, 0, 0, 0, 1.0e-10, 91, task, storage);
  }
};

// Route 2 blocks only neighbours of one element and equal primitives; route
// 1 those of one exponent window (s: 0.005 to 1e5).
TEST_F(SetUpJob, Route2FillsItsBlocks) {
  struct Case {
    const char* what;
    std::vector<double> z, exps;
    bool fills;
  };
  const std::vector<Case> cases = {
      {"three alike s shells", {1, 1, 1}, {1.0, 1.0, 1.0}, true},
      {"an oxygen between two hydrogens", {1, 8, 1}, {1.0, 1.0, 1.0}, false},
      {"one element, two exponents", {1, 1, 1}, {1.0, 1.1, 1.0}, false},
      {"an oxygen alike on route 1 only", {8, 1, 1}, {1.0, 1.0, 1.0}, false},
      {"an oxygen outside the s window", {8, 1, 1}, {0.001, 1.0, 1.0}, true},
  };
  for (const auto& c : cases) {
    const xal::PoolMark mark;
    std::vector<xaltest::ShellSpec> shells;
    for (int k = 0; k < 3; ++k) shells.push_back({1, k + 1, {c.exps[std::size_t(k)]}, {{1.0}}});
    const xaltest::BlockBasis b = xaltest::make_block_basis({{0, 0, 0}, {0, 0, 2}, {0, 0, 4}}, shells);
    double* nuc = xal::bl(b.inuc);
    for (int k = 0; k < 3; ++k) nuc[5 * k] = c.z[std::size_t(k)];
    EXPECT_EQ(xal::route2_fills(3, b.inx.data(), nuc, xal::bl(b.ibas)), c.fills) << c.what;
  }
}


using TaskBanner = SetUpJob;

TEST_F(TaskBanner, LimitsAndNames) {
  const std::string rule(49, '=');
  const std::vector<double> x = atoms({8, 1, 1});
  int route = 0;
  xal::twelcom.istat = 91;
  xal::twelcom.limblks = 40;
  xal::taskprt(3, 3, x.data(), route);
  EXPECT_EQ(route, 1);
  route = 2;
  xal::taskprt(7, 3, x.data(), route);  // no name of its own: the previous one
  EXPECT_EQ(stat(), rule + "\nBlocking procedure for GRAD integrals : route= 1\n" + rule +
                        "\n     Maximum sizes of blocks upon restrictions :\n"
                        "          cache memory limit : 16384\n"
                        "          pairs/block2 limit : 150\n"
                        "          quart/block4 limit : 40\n"
                        "          memory       limit : 300000\n" +
                        rule + "\n" + rule + "\nBlocking procedure for GRAD integrals : route= 2\n" +
                        rule +
                        "\n     Maximum sizes of blocks upon restrictions :\n"
                        "          cache memory limit : 16384\n"
                        "          pairs/block2 limit : 150\n"
                        "          quart/block4 limit : 40\n"
                        "          memory       limit : 300000\n" +
                        rule + "\n");
}

using TaskSetUp = SetUpJob;

TEST_F(TaskSetUp, StatisticsOfTwoShells) {
  two_shells();
  xal::set_schwarz_step(schwarz_fixture);
  // The need of an off-diagonal (ss|ss) pair of blocks: 84 by memest2 and
  // 26 for the driver's own arrays.
  xal::twelcom.limxmem = 110;
  const xal::TaskResult r = setup(1);
  const std::string rule(49, '=');
  const std::string L1 = " Number of Blocks of Contracted Shells         =";
  const std::string L2 = " total number of contracted shells             =";
  const std::string L3 = " maximum number of shells/block                =";
  const std::string P1 = " Number of Blocks of Contracted Shell Pairs    =";
  const std::string P2 = " total number of contracted shell pairs        =";
  const std::string P3 = " number of contracted shell pairs retained     =";
  const std::string P5 = " maximum number of shell-pairs/block           =";
  auto sizes = [&](int sb, int small, int avg, const char* total, const char* kept, int avgq,
                   int maxq) {
    return " \n" + row(" Number of Super-Blocks of Contracted Quartets =", std::to_string(sb), 20) +
           row(" number of Small-Blocks of Contracted Quartets =", std::to_string(small), 20) +
           row("           small-blocks/super-block on average =", std::to_string(avg), 20) +
           row(" Total number of Contracted Shells    Quartets =", total, 20) +
           row(" number of Contracted Shells Quartets retained =", kept, 20) +
           row("    average small-block size (in quartets)     =", std::to_string(avgq), 20) +
           row("    maximum small-block size (in quartets)     =", std::to_string(maxq), 20) + rule +
           "\n";
  };
  // The overlap estimates 0.180, 0.180 and 0.086 all pass sqrt(thr):
  // sparsity min(1.8, 1). Three (ss|ss) block pairs of one integral each at
  // the price 39 per integral and per block pair.
  const std::string sparsity = "\n estimated sparsity of integrals = 1.00\n\n";
  const std::string dots(72, '.');
  const std::string want =
      rule + "\nBlocking procedure for SCF  integrals : route= 2\n" + rule +
      "\n     Maximum sizes of blocks upon restrictions :\n"
      "          cache memory limit : 16384\n"
      "          pairs/block2 limit : 150\n"
      "          quart/block4 limit : adjusted\n"
      "          memory       limit : 110\n" +
      rule + "\n" + row(L1, "2", 7) + row(L2, "2", 7) + row(L3, "1", 7) + "\n" + row(P1, "3", 7) +
      row(P2, "3", 7) + row(P5, "1", 7) + "   limxmem redefined:  old= 110  new= 126\n" +
      sizes(6, 6, 1, "6.", "6.", 1, 1) + sparsity + std::string(17, ' ') +
      "\n Second Blocking Procedure \n" +
      row(P1, "2", 7) + row(P2, "3", 7) + row(P3, "2", 7) +
      " (those with (ij|ij) >= eps**2, where eps = 1.0000E-10)\n" + row(P5, "1", 7) +
      sizes(3, 3, 1, "6.", "3.", 1, 1) + sparsity + dots + "\n Integral statistics\n\n" +
      "  total number of integrals to calc.=" + rj("3.", 18) + "\n" +
      "  computational cost/integral : min.= 39 , max=    39\n" +
      "  computational cost/big-block: min.=" + rj("39.", 15) + " max=" + rj("39.", 15) + "\n" +
      dots + "\n";
  const std::string got = stat();
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(got.substr(0, want.size()), want);
  EXPECT_EQ(got.substr(want.size()), "  cpu time for preparation of 2-el. step :  0.00 min\n");
  EXPECT_EQ(r.intmode, "full-direct");
  EXPECT_EQ(r.nblocks, 3);
  EXPECT_EQ(r.maxbuf, 1);
  EXPECT_EQ(r.maxlabels, 9);
  EXPECT_EQ(xal::twelcom.limxmem, 126) << "a raised limit stays";
  EXPECT_EQ(xal::getivalf("iroute"), 2);
  EXPECT_EQ(xal::getivalf("ncspairs"), 2);
  EXPECT_EQ(xal::getivalf("ftc0"), 0) << "created as 0";
  EXPECT_EQ(xal::twelcom.nbl2, 2);
  EXPECT_EQ(xal::twelcom.nbl4, 3);
  EXPECT_DOUBLE_EQ(xal::twelcom.thrpi, 1.2271846e-22);
  EXPECT_EQ(xal::twelcom.symfac, 1.0);
  // The final blocks hold the retained pairs (1,1) and (2,2).
  const int* ip = xal::pool_ints(xal::twelcom.ipairs, 2).data();
  EXPECT_EQ(ip[0], 1);
  EXPECT_EQ(ip[1], 3);
}

TEST_F(TaskSetUp, CacheAndTaskCodes) {
  two_shells();
  xal::set_schwarz_step(schwarz_fixture);
  xal::TaskResult r = setup(5, 1, 4);
  EXPECT_EQ(xal::twelcom.cach, 16384) << "twoinits restores the cache size";
  std::string s = stat();
  EXPECT_NE(s.find("          cache memory limit : 65536\n"), std::string::npos);
  EXPECT_NE(s.find("Blocking procedure for LMP2 integrals"), std::string::npos);
  EXPECT_NE(s.find("  this is going to be a special integral task\n"
                   "        iforwhat= 5\n"
                   "      blocking will be done on a request\n"
                   "  cpu time for preparation of 2-el. step :"),
            std::string::npos);
  EXPECT_EQ(r.intmode, "full-direct");
  for (int task : {11, 13}) {
    r = setup(task, 1);
    EXPECT_EQ(r.intmode, "full-direct") << task;
  }
  // Code 12 forces "full-direct" and prints the previous name.
  r = setup(12, 1);
  EXPECT_EQ(r.intmode, "full-direct");
  s = stat();
  const std::string ftcg = "Blocking procedure for FTCG integrals";
  EXPECT_NE(s.find(ftcg), s.rfind(ftcg)) << "code 13, then code 12 with the name of 13";
  // twoinit leaves the cache size multiplied; the next set-up multiplies
  // the CPU card's value again, not the one left.
  r = xal::twoinit(xal::getivalf("ictr"), 2, 0, 1.0e-10, 1, 0);
  EXPECT_EQ(xal::twelcom.cach, 32768);
  EXPECT_EQ(r.nblocks, 3);
  r = xal::twoinit(xal::getivalf("ictr"), 2, 0, 1.0e-10, 1, 0);
  EXPECT_EQ(xal::twelcom.cach, 32768);
  EXPECT_NE(stat().rfind("          cache memory limit : 32768\n"), std::string::npos);
  EXPECT_EQ(stat().find("          cache memory limit : 65536\n"),
            stat().rfind("          cache memory limit : 65536\n"))
      << "only the first set-up (factor 4) shows 65536";
  setup(1);
  EXPECT_EQ(xal::twelcom.cach, 16384);
  // A product beyond a 32-bit word count stops instead of wrapping.
  xal::twelcom.cachcard = 1 << 30;
  xaltest::expect_termination([] { xal::twoinit(xal::getivalf("ictr"), 2, 0, 1.0e-10, 1, 0); });
  EXPECT_NE(output().find("the cache size times the cache factor is out of range parameters:1073741824 2"),
            std::string::npos);
}

TEST_F(TaskSetUp, PlaneWaveCount) {
  two_shells();
  xal::set_schwarz_step(schwarz_fixture);
  int flags = 0;
  xal::getmem4(2, flags);
  int* f = xal::pool_ints(flags, 2).data();
  f[0] = 1;
  f[1] = 1;  // blocks (1,1) and (2,2): values 2 and 2
  xal::setival("ftc0", flags);
  xal::setival("ccdd", 0);
  const xal::TaskResult r = setup(11);
  EXPECT_EQ(r.nblocks, 3);
  EXPECT_EQ(xal::getivalf("nbl4ftc"), 3);
  EXPECT_NE(stat().find(" Number of blocks : Total=         3  for FTC=         3\n"), std::string::npos);
}

TEST_F(TaskSetUp, TwelOptsUsesTheTighterThreshold) {
  two_shells();
  // (2,1) = 1e-14 fails the starting 1e-6 (1e-12) but passes the final
  // 1e-10 (1e-20): set up with the start, the pair would be lost for good.
  xal::set_schwarz_step([](double* s, int, int) {
    s[0] = 1.0;
    s[3] = 1.0;
    s[1] = s[2] = 1.0e-14;
  });
  xal::setival("lcore", 400000);
  xal::setival("nsym", 0);
  xal::TwelOpts a;
  a.thresh = 1.0e-6;
  a.thresh_final = 1.0e-10;
  a.task = 1;
  xal::twelopts(a);
  EXPECT_EQ(xal::getivalf("ncspairs"), 3);
  EXPECT_EQ(a.nblocks, 6);
  EXPECT_EQ(xal::twelcom.thrint, 1.0e-10);
  EXPECT_EQ(a.mode, "full-direct");
  EXPECT_EQ(a.task, 1);
}

TEST_F(TaskSetUp, NoPairRetained) {
  two_shells();
  xal::set_schwarz_step([](double* s, int, int) { std::fill(s, s + 4, 0.0); });
  const xal::TaskResult r = setup(1);
  EXPECT_EQ(r.nblocks, 0);
  EXPECT_EQ(xal::getivalf("ncspairs"), 0);
  const std::string s = stat();
  const std::string last = s.substr(s.rfind(" Number of Super-Blocks"));
  EXPECT_EQ(last.substr(0, last.find("=====")),
            row(" Number of Super-Blocks of Contracted Quartets =", "0", 20) +
                row(" number of Small-Blocks of Contracted Quartets =", "0", 20) +
                row("           small-blocks/super-block on average =", "0", 20) +
                row(" Total number of Contracted Shells    Quartets =", "6.", 20) +
                row(" number of Contracted Shells Quartets retained =", "0.", 20) +
                row("    average small-block size (in quartets)     =", "0", 20) +
                row("    maximum small-block size (in quartets)     =", "0", 20));
}

TEST_F(TaskSetUp, PairImagesWithSymmetry) {
  two_shells();
  xal::set_schwarz_step([](double* s, int, int) { std::fill(s, s + 4, 1.0); });
  // One operation swapping the two shells.
  int img = 0;
  xal::getmem4(14, img);
  auto t = xal::pool_ints(img, 14);
  std::fill(t.begin(), t.end(), 0);
  t[0] = 2;
  t[7] = 1;
  xal::setival("SymShPr", img);
  const xal::TaskResult r = xal::twoinits(400000, 1, 1, 1, 0, 0, 0, 1.0e-10, 91, 1, 0);
  EXPECT_EQ(r.nblocks, 6);
  EXPECT_EQ(xal::twelcom.symfac, 0.5);
  const auto p = xal::pool_ints(xal::twelcom.isympr, 3);
  EXPECT_EQ(std::vector<int>(p.begin(), p.end()), (std::vector<int>{3, 2, 1}));
}

TEST_F(TaskSetUp, RandomThresholdPairsKeepTheTighter) {
  two_shells();
  xal::setival("lcore", 400000);
  xal::setival("nsym", 0);
  std::mt19937 rng(7);
  for (int trial = 0; trial < 30; ++trial) {
    double v[3];
    for (double& x : v) x = std::pow(10.0, -double(rng() % 26));
    xal::set_schwarz_step([v](double* s, int, int) {
      s[0] = v[0];
      s[3] = v[2];
      s[1] = s[2] = v[1];
    });
    xal::TwelOpts a;
    a.thresh = std::pow(10.0, -double(3 + rng() % 10));
    a.thresh_final = std::pow(10.0, -double(3 + rng() % 10));
    a.task = 1;
    xal::twelopts(a);
    const double t = std::min(a.thresh, a.thresh_final);
    int want = 0;
    for (double x : v) want += x >= t * t;
    EXPECT_EQ(xal::getivalf("ncspairs"), want) << a.thresh << " " << a.thresh_final;
  }
}

TEST_F(TaskSetUp, FallingAngularCodesStop) {
  xaltest::BlockBasis b = xaltest::make_block_basis(
      {{0, 0, 0}}, {{9, 1, {1.0}, {{1.0}}}, {11, 1, {1.0}, {{1.0}}}});  // Cartesian h, spherical g
  int ictr = 0;
  xal::getmem4(24, ictr);
  std::copy(b.inx.begin(), b.inx.end(), xal::pool_ints(ictr, 24).begin());
  std::string mode;
  xaltest::expect_termination(
      [&] { xal::twotask(1e-10, b.inuc, b.ibas, 1, 30, 2, 30, 2, ictr, 200000, 0, 0, mode); });
  EXPECT_NE(xal::getchtrim("errm2").find("angular codes of the shells fall"), std::string::npos);
}

// Each index set's angular codes must rise along its shells; a set may
// start again at s, and lmax is the highest code over the four sets.
TEST_F(TaskSetUp, AngularCodesRiseWithinEachSet) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> types;  // shell type codes of sets 1..4
    int lmax;                             // 0: refused
    const char* stop;                     // "parameters:" shell and code of the fall
  };
  // Types 1 s, 2 p, 4 d, 6 f (code 5), 9 Cartesian h (code 7).
  const std::vector<Case> cases = {
      {"rising through all four sets", {{1}, {1, 2}, {2, 4}, {4, 6}}, 5, ""},
      {"highest in set 1, every set from s", {{1, 2, 6}, {1}, {1, 4}, {2}}, 5, ""},
      {"equal codes, a fall only between sets 3 and 4", {{1, 1, 2}, {2, 2}, {4, 4}, {1, 2}}, 4, ""},
      {"set 3 falls", {{1, 2}, {1, 2}, {4, 1}, {1, 2}}, 0, "2 1"},
      {"set 1 falls", {{9, 6}, {1}, {1}, {1}}, 0, "2 5"},
      {"set 4 falls at its last shell", {{1}, {1}, {1}, {1, 4, 2}}, 0, "3 2"},
  };
  for (const Case& c : cases) {
    std::array<int, 24> sets{};
    for (int n = 0; n < 4; ++n) {
      const auto& t = c.types[std::size_t(n)];
      const int count = int(t.size());
      int pos = 0;
      xal::getmem4(12 * count, pos);
      auto tab = xal::pool_ints(pos, 12 * count);
      std::fill(tab.begin(), tab.end(), 0);
      for (int k = 0; k < count; ++k) tab[std::size_t(12 * k + 11)] = t[std::size_t(k)];
      sets[std::size_t(6 * n)] = pos;
      sets[std::size_t(6 * n + 2)] = count;
    }
    if (c.lmax > 0) {
      EXPECT_EQ(xal::sets_lmax(sets), c.lmax) << c.what;
    } else {
      xaltest::expect_termination([&] { xal::sets_lmax(sets); });
      EXPECT_EQ(xal::getchtrim("errm2"),
                std::string(" the angular codes of the shells fall along the shell order at shell "
                            "parameters:") + c.stop)
          << c.what;
    }
  }
}

}  // namespace

namespace {

// The storage plan of the two-shell fixture: three (ss|ss) block pairs of
// one integral and one quartet each, price 39, sparsity 1, one small block
// each. Levels of 39: 0 x 7, 1, 1, 2, 3, 5, 9, 19, 29; every count is 3.
class StoragePlan : public SetUpJob {
 protected:
  void SetUp() override {
    SetUpJob::SetUp();
    two_shells();
    xal::set_schwarz_step(schwarz_fixture);
    xal::setival("incorex", 5000);
    xal::setival("nslv", 0);
  }
  std::string plan_text() {
    const std::string s = stat();
    const auto a = s.find("  number of integ. more expensive than");
    const auto b = s.find("  cpu time for preparation");
    return a == std::string::npos ? "" : s.substr(a, b - a);
  }
  static std::string levels() {
    std::string t;
    for (const char* l : {"0.", "0.", "0.", "0.", "0.", "0.", "0.", "1.", "1.", "2.", "3.", "5.",
                          "9.", "19.", "29."})
      t += "  number of integ. more expensive than " + rj(l, 8) + " " + rj("3.", 15) + "\n";
    return t;
  }
  static std::string prediction(const char* word) {
    auto i = [](int v) { return rj(std::to_string(v), 15); };
    auto f = [](const char* v) { return rj(v, 15); };
    return "\n   Prediction for integral storage \n\n Total number of big blocks =" + i(3) +
           "\n  " + word + " stored big blocks =" + i(3) + "\n    recalculated big blocks =" + i(0) +
           "\n Total number of small blks =" + i(3) + "\n          stored small blks =" + i(3) +
           "\n    recalculated small blks =" + i(0) + "\n Total number of integrals  =" + f("3.") +
           "\n          stored integrals  =" + f("3.") + "\n    recalculated integrals  =" + f("0.") +
           "\n Total number of quartests  =" + f("3.") + "\n          stored quartests  =" + f("3.") +
           "\n    recalculated quartests  =" + f("0.") + "\n";
  }
};

TEST_F(StoragePlan, NothingFitsBelowTheBoundaries) {
  xal::setival("incore", 1999999);
  xal::setival("indisk", 99);
  const xal::TaskResult r = setup(1, 1);
  EXPECT_EQ(r.intmode, "full-direct");
  EXPECT_EQ(plan_text(), "");
  EXPECT_FALSE(xal::ivalexf("integbl")) << "no tables reserved";
}

TEST_F(StoragePlan, InCoreAtTheBoundary) {
  xal::setival("incore", 2000000);
  xal::setival("indisk", 100);  // both possible: only the in-core plan
  const xal::TaskResult r = setup(1, 1);
  EXPECT_EQ(r.intmode, "semi-direct");
  const std::string dash(48, '-');
  EXPECT_EQ(plan_text(), levels() + " " + dash + "\n store in-core more expensive than : 0\n" +
                             " store on-disk more expensive than : 0\n " + dash + "\n" +
                             prediction("in_core"));
  // q = trunc(1 + 1 + 3) = 5, k = 1.
  EXPECT_EQ(xal::storcom.inclab1, 5000);
  EXPECT_EQ(xal::storcom.inclab4, 5006);
  EXPECT_EQ(xal::storcom.incint, 5008);
  EXPECT_EQ(xal::getivalf("intmem"), 2000000 - 12);
  const int* cost = xal::pool_ints(xal::twelcom.isbflag, 3).data();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cost[k], -39) << "stored block pairs are marked";
}

TEST_F(StoragePlan, OnDiskAtTheBoundary) {
  xal::setival("incore", 0);
  xal::setival("indisk", 100);
  const xal::TaskResult r = setup(2, 1);
  EXPECT_EQ(r.intmode, "semi-direct");
  const std::string dash(48, '-');
  EXPECT_EQ(plan_text(), levels() + " " + dash + "\n store in-core more expensive than : 39\n" +
                             " store on-disk more expensive than : 0\n " + dash + "\n" +
                             prediction("on_disk"));
  EXPECT_EQ(xal::getivalf("intmem"), 90);
  EXPECT_EQ(xal::storcom.incint, 0);
}

TEST_F(StoragePlan, StorageOnlyForTasksOneTwoEleven) {
  xal::setival("incore", 2000000);
  xal::setival("indisk", 100);
  EXPECT_EQ(setup(3, 1).intmode, "full-direct");
  EXPECT_EQ(setup(1, 0).intmode, "full-direct");
}

TEST_F(StoragePlan, ReplanForThePlaneWaveRest) {
  xal::setival("incore", 2000000);
  xal::setival("indisk", 0);
  setup(1, 1);
  std::string mode;
  // No "ftc0": every shell flagged, the same plan again from unmarked costs.
  xal::intreplan(1, mode);
  EXPECT_EQ(mode, "semi-direct");
  EXPECT_EQ(xal::twelcom.intmode, "semi-direct");
  EXPECT_EQ(xal::getivalf("ftc0"), 0);
  const int* cost = xal::pool_ints(xal::twelcom.isbflag, 3).data();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cost[k], -39);
  EXPECT_NE(stat().find("Prediction for non-FTC integral storage \n\n Total number of big blocks ="),
            std::string::npos);
  // Flags 0 everywhere: nothing is left to the package, zero integrals, all marked.
  int flags = 0;
  xal::getmem4(2, flags);
  xal::pool_ints(flags, 2)[0] = 0;
  xal::pool_ints(flags, 2)[1] = 0;
  xal::setival("ftc0", flags);
  xal::intreplan(1, mode);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(cost[k], -39);
  const std::string s = stat();
  const std::string tail = s.substr(s.rfind("Prediction for non-FTC"));
  // Only block pairs with quartets left enter the block counts.
  EXPECT_NE(tail.find("  in_core stored big blocks =" + rj("0", 15)), std::string::npos) << tail;
  EXPECT_NE(tail.find("    recalculated big blocks =" + rj("0", 15)), std::string::npos);
  EXPECT_NE(tail.find(" Total number of integrals  =" + rj("0.", 15)), std::string::npos);
  // Storage flag 0: full-direct in the package too.
  xal::intreplan(0, mode);
  EXPECT_EQ(mode, "full-direct");
  EXPECT_EQ(xal::twelcom.intmode, "full-direct");
}

TEST_F(StoragePlan, ReplanAfterThePlaneWaveSetUp) {
  // The plane-wave task is set up full-direct without a first plan; the
  // re-plan works on that task's own block-pair tables.
  xal::setival("incore", 2000000);
  xal::setival("indisk", 0);
  xal::storcom_reset();
  EXPECT_EQ(setup(11, 1).intmode, "full-direct");
  std::string mode;
  xal::intreplan(1, mode);
  EXPECT_EQ(mode, "semi-direct");
  EXPECT_EQ(xal::storcom.kbprice, xal::twelcom.isbflag);
  const int* cost = xal::pool_ints(xal::twelcom.isbflag, 3).data();
  for (int k = 0; k < 3; ++k) EXPECT_LT(cost[k], 0) << "stored block pairs are marked";
}

}  // namespace

namespace {

using Sparsity = SetUpJob;

TEST_F(Sparsity, SphericalShellsAreReduced) {
  // One spherical d shell: the estimate puts one value on every Cartesian
  // pair, so only the three harmonics whose coefficients do not sum to 0
  // (xy, xz, yz) keep it: 6 of the 15 elements, s = 1.8 (6/15)^2 = 0.288.
  // A Cartesian d shell keeps all 21 of 21: s = 1.
  for (const auto& [type, want, text] :
       {std::tuple{4, 0.288, " 0.29"}, std::tuple{5, 1.0, " 1.00"}}) {
    xaltest::BlockBasis b = xaltest::make_block_basis({{0, 0, 0}}, {{type, 1, {1.0}, {{1.0}}}});
    int ictr = 0;
    xal::getmem4(12, ictr);
    std::copy(b.inx.begin(), b.inx.end(), xal::pool_ints(ictr, 12).begin());
    const int nf = type == 4 ? 5 : 6;
    xal::putbas4(ictr, b.ibas, 1, nf, 1, nf);
    xal::TwelCom& r = xal::twelcom;
    r.ncsx = 1;
    r.ncfx = nf;
    r.nshx = 1;
    r.nsymx = 0;
    xal::intthres(1e-10);
    EXPECT_NEAR(xal::sparsest(), want, 1e-12) << type;
    EXPECT_NE(stat().rfind(std::string(" estimated sparsity of integrals =") + text + "\n"),
              std::string::npos);
  }
}

}  // namespace

