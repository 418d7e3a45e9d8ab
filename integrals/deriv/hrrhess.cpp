/*
 * Carries plain integrals, first and second derivatives through the horizontal recurrence
 * together, because each order's extra terms come from the next lower order of the parent column.
 * For one contraction part, hrrhess runs the bra transfer for each ket function and parks the
 * finished (a, b) columns in the second work array. It then gathers all ket functions of one (a,
 * b), runs the ket transfer and copies gradient and Hessian blocks to their output places. The bra
 * phase must be complete before the ket phase starts, since both use the same first work plane.
 */
#include "integrals/deriv/hrrhess.h"

#include <array>
#include <cstddef>
#include <vector>

#include "framework/mxm.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/qrtclass.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// The derivative terms of one step: H(m) += coef G(g).
struct Term {
  int m, g;
  double coef;
};

// Coordinate k = 3 (direction) + centre of the nine first derivatives.
constexpr int coord(int centre, int dir) { return 3 * dir + centre; }

// The (X, Y) coordinates of the 45 components.
std::array<std::array<int, 2>, 45> components() {
  // Blocks AA, AB, AC, BB, BC, CC start at 0, 6, 15, 24, 30, 39. A diagonal block keeps only i >=
  // j (6 entries), an off-diagonal one all 9. For example, m = 7 is (Ax, By).
  std::array<std::array<int, 2>, 45> t{};
  int m = 0;
  auto diagonal = [&](int cen, int first) {
    m = first;
    for (int j = 0; j < 3; ++j)
      for (int i = j; i < 3; ++i) t[size_t(m++)] = {coord(cen, j), coord(cen, i)};
  };
  auto off = [&](int cx, int cy, int first) {
    m = first;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) t[size_t(m++)] = {coord(cx, j), coord(cy, i)};
  };
  diagonal(0, 0);
  off(0, 1, 6);
  off(0, 2, 15);
  diagonal(1, 24);
  off(1, 2, 30);
  diagonal(2, 39);
  return t;
}

// The terms of a step along axis i (0-based): bra or ket.
std::vector<Term> step_terms(bool ket, int i) {
  static const auto comp = components();
  double s[9] = {};
  if (ket) {
    s[coord(2, i)] = 1.0;
  } else {
    s[coord(0, i)] = 1.0;
    s[coord(1, i)] = -1.0;
  }
  std::vector<Term> out;
  // Product rule on R_i P, whose second derivative has no R'' term as R is linear in the centres.
  // For a bra step along x, AxAx gets 2 G_Ax, BxBx gets -2 G_Bx, and AxBx gets G_Bx - G_Ax.
  for (int m = 0; m < 45; ++m) {
    const int X = comp[size_t(m)][0], Y = comp[size_t(m)][1];
    if (X == Y) {
      if (s[X] != 0.0) out.push_back({m, X, 2.0 * s[X]});
      continue;
    }
    if (s[X] != 0.0) out.push_back({m, Y, s[X]});
    if (s[Y] != 0.0) out.push_back({m, X, s[Y]});
  }
  return out;
}

struct StepTables {
  std::vector<Term> t[2][3];
  StepTables() {
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 3; ++i) t[k][i] = step_terms(k == 1, i);
  }
};
const StepTables& tables() {
  // Built on the first call and constant afterwards, so the steps share one copy.
  static const StepTables t;
  return t;
}

// A plane of the three kinds of vector, column (e, b) at (e-1) + ld (b-1).
struct Plane3 {
  double *h, *g, *p;
  Idx ld, n;
  Idx at(int e, int b) const { return n * ((e - 1) + ld * (b - 1)); }
  double* hc(int e, int b) const { return h + 45 * at(e, b); }
  double* gc(int e, int b) const { return g + 9 * at(e, b); }
  double* pc(int e, int b) const { return p + at(e, b); }
};

// (e, b) from the parent (e, bp) and the raised parent (eu, bp) along
// axis i; R the pair vectors (45 n, 3).
template <bool Ket>
void step(const Plane3& w, int e, int b, int eu, int bp, const double* R, int i) {
  // Column b differs from its source column bp, so nothing read here is overwritten and the three
  // orders may be formed in any sequence.
  const Idx n = w.n;
  const double* Ri = R + 45 * n * i;
  double *hd = w.hc(e, b), *gd = w.gc(e, b), *pd = w.pc(e, b);
  const double *hs = w.hc(e, bp), *gs = w.gc(e, bp), *ps = w.pc(e, bp);
  const double *hu = w.hc(eu, bp), *gu = w.gc(eu, bp), *pu = w.pc(eu, bp);
  const std::vector<Term>& terms = tables().t[Ket ? 1 : 0][i];
  for (Idx q = 0; q < n; ++q) {
    // The pair vectors are laid out with 45 entries per quartet, hence the stride; one entry
    // serves all three orders.
    const double r = Ri[45 * q];
    pd[q] = r * ps[q] + pu[q];
    const double* gsq = gs + 9 * q;
    double* gdq = gd + 9 * q;
    for (int k = 0; k < 9; ++k) gdq[k] = r * gsq[k] + gu[9 * q + k];
    double* hdq = hd + 45 * q;
    for (int k = 0; k < 45; ++k) hdq[k] = r * hs[45 * q + k] + hu[45 * q + k];
    for (const Term& t : terms) hdq[t.m] += t.coef * gsq[t.g];
    if constexpr (Ket) {
      gdq[coord(2, i)] += ps[q];
    } else {
      gdq[coord(0, i)] += ps[q];
      gdq[coord(1, i)] -= ps[q];
    }
  }
}

