/*
 * Adds the electron-nuclear attraction part of the second derivatives to the Hessian, one
 * attracting centre at a time. For each shell pair the primitive blocks are built from
 * one-dimensional factor tables, contracted, and summed with the density into 3 x 3 blocks for the
 * two basis function centres. Derivatives by the attracting centre are never integrated: they
 * follow from translational invariance. Scratch space is made once per centre and reused for its
 * shell pairs.
 */
#include "derivatives/hessian/vnehess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "derivatives/force/d1shell.h"
#include "derivatives/hessian/pairloop.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/onel/onepair.h"

namespace xal {

namespace {

constexpr int kPairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
constexpr int kBlock = 9 * kMaxCartComp * kMaxCartComp;

// Kinds per direction of second derivative c of block which (0 AA, 1 BB:
// the six pairs; 2 AB: 3 a + b).
void kinds(int which, int c, int k[3]) {
  // A direction that is not differentiated keeps kind 0, the plain value. For AB, c = 5 splits
  // into a = 1, b = 2 and gives kinds 0, 1, 2: the value in x, d/dA in y and d/dB in z. With c = 4
  // both derivatives fall on y, which takes the mixed kind 4.
  k[0] = k[1] = k[2] = 0;
  if (which == 2) {
    const int a = c / 3, b = c % 3;
    if (a == b)
      k[a] = 4;
    else
      k[a] = 1, k[b] = 2;
    return;
  }
  const int a = kPairs[c][0], b = kPairs[c][1];
  if (a == b)
    k[a] = which == 0 ? 3 : 5;
  else
    k[a] = k[b] = which == 0 ? 1 : 2;
}

}  // namespace

// Two derivatives raise the polynomial degree by two, hence the + 2: an s s pair needs 2 roots,
// and la = lb = 6, the largest fcaxyzh accepts, needs 8, which is kFcaRoots.
int vne2_roots(int codeA, int codeB) { return (angl(codeA) + angl(codeB) + 2) / 2 + 1; }

void fcaxyzh(const RysCom& roots, int codeA, int codeB, double pref, double p, const double* P,
             const double* A, const double* B, const double* C, double a, double b,
             FcaTables& out) {
  const int la = angl(codeA), lb = angl(codeB);
  if (la + 1 > kFcaPow || lb + 1 > kFcaPow)
    fatalerr(1, "fcaxyzh", "second derivatives for j,k,. functions are not implemented", la + 1,
             lb + 1);
  const int nr = roots.NROOTS;
  if (nr > kFcaRoots) fatalerr(1, "fcaxyzh", "too many Rys roots, n=", nr, kFcaRoots);
  const double F = 2.0 * std::sqrt(p / M_PI) * pref;
  // The order of the largest Hermite rule needed. The integrand has degree at most la + lb + 2 and
  // an M-point rule is exact through 2M - 1, so for la = lb = 1 three points cover degree 4.
  const int N = (la + lb + 4) / 2;
  const double* hn = ghnodes(1);
  const double* hw = ghweights(1);
  constexpr int kNodes = 45, kP = kFcaPow + 2;
  double pa[kNodes][kP], pb[kNodes][kP];  // W (x - A)^m and (x - B)^m
  for (int r = 0; r < nr; ++r) {
    // At each root the pair Gaussian of exponent p at P merges with one of exponent u at C, giving
    // exponent q and centre xu; s scales the Hermite nodes to that width.
    const double u = p * roots.U[r], q = p + u, s = 1.0 / std::sqrt(q);
    for (int d = 0; d < 3; ++d) {
      const double xu = (p * P[d] + u * C[d]) / q;
      // Powers are tabulated at the nodes of all rules from 1 to N points, stored one after
      // another, so every i, j below can pick its own rule without recomputing them.
      for (int k = 0; k < N * (N + 1) / 2; ++k) {
        const double x = xu + hn[k] * s;
        // The quadrature weight goes into the A powers alone, so that each product of an A and a B
        // factor contains it once.
        pa[k][0] = hw[k];
        pb[k][0] = 1.0;
        for (int m = 1; m <= la + 2; ++m) pa[k][m] = pa[k][m - 1] * (x - A[d]);
        for (int m = 1; m <= lb + 2; ++m) pb[k][m] = pb[k][m - 1] * (x - B[d]);
      }
      const double f = d == 2 ? roots.W[r] * F : 1.0;
      for (int i = 0; i <= la; ++i)
        for (int j = 0; j <= lb; ++j) {
          // The smallest rule exact for these powers; rule M starts after the 1 + 2 + ... + (M -
          // 1) nodes of the smaller ones, so M = 3 uses entries 3 to 5.
          const int M = (i + j + 4) / 2, k0 = M * (M - 1) / 2;
          double sum[6] = {};
          for (int k = k0; k < k0 + M; ++k) {
            const double* x = pa[k];
            const double* y = pb[k];
            const double a0 = x[i], b0 = y[j];
            // Differentiating (x - A)^i exp(-a (x - A)^2) by A raises the power with factor 2a and
            // lowers it with factor -i. The exponential itself is already in the quadrature, and
            // the guards keep the index from going below zero.
            const double a1 = 2.0 * a * x[i + 1] - (i > 0 ? i * x[i - 1] : 0.0);
            const double b1 = 2.0 * b * y[j + 1] - (j > 0 ? j * y[j - 1] : 0.0);
            // The same rule applied twice: for i = 1 it gives 4a^2 (x - A)^3 - 6a (x - A).
            const double a2 = 2.0 * a * (2.0 * a * x[i + 2] - (2 * i + 1) * x[i]) +
                              (i > 1 ? i * (i - 1) * x[i - 2] : 0.0);
            const double b2 = 2.0 * b * (2.0 * b * y[j + 2] - (2 * j + 1) * y[j]) +
                              (j > 1 ? j * (j - 1) * y[j - 2] : 0.0);
            sum[0] += a0 * b0;
            sum[1] += a1 * b0;
            sum[2] += a0 * b1;
            sum[3] += a2 * b0;
            sum[4] += a1 * b1;
            sum[5] += a0 * b2;
          }
          for (int kk = 0; kk < 6; ++kk) out.t[d][kk][FcaTables::idx(r, i, j)] = f * sum[kk];
        }
    }
  }
}

double Vne2Prod(const FcaTables& t, const int k[3], int nr, const std::array<int, 3>& pa,
                const std::array<int, 3>& pb) {
  double v = 0.0;
  for (int r = 0; r < nr; ++r)
    v += t.t[0][k[0]][FcaTables::idx(r, pa[0], pb[0])] *
         t.t[1][k[1]][FcaTables::idx(r, pa[1], pb[1])] *
         t.t[2][k[2]][FcaTables::idx(r, pa[2], pb[2])];
  return v;
}

void Vne2Prim(int codeA, int codeB, double a, double b, double pref, const double* A,
              const double* B, const double* C, FcaTables& tab, double* AA, double* AB,
              double* BB) {
  const double p = a + b;
  double P[3], X = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (a * A[d] + b * B[d]) / p;
    X += (P[d] - C[d]) * (P[d] - C[d]);
  }
  RysCom roots;
  const int nr = vne2_roots(codeA, codeB);
  rysroots(roots, p * X, nr);
  fcaxyzh(roots, codeA, codeB, pref, p, P, A, B, C, a, b, tab);
  const std::array<int, 3>*pa = comppow(codeA), *pb = comppow(codeB);
  const int ca = ncomp(codeA), cb = ncomp(codeB), blk = ca * cb;
  // The order here is the block code that kinds expects (0 AA, 1 BB, 2 AB), not the order of the
  // parameters.
  double* out[3] = {AA, BB, AB};
  for (int w = 0; w < 3; ++w)
    for (int c = 0; c < (w == 2 ? 9 : 6); ++c) {
      int k[3];
      kinds(w, c, k);
      for (int i = 0; i < ca; ++i)
        for (int j = 0; j < cb; ++j) out[w][c * blk + i * cb + j] = Vne2Prod(tab, k, nr, pa[i], pb[j]);
    }
}

