// The FORCE module's card, prints and bookkeeping, one routine at a time.
//  ForceCard     options into FORCOPT and the store, the thr2 default with
//                its floor and warning, the option block, the banner by kind;
//                thresholds and the cache factor outside their ranges refused
//  NetForceRule  the final table, the sum-and-torque warning (HF or DFT x
//                print level x size), the largest component, torque r x F
//  SumForceText  the per-atom breakdown at print 2 and the file written
//  NucRep        two charges in closed form, field term, zero-charge and
//                coinciding centres
//  ModuleRecord  base offset of the modules: modes 1, 2 (lifted back to the
//                saved base by one request of the difference) and -1
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "integrals/deriv/forcopt.h"
#include "derivatives/force/frcdrive.h"
#include "derivatives/force/frconee.h"
#include "derivatives/force/prmemav.h"
#include "derivatives/force/sumforce.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "derivatives/force/ldcommon.h"
#include "tests/support/xaltest.h"

namespace {

class ForceCard : public xaltest::FreshJob {
 protected:
  // Reads the card (and the lines after it) with RdForcOpt; returns what it printed.
  std::string read(const std::string& deck, const char* wavefunc, double xlow, int& wght) {
    {
      std::ofstream f(dir / "deck.txt");
      f << deck << "\n";
    }
    EXPECT_EQ(xal::io::open(30, (dir / "deck.txt").string()), 0);
    xal::setival("inp", 30);
    const std::string before = output();
    xal::RdForcOpt(wavefunc, xlow, wght);
    xal::io::close(30);
    return output().substr(before.size());
  }
};

struct CardCase {
  const char* card;
  double xlow;
  double thr1, thr2;
  int nprint, ncache, wght;
  int limxmem, limblks, limpair;
  std::vector<std::string> lines;  // printed after the banner, in order
};

TEST_F(ForceCard, OptionsAndDefaults) {
  const std::string rule(58, '-');
  const CardCase cases[] = {
      {"forc", 1e-4, 1e-11, 1e-10, 1, 1, 0, 800000, 0, 100, {}},
      {"forc", 4e-6, 1e-11, 1.6e-11, 1, 1, 0, 800000, 0, 100, {}},
      {"forc", 2e-6, 1e-11, 1e-11, 1, 1, 0, 800000, 0, 100,
       {"**WARNING** Smallest eigenvalue of overlap is   0.2000E-05",
        "  Final gradient may be numerically inaccurate"}},
      {"forc thr2=12", 2e-6, 1e-11, 1e-12, 1, 1, 0, 800000, 0, 100,
       {"**WARNING** Smallest eigenvalue of overlap is   0.2000E-05",
        "  Final gradient may be numerically inaccurate", "", rule,
        "Force option = thr2  is on ; value =  0.10000E-11", "", rule}},
      {"forc prin=3 thr1=9.5\n  ncac=4 limi=(100000,2,50) wght", 1e-3, std::pow(10.0, -9.5), 1e-10, 3, 4,
       1, 100000, 2, 50,
       {"", rule, "Force option = prin  is on ; value =          3",
        "Force option = thr1  is on ; value =  0.31623E-09",
        "Force option = ncac  is on ; value =          4",
        "Force option = limi  is on ; value =     100000           2          50  ",
        " Weight Derivatives will be used in DFT gradient", "", rule}},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.card);
    xal::twelcom.limxmem = 1;
    xal::twelcom.limpair = 1;
    int wght = -1;
    const std::string o = read(c.card, "UHF", c.xlow, wght);
    const xal::ForcOpt& f = xal::FORCOPT;
    EXPECT_NEAR(f.thr1, c.thr1, 1e-6 * c.thr1);
    EXPECT_NEAR(f.thr2, c.thr2, 1e-6 * c.thr2);
    EXPECT_EQ(f.nprint, c.nprint);
    EXPECT_EQ(f.ncache, c.ncache);
    EXPECT_EQ(wght, c.wght);
    EXPECT_EQ(xal::twelcom.limxmem, c.limxmem);
    EXPECT_EQ(xal::twelcom.limblks, c.limblks);
    EXPECT_EQ(xal::twelcom.limpair, c.limpair);
    EXPECT_EQ(xal::getivalf("nprint"), c.nprint);
    EXPECT_DOUBLE_EQ(xal::getrvalf("thr2"), f.thr2);
    EXPECT_DOUBLE_EQ(xal::getrvalf("thr1"), f.thr1);
    std::string want = "\n" + std::string(72, '=') + "\n                The Analytical Forces Module \n\n" +
                       "                            UHF              \n\n";
    for (const std::string& l : c.lines) want += l + "\n";
    EXPECT_EQ(o, want);
  }
}

