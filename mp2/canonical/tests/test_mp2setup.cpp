// The set-up routines of the canonical MP2 step.
//  Mp2Setup.SortPlan      45151 pairs (error 3), a bin below 100 entries
//      (the line, status 9), exactly 1e7 words of disk left (runs) and one
//      less (error 5), one Yoshimine batch when the bins fit, several when
//      not, a granule record kept below 8388608 bytes
//  Mp2Setup.PassNotice    the four lines of the notice, nothing when the
//      first pair fits, the memory stop below one ncf x ncf matrix
//  Mp2Setup.OrbitalImages +i and -i images, the stop on an orbital that an
//      operation carries into a mixture, the search from the first orbital
//  Mp2Setup.CardValues    thre given; absent with xlow 1e-7 (1e-12 after the
//      warning) and 1e-4 (the 1e-10 cap); the three scs forms
//  Mp2Setup.BasisMaps     mkbf2sh; check_if_included: the identity map of a
//      basis in itself, a relative difference of 2^-52 matching and 4.5e-16
//      not, the shell type not compared (the earlier shell), the function
//      order inside a shell, the stop; a map that does not increase
//  Mp2Setup.DualThreshold the near linear dependency rule: t = 1e-10 with
//      emin^2 = 1e-14 sharpened to 1e-12 (and to emin^2 above that floor),
//      t = 1e-9 kept with the warning, no line when emin^2 >= t
//  Mp2Setup.DualPieces    the single-excitation sum against its closed form;
//      mp2list24 copies the shell map into lists 2 and 4
//  Mp2Setup.Screening     one orbital: products of the coefficients; the
//      cap at 1; pair factors by the formula, 1 where it has no value
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "mp2/canonical/cmp2.h"
#include "mp2/canonical/mp2dual.h"
#include "mp2/canonical/mp2getmix.h"
#include "mp2/canonical/mp2orbsym.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/canonical/mp2screen.h"
#include "tests/support/xaltest.h"

namespace {

class Mp2Setup : public xaltest::FreshJob {
 protected:
  int status_of(const std::function<void()>& fn, std::string& text) {
    int status = -1;
    text = stop_output([&] {
      try {
        fn();
      } catch (const xal::Termination& t) {
        status = t.status;
        throw;
      }
    });
    return status;
  }
};

TEST_F(Mp2Setup, SortPlan) {
  std::string text;
  // 45151 pairs stop whatever the memory
  EXPECT_EQ(status_of([] { xal::mp2sortplan(1000000000, 10, 45151, 0, 0, 2.5e9, 0.0, 6, 2000000); }, text), 1);
  EXPECT_NE(text.find("Too many granules or pairs for array allocator size"), std::string::npos) << text;
  // 8 pairs: lbin = 8 mem / 72 = mem / 9
  EXPECT_EQ(status_of([] { xal::mp2sortplan(899, 20, 8, 10, 5, 2.5e9, 0.0, 6, 5000); }, text), 9);
  const std::size_t at = text.find(" memory available for bins leads to bin size < 100, mem,lbin");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.find(" 899", at), std::string::npos);
  EXPECT_NE(text.find(" 99\n", at), std::string::npos) << text;
  const xal::Mp2SortPlan ok = xal::mp2sortplan(900, 20, 8, 10, 5, 2.5e9, 0.0, 6, 5000);
  // 100 entries do not fit with the granule rounding (9 8 100 / 8 + 1 = 901
  // words): one entry less
  EXPECT_EQ(ok.lbin, 99);
  // granules: mem / (400 + 112 + 1) = 1 pair, lowered to the smallest count
  // with as many granules
  EXPECT_EQ(ok.ngr, 1);
  EXPECT_EQ(ok.ngran, 8);
  EXPECT_EQ(ok.nblk, (1 + 5 + 2 * 10) / 100 + 1);
  EXPECT_EQ(ok.extra, 0);
  EXPECT_EQ(ok.perbatch, 8);
  // disk: exactly 1e7 words left runs, one word less stops
  xal::mp2sortplan(100000, 20, 8, 10, 5, 1e7 + 5000.0, 5000.0, 6, 500000);
  EXPECT_EQ(status_of([] { xal::mp2sortplan(100000, 20, 8, 10, 5, 1e7 + 4999.0, 5000.0, 6, 500000); }, text), 1);
  EXPECT_NE(text.find("Less than 10 MW disk storage remains after half transformation"), std::string::npos);
  // the stop names the card, the option and the least maxd that is enough
  EXPECT_NE(text.find("(card mp2, option maxd: the half-transformed integrals take 40000 of the 80039992 bytes; "
                      "maxd=0.1 or more is needed)"),
            std::string::npos)
      << text;
  EXPECT_EQ(status_of([] { xal::mp2sortplan(100000, 20, 8, 10, 5, 1.25e7, 4e6, 6, 500000); }, text), 1);
  EXPECT_NE(text.find("take 32000000 of the 100000000 bytes; maxd=0.12 or more is needed)"), std::string::npos) << text;
  // bins beyond the disk left: several batches of perbatch granules
  const xal::Mp2SortPlan many = xal::mp2sortplan(50000000, 100, 100, 400000000, 100, 1e7, 0.0, 6, 60000000);
  const double lb = double(many.lbin) * double(many.nbins);
  EXPECT_GT(lb, 1e7);
  EXPECT_EQ(many.extra, int(lb / 1e7));
  EXPECT_EQ(many.perbatch, std::max(1, int(1e7 / (double(many.nblk) * double(many.lbin) * many.ngr))));
  EXPECT_GE(many.extra, 1);
  // one .bins record of a granule stays within 8388608 bytes (ngr > 1)
  EXPECT_LE(9 * many.lbin * many.ngr, 8388608);
}

