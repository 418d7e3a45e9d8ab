#include "integrals/onel/sphtr.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "framework/mxm.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"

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

// Output k of one pass (rows fixed at compile time): a run of inner values
// from its one, two or three inputs.
// The output never overlaps the input (the passes write the other array).
// kInner > 0: inner is kInner, known at build time.
template <const Row& R, long kInner = 0>
[[gnu::always_inline]] inline void mid_row(double* __restrict o, const double* x, long n) {
  const long inner = kInner > 0 ? kInner : n;
  constexpr double c0 = R.scale * R.coef[0];
  const double* __restrict x0 = x + inner * R.idx[0];
  if constexpr (R.coef[1] == 0.0) {
    for (long j = 0; j < inner; ++j) o[j] = c0 * x0[j];
  } else if constexpr (R.coef[2] == 0.0) {
    constexpr double c1 = R.scale * R.coef[1];
    const double* __restrict x1 = x + inner * R.idx[1];
    for (long j = 0; j < inner; ++j) o[j] = c0 * x0[j] + c1 * x1[j];
  } else {
    constexpr double c1 = R.scale * R.coef[1], c2 = R.scale * R.coef[2];
    const double* __restrict x1 = x + inner * R.idx[1];
    const double* __restrict x2 = x + inner * R.idx[2];
    for (long j = 0; j < inner; ++j) o[j] = c0 * x0[j] + c1 * x1[j] + c2 * x2[j];
  }
}

template <int NC, int NS, const Row (&Rows)[NS], long kInner, std::size_t... K>
[[gnu::always_inline]] inline void mid_rows(double* work, const double* a, long n, long outer,
                                            std::index_sequence<K...>) {
  const long inner = kInner > 0 ? kInner : n;
  for (long m = 0; m < outer; ++m) {
    const double* x = a + inner * NC * m;
    (mid_row<Rows[K], kInner>(work + inner * (long(K) + NS * m), x, inner), ...);
  }
}

// One pass over a(inner, NC, outer) into work(inner, NS, outer); the short
// runs of one-quartet blocks (inner 1, 3, 5, 6, 10, 18) unrolled.
template <int NC, int NS, const Row (&Rows)[NS]>
[[gnu::always_inline]] inline void mid(double* work, const double* a, long inner, long outer) {
  constexpr auto K = std::make_index_sequence<NS>();
  switch (inner) {
    case 1: return mid_rows<NC, NS, Rows, 1>(work, a, inner, outer, K);
    case 3: return mid_rows<NC, NS, Rows, 3>(work, a, inner, outer, K);
    case 5: return mid_rows<NC, NS, Rows, 5>(work, a, inner, outer, K);
    case 6: return mid_rows<NC, NS, Rows, 6>(work, a, inner, outer, K);
    case 10: return mid_rows<NC, NS, Rows, 10>(work, a, inner, outer, K);
    case 18: return mid_rows<NC, NS, Rows, 18>(work, a, inner, outer, K);
    default: return mid_rows<NC, NS, Rows, 0>(work, a, inner, outer, K);
  }
}

template <int NC, int NS, const Row (&Rows)[NS]>
void slow(double* work, double* a, int n) {
  if (n <= 0) return;
  // a(n, NC) -> work(n, NS).
  mid<NC, NS, Rows>(work, a, n, 1);
  vcopy(work, a, n * NS);
}

template <int NC, int NS, const Row (&Rows)[NS]>
void fast(double* work, double* a, int n) {
  if (n <= 0) return;
  // a(NC, n) -> work(NS, n).
  mid<NC, NS, Rows>(work, a, 1, n);
  vcopy(work, a, n * NS);
}

}  // namespace

void sphtrd1(double* work, double* a, int n) { slow<6, 5, kD>(work, a, n); }
void sphtrf1(double* work, double* a, int n) { slow<10, 7, kF>(work, a, n); }
void sphtrg1(double* work, double* a, int n) { slow<15, 9, kG>(work, a, n); }
void sphtrh1(double* work, double* a, int n) { slow<21, 11, kH>(work, a, n); }
void sphtrd2(double* work, double* a, int n) { fast<6, 5, kD>(work, a, n); }
void sphtrf2(double* work, double* a, int n) { fast<10, 7, kF>(work, a, n); }
void sphtrg2(double* work, double* a, int n) { fast<15, 9, kG>(work, a, n); }
void sphtrh2(double* work, double* a, int n) { fast<21, 11, kH>(work, a, n); }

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

// Also for AVX2 (the same operations four elements at a time).
XAL_LIST_FORMS(bool, sphtr_into,
               (int type, double* out, const double* a, long inner, long outer),
               (type, out, a, inner, outer)) {
  if (inner <= 0 || outer <= 0) return sphcounts(type).ncart != 0;
  switch (type) {
    case 4: mid<6, 5, kD>(out, a, inner, outer); return true;
    case 6: mid<10, 7, kF>(out, a, inner, outer); return true;
    case 11: mid<15, 9, kG>(out, a, inner, outer); return true;
    case 12: mid<21, 11, kH>(out, a, inner, outer); return true;
    default: return false;
  }
}

bool sphtr_mid(int type, double* work, double* a, long inner, long outer) {
  if (!sphtr_into(type, work, a, inner, outer)) return false;
  if (inner <= 0 || outer <= 0) return true;
  vcopyl(work, a, inner * sphcounts(type).nsph * outer);
  return true;
}

void vcopyl(const double* x, double* y, long n) {
  for (long off = 0; off < n; off += 1L << 30)
    vcopy(x + off, y + off, int(std::min(n - off, 1L << 30)));
}

void sphtrd_lead(double* work, double* a, long n) {
  if (n <= 0) return;
  // The two combined functions into work, the single components moved down.
  sphtrd_pair(work, a, n);
  vcopy(work, a, int(2 * n));
  vcopy(a + 3 * n, a + 2 * n, int(n));
  vcopy(a + 4 * n, a + 3 * n, int(n));
  vcopy(a + 5 * n, a + 4 * n, int(n));
}

XAL_LIST_FORMS(void, sphtrd_pair, (double* work, const double* a, long n), (work, a, n)) {
  const Row& z = kD[0];
  const Row& x = kD[1];
  const double* z0 = a + n * z.idx[0];
  const double* z1 = a + n * z.idx[1];
  const double* z2 = a + n * z.idx[2];
  const double* x0 = a + n * x.idx[0];
  const double* x1 = a + n * x.idx[1];
  const double c0 = z.scale * z.coef[0], c1 = z.scale * z.coef[1], c2 = z.scale * z.coef[2];
  const double d0 = x.scale * x.coef[0], d1 = x.scale * x.coef[1];
  double* __restrict w0 = work;
  double* __restrict w1 = work + n;
  // Four elements at a time (the same products and sums as one at a time).
  const Vec4 C0 = {c0, c0, c0, c0}, C1 = {c1, c1, c1, c1}, C2 = {c2, c2, c2, c2};
  const Vec4 D0 = {d0, d0, d0, d0}, D1 = {d1, d1, d1, d1};
  long j = 0;
  for (; j + 4 <= n; j += 4) {
    at4(w0 + j) = C0 * at4(z0 + j) + C1 * at4(z1 + j) + C2 * at4(z2 + j);
    at4(w1 + j) = D0 * at4(x0 + j) + D1 * at4(x1 + j);
  }
  for (; j < n; ++j) {
    w0[j] = c0 * z0[j] + c1 * z1[j] + c2 * z2[j];
    w1[j] = d0 * x0[j] + d1 * x1[j];
  }
}

}  // namespace xal
