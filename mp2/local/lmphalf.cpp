#include "mp2/local/lmphalf.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/listclones.h"
#include "integrals/engine/listvec.h"
#include "mp2/canonical/mp2half.h"
#include "mp2/local/lmpfiles.h"

namespace xal {

namespace {

// No touching element (the elements r nc + c are exact in a double).
constexpr double kNone = 1.0e300;

}  // namespace

LmpHalfWork::LmpHalfWork(int nbf, int nocc, int a)
    : nop((nocc + 7) / 8 * 8),
      block(std::size_t(nbf) * std::size_t(nbf)),
      touched(std::size_t(nocc)),
      krow(std::size_t(nbf)),
      kofs(std::size_t(nbf)),
      kcmu(std::size_t(nbf)),
      sel(std::size_t(nbf)),
      cbest(std::size_t(nbf)),
      first(std::size_t(nop), kNone),
      rank(std::size_t(nocc)),
      out(std::size_t(std::max(a - 1, 1)) * std::size_t(nocc)),
      acc(std::size_t(nop) * std::size_t(nbf)),
      y(std::size_t(nbf) * std::size_t(nocc)),
      g(std::size_t(nocc) * std::size_t(nbf)),
      h(std::size_t(nocc) * std::size_t(nocc)) {
  rows.reserve(std::size_t(nbf));
  cols.reserve(std::size_t(nbf));
}

namespace {

// Two, four and eight doubles and lane masks at any 8-byte boundary.
using Vec2 = double __attribute__((vector_size(16), aligned(8), may_alias));
using Mask2 = std::int64_t __attribute__((vector_size(16), aligned(8), may_alias));
using Mask4 = std::int64_t __attribute__((vector_size(32), aligned(8), may_alias));
using Vec8 = double __attribute__((vector_size(64), aligned(8), may_alias));
using Mask8 = std::int64_t __attribute__((vector_size(64), aligned(8), may_alias));

// One compact block of a function pair: the kept terms t = C(i, mu) X(mu,
// nu) summed over mu (rows in order) into acc (orbital i fastest, by
// column), and for each orbital its first touching element r nc + c (rows,
// then columns) in first. A term is kept when the row, the element and
// |C(best partner of i, nu)| |t| pass thr1: the orbital loop's early exit
// of the decreasing order keeps no other term (the best partner's |C| at
// nu is at most the largest). The columns go one by one over the kept
// rows, each column's sums and best partners held in registers for a chunk
// of orbitals; every sum still runs over the rows in order.
struct HalfBlock {
  const double* X;       // nc columns, leading dimension ld
  std::size_t ld;
  int nc, nop;
  const int* cols;       // 1-based functions
  const int* krow;       // nk kept rows (0-based)
  const std::size_t* kofs;  // nk: offset of each kept row's function in cpad
  const double* kcmu;    // nk: the largest |C| at each kept row's function
  int nk;
  const double* cpad;    // nop x nbf
  const double* bestp;   // nop x nbf
  double thr1;
  double* acc;           // nop x nc, zero on entry
  double* first;         // nop: the first touching element, kNone for none
  const double* cbest;   // nc: the largest |C| at each column's function
  int* sel;              // nk: work, the passing elements of a column
};

// Orbitals g0 .. g0 + G W - 1 of column c over its np passing elements
// (b.sel: their places in the kept rows).
template <class D, class M, int G>
[[gnu::always_inline]] inline void half_chunk(const HalfBlock& b, int c, int np, std::size_t g0) {
  constexpr int W = sizeof(D) / sizeof(double);
  const auto at = [](const double* p) -> const D& { return *reinterpret_cast<const D*>(p); };
  const auto to = [](double* p) -> D& { return *reinterpret_cast<D*>(p); };
  const std::size_t nop = std::size_t(b.nop);
  const D tv = D{} + b.thr1;
  const M nosign = M{} + INT64_MAX;
  const D none = D{} + kNone;
  const double* xc = b.X + b.ld * std::size_t(c);
  const double* bp = b.bestp + nop * std::size_t(b.cols[c] - 1) + g0;
  D bpv[G], y[G], key[G];
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) {
    bpv[g] = at(bp + W * g);
    y[g] = D{};
    key[g] = to(b.first + g0 + W * g);
  }
  for (int p = 0; p < np; ++p) {
    const int q = b.sel[p], r = b.krow[q];
    const double* cm = b.cpad + b.kofs[q] + g0;
    const D xv = D{} + xc[r];
    const D kv = D{} + double(std::int64_t(r) * b.nc + c);
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      const D t = at(cm + W * g) * xv;
      const D ta = (D)((M)t & nosign);
      const M keep = bpv[g] * ta >= tv;
      y[g] = keep ? y[g] + t : y[g];
      const D cand = keep ? kv : none;
      key[g] = cand < key[g] ? cand : key[g];
    }
  }
  double* ac = b.acc + nop * std::size_t(c) + g0;
#pragma GCC unroll 8
  for (int g = 0; g < G; ++g) {
    to(ac + W * g) = y[g];
    to(b.first + g0 + W * g) = key[g];
  }
}

