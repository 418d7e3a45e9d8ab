// Mixed-radix fast Fourier transforms of real and complex sequences, one
// or many at a time, with their scratch from the work pool.
//
// Transforms are unnormalised: forward uses exp(-2 pi i jk/n), backward
// exp(+2 pi i jk/n), so forward then backward multiplies by n. Complex
// numbers are two adjacent doubles, real part first. The multiple forms
// work on the rows m = mi, mi + ms, ... (not passing mf, ms of either sign)
// of x(ld, n), column-major, rows and columns counted from 1; rows that are
// not selected, and anything behind column n, keep every bit.
//
// Real spectra are in the packed order: position 1 X0, positions 2k and
// 2k + 1 Re Xk and Im Xk for k = 1 .. (n - 1)/2, position n the real
// X(n/2) for even n.
//
// Every transform returns at once for n = 1 (after the row checks of the
// multiple forms) and otherwise takes its scratch as one pool request,
// withdrawn before it returns. Fatal exits, error number 1 and the entry's
// name as routine word: " mi and mf must be positive integers" (mi, mf),
// then " ms must be nonzero" (ms, 0). Error number 2 (internal errors,
// checked after those): a length below 1, a work array set up for another
// length or kind, a selected row beyond ld, an array shorter than ld * n
// elements.
#pragma once
#include <cstdint>
#include <span>

#include "framework/pool.h"

namespace xal {

enum class FftKind : std::uint8_t { none, real, complex };

// Words a caller reserves for the work array of length n: n + 15 (real),
// 2n + 15 (complex).
constexpr PoolWord fft_work_words(FftKind kind, PoolWord n) {
  return (kind == FftKind::complex ? 2 * n : n) + 15;
}
// Words of the scratch request of one transform of length n over ld rows
// (ld 1 for one sequence): n ld (real), 2 n ld (complex), none for n = 1.
constexpr PoolWord fft_scratch_words(FftKind kind, PoolWord n, PoolWord ld = 1) {
  return n == 1 ? 0 : (kind == FftKind::complex ? 2 : 1) * n * ld;
}

// The work array of one transform length and kind: a typed view of the
// words its caller reserved. Doubles 1 .. n (real kind) or 1 .. 2n
// (complex kind) hold the twiddle factors; the 32-bit factor table starts
// at the first byte of the next word (entry 1 n, 2 nf, 3 .. nf + 2 the
// factors) and is reached through memcpy. The view records the length and
// kind its set-up gave it; the transforms check them.
class FftWork {
 public:
  FftWork() = default;
  explicit FftWork(std::span<double> words) : w_(words) {}
  // The view of nwords pool words from word `index` (1-based).
  static FftWork in_pool(PoolWord index, PoolWord nwords) {
    return FftWork(pool_doubles(index, nwords));
  }

  std::span<double> words() const { return w_; }
  int length() const { return n_; }
  FftKind kind() const { return kind_; }
  // Doubles of the twiddle part (n or 2n).
  PoolWord twiddle_doubles() const { return kind_ == FftKind::complex ? 2 * PoolWord(n_) : n_; }
  // Entry e (1-based) of the factor table.
  int factor_entry(int e) const;
  void set_factor_entry(int e, int v);
  void set_up(int n, FftKind kind) {
    n_ = n;
    kind_ = kind;
  }

 private:
  std::span<double> w_;
  int n_ = 0;
  FftKind kind_ = FftKind::none;
};

// Set-ups: factor table and twiddle factors of length n into w, which
// holds at least fft_work_words(kind, n) words. n = 1 writes no word.
void vrfftini(int n, FftWork& w);  // real kind: trial factors 4, 2, 3, 5, 7, 9, ...
void vzfftini(int n, FftWork& w);  // complex kind: 3, 4, 2, 5, 7, 9, ...

// Complex transforms of one sequence c(1..n) (2n doubles), in place.
void zfftonef(int n, std::span<double> c, const FftWork& w);
void zfftoneb(int n, std::span<double> c, const FftWork& w);
// Complex transforms of the selected rows of x(ld, n) (2 ld n doubles).
void vzfftf(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w);
void vzfftb(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w);

// Real transforms of one sequence x(1..n), in place, into and from the
// packed spectrum order.
void rfftonef(int n, std::span<double> x, const FftWork& w);
void rfftoneb(int n, std::span<double> x, const FftWork& w);
// Real transforms of the selected rows of x(ld, n). The forward multiple
// form has its own radix-3 and radix-5 constants, so its results differ
// from rfftonef's in the last bits.
void vrfftf(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w);
void vrfftb(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w);

}  // namespace xal
