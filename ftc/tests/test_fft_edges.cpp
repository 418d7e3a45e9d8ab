// Edge cases of the FFT entries: closed forms of short lengths, impulses
// and the sign of the exponent, row selections (rows not selected and
// columns past n untouched, the scratch taken and given back even for an
// empty selection), pool use, and the argument checks.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "ftc/fft.h"
#include "ftc/tests/fft_ref.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using ffttest::make_work;
using ffttest::random_values;

// Runs the single-sequence and row-wise FFT entries in place on small arrays and compares the
// results with hand-derived sums, with each other and with the untouched input. The fixture gives
// the job a pool; a test then sets up a work array for one kind and length and passes it to the
// transform. pool_use wraps a call to measure its scratch, and the table from entries pairs each
// row-wise routine with its single-sequence counterpart, so the selection and argument tests can
// loop over both kinds and directions. The stop tests read the routine name and message back from
// the stored error report.
class FftEdges : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(1000000);
  }
};

// Stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same bits match.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

struct PoolUse {
  int requests_before, requests_after;
  PoolWord words;  // the high-water mark above the last request before the call
};

// Runs f and reports the pool's requests before and after and the words
// it took on top of the pool.
PoolUse pool_use(const std::function<void()>& f) {
  int nreq, nmark;
  PoolWord lastw, avail, highw, basem1;
  // The high-water mark has to be reset before the first reading; otherwise an earlier, larger
  // peak would be counted as part of f.
  memhwreset();
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  const int before = nreq;
  // Saved because the second memstat overwrites lastw.
  const PoolWord top = lastw;
  f();
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  // This is a peak, not a balance: a call that takes 24 words and gives them back leaves the
  // request count equal but still reports 24.
  return {before, nreq, highw - top};
}

// ---------------------------------------------------------- closed forms

TEST_F(FftEdges, ShortComplexLengths) {
  // n = 2: (c1 + c2, c1 - c2) both ways; n = 4: element 2 is
  // (c1 - c3) -+ i (c2 - c4), forward with the minus.
  const FftWork w2 = make_work(FftKind::complex, 2), w4 = make_work(FftKind::complex, 4);
  // With n = 2 the only factor is exp(+-i pi) = -1, so both directions agree: (1.5, -2) and (0.25,
  // 3) give the sum (1.75, 1) and the difference (1.25, -5). These values are exact in binary,
  // which allows the plain equality.
  for (auto f : {zfftonef, zfftoneb}) {
    std::vector<double> c = {1.5, -2.0, 0.25, 3.0};
    f(2, c, w2);
    EXPECT_EQ(c, (std::vector<double>{1.75, 1.0, 1.25, -5.0}));
  }
  const std::vector<double> c4 = {1, 2, 3, -1, 0.5, 4, -2, 0.75};
  for (int sign : {-1, 1}) {
    auto c = c4;
    (sign < 0 ? zfftonef : zfftoneb)(4, c, w4);
    // Multiplying (a, b) by sign i gives (-sign b, sign a). Here c1 - c3 = (0.5, -2) and c2 - c4 =
    // (5, -1.75), so forward gives (-1.25, -7) and backward (2.25, 3).
    const double re = (c4[0] - c4[4]) - sign * (c4[3] - c4[7]);
    const double im = (c4[1] - c4[5]) + sign * (c4[2] - c4[6]);
    EXPECT_DOUBLE_EQ(c[2], re);
    EXPECT_DOUBLE_EQ(c[3], im);
  }
}

