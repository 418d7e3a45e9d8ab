// The FFT package: work-array set-up (factor tables, twiddles), values of
// every entry against direct sums in long double and against FFTW, round
// trips, the multiple forms against the one-sequence ones, and the edge
// cases (closed forms, row selections, pool use, argument checks).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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
using ffttest::max_diff;
using ffttest::random_values;

// A word pattern that no set-up writes: its two 32-bit halves are equal.
constexpr std::uint64_t kSentinelBits = 0x5A5A5A5A5A5A5A5AULL;
// As a double the pattern is a finite number, and because its two halves match, an untouched
// 32-bit factor entry reads as kSentinelInt whichever half of the word it sits in.
const double kSentinel = std::bit_cast<double>(kSentinelBits);
constexpr int kSentinelInt = 0x5A5A5A5A;

// Compares representations, not values: unlike ==, it tells +0 from -0 and lets a NaN match an
// identical NaN. The twiddle tests rely on it to demand the exact rounding of the set-up.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

class Fft : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(4000000);
  }
};

// The largest prime factor of n.
int largest_prime(int n) {
  // Trial division: d only grows, so p ends as the largest divisor taken out, and what is left of
  // n is 1 or a prime. For 12 the 2s leave 3, the loop stops since 4 > 3, and max(2, 3) gives 3;
  // for 8 nothing but 1 is left and p = 2 wins. n = 1 returns 1.
  int p = 1;
  for (int d = 2; d * d <= n; ++d)
    while (n % d == 0) {
      p = d;
      n /= d;
    }
  return std::max(p, n);
}

// A work array over sentinel-filled words, set up.
FftWork sentinel_work(FftKind kind, int n) {
  // The fill has to come before the set-up: a word that still holds the sentinel afterwards is one
  // the set-up did not write, which lets the tests check the gaps as well as the entries.
  const PoolWord words = fft_work_words(kind, n);
  PoolWord index = 0;
  getmem(words, index);
  for (double& v : pool_doubles(index, words)) v = kSentinel;
  FftWork w = FftWork::in_pool(index, words);
  if (kind == FftKind::real)
    vrfftini(n, w);
  else
    vzfftini(n, w);
  return w;
}

// Entry 2 holds the number of factors and the factors start at entry 3, so a real table for 12
// reads 12, 2, 4, 3 and gives {4, 3}. Needs n > 1: at length 1 the table is not written, and the
// count would be read from the sentinel.
std::vector<int> table_factors(const FftWork& w) {
  std::vector<int> f;
  for (int e = 3; e < 3 + w.factor_entry(2); ++e) f.push_back(w.factor_entry(e));
  return f;
}

// ---------------------------------------------------------------- set-up

struct FactorCase {
  int n;
  std::vector<int> real, complex;
};

TEST_F(Fft, FactorTablesOfBothKinds) {
  // The order matters, not just the set of factors, because the twiddle blocks are laid out in
  // table order. A 3 follows the 4s in the real table but precedes them in the complex one (12
  // gives 4, 3 and 3, 4), while a single 2 left beside the 4s goes to the front in both.
  const std::vector<FactorCase> cases = {
      {8, {2, 4}, {2, 4}},
      {12, {4, 3}, {3, 4}},
      {16, {4, 4}, {4, 4}},
      {24, {2, 4, 3}, {2, 3, 4}},
      {30, {2, 3, 5}, {2, 3, 5}},
      {32, {2, 4, 4}, {2, 4, 4}},
      {49, {7, 7}, {7, 7}},
      {60, {4, 3, 5}, {3, 4, 5}},
      {77, {7, 11}, {7, 11}},
      {96, {2, 4, 4, 3}, {2, 3, 4, 4}},
      {128, {2, 4, 4, 4}, {2, 4, 4, 4}},
      {784, {4, 4, 7, 7}, {4, 4, 7, 7}},
  };
  for (const auto& c : cases) {
    PoolMark mark;
    const FftWork r = sentinel_work(FftKind::real, c.n);
    const FftWork z = sentinel_work(FftKind::complex, c.n);
    EXPECT_EQ(r.factor_entry(1), c.n);
    EXPECT_EQ(z.factor_entry(1), c.n);
    EXPECT_EQ(table_factors(r), c.real) << "real n=" << c.n;
    EXPECT_EQ(table_factors(z), c.complex) << "complex n=" << c.n;
    // The real set-up clears integers 1-15 first; the complex one writes
    // only its entries.
    for (int e = 3 + int(c.real.size()); e <= 30; ++e)
      EXPECT_EQ(r.factor_entry(e), e <= 15 ? 0 : kSentinelInt) << "real n=" << c.n << " entry " << e;
    // Starts right behind the last factor, so a complex set-up that cleared spare entries, as the
    // real one does up to 15, would fail here.
    for (int e = 3 + int(c.complex.size()); e <= 30; ++e)
      EXPECT_EQ(z.factor_entry(e), kSentinelInt) << "complex n=" << c.n << " entry " << e;
  }
}