TEST_F(Mp2Setup, PassNotice) {
  xaltest::alloc_pool(10000);
  // shell 1: one function; shell 2: six (functions 2..7); ncf 7, nact 2
  std::vector<int> inx(24, 0);
  inx[9] = 1;
  inx[12 + 9] = 7;
  inx[12 + 10] = 1;
  xal::PoolWord used = 0;
  xal::getmem(0, used);
  xal::relmem(1);
  const auto lcore_for = [used](std::int64_t free) { return int(free + used + 2 + 0 + 14 + 999998); };
  // per = 3 matrices: (2,2) 12 passes, (2,1) 2, (1,1) fits
  xal::setival(xal::key::lcore, lcore_for(147));
  xal::kmatpass(inx.data(), 2, 7, 2);
  EXPECT_NE(output().find("  Because available memory limited to       147 Words\n"
                          "  calculations of the K(ics,kcs)(ncf,ncf) matrices \n"
                          "  for    2 shell-pairs ( sizes :  6 , 1   and up )\n"
                          "  will be done in    14 passes ( instead of    2 )\n"),
            std::string::npos)
      << output();
  // per = 36: the first pair fits, nothing
  const std::size_t before = output().size();
  xal::setival(xal::key::lcore, lcore_for(49 * 36));
  xal::kmatpass(inx.data(), 2, 7, 2);
  EXPECT_EQ(output().size(), before);
  // less than one 7 x 7 matrix
  xal::setival(xal::key::lcore, lcore_for(48));
  std::string text;
  EXPECT_EQ(status_of([&] { xal::kmatpass(inx.data(), 2, 7, 2); }, text), 9);
  EXPECT_NE(text.find("  Because available memory limited to        48 Words"), std::string::npos) << text;
}

TEST_F(Mp2Setup, OrbitalImages) {
  // one operation: functions 1 <-> 2, function 3 changes sign
  std::vector<int> fimg(21, 0);
  fimg[0] = 2;
  fimg[7] = 1;
  fimg[14] = -3;
  const double r = std::sqrt(0.5);
  // orbitals: (1,1,0)/r2 even, (1,-1,0)/r2 odd, (0,0,1) odd, (1,1,0)/r2 again
  const std::vector<double> C = {r, r, 0, r, -r, 0, 0, 0, 1, r, r, 0};
  std::vector<int> table(4, 99);
  xal::OrbSymPair(1, 3, C.data(), fimg.data(), 1, 4, 0, table, 6);
  // the fourth equals the first: found there, the search starts at first
  EXPECT_EQ(table, (std::vector<int>{1, -2, -3, 1}));
  // a sub-range: numbers stay orbital numbers
  std::vector<int> t2(2, 99);
  xal::OrbSymPair(1, 3, C.data(), fimg.data(), 2, 3, 0, t2, 6);
  EXPECT_EQ(t2, (std::vector<int>{-2, -3}));
  // empty range and no symmetry: untouched
  std::vector<int> t3(1, 99);
  xal::OrbSymPair(1, 3, C.data(), fimg.data(), 3, 2, 0, t3, 6);
  xal::OrbSymPair(0, 3, C.data(), fimg.data(), 1, 1, 0, t3, 6);
  EXPECT_EQ(t3[0], 99);
  // (1,0,0) goes to (0,1,0), a mixture of orbitals 1 and 2
  const std::vector<double> M = {1, 0, 0, r, r, 0, r, -r, 0};
  std::vector<int> t4(3, 99);
  std::string text;
  EXPECT_EQ(status_of([&] { xal::OrbSymPair(1, 3, M.data(), fimg.data(), 1, 3, 4, t4, 6); }, text), 1);
  EXPECT_NE(text.find("Orbitals do not conform to symmetry"), std::string::npos) << text;
  EXPECT_NE(text.find(" ns,iorb,iorbpair(ns,iorb)"), std::string::npos) << text;  // print level 4
  EXPECT_EQ(t4[0], 0);
}

