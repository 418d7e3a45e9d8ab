// Internal frame of the FFT entries: row selections as loop policies, the
// factor table read out of the work array, the argument checks and the one
// scratch request of a call. Used by the fft_*.cpp files only.
//
// Inside the passes indices are 0-based: an element at position pos of a
// pass's array view and row m (0-based) lies at pos * ld + m elements
// (doubles for real data, complex pairs for complex data).
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/pool.h"
#include "ftc/fft.h"

namespace xal::fftimpl {

using Idx = std::ptrdiff_t;

// One sequence: one row of leading dimension 1.
struct OneRow {
  static constexpr bool multiple = false;
  static constexpr Idx ld = 1;
  template <class F>
  void each(F&& f) const {
    f(Idx(0));
  }
};

// Rows first .. first + count - 1 (0-based), step 1.
struct UnitRows {
  static constexpr bool multiple = true;
  Idx ld, start, count;
  template <class F>
  void each(F&& f) const {
    const Idx end = start + count;
    for (Idx m = start; m < end; ++m) f(m);
  }
};

// Rows start, start + step, ... (count of them, 0-based, step of either sign).
struct StepRows {
  static constexpr bool multiple = true;
  Idx ld, start, step, count;
  template <class F>
  void each(F&& f) const {
    Idx m = start;
    for (Idx r = 0; r < count; ++r, m += step) f(m);
  }
};

// The factor table of a work array: nf and the factors in table order.
struct Factors {
  int nf = 0;
  std::array<int, 30> f{};  // f[0 .. nf-1]
};
Factors read_factors(const FftWork& w);

// Number of rows mi, mi + ms, ... not passing mf: max(0, (mf - mi + ms)/ms).
Idx row_count(int mi, int mf, int ms);

// The checks of an entry, in order: rows (multiple forms: mi and mf, then
// ms, error 1), then the internal ones (error 2): n below 1, the work
// array's length and kind, a selected row beyond ld, x too short for
// `dpe` doubles per element of an ld x n array.
void check_entry(const char* routine, bool multiple, int mi, int mf, int ms, int n,
                 std::span<const double> x, int ld, const FftWork& w, FftKind kind, int dpe);

// Runs one entry: the checks, the return for n = 1, one scratch request of
// dpe * n * ld words (dpe * n for one sequence), the factor loop
// drv(rows, n, x, scratch, twiddles, factors) with the row policy of the
// call (OneRow for one sequence, UnitRows for ms = 1, StepRows otherwise),
// the release.
template <bool Multiple, class Drv>
void run_entry(Drv drv, const char* routine, int mi, int mf, int ms, int n, std::span<double> x,
               int ld, const FftWork& w, FftKind kind, int dpe) {
  check_entry(routine, Multiple, mi, mf, ms, n, x, ld, w, kind, dpe);
  if (n == 1) return;
  const Factors fac = read_factors(w);
  const PoolWord words = fft_scratch_words(kind, n, Multiple ? PoolWord(ld) : 1);
  PoolWord iscr = 0;
  getmem(words, iscr);
  double* scratch = pool_doubles(iscr, words).data();
  const double* wa = w.words().data();
  if constexpr (!Multiple) {
    drv(OneRow{}, n, x.data(), scratch, wa, fac);
  } else if (ms == 1) {
    drv(UnitRows{ld, mi - 1, row_count(mi, mf, ms)}, n, x.data(), scratch, wa, fac);
  } else {
    drv(StepRows{ld, mi - 1, ms, row_count(mi, mf, ms)}, n, x.data(), scratch, wa, fac);
  }
  relmem(1);
}

// The transform over j by rotation of the real general passes: with the
// slices s(ik, j) = src[((ik - 1) + idl1 (j - 1)) ld + m] (1-based), for
// l = 2 .. (ip + 1)/2 and lc = ip + 2 - l, dst(l) = s(1) + c_l s(2) and
// dst(lc) = s_l s(ip), then dst(l) += c_(l j) s(j), dst(lc) += s_(l j) s(ip
// + 2 - j) for j = 3 .. (ip + 1)/2; the angles of 2 pi / ip, 2 pi l / ip,
// ... come by rotation from one cosine and sine.
template <class R>
void rotate_sums(const R& rows, Idx ip, Idx idl1, const double* src, double* dst) {
  const Idx ld = rows.ld;
  auto at = [&](Idx ik, Idx j) { return ((ik - 1) + idl1 * (j - 1)) * ld; };
  const double arg = 6.283185307179586 / double(ip);
  const double dcp = std::cos(arg), dsp = std::sin(arg);
  const Idx ipph = (ip + 1) / 2, ipp2 = ip + 2;
  double ar1 = 1.0, ai1 = 0.0;
  for (Idx l = 2; l <= ipph; ++l) {
    const Idx lc = ipp2 - l;
    const double ar1h = dcp * ar1 - dsp * ai1;
    ai1 = dcp * ai1 + dsp * ar1;
    ar1 = ar1h;
    for (Idx ik = 1; ik <= idl1; ++ik) {
      const Idx dl = at(ik, l), dlc = at(ik, lc), s1 = at(ik, 1), s2 = at(ik, 2), sp = at(ik, ip);
      rows.each([&](Idx m) {
        dst[dl + m] = src[s1 + m] + ar1 * src[s2 + m];
        dst[dlc + m] = ai1 * src[sp + m];
      });
    }
    const double dc2 = ar1, ds2 = ai1;
    double ar2 = ar1, ai2 = ai1;
    for (Idx j = 3; j <= ipph; ++j) {
      const Idx jc = ipp2 - j;
      const double ar2h = dc2 * ar2 - ds2 * ai2;
      ai2 = dc2 * ai2 + ds2 * ar2;
      ar2 = ar2h;
      for (Idx ik = 1; ik <= idl1; ++ik) {
        const Idx dl = at(ik, l), dlc = at(ik, lc), sj = at(ik, j), sjc = at(ik, jc);
        rows.each([&](Idx m) {
          dst[dl + m] = dst[dl + m] + ar2 * src[sj + m];
          dst[dlc + m] = dst[dlc + m] + ai2 * src[sjc + m];
        });
      }
    }
  }
}

// Copies the selected rows of all n columns (dpe doubles per element)
// from the scratch back into the data.
template <class R>
void copy_back(const R& rows, Idx n, int dpe, const double* ch, double* c) {
  for (Idx j = 0; j < n; ++j) {
    const Idx o = j * rows.ld;
    rows.each([&](Idx m) {
      for (int d = 0; d < dpe; ++d) c[dpe * (o + m) + d] = ch[dpe * (o + m) + d];
    });
  }
}

}  // namespace xal::fftimpl
