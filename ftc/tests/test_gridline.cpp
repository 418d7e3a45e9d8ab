// Grid-line routines, the sharp-grid record file, and the box of a sharp
// shell with its reciprocal Gaussian factors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "ftc/gridline.h"
#include "ftc/recfile.h"
#include "ftc/sharpbox.h"
#include "ftc/tests/ftc_basis.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ftctest::TestBasis;

class GridLine : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    // The base set-up comes first, then the pool, because the tests below take PoolArray storage
    // and call routines that draw their work arrays from it.
    xaltest::alloc_pool(200000);
  }
};

TEST_F(GridLine, Gauss1dAndItsSwitchedForm) {
  const double A = 0.3, x = 1.1, alpha = 1.7, d = x - A;
  const Gauss1d g = ftc_gauss1d(A, x, alpha, 0.5, 2.0);
  const double f = std::pow(2 * alpha / M_PI, 0.75) * std::exp(-alpha * d * d);
  // With d = 0.8 the exponent is 1.7 * 0.64 = 1.088. The arguments 0.5 and 2.0 do not enter these
  // three values, which are the normalised Gaussian times d to the power 0, 1 and 2.
  EXPECT_NEAR(g.f, f, 1e-15);
  EXPECT_NEAR(g.f1, f * d, 1e-15);
  EXPECT_NEAR(g.f2, f * d * d, 1e-15);
  FtcSwitch sw;
  sw.set(4);
  // Inside L..U and at its ends the plain value; at L - w zero; between,
  // the edge polynomials.
  const int L = 10, U = 20;
  for (int i : {10, 15, 20}) {
    const Gauss1d s = ftc_gauss1dsw(A, x, alpha, 0.5, 2.0, L, U, i, sw);
    // The comparison is exact: from L to U, ends included, the switched form has to return the
    // plain value bit for bit.
    EXPECT_EQ(s.f, g.f);
    EXPECT_EQ(s.f1, g.f1);
    EXPECT_EQ(s.f2, g.f2);
  }
  EXPECT_EQ(ftc_gauss1dsw(A, x, alpha, 0.5, 2.0, L, U, L - 4, sw).f, 0.0);
  EXPECT_EQ(ftc_gauss1dsw(A, x, alpha, 0.5, 2.0, L, U, U + 4, sw).f, 0.0);
  // The factor follows from the distance to the nearer end in a zone of 4 lines: 2 lines out gives
  // 0.65625, 1 line out 0.96240234375. It scales f and f2 alike, and the z copy in
  // SwitchedCopiesAndMatrixHelpers meets the same one-line factor above an upper end.
  EXPECT_NEAR(ftc_gauss1dsw(A, x, alpha, 0.5, 2.0, L, U, U + 2, sw).f, 0.65625 * g.f, 1e-16);
  EXPECT_NEAR(ftc_gauss1dsw(A, x, alpha, 0.5, 2.0, L, U, L - 1, sw).f2, 0.96240234375 * g.f2, 1e-16);
}