TEST_F(Mp2Setup, Screening) {
  // two shells: functions 1..2 and 3; one correlated orbital
  std::vector<int> inx(24, 0);
  inx[9] = 2;
  inx[12 + 9] = 3;
  inx[12 + 10] = 2;
  const std::vector<double> occo = {0.5, -3.0, 0.2};
  std::vector<double> rfac(1, 123.0), dsmx(4);
  xal::dmxloc(3, 2, inx.data(), 1, occo.data(), rfac, dsmx);
  // shell pair (1,1): max |c mu c nu| = 9 -> capped at 1
  EXPECT_EQ(dsmx[0], 1.0);
  EXPECT_DOUBLE_EQ(dsmx[1], std::pow(3.0 * 0.2, 2));  // (2,1)
  EXPECT_DOUBLE_EQ(dsmx[2], std::pow(3.0 * 0.2, 2));
  EXPECT_DOUBLE_EQ(dsmx[3], std::pow(0.2 * 0.2, 2));
  // pair factors: orbitals at (0,0,0) and (0,0,2), r2 3 and 6, e -1, -0.5
  const std::vector<double> x = {0, 0, 0}, y = {0, 0, 0}, z = {0, 2, 1}, r2 = {3, 6, 0.5}, e = {-1, -0.5, 0.5};
  std::vector<double> f(9, -7.0);
  xal::locpfac(x, y, z, r2, 3, f, e);
  const double d01 = 3 + 6 + 4;
  EXPECT_DOUBLE_EQ(f[1], 10000 * std::sqrt(3.0) * std::sqrt(2.0) / (d01 * d01 * 1.5));
  EXPECT_EQ(f[1], f[3]);
  // orbital 3: r2 - |R|^2 < 0 -> 1; orbitals 1 and 3: e sum 0 as well
  EXPECT_EQ(f[2], 1.0);
  EXPECT_EQ(f[5], 1.0);
  EXPECT_EQ(f[0], -7.0);  // the diagonal untouched
  // with two orbitals the weight of the other enters W
  const std::vector<double> occ2 = {0.1, 0.0, 0.0, 0.0, 0.0, 0.4};  // ncf 3 x 2
  std::vector<double> rf = {0, 0.5, 0.5, 0};
  xal::dmxloc(3, 2, inx.data(), 2, occ2.data(), rf, dsmx);
  // dicf(3,1) = max_i |occo(3,i) W(1,i)|: i = 2: 0.4 * max(|0.1| 0.5, 0) = 0.02
  EXPECT_DOUBLE_EQ(dsmx[1], 0.02 * 0.02);
}

TEST_F(Mp2Setup, DualThreshold) {
  const std::string warn = "  Near Linear Dependency in Big Basis Set\n";
  struct Case {
    double t, emin, want;
    std::string lines;
  } cases[] = {
      {1e-10, 1e-7, 1e-12, warn + "  Sharpening integral threshold to   0.100000E-11\n"},
      {1e-10, 3e-6, 9e-12, warn + "  Sharpening integral threshold to   0.900000E-11\n"},
      {1e-9, 1e-5, 1e-9, warn + "  integral threshold would be sharpened\n  (if not overwritten from the input)\n"},
      {1e-10, 1e-5, 1e-10, ""},
      {1e-10, 0.5, 1e-10, ""},
  };
  for (const Case& c : cases) {
    const std::size_t before = output().size();
    double t = c.t;
    xal::dual_threshold(t, c.emin, 6);
    EXPECT_DOUBLE_EQ(t, c.want) << c.t << " " << c.emin;
    EXPECT_EQ(output().substr(before), c.lines) << c.t << " " << c.emin;
  }
}

