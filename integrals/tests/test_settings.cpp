// Start-up settings of the integral package and the set-up request.
//  IntDefaults.*  integral_defaults: the record, the threshold and the store;
//                 intthres; the reset
//  Basis4.*       the four index basis sets
//  Twelopts.*     twelopts gathers the settings and stops at the missing
//                 basis; a missing setting stops first; spherical i shells
//                 stop before the set-up; the set-up takes the tighter of
//                 two thresholds
#include <gtest/gtest.h>

#include <string>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "tests/support/xaltest.h"

namespace {

using IntDefaults = xaltest::FreshJob;

// The field column copies the record when the table is built, so the table has to come after
// integral_defaults.
TEST_F(IntDefaults, RecordThresholdAndStore) {
  xal::integral_settings_reset();
  xal::twelcom.limpair = 7;  // a value the defaults must put back
  xal::integral_defaults();
  const xal::TwelCom& r = xal::twelcom;
  const struct {
    const char* key;
    int want;
    int field;  // the record's field, -1 when the key is store only
  } cases[] = {
      {"maxprice", 1, r.maxprice}, {"ncache", 1, r.ncache},
      {"iroute", 0, r.iroute},     {"chec", 0, -1},
      {"iprn", 0, r.iprn},         {"istat", 91, r.istat},
      {"gran", 20, -1},            {"limxmem", 300000, r.limxmem},
      {"limblks", 0, r.limblks},   {"limpair", 150, r.limpair},
      {"stab", 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xal::getivalf(c.key), c.want) << c.key;
    // Store-only keys carry -1 and skip the comparison with the record.
    if (c.field >= 0) {
      EXPECT_EQ(c.field, c.want) << c.key << " in twelcom";
    }
  }
  // The CPU card defaults hold from program start.
  EXPECT_EQ(r.intsperw, 2);
  EXPECT_EQ(r.accu, 15);
  EXPECT_EQ(r.cach, 16384);
  EXPECT_EQ(r.memr, 32000000);
}

TEST_F(IntDefaults, ThresholdConstants) {
  // thrpi takes the nine-decimal constant, not pi/256 itself.
  const double cases[] = {1e-10, 1e-12, 1e-20, 0.5};
  // Exact comparison works because each expected value repeats the same arithmetic in double
  // precision; a regrouped formula could differ in the last bit.
  for (double thr : cases) {
    xal::intthres(thr);
    EXPECT_EQ(xal::twelcom.thrint, thr);
    EXPECT_EQ(xal::twelcom.thrinv, 1.0 / thr);
    EXPECT_EQ(xal::twelcom.thr8, 8.0 / thr);
    EXPECT_EQ(xal::twelcom.thrpi, thr * thr * 0.012271846) << thr;
  }
  xal::intthres(1e-10);
  EXPECT_DOUBLE_EQ(xal::twelcom.thrpi, 1.2271846e-22);
  // pi/256 is 0.012271846303..., so the two constants part after the ninth decimal, a relative
  // difference of about 2.5e-8. That is far above rounding, and the inequality is meaningful.
  EXPECT_NE(xal::twelcom.thrpi, 1e-20 * 3.141592653589793 / 256);
}

// Fields are first given values that differ from their start values. integral_defaults is not
// called here, so the 150 and 16384 found afterwards come from the reset itself.
TEST_F(IntDefaults, ResetClearsEveryGroup) {
  xal::twelcom.iforwhat = 3;
  xal::twelcom.nsymx = 2;
  xal::intthres(1e-8);
  xal::onethr = 1e-10;
  xal::integral_settings_reset();
  EXPECT_EQ(xal::onethr, 0.0);
  const xal::TwelCom& r = xal::twelcom;
  EXPECT_EQ(r.iforwhat, 0);
  EXPECT_EQ(r.nsymx, 0);
  EXPECT_EQ(r.thrint, 0.0);
  EXPECT_EQ(r.limpair, 150);
  EXPECT_EQ(r.cach, 16384);
}

using Basis4 = xaltest::FreshJob;

TEST_F(Basis4, FourIdenticalSets) {
  int st = 0;
  // The work space has to be allocated and initialised before the getmem calls below can hand out
  // positions in it.
  xal::allocwork(4000, st);
  xal::meminit(0);
  // Shell counts 3 and 4, like the function counts 9 and 8 below, differ so that a swapped pair of
  // settings is caught.
  const int ncs = 3, nsh = 4;
  int inx = 0, bas = 0;
  xal::getmem4(12 * ncs, inx);
  xal::getmem(13 * nsh, bas);
  // Integers are packed into the pool's double words, so they go through iputat and igetat with
  // 1-based indices. Each word gets its own value, which exposes a shifted or short copy.
  for (int i = 1; i <= 12 * ncs; ++i) xal::iputat(xal::bl(inx), i, 100 + i);
  for (int i = 0; i < 13 * nsh; ++i) xal::bl(bas)[i] = 0.5 * i;
  xal::TwelCom& r = xal::twelcom;
  r.ncs = ncs;
  r.nsh = nsh;
  r.ncf = 9;
  r.nbf = 8;
  r.ibas = bas;
  // Only the shell table's position is an argument; the counts and the position of the 13-word
  // rows come from the record, which must be filled first.
  xal::basis4(inx);
  for (int n = 1; n <= 4; ++n) {
    const std::string k = std::to_string(n);
    EXPECT_EQ(xal::getivalf("ncs_" + k), ncs);
    EXPECT_EQ(xal::getivalf("nsh_" + k), nsh);
    EXPECT_EQ(xal::getivalf("ncf_" + k), 9);
    EXPECT_EQ(xal::getivalf("nbf_" + k), 8);
    const int list = xal::getivalf("list_" + k), tab = xal::getivalf("inx_" + k),
              rows = xal::getivalf("ibas_" + k);
    // Each set must own its tables; a position equal to the source would mean that the data are
    // shared.
    EXPECT_NE(tab, inx);
    EXPECT_NE(rows, bas);
    // The shell list of each set is the identity, 1 to ncs.
    for (int i = 1; i <= ncs; ++i) {
      int v = 0;
      xal::igetat(xal::bl(list), i, v);
      EXPECT_EQ(v, i);
    }
    for (int i = 1; i <= 12 * ncs; ++i) {
      int v = 0;
      xal::igetat(xal::bl(tab), i, v);
      EXPECT_EQ(v, 100 + i) << "inx_" << k << " word " << i;
    }
    for (int i = 0; i < 13 * nsh; ++i) EXPECT_EQ(xal::bl(rows)[i], 0.5 * i);
  }
}

using Twelopts = xaltest::FreshJob;

// Nothing has been put in the store, so the first required setting that is read ends the run.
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
  int* inx = xal::pool_ints(ictr, 24).data();
  // Clears both 12-word shell entries; the last word of each is then set to the shell type, 1 for
  // the first shell and 13 for the second.
  for (int w = 0; w < 24; ++w) inx[w] = 0;
  inx[11] = 1;
  inx[23] = 13;
  xal::setival("ictr", ictr);
  xal::setival("ncs", 2);
  // These two settings must be present, or the run would stop on a missing setting before it
  // looked at the shell types.
  xal::setival("lcore", 5000);
  xal::setival("nsym", 0);
  xal::TwelOpts a;
  xaltest::expect_termination([&] { xal::twelopts(a); });
  EXPECT_NE(output().find("spherical i shells (type 13) are not supported"), std::string::npos);
  EXPECT_EQ(output().find("twoinits is not available"), std::string::npos);
}