TEST_F(GridLine, SphereClip) {
  struct Case {
    // The radius comes from the range itself, r = (hi - lo) / 2 + 1 in integers, and the centre
    // line is c = lo + r. For 10..22 this gives r = 7 and c = 17, for 12..14 r = 2 and c = 14.
    int lo, hi, xlo, ix;
    int lo_out, hi_out, r, q, c;
  };
  // Range 10..22 (half 6, r 7, centre line 17), a cube starting at 10.
  const std::vector<Case> cases = {
      {10, 22, 10, 17, 10, 22, 7, 49, 17},   // centre plane: w = r + 1, unchanged
      {10, 22, 10, 20, 10, 22, 7, 40, 17},   // d = 3: w = 7
      {10, 22, 10, 23, 13, 21, 7, 13, 17},   // d = 6: w = 4
      {10, 22, 10, 24, 17, 17, 7, 0, 17},    // d = 7: q = 0, the centre line only
      {10, 22, 10, 30, 17, 17, 7, -120, 17},  // beyond the sphere
      {12, 14, 10, 13, 12, 14, 2, 3, 14},    // the plane counted on another axis's range
  };
  for (const Case& c : cases) {
    int lo = c.lo, hi = c.hi;
    // The call narrows lo and hi in place, so it gets copies and the table row stays as the
    // reference.
    const SphClip s = ftc_sphclip(lo, hi, c.xlo, c.ix);
    EXPECT_EQ(lo, c.lo_out) << c.ix;
    EXPECT_EQ(hi, c.hi_out) << c.ix;
    EXPECT_EQ(s.r, c.r);
    // q is r * r - d * d with d = ix - xlo - r. Plane 23 has d = 6 and q = 49 - 36 = 13; the half
    // width is the whole part of the root plus one, 3 + 1 = 4, so 17 - 4 .. 17 + 4 gives 13..21.
    // The result is cut to the old range, and q <= 0 leaves just the centre line.
    EXPECT_EQ(s.q, c.q);
    EXPECT_EQ(s.c, c.c);
  }
}

TEST_F(GridLine, SwitchedCopiesAndMatrixHelpers) {
  FtcSwitch sw;
  sw.set(4);
  const std::vector<double> y1 = {1, 2, 3, 4, 5}, y2 = {-1, -2, -3, -4, -5}, z = {0.5, 0.25, 2, 4, 8};
  std::vector<double> o1(5), o2(5), oz(5);
  // A window inside the core copies unchanged.
  ftc_switch1d(o1, o2, oz, y1, y2, z, {10, 20, 0, 30, 5, 9, 11, 15}, sw);
  EXPECT_EQ(o1, y1);
  EXPECT_EQ(o2, y2);
  EXPECT_EQ(oz, z);
  // y lines 8..12 against 10..20: the rising edge up to and including 10.
  ftc_switch1d(o1, o2, oz, y1, y2, z, {10, 20, 0, 30, 5, 9, 8, 12}, sw);
  const std::vector<double> s = {sw.rising(2), sw.rising(3), sw.rising(4), 1, 1};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(o1[std::size_t(k)], y1[std::size_t(k)] * s[std::size_t(k)]);
  // z indices 19..23 against 0..20: falling above 20.
  ftc_switch1d(o1, o2, oz, y1, y2, z, {10, 20, 0, 20, 19, 23, 11, 15}, sw);
  // Element 1 is index 20, the upper end itself, which still copies unchanged. Elements 2 and 4
  // are indices 21 and 23, one and three lines into the falling edge.
  EXPECT_EQ(oz[1], z[1]);
  EXPECT_EQ(oz[2], z[2] * 0.96240234375);
  EXPECT_EQ(oz[4], z[4] * 0.16943359375);

  const std::vector<double> P = {1, 2, 3, 4, 5, 6};  // packed 3 x 3
  std::vector<double> Q(9);
  ftc_tri2sq(Q, P, 3);
  // The packed form stores the lower triangle row by row: 1, then 2 3, then 4 5 6. Each
  // off-diagonal element lands in both halves of the square.
  EXPECT_EQ(Q, (std::vector<double>{1, 2, 4, 2, 3, 5, 4, 5, 6}));
  std::vector<double> F = P;
  ftc_fockscale(3, 2.0, F);
  // Diagonal elements are multiplied by the factor and off-diagonal ones by half of it. With 2.0
  // the diagonal 1, 3, 6 becomes 2, 6, 12 while 2, 4, 5 stay; with 0.5 the element 5 becomes 1.25.
  EXPECT_EQ(F, (std::vector<double>{2, 2, 6, 4, 5, 12}));
  F = P;
  ftc_fockscale(3, 0.5, F);
  EXPECT_EQ(F, (std::vector<double>{0.5, 0.5, 1.5, 1, 1.25, 3}));
}

