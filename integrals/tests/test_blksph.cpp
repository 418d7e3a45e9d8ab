// Cartesian-to-spherical transformation of integral batches.
//  Blksph.Rule           every kernel (d, f, g, h at index 1..4) read off
//                        on unit batches: rows harmonic, the stated norms
//                        and overlaps under the common Cartesian norm
//  Blksph.SphericalD     spherical d against libint2's pure d after
//                        reordering (libint2 normalises as xx: 1/sqrt 3)
//  Blksph.Tables         d, f, g and h classes, a Cartesian index among
//                        them, against the tables written out here applied
//                        to libint2 Cartesian integrals (a first-index d
//                        with one and with two more spherical indices; one
//                        quartet's short runs); leftovers, sizes
//  Blksph.Scratch        the largest pass and the stop for a short scratch
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "framework/pool.h"
#include "integrals/engine/blksph.h"
#include "tests/support/libint_ref.h"
#include "tests/support/sphref.h"
#include "tests/support/xaltest.h"

namespace {

class Blksph : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(2000000);
  }
};

using xaltest::cart_order;
using xaltest::Fn;
using xaltest::Pow;
using xaltest::Term;
using xaltest::ncart;
using xaltest::nfun;
using xaltest::sph;
using xaltest::sph_l;
using xaltest::sph_rows;
using xaltest::sph_table;

double dfact(int n) { return n <= 0 ? 1.0 : n * dfact(n - 2); }
double cart_overlap(const Pow& a, const Pow& b) {
  double r = 1;
  for (int u = 0; u < 3; ++u) {
    const int s = a[size_t(u)] + b[size_t(u)];
    if (s % 2) return 0.0;
    r *= dfact(s - 1);
  }
  return r;
}

// blksph on a batch in the pool; returns the leading words.
std::vector<double> run(int nq, const std::array<int, 4>& type, const std::vector<double>& in,
                        size_t keep) {
  int ib = 0, is = 0;
  const int n = int(in.size());
  xal::getmem(n, ib);
  xal::getmem(n, is);
  std::copy(in.begin(), in.end(), xal::bl(ib));
  int nc[4], nf[4];
  for (int k = 0; k < 4; ++k) nc[k] = ncart(sph_l(type[size_t(k)])), nf[k] = nfun(type[size_t(k)]);
  xal::blksph(nq, ib, is, type[0], type[1], type[2], type[3], nf[0], nf[1], nf[2], 999, nc[0],
              nc[1], nc[2], nc[3]);
  std::vector<double> out(xal::bl(ib), xal::bl(ib) + keep);
  xal::relmem(2);
  return out;
}