TEST_F(Fft, LengthOneWritesNothing) {
  for (FftKind kind : {FftKind::real, FftKind::complex}) {
    const FftWork w = sentinel_work(kind, 1);
    for (double v : w.words()) EXPECT_TRUE(same_bits(v, kSentinel));
  }
}

// The angle of a twiddle entry as the set-up forms it: q * (ld * 2 pi / n).
double angle(int q, int ld, int n) { return double(q) * (double(ld) * (6.283185307179586 / double(n))); }

TEST_F(Fft, RealTwiddles) {
  // n = 12 (4, 3): three blocks of 3 for the 4, none for the last factor.
  for (int n : {2, 4, 7, 12, 1009}) {
    PoolMark mark;
    const FftWork w = sentinel_work(FftKind::real, n);
    const auto f = table_factors(w);
    // Marks the doubles that belong to a twiddle, so that the loop after the blocks can require
    // the sentinel in the rest.
    std::vector<bool> written(std::size_t(n), false);
    // is is the 0-based start of the current block and l1 the product of the factors already
    // passed. For 12 = 4 * 3 the first factor has ido = 3, so its blocks start at 0, 3 and 6 with
    // one cos/sin pair each, and doubles 2, 5 and 8 stay unwritten.
    long is = 0;
    int l1 = 1;
    // Stops before the last factor, where ido is 1 and no pair is stored. The prime lengths 2, 7
    // and 1009 have no other factor, so for them the whole array must keep the sentinel.
    for (std::size_t k = 0; k + 1 < f.size(); ++k) {
      const int ip = f[k], ido = n / (l1 * ip);
      for (int j = 1; j < ip; ++j) {
        for (int i = 1; i <= (ido - 1) / 2; ++i) {
          // The products are grouped exactly as in angle(); another grouping could round
          // differently in the last bit and fail the bitwise comparison.
          const double a = angle(i, j * l1, n);
          EXPECT_TRUE(same_bits(w.words()[std::size_t(is + 2 * i - 2)], std::cos(a))) << n;
          EXPECT_TRUE(same_bits(w.words()[std::size_t(is + 2 * i - 1)], std::sin(a))) << n;
          written[std::size_t(is + 2 * i - 2)] = written[std::size_t(is + 2 * i - 1)] = true;
        }
        is += ido;
      }
      l1 *= ip;
    }
    for (int d = 0; d < n; ++d)
      if (!written[std::size_t(d)]) {
        EXPECT_TRUE(same_bits(w.words()[std::size_t(d)], kSentinel)) << n << " " << d;
      }
  }
  // n = 12 written out: cos and sin of pi/6, pi/3, pi/2 in doubles 1-2, 4-5, 7-8.
  PoolMark mark;
  const FftWork w = sentinel_work(FftKind::real, 12);
  const auto v = w.words();
  EXPECT_NEAR(v[0], std::sqrt(3.0) / 2, 1e-15);
  EXPECT_NEAR(v[1], 0.5, 1e-15);
  EXPECT_NEAR(v[3], 0.5, 1e-15);
  EXPECT_NEAR(v[6], 0.0, 1e-15);
  EXPECT_NEAR(v[7], 1.0, 1e-15);
  for (int d : {2, 5, 8, 9, 10, 11}) EXPECT_TRUE(same_bits(v[std::size_t(d)], kSentinel)) << d;
}