TEST_F(GridLine, FactorTablesOfAShellList) {
  TestBasis tb;
  tb.add(1, 0.2, -0.4, 0.9, {1.5, 0.5}).add(2, 1.0, 1.0, 1.0, {0.7}).add(1, -1, 0, 0, {2.0});
  PoolArray<int> R;
  R.take(6, 3);
  // Each row holds first and last line for x, y and z in turn. Shell 1 covers 5 lines in y (2..6)
  // and 3 in z (3..5), shell 3 covers 1 and 2.
  const std::vector<std::array<int, 6>> r = {{{1, 9, 2, 6, 3, 5}}, {{1, 4, 1, 3, 7, 10}}, {{1, 1, 4, 4, 1, 2}}};
  for (int s = 1; s <= 3; ++s)
    for (int w = 1; w <= 6; ++w) R(w, s) = r[std::size_t(s - 1)][std::size_t(w - 1)];
  // An empty list, then shells 3 and 1.
  const ListBox none = ftc_listbox({}, tb.view(), R);
  // The table sizes start from one, so an empty list still yields a length that can be allocated.
  EXPECT_EQ(none.nfytab, 1);
  EXPECT_EQ(none.nfztab, 1);
  EXPECT_EQ(none.nprimx, 0);
  const std::vector<int> list = {3, 1};
  const ListBox box = ftc_listbox(list, tb.view(), R);
  // Each shell adds its primitives times its lines: one primitive on one y line for shell 3, two
  // primitives on five lines for shell 1, so 12 in all.
  EXPECT_EQ(box.nfytab, 1 + 1 + 2 * 5);
  EXPECT_EQ(box.nfztab, 1 + 2 + 2 * 3);
  // The list holds three primitives, but the count has to reach number 4, that of shell 3, since
  // the offset arrays below are indexed by primitive number in the whole basis.
  EXPECT_EQ(box.nprimx, 4);
  FtcGrid g;
  g.griddens = 2.0;
  g.Lymin = -3.0;
  g.Lzmin = -2.5;
  std::vector<double> fy(std::size_t(box.nfytab)), fz(std::size_t(box.nfztab));
  std::vector<PoolWord> oy(4), oz(4);
  ftc_yzfactors(list, tb.view(), R, g, fy, fz, oy, oz);
  // Shell 3 (primitive 4) first, then the two primitives of shell 1.
  EXPECT_EQ(oy[3], 1);
  // Offsets are one-based positions in the tables. Shell 3 fills y place 1 and z places 1 and 2,
  // so shell 1 starts at 2 in y and 3 in z, and its second primitive follows 5 and 3 places later.
  // The entry of shell 2, which is not listed, is left unchecked.
  EXPECT_EQ(oz[3], 1);
  EXPECT_EQ(oy[0], 2);
  EXPECT_EQ(oz[0], 3);
  EXPECT_EQ(oy[1], 7);
  EXPECT_EQ(oz[1], 6);
  auto gy = [&](int line, double c, double a) {
    const double d = g.Lymin + (line - 1) * 0.5 - c;
    return std::exp(-a * d * d);
  };
  auto gz = [&](int line, double c, double a) {
    const double d = g.Lzmin + (line - 1) * 0.5 - c;
    return std::exp(-a * d * d);
  };
  EXPECT_NEAR(fy[0], gy(4, 0.0, 2.0), 1e-15);
  EXPECT_NEAR(fz[1], gz(2, 0.0, 2.0), 1e-15);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(fy[std::size_t(1 + k)], gy(2 + k, -0.4, 1.5), 1e-15);
    EXPECT_NEAR(fy[std::size_t(6 + k)], gy(2 + k, -0.4, 0.5), 1e-15);
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(fz[std::size_t(5 + k)], gz(3 + k, 0.9, 0.5), 1e-15);
  // The three tables of each axis.
  std::vector<double> t[6];
  for (int i = 0; i < 3; ++i) t[i].assign(std::size_t(box.nfytab), 0.0);
  for (int i = 3; i < 6; ++i) t[i].assign(std::size_t(box.nfztab), 0.0);
  // The first three tables belong to y and the last three to z. They share one set of offsets per
  // axis and hold the factor, d times it and d squared times it.
  ftc_gaussxyz(list, tb.view(), R, g, {t[0], t[1], t[2]}, {t[3], t[4], t[5]}, oy, oz);
  EXPECT_EQ(oy[1], 7);
  for (int k = 0; k < 5; ++k) {
    const double d = g.Lymin + (1 + k) * 0.5 + 0.4;
    EXPECT_NEAR(t[0][std::size_t(6 + k)], fy[std::size_t(6 + k)], 1e-16);
    EXPECT_NEAR(t[1][std::size_t(6 + k)], d * fy[std::size_t(6 + k)], 1e-15);
    EXPECT_NEAR(t[2][std::size_t(6 + k)], d * d * fy[std::size_t(6 + k)], 1e-15);
  }
}