TEST_F(FftEdges, ShortRealLengths) {
  const std::vector<double> x = {0.3, -1.1, 2.5, 0.7, -0.4, 1.9};
  // Transforms a copy of the first n values. With rows set, the same data goes through the
  // row-wise entry as one row with leading dimension 1, where the elements lie next to each other
  // just as in the single sequence.
  auto fwd = [&](int n, bool rows) {
    PoolMark mark;
    const FftWork w = make_work(FftKind::real, n);
    std::vector<double> y(x.begin(), x.begin() + n);
    if (rows)
      vrfftf(1, 1, 1, n, y, 1, w);
    else
      rfftonef(n, y, w);
    return y;
  };
  for (bool rows : {false, true}) {
    EXPECT_EQ(fwd(2, rows), (std::vector<double>{x[0] + x[1], x[0] - x[1]}));
    const auto y4 = fwd(4, rows);
    EXPECT_DOUBLE_EQ(y4[0], x[0] + x[1] + x[2] + x[3]);
    EXPECT_DOUBLE_EQ(y4[1], x[0] - x[2]);
    // This is Im X1: the forward factors for x[1] and x[3] are -i and +i, so it comes to 0.7 + 1.1
    // = 1.8. The packed order is X0, Re X1, Im X1, X2.
    EXPECT_DOUBLE_EQ(y4[2], x[3] - x[1]);
    EXPECT_DOUBLE_EQ(y4[3], x[0] - x[1] + x[2] - x[3]);
    // n = 3 with the constants of each form, to the bit.
    const double taur = rows ? -0.5000000000000002 : -0.5;
    // The two forms carry constants that differ in the last digits, so their results need not
    // agree to the bit. That is why vrfftf is the one entry compared with a tolerance in the row
    // selections.
    const double taui = rows ? 0.8660254037844385 : 0.8660254037844386;
    const auto y3 = fwd(3, rows);
    // The sum is formed first on purpose: adding x[1] and x[2] to x[0] one by one could round
    // differently and break the bit comparison.
    const double cr2 = x[1] + x[2];
    EXPECT_TRUE(same_bits(y3[0], x[0] + cr2));
    EXPECT_TRUE(same_bits(y3[1], x[0] + taur * cr2));
    EXPECT_TRUE(same_bits(y3[2], taui * (x[2] - x[1])));
    // n = 6: position 6 the highest frequency.
    EXPECT_NEAR(fwd(6, rows)[5], x[0] - x[1] + x[2] - x[3] + x[4] - x[5], 1e-15);
  }
  // Backward: n = 2 (X0 + X1, X0 - X1); n = 4 from (X0, Re X1, Im X1, X2);
  // a spectrum of X0 alone gives X0 everywhere.
  const FftWork w2 = make_work(FftKind::real, 2), w4 = make_work(FftKind::real, 4),
                w7 = make_work(FftKind::real, 7);
  // No division by n takes place: 1.25 - 0.5 = 0.75 and 1.25 + 0.5 = 1.75. A forward and backward
  // pair therefore returns n times the input.
  std::vector<double> b2 = {1.25, -0.5};
  rfftoneb(2, b2, w2);
  EXPECT_EQ(b2, (std::vector<double>{0.75, 1.75}));
  // X1 stands for itself and its conjugate, hence the factors of 2. The four results are 4, -0.5,
  // 2 and -1.5.
  const std::vector<double> s = {1.0, 0.5, -0.25, 2.0};
  std::vector<double> b4 = s;
  vrfftb(1, 1, 1, 4, b4, 1, w4);
  EXPECT_DOUBLE_EQ(b4[0], s[0] + 2 * s[1] + s[3]);
  EXPECT_DOUBLE_EQ(b4[1], s[0] - 2 * s[2] - s[3]);
  EXPECT_DOUBLE_EQ(b4[2], s[0] - 2 * s[1] + s[3]);
  EXPECT_DOUBLE_EQ(b4[3], s[0] + 2 * s[2] - s[3]);
  std::vector<double> b7 = {3.5, 0, 0, 0, 0, 0, 0};
  rfftoneb(7, b7, w7);
  for (double v : b7) EXPECT_NEAR(v, 3.5, 1e-15);
}