TEST_F(Mp2Setup, DualPieces) {
  // two occupied, three virtual orbitals
  const double eps[5] = {-1.5, -0.5, 0.25, 1.0, 2.0};
  const double fov[6] = {0.1, -0.2, 0.03, 0.0, -0.05, 0.4};  // (i, a), i fastest
  double want = 0.0;
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 2; ++i) want -= 2.0 * fov[i + 2 * a] * fov[i + 2 * a] / (eps[2 + a] - eps[i]);
  EXPECT_NEAR(xal::mixesing(2, 3, fov, eps), want, 1e-15);
  EXPECT_EQ(xal::mixesing(2, 3, std::vector<double>(6, 0.0).data(), eps), 0.0);

  xaltest::alloc_pool(1000);
  xal::PoolWord map = 0, l2 = 0, l4 = 0;
  xal::getmem4(3, map);
  xal::getmem4(5, l2);
  xal::getmem4(5, l4);
  const std::vector<int> shells{1, 3, 4};
  std::copy(shells.begin(), shells.end(), xal::pool_ints(map, 3).begin());
  for (xal::PoolWord l : {l2, l4}) std::fill_n(xal::pool_ints(l, 5).begin(), 5, 9);
  xal::setival("map_s2b", int(map));
  xal::setival("list_2", int(l2));
  xal::setival("list_4", int(l4));
  xal::mp2list24(3);
  for (xal::PoolWord l : {l2, l4}) {
    const std::span<const int> got = xal::pool_ints(l, 5);
    EXPECT_EQ(std::vector<int>(got.begin(), got.end()), (std::vector<int>{1, 3, 4, 9, 9}));
  }
  EXPECT_EQ(xal::getivalf("ncs_2"), 3);
  EXPECT_EQ(xal::getivalf("ncs_4"), 3);
}