TEST_F(GridLine, RecordBoxOfASharpShell) {
  TestBasis tb;
  tb.add(1, 0, 0, 0, {0.5}).add(4, 0, 0, 0, {9.0});
  FtcGrid g;
  g.ncspl = 1;
  g.ICSSHARPS.take(1);
  g.ICSPLTYPE.take(1);
  g.ICSSHARPS(1) = 2;
  g.ICSPLTYPE(1) = 4;
  g.IGRIDRANGES2.take(6, 2);
  g.ISHARPGRIDRANGE2.take(6, 1);
  const std::array<int, 6> own = {3, 20, 5, 9, 1, 30}, zone = {5, 25, 2, 12, 4, 28};
  for (int w = 1; w <= 6; ++w) {
    // Own ranges are stored by shell number, here column 2, while the zone is stored by position
    // in the list of sharp shells, here column 1.
    g.IGRIDRANGES2(w, 2) = own[std::size_t(w - 1)];
    g.ISHARPGRIDRANGE2(w, 1) = zone[std::size_t(w - 1)];
  }
  for (int cut : {0, 1}) {
    g.icorecut = cut;
    const PairRange r = ftc_pairrange(1, g, tb.view(), g.IGRIDRANGES2, g.ISHARPGRIDRANGE2);
    EXPECT_EQ(r.ncomp, 5);
    // Shell 1 is an s shell and takes function 1, so the five d functions are 2..6.
    EXPECT_EQ(r.first, 2);
    EXPECT_EQ(r.last, 6);
    // With the core cut each axis is the overlap of both ranges: x 3..20 with 5..25 gives 5..20, z
    // 1..30 with 4..28 gives 4..28. Without it the zone is ignored.
    const std::array<int, 6> want = cut == 1 ? std::array<int, 6>{5, 20, 5, 9, 4, 28} : own;
    EXPECT_EQ((std::array<int, 6>{r.xlo, r.xhi, r.ylo, r.yhi, r.zlo, r.zhi}), want) << cut;
  }
}