TEST_F(FftEdges, ImpulsesAndTheSignOfTheExponent) {
  for (int n : {5, 7, 12, 49}) {
    PoolMark mark;
    const FftWork w = make_work(FftKind::complex, n);
    // Grows with the length as the sums do: 5e-14 at n = 5, 4.9e-13 at n = 49.
    const double tol = 1e-14 * n;
    for (int sign : {-1, 1}) {
      auto f = sign < 0 ? zfftonef : zfftoneb;
      // c(2) = 1 gives exp(sign 2 pi i (k - 1)/n).
      std::vector<double> c(2 * std::size_t(n), 0.0);
      // Elements are (re, im) pairs, so index 2 is the real part of element 2. For n = 12 and k =
      // 3 the result is (0, sign), which tells the two directions apart.
      c[2] = 1.0;
      f(n, c, w);
      for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(c[2 * std::size_t(k)], std::cos(2 * M_PI * k / n), tol) << n;
        EXPECT_NEAR(c[2 * std::size_t(k) + 1], sign * std::sin(2 * M_PI * k / n), tol) << n;
      }
      // c(1) = 1 gives all ones; a constant v gives n v in element 1.
      std::fill(c.begin(), c.end(), 0.0);
      c[0] = 1.0;
      f(n, c, w);
      for (int k = 0; k < n; ++k) EXPECT_NEAR(c[2 * std::size_t(k)], 1.0, tol);
      // The previous transform overwrote c, so both parts of every element are set again. For n =
      // 12 the sum in element 1 is (9, -6).
      for (int k = 0; k < n; ++k) {
        c[2 * std::size_t(k)] = 0.75;
        c[2 * std::size_t(k) + 1] = -0.5;
      }
      f(n, c, w);
      EXPECT_NEAR(c[0], 0.75 * n, tol);
      EXPECT_NEAR(c[1], -0.5 * n, tol);
      for (std::size_t i = 2; i < c.size(); ++i) EXPECT_NEAR(c[i], 0.0, tol);
      // exp(-sign 2 pi i (j - 1)/n) transforms to n in element 2.
      for (int j = 0; j < n; ++j) {
        // The input phase is the conjugate of the kernel's at k = 1, so all n terms there equal 1;
        // at any other k they run over roots of unity and cancel.
        c[2 * std::size_t(j)] = std::cos(2 * M_PI * j / n);
        c[2 * std::size_t(j) + 1] = -sign * std::sin(2 * M_PI * j / n);
      }
      f(n, c, w);
      for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(c[2 * std::size_t(k)], k == 1 ? n : 0.0, tol) << n << " " << k;
        EXPECT_NEAR(c[2 * std::size_t(k) + 1], 0.0, tol) << n << " " << k;
      }
    }
  }
}

// ------------------------------------------------------- row selections

struct Selection {
  // Rows run from mi in steps of ms without passing mf: (5, 2, -3) gives 5 and 2, (1, 5, 7) gives
  // only 1, and (3, 1, 1) gives none. The expected rows are written out by hand, not computed with
  // the same rule.
  int mi, mf, ms, ld;
  std::vector<int> rows;  // 1-based, as selected
};

struct Entry {
  const char* name;
  void (*multi)(int, int, int, int, std::span<double>, int, const FftWork&);
  void (*one)(int, std::span<double>, const FftWork&);
  FftKind kind;
  // Doubles per element, 2 for complex and 1 for real; it scales array sizes, offsets and expected
  // pool words.
  int dpe;
  bool bitwise;  // rows equal the one-sequence transform to the bit
};

const std::vector<Entry>& entries() {
  static const std::vector<Entry> e = {
      {"vzfftf", vzfftf, zfftonef, FftKind::complex, 2, true},
      {"vzfftb", vzfftb, zfftoneb, FftKind::complex, 2, true},
      {"vrfftf", vrfftf, rfftonef, FftKind::real, 1, false},
      {"vrfftb", vrfftb, rfftoneb, FftKind::real, 1, true},
  };
  return e;
}

TEST_F(FftEdges, RowSelections) {
  const std::vector<Selection> sels = {
      {2, 6, 2, 7, {2, 4, 6}},  {4, 1, -1, 10, {4, 3, 2, 1}}, {5, 2, -3, 10, {5, 2}},
      {6, 2, -2, 10, {6, 4, 2}}, {9, 3, -3, 10, {9, 6, 3}},    {1, 5, 7, 10, {1}},
      {6, 1, -1, 10, {6, 5, 4, 3, 2, 1}}, {3, 1, 1, 10, {}},   {2, 5, -2, 10, {}},
  };
  for (const Entry& e : entries())
    for (int n : {12, 49}) {
      PoolMark mark;
      const FftWork w = make_work(e.kind, n);
      for (const Selection& s : sels) {
        // The extra column lies inside the array but outside the transform, so a write past column
        // n shows up as a changed value.
        const int cols = n + 1;  // one column past n
        const auto x0 = random_values(std::size_t(e.dpe * s.ld * cols), std::uint32_t(n + s.mi * 31 + s.ms));
        auto x = x0;
        const PoolUse use = pool_use([&] { e.multi(s.mi, s.mf, s.ms, n, x, s.ld, w); });
        const std::string what = std::string(e.name) + " n=" + std::to_string(n) + " (" + std::to_string(s.mi) +
                                 "," + std::to_string(s.mf) + "," + std::to_string(s.ms) + ")";
        EXPECT_EQ(use.requests_after, use.requests_before) << what;
        // Scratch follows the leading dimension, not the number of selected rows: a complex entry
        // with n = 12 and ld = 10 takes 240 words even when the selection is empty.
        EXPECT_EQ(use.words, PoolWord(e.dpe) * n * s.ld) << what;
        for (int r = 1; r <= s.ld; ++r) {
          const bool selected = std::find(s.rows.begin(), s.rows.end(), r) != s.rows.end();
          std::vector<double> one, got;
          for (int j = 0; j < cols; ++j)
            for (int d = 0; d < e.dpe; ++d) {
              // Storage is by columns, so neighbours in a row are ld elements apart. For ld = 7,
              // row 2 and j = 3 the element offset is 22, which is doubles 44 and 45 when complex.
              const std::size_t at = std::size_t(e.dpe * (j * s.ld + r - 1) + d);
              if (!selected || j == n) {
                EXPECT_TRUE(same_bits(x[at], x0[at])) << what << " row " << r << " col " << j + 1;
              } else {
                // The reference input must come from x0, since x already holds the transformed
                // rows.
                one.push_back(x0[at]);
                got.push_back(x[at]);
              }
            }
          if (!selected) continue;
          e.one(n, one, w);
          for (std::size_t i = 0; i < one.size(); ++i) {
            if (e.bitwise)
              EXPECT_TRUE(same_bits(got[i], one[i])) << what << " row " << r;
            else
              EXPECT_NEAR(got[i], one[i], 1e-14) << what << " row " << r;
          }
        }
      }
    }
}