TEST_F(Blksph, Rule) {
  for (int type : {4, 6, 11, 12}) {
    const int l = sph_l(type), nc = ncart(l), ns = 2 * l + 1;
    const std::vector<Pow> ord = cart_order(l);
    for (int index = 0; index < 4; ++index) {
      SCOPED_TRACE("type " + std::to_string(type) + " index " + std::to_string(index + 1));
      std::array<int, 4> t = {1, 2, 1, 1};  // a p shell beside it
      t[size_t(index)] = type;
      const int nq = 2;
      int sz[4], fz[4];
      for (int k = 0; k < 4; ++k) sz[k] = ncart(sph_l(t[size_t(k)])), fz[k] = nfun(t[size_t(k)]);
      const int total = nq * sz[0] * sz[1] * sz[2] * sz[3];
      // Read the kernel's matrix off unit inputs at row 1 and the p position 2.
      std::vector<std::vector<double>> M(size_t(ns), std::vector<double>(size_t(nc), 0.0));
      for (int c = 0; c < nc; ++c) {
        std::vector<double> in(size_t(total), 0.0);
        int idx[4] = {0, 1, 0, 0};
        if (index == 1) idx[1] = 0, idx[0] = 0;
        idx[index] = c;
        auto off = [&](const int* x, const int* s) {
          return 1 + nq * (x[3] + s[3] * (x[2] + s[2] * (x[1] + s[1] * x[0])));
        };
        in[size_t(off(idx, sz))] = 1.0;
        const std::vector<double> out = run(nq, t, in, size_t(nq * fz[0] * fz[1] * fz[2] * fz[3]));
        for (int k = 0; k < ns; ++k) {
          int o[4] = {idx[0], idx[1], idx[2], idx[3]};
          o[index] = k;
          M[size_t(k)][size_t(c)] = out[size_t(off(o, fz))];
        }
      }
      // Harmonic: the Laplacian of every row vanishes.
      for (int k = 0; k < ns; ++k) {
        std::map<Pow, double> lap;
        for (int c = 0; c < nc; ++c)
          for (int u = 0; u < 3; ++u) {
            Pow p = ord[size_t(c)];
            const int e = p[size_t(u)];
            if (e < 2) continue;
            p[size_t(u)] -= 2;
            lap[p] += e * (e - 1) * M[size_t(k)][size_t(c)];
          }
        for (const auto& [p, v] : lap) EXPECT_NEAR(v, 0.0, 1e-12) << "row " << k;
      }
      // Norms and overlaps.
      const double G = type == 4 ? 1 : type == 6 ? 40 : type == 11 ? 256 : 1024;
      auto S = [&](int i, int j) {
        double s = 0;
        for (int a = 0; a < nc; ++a)
          for (int b = 0; b < nc; ++b)
            s += M[size_t(i)][size_t(a)] * M[size_t(j)][size_t(b)] * cart_overlap(ord[size_t(a)], ord[size_t(b)]);
        return s;
      };
      auto want = [&](int i, int j) -> double {
        if (i == j) return G;
        if (i > j) std::swap(i, j);
        const int p = i * 100 + j;  // 0-based rows
        switch (type) {
          case 6: return (p == 5 || p == 103 || p == 204) ? -G / 4 : 0.0;
          case 11:
            if (p == 1 || p == 2 || p == 102) return G / 8;
            return (p == 304 || p == 506 || p == 708) ? 3 * G / 4 : 0.0;
          case 12:
            if (p == 1 || p == 203 || p == 405) return 64.0;
            if (p == 8 || p == 108 || p == 207 || p == 307 || p == 406 || p == 506)
              return 1024 * std::sqrt(5.0 / 128);
            return 0.0;
          default: return 0.0;
        }
      };
      for (int i = 0; i < ns; ++i)
        for (int j = 0; j < ns; ++j) EXPECT_NEAR(S(i, j), want(i, j), 1e-10 * G) << i << " " << j;
    }
  }
}

xaltest::RefShell rshell(int l, int site, bool pure = false) {
  xaltest::RefShell s;
  s.l = l;
  s.exps = {1.1 + 0.1 * site, 0.37};
  s.coefs = {0.7, 0.4};
  s.c = {0.3 * std::cos(double(site)), -0.4 + 0.25 * site, 0.15 * site};
  s.pure = pure;
  return s;
}

// Cartesian libint2 batch of nq quartets at shifted geometries, layout
// row fastest, index 4 next.
std::vector<double> cart_batch(int nq, const std::array<int, 4>& type) {
  std::vector<std::vector<double>> rows;
  for (int q = 0; q < nq; ++q)
    rows.push_back(xaltest::ref_eri(rshell(sph_l(type[0]), 0 + q), rshell(sph_l(type[1]), 1),
                                    rshell(sph_l(type[2]), 2 + 2 * q), rshell(sph_l(type[3]), 3)));
  std::vector<double> b(rows[0].size() * size_t(nq));
  for (size_t x = 0; x < rows[0].size(); ++x)
    for (int q = 0; q < nq; ++q) b[size_t(q) + size_t(nq) * x] = rows[size_t(q)][x];
  return b;
}

