// Complex transforms: zfftonef, zfftoneb (one sequence), vzfftf, vzfftb
// (selected rows), their factor loop and the radix 2, 3, 4, 5 and general
// odd-prime passes.
//
// The pass families are templates over the direction S (-1 forward, +1
// backward) and the row policy: with OneRow they are the one-sequence
// passes (zfpass2 .. zfpassg, zbpass2 .. zbpassg), with a row set the
// multiple passes (vzfpass2 .. vzbpassg), the row loop innermost. A pass of
// factor ip reads cc(ido, ip, l1) and writes ch(ido, l1, ip) (complex,
// 0-based here), every element a column of ld rows in the multiple form.
#include <cstddef>

#include "ftc/fft.h"
#include "ftc/fft_internal.h"

namespace xal {

namespace {

using fftimpl::Factors;
using fftimpl::Idx;

constexpr int kForward = -1;
constexpr int kBackward = 1;

struct Cx {
  double r, i;
};

inline Cx load(const double* a, Idx e) { return {a[2 * e], a[2 * e + 1]}; }
inline void store(double* a, Idx e, Cx v) {
  a[2 * e] = v.r;
  a[2 * e + 1] = v.i;
}
inline Cx add(Cx a, Cx b) { return {a.r + b.r, a.i + b.i}; }
inline Cx sub(Cx a, Cx b) { return {a.r - b.r, a.i - b.i}; }
inline Cx scale(double s, Cx a) { return {s * a.r, s * a.i}; }
inline Cx times_i(Cx a) { return {-a.i, a.r}; }

// The twiddle pair (wr, wi) applied as stored (backward) or conjugated (forward).
template <int S>
inline Cx twiddle(Cx a, double wr, double wi) {
  if constexpr (S < 0) return {a.r * wr + a.i * wi, a.i * wr - a.r * wi};
  return {a.r * wr - a.i * wi, a.i * wr + a.r * wi};
}

// The short transforms of the radix passes, a[0..IP-1] -> y[0..IP-1].
template <int IP, int S>
inline void butterfly(const Cx* a, Cx* y) {
  if constexpr (IP == 2) {
    y[0] = add(a[0], a[1]);
    y[1] = sub(a[0], a[1]);
  } else if constexpr (IP == 3) {
    constexpr double taur = -0.5;
    constexpr double taui = S * 0.8660254037844386;
    const Cx t = add(a[1], a[2]);
    const Cx c = add(a[0], scale(taur, t));
    const Cx d = times_i(scale(taui, sub(a[1], a[2])));
    y[0] = add(a[0], t);
    y[1] = add(c, d);
    y[2] = sub(c, d);
  } else if constexpr (IP == 4) {
    const Cx t1 = add(a[0], a[2]), t2 = sub(a[0], a[2]);
    const Cx t3 = add(a[1], a[3]), t4 = sub(a[1], a[3]);
    const Cx it4 = times_i(t4);
    y[0] = add(t1, t3);
    y[2] = sub(t1, t3);
    if constexpr (S < 0) {
      y[1] = sub(t2, it4);
      y[3] = add(t2, it4);
    } else {
      y[1] = add(t2, it4);
      y[3] = sub(t2, it4);
    }
  } else {
    static_assert(IP == 5);
    constexpr double tr11 = 0.30901699437494745, ti11 = S * 0.9510565162951535;
    constexpr double tr12 = -0.8090169943749475, ti12 = S * 0.5877852522924731;
    const Cx s2 = add(a[1], a[4]), d2 = sub(a[1], a[4]);
    const Cx s3 = add(a[2], a[3]), d3 = sub(a[2], a[3]);
    y[0] = add(add(a[0], s2), s3);
    const Cx c2 = add(add(a[0], scale(tr11, s2)), scale(tr12, s3));
    const Cx c3 = add(add(a[0], scale(tr12, s2)), scale(tr11, s3));
    const Cx e2 = times_i(add(scale(ti11, d2), scale(ti12, d3)));
    const Cx e3 = times_i(sub(scale(ti12, d2), scale(ti11, d3)));
    y[1] = add(c2, e2);
    y[4] = sub(c2, e2);
    y[2] = add(c3, e3);
    y[3] = sub(c3, e3);
  }
}

// Radix pass of factor IP (2, 3, 4, 5): twiddle block b (output b + 1)
// starts at wa + 2 * ido * b; position 0 takes no twiddle.
template <int IP, int S, class R>
void zpass(const R& rows, Idx ido, Idx l1, const double* cc, double* ch, const double* wa) {
  const Idx ld = rows.ld;
  for (Idx k = 0; k < l1; ++k) {
    const Idx in0 = ido * IP * k * ld, out0 = ido * k * ld, sin = ido * ld, sout = ido * l1 * ld;
    rows.each([&](Idx m) {
      Cx a[IP], y[IP];
      for (int j = 0; j < IP; ++j) a[j] = load(cc, in0 + j * sin + m);
      butterfly<IP, S>(a, y);
      for (int j = 0; j < IP; ++j) store(ch, out0 + j * sout + m, y[j]);
    });
    for (Idx i = 1; i < ido; ++i) {
      double wr[IP], wi[IP];
      for (int j = 1; j < IP; ++j) {
        wr[j] = wa[2 * ido * (j - 1) + 2 * i];
        wi[j] = wa[2 * ido * (j - 1) + 2 * i + 1];
      }
      const Idx in = in0 + i * ld, out = out0 + i * ld;
      rows.each([&](Idx m) {
        Cx a[IP], y[IP];
        for (int j = 0; j < IP; ++j) a[j] = load(cc, in + j * sin + m);
        butterfly<IP, S>(a, y);
        store(ch, out + m, y[0]);
        for (int j = 1; j < IP; ++j) store(ch, out + j * sout + m, twiddle<S>(y[j], wr[j], wi[j]));
      });
    }
  }
}

// General pass of an odd factor ip >= 7. Returns true when the result is
// in ch (ido = 1); otherwise it is back in cc, laid out as ch(ido, l1, ip).
// R(q), S(q) = cos, sin(2 pi q / ip) stand in pair 0 of twiddle block q.
template <int S, class R>
bool zpassg(const R& rows, Idx ido, Idx ip, Idx l1, double* cc, double* ch, const double* wa) {
  const Idx ld = rows.ld, E = ido * l1, ipph = (ip + 1) / 2;
  auto slot = [&](Idx e, Idx j) { return (e + E * j) * ld; };  // ch2, c2, c1
  auto src = [&](Idx i, Idx j, Idx k) { return (i + ido * (j + ip * k)) * ld; };
  auto root_c = [&](Idx q) { return wa[2 * ido * (q - 1)]; };
  auto root_s = [&](Idx q) { return wa[2 * ido * (q - 1) + 1]; };

  // Pairs into the destination.
  for (Idx k = 0; k < l1; ++k)
    for (Idx i = 0; i < ido; ++i) {
      const Idx e = i + ido * k;
      rows.each([&](Idx m) { store(ch, slot(e, 0) + m, load(cc, src(i, 0, k) + m)); });
      for (Idx j = 1; j < ipph; ++j) {
        const Idx jc = ip - j, oj = src(i, j, k), ojc = src(i, jc, k);
        const Idx dj = slot(e, j), djc = slot(e, jc);
        rows.each([&](Idx m) {
          const Cx a = load(cc, oj + m), b = load(cc, ojc + m);
          store(ch, dj + m, add(a, b));
          store(ch, djc + m, sub(a, b));
        });
      }
    }
  // Rotation sums into the source, one output pair (l, lc) at a time.
  for (Idx l = 1; l < ipph; ++l) {
    const Idx lc = ip - l;
    const double r1 = root_c(l), s1 = root_s(l);
    for (Idx e = 0; e < E; ++e) {
      const Idx ol = slot(e, l), olc = slot(e, lc);
      const Idx h0 = slot(e, 0), h1 = slot(e, 1), hl = slot(e, ip - 1);
      rows.each([&](Idx m) {
        store(cc, ol + m, add(load(ch, h0 + m), scale(r1, load(ch, h1 + m))));
        const Cx d = load(ch, hl + m);
        if constexpr (S < 0)
          store(cc, olc + m, scale(-s1, d));
        else
          store(cc, olc + m, scale(s1, d));
      });
      Idx q = l;
      for (Idx j = 2; j < ipph; ++j) {
        q += l;
        if (q >= ip) q -= ip;
        const double rq = root_c(q), sq = root_s(q);
        const Idx hj = slot(e, j), hjc = slot(e, ip - j);
        rows.each([&](Idx m) {
          store(cc, ol + m, add(load(cc, ol + m), scale(rq, load(ch, hj + m))));
          if constexpr (S < 0)
            store(cc, olc + m, sub(load(cc, olc + m), scale(sq, load(ch, hjc + m))));
          else
            store(cc, olc + m, add(load(cc, olc + m), scale(sq, load(ch, hjc + m))));
        });
      }
    }
  }
  // Constant term, then the combination into the destination.
  for (Idx e = 0; e < E; ++e)
    for (Idx j = 1; j < ipph; ++j) {
      const Idx h0 = slot(e, 0), hj = slot(e, j);
      rows.each([&](Idx m) { store(ch, h0 + m, add(load(ch, h0 + m), load(ch, hj + m))); });
    }
  for (Idx j = 1; j < ipph; ++j) {
    const Idx jc = ip - j;
    for (Idx e = 0; e < E; ++e) {
      const Idx oj = slot(e, j), ojc = slot(e, jc);
      rows.each([&](Idx m) {
        const Cx u = load(cc, oj + m), v = load(cc, ojc + m);
        store(ch, oj + m, {u.r - v.i, u.i + v.r});
        store(ch, ojc + m, {u.r + v.i, u.i - v.r});
      });
    }
  }
  if (ido == 1) return true;
  // Back into the source with the twiddle factors.
  for (Idx e = 0; e < E; ++e) {
    const Idx o = slot(e, 0);
    rows.each([&](Idx m) { store(cc, o + m, load(ch, o + m)); });
  }
  for (Idx j = 1; j < ip; ++j)
    for (Idx k = 0; k < l1; ++k) {
      const Idx o0 = slot(ido * k, j);
      rows.each([&](Idx m) { store(cc, o0 + m, load(ch, o0 + m)); });
      for (Idx i = 1; i < ido; ++i) {
        const Idx o = slot(i + ido * k, j);
        const double wr = wa[2 * ido * (j - 1) + 2 * i], wi = wa[2 * ido * (j - 1) + 2 * i + 1];
        rows.each([&](Idx m) { store(cc, o + m, twiddle<S>(load(ch, o + m), wr, wi)); });
      }
    }
  return false;
}

// The factor loop (zfftfdrv, zfftbdrv with OneRow; vzfftfdrv, vzfftbdrv
// with a row set): passes alternate between the data c and the scratch
// ch; at most one copy at the end.
template <int S, class R>
void zfftdrv(const R& rows, Idx n, double* c, double* ch, const double* wa, const Factors& fac) {
  Idx l1 = 1, iw = 0;
  bool in_data = true;
  for (int k1 = 0; k1 < fac.nf; ++k1) {
    const Idx ip = fac.f[std::size_t(k1)];
    const Idx l2 = ip * l1, ido = n / l2;
    double* src = in_data ? c : ch;
    double* dst = in_data ? ch : c;
    const double* w0 = wa + iw;
    switch (ip) {
      case 4: zpass<4, S>(rows, ido, l1, src, dst, w0); in_data = !in_data; break;
      case 2: zpass<2, S>(rows, ido, l1, src, dst, w0); in_data = !in_data; break;
      case 3: zpass<3, S>(rows, ido, l1, src, dst, w0); in_data = !in_data; break;
      case 5: zpass<5, S>(rows, ido, l1, src, dst, w0); in_data = !in_data; break;
      default:
        if (zpassg<S>(rows, ido, ip, l1, src, dst, w0)) in_data = !in_data;
    }
    l1 = l2;
    iw += (ip - 1) * 2 * ido;
  }
  if (!in_data) fftimpl::copy_back(rows, n, 2, ch, c);
}

template <int S>
struct Complex {
  template <class R>
  void operator()(const R& rows, Idx n, double* c, double* ch, const double* wa, const Factors& fac) const {
    zfftdrv<S>(rows, n, c, ch, wa, fac);
  }
};

}  // namespace

void zfftonef(int n, std::span<double> c, const FftWork& w) {
  fftimpl::run_entry<false>(Complex<kForward>{}, "zfftonef", 1, 1, 1, n, c, 1, w, FftKind::complex, 2);
}
void zfftoneb(int n, std::span<double> c, const FftWork& w) {
  fftimpl::run_entry<false>(Complex<kBackward>{}, "zfftoneb", 1, 1, 1, n, c, 1, w, FftKind::complex, 2);
}
void vzfftf(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w) {
  fftimpl::run_entry<true>(Complex<kForward>{}, "vzfftf", mi, mf, ms, n, x, ld, w, FftKind::complex, 2);
}
void vzfftb(int mi, int mf, int ms, int n, std::span<double> x, int ld, const FftWork& w) {
  fftimpl::run_entry<true>(Complex<kBackward>{}, "vzfftb", mi, mf, ms, n, x, ld, w, FftKind::complex, 2);
}

}  // namespace xal
