// Shared fixtures of the derivative-integral tests: hand-made bases with
// moved copies of shells and atoms, and five-point differences.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "basis/basis.h"
#include "framework/shelltypes.h"
#include "tests/support/libint_ref.h"

namespace d1test {

using xaltest::Vec3;

// A shell table (12 integers a shell) and primitive table (13 reals a
// primitive) in the basis module's layout.
struct TBasis {
  std::vector<int> inx;
  std::vector<double> bas;
  int ncs = 0, ncf = 0, nprim = 0;

  // A shell of `type` on `atom` at R; coefs[g][p] the coefficient of
  // primitive p in contraction g (an sp shell: coefs[0] s, coefs[1] p).
  void add(int type, int atom, const Vec3& R, const std::vector<double>& exps,
           const std::vector<std::vector<double>>& coefs) {
    const int n = xal::shell_functions(type);
    const int ngc = type == xal::kShellSP ? 1 : int(coefs.size());
    for (std::size_t p = 0; p < exps.size(); ++p) {
      std::vector<double> row(13, 0.0);
      row[0] = exps[p];
      for (std::size_t g = 0; g < coefs.size(); ++g) row[1 + g] = coefs[g][p];
      row[10] = R[0];
      row[11] = R[1];
      row[12] = R[2];
      bas.insert(bas.end(), row.begin(), row.end());
    }
    const int np = int(exps.size());
    const int w[12] = {nprim, atom, n, ngc - 1, nprim + np, 0, 0, 0, 0, ncf + ngc * n, ncf, type};
    inx.insert(inx.end(), w, w + 12);
    nprim += np;
    ncf += ngc * n;
    ++ncs;
  }
  // Normalises every contraction (basnorm; reads "acc").
  void normalise() { xal::basnorm(ncs, inx.data(), bas.data()); }
  int word(int s, int w) const { return inx[std::size_t(12 * (s - 1) + w - 1)]; }
  // Centre of the first primitive of shell s.
  Vec3 centre(int s) const {
    const double* r = &bas[std::size_t(13 * word(s, 1))];
    return {r[10], r[11], r[12]};
  }
};

// f(a, b, ga, gb) for every contraction of every shell a with every
// contraction of every shell b (a = 0: every a, else only that one).
template <class F>
void for_blocks(const TBasis& bs, int only_a, F f) {
  for (int a = 1; a <= bs.ncs; ++a) {
    if (only_a != 0 && a != only_a) continue;
    for (int b = 1; b <= bs.ncs; ++b)
      for (int ga = 0; ga <= bs.word(a, 4); ++ga)
        for (int gb = 0; gb <= bs.word(b, 4); ++gb) f(a, b, ga, gb);
  }
}

// Shell s of b alone, its centre moved by h in direction d (0..2).
inline TBasis one_shell(const TBasis& b, int s, int d, double h) {
  TBasis o;
  const int first = b.word(s, 1), last = b.word(s, 5), np = last - first;
  o.bas.assign(b.bas.begin() + 13 * first, b.bas.begin() + 13 * last);
  for (int p = 0; p < np; ++p) o.bas[std::size_t(13 * p + 10 + d)] += h;
  o.inx.assign(b.inx.begin() + 12 * (s - 1), b.inx.begin() + 12 * s);
  const int nf = (b.word(s, 4) + 1) * b.word(s, 3);
  o.inx[0] = 0;
  o.inx[4] = np;
  o.inx[9] = nf;
  o.inx[10] = 0;
  o.ncs = 1;
  o.ncf = nf;
  o.nprim = np;
  return o;
}

// A copy of b with every shell of `atom` moved by h in direction d.
inline TBasis moved_atom(const TBasis& b, int atom, int d, double h) {
  TBasis o = b;
  for (int s = 1; s <= b.ncs; ++s)
    if (b.word(s, 2) == atom)
      for (int p = b.word(s, 1); p < b.word(s, 5); ++p) o.bas[std::size_t(13 * p + 10 + d)] += h;
  return o;
}

// (f(-2h) - 8 f(-h) + 8 f(h) - f(2h)) / (12 h), element by element.
inline std::vector<double> five_point(const std::function<std::vector<double>(double)>& f,
                                      double h) {
  const auto m2 = f(-2 * h), m1 = f(-h), p1 = f(h), p2 = f(2 * h);
  std::vector<double> d(m1.size());
  for (std::size_t i = 0; i < d.size(); ++i)
    d[i] = (m2[i] - 8.0 * m1[i] + 8.0 * p1[i] - p2[i]) / (12.0 * h);
  return d;
}

// The five-point difference at h with its own error estimate: |d(h) -
// d(2h)|, which holds the rounding of the reference integrals over h (for
// diffuse h shells libint2's potentials give 1e-8 of the block maximum) and
// fifteen times the truncation error.
struct Fd {
  std::vector<double> d, err;
};
inline Fd five_point_err(const std::function<std::vector<double>(double)>& f, double h) {
  const auto m4 = f(-4 * h), m2 = f(-2 * h), m1 = f(-h), p1 = f(h), p2 = f(2 * h), p4 = f(4 * h);
  Fd r{std::vector<double>(m1.size()), std::vector<double>(m1.size())};
  for (std::size_t i = 0; i < m1.size(); ++i) {
    r.d[i] = (m2[i] - 8.0 * m1[i] + 8.0 * p1[i] - p2[i]) / (12.0 * h);
    const double d2 = (m4[i] - 8.0 * m2[i] + 8.0 * p2[i] - p4[i]) / (24.0 * h);
    r.err[i] = std::abs(r.d[i] - d2);
  }
  return r;
}

// One shell of every type 1..12 but i (libint2 stops at h), two primitives
// each, on three centres; then an s and a p shell of two contractions.
inline TBasis every_type() {
  TBasis b;
  const Vec3 R[3] = {{0.1, -0.2, 0.3}, {1.0, 0.4, -0.8}, {-0.7, 1.1, 0.5}};
  int k = 0;
  for (int t = 1; t <= 12; ++t) {
    if (t == 10) continue;
    const int at = k % 3;
    if (t == xal::kShellSP)
      b.add(t, at + 1, R[at], {1.1 + 0.15 * t, 0.33}, {{0.6, 0.5}, {0.3, 0.8}});
    else
      b.add(t, at + 1, R[at], {1.1 + 0.15 * t, 0.33}, {{0.6, 0.5}});
    ++k;
  }
  b.add(1, 2, R[1], {4.0, 0.9, 0.2}, {{0.3, 0.6, 0.2}, {-0.4, 0.2, 0.9}});
  b.add(2, 3, R[2], {2.2, 0.45}, {{0.5, 0.6}, {-0.7, 1.0}});
  b.normalise();
  return b;
}

// Water in 6-31G* as tables: the tight O 1s (exponent 5484.67) and sp
// shells, Cartesian d; the same with spherical d.
constexpr Vec3 kWaterO{0.0, 0.0, 0.2217}, kWaterH1{1.4309, 0.0, -0.8867}, kWaterH2{-1.4309, 0.0, -0.8867};
inline TBasis water_631gs(int dtype) {
  TBasis b;
  const Vec3 O = kWaterO, H1 = kWaterH1, H2 = kWaterH2;
  b.add(1, 1, O, {5484.67166, 825.234946, 188.046958, 52.9645, 16.8975704, 5.79963534},
        {{0.00183107443, 0.0139501722, 0.0684450781, 0.232714336, 0.470192898, 0.358520853}});
  b.add(3, 1, O, {15.5396162, 3.59993359, 1.01376175},
        {{-0.110777550, -0.148026263, 1.13076702}, {0.0708742682, 0.339752839, 0.727158577}});
  b.add(3, 1, O, {0.270005823}, {{1.0}, {1.0}});
  b.add(dtype, 1, O, {0.8}, {{1.0}});
  for (int h = 0; h < 2; ++h) {
    const Vec3& R = h == 0 ? H1 : H2;
    b.add(1, 2 + h, R, {18.7311370, 2.82539437, 0.640121692},
          {{0.0334946043, 0.234726953, 0.813757326}});
    b.add(1, 2 + h, R, {0.161277759}, {{1.0}});
  }
  b.normalise();
  return b;
}

// The nuclei of water_631gs as point charges.
inline std::vector<xaltest::RefCharge> water_nuclei() { return {{8.0, kWaterO}, {1.0, kWaterH1}, {1.0, kWaterH2}}; }

constexpr double kStep = 1e-5;  // bohr

// Worst |got - want| over a block against a five-point reference `want`,
// with the largest |want| (big) and the largest error estimate of the
// reference (err). A block passes at tol big + 4 err + kFloor; kFloor is
// the rounding of the difference over the O(1) values inside the reference
// where its result vanishes by symmetry (measured up to 5e-11).
constexpr double kFloor = 1e-10;
// The reports give the worst deviation relative to the block maximum over
// the blocks whose largest derivative exceeds kClean.
constexpr double kClean = 0.1;
struct BlockDiff {
  double rel = 0.0, big = 0.0, abs = 0.0, err = 0.0;
  bool ok(double tol) const { return abs <= tol * big + 4.0 * err + kFloor; }
};
inline BlockDiff block_diff(const std::vector<double>& got, const std::vector<double>& want,
                            const std::vector<double>& err = {}) {
  BlockDiff r;
  for (std::size_t i = 0; i < want.size(); ++i) {
    r.big = std::max(r.big, std::abs(want[i]));
    r.abs = std::max(r.abs, std::abs(got[i] - want[i]));
  }
  for (double v : err) r.err = std::max(r.err, v);
  r.rel = r.big > 0 ? r.abs / r.big : r.abs;
  return r;
}

// Nuclei (charge, x, y, z, 0) of the three atoms of a water basis (each
// atom's first shell centre) and, with `dummy`, a charged dummy.
inline std::vector<double> nuclei(const TBasis& b, bool dummy) {
  std::vector<double> x;
  const double z[3] = {8.0, 1.0, 1.0};
  for (int a = 1; a <= 3; ++a)
    for (int s = 1; s <= b.ncs; ++s)
      if (b.word(s, 2) == a) {
        const auto c = b.centre(s);
        x.insert(x.end(), {z[a - 1], c[0], c[1], c[2], 0.0});
        break;
      }
  if (dummy) x.insert(x.end(), {0.5, 0.7, -1.1, 1.3, 0.0});
  return x;
}

}  // namespace d1test
