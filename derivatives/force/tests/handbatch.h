// Hand-made derivative batches over a small made-up basis, for the
// contraction tests: shells s (function 1) and p (2-4) on atom 1, p (5-7)
// on atom 2, s (8) and p (9-11) on atom 3.
#pragma once
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace handbatch {

constexpr int kNcf = 11;
constexpr int kNtri = kNcf * (kNcf + 1) / 2;
constexpr int kAtoms = 3;
// Atom of functions 1..11.
inline const std::vector<int> kCenter{1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};

// tritab: entry n = n(n-1)/2.
inline std::vector<int> tritab() {
  std::vector<int> t(kNcf);
  for (int n = 1; n <= kNcf; ++n) t[std::size_t(n - 1)] = n * (n - 1) / 2;
  return t;
}

// A batch of ncomp components, quartets x parts of the given offsets (one
// group of four per (quartet, part), part fastest), the four shell sizes
// and a stride nint above their product: the gap holds NaN.
struct Batch {
  int ncomp, nq, npart, nint;
  int sizes[4];
  std::vector<int> lab1;
  std::vector<double> g;
  double& at(int c, int q, int t, int p) {
    return g[std::size_t(c + ncomp * (q + nq * (t + nint * p)))];
  }
  double at(int c, int q, int t, int p) const {
    return g[std::size_t(c + ncomp * (q + nq * (t + nint * p)))];
  }
  int quads() const { return sizes[0] * sizes[1] * sizes[2] * sizes[3]; }
};

inline Batch make_batch(int ncomp, int nq, int npart, const int (&sizes)[4],
                        const std::vector<int>& offsets, unsigned seed) {
  Batch b{ncomp, nq, npart, 0, {sizes[0], sizes[1], sizes[2], sizes[3]}, offsets, {}};
  b.nint = b.quads() + 3;
  b.g.assign(std::size_t(ncomp) * nq * b.nint * npart, std::numeric_limits<double>::quiet_NaN());
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int p = 0; p < npart; ++p)
    for (int t = 0; t < b.quads(); ++t)
      for (int q = 0; q < nq; ++q)
        for (int c = 0; c < ncomp; ++c) b.at(c, q, t, p) = u(rng);
  return b;
}

// A symmetric matrix as a square (row-major) and as a packed triangle.
struct Dens {
  std::vector<double> sq, packed;
  double operator()(int i, int j) const { return sq[std::size_t((i - 1) * kNcf + j - 1)]; }
};

inline Dens make_dens(unsigned seed, double scale = 1.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dens d{std::vector<double>(kNcf * kNcf), std::vector<double>(kNtri)};
  for (int i = 1; i <= kNcf; ++i)
    for (int j = 1; j <= i; ++j) {
      const double v = scale * u(rng);
      d.sq[std::size_t((i - 1) * kNcf + j - 1)] = d.sq[std::size_t((j - 1) * kNcf + i - 1)] = v;
      d.packed[std::size_t(i * (i - 1) / 2 + j - 1)] = v;
    }
  return d;
}

inline Dens halve(const Dens& d) {
  Dens h = d;
  for (double& v : h.sq) v *= 0.5;
  for (double& v : h.packed) v *= 0.5;
  return h;
}

// Calls fn(q, p, i, j, k, l, t) for every quadruple of the batch
// (functions 1-based, t the quadruple within the part).
template <class Fn>
void each_quad(const Batch& b, Fn fn) {
  for (int q = 0; q < b.nq; ++q)
    for (int p = 0; p < b.npart; ++p) {
      const int* o = &b.lab1[std::size_t(4 * (p + b.npart * q))];
      int t = 0;
      for (int i = o[0] + 1; i <= o[0] + b.sizes[0]; ++i)
        for (int j = o[1] + 1; j <= o[1] + b.sizes[1]; ++j)
          for (int k = o[2] + 1; k <= o[2] + b.sizes[2]; ++k)
            for (int l = o[3] + 1; l <= o[3] + b.sizes[3]; ++l, ++t) fn(q, p, i, j, k, l, t);
    }
}

inline double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

}  // namespace handbatch