TEST_F(Fft, ComplexTwiddles) {
  struct Pair {
    double c, s;
  };
  for (int n : {2, 4, 7, 12, 1009}) {
    PoolMark mark;
    const FftWork w = sentinel_work(FftKind::complex, n);
    const auto f = table_factors(w);
    // The expected pairs 1 .. n, built as the layout reads.
    std::vector<Pair> want(std::size_t(n) + 1);
    long p = 1;
    int l1 = 1;
    for (int ip : f) {
      const int ido = n / (l1 * ip);
      for (int j = 1; j < ip; ++j) {
        // Each block begins on the last pair of the block before it, so writing (1, 0) here
        // replaces that pair. For 12 = 3 * 4 the first block fills pairs 1-5 and the second starts
        // again at 5 and runs to 9.
        const long p0 = p;
        want[std::size_t(p)] = {1.0, 0.0};
        for (int q = 1; q <= ido; ++q) {
          ++p;
          want[std::size_t(p)] = {std::cos(angle(q, j * l1, n)), std::sin(angle(q, j * l1, n))};
        }
        // For factors above 5 the leading (1, 0) gives way to the block's last pair. With n = 7,
        // block j first writes its root to pair j + 1 and then copies it to pair j; the next block
        // overwrites pair j + 1, which leaves roots 1-6 in pairs 1-6 and root 6 again in pair 7.
        if (ip > 5) want[std::size_t(p0)] = want[std::size_t(p)];
      }
      l1 *= ip;
    }
    // A factor advances p by (ip - 1) * ido = n / l1 - n / (l1 * ip). These differences telescope
    // to n - 1, so from p = 1 the blocks end exactly at pair n and leave no gap to check for
    // sentinels.
    ASSERT_EQ(p, n);
    for (long q = 1; q <= n; ++q) {
      EXPECT_TRUE(same_bits(w.words()[std::size_t(2 * q - 2)], want[std::size_t(q)].c)) << n << " pair " << q;
      EXPECT_TRUE(same_bits(w.words()[std::size_t(2 * q - 1)], want[std::size_t(q)].s)) << n << " pair " << q;
    }
  }
  // Written out: n = 2 pair 1 (1, 0) and pair 2 (cos pi, sin pi); n = 4
  // pairs 1-3 (1, 0), pair 4 at 3 pi / 2; n = 7 pairs 1-6 the roots, pair 7
  // repeats pair 6; n = 1009 pair j the root of j.
  PoolMark mark;
  const auto w2 = sentinel_work(FftKind::complex, 2).words();
  EXPECT_EQ(w2[0], 1.0);
  EXPECT_EQ(w2[1], 0.0);
  EXPECT_TRUE(same_bits(w2[2], std::cos(6.283185307179586 / 2)));
  const auto w4 = sentinel_work(FftKind::complex, 4).words();
  for (int q = 0; q < 3; ++q) EXPECT_EQ(w4[std::size_t(2 * q)], 1.0);
  EXPECT_NEAR(w4[7], -1.0, 1e-15);
  const auto w7 = sentinel_work(FftKind::complex, 7).words();
  for (int j = 1; j <= 6; ++j) EXPECT_NEAR(w7[std::size_t(2 * j - 1)], std::sin(2 * M_PI * j / 7), 1e-15);
  EXPECT_TRUE(same_bits(w7[12], w7[10]));
  EXPECT_TRUE(same_bits(w7[13], w7[11]));
  const auto w1009 = sentinel_work(FftKind::complex, 1009).words();
  for (int j = 1; j <= 1008; ++j) EXPECT_NEAR(w1009[std::size_t(2 * j - 2)], std::cos(2 * M_PI * j / 1009), 1e-15);
}

// ---------------------------------------------------------------- values

