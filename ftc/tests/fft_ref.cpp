/*
 * Computes the same one-dimensional transforms in two independent ways, by summing the definition
 * in long double and by calling FFTW. Real spectra use one packed order, with the real r(n/2) last
 * when n is even: r0 r1 i1 r2 i2 r3 for n = 6. Nothing is normalised, so forward followed by
 * backward gives n times the input. make_work and random_values supply the work arrays and the
 * repeatable inputs.
 */
#include "ftc/tests/fft_ref.h"

#include <fftw3.h>

#include <cmath>
#include <random>

#include "framework/pool.h"

namespace ffttest {

using xal::FftKind;
using xal::FftWork;

// The pool request is not given back here: the words stay taken after the return, because the
// result points into them.
FftWork make_work(FftKind kind, int n) {
  const xal::PoolWord words = xal::fft_work_words(kind, n);
  xal::PoolWord index = 0;
  xal::getmem(words, index);
  FftWork w = FftWork::in_pool(index, words);
  if (kind == FftKind::real)
    xal::vrfftini(n, w);
  else
    xal::vzfftini(n, w);
  return w;
}

std::vector<double> random_values(std::size_t count, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = u(gen);
  return v;
}

namespace {
// cos and sin of 2 pi k / n for k = 0 .. n - 1, in long double.
struct Roots {
  std::vector<long double> c, s;
  explicit Roots(int n) : c(std::size_t(n)), s(std::size_t(n)) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int k = 0; k < n; ++k) {
      c[std::size_t(k)] = std::cos(2 * pi * k / n);
      s[std::size_t(k)] = std::sin(2 * pi * k / n);
    }
  }
};
}  // namespace

std::vector<long double> dft_complex(const std::vector<double>& x, int n, int sign) {
  const Roots r(n);
  std::vector<long double> y(2 * std::size_t(n));
  for (int k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (int j = 0; j < n; ++j) {
      // The angle repeats every n steps, so jk is reduced first and one table serves all products:
      // n = 8, j = 3, k = 5 reads entry 15 mod 8 = 7. The widening to long comes before the
      // multiplication.
      const std::size_t q = std::size_t((long(j) * k) % n);
      const long double c = r.c[q], s = sign * r.s[q];
      re += x[2 * std::size_t(j)] * c - x[2 * std::size_t(j) + 1] * s;
      im += x[2 * std::size_t(j)] * s + x[2 * std::size_t(j) + 1] * c;
    }
    y[2 * std::size_t(k)] = re;
    y[2 * std::size_t(k) + 1] = im;
  }
  return y;
}

std::vector<long double> dft_real_forward(const std::vector<double>& x, int n) {
  const Roots r(n);
  std::vector<long double> y(static_cast<std::size_t>(n));
  for (int k = 0; k <= n / 2; ++k) {
    long double re = 0, im = 0;
    for (int j = 0; j < n; ++j) {
      const std::size_t q = std::size_t((long(j) * k) % n);
      re += x[std::size_t(j)] * r.c[q];
      im -= x[std::size_t(j)] * r.s[q];
    }
    // For real input the imaginary parts at k = 0 and, with n even, at k = n/2 vanish, so the
    // packed order has no slot for them.
    if (k == 0) {
      y[0] = re;
    } else if (2 * k == n) {
      y[std::size_t(n - 1)] = re;
    } else {
      y[std::size_t(2 * k - 1)] = re;
      y[std::size_t(2 * k)] = im;
    }
  }
  return y;
}

std::vector<long double> dft_real_backward(const std::vector<double>& p, int n) {
  const Roots r(n);
  std::vector<long double> y(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    long double v = p[0];
    // Each k here stands for itself and its conjugate n - k, hence the 2. For even n, k = n/2 is
    // its own partner and is added once below, with cos(pi j) = +1 or -1.
    for (int k = 1; k <= (n - 1) / 2; ++k) {
      const std::size_t q = std::size_t((long(j) * k) % n);
      v += 2 * (p[std::size_t(2 * k - 1)] * r.c[q] - p[std::size_t(2 * k)] * r.s[q]);
    }
    if (n % 2 == 0) v += (j % 2 == 0 ? 1 : -1) * (long double)p[std::size_t(n - 1)];
    y[std::size_t(j)] = v;
  }
  return y;
}

std::vector<double> fftw_cdft(const std::vector<double>& x, int n, int sign) {
  std::vector<double> in(x), out(x.size());
  // FFTW_ESTIMATE plans without touching the arrays, so the input may be filled before the plan is
  // made.
  fftw_plan p = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in.data()),
                                 reinterpret_cast<fftw_complex*>(out.data()),
                                 sign < 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
  fftw_execute(p);
  fftw_destroy_plan(p);
  return out;
}

// Halfcomplex r0 r1 .. r(n/2) i((n+1)/2-1) .. i1 <-> packed r0 r1 i1 r2 i2 ...
std::vector<double> fftw_rforward(const std::vector<double>& x, int n) {
  std::vector<double> in(x), hc(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  fftw_plan p = fftw_plan_r2r_1d(n, in.data(), hc.data(), FFTW_R2HC, FFTW_ESTIMATE);
  fftw_execute(p);
  fftw_destroy_plan(p);
  out[0] = hc[0];
  // For n = 6 hc holds r0 r1 r2 r3 i2 i1, so k = 2 takes hc[2] and hc[4].
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    out[std::size_t(2 * k - 1)] = hc[std::size_t(k)];
    out[std::size_t(2 * k)] = hc[std::size_t(n - k)];
  }
  if (n % 2 == 0) out[std::size_t(n - 1)] = hc[std::size_t(n / 2)];
  return out;
}

std::vector<double> fftw_rbackward(const std::vector<double>& packed, int n) {
  // FFTW_HC2R may overwrite its input, which here is the local hc and not the caller's spectrum.
  std::vector<double> hc(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  hc[0] = packed[0];
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    hc[std::size_t(k)] = packed[std::size_t(2 * k - 1)];
    hc[std::size_t(n - k)] = packed[std::size_t(2 * k)];
  }
  if (n % 2 == 0) hc[std::size_t(n / 2)] = packed[std::size_t(n - 1)];
  fftw_plan p = fftw_plan_r2r_1d(n, hc.data(), out.data(), FFTW_HC2R, FFTW_ESTIMATE);
  fftw_execute(p);
  fftw_destroy_plan(p);
  return out;
}

}  // namespace ffttest