// Values that read as numbers but cannot be right stop at the card, naming
// card, option and value; the ends of the ranges are taken.
TEST_F(ForceCard, ValuesOutOfRange) {
  const struct {
    const char* card;
    const char* message;
  } cases[] = {
      {"forc thr1=0",
       " Card forc, option thr1: 0 is outside the accepted range 5 to 20 (one-electron threshold "
       "10**(-thr1))"},
      {"forc thr2=0",
       " Card forc, option thr2: 0 is outside the accepted range 5 to 20 (two-electron threshold "
       "10**(-thr2))"},
      {"forc thr2=1e308", " Card forc, option thr2: 1e+308 is outside"},
      {"forc ncac=0", " Card forc, option ncac: 0 is outside the accepted range 1 to 1000 (cache factor)"},
      {"forc ncac=2147483647", " Card forc, option ncac: 2147483647 is outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    int wght = 0;
    const std::string report = stop_output([&] { read(c.card, "RHF", 1.0, wght); });
    EXPECT_NE(report.find(c.message), std::string::npos) << report;
  }
  int wght = 0;
  read("forc thr1=20 thr2=5 ncac=1000", "RHF", 1.0, wght);
  EXPECT_DOUBLE_EQ(xal::FORCOPT.thr1, 1e-20);
  EXPECT_DOUBLE_EQ(xal::FORCOPT.thr2, 1e-5);
  EXPECT_EQ(xal::FORCOPT.ncache, 1000);
}

TEST_F(ForceCard, BannerByKind) {
  const struct {
    const char* wf;
    const char* line;  // nullptr: no kind line
  } cases[] = {
      {"RHF", "                            RHF              "},
      {"RDFT", "                          RHF/DFT            "},
      {"UDFT", "                          UHF/DFT            "},
      {"RMP2", "                          RHF/MP2            "},
      {"UMP2", "                          UHF/MP2            "},
      {"RMP2-dual", "                        RHF/Dual-MP2         "},
      {"UMP2-dual", "                        UHF/Dual-MP2         "},
      {"RMP2-scs", nullptr},
      {"ab initio", nullptr},
  };
  for (const auto& c : cases) {
    int wght = 0;
    const std::string o = read("forc", c.wf, 1.0, wght);
    const std::string head = "\n" + std::string(72, '=') + "\n                The Analytical Forces Module \n\n";
    EXPECT_EQ(o, head + (c.line ? std::string(c.line) + "\n" : "") + "\n") << c.wf;
  }
}

// ------------------------------------------------------------ final table

// Nuclear data of n centres: charge 1, coordinates given, names "C1", "C2", ...
std::vector<double> centres(const std::vector<std::array<double, 3>>& r) {
  std::vector<double> x(5 * r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    x[5 * i] = 1.0;
    for (int c = 0; c < 3; ++c) x[5 * i + 1 + c] = r[i][c];
    char name[8] = {'C', char('1' + i), ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(&x[5 * i + 4], name, 8);
  }
  return x;
}

using NetForceRule = xaltest::FreshJob;

TEST_F(NetForceRule, WarningTable) {
  const struct {
    int idft, nprint;
    double excess;  // force left over on atom 1, x
    bool warns;
  } cases[] = {
      {0, 0, 3e-5, true},   {0, 1, 3e-5, true},   {0, 2, 3e-5, true},  {20, 0, 3e-5, false},
      {20, 1, 3e-5, false}, {20, 2, 3e-5, true},  {20, 1, 6e-5, true}, {0, 1, 9e-7, false},
      {20, 2, 9e-7, false}, {0, 1, 1.1e-6, true},
  };
  // Two atoms on the z axis, equal and opposite forces along z: no torque.
  const std::vector<double> x = centres({{0, 0, -1}, {0, 0, 1}});
  for (const auto& c : cases) {
    xal::FORCOPT.nprint = c.nprint;
    const double F[6] = {c.excess, 0.0, 0.25, 0.0, 0.0, -0.25};
    const std::size_t at = output().size();
    xal::NetForce(2, c.idft, x.data(), F);
    const std::string o = output().substr(at);
    EXPECT_EQ(o.find("Sum or total torque of the forces does not vanish") != std::string::npos, c.warns)
        << c.idft << " " << c.nprint << " " << c.excess;
    EXPECT_EQ(o.find("force-x") != std::string::npos, c.nprint > 0);
    EXPECT_TRUE(o.ends_with("\n\n Maximum Cartesian force component=   0.2500000 Eh/a0 on atom    1\n") ||
                o == "\n Maximum Cartesian force component=   0.2500000 Eh/a0 on atom    1\n")
        << o;
  }
}

TEST_F(NetForceRule, OneAtomTableAndTorque) {
  xal::FORCOPT.nprint = 1;
  const std::vector<double> x = centres({{1.0, 2.0, 3.0}});
  const double F[3] = {0.001, -0.002, 0.0005};
  xal::NetForce(1, 0, x.data(), F);
  // r x F = (2*0.0005 + 3*0.002, 3*0.001 - 1*0.0005, -1*0.002 - 2*0.001)
  EXPECT_EQ(output(),
            "Atom  Name       force-x    force-y    force-z\n\n"
            "  1     C1     0.0010000 -0.0020000  0.0005000 \n"
            "Sum or total torque of the forces does not vanish\n"
            "Sum= 0.0010000-0.0020000 0.0005000 Torque= 0.0070000 0.0025000-0.0040000\n\n"
            " Maximum Cartesian force component=   0.0020000 Eh/a0 on atom    1\n");
}

using SumForceText = xaltest::FreshJob;

TEST_F(SumForceText, BreakdownAndFile) {
  xaltest::alloc_pool(1000);
  xal::setchval("jobname", "job");
  const std::vector<double> x = centres({{0.5, 0.0, -1.25}, {0.0, 0.0, 1.0}, {9, 9, 9}});
  xal::PoolWord ix = 0, i1 = 0, i2 = 0, i3 = 0;
  xal::getmem(15, ix);
  for (xal::PoolWord* p : {&i1, &i2, &i3}) xal::getmem(9, *p);
  std::copy(x.begin(), x.end(), xal::bl(ix));
  const double f1[9] = {0.1, 0.2, 0.3, -0.1, -0.2, -0.3, 7, 7, 7};
  const double f2[9] = {0.01, 0.02, 0.03, -0.01, -0.02, -0.03, 7, 7, 7};
  const double f3[9] = {1, 2, 3, -1, -2, -3, 7, 7, 7};
  std::copy(f1, f1 + 9, xal::bl(i1));
  std::copy(f2, f2 + 9, xal::bl(i2));
  std::copy(f3, f3 + 9, xal::bl(i3));
  xal::setival("lforc1", int(i1));
  xal::setival("lforc2", int(i2));
  xal::setival("lforc3", int(i3));
  xal::twelcom.inuc = int(ix);
  xal::SumForce(2, 2, xal::bl());  // the third centre (a dummy) takes no part
  EXPECT_EQ(output(),
            "Atom  Name       force-x    force-y    force-z     Coordinates\n\n\n"
            "  1  (1-el.)     0.10000    0.20000    0.30000    0.50000   0.00000  -1.25000 \n"
            "     (2-el.)     0.01000    0.02000    0.03000 \n"
            "     (nucl.)     1.00000    2.00000    3.00000 \n"
            "    -----------------------------------------\n"
            "     sum         1.11000    2.22000    3.33000 \n\n"
            "  2  (1-el.)    -0.10000   -0.20000   -0.30000    0.00000   0.00000   1.00000 \n"
            "     (2-el.)    -0.01000   -0.02000   -0.03000 \n"
            "     (nucl.)    -1.00000   -2.00000   -3.00000 \n"
            "    -----------------------------------------\n"
            "     sum        -1.11000   -2.22000   -3.33000 \n");
  EXPECT_EQ(read_file("job.grad"),
            "$gradient\n"
            "              1.11000000000000    2.22000000000000    3.33000000000000\n"
            "             -1.11000000000000   -2.22000000000000   -3.33000000000000\n"
            "$end\n");
  EXPECT_EQ(xal::bl(i3)[6], 7.0);
}

// ------------------------------------------------------------ nuclear term

TEST(NucRep, ClosedFormsAndEdges) {
  // Charges 8 at the origin and 1 at (0, 0, 2): F(1) = -8*1*(0,0,2)/8.
  const double E[3] = {0.01, -0.02, 0.03};
  struct {
    std::vector<double> x;
    int field;
    std::vector<double> want;
  } cases[] = {
      {{8, 0, 0, 0, 0, 1, 0, 0, 2, 0}, 0, {0, 0, -2, 0, 0, 2}},
      {{8, 0, 0, 0, 0, 1, 0, 0, 2, 0}, 1, {0.08, -0.16, -2 + 0.24, 0.01, -0.02, 2.03}},
      // a centre without charge and one on top of another add nothing
      {{8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const int na = int(c.x.size() / 5);
    std::vector<double> F(3 * na, 0.0);
    xal::NucRepF(na, c.x.data(), F.data(), c.field, E);
    for (std::size_t k = 0; k < F.size(); ++k) EXPECT_NEAR(F[k], c.want[k], 1e-14) << k;
  }
}

// ------------------------------------------------------------ module record

using ModuleRecord = xaltest::FreshJob;

TEST_F(ModuleRecord, BaseOffsetByMode) {
  xaltest::alloc_pool(10000);
  for (const char* k : {"lcore", "nsym", "iarc", "na", "ncf", "ncs", "ibas", "inuc", "nbf", "nsh", "ictr"})
    xal::setival(k, 3);
  int ictr = 0;
  xal::PoolWord a = 0, f = 0;
  xal::getmem(500, a);
  xal::getmem(0, f);
  xal::relmem(1);
  EXPECT_EQ(xal::ldcommon(1, ictr), 0);
  EXPECT_EQ(ictr, 3);
  EXPECT_EQ(xal::twelcom.na, 3);
  EXPECT_EQ(xal::modrec.ifree, f);
  xal::relmem(1);  // the pool falls below the saved base
  const int before = xaltest::pool_requests();
  EXPECT_EQ(xal::ldcommon(2, ictr), 1);
  EXPECT_EQ(xal::modrec.ifree, f);
  xal::PoolWord g = 0;
  xal::getmem(0, g);
  xal::relmem(1);
  EXPECT_EQ(g, f);  // one request of exactly the difference
  EXPECT_EQ(xaltest::pool_requests(), before + 1);
  xal::relmem(1);
  xal::getmem(800, a);
  EXPECT_EQ(xal::ldcommon(3, ictr), 0);  // above the saved base: nothing reserved
  EXPECT_EQ(xal::modrec.ifree, a + 800);
  xal::modrec.ifree = -5;
  EXPECT_EQ(xal::ldcommon(-1, ictr), 0);
  EXPECT_EQ(xal::modrec.ifree, -5);
}

TEST_F(ModuleRecord, PoolReportLabel) {
  xaltest::alloc_pool(1000);
  xal::PrMEMAV("end of forces");
  const std::string o = output();
  EXPECT_NE(o.find("\n Memory status:       end of forces\n request number=   1 memory marks=  0"),
            std::string::npos)
      << o;
}

}  // namespace