// The blocks have room for nine components of the largest Cartesian shell pair, so one work object
// serves every pair without resizing.
Vne2Work::Vne2Work() : tab{}, paa(kBlock), pab(kBlock), pbb(kBlock) {}

void Vne2Pair(int s, int t, int g, int h, const double* basdat, const int* inx, const double* C,
              double Z, double* AA, double* AB, double* BB) {
  const auto w = std::make_unique<Vne2Work>();
  Vne2Pair(s, t, g, h, basdat, inx, C, Z, AA, AB, BB, *w);
}

void Vne2Pair(int s, int t, int g, int h, const double* basdat, const int* inx, const double* C,
              double Z, double* AA, double* AB, double* BB, Vne2Work& work) {
  const D1Shell sa = d1shell(inx, s, "Vne2Pair"), sb = d1shell(inx, t, "Vne2Pair");
  const int blk = sa.c * sb.c;
  double* out[3] = {AA, BB, AB};
  // The primitive contributions are added up, so the outputs start from zero; a pair whose
  // primitives are all screened out returns zero blocks.
  for (int w = 0; w < 3; ++w) std::fill_n(out[w], (w == 2 ? 9 : 6) * blk, 0.0);
  FcaTables* const tab = &work.tab;
  std::vector<double>&paa = work.paa, &pab = work.pab, &pbb = work.pbb;
  const double thr1 = FORCOPT.thr1, az = std::abs(Z);
  double ka[kMaxCartComp], kb[kMaxCartComp];
  for (int x = sa.first; x < sa.last; ++x) {
    const double* rp = basdat + 13 * x;
    d1coefs(rp, sa, g, ka);
    for (int y = sb.first; y < sb.last; ++y) {
      const double* rq = basdat + 13 * y;
      const double a = rp[0], b = rq[0];
      const double pref = d1pref(a, b, rp + 10, rq + 10);
      // The square root of the larger exponent allows for the growth that differentiation brings.
      // The test comes before the roots and tables, the costly part of a primitive pair.
      if (pref * az * std::max(std::sqrt(a), std::sqrt(b)) < thr1) continue;
      d1coefs(rq, sb, h, kb);
      Vne2Prim(sa.code, sb.code, a, b, pref, rp + 10, rq + 10, C, *tab, paa.data(), pab.data(),
               pbb.data());
      d1accum(6, sa.c, sb.c, ka, kb, paa.data(), AA);
      d1accum(6, sa.c, sb.c, ka, kb, pbb.data(), BB);
      d1accum(9, sa.c, sb.c, ka, kb, pab.data(), AB);
    }
  }
  // Packing follows the primitive loops because the accumulation above works on blocks of sa.c by
  // sb.c values.
  d1sphpack(6, sa, sb, AA);
  d1sphpack(6, sa, sb, BB);
  d1sphpack(9, sa, sb, AB);
}