// Column by column: the elements that pass (listed without branches), then
// whole chunks of G vectors of orbitals and single vectors.
template <class D, class M, int G>
[[gnu::always_inline]] inline void half_block_w(const HalfBlock& b) {
  constexpr int W = sizeof(D) / sizeof(double);
  const std::size_t nop = std::size_t(b.nop);
  const double thr1 = b.thr1;
  for (int c = 0; c < b.nc; ++c) {
    const double* xc = b.X + b.ld * std::size_t(c);
    const double cb = b.cbest[c];
    int np = 0;
    for (int q = 0; q < b.nk; ++q) {
      const double x = xc[b.krow[q]];
      b.sel[np] = q;
      np += int(!(std::fabs(x) < 1.0) & !(std::fabs(cb * x * b.kcmu[q]) < thr1));
    }
    if (np == 0) continue;  // its sums stay zero
    std::size_t g0 = 0;
    for (; g0 + G * W <= nop; g0 += G * W) half_chunk<D, M, G>(b, c, np, g0);
    for (; g0 < nop; g0 += W) half_chunk<D, M, 1>(b, c, np, g0);
  }
}

// W lanes: two for the plain form (SSE2 registers; wider vectors there are
// split and their compares and selects done lane by lane), four for avx2.
XAL_LIST_FORMS_T(int W, W, void, half_block, (const HalfBlock& b), (b)) {
  if constexpr (W == 2)
    half_block_w<Vec2, Mask2, 4>(b);
  else
    half_block_w<Vec4, Mask4, 4>(b);
}

#if defined(__x86_64__)
// Eight lanes (x86-64-v4); no FMA, so the sums are the other forms'.
[[gnu::target("arch=x86-64-v4"), gnu::optimize("fp-contract=off"), gnu::noinline]] void half_block8(
    const HalfBlock& b) {
  half_block_w<Vec8, Mask8, 8>(b);
}
#endif

// The largest |X(r, c)| of the nr x nc block X (leading dimension ld),
// in four running maxima of consecutive elements, so the comparisons do not
// wait on each other.
double block_max(const double* X, std::size_t ld, int nr, int nc) {
  double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0;
  for (int c = 0; c < nc; ++c) {
    const double* x = X + ld * std::size_t(c);
    int r = 0;
    for (; r + 4 <= nr; r += 4) {
      m0 = std::max(m0, std::fabs(x[r]));
      m1 = std::max(m1, std::fabs(x[r + 1]));
      m2 = std::max(m2, std::fabs(x[r + 2]));
      m3 = std::max(m3, std::fabs(x[r + 3]));
    }
    for (; r < nr; ++r) m0 = std::max(m0, std::fabs(x[r]));
  }
  return std::max(std::max(m0, m1), std::max(m2, m3));
}

void half_block_any(const HalfBlock& b) {
#if defined(__x86_64__)
  if (kernel_form_on(KernelForm::avx512)) return half_block8(b);
#endif
  if (kernel_form_on(KernelForm::avx2)) return half_block_avx2<4>(b);
  half_block_plain<2>(b);
}

}  // namespace

void lmp_htr_write(LmpHtrStream& h, std::int64_t r) {
  const DirectPlace p = lmp_direct_place(r, h.u0, h.nfiles, h.per_file, ".htr");
  if (io::write_direct(p.unit, p.record, std::as_bytes(std::span<const std::int32_t>(h.rec))) != 0)
    fatalerr(1, "remzero", "Writing record " + std::to_string(r) + " failed on " + io::unit_path(p.unit));
}

void lmp_htr_read(const LmpHtrStream& h, std::int64_t r, std::span<std::int32_t> words) {
  const DirectPlace p = lmp_direct_place(r, h.u0, h.nfiles, h.per_file, ".htr");
  if (io::read_direct(p.unit, p.record, std::as_writable_bytes(words)) != 0)
    fatalerr(1, "binsloc", "Reading record " + std::to_string(r) + " failed on " + io::unit_path(p.unit));
}

