// Start-up settings of the integral package and the set-up request.
//  IntDefaults.*  integral_defaults: the block, the threshold and the store
//  Twelopts.*     twelopts gathers the settings and stops at the missing
//                 set-up; a missing setting stops first; spherical i shells
//                 stop before the set-up
#include <gtest/gtest.h>

#include <string>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/settings.h"
#include "integrals/twelopts.h"
#include "tests/support/xaltest.h"

namespace {

using IntDefaults = xaltest::FreshJob;

TEST_F(IntDefaults, BlockThresholdAndStore) {
  xal::integral_settings_reset();
  xal::integral_defaults();
  const struct {
    const char* key;
    int want;
    int block;  // the settings block's copy, -1 when the key is store only
  } cases[] = {
      {"maxprice", 1, xal::twodefs.maxprice}, {"ncache", 1, xal::twodefs.ncache},
      {"iroute", 0, xal::twodefs.iroute},     {"chec", 0, -1},
      {"iprn", 0, xal::twodefs.iprn},         {"istat", 91, xal::twodefs.istat},
      {"gran", 20, -1},                       {"limxmem", 300000, xal::twodefs.limxmem},
      {"limblks", 0, xal::twodefs.limblks},   {"limpair", 150, xal::twodefs.limpair},
      {"stab", 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xal::getivalf(c.key), c.want) << c.key;
    if (c.block >= 0) EXPECT_EQ(c.block, c.want) << c.key << " in twodefs";
  }
  EXPECT_EQ(xal::intthr.thresh, 1e-10);
  EXPECT_EQ(xal::intthr.rthresh, 1e10);
  EXPECT_EQ(xal::intthr.r8thresh, 8e10);
  EXPECT_NEAR(xal::intthr.thrsq, 1e-20 * 3.141592653589793 / 256, 1e-36);
}

using Twelopts = xaltest::FreshJob;

TEST_F(Twelopts, MissingSettingStops) {
  xal::TwelOpts a;
  const auto t = xaltest::expect_termination([&] { xal::twelopts(a); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("lcore"), std::string::npos) << "\"lcore\" is not set yet";
}

TEST_F(Twelopts, SphericalIShellsStop) {
  xaltest::alloc_pool(1000);
  int ictr = 0;
  xal::getmem4(24, ictr);
  int* inx = reinterpret_cast<int*>(xal::bl(ictr));
  for (int w = 0; w < 24; ++w) inx[w] = 0;
  inx[11] = 1;
  inx[23] = 13;
  xal::setival("ictr", ictr);
  xal::setival("ncs", 2);
  xal::setival("lcore", 5000);
  xal::setival("nsym", 0);
  xal::TwelOpts a;
  xaltest::expect_termination([&] { xal::twelopts(a); });
  EXPECT_NE(output().find("spherical i shells (type 13) are not supported"), std::string::npos);
  EXPECT_EQ(output().find("twoinits is not available"), std::string::npos);
}

TEST_F(Twelopts, GathersThenStopsAtTheMissingSetUp) {
  xal::setival("lcore", 5000);
  xal::setival("nsym", 3);
  xal::setival("iprn", 2);
  xal::TwelOpts a;
  const auto t = xaltest::expect_termination([&] { xal::twelopts(a); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("twoinits is not available in this build"), std::string::npos);
  EXPECT_EQ(a.lcore, 5000);
  EXPECT_EQ(a.nsym, 3);
  EXPECT_EQ(a.iprn, 2);
  EXPECT_EQ(a.istat, 91);
  EXPECT_EQ(a.maxprice, 1);
  EXPECT_TRUE(a.mode.empty()) << "no storage mode is reported";
}

}  // namespace
