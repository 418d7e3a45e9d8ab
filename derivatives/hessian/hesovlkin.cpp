/*
 * Evaluates second derivatives of overlap, moment and kinetic integrals over shell pairs and
 * contracts them with the densities into the Hessian. HesOvlKin walks the lower triangle of shell
 * pairs and asks d2shpair for each derivative block. d2shpair sums over primitive pairs, and prim
 * forms each value as a product of three one-dimensional factors read from quadrature tables.
 * Differentiating a Gaussian only shifts its power and scales it, so one table per direction
 * serves all derivative orders of a primitive pair. Field moments take a separate route because
 * they change when both centres move together.
 */
#include "derivatives/hessian/hesovlkin.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "derivatives/force/d1shell.h"
#include "integrals/onel/onepair.h"

namespace xal {

namespace {

constexpr int kMoment[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2}};
constexpr int kPairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
constexpr int kMax = 9 * kMaxCartComp * kMaxCartComp;

// One direction's table t(p, q) = sum w (x - A)^p (x - B)^q x^m, p up to
// the bra's power + 2, q up to the ket's + 2.
struct Tab {
  double t[kGhTabLen];
  int nb = 1;
  double at(int p, int q) const { return p < 0 || q < 0 ? 0.0 : t[p * nb + q]; }
};

// The one-dimensional factor with oa derivatives by A on the bra power i
// and ob by B on the ket power j: d/dA (x-A)^i e^{-a(x-A)^2} = 2a (i+1) -
// i (i-1), twice: 4a^2 (i+2) - 2a (2i+1) (i) + i (i-1) (i-2); B alike.
double factor(const Tab& T, int i, int j, int oa, int ob, double a, double b) {
  // One term of a differentiated Gaussian: the shift d of its power and the coefficient c.
  struct Term {
    int d;
    double c;
  };
  auto terms = [](int n, int o, double e, Term out[3]) {
    if (o == 0) {
      out[0] = {0, 1.0};
      return 1;
    }
    if (o == 1) {
      out[0] = {1, 2.0 * e};
      out[1] = {-1, -double(n)};
      return 2;
    }
    // Second derivative. With n = 1 and e = 0.5 the coefficients are 1, -3 and 0, which is x^3 -
    // 3x for the function x exp(-x^2/2).
    out[0] = {2, 4.0 * e * e};
    out[1] = {0, -2.0 * e * (2 * n + 1)};
    out[2] = {-2, double(n) * (n - 1)};
    return 3;
  };
  Term ta[3], tb[3];
  const int na = terms(i, oa, a, ta), nb = terms(j, ob, b, tb);
  double v = 0.0;
  for (int x = 0; x < na; ++x)
    for (int y = 0; y < nb; ++y) {
      const int p = i + ta[x].d, q = j + tb[y].d;
      // A negative power comes with a zero coefficient, n or n (n - 1), so skipping it loses
      // nothing and keeps the table index in range.
      if (p < 0 || q < 0 || ta[x].c == 0.0 || tb[y].c == 0.0) continue;
      v += ta[x].c * tb[y].c * T.at(p, q);
    }
  return v;
}

// The derivative orders by A and B per direction of second derivative
// number c of `which` (0 AA, 1 BB: the six pairs; 2 AB: 3 a + b).
void orders(int which, int c, int oa[3], int ob[3]) {
  for (int d = 0; d < 3; ++d) oa[d] = ob[d] = 0;
  // c = 5 gives 5 / 3 = 1 and 5 % 3 = 2: one y derivative on A and one z derivative on B.
  if (which == 2) {
    ++oa[c / 3];
    ++ob[c % 3];
    return;
  }
  int* o = which == 0 ? oa : ob;
  // Both increments hit the same direction for xx, yy and zz, giving order 2 there; a mixed pair
  // gets order 1 in two directions.
  ++o[kPairs[c][0]];
  ++o[kPairs[c][1]];
}

// One primitive pair: the components of `which` for every Cartesian pair,
// times K, into out (component, bra, ket; ket fastest).
void prim(const std::array<int, 3>* pa, int ca, const std::array<int, 3>* pb, int cb, int la,
          int lb, double a, double b, const double* A, const double* B, double K, int kind,
          int k, int which, double* out) {
  Tab T[3];
  // The kinetic operator carries no moment, and a component outside 0 to 9 is taken as the plain
  // overlap.
  const int* m = kMoment[kind == 2 ? 0 : (k >= 0 && k <= 9 ? k : 0)];
  for (int d = 0; d < 3; ++d) {
    T[d].nb = lb + 3;
    // The two powers beyond each shell's own leave room for a second derivative. When both
    // derivatives are on the bra, the ket's spare two serve the j + 2 terms of the kinetic
    // operator.
    ghquad(la + 2, lb + 2, m[d], a, b, A[d], B[d], T[d].t);
  }
  const int nc = which == 2 ? 9 : 6, blk = ca * cb;
  for (int c = 0; c < nc; ++c) {
    int oa[3], ob[3];
    orders(which, c, oa, ob);
    for (int i = 0; i < ca; ++i)
      for (int j = 0; j < cb; ++j) {
        // The ket powers are an argument because the kinetic branch needs the same derivative for
        // raised and lowered kets; the bra powers stay fixed.
        auto val = [&](const int jp[3]) {
          double v = 1.0;
          for (int d = 0; d < 3; ++d) v *= factor(T[d], pa[i][std::size_t(d)], jp[d], oa[d], ob[d], a, b);
          return v;
        };
        const int jp[3] = {pb[j][0], pb[j][1], pb[j][2]};
        double v;
        if (kind == 2) {
          // -1/2 nabla^2 on the ket: b (2L + 3) |j> - 2 b^2 sum |j + 2e> -
          // sum j_e (j_e - 1)/2 |j - 2e>.
          const int L = jp[0] + jp[1] + jp[2];
          v = b * (2 * L + 3) * val(jp);
          for (int e = 0; e < 3; ++e) {
            int up[3] = {jp[0], jp[1], jp[2]};
            up[e] += 2;
            v -= 2.0 * b * b * val(up);
            if (jp[e] >= 2) {
              int dn[3] = {jp[0], jp[1], jp[2]};
              dn[e] -= 2;
              v -= 0.5 * jp[e] * (jp[e] - 1) * val(dn);
            }
          }
        } else {
          v = val(jp);
        }
        out[c * blk + i * cb + j] = K * v;
      }
  }
}

}  // namespace

