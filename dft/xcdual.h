// Forward-mode derivative numbers for the exchange-correlation point kernels.
//
// Dual<N, O> carries a value, its gradient in N fixed input variables and,
// for O = 2, the lower triangle of its Hessian packed by rows (element
// (i, j), j <= i, 0-based, at i(i + 1)/2 + j). Every operation applies the
// exact chain rule, so a kernel written once in its energy formula returns
// analytic first and second derivatives. Fixed size: no allocation, no
// state; the loops run over compile-time bounds.
#pragma once

#include <cmath>

namespace xal::xcd {

struct NoInit {};

template <int N, int O>
struct Dual {
  static_assert(N >= 1 && (O == 1 || O == 2));
  static constexpr int kH = O == 2 ? N * (N + 1) / 2 : 1;
  double v = 0;
  double g[N] = {};
  double h[kH] = {};
  Dual() = default;
  // Left unset: for results whose every element is written next.
  explicit Dual(NoInit) {}
};

// Packed index of Hessian element (i, j), 0-based, either order.
constexpr int hx(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Input variable number i (0-based) with value x.
template <int N, int O>
inline Dual<N, O> var(double x, int i) {
  Dual<N, O> r;
  r.v = x;
  r.g[i] = 1;
  return r;
}

// f(a) from f, f' and f'' at a.v.
template <int N, int O>
inline Dual<N, O> chain(const Dual<N, O>& a, double f0, double f1, double f2) {
  Dual<N, O> r{NoInit{}};
  r.v = f0;
  for (int i = 0; i < N; ++i) r.g[i] = f1 * a.g[i];
  if constexpr (O == 2) {
    int k = 0;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j, ++k) r.h[k] = f1 * a.h[k] + f2 * a.g[i] * a.g[j];
  }
  return r;
}

// f(a, b) from f and its derivatives in its own two variables (a Dual<2, O>).
template <int N, int O>
inline Dual<N, O> chain2(const Dual<N, O>& a, const Dual<N, O>& b, const Dual<2, O>& f) {
  Dual<N, O> r{NoInit{}};
  r.v = f.v;
  for (int i = 0; i < N; ++i) r.g[i] = f.g[0] * a.g[i] + f.g[1] * b.g[i];
  if constexpr (O == 2) {
    const double faa = f.h[0], fab = f.h[1], fbb = f.h[2];
    int k = 0;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j, ++k)
        r.h[k] = f.g[0] * a.h[k] + f.g[1] * b.h[k] + faa * a.g[i] * a.g[j] + fbb * b.g[i] * b.g[j] +
                 fab * (a.g[i] * b.g[j] + b.g[i] * a.g[j]);
  }
  return r;
}

template <int N, int O>
inline Dual<N, O> operator+(const Dual<N, O>& a, const Dual<N, O>& b) {
  Dual<N, O> r{NoInit{}};
  r.v = a.v + b.v;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] + b.g[i];
  if constexpr (O == 2)
    for (int k = 0; k < Dual<N, O>::kH; ++k) r.h[k] = a.h[k] + b.h[k];
  return r;
}

template <int N, int O>
inline Dual<N, O> operator-(const Dual<N, O>& a, const Dual<N, O>& b) {
  Dual<N, O> r{NoInit{}};
  r.v = a.v - b.v;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] - b.g[i];
  if constexpr (O == 2)
    for (int k = 0; k < Dual<N, O>::kH; ++k) r.h[k] = a.h[k] - b.h[k];
  return r;
}

template <int N, int O>
inline Dual<N, O> operator-(const Dual<N, O>& a) {
  Dual<N, O> r{NoInit{}};
  r.v = -a.v;
  for (int i = 0; i < N; ++i) r.g[i] = -a.g[i];
  if constexpr (O == 2)
    for (int k = 0; k < Dual<N, O>::kH; ++k) r.h[k] = -a.h[k];
  return r;
}