// The options are captured by reference, so what twelopts had gathered before the stop can still
// be inspected. The values 91 and 1 are not set in this test; they are the package defaults.
TEST_F(Twelopts, GathersThenStopsWithoutBasis) {
  xal::setival("lcore", 5000);
  xal::setival("nsym", 3);
  xal::setival("iprn", 2);
  xal::TwelOpts a;
  xaltest::expect_termination([&] { xal::twelopts(a); });
  // rfind with position 0 can match only at the start of the text, so this is a prefix test.
  EXPECT_EQ(xal::getchtrim("errm2").rfind(" no such value exists na ", 0), 0u) << "the set-up reads the basis";
  EXPECT_EQ(a.lcore, 5000);
  EXPECT_EQ(a.nsym, 3);
  EXPECT_EQ(a.iprn, 2);
  EXPECT_EQ(a.istat, 91);
  EXPECT_EQ(a.maxprice, 1);
  EXPECT_TRUE(a.mode.empty()) << "no storage mode is reported";
}

TEST(TweloptsThreshold, TheTighterOfTwo) {
  struct Case {
    double start, final, want;
  };
  // Zero stands for a threshold that was not given: {1e-8, 0} yields 1e-8, where a plain minimum
  // would yield 0. The first two cases show that the order of the two values does not matter.
  for (const Case c : {Case{1e-6, 1e-10, 1e-10}, Case{1e-10, 1e-6, 1e-10}, Case{1e-8, 0.0, 1e-8},
                       Case{0.0, 1e-9, 1e-9}}) {
    xal::TwelOpts a;
    a.thresh = c.start;
    a.thresh_final = c.final;
    EXPECT_EQ(xal::twelopts_threshold(a), c.want) << c.start << " " << c.final;
  }
}

}  // namespace
