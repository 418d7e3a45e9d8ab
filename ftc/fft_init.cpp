// Work arrays of the FFT package: the factor table and twiddle factors of
// a length (vrfftini, vzfftini), and the checks shared by the entries.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/fatal.h"
#include "ftc/fft.h"
#include "ftc/fft_internal.h"

namespace xal {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kTableEntries = 30;  // 32-bit integers in the 15 reserved words

// Byte offset of factor-table entry e (1-based) in the view.
std::size_t entry_offset(const FftWork& w, int e) {
  return std::size_t(w.twiddle_doubles()) * sizeof(double) + 4 * std::size_t(e - 1);
}

// The factors of n in table order: trial divisors `first4`, then 7, 9, 11,
// ...; each 2 found after another factor moves to the front.
fftimpl::Factors factorize(int n, const std::array<int, 4>& first4) {
  fftimpl::Factors fac;
  int nl = n, ntry = 0, j = 0;
  while (nl != 1) {
    ++j;
    ntry = j <= 4 ? first4[std::size_t(j - 1)] : ntry + 2;
    while (nl % ntry == 0) {
      fac.f[std::size_t(fac.nf)] = ntry;
      ++fac.nf;
      nl /= ntry;
      if (ntry == 2 && fac.nf != 1) {
        for (int i = fac.nf - 1; i >= 1; --i) fac.f[std::size_t(i)] = fac.f[std::size_t(i - 1)];
        fac.f[0] = 2;
      }
    }
  }
  return fac;
}

// Set-up frame: checks n and the size of the view, records length and kind.
void start_setup(const char* routine, int n, FftWork& w, FftKind kind) {
  if (n < 1) fatalerr(2, routine, " internal error: transform length below 1", n, 0);
  const PoolWord need = fft_work_words(kind, n);
  if (PoolWord(w.words().size()) < need)
    fatalerr(2, routine, " internal error: work array shorter than the length needs", need,
             PoolWord(w.words().size()));
  w.set_up(n, kind);
}

void write_table(FftWork& w, int n, const fftimpl::Factors& fac) {
  w.set_factor_entry(1, n);
  w.set_factor_entry(2, fac.nf);
  for (int k = 0; k < fac.nf; ++k) w.set_factor_entry(k + 3, fac.f[std::size_t(k)]);
}

}  // namespace

int FftWork::factor_entry(int e) const {
  int v = 0;
  std::memcpy(&v, std::as_bytes(w_).data() + entry_offset(*this, e), sizeof v);
  return v;
}

void FftWork::set_factor_entry(int e, int v) {
  std::memcpy(std::as_writable_bytes(w_).data() + entry_offset(*this, e), &v, sizeof v);
}

void vrfftini(int n, FftWork& w) {
  start_setup("vrfftini", n, w, FftKind::real);
  if (n == 1) return;
  for (int e = 1; e <= 15; ++e) w.set_factor_entry(e, 0);
  const fftimpl::Factors fac = factorize(n, {4, 2, 3, 5});
  write_table(w, n, fac);
  // Factor k (all but the last) owns ip - 1 blocks of ido doubles; block j
  // holds cos and sin of i * j * l1 * 2 pi / n in doubles 2i - 1, 2i.
  double* wa = w.words().data();
  const double argh = kTwoPi / double(n);
  long is = 0;
  int l1 = 1;
  for (int k = 0; k < fac.nf - 1; ++k) {
    const int ip = fac.f[std::size_t(k)];
    const int l2 = l1 * ip;
    const int ido = n / l2;
    int ld = 0;
    for (int j = 1; j <= ip - 1; ++j) {
      ld += l1;
      const double argld = double(ld) * argh;
      for (int i = 1; i <= (ido - 1) / 2; ++i) {
        const double arg = double(i) * argld;
        wa[is + 2 * i - 2] = std::cos(arg);
        wa[is + 2 * i - 1] = std::sin(arg);
      }
      is += ido;
    }
    l1 = l2;
  }
}

void vzfftini(int n, FftWork& w) {
  start_setup("vzfftini", n, w, FftKind::complex);
  if (n == 1) return;
  const fftimpl::Factors fac = factorize(n, {3, 4, 2, 5});
  write_table(w, n, fac);
  // Pairs from 1: every factor owns ip - 1 blocks of ido pairs; pair q of
  // block j holds the angle q * j * l1 * 2 pi / n. A block starts on the
  // last pair of the one before; for factors of 7 and more its pair 0
  // takes the root of its block's last pair.
  double* wa = w.words().data();
  const double argh = kTwoPi / double(n);
  long p = 1;
  int l1 = 1;
  auto put = [&](long pair, double c, double s) {
    wa[2 * pair - 2] = c;
    wa[2 * pair - 1] = s;
  };
  for (int k = 0; k < fac.nf; ++k) {
    const int ip = fac.f[std::size_t(k)];
    const int l2 = l1 * ip;
    const int ido = n / l2;
    int ld = 0;
    for (int j = 1; j <= ip - 1; ++j) {
      const long p0 = p;
      put(p, 1.0, 0.0);
      ld += l1;
      const double argld = double(ld) * argh;
      for (int q = 1; q <= ido; ++q) {
        ++p;
        const double arg = double(q) * argld;
        put(p, std::cos(arg), std::sin(arg));
      }
      if (ip > 5) put(p0, wa[2 * p - 2], wa[2 * p - 1]);
    }
    l1 = l2;
  }
}

namespace fftimpl {

Factors read_factors(const FftWork& w) {
  Factors fac;
  fac.nf = w.factor_entry(2);
  for (int k = 0; k < fac.nf; ++k) fac.f[std::size_t(k)] = w.factor_entry(k + 3);
  return fac;
}

Idx row_count(int mi, int mf, int ms) {
  const Idx c = (Idx(mf) - mi + ms) / ms;
  return c > 0 ? c : 0;
}

void check_entry(const char* routine, bool multiple, int mi, int mf, int ms, int n,
                 std::span<const double> x, int ld, const FftWork& w, FftKind kind, int dpe) {
  if (multiple) {
    if (mi < 1 || mf < 1) fatalerr(1, routine, " mi and mf must be positive integers", mi, mf);
    if (ms == 0) fatalerr(1, routine, " ms must be nonzero", ms, 0);
  }
  if (n < 1) fatalerr(2, routine, " internal error: transform length below 1", n, 0);
  if (w.length() != n || w.kind() != kind)
    fatalerr(2, routine, " internal error: work array set up for another length or kind", n,
             w.length());
  const Idx rows = multiple ? row_count(mi, mf, ms) : 1;
  const Idx lead = multiple ? ld : 1;
  if (multiple && rows > 0) {
    const Idx top = ms > 0 ? Idx(mi) + (rows - 1) * ms : mi;
    if (top > lead)
      fatalerr(2, routine, " internal error: selected row beyond the leading dimension", top, ld);
  }
  if (lead < 1 || Idx(x.size()) / dpe / lead < n)
    fatalerr(2, routine, " internal error: array shorter than ld * n elements", PoolWord(x.size()),
             PoolWord(dpe) * lead * n);
}

}  // namespace fftimpl

}  // namespace xal