void lmp_htr_decode(std::span<const std::int32_t> words, std::vector<LmpHtrEntry>& entries) {
  const auto lo = [](std::int32_t v) { return int(std::int16_t(std::uint32_t(v) & 0xffffu)); };
  const auto hi = [](std::int32_t v) { return int(std::int16_t(std::uint32_t(v) >> 16)); };
  for (std::size_t k = 0; k + 2 < words.size() && words[k] != -1; k += 3)
    entries.push_back({lo(words[k]), hi(words[k]), hi(words[k + 1]), lo(words[k + 1]), words[k + 2]});
}

void remzero(std::span<const double> out, double thr2, int lambda, int sigma, int am1, std::span<const int> touched,
             int m, std::span<const int> partners, int a, LmpHtrStream& h) {
  const int L = int(h.rec.size());
  for (int p = 0; p < m; ++p) {
    const int i = touched[std::size_t(p)];
    const int* pt = partners.data() + std::size_t(a) * std::size_t(i - 1);
    const int pi = pt[0] - 1;
    h.nvalues += pi;
    for (int q = 1; q <= pi; ++q) {
      const int j = pt[q];
      if (lambda == sigma && j < i) continue;
      const double v = out[std::size_t(q - 1) + std::size_t(am1) * std::size_t(p)];
      if (!(std::fabs(v) > thr2)) continue;
      // +2^31 itself does not fit a 4-byte integer either
      if (std::fabs(v) > 2147483648.0 || v >= 2147483648.0) {
        io::write_line(6, fmt::ld({"elem=", v}));
        fatalerr(1, "remzero",
                 "integral too large (beyond 2**31 units of the integral threshold: the first value of the lmp2 "
                 "card's thre option is too small for this molecule)",
                 j, i);
      }
      if (h.fill + 3 >= L) {
        h.rec[std::size_t(h.fill)] = -1;
        lmp_htr_write(h, ++h.nrec);
        h.fill = 0;
      }
      const auto pack = [](int lo, int hi) {
        return std::int32_t(std::uint32_t(std::uint16_t(lo)) | (std::uint32_t(std::uint16_t(hi)) << 16));
      };
      h.rec[std::size_t(h.fill)] = pack(lambda, sigma);
      h.rec[std::size_t(h.fill) + 1] = pack(j, i);
      h.rec[std::size_t(h.fill) + 2] = std::int32_t(std::trunc(v));
      h.fill += 3;
    }
  }
}

void skriv(LmpHtrStream& h) {
  if (h.fill <= 0) return;
  const int L = int(h.rec.size());
  if (L - h.fill <= 0) fatalerr(1, "skriv", "wrong wordcount", L, h.fill);
  h.rec[std::size_t(h.fill)] = -1;
  h.fill = 0;
  lmp_htr_write(h, ++h.nrec);
}