TEST_F(Mp2Setup, CardValues) {
  EXPECT_DOUBLE_EQ(xal::mp2_threshold(true, 8.0, 1e-7, 6), 1e-8);
  EXPECT_EQ(output().find("WARNING"), std::string::npos);
  EXPECT_DOUBLE_EQ(xal::mp2_threshold(false, 0.0, 1e-4, 6), 1e-10);
  EXPECT_DOUBLE_EQ(xal::mp2_threshold(false, 0.0, 2e-6, 6), 4e-12);
  EXPECT_EQ(output().find("WARNING"), std::string::npos);
  EXPECT_DOUBLE_EQ(xal::mp2_threshold(false, 0.0, 1e-7, 6), 1e-12);
  EXPECT_NE(output().find("**WARNING** Smallest eigenvalue of overlap is   0.1000E-06\n"
                          "  Final MP2 energy may have greater than mhartree error\n"),
            std::string::npos)
      << output();
  // line: the output's; notice: standard error's (a value the user gave
  // and conventional SCS-MP2 does not use)
  struct Case {
    double s1, s2;
    int iscs;
    double p1, p2;
    const char* line;
    const char* notice;
  };
  const Case cases[] = {
      {1.2, 0.5, 1, 1.2, 1.0 / 3.0, nullptr, "scs=(1.2,0.5): the second value is not used; conventional SCS-MP2 (1.2, 1/3)"},
      {1.200009, 0.5, 1, 1.2, 1.0 / 3.0, nullptr,
       "scs=(1.200009,0.5): the second value is not used; conventional SCS-MP2 (1.2, 1/3)"},
      {1.2, 0.333334, 1, 1.2, 1.0 / 3.0, nullptr, nullptr},
      {1.1, 0.4, 2, 1.1, 0.4, " Scaled MP2 with p1:  1.10000 p2:  0.40000", nullptr},
      {0.0, 0.0, 1, 1.2, 1.0 / 3.0, " Conventional SCS-MP2", "scs=(0,0): the values are not used; conventional SCS-MP2 (1.2, 1/3)"},
      {-1.0, 0.5, 1, 1.2, 1.0 / 3.0, " Conventional SCS-MP2",
       "scs=(-1,0.5): the values are not used; conventional SCS-MP2 (1.2, 1/3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s1);
    const std::size_t before = output().size();
    int iscs = -1;
    double p1 = 0, p2 = 0;
    testing::internal::CaptureStderr();
    xal::mp2_scs(c.s1, c.s2, 6, iscs, p1, p2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(iscs, c.iscs);
    EXPECT_EQ(p1, c.p1);
    EXPECT_EQ(p2, c.p2);
    const std::string added = output().substr(before);
    EXPECT_EQ(added, c.line ? std::string(c.line) + "\n" : std::string());
    EXPECT_EQ(err, c.notice ? std::string(c.notice) + "\n" : std::string());
  }
}

TEST_F(Mp2Setup, BasisMaps) {
  // extended basis: atom 1 s (1 function, primitive 1), p (3, primitive 2),
  // atom 2 s (1, primitive 3), atom 1 d (6, primitive 4)
  auto shell = [](int prims_before, int atom, int first, int n) {
    std::vector<int> w(12, 0);
    w[0] = prims_before;
    w[1] = atom;
    w[9] = first + n - 1;
    w[10] = first - 1;
    return w;
  };
  std::vector<int> inx;
  for (const auto& w : {shell(0, 1, 1, 1), shell(1, 1, 2, 3), shell(2, 2, 5, 1), shell(3, 1, 6, 6)})
    inx.insert(inx.end(), w.begin(), w.end());
  std::vector<double> bas(13 * 4, 0.0);
  const double ex[4] = {130.7, 5.03, 3.42, 1.0}, co[4] = {0.15, 0.4, 0.15, 1.0};
  for (int p = 0; p < 4; ++p) {
    bas[13 * p] = ex[p];
    bas[13 * p + 1] = co[p];
  }
  std::vector<int> f2s(11, 0);
  xal::mkbf2sh(f2s, 4, inx.data());
  EXPECT_EQ(f2s, (std::vector<int>{1, 2, 2, 2, 3, 4, 4, 4, 4, 4, 4}));
  // the basis in itself: identity maps
  std::vector<int> sm(4), fm(11);
  xal::check_if_included(bas.data(), inx.data(), 4, bas.data(), inx.data(), 4, sm, fm);
  EXPECT_EQ(sm, (std::vector<int>{1, 2, 3, 4}));
  for (int f = 1; f <= 11; ++f) EXPECT_EQ(fm[std::size_t(f - 1)], f);
  EXPECT_TRUE(xal::map_increases(fm));
  // a small basis of the d shell (exponent off by exactly 2^-52 relative)
  // and the atom-2 s shell
  std::vector<int> inx_sm;
  for (const auto& w : {shell(0, 2, 1, 1), shell(1, 1, 2, 6)}) inx_sm.insert(inx_sm.end(), w.begin(), w.end());
  std::vector<double> bsm(26, 0.0);
  bsm[0] = 3.42;
  bsm[1] = 0.15;
  bsm[13] = 1.0 - 0x1p-52;  // |1 - x| / max = 2^-52 exactly
  bsm[14] = 1.0;
  std::vector<int> sm2(2), fm2(7);
  xal::check_if_included(bas.data(), inx.data(), 4, bsm.data(), inx_sm.data(), 2, sm2, fm2);
  EXPECT_EQ(sm2, (std::vector<int>{3, 4}));
  EXPECT_EQ(fm2, (std::vector<int>{5, 6, 7, 8, 9, 10, 11}));
  // a 4.5e-16 relative difference is another exponent
  bsm[13] = 1.0 + 4.5e-16;
  std::string text;
  EXPECT_EQ(status_of([&] { xal::check_if_included(bas.data(), inx.data(), 4, bsm.data(), inx_sm.data(), 2, sm2, fm2); },
                      text),
            1);
  EXPECT_NE(text.find("shell of small basis not found in ext. basis"), std::string::npos) << text;
  // the type is not compared: a d-like shell sharing the p shell's first
  // primitive maps onto the p shell
  bsm[13] = 5.03;
  bsm[14] = 0.4;
  xal::check_if_included(bas.data(), inx.data(), 4, bsm.data(), inx_sm.data(), 2, sm2, fm2);
  EXPECT_EQ(sm2[1], 2);
  // the map then runs past the p shell: it does not increase from 5 to 2
  EXPECT_EQ(fm2[0], 5);
  EXPECT_EQ(fm2[1], 2);
  EXPECT_FALSE(xal::map_increases(fm2));
}

}  // namespace