TEST_F(GridLine, SharpGridRecords) {
  const std::string path = (dir / "job.sharpgrd").string();
  {
    // The block ends the writer before the same unit and path are opened for reading.
    FtcRecordFile f(51, path, FtcRecordFile::Mode::write);
    f.write(std::vector<int>{1, 2, 3, 4, 5, 6});
    f.write(std::vector<int>{-7, 8});
  }
  std::vector<int> buf(8, 0);
  {
    FtcRecordFile f(51, path, FtcRecordFile::Mode::read);
    ftc_rdsharp(f, 2, 3, buf);
    // The record length is the product of the two counts, 2 * 3 = 6; the rest of the buffer is
    // left alone.
    EXPECT_EQ(buf, (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 0}));
    ftc_rdsharp(f, 1, 2, buf);
    EXPECT_EQ(buf[0], -7);
    EXPECT_EQ(buf[1], 8);
    f.rewind();
    ftc_rdsharp(f, 3, 2, buf);
    EXPECT_EQ(buf[5], 6);
  }
  // A record of another length; the end of the file (a fatal closes the units).
  {
    FtcRecordFile f(51, path, FtcRecordFile::Mode::read);
    ftc_rdsharp(f, 2, 3, buf);
    // The first read moves past the six-word record, so this one asks for 3 words of a record that
    // holds 2.
    xaltest::expect_termination([&] { ftc_rdsharp(f, 3, 1, buf); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in ftc_rdsharp **");
    EXPECT_NE(getchtrim("errm2").find("record of another length in " + path + ", words wanted and found parameters:3 2"),
              std::string::npos);
  }
  {
    FtcRecordFile f(51, path, FtcRecordFile::Mode::read);
    ftc_rdsharp(f, 2, 3, buf);
    ftc_rdsharp(f, 1, 2, buf);
    xaltest::expect_termination([&] { ftc_rdsharp(f, 1, 2, buf); });
    EXPECT_NE(getchtrim("errm2").find("end of the record file " + path), std::string::npos);
  }
  // Negative counts read an empty record.
  {
    FtcRecordFile w(52, path + "0", FtcRecordFile::Mode::write);
    w.write(std::vector<int>{});
  }
  FtcRecordFile e(52, path + "0", FtcRecordFile::Mode::read);
  // The product -4 counts as zero words, which matches the empty record, so the read returns
  // without a fatal.
  ftc_rdsharp(e, -1, 4, buf);
}

TEST_F(GridLine, TruncatedOrMissingRecordFile) {
  const std::string path = (dir / "short.sharpgrd").string();
  {
    FtcRecordFile f(51, path, FtcRecordFile::Mode::write);
    f.write(std::vector<int>(100, 3));
  }
  // The 100 integers alone need 400 bytes, so the cut falls inside the record. This has to be told
  // apart from a clean end of the file.
  std::filesystem::resize_file(path, 200);
  FtcRecordFile f(51, path, FtcRecordFile::Mode::read);
  std::vector<int> buf(100);
  xaltest::expect_termination([&] { ftc_rdsharp(f, 10, 10, buf); });
  EXPECT_NE(getchtrim("errm2").find("read error on the record file " + path), std::string::npos);
  xaltest::expect_termination([&] { FtcRecordFile m(53, path + ".none", FtcRecordFile::Mode::read); });
  EXPECT_NE(getchtrim("errm2").find("cannot open the record file " + path + ".none"), std::string::npos);
}

TEST_F(GridLine, ReciprocalGaussianFactors) {
  struct Case {
    int n;
    std::vector<int> m;
  };
  // The wave numbers run up from 0 to n / 2 and then through the negative ones. For even n the
  // middle one is positive: n = 6 has 3, not -3.
  const std::vector<Case> cases = {{1, {0}}, {2, {0, 1}}, {5, {0, 1, 2, -2, -1}}, {6, {0, 1, 2, 3, -2, -1}}};
  for (const Case& c : cases) {
    const double L = 1.7;
    std::vector<double> gx(std::size_t(c.n)), gy(1), gz(1);
    ftc_kgauss(gx, gy, gz, c.n, 1, 1, L, 2.0, 3.0);
    for (int i = 0; i < c.n; ++i) {
      const double k = 2 * M_PI * c.m[std::size_t(i)] / L;
      // No shell exponent is involved, so the tables belong to the box alone. Raising an entry to
      // the power 1/a gives exp(-k * k / (4 * a)).
      EXPECT_NEAR(gx[std::size_t(i)], std::exp(-k * k / 4), 1e-15) << c.n << " " << i;
    }
    EXPECT_EQ(gy[0], 1.0);
  }
}

TEST_F(GridLine, SharpShellBox) {
  TestBasis tb;
  tb.add(2, 0, 0, 0, {0.5}).add(1, 0, 0, 0, {9.0, 3.0});
  FtcGrid g;
  g.griddens = 4.0;
  g.Lxmin = -2.0;
  g.Lymin = -1.0;
  g.Lzmin = 0.5;
  g.ncspl = 1;
  for (auto* a : {&g.ICSSHARPS, &g.ICSPLTYPE, &g.ICSPLSIZE}) a->take(1);
  g.ICSSHARPS(1) = 2;
  g.ICSPLTYPE(1) = 1;
  g.ICSPLSIZE(1) = 2;
  g.IGRIDRANGES2.take(6, 2);
  g.ISHARPGRIDRANGE2.take(6, 1);
  const std::array<int, 6> own = {1, 10, 3, 12, 2, 8}, zone = {0, 12, 5, 11, 1, 9};
  for (int w = 1; w <= 6; ++w) {
    g.IGRIDRANGES2(w, 2) = own[std::size_t(w - 1)];
    g.ISHARPGRIDRANGE2(w, 1) = zone[std::size_t(w - 1)];
  }
  g.icorecut = 1;
  int before = xaltest::pool_requests();
  const SharpBox s = AFT_sharpgrid_derivatives_arrange(g, tb.view(), 1);
  EXPECT_EQ(xaltest::pool_requests(), before + 6);
  // The intersection per axis: x 1..10, y 5..11, z 2..8.
  EXPECT_EQ((std::array<int, 6>{s.x1, s.x2, s.y1, s.y2, s.z1, s.z2}), (std::array<int, 6>{1, 10, 5, 11, 2, 8}));
  EXPECT_EQ(s.nx, 10);
  EXPECT_EQ(s.ny, 7);
  EXPECT_EQ(s.nz, 7);
  EXPECT_EQ(s.nzh, 4);
  EXPECT_DOUBLE_EQ(s.Lx, 2.5);
  EXPECT_DOUBLE_EQ(s.cx, g.Lxmin + 10 * 0.25 / 2);  // x1 = 1: the middle of the outer edges
  EXPECT_DOUBLE_EQ(s.cy, g.Lymin + 4 * 0.25 + 7 * 0.25 / 2);
  // The p shell in front takes functions 1..3.
  EXPECT_EQ(s.first, 4);
  EXPECT_EQ(s.last, 4);
  EXPECT_EQ(s.nprim, 2);
  EXPECT_EQ(s.iw1 - s.igz, 7);  // gz, then the three work arrays in order
  // The first work array holds three complex numbers, six doubles, for each of the 4 * 10 * 7
  // coefficients of the half spectrum, and the second holds one complex number for each.
  EXPECT_EQ(s.iw2 - s.iw1, 6 * 4 * 10 * 7);
  EXPECT_EQ(s.iw3 - s.iw2, 2 * 10 * 4 * 7);
  EXPECT_NEAR(pool_doubles(s.igx, 10)[1], std::exp(-std::pow(2 * M_PI / 2.5, 2) / 4), 1e-15);
  // Without core cut the shell's own range.
  g.icorecut = 0;
  EXPECT_EQ(AFT_sharpgrid_derivatives_arrange(g, tb.view(), 1).y1, 3);
  // Types outside 1-7 and an empty box stop.
  for (int type : {0, 8}) {
    g.ICSPLTYPE(1) = type;
    xaltest::expect_termination([&] { AFT_sharpgrid_derivatives_arrange(g, tb.view(), 1); });
    EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in AFT_sharpgrid_derivatives_arrange **");
    EXPECT_EQ(getchtrim("errm2"), " Error in itype");
  }
  g.ICSPLTYPE(1) = 1;
  g.icorecut = 1;
  g.ISHARPGRIDRANGE2(3, 1) = 13;
  xaltest::expect_termination([&] { AFT_sharpgrid_derivatives_arrange(g, tb.view(), 1); });
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 2 in AFT_sharpgrid_derivatives_arrange **");
}

}  // namespace