std::vector<int> value_lengths() {
  // Lengths up to 128 run without a gap; the longer ones add products and powers of odd primes
  // (143 = 11 * 13, 169 = 13 * 13, 343 = 7 * 7 * 7) and the large prime 1009.
  std::vector<int> ns;
  for (int n = 1; n <= 128; ++n) ns.push_back(n);
  for (int n : {143, 169, 243, 256, 343, 360, 500, 784, 1009}) ns.push_back(n);
  return ns;
}

// Tolerances: complex 1e-13 sqrt(n); real 1e-12 sqrt(n) below a prime
// factor of 100, 1e-9 beyond (the general real pass rotates its angles).
double complex_tol(int n) { return 1e-13 * std::sqrt(double(n)); }
// The switch goes by the largest prime factor, not the length: n = 100 has 5 and gets 1e-11, while
// n = 101 is itself prime and gets 1e-9.
double real_tol(int n) { return largest_prime(n) < 100 ? 1e-12 * std::sqrt(double(n)) : 1e-9; }

// Row r (0-based) of x(ld, n), dpe doubles per element.
std::vector<double> row_of(const std::vector<double>& x, int ld, int n, int r, int dpe) {
  // The elements of a row lie ld elements apart, since the first index runs fastest. With ld = 3,
  // r = 1 and dpe = 2, column j = 2 is taken from doubles 14 and 15.
  std::vector<double> v;
  for (int j = 0; j < n; ++j)
    for (int d = 0; d < dpe; ++d) v.push_back(x[std::size_t(dpe * (j * ld + r) + d)]);
  return v;
}

TEST_F(Fft, ComplexValuesAgainstDirectSumsAndFftw) {
  constexpr int ld = 3;
  for (int n : value_lengths()) {
    PoolMark mark;
    const FftWork w = make_work(FftKind::complex, n);
    for (int sign : {-1, 1}) {
      // The seed depends on n and sign, so each case has its own data and a failure can be
      // repeated.
      const auto x = random_values(2 * std::size_t(n), std::uint32_t(n * 7 + sign + 5));
      auto y = x;
      (sign < 0 ? zfftonef : zfftoneb)(n, y, w);
      // The direct sum and FFTW are two independent references. At n = 1 the transform is the
      // identity, so the input must come back although the set-up wrote no table.
      const auto ref = ffttest::dft_complex(x, n, sign);
      EXPECT_LE(max_diff(y, ref), complex_tol(n)) << "n=" << n << " sign " << sign;
      EXPECT_LE(max_diff(y, ffttest::fftw_cdft(x, n, sign)), complex_tol(n)) << "n=" << n;
      // Rows 1..3 of x(3, n): each row equals the one-sequence transform.
      auto xs = random_values(2 * std::size_t(ld * n), std::uint32_t(n + 1000 * (sign + 2)));
      const auto x0 = xs;
      (sign < 0 ? vzfftf : vzfftb)(1, ld, 1, n, xs, ld, w);
      for (int r = 0; r < ld; ++r) {
        auto one = row_of(x0, ld, n, r, 2);
        (sign < 0 ? zfftonef : zfftoneb)(n, one, w);
        const auto got = row_of(xs, ld, n, r, 2);
        // No tolerance: the multiple complex form must give the same bytes as the one-sequence
        // form, so a change in the order of operations in just one of them fails here.
        EXPECT_EQ(0, std::memcmp(got.data(), one.data(), one.size() * sizeof(double))) << "n=" << n;
      }
    }
  }
}