// Columns of code 2 .. lc2 built in place from column 1 over the levels
// ltop + 1 - k down to lc1.
template <bool Ket>
void transfer(const Plane3& w, const double* R, int lc1, int lc2, int ltop) {
  const LogicTables& t = logtab;
  // Column b needs its parent one level higher in e, so each code k loses one level at the top.
  // Level k - 1 was filled up to ltop + 2 - k, which covers the raised parent; k must therefore
  // ascend. With lc1 = lc2 = 2 and ltop = 3, only v = 2 is built, from levels 2 and 3 of column 1.
  // For lc2 = 1 nothing is done and column 1 is already the result.
  for (int k = 2; k <= lc2; ++k)
    for (int b = c3(k - 1) + 1; b <= c3(k); ++b) {
      const int u = t.dirfst[b], bp = t.lowfst[b];
      for (int v = ltop + 1 - k; v >= lc1; --v)
        for (int e = c3(v - 1) + 1; e <= c3(v); ++e) step<Ket>(w, e, b, t.idup[e][u], bp, R, u - 1);
    }
}

void copy3(const Plane3& from, int e, int b, const Plane3& to, int e2, int b2) {
  const int n = int(from.n);
  vcopy(from.hc(e, b), to.hc(e2, b2), 45 * n);
  vcopy(from.gc(e, b), to.gc(e2, b2), 9 * n);
  vcopy(from.pc(e, b), to.pc(e2, b2), n);
}

}  // namespace

// Column 1 must hold codes LA to LIJ on entry; the wanted (a, b) end up in rows of code LA and
// columns of code LB.
void hrrbrah(const QrtClass& c, const HessWork& w, const double* abvec, int nbls) {
  transfer<false>(Plane3{w.h1, w.g1, w.p1, w.maxnf, nbls}, abvec, c.LA, c.LB, c.LIJ);
}

void hrrketh(const QrtClass& c, const HessWork& w, const double* cdvec, int nbls) {
  transfer<true>(Plane3{w.h1, w.g1, w.p1, w.maxnf, nbls}, cdvec, c.LC, c.LD, c.LKL);
}

void hrrhess(const QrtClass& c, double* gout, double* hout, const double* hin, const double* gin,
             const double* pin, int nfij, int nfkl, const HessWork& w, int nbls,
             const double* abvec, const double* cdvec, const int* qpos) {
  const Idx n = nbls;
  // The casts only satisfy Plane3's plain pointers; this plane is used purely as a source for
  // copy3.
  const Plane3 in{const_cast<double*>(hin), const_cast<double*>(gin), const_cast<double*>(pin),
                  nfij, n};
  const Plane3 w1{w.h1, w.g1, w.p1, w.maxnf, n};
  // w2 (a, b, f): the plane of ket function f, (a, b) at a - 1 + nfa (b - 1).
  auto w2at = [&](int f) {
    const Idx o = Idx(w.nfa) * w.nfbm * (f - 1);
    return Plane3{w.h2 + 45 * n * o, w.g2 + 9 * n * o, w.p2 + n * o, w.nfa, n};
  };
  const int a1 = c3(c.LA - 1) + 1, a2 = c3(c.LA), b1 = c3(c.LB - 1) + 1, b2 = c3(c.LB);
  // The later gather starts at code LC, so MKL must not exceed LC for its columns to be filled
  // here.
  for (int f = c3(c.MKL - 1) + 1; f <= nfkl; ++f) {
    // Rows below code LA are skipped because the transfer never reads them.
    for (int e = a1; e <= nfij; ++e) copy3(in, e, f, w1, e, 1);
    hrrbrah(c, w, abvec, nbls);
    const Plane3 wf = w2at(f);
    for (int b = b1; b <= b2; ++b)
      for (int a = a1; a <= a2; ++a) copy3(w1, a, b, wf, a, b);
  }
  int ap = 0;
  for (int a = a1; a <= a2; ++a, ++ap) {
    int bp = 0;
    for (int b = b1; b <= b2; ++b, ++bp) {
      // Ket functions now take the row index of the first work plane, overwriting the bra data
      // already saved.
      for (int f = c3(c.LC - 1) + 1; f <= nfkl; ++f) copy3(w2at(f), a, b, w1, f, 1);
      hrrketh(c, w, cdvec, nbls);
      int cp = 0;
      for (int cc = c3(c.LC - 1) + 1; cc <= c3(c.LC); ++cc, ++cp) {
        int dp = 0;
        for (int d = c3(c.LD - 1) + 1; d <= c3(c.LD); ++d, ++dp) {
          // qpos holds 1-based places and is indexed by 0-based positions within the shells, a'
          // fastest. With nbls = 10 and place 2, p is 1 and the blocks start at gout + 90 and hout
          // + 450.
          const Idx p = qpos[ap + Idx(c.NA) * (bp + Idx(c.NB) * (cp + Idx(c.NC) * dp))] - 1;
          vcopy(w1.gc(cc, d), gout + 9 * n * p, int(9 * n));
          vcopy(w1.hc(cc, d), hout + 45 * n * p, int(45 * n));
        }
      }
    }
  }
}

}  // namespace xal