TEST_F(Blksph, SphericalD) {
  const std::array<int, 4> type = {4, 1, 4, 2};
  const int nq = 1;
  const std::vector<double> in = cart_batch(nq, type);
  const std::vector<double> got = run(nq, type, in, 5 * 1 * 5 * 3);
  const std::vector<double> lib =
      xaltest::ref_eri(rshell(2, 0, true), rshell(0, 1), rshell(2, 2, true), rshell(1, 3));
  // Program d order z2, x2-y2, xy, xz, yz; libint2 m = -2..2: xy, yz, z2, xz, x2-y2.
  const int map[5] = {2, 4, 0, 3, 1};
  double big = 0, err = 0;
  for (int a = 0; a < 5; ++a)
    for (int c = 0; c < 5; ++c)
      for (int d = 0; d < 3; ++d) {
        const double w = lib[size_t((map[a] * 5 + map[c]) * 3 + d)] / 3.0;
        err = std::max(err, std::abs(got[size_t((a * 5 + c) * 3 + d)] - w));
        big = std::max(big, std::abs(w));
      }
  EXPECT_GT(big, 0.0);
  EXPECT_LE(err, 1e-13 * big);
}

TEST_F(Blksph, Tables) {
  // Types and quartets (one quartet: the short runs of 1, 3, 5, 6, 10 and 18).
  const std::vector<std::pair<std::array<int, 4>, int>> cases = {
      {{4, 6, 11, 12}, 2}, {{11, 5, 4, 6}, 2}, {{1, 2, 1, 12}, 2}, {{12, 12, 12, 12}, 1},
      {{12, 9, 2, 4}, 2},  {{6, 6, 4, 1}, 2},  {{4, 1, 4, 2}, 1},  {{4, 4, 2, 1}, 1},
      {{4, 2, 4, 4}, 1},   {{6, 1, 4, 4}, 1},  {{11, 1, 6, 1}, 1}, {{4, 1, 4, 2}, 3},
      {{6, 1, 4, 2}, 1}};
  for (const auto& [type, nq] : cases) {
    SCOPED_TRACE(std::to_string(type[0]) + " " + std::to_string(type[1]) + " " +
                 std::to_string(type[2]) + " " + std::to_string(type[3]) + " nq " +
                 std::to_string(nq));
    const std::vector<double> in = cart_batch(nq, type);
    int nc[4], nf[4];
    std::vector<std::vector<double>> M[4];
    for (int k = 0; k < 4; ++k) {
      nc[k] = ncart(sph_l(type[size_t(k)]));
      nf[k] = nfun(type[size_t(k)]);
      M[k] = sph_rows(type[size_t(k)]);
    }
    const size_t nout = size_t(nq) * nf[0] * nf[1] * nf[2] * nf[3];
    const std::vector<double> got = run(nq, type, in, in.size());
    double big = 0, err = 0;
    for (int a = 0; a < nf[0]; ++a)
      for (int b = 0; b < nf[1]; ++b)
        for (int c = 0; c < nf[2]; ++c)
          for (int d = 0; d < nf[3]; ++d)
            for (int q = 0; q < nq; ++q) {
              double w = 0;
              for (int i = 0; i < nc[0]; ++i) {
                const double ti = M[0][size_t(a)][size_t(i)];
                if (ti == 0) continue;
                for (int j = 0; j < nc[1]; ++j) {
                  const double tj = M[1][size_t(b)][size_t(j)];
                  if (tj == 0) continue;
                  for (int k = 0; k < nc[2]; ++k) {
                    const double tk = M[2][size_t(c)][size_t(k)];
                    if (tk == 0) continue;
                    for (int l = 0; l < nc[3]; ++l) {
                      const double tl = M[3][size_t(d)][size_t(l)];
                      if (tl == 0) continue;
                      w += ti * tj * tk * tl *
                           in[size_t(q) + size_t(nq) * size_t(l + nc[3] * (k + nc[2] * (j + nc[1] * i)))];
                    }
                  }
                }
              }
              const size_t o = size_t(q) + size_t(nq) * size_t(d + nf[3] * (c + nf[2] * (b + nf[1] * a)));
              err = std::max(err, std::abs(got[o] - w));
              big = std::max(big, std::abs(w));
            }
    EXPECT_GT(big, 0.0);
    EXPECT_LE(err, 1e-13 * big);
    if (type == std::array<int, 4>{1, 2, 1, 12}) {
      // One pass; the words past the result are leftovers, not cleared.
      EXPECT_EQ(nout, size_t(nq) * 3 * 11);
    }
  }
}