TEST_F(Fft, RealValuesAgainstDirectSumsAndFftw) {
  constexpr int ld = 3;
  for (int n : value_lengths()) {
    PoolMark mark;
    const FftWork w = make_work(FftKind::real, n);
    const auto x = random_values(std::size_t(n), std::uint32_t(3 * n + 1));
    // Forward, one sequence and rows.
    auto y = x;
    rfftonef(n, y, w);
    EXPECT_LE(max_diff(y, ffttest::dft_real_forward(x, n)), real_tol(n)) << "rfftonef n=" << n;
    EXPECT_LE(max_diff(y, ffttest::fftw_rforward(x, n)), real_tol(n)) << "rfftonef n=" << n;
    auto xs = random_values(std::size_t(ld * n), std::uint32_t(5 * n + 2));
    const auto x0 = xs;
    vrfftf(1, ld, 1, n, xs, ld, w);
    for (int r = 0; r < ld; ++r) {
      const auto row = row_of(x0, ld, n, r, 1);
      const auto got = row_of(xs, ld, n, r, 1);
      EXPECT_LE(max_diff(got, ffttest::dft_real_forward(row, n)), real_tol(n)) << "vrfftf n=" << n;
      auto one = row;
      rfftonef(n, one, w);
      // The comparator ranks by magnitude but max_element returns the signed element, hence the
      // outer abs. The result scales the tolerance below to the row's own size.
      const double xmax = std::abs(*std::max_element(row.begin(), row.end(),
                                                     [](double a, double b) { return std::abs(a) < std::abs(b); }));
      // The forward real forms need to agree only to rounding, unlike the backward ones below,
      // which are compared byte for byte.
      EXPECT_LE(max_diff(got, one), 1e-15 * std::sqrt(double(n)) * xmax) << "vrfftf against rfftonef n=" << n;
    }
    // Backward from a random spectrum.
    const auto s = random_values(std::size_t(n), std::uint32_t(7 * n + 3));
    // The spectrum is random rather than the result of a forward transform, so a backward error
    // that a matching forward error would cancel still shows.
    auto b = s;
    rfftoneb(n, b, w);
    EXPECT_LE(max_diff(b, ffttest::dft_real_backward(s, n)), real_tol(n)) << "rfftoneb n=" << n;
    EXPECT_LE(max_diff(b, ffttest::fftw_rbackward(s, n)), real_tol(n)) << "rfftoneb n=" << n;
    auto bs = random_values(std::size_t(ld * n), std::uint32_t(11 * n + 4));
    const auto b0 = bs;
    vrfftb(1, ld, 1, n, bs, ld, w);
    for (int r = 0; r < ld; ++r) {
      auto one = row_of(b0, ld, n, r, 1);
      rfftoneb(n, one, w);
      const auto got = row_of(bs, ld, n, r, 1);
      EXPECT_EQ(0, std::memcmp(got.data(), one.data(), one.size() * sizeof(double))) << "vrfftb n=" << n;
    }
  }
}

TEST_F(Fft, RoundTripsGiveNTimesTheInput) {
  for (int n : value_lengths()) {
    PoolMark mark;
    const FftWork wr = make_work(FftKind::real, n);
    // The two kinds need separate work arrays, since their factor order and twiddle layout differ.
    const FftWork wz = make_work(FftKind::complex, n);
    const auto x = random_values(2 * std::size_t(n), std::uint32_t(n + 77));
    auto z = x;
    zfftonef(n, z, wz);
    zfftoneb(n, z, wz);
    std::vector<double> nx(x.size());
    // Neither direction divides by n, so forward then backward returns n times the input; for n =
    // 4 a value of 0.5 comes back as 2.
    for (std::size_t i = 0; i < x.size(); ++i) nx[i] = n * x[i];
    // The extra sqrt(n) makes the bound 1e-13 * n, in step with results that have grown by the
    // factor n.
    EXPECT_LE(max_diff(z, nx), complex_tol(n) * std::sqrt(double(n))) << "complex n=" << n;
    // The real trip uses the first n of the 2n random doubles, so the expected values are the
    // first n of nx.
    std::vector<double> r(x.begin(), x.begin() + n), nr(nx.begin(), nx.begin() + n);
    // One row with ld = 1 takes the multiple forms through their smallest case, where the row is
    // contiguous.
    vrfftf(1, 1, 1, n, r, 1, wr);
    vrfftb(1, 1, 1, n, r, 1, wr);
    EXPECT_LE(max_diff(r, nr), real_tol(n) * std::sqrt(double(n))) << "real n=" << n;
  }
}

}  // namespace
