// Basis functions on grid points: AOVal, AOGrad, AODer2, AODer3 and the
// set-up check DFTBasChk.
#include "dft/aoval.h"

#include "dft/aosort.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/fatal.h"
#include "framework/shelltypes.h"
#include "integrals/onel/sphtr.h"

namespace xal {

namespace {

// Evaluates contracted Gaussian shells and their derivatives on grid points as a Cartesian
// monomial times a radial factor, joined by the product rule. Tables built at compile time say
// which derivative pairs to combine. One evaluator walks points and shells, sums the primitives,
// forms the Cartesian block, reduces it to spherical functions where the type asks for it, and
// hands it to an output policy. One policy scatters blocks into dense arrays, the other appends
// significant functions straight to lists. The list routines use the second only when the shells'
// functions ascend, and otherwise go through the dense arrays and the sort.
constexpr std::string_view kNoG = "g-functions and above not yet coded in DFT";

// Derivative components 0..19 (value; x y z; xx xy yy xz yz zz; xxx xxy
// xyy yyy xxz xyz yyz xzz yzz zzz) as powers of d/dx, d/dy, d/dz.
constexpr int kDer[20][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                             {1, 1, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 1}, {0, 0, 2},
                             {3, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 3, 0}, {2, 0, 1},
                             {1, 1, 1}, {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {0, 0, 3}};
constexpr int kNComp[4] = {1, 4, 10, 20};  // components up to each order
constexpr int kFirst[4] = {0, 1, 4, 10};   // first component of each order
constexpr int kWidth[4] = {1, 3, 6, 10};   // components of each order

// Finds a component from its powers, e.g. (1,1,0) gives 5, the xy entry. The -1 cannot arise from
// make_splits, which asks only for powers no larger than those of a listed component.
constexpr int der_index(int a, int b, int c) {
  for (int d = 0; d < 20; ++d)
    if (kDer[d][0] == a && kDer[d][1] == b && kDer[d][2] == c) return d;
  return -1;
}
constexpr int order_of(int d) { return kDer[d][0] + kDer[d][1] + kDer[d][2]; }
// The shortcut holds only up to n = 3, where the inner coefficients equal n: C(2,1) = 2, C(3,1) =
// C(3,2) = 3. C(4,2) = 6 would already come out wrong.
constexpr double binom(int n, int k) { return k == 0 || k == n ? 1.0 : double(n); }  // n <= 3

// Leibniz rule: d(mR) = sum over beta <= d of C(d, beta) (d_beta m)(d_(d-beta) R).
struct Term {
  // Component numbers of the monomial derivative and of the radial derivative whose product, times
  // c, makes up the term.
  int m, r;
  double c;
};
struct Split {
  int n = 0;
  // A component with powers (i,j,k) has (i+1)(j+1)(k+1) terms; the largest case is xyz with 2*2*2
  // = 8, against 6 for xxy and 4 for xxx.
  std::array<Term, 8> t{};
};
constexpr std::array<Split, 20> make_splits() {
  std::array<Split, 20> s{};
  for (int d = 0; d < 20; ++d)
    for (int a = 0; a <= kDer[d][0]; ++a)
      for (int b = 0; b <= kDer[d][1]; ++b)
        for (int c = 0; c <= kDer[d][2]; ++c) {
          // For xx (component 4) the loops give m*R_xx with weight 1, m_x*R_x with weight 2 and
          // m_xx*R with weight 1, stored as {0,4,1}, {1,1,2}, {4,0,1}.
          const double w = binom(kDer[d][0], a) * binom(kDer[d][1], b) * binom(kDer[d][2], c);
          s[std::size_t(d)].t[std::size_t(s[std::size_t(d)].n++)] = {
              der_index(a, b, c), der_index(kDer[d][0] - a, kDer[d][1] - b, kDer[d][2] - c), w};
        }
  return s;
}
constexpr std::array<Split, 20> kSplits = make_splits();

// Axes of each derivative component (-1 beyond its order).
constexpr std::array<std::array<int, 3>, 20> make_axes() {
  std::array<std::array<int, 3>, 20> ax{};
  for (int d = 0; d < 20; ++d) {
    int n = 0;
    ax[std::size_t(d)] = {-1, -1, -1};
    // Repeats an axis as often as its power: xxy gives {0,0,1}, and y alone gives {1,-1,-1}.
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < kDer[d][a]; ++k) ax[std::size_t(d)][std::size_t(n++)] = a;
  }
  return ax;
}
constexpr std::array<std::array<int, 3>, 20> kAxes = make_axes();

// Cartesian monomials: s; p x y z; d6 xx yy zz xy xz yz; f10 by falling x,
// then falling y. Start of each l in kMono.
constexpr int kMono[20][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                              {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
                              {3, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 1, 1},
                              {1, 0, 2}, {0, 3, 0}, {0, 2, 1}, {0, 1, 2}, {0, 0, 3}};
constexpr int kMonoStart[4] = {0, 1, 4, 10};

// n! / (n - k)!, 0 for k > n (n, k <= 3).
constexpr double kFall[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 2, 0}, {1, 3, 6, 6}};

// Radial factor and its derivatives from the sums r[0..3] (sum of w,
// alpha w, alpha^2 w, alpha^3 w) at the point (x, y, z).
template <int N>
void radial(const double* r, const double* v, double* g) {
  g[0] = r[0];
#pragma GCC unroll 20
  for (int d = 1; d < kNComp[N]; ++d) {
    const auto& a = kAxes[std::size_t(d)];
    // The order decides how many axes are read, so the -1 fillers are never used as an index.
    // Order k needs sums up to r[k], which is why ao_eval fills the higher sums only for larger N.
    switch (order_of(d)) {
      case 1: g[d] = -2.0 * v[a[0]] * r[1]; break;
      case 2:
        // Check with one primitive of alpha 0.5 and w = 1 at x = 1: r[1] = 0.5 and r[2] = 0.25, so
        // xx gives 4*0.25 - 2*0.5 = 0, the inflection point of exp(-x^2/2).
        g[d] = 4.0 * v[a[0]] * v[a[1]] * r[2] - (a[0] == a[1] ? 2.0 * r[1] : 0.0);
        break;
      default: {
        // Each pair of equal axes contributes the coordinate left over: xxx gives 3x, xxy gives y
        // and xyz gives 0.
        const double t = (a[0] == a[1] ? v[a[2]] : 0.0) + (a[0] == a[2] ? v[a[1]] : 0.0) +
                         (a[1] == a[2] ? v[a[0]] : 0.0);
        g[d] = -8.0 * v[a[0]] * v[a[1]] * v[a[2]] * r[3] + 4.0 * t * r[2];
      }
    }
  }
}

// Components [c0, c0 + n) of the monomial table times the radial factor g,
// with derivatives: buf(ncart, kNComp[N]) from Cartesian slot `slot`.
template <int N>
void cartesian(int c0, int n, const double pw[3][4], const double* g, double* buf, int ncart,
               int slot) {
  constexpr int nc = kNComp[N];
  double m[20];
  if constexpr (N <= 1) {  // the SCF's orders, written out
    for (int c = 0; c < n; ++c) {
      const int* e = kMono[c0 + c];
      const double px = pw[0][e[0]], py = pw[1][e[1]], pz = pw[2][e[2]];
      const double mv = px * py * pz;
      buf[slot + c] = mv * g[0];
      if constexpr (N == 1) {
        // The test on the exponent gives the zero derivative of a constant factor and also keeps
        // pw from being read at index -1.
        const double mx = e[0] ? e[0] * pw[0][e[0] - 1] * py * pz : 0.0;
        const double my = e[1] ? e[1] * px * pw[1][e[1] - 1] * pz : 0.0;
        const double mz = e[2] ? e[2] * px * py * pw[2][e[2] - 1] : 0.0;
        buf[ncart + slot + c] = mx * g[0] + mv * g[1];
        buf[2 * ncart + slot + c] = my * g[0] + mv * g[2];
        buf[3 * ncart + slot + c] = mz * g[0] + mv * g[3];
      }
    }
    return;
  }
  for (int c = 0; c < n; ++c) {
    const int* e = kMono[c0 + c];
#pragma GCC unroll 20
    for (int b = 0; b < nc; ++b) {
      const int* p = kDer[b];
      m[b] = kFall[e[0]][p[0]] * kFall[e[1]][p[1]] * kFall[e[2]][p[2]];
      // kFall is zero as soon as a derivative power exceeds the monomial's, so this test also
      // prevents negative indices into pw. For x^2 differentiated once in x, the factor is 2 and
      // the remaining power is x^1.
      if (m[b] != 0.0) m[b] *= pw[0][e[0] - p[0]] * pw[1][e[1] - p[1]] * pw[2][e[2] - p[2]];
    }
#pragma GCC unroll 20
    for (int d = 0; d < nc; ++d) {
      const Split& s = kSplits[std::size_t(d)];
      double f = 0.0;
#pragma GCC unroll 8
      // Both factors of a term have an order no higher than that of d, so the sum reads only
      // entries of m and g already formed for this N.
      for (int k = 0; k < s.n; ++k) f += s.t[std::size_t(k)].c * m[s.t[std::size_t(k)].m] * g[s.t[std::size_t(k)].r];
      buf[d * ncart + slot + c] = f;
    }
  }
}

// The dense arrays of the public routines: a shell's block at its place.
template <int N>
struct DenseOut {
  int ncf;
  double* const* out;
  void begin(int) {}
  // Transposes the block: buf runs over functions first and components second, while the dense
  // arrays keep a function's components side by side. Functions never handed over stay as the
  // caller left them.
  void block(int p, int f0, int nf, const double* buf) {
    const std::ptrdiff_t at = std::ptrdiff_t(p) * ncf + f0;
    for (int o = 0; o <= N; ++o) {
      double* dst = out[o] + kWidth[o] * at;
      for (int c = 0; c < nf; ++c)
        for (int d = 0; d < kWidth[o]; ++d) dst[kWidth[o] * c + d] = buf[(kFirst[o] + d) * nf + c];
    }
  }
  void end(int) {}
};

// The lists of dft/aosort.h built as the shells come (their functions in
// ascending order): the dense arrays' keep test and bound, function by
// function, without the dense arrays.
template <int N>
struct ListOut {
  double thr;
  int nkeep, nbound;
  int* iend;
  int* iao;
  double* const* dst;
  double* vmax;
  // Runs on through all points and is not reset by begin, unlike m, because the entries form one
  // continuous list.
  std::ptrdiff_t n = 0;
  double m = 0.0;
  void begin(int) { m = 0.0; }
  // Appends in the order of arrival, so the list is sorted by function number only if the shells
  // arrive that way. Functions of shells that were cut off never get here; in the dense arrays
  // they are zeros, which fail the strict test for thr >= 0, so both routes agree.
  void block(int, int f0, int nf, const double* buf) {
    for (int c = 0; c < nf; ++c) {
      double keep = 0.0, bound = 0.0;
      for (int o = 0; o <= N; ++o)
        for (int d = 0; d < kWidth[o]; ++d) {
          const double a = std::abs(buf[(kFirst[o] + d) * nf + c]);
          if (o < nkeep) keep = std::max(keep, a);
          if (o < nbound) bound = std::max(bound, a);
        }
      if (!(keep > thr)) continue;
      iao[n] = f0 + c + 1;
      for (int o = 0; o <= N; ++o)
        for (int d = 0; d < kWidth[o]; ++d) dst[o][kWidth[o] * n + d] = buf[(kFirst[o] + d) * nf + c];
      m = std::max(m, bound);
      ++n;
    }
  }
  // Runs even when the cut-off removed all shells at the point; then iend[p + 1] repeats iend[p]
  // and vmax is 0.
  void end(int p) {
    iend[p + 1] = int(n);
    vmax[p] = m;
  }
};

// Drives the evaluation for either output policy: begin and end bracket a point, and block is
// called once per contraction in between, in shell order. The policy is a template parameter, so
// its calls are resolved at compile time in this inner loop.
template <int N, class Out>
void ao_eval(std::string_view word, int npts, int ncs, const double* xgrid, const double* xnuc,
             const double* prinorm, const double* basdat, const int* inx, double cut,
             const double* expmin, Out& out) {
  constexpr int nc = kNComp[N];
  constexpr int kMaxSums = 9;  // contractions of a shell (coefficient words 2..10)
  double sums[kMaxSums][4];
  double g[kMaxSums][20];
  // Sized for the largest case, 20 derivative components of the 10 Cartesian f functions.
  double buf[20 * 10], work[20 * 10];
  for (int p = 0; p < npts; ++p) {
    const double* pt = xgrid + 3 * std::ptrdiff_t(p);
    out.begin(p);
    for (int s = 0; s < ncs; ++s) {
      const int* sh = inx + 12 * std::ptrdiff_t(s);
      const double* at = xnuc + 3 * std::ptrdiff_t(sh[1] - 1);
      const double v[3] = {pt[0] - at[0], pt[1] - at[1], pt[2] - at[2]};
      const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      // The smallest exponent decays slowest, so once it is past the cut all primitives of the
      // shell are. With expmin 0.5, cut 23 and r2 = 50, 25 > 23 skips the shell. The type check
      // comes later, so an unsupported shell stops the run only if a point reaches it.
      if (expmin[s] * r2 > cut) continue;
      const int ngc = sh[3];
      if (ngc < 0) continue;
      const int type = sh[11];
      if (type < 1 || type > 7) fatalerr(1, word, kNoG, 0, 0);
      // ngc is the number of contractions less one: 8 still fits the nine rows of sums and g, 9
      // would overrun them.
      if (ngc >= kMaxSums) fatalerr(1, word, "more than 9 contractions in shell", s + 1, ngc + 1);
      // An sp shell forms two sums: s (word 2) and p (word 3).
      const int nsum = type == 3 ? 2 : ngc + 1;
      for (int j = 0; j < nsum; ++j) sums[j][0] = sums[j][1] = sums[j][2] = sums[j][3] = 0.0;
      for (int k = sh[0]; k < sh[4]; ++k) {
        const double* b = basdat + 13 * std::ptrdiff_t(k);
        const double a = b[0];
        // Skips just this primitive rather than leaving the loop, so the exponents need not be
        // sorted.
        if (a * r2 > cut) continue;
        const double e = std::exp(-a * r2) * prinorm[k];
        for (int j = 0; j < nsum; ++j) {
          // Contractions share the exponential and differ only in their coefficient, so exp is
          // called once per primitive however many there are.
          const double w = e * b[1 + j];
          sums[j][0] += w;
          if constexpr (N >= 1) sums[j][1] += a * w;
          if constexpr (N >= 2) sums[j][2] += a * a * w;
          if constexpr (N >= 3) sums[j][3] += a * a * a * w;
        }
      }
      for (int j = 0; j < nsum; ++j) radial<N>(sums[j], v, g[j]);
      // Powers 0 to 3 suffice, since f is the highest shell admitted and derivatives only lower a
      // power.
      const double pw[3][4] = {{1.0, v[0], v[0] * v[0], v[0] * v[0] * v[0]},
                               {1.0, v[1], v[1] * v[1], v[1] * v[1] * v[1]},
                               {1.0, v[2], v[2] * v[2], v[2] * v[2] * v[2]}};
      const int nf = shell_functions(type);
      // Types 4 and 6 are formed from 6 and 10 Cartesians and reduced afterwards; the other types
      // are output as formed.
      const int ncart = type == 4 ? 6 : type == 6 ? 10 : nf;
      const int l = type <= 1 ? 0 : type <= 3 ? 1 : type <= 5 ? 2 : 3;
      const int ncontr = type == 3 ? 1 : ngc + 1;
      for (int j = 0; j < ncontr; ++j) {
        if (type == 3) {
          // An sp shell fills one four-function block: s in slot 0 from the first sum, then x, y,
          // z in slots 1 to 3 from the second.
          cartesian<N>(0, 1, pw, g[0], buf, 4, 0);
          cartesian<N>(1, 3, pw, g[1], buf, 4, 1);
        } else {
          cartesian<N>(kMonoStart[l], ncart, pw, g[j], buf, ncart, 0);
          // Must come before block, which reads buf with columns nf apart, whereas cartesian wrote
          // them ncart apart.
          if (ncart != nf) sphtr_fast(type, work, buf, nc);
        }
        // sh[10] counts the functions before the shell. With sh[10] = 10 and six functions per
        // contraction, contraction j = 1 starts at offset 16.
        out.block(p, sh[10] + j * nf, nf, buf);
      }
    }
    out.end(p);
  }
}

// Whether the shells' functions come in ascending order (each shell's
// block after the previous shell's), as the lists need.
bool shells_ascending(int ncs, const int* inx) {
  // Lowest offset the next shell may start at. Gaps are accepted, overlaps and steps backwards are
  // not; an unsupported type also answers false, which leaves its handling to the dense route.
  int next = 0;
  for (int s = 0; s < ncs; ++s) {
    const int* sh = inx + 12 * std::ptrdiff_t(s);
    if (sh[3] < 0) continue;
    const int type = sh[11];
    if (type < 1 || type > 7) return false;
    if (sh[10] < next) return false;
    next = sh[10] + shell_functions(type) * (type == 3 ? 1 : sh[3] + 1);
  }
  return true;
}

template <int N>
void dense(std::string_view word, int npts, int ncs, int ncf, const double* xgrid,
           const double* xnuc, const double* prinorm, const double* basdat, const int* inx,
           double cut, const double* expmin, double* const out[4]) {
  DenseOut<N> o{ncf, out};
  ao_eval<N>(word, npts, ncs, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, o);
}

}  // namespace

void AOVal(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
           const double* prinorm, const double* basdat, const int* inx, double cut,
           const double* expmin, double* vao) {
  double* const out[4] = {vao, nullptr, nullptr, nullptr};
  dense<0>("AOVal:", npts, ncs, ncf, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, out);
}

void AOGrad(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
            const double* prinorm, const double* basdat, const int* inx, double cut,
            const double* expmin, double* vao, double* grad) {
  double* const out[4] = {vao, grad, nullptr, nullptr};
  dense<1>("AOGrad:", npts, ncs, ncf, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, out);
}

void AODer2(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
            const double* prinorm, const double* basdat, const int* inx, double cut,
            const double* expmin, double* vao, double* grad, double* der2) {
  double* const out[4] = {vao, grad, der2, nullptr};
  dense<2>("AODer2:", npts, ncs, ncf, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, out);
}

void AODer3(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
            const double* prinorm, const double* basdat, const int* inx, double cut,
            const double* expmin, double* vao, double* grad, double* der2, double* der3) {
  double* const out[4] = {vao, grad, der2, der3};
  dense<3>("AODer2:", npts, ncs, ncf, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, out);
}

void AOGradList(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
                const double* prinorm, const double* basdat, const int* inx, double cut,
                const double* expmin, double thr, int* iend, int* iao, double* val,
                double* grad, double* vmax) {
  if (!shells_ascending(ncs, inx)) {
    // The dense evaluator writes only shells that pass the cut-off, so the full npts*ncf range has
    // to be cleared first or stale numbers would enter the sort. The sort then compresses val and
    // grad in place.
    const std::size_t r = std::size_t(npts) * std::size_t(ncf);
    std::fill(val, val + r, 0.0);
    std::fill(grad, grad + 3 * r, 0.0);
    AOGrad(npts, ncs, ncf, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, val, grad);
    AOSortG(npts, ncf, thr, val, grad, iend, iao, val, grad, vmax);
    return;
  }
  double* const dst[4] = {val, grad, nullptr, nullptr};
  // The 2 and 1 must match those AOSortG passes: values and gradients decide what is kept, values
  // alone set the bound.
  ListOut<1> o{thr, 2, 1, iend, iao, dst, vmax};
  // ListOut writes only iend[p + 1], so the leading zero has to be set here.
  iend[0] = 0;
  ao_eval<1>("AOGrad:", npts, ncs, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, o);
}

void AODer2List(int npts, int ncs, int ncf, const double* xgrid, const double* xnuc,
                const double* prinorm, const double* basdat, const int* inx, double cut,
                const double* expmin, double thr, int* iend, int* iao, double* val,
                double* grad, double* der2, double* vmax) {
  if (!shells_ascending(ncs, inx)) {
    const std::size_t r = std::size_t(npts) * std::size_t(ncf);
    std::fill(val, val + r, 0.0);
    std::fill(grad, grad + 3 * r, 0.0);
    std::fill(der2, der2 + 6 * r, 0.0);
    AODer2(npts, ncs, ncf, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, val, grad, der2);
    AOSortD2(npts, ncf, thr, val, grad, der2, iend, iao, val, grad, der2, vmax);
    return;
  }
  double* const dst[4] = {val, grad, der2, nullptr};
  // Here all three orders enter both the keep test and the bound, as in AOSortD2.
  ListOut<2> o{thr, 3, 3, iend, iao, dst, vmax};
  iend[0] = 0;
  ao_eval<2>("AODer2:", npts, ncs, xgrid, xnuc, prinorm, basdat, inx, cut, expmin, o);
}

// Looks at the shell table alone, so an unsupported shell is reported even if no grid point would
// come within its cut-off.
void DFTBasChk(int ncs, const int* inx, std::string_view routine) {
  for (int s = 0; s < ncs; ++s) {
    const int* sh = inx + 12 * std::ptrdiff_t(s);
    if (sh[3] >= 0 && sh[11] > 7) fatalerr(1, routine, kNoG, 0, 0);
  }
}

}  // namespace xal