template <int N, int O>
inline Dual<N, O> operator*(const Dual<N, O>& a, const Dual<N, O>& b) {
  Dual<N, O> r{NoInit{}};
  r.v = a.v * b.v;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] * b.v + a.v * b.g[i];
  if constexpr (O == 2) {
    int k = 0;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j, ++k)
        r.h[k] = a.h[k] * b.v + a.v * b.h[k] + a.g[i] * b.g[j] + a.g[j] * b.g[i];
  }
  return r;
}

template <int N, int O>
inline Dual<N, O> operator*(const Dual<N, O>& a, double s) {
  Dual<N, O> r{NoInit{}};
  r.v = a.v * s;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] * s;
  if constexpr (O == 2)
    for (int k = 0; k < Dual<N, O>::kH; ++k) r.h[k] = a.h[k] * s;
  return r;
}

template <int N, int O>
inline Dual<N, O> operator*(double s, const Dual<N, O>& a) {
  return a * s;
}

template <int N, int O>
inline Dual<N, O> operator/(const Dual<N, O>& a, double s) {
  Dual<N, O> r{NoInit{}};
  r.v = a.v / s;
  for (int i = 0; i < N; ++i) r.g[i] = a.g[i] / s;
  if constexpr (O == 2)
    for (int k = 0; k < Dual<N, O>::kH; ++k) r.h[k] = a.h[k] / s;
  return r;
}

template <int N, int O>
inline Dual<N, O> operator+(const Dual<N, O>& a, double s) {
  Dual<N, O> r = a;
  r.v += s;
  return r;
}

template <int N, int O>
inline Dual<N, O> operator+(double s, const Dual<N, O>& a) {
  return a + s;
}

template <int N, int O>
inline Dual<N, O> operator-(const Dual<N, O>& a, double s) {
  Dual<N, O> r = a;
  r.v -= s;
  return r;
}

template <int N, int O>
inline Dual<N, O> operator-(double s, const Dual<N, O>& a) {
  Dual<N, O> r = -a;
  r.v += s;
  return r;
}

template <int N, int O>
inline Dual<N, O> inv(const Dual<N, O>& a) {
  const double f0 = 1 / a.v;
  return chain(a, f0, -f0 * f0, 2 * f0 * f0 * f0);
}

template <int N, int O>
inline Dual<N, O> operator/(const Dual<N, O>& a, const Dual<N, O>& b) {
  return a * inv(b);
}

template <int N, int O>
inline Dual<N, O> operator/(double s, const Dual<N, O>& a) {
  return inv(a) * s;
}

template <int N, int O>
inline Dual<N, O> sqrt(const Dual<N, O>& a) {
  const double f0 = std::sqrt(a.v);
  return chain(a, f0, 0.5 / f0, -0.25 / (f0 * a.v));
}

template <int N, int O>
inline Dual<N, O> exp(const Dual<N, O>& a) {
  const double f0 = std::exp(a.v);
  return chain(a, f0, f0, f0);
}

template <int N, int O>
inline Dual<N, O> log(const Dual<N, O>& a) {
  const double f1 = 1 / a.v;
  return chain(a, std::log(a.v), f1, -f1 * f1);
}

template <int N, int O>
inline Dual<N, O> log1p(const Dual<N, O>& a) {
  const double f1 = 1 / (1 + a.v);
  // log1p only where log(1 + a) would lose digits (it is several times slower).
  const double f0 = std::abs(a.v) < 0.25 ? std::log1p(a.v) : std::log(1 + a.v);
  return chain(a, f0, f1, -f1 * f1);
}

// a.v replaced by an exactly rounded value computed apart (the derivatives stay).
template <int N, int O>
inline Dual<N, O> revalue(Dual<N, O> a, double v) {
  a.v = v;
  return a;
}

template <int N, int O>
inline Dual<N, O> atan(const Dual<N, O>& a) {
  const double d = 1 / (1 + a.v * a.v);
  return chain(a, std::atan(a.v), d, -2 * a.v * d * d);
}

template <int N, int O>
inline Dual<N, O> sq(const Dual<N, O>& a) {
  return chain(a, a.v * a.v, 2 * a.v, 2.0);
}

}  // namespace xal::xcd