// Contraction runs over Cartesian components, so out must hold nc * sa.c * sb.c values even when
// the shells have fewer functions. The closing d1sphpack leaves blocks of nI nJ, the stride
// HesOvlKin indexes with. In a basdat row of 13 reals the exponent is at 0 and the centre at 10 to
// 12.
void d2shpair(int I, int J, int gI, int gJ, const double* basdat, double* out, const int* inx,
              int kind, int k, int which) {
  const D1Shell sa = d1shell(inx, I, "d2shpair"), sb = d1shell(inx, J, "d2shpair");
  const int nc = which == 2 ? 9 : 6;
  std::fill_n(out, nc * sa.c * sb.c, 0.0);
  const int la = angl(sa.code), lb = angl(sb.code);
  const std::array<int, 3>*pa = comppow(sa.code), *pb = comppow(sb.code);
  std::vector<double> p(kMax);
  double ka[kMaxCartComp], kb[kMaxCartComp];
  for (int x = sa.first; x < sa.last; ++x) {
    const double* rp = basdat + 13 * x;
    d1coefs(rp, sa, gI, ka);
    for (int y = sb.first; y < sb.last; ++y) {
      const double* rq = basdat + 13 * y;
      d1coefs(rq, sb, gJ, kb);
      prim(pa, sa.c, pb, sb.c, la, lb, rp[0], rq[0], rp + 10, rq + 10,
           d1pref(rp[0], rq[0], rp + 10, rq + 10), kind, k, which, p.data());
      d1accum(nc, sa.c, sb.c, ka, kb, p.data(), out);
    }
  }
  d1sphpack(nc, sa, sb, out);
}