void lmphalf(int nbf, int nocc, int lam0, int lam1, int sig0, int sig1, const double* X,
             std::span<const int> rowlist, std::span<const int> collist, bool smal, const LmpHalfTables& tab,
             double s, double t1, double t2, LmpHalfWork& w, LmpHtrStream& h) {
  const double thr1 = t1 / s, thr2 = t2 / s, cmax = tab.cmax;
  const std::size_t nb = std::size_t(nbf), no = std::size_t(nocc), a = std::size_t(tab.a);
  const std::size_t nop = std::size_t(w.nop);
  const std::size_t am1 = a - 1;
  const double* C = tab.C;
  if (w.bestp.empty()) {
    w.cpad.assign(nop * nb, 0.0);
    w.bestp.assign(nop * nb, 0.0);
    w.order0.resize(no * nb);
    for (std::size_t mu = 0; mu < nb; ++mu)
      for (std::size_t i = 0; i < no; ++i) {
        w.cpad[i + nop * mu] = C[i + no * mu];
        const int best = tab.istab1[1 + a * (i + no * mu)];
        w.bestp[i + nop * mu] = std::fabs(C[std::size_t(best - 1) + no * mu]);
        w.order0[i + no * mu] = tab.istab[i + no * mu] - 1;
      }
    w.pos0.resize(no * nb);
    for (std::size_t mu = 0; mu < nb; ++mu)
      for (std::size_t k = 0; k < no; ++k) w.pos0[std::size_t(w.order0[k + no * mu]) + no * mu] = int(k);
  }
  for (int lam = lam0; lam <= lam1; ++lam)
    for (int sig = sig0; sig <= std::min(sig1, lam); ++sig) {
      int nr = 0, nc = 0;
      if (smal)
        lmpgblk(nbf, lam, sig, lam0, sig0, sig1, X, w.block.data(), rowlist, collist, nr, nc, w.rows, w.cols);
      else
        lmpxblk(nbf, lam, sig, lam0, sig0, sig1, X, w.block.data(), rowlist, collist, nr, nc, w.rows, w.cols);
      if (nr == 0 || nc == 0) continue;
      const double xmax = block_max(w.block.data(), nb, nr, nc);
      if (cmax * (cmax * xmax) < thr1) continue;
      // the rows that pass, the largest |C| at each row's and column's function
      const double bound = cmax * xmax;
      const auto best = [&](int mu) {
        const std::size_t f = std::size_t(mu - 1);
        return w.cpad[nop * f + std::size_t(w.order0[no * f])];
      };
      int nk = 0;
      for (int r = 0; r < nr; ++r) {
        const int mu = w.rows[std::size_t(r)];
        const double cmu = best(mu);
        if (std::fabs(cmu * bound) < thr1) continue;
        w.krow[std::size_t(nk)] = r;
        w.kofs[std::size_t(nk)] = nop * std::size_t(mu - 1);
        w.kcmu[std::size_t(nk++)] = cmu;
      }
      if (nk == 0) continue;
      for (int c = 0; c < nc; ++c) w.cbest[std::size_t(c)] = best(w.cols[std::size_t(c)]);
      const HalfBlock b{w.block.data(), nb,           nc,           w.nop,        w.cols.data(),
                        w.krow.data(),  w.kofs.data(), w.kcmu.data(), nk,          w.cpad.data(), w.bestp.data(),
                        thr1,           w.acc.data(),  w.first.data(), w.cbest.data(), w.sel.data()};
      half_block_any(b);
      // the touched orbitals in order of first touch: by element (rows, then
      // columns), then by decreasing |C(i, mu)| at the element's row
      int m = 0;
      for (std::size_t i = 0; i < no; ++i) {
        if (w.first[i] == kNone) continue;
        const std::int64_t e = std::int64_t(w.first[i]);
        const std::size_t mu = std::size_t(w.rows[std::size_t(e / nc)] - 1);
        w.rank[std::size_t(m++)] = e * std::int64_t(no) + std::int64_t(w.pos0[i + no * mu]);
        w.first[i] = kNone;
      }
      if (m == 0) continue;
      std::sort(w.rank.begin(), w.rank.begin() + m);
      for (int q = 0; q < m; ++q) {
        const std::int64_t e = w.rank[std::size_t(q)] / std::int64_t(no), k = w.rank[std::size_t(q)] % std::int64_t(no);
        const std::size_t mu = std::size_t(w.rows[std::size_t(e / nc)] - 1);
        w.touched[std::size_t(q)] = w.order0[std::size_t(k) + no * mu] + 1;
      }
      // the touched orbitals' sums by column (column by column, so the
      // accumulator is read in order), the accumulator left zero
      for (std::size_t c = 0; c < std::size_t(nc); ++c) {
        double* ac = w.acc.data() + nop * c;
        double* yc = w.y.data() + c;
        for (int q = 0; q < m; ++q) {
          const std::size_t i0 = std::size_t(w.touched[std::size_t(q)] - 1);
          yc[std::size_t(nc) * std::size_t(q)] = ac[i0];
          ac[i0] = 0.0;
        }
      }
      // out(p, i) is the sum over nu of y(nu, i) C(partner p, nu)
      for (int c = 0; c < nc; ++c)
        std::copy_n(C + no * std::size_t(w.cols[std::size_t(c)] - 1), no, w.g.begin() + std::ptrdiff_t(no * std::size_t(c)));
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nocc, m, nc, 1.0, w.g.data(), nocc, w.y.data(), nc, 0.0,
                  w.h.data(), nocc);
      for (int q = 0; q < m; ++q) {
        const int i = w.touched[std::size_t(q)];
        const int* pt = tab.partners.data() + a * std::size_t(i - 1);
        double* o = w.out.data() + am1 * std::size_t(q);
        const double* hq = w.h.data() + no * std::size_t(q);
        for (int p = 1; p < pt[0]; ++p) o[p - 1] = hq[pt[p] - 1];
      }
      const double c0 = cpusecs();
      remzero(w.out, thr2, lam, sig, int(am1), w.touched, m, tab.partners, tab.a, h);
      h.tpack += cpusecs() - c0;
    }
}

}  // namespace xal