TEST_F(Blksph, Edges) {
  // First-index d, one row, one right element: column 6 keeps yz.
  const std::vector<double> in = {1.5, 2.5, 4.0, 7.0, 11.0, 13.0};
  const std::vector<double> got = run(1, {4, 1, 1, 1}, in, 6);
  EXPECT_NEAR(got[0], (2 * 4.0 - 1.5 - 2.5) * 0.288675134594813, 1e-15);
  EXPECT_DOUBLE_EQ(got[1], 0.5 * (1.5 - 2.5));
  EXPECT_EQ(got[2], 7.0);
  EXPECT_EQ(got[3], 11.0);
  EXPECT_EQ(got[4], 13.0);
  EXPECT_EQ(got[5], 13.0);
  // h index 1: words 12..21 keep their values; a unit xxxyz gives cc, cd.
  std::vector<double> h(21, 0.0);
  h[4] = 1.0;
  const std::vector<double> gh = run(1, {12, 1, 1, 1}, h, 21);
  for (int k = 0; k < 11; ++k)
    EXPECT_EQ(gh[size_t(k)], k == 9 ? 9.23760430703401 : k == 10 ? 5.333333333333333 : 0.0);
  for (int k = 0; k < 21; ++k) h[size_t(k)] = 100.0 + k;
  const std::vector<double> gl = run(1, {12, 1, 1, 1}, h, 21);
  for (int k = 11; k < 21; ++k) EXPECT_EQ(gl[size_t(k)], 100.0 + k);
  // No spherical index, nq = 0: unchanged.
  const std::vector<double> p = {1, 2, 3};
  EXPECT_EQ(run(1, {2, 1, 1, 1}, p, 3), p);
  EXPECT_EQ(run(0, {4, 1, 1, 1}, in, 6), in);
}

TEST_F(Blksph, Scratch) {
  // The largest pass of an all-spherical (gg|gf): index 1 at 9*15*15*10;
  // with a Cartesian first index, index 2 at 15*9*15*10.
  const int type[4] = {11, 11, 11, 6}, nc[4] = {15, 15, 15, 10};
  EXPECT_EQ(xal::sphscratch(1, type, nc), 9L * 15 * 15 * 10);
  const int tg[4] = {8, 11, 11, 6};
  EXPECT_EQ(xal::sphscratch(1, tg, nc), 15L * 9 * 15 * 10);
  const int td[4] = {4, 1, 1, 1}, ncd[4] = {6, 1, 1, 1};
  EXPECT_EQ(xal::sphscratch(3, td, ncd), 3L * 2);
  const int tc[4] = {5, 1, 2, 9}, ncc[4] = {6, 1, 3, 21};
  EXPECT_EQ(xal::sphscratch(2, tc, ncc), 0);
  // A scratch reaching past the end of the pool stops.
  const int words = xal::pool_words();
  int ib = 0;
  xal::getmem(15 * 15 * 15 * 10, ib);
  const auto t = xaltest::expect_termination([&] {
    xal::blksph(1, ib, words - 100, 11, 11, 11, 6, 9, 9, 9, 7, 15, 15, 15, 10);
  });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("spherical scratch too small"), std::string::npos);
}

}  // namespace