void VneHessC(bool isatom, int c, const int* inx, const double* basdat, const double* xnuc, int na,
              int ncs, const double* D0, double* H) {
  // Rows and columns exist for the na atoms only, so h must not be called with the number of a
  // dummy centre.
  const std::size_t ld = 3 * std::size_t(na);
  auto h = [&](int at1, int d1, int at2, int d2) -> double& {
    return H[std::size_t(3 * (at1 - 1) + d1) + ld * std::size_t(3 * (at2 - 1) + d2)];
  };
  const double* cc = xnuc + 5 * std::size_t(c - 1);
  const double Z = cc[0];
  std::vector<double> AA(kBlock), AB(kBlock), BB(kBlock);
  const auto work = std::make_unique<Vne2Work>();
  each_shell_pair(inx, ncs, [&](int s, int g, int t, int hh, int A, int B, int ns, int nt, int fs,
                                int ft) {
    // The blocks are for unit charge and the charge passed here only screens through its
    // magnitude; sign and size enter once, in d below.
    Vne2Pair(s, t, g, hh, basdat, inx, cc + 1, -Z, AA.data(), AB.data(), BB.data(), *work);
    const int nab = ns * nt;
    // The density-weighted sums of the three blocks.
    double saa[3][3] = {}, sbb[3][3] = {}, sab[3][3] = {};
    for (int i = 1; i <= ns; ++i)
      for (int j = 1; j <= nt; ++j) {
        const int mu = fs + i, nu = ft + j;
        // The density is a packed lower triangle, so each function pair is taken once, with the
        // factor 2 below standing for its mirror image. For mu = 3, nu = 2 the index is 3 + 2 - 1
        // = 4.
        if (nu > mu) continue;
        const std::size_t ij = std::size_t(mu) * (mu - 1) / 2 + std::size_t(nu) - 1;
        const double d = -Z * (mu == nu ? 1.0 : 2.0) * D0[ij];
        const int q = (i - 1) * nt + j - 1;
        for (int e = 0; e < 6; ++e) {
          const int x = kPairs[e][0], y = kPairs[e][1];
          const double va = d * AA[std::size_t(e * nab + q)], vb = d * BB[std::size_t(e * nab + q)];
          saa[x][y] += va;
          sbb[x][y] += vb;
          // AA and BB hold only six components, so the off-diagonal ones are mirrored; AB has all
          // nine and is not symmetric in general.
          if (x != y) saa[y][x] += va, sbb[y][x] += vb;
        }
        for (int e = 0; e < 9; ++e) sab[e / 3][e % 3] += d * AB[std::size_t(e * nab + q)];
      }
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 3; ++y) {
        h(A, x, A, y) += saa[x][y];
        h(B, x, B, y) += sbb[x][y];
        // Both triangles are written. When A and B are the same atom, the two lines meet in one
        // diagonal block and add sab plus its transpose, as moving both functions together
        // requires.
        h(A, x, B, y) += sab[x][y];
        h(B, y, A, x) += sab[x][y];
        // A dummy stops here, having contributed to the A and B blocks alone. For an atom the rows
        // of C make each sum over the three centres vanish: with A, B and C all on one atom, the
        // additions cancel to zero.
        if (!isatom) continue;
        // By C: -(A + B) per direction.
        const double ac = -(saa[x][y] + sab[x][y]), bc = -(sab[y][x] + sbb[x][y]);
        h(A, x, c, y) += ac;
        h(c, y, A, x) += ac;
        h(B, x, c, y) += bc;
        h(c, y, B, x) += bc;
        h(c, x, c, y) += saa[x][y] + sab[x][y] + sab[y][x] + sbb[x][y];
      }
  });
}

void VneHess(int na, const int* inx, const double* basdat, const double* xnuc, int ncs,
             const double* D0, double* H) {
  // The charged dummies follow the atoms in xnuc, so numbers above na attract the electrons but
  // receive no Hessian rows.
  const int n = na + getivalf(key::ndum1);
  for (int c = 1; c <= n; ++c) VneHessC(c <= na, c, inx, basdat, xnuc, na, ncs, D0, H);
}

}  // namespace xal