void HesOvlKin(int na, const int* inx, int sw1, int sw2, const double F[9], const double* basdat,
               int ncs, const double* D0, const double* W0, double* H) {
  const std::size_t ld = 3 * std::size_t(na);
  auto h = [&](int atom1, int d1, int atom2, int d2) -> double& {
    return H[std::size_t(3 * (atom1 - 1) + d1) + ld * std::size_t(3 * (atom2 - 1) + d2)];
  };
  // Component c serves both as index into kMoment and, less one, into F. Zero strengths are
  // dropped here, since each field component costs three more d2shpair calls a pair.
  std::vector<int> fields;
  if (sw1 == 1)
    for (int c = 1; c <= 3; ++c)
      if (F[c - 1] != 0.0) fields.push_back(c);
  if (sw2 == 1)
    for (int c = 4; c <= 9; ++c)
      if (F[c - 1] != 0.0) fields.push_back(c);
  std::vector<double> S2(kMax), T2(kMax), X(kMax), faa(kMax), fbb(kMax), fab(kMax);
  int fa = 0;
  for (int I = 1; I <= ncs; ++I) {
    const int* wi = inx + 12 * (I - 1);
    const int A = wi[1], nI = wi[2];
    // fa and fb count the functions ahead of the current column, and wi[3] is the number of
    // columns beyond the first, hence the <=.
    for (int gA = 0; gA <= wi[3]; ++gA, fa += nI) {
      int fb = 0;
      for (int J = 1; J <= I; ++J) {
        const int* wj = inx + 12 * (J - 1);
        const int B = wj[1], nJ = wj[2];
        for (int gB = 0; gB <= wj[3]; ++gB, fb += nJ) {
          // The continue still runs fb += nJ, so the offset stays right for skipped columns.
          if (J == I && gB > gA) continue;
          const int nab = nI * nJ;
          d2shpair(I, J, gA, gB, basdat, S2.data(), inx, 1, 0);
          d2shpair(I, J, gA, gB, basdat, T2.data(), inx, 2, 0);
          const bool field = !fields.empty();
          if (field) {
            std::fill_n(faa.begin(), 6 * nab, 0.0);
            std::fill_n(fbb.begin(), 6 * nab, 0.0);
            std::fill_n(fab.begin(), 9 * nab, 0.0);
            for (int c : fields) {
              d2shpair(I, J, gA, gB, basdat, X.data(), inx, 1, c, 0);
              for (int e = 0; e < 6 * nab; ++e) faa[e] += F[c - 1] * X[e];
              d2shpair(I, J, gA, gB, basdat, X.data(), inx, 1, c, 1);
              for (int e = 0; e < 6 * nab; ++e) fbb[e] += F[c - 1] * X[e];
              d2shpair(I, J, gA, gB, basdat, X.data(), inx, 1, c, 2);
              for (int e = 0; e < 9 * nab; ++e) fab[e] += F[c - 1] * X[e];
            }
          }
          int p = 0;
          for (int i = fa + 1; i <= fa + nI; ++i)
            for (int j = fb + 1; j <= fb + nJ; ++j, ++p) {
              // Within a diagonal block the upper half is passed over, but p must still advance
              // because the block is stored in full.
              if (j > i) continue;
              // Packed lower triangle from 1-based indices: i = 3, j = 2 gives 3 + 2 - 1 = 4.
              const std::size_t ij = std::size_t(i) * (i - 1) / 2 + std::size_t(j) - 1;
              // Each pair of functions is visited once, so an off-diagonal one counts double for
              // its mirror image.
              const double f2 = i == j ? 1.0 : 2.0, d = f2 * D0[ij], w = f2 * W0[ij];
              for (int c = 0; c < 6; ++c) {
                const int a = kPairs[c][0], b = kPairs[c][1];
                const double v = d * T2[std::size_t(c * nab + p)] - w * S2[std::size_t(c * nab + p)];
                for (int s = 0; s < (a == b ? 1 : 2); ++s) {
                  const int x = s == 0 ? a : b, y = s == 0 ? b : a;
                  // Moving both centres together changes nothing, so BB equals AA and the cross
                  // blocks are -AA. With A and B the same atom the four updates hit one element
                  // and cancel to zero.
                  h(A, x, A, y) += v;
                  h(B, x, B, y) += v;
                  h(A, x, B, y) -= v;
                  h(B, x, A, y) -= v;
                  if (field) {
                    h(A, x, A, y) += d * faa[std::size_t(c * nab + p)];
                    h(B, x, B, y) += d * fbb[std::size_t(c * nab + p)];
                  }
                }
              }
              if (field)
                for (int x = 0; x < 3; ++x)
                  for (int y = 0; y < 3; ++y) {
                    const double v = d * fab[std::size_t((3 * x + y) * nab + p)];
                    h(A, x, B, y) += v;
                    // The transposed update supplies the other triangle. On a single atom both
                    // updates fall into the same diagonal block, which then holds the AB and BA
                    // parts beside faa and fbb.
                    h(B, y, A, x) += v;
                  }
            }
        }
      }
    }
  }
}

}  // namespace xal