TEST_F(FftEdges, PoolUseOfEveryEntry) {
  for (int n : {1, 2, 7, 12}) {
    PoolMark mark;
    const FftWork wr = make_work(FftKind::real, n), wz = make_work(FftKind::complex, n);
    // Sized for the largest calls, three complex rows of length n. The calls below share it and
    // transform it in turn, so its values drift; only the pool counts matter unless n is 1.
    std::vector<double> x = random_values(2 * 3 * std::size_t(n), 5u);
    const auto x0 = x;
    // Length 1 is expected to take no scratch at all.
    const PoolWord per = n == 1 ? 0 : n;
    struct Call {
      std::function<void()> f;
      PoolWord words;
    };
    // The row-wise figures use ld = 3 whatever is selected: vrfftb(2, 2, 1) transforms one row yet
    // takes 3 n words, 21 for n = 7.
    const std::vector<Call> calls = {
        {[&] { zfftonef(n, x, wz); }, 2 * per},     {[&] { zfftoneb(n, x, wz); }, 2 * per},
        {[&] { rfftonef(n, x, wr); }, per},         {[&] { rfftoneb(n, x, wr); }, per},
        {[&] { vzfftf(1, 3, 1, n, x, 3, wz); }, 6 * per}, {[&] { vzfftb(3, 1, -1, n, x, 3, wz); }, 6 * per},
        {[&] { vrfftf(1, 3, 2, n, x, 3, wr); }, 3 * per}, {[&] { vrfftb(2, 2, 1, n, x, 3, wr); }, 3 * per},
    };
    for (std::size_t c = 0; c < calls.size(); ++c) {
      const PoolUse use = pool_use(calls[c].f);
      EXPECT_EQ(use.requests_after, use.requests_before) << "call " << c << " n=" << n;
      EXPECT_EQ(use.words, calls[c].words) << "call " << c << " n=" << n;
    }
    if (n == 1) {  // length 1 returns its input unchanged
      EXPECT_EQ(x, x0);
    }
  }
}

// ------------------------------------------------------------ the checks

struct CheckCase {
  int mi, mf, ms, n;
  std::string message;  // errm2 as the report keeps it
};

