#include "integrals/sphtr.h"

#include "framework/mxm.h"

namespace xal {

namespace {

// One output: scale times the integer combination of up to six inputs
// (0-based Cartesian indices; unused terms have coefficient 0).
struct Row {
  double scale;
  int idx[6];
  double coef[6];
};

constexpr double kDelta = 0.28867513459481287;  // 1/(2 sqrt 3)
constexpr double kFb = 6.324555320336759;       // 2 sqrt 10
constexpr double kGc = 1.15470053837925;        // 2/sqrt 3
constexpr double kGe = 3.2659863237109;         // 4 sqrt(2/3)
constexpr double kHp = 0.730296743340221;       // sqrt(8/15)
constexpr double kHs = 2.3094010767585;         // 4/sqrt 3
constexpr double kHt = 9.23760430703401;        // 16/sqrt 3
constexpr double kHu = 5.333333333333333;       // 16/3

// d: xx0 yy1 zz2 xy3 xz4 yz5
constexpr Row kD[5] = {
    {kDelta, {2, 0, 1}, {2, -1, -1}},
    {0.5, {0, 1}, {1, -1}},
    {1.0, {3}, {1}},
    {1.0, {4}, {1}},
    {1.0, {5}, {1}},
};
// f: xxx0 xxy1 xxz2 xyy3 xyz4 xzz5 yyy6 yyz7 yzz8 zzz9
constexpr Row kF[7] = {
    {1.0, {1, 6, 8}, {4, -1, -1}}, {1.0, {2, 7, 9}, {4, -1, -1}},
    {1.0, {3, 0, 5}, {4, -1, -1}}, {1.0, {7, 2, 9}, {4, -1, -1}},
    {1.0, {5, 0, 3}, {4, -1, -1}}, {1.0, {8, 1, 6}, {4, -1, -1}},
    {kFb, {4}, {1}},
};
// g: xxxx0 xxxy1 xxxz2 xxyy3 xxyz4 xxzz5 xyyy6 xyyz7 xyzz8 xzzz9
//    yyyy10 yyyz11 yyzz12 yzzz13 zzzz14
constexpr Row kG[9] = {
    {kGc, {0, 3, 10}, {1, -6, 1}}, {kGc, {0, 5, 14}, {1, -6, 1}},
    {kGc, {10, 12, 14}, {1, -6, 1}}, {kGe, {1, 8}, {1, -3}},
    {kGe, {6, 8}, {1, -3}},          {kGe, {2, 7}, {1, -3}},
    {kGe, {9, 7}, {1, -3}},          {kGe, {11, 4}, {1, -3}},
    {kGe, {13, 4}, {1, -3}},
};
// h: xxxxx0 xxxxy1 xxxxz2 xxxyy3 xxxyz4 xxxzz5 xxyyy6 xxyyz7 xxyzz8
//    xxzzz9 xyyyy10 xyyyz11 xyyzz12 xyzzz13 xzzzz14 yyyyy15 yyyyz16
//    yyyzz17 yyzzz18 yzzzz19 zzzzz20
constexpr Row kH[11] = {
    {kHp, {0, 3, 10}, {1, -10, 5}},  {kHp, {0, 5, 14}, {1, -10, 5}},
    {kHp, {15, 6, 1}, {1, -10, 5}},  {kHp, {15, 17, 19}, {1, -10, 5}},
    {kHp, {20, 9, 2}, {1, -10, 5}},  {kHp, {20, 18, 16}, {1, -10, 5}},
    {kHs, {2, 16, 7}, {1, 1, -6}},   {kHs, {1, 19, 8}, {1, 1, -6}},
    {kHs, {10, 14, 12}, {1, 1, -6}}, {kHt, {4, 11}, {1, -1}},
    {kHu, {4, 11, 13}, {1, 1, -2}},
};

// in(c, j) at in[c*cs + j*js]; out(k, j) at out[k*ks + j*jt].
template <int NS>
inline void reduce(const Row (&rows)[NS], const double* in, long cs, long js, double* out,
                   long ks, long jt, int n) {
  for (int k = 0; k < NS; ++k) {
    const Row& r = rows[k];
    double* o = out + k * ks;
    for (int j = 0; j < n; ++j) {
      const double* x = in + j * js;
      double s = 0.0;
      for (int t = 0; t < 6 && r.coef[t] != 0.0; ++t) s += r.coef[t] * x[r.idx[t] * cs];
      o[j * jt] = r.scale * s;
    }
  }
}

template <int NC, int NS>
void slow(const Row (&rows)[NS], double* work, double* a, int n) {
  if (n <= 0) return;
  // a(n, NC): element (j, c) at a[j + n*c]; work(n, NS).
  reduce(rows, a, n, 1, work, n, 1, n);
  vcopy(work, a, n * NS);
}

template <int NC, int NS>
void fast(const Row (&rows)[NS], double* work, double* a, int n) {
  if (n <= 0) return;
  // a(NC, n): element (c, j) at a[c + NC*j]; work(NS, n).
  reduce(rows, a, 1, NC, work, 1, NS, n);
  vcopy(work, a, n * NS);
}

}  // namespace

void sphtrd1(double* work, double* a, int n) { slow<6>(kD, work, a, n); }
void sphtrf1(double* work, double* a, int n) { slow<10>(kF, work, a, n); }
void sphtrg1(double* work, double* a, int n) { slow<15>(kG, work, a, n); }
void sphtrh1(double* work, double* a, int n) { slow<21>(kH, work, a, n); }
void sphtrd2(double* work, double* a, int n) { fast<6>(kD, work, a, n); }
void sphtrf2(double* work, double* a, int n) { fast<10>(kF, work, a, n); }
void sphtrg2(double* work, double* a, int n) { fast<15>(kG, work, a, n); }
void sphtrh2(double* work, double* a, int n) { fast<21>(kH, work, a, n); }

SphCounts sphcounts(int type) {
  switch (type) {
    case 4: return {6, 5};
    case 6: return {10, 7};
    case 11: return {15, 9};
    case 12: return {21, 11};
    default: return {0, 0};
  }
}

bool sphtr_slow(int type, double* work, double* a, int n) {
  switch (type) {
    case 4: sphtrd1(work, a, n); return true;
    case 6: sphtrf1(work, a, n); return true;
    case 11: sphtrg1(work, a, n); return true;
    case 12: sphtrh1(work, a, n); return true;
    default: return false;
  }
}

bool sphtr_fast(int type, double* work, double* a, int n) {
  switch (type) {
    case 4: sphtrd2(work, a, n); return true;
    case 6: sphtrf2(work, a, n); return true;
    case 11: sphtrg2(work, a, n); return true;
    case 12: sphtrh2(work, a, n); return true;
    default: return false;
  }
}

}  // namespace xal
