// References of the FFT tests: direct discrete Fourier sums in long double
// and FFTW 3 (its halfcomplex order mapped to the packed spectrum order),
// work arrays in the pool, and random inputs in [-1, 1].
#pragma once
#include <cstdint>
#include <vector>

#include "ftc/fft.h"

namespace ffttest {

// A work array of the kind for length n, set up, in a fresh pool request.
xal::FftWork make_work(xal::FftKind kind, int n);

// n values (or 2n for complex) uniform in [-1, 1] from `seed`.
std::vector<double> random_values(std::size_t count, std::uint32_t seed);

// Direct sums. Complex data interleaved (re, im); sign -1 forward, +1 backward.
std::vector<long double> dft_complex(const std::vector<double>& x, int n, int sign);
// Real forward into the packed order, and backward from it.
std::vector<long double> dft_real_forward(const std::vector<double>& x, int n);
std::vector<long double> dft_real_backward(const std::vector<double>& packed, int n);

// FFTW: the same four transforms (unnormalised, estimate plans).
std::vector<double> fftw_cdft(const std::vector<double>& x, int n, int sign);
std::vector<double> fftw_rforward(const std::vector<double>& x, int n);
std::vector<double> fftw_rbackward(const std::vector<double>& packed, int n);

// Largest |a - b| over the elements.
template <class A, class B>
double max_diff(const A& a, const B& b) {
  long double m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const long double d = (long double)a[i] - (long double)b[i];
    if (d > m) m = d;
    if (-d > m) m = -d;
  }
  return double(m);
}

}  // namespace ffttest