TEST_F(FftEdges, RowArgumentsStopBeforeAnythingElse) {
  // The case (0, 3, 0) breaks both rules and expects the mi and mf message, which fixes the order
  // of the two checks. The cases with n = 1 show that the shortest length is checked too.
  const std::vector<CheckCase> cases = {
      {0, 5, 1, 8, "  mi and mf must be positive integers parameters:0 5"},
      {3, 0, 1, 8, "  mi and mf must be positive integers parameters:3 0"},
      {-1, -2, 1, 1, "  mi and mf must be positive integers parameters:-1 -2"},
      {0, 3, 0, 8, "  mi and mf must be positive integers parameters:0 3"},
      {2, 3, 0, 8, "  ms must be nonzero"},
      {2, 3, 0, 1, "  ms must be nonzero"},
  };
  for (const Entry& e : entries())
    for (const CheckCase& c : cases) {
      PoolMark mark;
      // Kind and length match the call, so only the row arguments can cause the stop.
      const FftWork w = make_work(e.kind, c.n);
      std::vector<double> x = random_values(std::size_t(e.dpe * 4 * c.n), 9u);
      const auto x0 = x;
      // Counted after the work array is set up, so an equal count at the end means the stopped
      // call left no request behind.
      const int before = xaltest::pool_requests();
      xaltest::expect_termination([&] { e.multi(c.mi, c.mf, c.ms, c.n, x, 4, w); });
      EXPECT_EQ(getchtrim("errm1"), std::string("** Error no. 1 in ") + e.name + " **");
      EXPECT_EQ(getchtrim("errm2"), c.message) << e.name;
      EXPECT_EQ(x, x0);
      EXPECT_EQ(xaltest::pool_requests(), before);
    }
}

// Mismatched work arrays, lengths below 1 and rows beyond ld stop every
// entry as internal errors (error number 2), after the row checks.
TEST_F(FftEdges, InternalErrorsNameTheRoutine) {
  const FftWork wr8 = make_work(FftKind::real, 8), wz8 = make_work(FftKind::complex, 8);
  const FftWork wr12 = make_work(FftKind::real, 12), wz12 = make_work(FftKind::complex, 12);
  std::vector<double> x(2 * 10 * 12, 0.5);
  struct Bad {
    const char* routine;
    std::function<void()> f;
    std::string message;
  };
  // The parameters are the requested length and the one the work array was set up for. Equal
  // numbers, as in 8 8, mean that only the kind differs.
  const std::string other = "  internal error: work array set up for another length or kind";
  // The row check looks at rows actually reached: (2, 8, 3) selects 2, 5 and 8, and 8 exceeds ld =
  // 7, while (9, 3, -3) fails on its first row. The array check counts doubles: 12 complex
  // elements need 24, and the span offers 23.
  const std::vector<Bad> bad = {
      {"zfftonef", [&] { zfftonef(12, x, wz8); }, other + " parameters:12 8"},
      {"zfftoneb", [&] { zfftoneb(8, x, wr8); }, other + " parameters:8 8"},
      {"rfftonef", [&] { rfftonef(8, x, wz8); }, other + " parameters:8 8"},
      {"rfftoneb", [&] { rfftoneb(12, x, wr8); }, other + " parameters:12 8"},
      {"vzfftf", [&] { vzfftf(1, 2, 1, 8, x, 2, wr8); }, other + " parameters:8 8"},
      {"vrfftb", [&] { vrfftb(1, 2, 1, 12, x, 2, wz12); }, other + " parameters:12 12"},
      {"vzfftb", [&] { vzfftb(1, 2, 1, 0, x, 2, wz8); }, "  internal error: transform length below 1"},
      {"vrfftf", [&] { vrfftf(2, 8, 3, 12, x, 7, wr12); }, "  internal error: selected row beyond the leading dimension parameters:8 7"},
      {"vzfftb", [&] { vzfftb(9, 3, -3, 8, x, 8, wz8); }, "  internal error: selected row beyond the leading dimension parameters:9 8"},
      {"vzfftf", [&] { vzfftf(1, 1, 1, 12, std::span<double>(x).first(23), 1, wz12); },
       "  internal error: array shorter than ld * n elements parameters:23 24"},
      {"vrfftini", [&] { FftWork w(std::span<double>(x).first(20)); vrfftini(0, w); },
       "  internal error: transform length below 1"},
      {"vzfftini", [&] { FftWork w(std::span<double>(x).first(20)); vzfftini(8, w); },
       "  internal error: work array shorter than the length needs parameters:31 20"},
  };
  for (const Bad& b : bad) {
    xaltest::expect_termination(b.f);
    EXPECT_EQ(getchtrim("errm1"), std::string("** Error no. 2 in ") + b.routine + " **");
    EXPECT_EQ(getchtrim("errm2"), b.message) << b.routine;
  }
  // The row checks come first.
  xaltest::expect_termination([&] { vrfftf(0, 2, 1, 12, x, 2, wz8); });
  // This call has both mi = 0 and a work array of the wrong kind and length, so number 1 rather
  // than 2 proves the order.
  EXPECT_EQ(getchtrim("errm1"), "** Error no. 1 in vrfftf **");
}

}  // namespace
