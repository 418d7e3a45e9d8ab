#include "integrals/engine/blkdrv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "integrals/deriv/digforc.h"
#include "integrals/deriv/forcasm.h"
#include "integrals/deriv/shifasm.h"
#include "integrals/deriv/hessasm.h"
#include "integrals/engine/blkpost.h"
#include "integrals/engine/blksph.h"
#include "integrals/engine/blkstab.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/blktail.h"
#include "integrals/engine/calcint2l.h"
#include "integrals/engine/blkwork.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/digest.h"
#include "integrals/engine/prepbk.h"
#include "integrals/engine/prepbl.h"
#include "integrals/engine/qprim.h"
#include "integrals/engine/qrtlists.h"
#include "integrals/engine/qrtsym.h"
#include "integrals/engine/quartet.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/engine/ssint.h"
#include "integrals/engine/twelblk.h"
#include "integrals/engine/twelfuse.h"
#include "integrals/setup/blksize.h"
#include "integrals/setup/schwscr.h"
#include "integrals/setup/settings.h"

namespace xal {

int requests() {
  int nreq = 0, nmark = 0;
  PoolWord lastw, avail, highw, basem1;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  return nreq;
}

PoolWord first_free() {
  PoolWord f = 0;
  getmem(1, f);
  relmem(1);
  return f;
}

std::string class_text(const BlockState& st) {
  const auto& t = st.qrtclass.ITYPE;
  auto word = [](int type) { return std::string(kShellTypeWord[std::size_t(std::clamp(type, 1, kShellTypes) - 1)]); };
  return "(" + word(t[0]) + " " + word(t[1]) + "|" + word(t[2]) + " " + word(t[3]) + ")";
}

namespace {

using std::size_t;
using i64 = std::int64_t;

[[gnu::always_inline]] inline int* ints(int pos, i64 n) {
  return pool_ints(pos, std::max<i64>(n, 1)).data();
}

// Pair arrays of the task: packed pair count, iis / jjs (0-based by pair),
// pair table (nbl2 x maxpair), pair counts (0-based by block).
struct TaskPairs {
  const int *iis, *jjs, *ipairs, *inpairs;
};

TaskPairs task_pairs(const TaskPlan& r) {
  const i64 npair = i64(r.ncsx) * (r.ncsx + 1) / 2;
  return {ints(r.iis, npair), ints(r.jjs, npair), ints(r.ipairs, i64(r.nbl2) * r.maxpair),
          ints(r.inpairs, r.nbl2)};
}

// Pair arrays of the block as the quartet set-up reads them.
BlockPairs block_pairs(const BlockState& t, int nij, int nklx) {
  const QrtClass& q = t.qrtclass;
  const BlkWork& w = t.blkwork;
  BlockPairs bp;
  bp.nij = nij;
  bp.nkl = nklx;
  bp.npij = q.NPAB;
  bp.npkl = q.NPCD;
  bp.bnpij = t.bnpij;
  bp.bnpkl = t.bnpkl;
  bp.offij = t.offij;
  bp.offkl = t.offkl;
  bp.pdpij = bl(t.pdpij);
  bp.pdrij = bl(t.pdrij);
  bp.pdpkl = bl(t.pdpkl);
  bp.pdrkl = bl(t.pdrkl);
  bp.ppij1 = bl(w.ppij1);
  bp.ppij2 = bl(w.ppij2);
  bp.ppij3 = bl(w.ppij3);
  bp.ppij4 = bl(w.ppij4);
  bp.ppij5 = bl(w.ppij5);
  bp.ppij6 = bl(w.ppij6);
  bp.ppkl1 = bl(w.ppkl1);
  bp.ppkl2 = bl(w.ppkl2);
  bp.ppkl3 = bl(w.ppkl3);
  bp.ppkl4 = bl(w.ppkl4);
  bp.ppkl5 = bl(w.ppkl5);
  bp.ppkl6 = bl(w.ppkl6);
  return bp;
}

// The quartet list of the block's arrays.
QuartetList quartet_list(const BlkWork& w, int nq) {
  QuartetList ql;
  ql.qi5 = ints(w.qi5, nq);
  ql.qi3 = ints(w.qi3, nq);
  ql.qi4 = ints(w.qi4, nq);
  ql.qw1 = bl(w.qw1);
  ql.qw3 = bl(w.qw3);
  ql.qw4 = bl(w.qw4);
  ql.qw5 = bl(w.qw5);
  ql.qw6 = bl(w.qw6);
  ql.qw7 = bl(w.qw7);
  ql.qc1 = bl(w.qc1);
  ql.qc2 = bl(w.qc2);
  ql.qc3 = bl(w.qc3);
  ql.qc4 = bl(w.qc4);
  ql.qc5 = bl(w.qc5);
  ql.qm1 = bl(w.qm1);
  ql.qm2 = bl(w.qm2);
  ql.qcm = bl(w.qcm);
  return ql;
}

// What the quartet set-up reads besides the pair arrays.
QprimIn qprim_in(const BlockState& st, int nq, int nkl, int idens) {
  const BlkWork& w = st.blkwork;
  QprimIn in;
  in.diag = nkl == 0 ? 0 : 1;
  in.nsym = st.plan.nsymx;
  in.mask = ints(st.pqlist, nq);
  in.dens = bl(idens);
  in.qi1 = ints(w.qi1, nq);
  if (in.nsym > 0) {
    in.jump = pool_ints(getivalf("jump"), 1).data();
    in.symfac = bl(getivalf("isymfac"));
  }
  in.ketmax = bl(st.pdmxkl);
  return in;
}

// Coefficient products of the listed quartets for the current primitives
// (ia, ib, ic, id), combination u = ((g1 n2 + g2) n3 + g3) n4 + g4, into
// qgv (ncomb, positions).
void blkcmb(const BlockState& st, bool route1, int n, const int* list, int nij, int nklx, int ia,
            int ib, int ic, int id, int ijp, int klp) {
  const QrtClass& q = st.qrtclass;
  const BlkWork& w = st.blkwork;
  const int G = q.NGCQ, ga = q.NGC[0], gb = q.NGC[1], gc = q.NGC[2], gd = q.NGC[3];
  double* qgv = bl(w.qgv);
  const int* qi3 = ints(w.qi3, 1);
  const int* qi4 = ints(w.qi4, 1);
  const double *A = bl(w.gcia), *B = bl(w.gcjb), *C = bl(w.gckc), *D = bl(w.gcld);
  const double *AB = bl(w.gcij), *CD = bl(w.gckl);
  for (int m = 0; m < n; ++m) {
    const int pos = list[m];
    const size_t t = size_t(qi3[pos - 1] - 1), s = size_t(qi4[pos - 1] - 1);
    int u = 0;
    for (int g1 = 0; g1 < ga; ++g1)
      for (int g2 = 0; g2 < gb; ++g2) {
        const double bra =
            route1 ? A[t + size_t(nij) * (size_t(g1) + size_t(ga) * size_t(ia - 1))] *
                         B[t + size_t(nij) * (size_t(g2) + size_t(gb) * size_t(ib - 1))]
                   : AB[size_t(g1) + size_t(ga) * (size_t(g2) + size_t(gb) * size_t(ijp - 1))];
        for (int g3 = 0; g3 < gc; ++g3)
          for (int g4 = 0; g4 < gd; ++g4, ++u) {
            const double ket =
                route1 ? C[s + size_t(nklx) * (size_t(g3) + size_t(gc) * size_t(ic - 1))] *
                             D[s + size_t(nklx) * (size_t(g4) + size_t(gd) * size_t(id - 1))]
                       : CD[size_t(g3) + size_t(gc) * (size_t(g4) + size_t(gd) * size_t(klp - 1))];
            qgv[size_t(u) + size_t(G) * size_t(pos - 1)] = bra * ket;
          }
      }
  }
}

// out(x, u) := acc(u, x): the combination index moved from fastest to
// slowest over n values.
void blkcopy_t(const double* acc, double* out, size_t n, int G) {
  for (size_t x = 0; x < n; ++x)
    for (int u = 0; u < G; ++u) out[x + n * size_t(u)] = acc[size_t(u) + size_t(G) * x];
}

// out(i, u) := c[ld u], u = 0..2, for a list of n.
[[gnu::always_inline]] inline void put3(const double* c, size_t ld, double* out, size_t i,
                                        size_t n) {
  out[i] = c[0];
  out[i + n] = c[ld];
  out[i + 2 * n] = c[2 * ld];
}

// out(i, u) := src(pair(list(i)) - 1 + ld u), u = 0..2, i < n.
void gather3(size_t n, const int* list, const int* pair, const double* src, size_t ld,
             double* out) {
  for (size_t i = 0; i < n; ++i) put3(src + (pair[list[i] - 1] - 1), ld, out, i, n);
}

// o(i) := col(at(i)), i < m.
[[gnu::always_inline]] inline void pick(size_t m, const size_t* __restrict at,
                                        const double* __restrict col, double* __restrict o) {
  for (size_t i = 0; i < m; ++i) o[i] = col[at[i]];
}

// out(i, c) := src(pair(list(i)) - 1 + ld s), i < n, for the columns (s, c)
// that cols(f) passes to f as f(s, c); the places looked up once per
// stretch of 64 quartets.
template <class Cols>
void gatherby(size_t n, const int* list, const int* pair, const double* src, size_t ld,
              double* out, Cols cols) {
  size_t at[64];
  for (size_t i0 = 0; i0 < n; i0 += 64) {
    const size_t m = std::min<size_t>(64, n - i0);
    for (size_t i = 0; i < m; ++i) at[i] = size_t(pair[list[i0 + i] - 1] - 1);
    cols([&](size_t s, size_t c) { pick(m, at, src + ld * s, out + i0 + n * c); });
  }
}

// Columns c < ncols.
void gathercols(size_t n, const int* list, const int* pair, const double* src, size_t ld,
                size_t ncols, double* out) {
  gatherby(n, list, pair, src, ld, out, [ncols](auto f) {
    for (size_t c = 0; c < ncols; ++c) f(c, c);
  });
}

// kappa(n, 3, g): the column of x^k along x, which holds g_u/(2 eta) of g_u = k.
inline size_t kapxk(int k) { return 3 * size_t(cartnum(k, 0, 0) - 1); }

// f(column u + 3 (g - 1), g_u) for every u and function g of l = 0..lmax.
template <class F>
void eachkap(int lmax, F f) {
  for (int l = 0; l <= lmax; ++l)
    for (int x = l; x >= 0; --x)
      for (int y = l - x; y >= 0; --y) {
        const int e[3] = {x, y, l - x - y};
        const size_t g = size_t(cartnum(x, y, l - x - y) - 1);
        for (size_t u = 0; u < 3; ++u) f(u + 3 * g, e[u]);
      }
}

// A column c of kappa, its g_u = k and (k > 0) the column x of x^k along x.
struct KapCol {
  int c, k, x;
};
// eachkap's columns for l = 0..lmax, made once per lmax: all of them, and
// those with g_u > 0 other than the column of x^k along x.
struct KapTab {
  std::vector<KapCol> all, others, nonzero;  // nonzero: those with g_u > 0
};
const KapTab& kaptab(int lmax) {
  thread_local std::vector<KapTab> tab;
  if (tab.size() <= size_t(lmax)) tab.resize(size_t(lmax) + 1);
  KapTab& t = tab[size_t(lmax)];
  if (t.all.empty())
    eachkap(lmax, [&](size_t c, int k) {
      const int x = k > 0 ? int(kapxk(k)) : 0;
      t.all.push_back({int(c), k, x});
      if (k > 0 && c != size_t(x)) t.others.push_back({int(c), k, x});
      if (k > 0) t.nonzero.push_back({int(c), k, x});
    });
  return t;
}

// The columns u + 3 (g - 1) of (n, 3, g) whose function g (l = 0..lmax,
// kt = kaptab(lmax)) has a non-zero exponent g_u, each from the ket's
// column k = g_u of src (g_u/(2 eta) follows from g_u alone): on lists of
// 8 or more each k is gathered once, into the column of x^k along x, and
// copied to the other columns of that k; shorter lists gather every column
// (a copy's call costs more there).
void gatherkap(size_t n, const int* list, const int* pair, const double* src, size_t ld,
               int lmax, const KapTab& kt, double* out) {
  gatherby(n, list, pair, src, ld, out, [&](auto f) {
    for (int k = 1; k <= lmax; ++k) f(size_t(k), kapxk(k));
    if (n < 8)
      for (const KapCol& o : kt.others) f(size_t(o.k), size_t(o.c));
  });
  if (n >= 8)
    for (const KapCol& o : kt.others)
      std::copy_n(out + n * size_t(o.x), n, out + n * size_t(o.c));
}

// gather3 of both sides in one pass over the list: out1 from src1 by
// pair1, out2 from src2 by pair2.
void gather3x2(size_t n, const int* list, const int* pair1, const double* src1, size_t ld1,
               double* out1, const int* pair2, const double* src2, size_t ld2, double* out2) {
  for (size_t i = 0; i < n; ++i) {
    const int pos = list[i];
    put3(src1 + (pair1[pos - 1] - 1), ld1, out1, i, n);
    put3(src2 + (pair2[pos - 1] - 1), ld2, out2, i, n);
  }
}

// Low classes, both routes; pl: the pair-list driver's quartet set-up.
void blk_s(BlockState& r, bool route1, bool& none, int nq, int nij, int nklx, int nkl, int idens,
           bool pl) {
  const QrtClass& q = r.qrtclass;
  BlkWork& w = r.blkwork;
  int lt = 0, c3lt = 0, tsize = 0, nreq = 0;
  memrecur(r, nq, lt, c3lt, tsize, nreq);
  r.ibatch = w.blkbuf;
  none = true;
  const int G = q.NGCQ, ncomp = q.NQ;
  int gbuf = 1;
  if (G > 1) getmem(i64(G) * ncomp * nq, gbuf);
  const BlockPairs bp = block_pairs(r, nij, nklx);
  const QprimIn in = qprim_in(r, nq, nkl, idens);
  QuartetList ql = quartet_list(w, nq);
  SsintIn si;
  si.list = ql.qi5;
  si.qw6 = ql.qw6;
  si.qw7 = ql.qw7;
  si.qc2 = ql.qc2;
  si.qc4 = ql.qc4;
  si.values = bl(w.blkbuf2);
  si.gwork = bl(w.qc1);
  si.qw2 = bl(w.qw2);
  si.qi3 = ql.qi3;
  si.qi4 = ql.qi4;
  si.nij = nij;
  si.nkl = nklx;
  si.ratio = {bl(w.primb2a), bl(w.primb2b), bl(w.primk2c), bl(w.primk2d)};
  double* batch = bl(w.blkbuf);
  const int nB = q.NPRIM[1], nD = q.NPRIM[3];
  passbounds(r, bp, in, route1, pl);
  const auto setup = route1 ? (pl ? qprim_s1p : qprim_s1) : (pl ? qprim_s2p : qprim_s2);
  for (int ijp = 1; ijp <= q.NPAB; ++ijp)
    for (int klp = 1; klp <= q.NPCD; ++klp) {
      r.stats.nqtot += nq;
      if (passempty(r.passb, bp, in, route1, ijp, klp)) continue;
      const int n = setup(r, bp, in, ijp, klp, ql);
      r.stats.nqcomp += n;
      if (n == 0) continue;
      if (none && n < nq) zeroqrt(r, nq, n, nq - n, q.NIJ, q.NKL, ql.qi5, G, gbuf);
      si.count = n;
      si.prim = {(ijp - 1) / nB + 1, (ijp - 1) % nB + 1, (klp - 1) / nD + 1, (klp - 1) % nD + 1};
      if (G == 1) {
        (route1 ? ssint_s1 : ssint_s2)(r, none, nq, si, batch);
      } else {
        blkcmb(r, route1, n, ql.qi5, nij, nklx, si.prim[0], si.prim[1], si.prim[2], si.prim[3], ijp,
               klp);
        ssfmint(r, none, nq, si, G, bl(w.qgv), ncomp, bl(gbuf));
      }
    }
  if (G > 1) {
    if (!none) blkcopy_t(bl(gbuf), batch, size_t(ncomp) * size_t(nq), G);
    relmem(1);
  }
  relmem(nreq);
}

// out(i) := 2 E(pair(list(i)), p) for i = 1..n; E (M, primitives), pair
// numbers 1-based by quartet position.
void dens2x(int n, int M, int p, const int* pair, const int* list, const double* E, double* out) {
  const double* col = E + size_t(M) * size_t(p - 1);
  for (int i = 0; i < n; ++i) out[i] = 2.0 * col[pair[list[i] - 1] - 1];
}

// 2 b(q) / max(1, a(p)), the largest over n pairs on route 1.
double dscmax(const double* a, const double* b, int n, int p, int s, bool route1) {
  if (!route1) return 2.0 * b[s - 1] / std::max(1.0, a[p - 1]);
  double t = 0.0;
  for (int l = 0; l < n; ++l)
    t = std::max(t, 2.0 * b[size_t(l) + size_t(n) * size_t(s - 1)] /
                        std::max(1.0, a[size_t(l) + size_t(n) * size_t(p - 1)]));
  return t;
}

// Route 1's blocks of one quartet (unstable blocks, one-atom jobs) run one
// quartet per primitive pass, and its blocks of a few quartets short lists.
// The passes' list entries are stashed (quartet index fastest at stride
// kCap), the passes of each transfer case run through twelblk as one list,
// and the passes are then digested in their order, each as if run alone.
constexpr int kMaxComb = 64;
// The most quartets of a block whose passes are stashed together.
constexpr int kStashFew = 16;
// "forc": the largest [e0|f0] (NIJ NKL) whose passes are stashed (beyond
// it the stashed passes' results outgrow the caches and one pass at a time
// runs faster); of a block of several quartets the most quartets and the
// smallest [e0|f0] whose passes are (below it the stash's copies cost what
// the longer lists save).
constexpr int kForcStashMax = 4096;
constexpr int kForcFew = 4;
constexpr int kForcFewMin = 1000;

class PassStash {
 public:
  static constexpr int kCap = 32;  // quartets of the stashed passes (a multiple of 4)
  struct Pass {
    int ia, ib, ic, id, ijp, klp;
    double fa = 0.0, fb = 0.0, fc = 0.0;  // "forc": the pass's exponent factors
  };
  // Per-pass records (first quartet at base of a list of len) and each
  // stashed quartet's block position, off the stack (the block routine's
  // frame stays small).
  struct Entries {
    Pass pass[kCap];
    TwelCase tc[kCap];
    size_t base[kCap], len[kCap];
    int first[kCap], count[kCap], pos[kCap];
    int slot[kCap], at[kCap];  // each pass's stage and first entry there
    double coef[kCap * kMaxComb];
    double qex[3][kCap];  // "forc", a few quartets: each stashed quartet's fa, fb, fc
  };

  // Not yet set up: the block routine keeps one in its frame and starts
  // it only for the blocks it stashes (no fill of its arrays on the others).
  PassStash() : en_(entries()) {}
  void start(const QrtClass& q, int nq, int lt, int nfw, int tsize) {
    nq_ = nq;
    nm_ = size_t(std::max(q.LT - 1, 1));
    kmax_ = std::max(q.LT - 2, 0);
    nef_ = size_t(q.NIJ) * q.NKL;
    lt_ = lt;
    nfw_ = nfw;
    tsize_ = tsize;
    // Widths: qw7, qw6 one; qc1..qc5 three; qw3, qw4, qw5 one; qm1, qm2
    // nm; kappa's values LT-2.
    const size_t w[kCols + 1] = {1, 1, 3, 3, 3, 3, 3, 1, 1, 1, nm_, nm_, size_t(kmax_)};
    std::copy_n(w, kCols + 1, w_);
    width_ = 20 + 2 * nm_ + size_t(kmax_);
    for (int k = 1; k <= kmax_; ++k) kx_[k] = kapxk(k);
    const size_t sct = 3 * size_t(c3(q.LT - 1));
    // recef: room for every list padded to four entries.
    const size_t per = (kSlots + 1) * width_ + sct + size_t(lt) * size_t(nfw) + 4 * nef_ +
                       size_t(tsize);
    thread_local std::vector<double> buf;
    if (buf.size() < kCap * per) buf.resize(kCap * per);
    stage_ = buf.data();
    list_ = stage_ + kSlots * kCap * width_;
    kap_ = list_ + kCap * width_;
    recm_ = kap_ + kCap * sct;
    recef_ = recm_ + kCap * size_t(lt) * size_t(nfw);
    recsum_ = recef_ + 4 * kCap * nef_;
  }

  // kapxk(k), k = 1..LT-2.
  size_t kx(int k) const { return kx_[size_t(k)]; }
  // Whether a pass of n quartets of case tc still fits.
  bool fits(int n, const TwelCase& tc) const {
    return m_ + n <= kCap && (slot(tc) >= 0 || nslots_ < kSlots);
  }
  // A quartet's columns read where they lie: qc1, qc3, qm1, qm2 as in a
  // list of one, kappa's values by g_u (kap[g_u]; nullptr: ql's).
  struct InPlace {
    const double *qc1, *qc3, *qm1, *qm2, *kap;
  };
  // The n quartets of ql as the next pass, in the stage of its case; of
  // kappa only the values g_u/(2 eta) of g_u = 1..LT-2 (from the columns of
  // x^k along x). One quartet may give some columns in place (at); qex,
  // "forc" of a few quartets: the pass's factors fa(n), fb(n), fc(n).
  [[gnu::noinline]] void add(const QuartetList& ql, int n, const TwelCase& tc, const Pass& p,
                             const InPlace* at = nullptr,
                             const std::array<const double*, 3>* qex = nullptr) {
    int sl = slot(tc);
    if (sl < 0) {
      sl = nslots_++;
      stc_[sl] = tc;
      scount_[sl] = 0;
    }
    en_.pass[k_] = p;
    en_.tc[k_] = tc;
    en_.first[k_] = m_;
    en_.count[k_] = n;
    en_.slot[k_] = sl;
    en_.at[k_] = scount_[sl];
    const size_t nn = size_t(n);
    if (qex)
      for (int c = 0; c < 3; ++c)
        for (size_t i = 0; i < nn; ++i) en_.qex[c][size_t(m_) + i] = (*qex)[size_t(c)][i];
    double* o0 = stage_ + size_t(sl) * kCap * width_ + size_t(scount_[sl]);
    if (n == 1) {
      // One quartet: every column's values in a row, fixed widths but the
      // factors'.
      en_.pos[size_t(m_)] = ql.qi5[0];
      double* o = o0;
      auto put = [&](const double* from, size_t w) {
        for (size_t j = 0; j < w; ++j) o[kCap * j] = from[j];
        o += kCap * w;
      };
      o[0] = ql.qw7[0];
      o[kCap] = ql.qw6[0];
      o += 2 * kCap;
      const double* const c[] = {at ? at->qc1 : ql.qc1, ql.qc2, at ? at->qc3 : ql.qc3, ql.qc4,
                                 ql.qc5};
      for (const double* from : c) {
        o[0] = from[0];
        o[kCap] = from[1];
        o[2 * kCap] = from[2];
        o += 3 * kCap;
      }
      o[0] = ql.qw3[0];
      o[kCap] = ql.qw4[0];
      o[2 * kCap] = ql.qw5[0];
      o += 3 * kCap;
      put(at ? at->qm1 : ql.qm1, nm_);
      put(at ? at->qm2 : ql.qm2, nm_);
      if (at && at->kap) {
        for (int k = 1; k <= kmax_; ++k) o[kCap * size_t(k - 1)] = at->kap[k];
      } else {
        for (int k = 1; k <= kmax_; ++k) o[kCap * size_t(k - 1)] = ql.qcm[kx_[k]];
      }
    } else {
      const Cols src = cols(ql);
      for (size_t i = 0; i < nn; ++i) {
        en_.pos[size_t(m_) + i] = ql.qi5[i];
        double* o = o0 + i;
        for (int c = 0; c < kCols; ++c) {
          const double* from = src[size_t(c)] + i;
          const size_t w = w_[c];
          for (size_t j = 0; j < w; ++j) o[kCap * j] = from[nn * j];
          o += kCap * w;
        }
        for (int k = 1; k <= kmax_; ++k) o[kCap * size_t(k - 1)] = ql.qcm[nn * kx_[k] + i];
      }
    }
    scount_[sl] += n;
    m_ += n;
    ++k_;
  }
  // twelblk over the stashed entries of each case, then their digestion in
  // pass order straight from the lists' [e0|f0] (no sp shells): the sums of
  // intdig1, or of intdigg with each pass's coefficient products from
  // combos(pass, out); "forc" the derivative digestion's (a few quartets:
  // forcpasses, with the block's hold and a scratch of nq NIJ NKL).
  template <class Combos>
  [[gnu::noinline]] void run(BlockState& r, QuartetList ql, int& flag, double* target, int G,
                             Combos&& combos, ForcHold* hold = nullptr,
                             double* scratch = nullptr) {
    if (k_ == 0) return;
    size_t off = 0;  // entries of the lists run so far
    size_t soff[kSlots], slen[kSlots];
    for (int sl = 0; sl < nslots_; ++sl) {
      const TwelCase tc = stc_[sl];
      const int n = scount_[sl];
      // A short list of a case with an unrolled kernel is padded to four
      // with copies of its last entry (each entry's values its own).
      const bool fuses = twel_fuses(r, tc.d, tc.e, tc.icase);
      const int nl = n < 4 && fuses ? 4 : n;
      soff[sl] = off;
      slen[sl] = size_t(nl);
      list(ql, stage_ + size_t(sl) * kCap * width_, n, nl, fuses && nl >= 4);
      twelblk(r, ql, TwelWork{recm_, recef_ + off * nef_, recsum_, DDv{}}, nl, lt_, nfw_,
              tsize_, tc.d, tc.e, tc.icase);
      off += size_t(nl);
    }
    for (int j = 0; j < k_; ++j) {
      const int sl = en_.slot[j];
      en_.base[j] = soff[sl] * nef_ + size_t(en_.at[j]);
      en_.len[j] = slen[sl];
    }
    if (nq_ == 1) {
      for (int j = 0; G > 1 && j < k_; ++j) combos(en_.pass[j], en_.coef + size_t(G) * size_t(j));
      if (std::string_view(r.taskwd) == "forc")
        forcsums(r.qrtclass, (flag & 1) != 0, target, G);
      else
        sums(r.qrtclass, (flag & 1) != 0, target, G);
      if (flag & 1) flag = 0;
    } else if (std::string_view(r.taskwd) == "forc") {
      forcpasses(r.qrtclass, flag, target, hold, scratch);
    } else {
      // intdig1's kernel per pass, in pass order (one contraction).
      const QrtClass& q = r.qrtclass;
      for (int j = 0; j < k_; ++j)
        digfock_ld(r, flag, nq_, en_.count[j], recef_ + en_.base[j], std::ptrdiff_t(en_.len[j]),
                   q.NIJ, target, en_.pos + en_.first[j]);
    }
    k_ = 0;
    m_ = 0;
    nslots_ = 0;
  }

 private:
  static constexpr int kSlots = 4;  // cases stashed at once
  int slot(const TwelCase& tc) const {
    for (int sl = 0; sl < nslots_; ++sl)
      if (same(stc_[sl], tc)) return sl;
    return -1;
  }
  static Entries& entries() {
    thread_local Entries e;
    return e;
  }
  // The list's arrays that twelblk reads on route 1 but kappa (the last
  // stashed column holds kappa's values by g_u).
  static constexpr int kCols = 12;
  using Cols = std::array<double*, kCols>;
  static Cols cols(const QuartetList& ql) {
    return {ql.qw7, ql.qw6, ql.qc1, ql.qc2, ql.qc3, ql.qc4,
            ql.qc5, ql.qw3, ql.qw4, ql.qw5, ql.qm1, ql.qm2};
  }
  static void setcols(QuartetList& ql, const Cols& c) {
    ql.qw7 = c[0], ql.qw6 = c[1], ql.qc1 = c[2], ql.qc2 = c[3], ql.qc3 = c[4], ql.qc4 = c[5];
    ql.qc5 = c[6], ql.qw3 = c[7], ql.qw4 = c[8], ql.qw5 = c[9], ql.qm1 = c[10], ql.qm2 = c[11];
  }
  static bool same(const TwelCase& a, const TwelCase& b) {
    return a.d == b.d && a.e == b.e && a.icase == b.icase;
  }
  // The list of a case's stage (its first `used` entries, the last of them
  // repeated up to nn): ql's arrays in list_ and kap_, quartet index
  // fastest; for an unrolled kernel (fused) kappa's columns of x^k along x
  // only.
  void list(QuartetList& ql, const double* stage, int used, int nn, bool fused) {
    const size_t n = size_t(nn);
    Cols dst{};
    if (n == 4) {
      // The short lists, every row one step.
      const size_t p1 = used > 1 ? 1 : 0, p2 = used > 2 ? 2 : p1, p3 = used > 3 ? 3 : p2;
      const double* in = stage;
      double* out = list_;
      for (size_t j = 0; j < width_; ++j, in += kCap, out += 4) {
        out[0] = in[0];
        out[1] = in[p1];
        out[2] = in[p2];
        out[3] = in[p3];
      }
    } else {
      // Rows in fours: a row's last four may run into the next row, which
      // is written after it (a stage row holds kCap, a multiple of four).
      const double* in = stage;
      double* out = list_;
      for (size_t j = 0; j < width_; ++j, in += kCap, out += n)
        for (size_t i = 0; i < n; i += 4) {
#pragma GCC unroll 4
          for (size_t k = 0; k < 4; ++k) out[i + k] = in[i + k];
        }
    }
    double* out = list_;
    for (int c = 0; c < kCols; ++c) {
      dst[size_t(c)] = out;
      out += n * w_[c];
    }
    setcols(ql, dst);
    // kappa(n, 3, g): g_u/(2 eta) by g_u; where g_u = 0, 0 for a list of
    // one (the transfer reads no such column on longer lists).
    const double* kv = out;
    ql.qcm = kap_;
    if (fused) {
      for (int k = 1; k <= kmax_; ++k)
        std::copy_n(kv + n * size_t(k - 1), n, kap_ + n * kapxk(k));
      return;
    }
    if (n == 1) std::fill_n(kap_, 3 * size_t(c3(kmax_ + 1)), 0.0);
    const std::vector<KapCol>& nz = kaptab(kmax_).nonzero;
    if (n == 4) {
      for (const KapCol& kc : nz)
        std::memcpy(kap_ + 4 * size_t(kc.c), kv + 4 * size_t(kc.k - 1), 4 * sizeof(double));
    } else {
      for (const KapCol& kc : nz) {
        const double* v = kv + n * size_t(kc.k - 1);
        double* o = kap_ + n * size_t(kc.c);
        for (size_t i = 0; i < n; ++i) o[i] = v[i];
      }
    }
  }
  // Elements at..at+W-1 of t: the passes' values in pass order, the first
  // stored when first.
  template <int W>
  [[gnu::always_inline]] inline void chain(bool first, size_t at, double* t) const {
    double v[W];
    int j = 0;
    if (first) {
      const double* p = recef_ + en_.base[0] + en_.len[0] * at;
      const size_t s = en_.len[0];
#pragma GCC unroll 8
      for (int i = 0; i < W; ++i) v[i] = p[s * size_t(i)];
      j = 1;
    } else {
#pragma GCC unroll 8
      for (int i = 0; i < W; ++i) v[i] = t[at + size_t(i)];
    }
    for (; j < k_; ++j) {
      const double* p = recef_ + en_.base[j] + en_.len[j] * at;
      const size_t s = en_.len[j];
#pragma GCC unroll 8
      for (int i = 0; i < W; ++i) v[i] += p[s * size_t(i)];
    }
#pragma GCC unroll 8
    for (int i = 0; i < W; ++i) t[at + size_t(i)] = v[i];
  }
  // The block's digestion region e >= eb, f >= fb of the one quartet: per
  // element the passes' values in pass order, the first stored when first.
  void sums(const QrtClass& q, bool first, double* t, int G) const {
    const size_t nij = size_t(q.NIJ), g = size_t(G);
    const int eb = c3(q.MIJ - 1) + 1, fb = c3(q.MKL - 1) + 1;
    // Pass j's value of element at: recef_[en_.base[j] + en_.len[j] at].
    auto val = [&](int j, size_t at) { return recef_[en_.base[j] + en_.len[j] * at]; };
    if (G == 1) {
      // Eight, four, two elements at a time, then one: chains of sums side
      // by side.
      for (int f = fb; f <= q.NKL; ++f) {
        const size_t a0 = nij * size_t(f - 1);
        size_t e = size_t(eb - 1);
        for (; e + 8 <= nij; e += 8) chain<8>(first, a0 + e, t);
        if (e + 4 <= nij) chain<4>(first, a0 + e, t), e += 4;
        if (e + 2 <= nij) chain<2>(first, a0 + e, t), e += 2;
        if (e < nij) chain<1>(first, a0 + e, t);
      }
      return;
    }
    for (int f = fb; f <= q.NKL; ++f)
      for (int e = eb; e <= q.NIJ; ++e) {
        const size_t at = size_t(e - 1) + nij * size_t(f - 1);
        // intdigg's sums: a zero adds nothing (a first pass stores zeros).
        double* o = t + g * at;
        for (int j = 0; j < k_; ++j) {
          const double v = val(j, at);
          const double* cq = en_.coef + g * size_t(j);
          const bool st = first && j == 0;
          if (v == 0.0) {
            if (st) std::fill_n(o, g, 0.0);
          } else if (st) {
            for (size_t u = 0; u < g; ++u) o[u] = v * cq[u];
          } else {
            for (size_t u = 0; u < g; ++u) o[u] += v * cq[u];
          }
        }
      }
  }

  // The derivative digestion of the one quartet (four sections of
  // NIJ x NKL, first the plain values, then those times each pass's factors
  // fa, fb, fc), per element the passes' values in pass order, the first
  // stored when first: digforc1c's regions and sums (G = 1), or gdigforc's
  // with each pass's coefficient products (its first pass stores the whole
  // range, zeros where its value is zero; later passes skip zeros).
  void forcsums(const QrtClass& q, bool first, double* t, int G) const {
    const size_t nij = size_t(q.NIJ), cs = nij * size_t(q.NKL);
    const auto [e0, e1, e2, f0, f1, f2] = forc_ranges(q, q.NIJ, q.NKL);
    auto val = [&](int j, size_t at) { return recef_[en_.base[j] + en_.len[j] * at]; };
    if (G == 1) {
      // Component k of pass j: its value times 1, fa, fb or fc.
      auto region = [&](auto mask, int ea, int eb, int fa, int fb) {
        constexpr int M = decltype(mask)::value;
        for (int f = fa; f <= fb; ++f)
          for (int e = ea; e <= eb; ++e) {
            const size_t at = size_t(e - 1) + nij * size_t(f - 1);
            double* o = t + at;
            double v0 = 0.0, v1 = 0.0, v2 = 0.0, v3 = 0.0;
            int j = 0;
            if (first) {
              const double x = val(0, at);
              const Pass& p = en_.pass[0];
              if constexpr ((M & 1) != 0) v0 = x;
              if constexpr ((M & 2) != 0) v1 = p.fa * x;
              if constexpr ((M & 4) != 0) v2 = p.fb * x;
              if constexpr ((M & 8) != 0) v3 = p.fc * x;
              j = 1;
            } else {
              if constexpr ((M & 1) != 0) v0 = o[0];
              if constexpr ((M & 2) != 0) v1 = o[cs];
              if constexpr ((M & 4) != 0) v2 = o[2 * cs];
              if constexpr ((M & 8) != 0) v3 = o[3 * cs];
            }
            for (; j < k_; ++j) {
              const double x = val(j, at);
              const Pass& p = en_.pass[j];
              if constexpr ((M & 1) != 0) v0 += x;
              if constexpr ((M & 2) != 0) v1 += p.fa * x;
              if constexpr ((M & 4) != 0) v2 += p.fb * x;
              if constexpr ((M & 8) != 0) v3 += p.fc * x;
            }
            if constexpr ((M & 1) != 0) o[0] = v0;
            if constexpr ((M & 2) != 0) o[cs] = v1;
            if constexpr ((M & 4) != 0) o[2 * cs] = v2;
            if constexpr ((M & 8) != 0) o[3 * cs] = v3;
          }
      };
      region(std::integral_constant<int, kForcAll>{}, e0, e1 - 1, f0, f1 - 1);
      region(std::integral_constant<int, kForcC>{}, e0, e1 - 1, f1, f2);
      region(std::integral_constant<int, kForcAB>{}, e1, e2, f0, f1 - 1);
      return;
    }
    const size_t g = size_t(G), lq = 4 * g;
    double w[4 * kMaxComb];
    for (int j = 0; j < k_; ++j) {
      // The pass's weights: its coefficient products, then those times fa,
      // fb and fc.
      const double* cq = en_.coef + g * size_t(j);
      const Pass& p = en_.pass[j];
      for (size_t u = 0; u < g; ++u) {
        w[u] = cq[u];
        w[g + u] = p.fa * cq[u];
        w[2 * g + u] = p.fb * cq[u];
        w[3 * g + u] = p.fc * cq[u];
      }
      if (first && j == 0) {
        for (int f = f0; f <= f2; ++f)
          for (int e = e0; e <= e2; ++e) {
            const size_t at = size_t(e - 1) + nij * size_t(f - 1);
            const double x = val(0, at);
            double* o = t + lq * at;
            if (x != 0.0) {
              for (size_t u = 0; u < lq; ++u) o[u] = x * w[u];
            } else {
              std::fill_n(o, lq, 0.0);
            }
          }
        continue;
      }
      auto region = [&](int mask, int ea, int eb, int fa, int fb) {
        for (int f = fa; f <= fb; ++f)
          for (int e = ea; e <= eb; ++e) {
            const size_t at = size_t(e - 1) + nij * size_t(f - 1);
            const double x = val(j, at);
            if (x == 0.0) continue;
            double* o = t + lq * at;
            for (int k = 0; k < 4; ++k)
              if ((mask >> k & 1) != 0)
                for (size_t u = g * size_t(k); u < g * size_t(k + 1); ++u) o[u] += x * w[u];
          }
      };
      region(kForcAll, e0, e1 - 1, f0, f1 - 1);
      region(kForcC, e0, e1 - 1, f1, f2);
      region(kForcAB, e1, e2, f0, f1 - 1);
    }
  }

  // The derivative digestion of a few quartets' passes in pass order, as
  // blk_g's pass by pass: a complete pass held (its list entries len[j]
  // apart), any other flushing the hold and digested alone (digforc1) from
  // scratch (its values as a list of its count, the regions' places only).
  void forcpasses(const QrtClass& q, int& flag, double* t, ForcHold* hold,
                  double* scratch) const {
    const auto [e0, e1, e2, f0, f1, f2] = forc_ranges(q, q.NIJ, q.NKL);
    const size_t nij = size_t(q.NIJ);
    for (int j = 0; j < k_; ++j) {
      const int n = en_.count[j], m = en_.first[j];
      const size_t nn = size_t(n), ld = en_.len[j];
      const double* src = recef_ + en_.base[j];
      const double *fa = en_.qex[0] + m, *fb = en_.qex[1] + m, *fc = en_.qex[2] + m;
      if (hold && n == nq_) {
        hold->add(flag, src, fa, fb, fc, std::ptrdiff_t(ld));
        continue;
      }
      if (hold) hold->flush();
      const double* p = src;
      if (ld != nn) {
        for (int f = f0; f <= f2; ++f)
          for (int e = e0; e <= (f < f1 ? e2 : e1 - 1); ++e) {
            const size_t at = size_t(e - 1) + nij * size_t(f - 1);
            for (size_t i = 0; i < nn; ++i) scratch[nn * at + i] = src[ld * at + i];
          }
        p = scratch;
      }
      digforc1(q, flag, nq_, n, p, q.NIJ, q.NKL, t, en_.pos + m, fa, fb, fc);
    }
  }

  int nq_;
  size_t nm_;
  int kmax_;
  size_t nef_, width_ = 0;
  size_t w_[kCols + 1];  // each column's width
  int lt_, nfw_, tsize_;
  double *stage_, *list_, *kap_, *recm_, *recef_, *recsum_;
  int k_ = 0, m_ = 0;  // passes and quartets stashed
  Entries& en_;
  size_t kx_[32];  // kapxk(k), k = 1..kmax_
  TwelCase stc_[kSlots];      // each stage's case, its quartets
  int scount_[kSlots] = {}, nslots_ = 0;
};

// One block of a general class, both routes (pl: the pair-list driver's
// quartet set-up): what the opening fixes for the passes, the paths the
// passes take, and what they hand on (the first-batch flag, the stash, the
// hold, the previous pass's count).
struct GenBlock {
  using Setup = int (*)(const BlockState&, const BlockPairs&, const QprimIn&, int, int,
                        QuartetList&);
  // One pass's quartets: count, transfer case, and (route 1) its columns of
  // the pair arrays.
  struct PassView {
    int n, ijp, klp, ic, id;
    TwelCase tc;
    bool bra, trf;
    const double *cij, *ckl, *mij, *mkl, *kap;
  };

  GenBlock(BlockState& st, bool r1, int nq_, int nij_, int nklx_, bool stable_, bool pl_)
      : r(st), q(st.qrtclass), w(st.blkwork), route1(r1), nq(nq_), nij(nij_), nklx(nklx_),
        stable(stable_), pl(pl_) {}

  void open_block(int nkl, int idens);
  void choose_paths();
  void run_passes();
  void pass(int ijp, int klp);
  void exfactors(const PassView& v) const;
  void ssforc_pass(const PassView& v);
  void inplace_pass(const PassView& v);
  void gather_pass(const PassView& v);
  void route1_columns(const PassView& v, bool fuses, bool ket);
  void engine_and_digest(const PassView& v);
  void runstash();
  bool close_block();

  BlockState& r;
  QrtClass& q;
  BlkWork& w;
  const bool route1;
  const int nq, nij, nklx;
  const bool stable, pl;

  int lt = 0, nfw = 0, tsize = 0, nreq = 0;
  int flag = 1;
  int G = 1;
  std::string_view word;
  bool forc = false, hess = false, deriv = false;
  int ncomp = 1;
  int mij = 0, mkl = 0;  // the class's limits, restored at the end
  i64 part = 0;
  int gbuf = 1;
  bool qex = false;
  BlockPairs bp;
  QprimIn in;
  QuartetList ql;
  bool wide = false;
  TwelWork tw;
  int nm = 1, NT = 0;
  const double *pmij = nullptr, *pmkl = nullptr, *qpr = nullptr;
  int nB = 1, nD = 1;
  size_t sij = 0, skl = 0, snm = 0, sct = 0;
  const KapTab* kt = nullptr;
  bool ssforc_on = false;
  PassStash stashed;
  PassStash* stash = nullptr;
  double* target = nullptr;
  bool fusebra = false;
  std::optional<ForcHold> hold;
  bool inplace = false;
  Setup setup = nullptr;
  bool bragrow = false;
  // The bra pass's primitives, growth bound and the previous pass's count.
  int ia = 1, ib = 1, prev = 0;
  double grow = 0.0;
};

// The recursion arrays, the derivative tasks' lowered class limits, the
// accumulator of a contracted class, the doubled exponents, the pair and
// quartet views.
void GenBlock::open_block(int nkl, int idens) {
  memrecur(r, nq, lt, nfw, tsize, nreq);
  r.ibatch = w.blkbuf;
  G = q.NGCQ;
  word = r.taskwd;
  forc = word == "forc", hess = word == "hess", deriv = forc || hess;
  // "forc": four sections, and the batch holds one level below each pair's
  // range for the lowering terms of the assembling; "hess": ten sections
  // and two levels.
  ncomp = forc ? 4 : hess ? 10 : 1;
  const int drop = forc ? 1 : hess ? 2 : 0;
  mij = q.MIJ, mkl = q.MKL;
  q.MIJ = std::max(mij - drop, 1);
  q.MKL = std::max(mkl - drop, 1);
  part = i64(nq) * q.NIJ * q.NKL;
  if (G > 1) getmem(part * G * ncomp, gbuf);
  qex = route1 && deriv;
  if (qex) {
    getmem(nq, w.qexa);
    getmem(nq, w.qexb);
    getmem(nq, w.qexc);
  }
  bp = block_pairs(r, nij, nklx);
  // Route 2: both sides' pair records (the pair set-up forms them).
  if (!route1) {
    bp.ppijr = r.recij.data();
    bp.ppklr = (r.ketbra ? r.recij : r.reckl).data();
  }
  in = qprim_in(r, nq, nkl, idens);
  ql = quartet_list(w, nq);
  // A wide class digests double-double [e0|f0] (in recsum's words) into a
  // double-double blkbuf2.
  wide = twel_wide(word, q.LT, q.NSP, G);
  tw = TwelWork{bl(w.recm), bl(w.recef), bl(w.recsum), wide ? wide_ef(r, nq) : DDv{}};
  nm = std::max(q.LT - 1, 1), NT = c3(q.LT - 1);
  pmij = bl(w.ppmij);
  pmkl = bl(w.ppmkl);
  qpr = bl(w.qpr);
  nB = q.NPRIM[1], nD = q.NPRIM[3];
  sij = size_t(nij), skl = size_t(nklx);
  kt = route1 && q.LT >= 3 ? &kaptab(q.LT - 2) : nullptr;
}

// The paths of the passes: ssforc, the stash (in place or listed), the
// hold, the fused bra.
void GenBlock::choose_paths() {
  // "forc" (ss|ss) with one contraction: each pass formed and digested by
  // ssforc (neither stash nor hold).
  ssforc_on = forc && q.LT == 3 && G == 1 && !wide;
  // A block of one quartet on route 1 runs its passes together (plain
  // integrals in double, no sp shell) when they are four or more, or any
  // number where the class has an unrolled kernel (short lists are padded
  // to its four; without one, three run faster one by one); a block of a few
  // quartets with one contraction when it has two passes or more and its
  // lists are shorter than those kernels' four, or its class has no such
  // kernel; with one pass when it has fewer than four quartets and a kernel
  // of ten orders or more (on the lower classes the stash's copies cost
  // more than the kernel saves). "forc" stashes the passes of blocks of one
  // quartet with each pass's exponent factors, and those of blocks of two to
  // kForcFew quartets, two passes or more and at least kForcFewMin
  // elements of [e0|f0] with each quartet's (their lists two to four long
  // one pass at a time; with five to eight the lowest classes ran slower).
  const int npass = q.NPAB * q.NPCD;
  auto unrolled = [&] {
    return twel_fused(true, false, q.LT, q.LKL, q.MIJ, q.MKL) ||
           twel_fused(true, true, q.LT, q.LIJ, q.MKL, q.MIJ);
  };
  const bool gather =
      nq == 1 ? (npass >= 4 || unrolled()) && G <= kMaxComb
              : nq <= kStashFew && G == 1 &&
                    (npass >= 2 ? nq < 4 || !unrolled() : nq < 4 && q.LT >= 10 && unrolled());
  const int nef = q.NIJ * q.NKL;
  const bool forcgather =
      forc && nef <= kForcStashMax &&
      (nq == 1 ? gather : nq <= kForcFew && nef >= kForcFewMin && G == 1 && npass >= 2);
  if (route1 && (word == "fock" ? gather : forcgather) && q.NSP == 0 && !ssforc_on &&
      !twel_extended(word, q.LT)) {
    stashed.start(q, nq, lt, nfw, tsize);
    stash = &stashed;
  }
  target = G > 1 ? bl(gbuf) : bl(forc ? w.blkbuf : w.blkbuf2);
  // Route 1's natural bra-built lists of four or more through an unrolled
  // kernel (outside the stash) need no ket recursion factors.
  fusebra = route1 && !stash && q.LIJ >= q.LKL && q.SPIJ == 0 &&
            twel_fuses(r, q.LT - 2, q.LKL - 2, 2);
  // Route 1's "forc" passes of a few quartets: the complete ones held and
  // digested together (intdig1's kernel for them, digforc1c, sums alike),
  // also those of the stash.
  if (forc && route1 && G == 1 && (!stash || nq > 1) && !wide && !ssforc_on &&
      ForcHold::fits(q, nq, q.NIJ, q.NKL))
    hold.emplace(q, nq, q.NIJ, q.NKL, bl(w.blkbuf));
  // A block of one bra and one ket pair (one quartet) stashes its passes
  // straight from the pair arrays.
  inplace = stash && sij == 1 && skl == 1;
  snm = size_t(nm), sct = 3 * size_t(NT);
}

void GenBlock::runstash() {
  // One pass's G coefficient products of the block's one quartet.
  auto combos = [&](const PassStash::Pass& p, double* out) {
    blkcmb(r, route1, 1, ql.qi5, nij, nklx, p.ia, p.ib, p.ic, p.id, p.ijp, p.klp);
    std::copy_n(bl(w.qgv), G, out);
  };
  stash->run(r, ql, flag, target, G, combos, hold ? &*hold : nullptr, bl(w.recef));
}

// The primitive passes: bra pairs outside, ket pairs inside.
void GenBlock::run_passes() {
  passbounds(r, bp, in, route1, pl);
  setup = route1 ? (pl ? qprim_g1p : qprim_g1) : (pl ? qprim_g2p : qprim_g2);
  bragrow = q.LIJ >= q.LKL;
  for (int ijp = 1; ijp <= q.NPAB; ++ijp) {
    ia = (ijp - 1) / nB + 1, ib = (ijp - 1) % nB + 1;
    // An unstable block's growth bound of the side that grows (the stability
    // test of each pass reads it).
    if (!stable && bragrow)
      grow = dscmax(bl(w.primb1a), bl(w.primb1b), nij, ia, ib, route1);
    prev = 0;
    for (int klp = 1; klp <= q.NPCD; ++klp) pass(ijp, klp);
  }
  if (stash) runstash();
  if (hold) hold->flush();
}

// One pass: its quartets, the clearing of the first batch, the transfer
// case, then the path that computes and digests it.
void GenBlock::pass(int ijp, int klp) {
  r.stats.nqtot += nq;
  if (passempty(r.passb, bp, in, route1, ijp, klp)) return;
  const int ic = (klp - 1) / nD + 1, id = (klp - 1) % nD + 1;
  if (!stable && !bragrow)
    grow = dscmax(bl(w.primk1c), bl(w.primk1d), nklx, ic, id, route1);
  const int n = setup(r, bp, in, ijp, klp, ql);
  r.stats.nqcomp += n;
  if (n == 0) return;
  // The derivative digestion, and the plain one in double with one
  // contraction, clear what their first batch leaves out.
  if (!deriv && (flag & 1) != 0 && n < nq) {
    if (wide) {
      // Both halves of the quartets the first pass leaves out.
      const DDv c = wide_buffer(r, nq);
      std::fill_n(c.hi, part, 0.0);
      std::fill_n(c.lo, part, 0.0);
    } else if (G > 1) {
      zeroqrt(r, nq, n, nq - n, q.NIJ, q.NKL, ql.qi5, G, gbuf);
    }
  }
  const TwelCase tc = stable   ? route1 ? qbest_g1(r, n, bp, ijp, klp, ql,
                                                   !ssforc_on && !(fusebra && n >= 4))
                                          : qbest_g2(r, n, bp, ijp, klp, ql, !ssforc_on)
                      : route1 ? qstab_grow_g1(r, n, bp, ijp, klp, ql, word, grow)
                               : qstab_grow_g2(r, n, bp, ijp, klp, ql, word, grow);
  PassView v{n, ijp, klp, ic, id, tc, n != nq || prev != nq, false, nullptr, nullptr,
             nullptr, nullptr, nullptr};
  // Each quartet's pair centres, one pass per side.
  v.cij = bp.ppij2 + sij * 3 * size_t(ijp - 1);
  v.ckl = bp.ppkl2 + skl * 3 * size_t(klp - 1);
  // Route 1: the pass's exponent factors and ket factors, column by
  // column, and the transfer's g_u/(2 eta) if it runs.
  v.mij = route1 ? pmij + sij * snm * size_t(ijp - 1) : nullptr;
  v.mkl = route1 ? pmkl + skl * snm * size_t(klp - 1) : nullptr;
  v.kap = route1 ? qpr + skl * sct * size_t(klp - 1) : nullptr;
  v.trf = tc.icase == 3 || tc.icase == 4 ? q.LIJ > 1 : q.LKL > 1;
  if (ssforc_on)
    ssforc_pass(v);
  else if (inplace)
    inplace_pass(v);
  else
    gather_pass(v);
  prev = n;
}

// Route 1's doubled exponents of each listed quartet (the bra's kept while
// the list and the bra pair stay).
void GenBlock::exfactors(const PassView& v) const {
  if (v.bra) {
    dens2x(v.n, nij, ia, ql.qi3, ql.qi5, bl(w.primb1a), bl(w.qexa));
    dens2x(v.n, nij, ib, ql.qi3, ql.qi5, bl(w.primb1b), bl(w.qexb));
  }
  dens2x(v.n, nklx, v.ic, ql.qi4, ql.qi5, bl(w.primk1c), bl(w.qexc));
}

// "forc" (ss|ss): the pass formed and digested by ssforc.
void GenBlock::ssforc_pass(const PassView& v) {
  const bool kb = v.tc.icase == 4;
  const size_t nn = size_t(v.n);
  SsforcIn s;
  s.count = v.n;
  s.route1 = route1;
  s.ket = kb;
  s.list = ql.qi5;
  s.qw6 = ql.qw6;
  s.qw7 = ql.qw7;
  gather3(nn, ql.qi5, kb ? ql.qi4 : ql.qi3, kb ? v.ckl : v.cij, kb ? skl : sij,
          kb ? ql.qc3 : ql.qc1);
  s.X = kb ? ql.qc3 : ql.qc1;
  s.Y = kb ? ql.qc4 : ql.qc2;
  s.C = ql.qc5;
  s.R = ql.qw5;
  if (route1) {
    exfactors(v);
    s.fa = bl(w.qexa);
    s.fb = bl(w.qexb);
    s.fc = bl(w.qexc);
  } else {
    s.fa = bl(w.primb1a) + (ia - 1);
    s.fb = bl(w.primb1b) + (ib - 1);
    s.fc = bl(w.primk1c) + (v.ic - 1);
  }
  s.gwork = bl(w.recm);
  bool first = (flag & 1) != 0;
  ssforc(s, first, nq, bl(w.blkbuf));
  flag = first ? flag : 0;
}

// The quartet's pair columns (stride 1) go to the stash as they lie.
void GenBlock::inplace_pass(const PassView& v) {
  const int* q5 = ql.qi5;
  const size_t p = size_t(ql.qi3[q5[0] - 1] - 1), t = size_t(ql.qi4[q5[0] - 1] - 1);
  const PassStash::InPlace one{v.cij + p, v.ckl + t, v.mij + p, v.mkl + t,
                               v.trf ? v.kap + t : nullptr};
  PassStash::Pass ps{ia, ib, v.ic, v.id, v.ijp, v.klp};
  if (forc) {
    dens2x(1, nij, ia, ql.qi3, ql.qi5, bl(w.primb1a), &ps.fa);
    dens2x(1, nij, ib, ql.qi3, ql.qi5, bl(w.primb1b), &ps.fb);
    dens2x(1, nklx, v.ic, ql.qi4, ql.qi5, bl(w.primk1c), &ps.fc);
  }
  if (!stash->fits(v.n, v.tc)) runstash();
  stash->add(ql, v.n, v.tc, ps, &one);
}

// A listed pass: the pair vectors gathered for its quartets, then the
// stash or the engine and the digestion.
void GenBlock::gather_pass(const PassView& v) {
  const size_t nn = size_t(v.n);
  const int *q5 = ql.qi5, *q3 = ql.qi3, *q4 = ql.qi4;
  // Route 1's bra-built passes through an unrolled kernel read no ket
  // recursion factors (qc3, qm2; the stash copies every column).
  const bool fuses = route1 && nn >= 4 && twel_fuses(r, v.tc.d, v.tc.e, v.tc.icase);
  const bool ket = !fuses || v.tc.icase != 2 || stash;
  if (v.bra && ket)
    gather3x2(nn, q5, q3, v.cij, sij, ql.qc1, q4, v.ckl, skl, ql.qc3);
  else if (v.bra)
    gather3(nn, q5, q3, v.cij, sij, ql.qc1);
  else if (ket)
    gather3(nn, q5, q4, v.ckl, skl, ql.qc3);
  if (route1) route1_columns(v, fuses, ket);
  if (qex) exfactors(v);
  if (!route1) {
    ql.qm1 = bl(w.ppmij + nm * (v.ijp - 1));
    ql.qm2 = bl(w.ppmkl + nm * (v.klp - 1));
    ql.qcm = bl(w.qpr + 3 * NT * (v.klp - 1));
  }
  engine_and_digest(v);
}

// Route 1's exponent factors and ket factors of the listed quartets; of
// kappa a list of one quartet reads every (u, g), a longer one only those
// with g_u > 0.
void GenBlock::route1_columns(const PassView& v, bool fuses, bool ket) {
  const size_t nn = size_t(v.n);
  const int *q5 = ql.qi5, *q3 = ql.qi3, *q4 = ql.qi4;
  const size_t nsij = sij, nskl = skl, nsnm = snm;
  const double *mij = v.mij, *mkl = v.mkl, *kap = v.kap;
  if (v.n == 1) {
    // One quartet (one-atom jobs): straight copies.
    const size_t p = size_t(q3[q5[0] - 1] - 1), t = size_t(q4[q5[0] - 1] - 1);
    for (size_t k = 0; k < nsnm; ++k) {
      if (v.bra) ql.qm1[k] = mij[p + nsij * k];
      ql.qm2[k] = mkl[t + nskl * k];
    }
    if (stash) {
      // The stash keeps kappa's values by g_u only.
      for (int k = 1; v.trf && k <= q.LT - 2; ++k) ql.qcm[stash->kx(k)] = kap[t + nskl * size_t(k)];
    } else if (v.trf) {
      for (const KapCol& o : kt->all) ql.qcm[o.c] = kap[t + nskl * size_t(o.k)];
    }
    return;
  }
  if (v.bra) gathercols(nn, q5, q3, mij, nsij, nsnm, ql.qm1);
  if (ket) gathercols(nn, q5, q4, mkl, nskl, nsnm, ql.qm2);
  if (v.trf && (stash || fuses)) {
    // The stash and the unrolled kernels keep the columns of x^k along x
    // only.
    const int lt2 = q.LT - 2;
    gatherby(nn, q5, q4, kap, nskl, ql.qcm, [&](auto f) {
      for (int k = 1; k <= lt2; ++k) f(size_t(k), kapxk(k));
    });
  } else if (v.trf) {
    gatherkap(nn, q5, q4, kap, nskl, q.LT - 2, *kt, ql.qcm);
  }
}

// The pass into the stash, or through the engine and its digestion (the
// complete ones of "forc" held).
void GenBlock::engine_and_digest(const PassView& v) {
  const int n = v.n;
  if (stash) {
    PassStash::Pass ps{ia, ib, v.ic, v.id, v.ijp, v.klp};
    if (forc) ps.fa = bl(w.qexa)[0], ps.fb = bl(w.qexb)[0], ps.fc = bl(w.qexc)[0];
    const std::array<const double*, 3> qx{bl(w.qexa), bl(w.qexb), bl(w.qexc)};
    if (!stash->fits(n, v.tc)) runstash();
    stash->add(ql, n, v.tc, ps, nullptr, forc && nq > 1 ? &qx : nullptr);
    return;
  }
  twelblk(r, ql, tw, n, lt, nfw, tsize, v.tc.d, v.tc.e, v.tc.icase);
  if (hold && n == nq) {
    hold->add(flag, bl(w.recef), bl(w.qexa), bl(w.qexb), bl(w.qexc));
  } else if (G == 1) {
    if (hold) hold->flush();
    intdig1(r, flag, nq, n, q.NIJ, q.NKL, ia, ib, v.ic, v.id, v.ijp, v.klp, nij, nklx);
  } else {
    blkcmb(r, route1, n, ql.qi5, nij, nklx, ia, ib, v.ic, v.id, v.ijp, v.klp);
    intdigg(r, flag, nq, n, q.NIJ, q.NKL, ia, ib, v.ic, v.id, G, gbuf);
  }
}

// The class limits back, the accumulator into the batch, the assembling of
// the derivative and shielding tasks, the post-processing; returns whether
// the block gave no integrals.
bool GenBlock::close_block() {
  const bool none = (flag & 1) != 0;
  q.MIJ = mij;
  q.MKL = mkl;
  if (qex) relmem(3);
  if (G > 1) {
    if (!none) blkcopy_t(bl(gbuf), bl(deriv ? w.blkbuf : w.blkbuf2), size_t(part), G * ncomp);
    relmem(1);
  }
  if (none) {
    relmem(nreq);
    return none;
  }
  relmem(3);  // recef, recm, recsum
  int ngc = 0;
  memgcon(r, nq, ngc);
  if (word == "shif") {
    // The six values behind the raised batch; the finishing reads them there.
    const int nb = q.NIJ, nd = q.NKL;
    angdrop(q, 1, 1);
    PoolWord at = w.blkbuf2;
    shifasm(r, at, nq, nb, nd, nij, nklx, G);
  } else if (forc) {
    const int nfab1 = q.NIJ, nfcd1 = q.NKL;
    angdrop(q, 1, 1);
    forcasm(r, nq, nfab1, nfcd1, nij, G);
  } else if (hess) {
    const int nfab1 = q.NIJ, nfcd1 = q.NKL;
    angdrop(q, 2, 2);
    hessasm(r, nq, nfab1, nfcd1, nij, G);
  }
  blkpost(r, nq, q.NIJ, q.NKL, nij, nklx, G);
  relmem(nreq - 3 + ngc);
  return none;
}

// General classes, both routes; pl: the pair-list driver's quartet set-up.
void blk_g(BlockState& r, bool route1, bool& none, int nq, int nij, int nklx, int nkl, int idens,
           bool stable, bool pl) {
  GenBlock b(r, route1, nq, nij, nklx, stable, pl);
  b.open_block(nkl, idens);
  none = true;
  b.choose_paths();
  b.run_passes();
  none = b.close_block();
}

}  // namespace

void schwtest(const BlockState& st, const double* S, int ncs, int pij, int pkl, const int* iis,
              const int* jjs, bool& skip) {
  const size_t n = size_t(ncs);
  const double xij = S[size_t(iis[pij - 1] - 1) + n * size_t(jjs[pij - 1] - 1)];
  const double xkl = S[size_t(iis[pkl - 1] - 1) + n * size_t(jjs[pkl - 1] - 1)];
  setrval("x_kl_kl", xkl);
  skip = st.denmax * xij * xkl < st.thrint * st.thrint;
}

void diagqrt(const int* iis, const int* jjs, int ib, const int* ipairs, int nbl2, int ij1,
             int ij2, int* flags) {
  int k = 0;
  auto pr = [&](int e) { return ipairs[size_t(ib - 1) + size_t(nbl2) * size_t(e - 1)]; };
  for (int i = ij1; i <= ij2; ++i)
    for (int j = ij1; j <= i; ++j, ++k) {
      const int a = pr(i), b = pr(j);
      if (iis[a - 1] != iis[b - 1] || jjs[a - 1] != jjs[b - 1]) flags[k] = 0;
    }
}

void dmxfill(double* a, int n) {
  std::fill(a, a + std::max(n, 0), 1.0e6);
  setrval("dmx_over", 1.0e6);
}

void dmxcol(int nklx, int nppkl, const double* table, double* res) {
  const double d = getrvalf("dmx_over");
  for (int m = 0; m < nppkl; ++m) {
    double x = 0.0;
    for (int t = 0; t < nklx; ++t) x = std::max(x, table[size_t(t) + size_t(nklx) * size_t(m)]);
    res[m] = d * x;
  }
}

void pairstat(const BlockState& st, const int* flags, int nij, int nklx, int nkl, int* res) {
  const bool sch1 = std::string_view(st.callwd) == "sch1";
  int k = 0;
  for (int e = 1; e <= nij; ++e) {
    const int nw = nkl != 0 ? nklx : e;
    bool any = false;
    for (int c = 0; c < nw; ++c, ++k) any = any || flags[k] >= 1;
    res[e - 1] = sch1 || any ? 0 : -1;
  }
}

void qrtfac(const BlockState& st, const int* flags, int nij, int nklx, int nkl, double factor,
            double* res) {
  const bool sch1 = std::string_view(st.callwd) == "sch1";
  const int T = nkl != 0 ? nij * nklx : nij * (nij + 1) / 2;
  for (int k = 0; k < T; ++k)
    if (flags[k] > 0) res[k] = sch1 ? 1.0 : flags[k] * factor;
}

void blk_s1(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens) {
  blk_s(st, true, none, nq, nij, nklx, nkl, idens, false);
}
void blk_s2(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens) {
  blk_s(st, false, none, nq, nij, nklx, nkl, idens, false);
}
void blk_g1(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens,
            bool stable) {
  blk_g(st, true, none, nq, nij, nklx, nkl, idens, stable, false);
}
void blk_g2(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens,
            bool stable) {
  blk_g(st, false, none, nq, nij, nklx, nkl, idens, stable, false);
}
void blk_s1p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens) {
  blk_s(st, true, none, nq, nij, nklx, nkl, idens, true);
}
void blk_s2p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens) {
  blk_s(st, false, none, nq, nij, nklx, nkl, idens, true);
}
void blk_g1p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens,
             bool stable) {
  blk_g(st, true, none, nq, nij, nklx, nkl, idens, stable, true);
}
void blk_g2p(BlockState& st, bool& none, int nq, int nij, int nklx, int nkl, int idens,
             bool stable) {
  blk_g(st, false, none, nq, nij, nklx, nkl, idens, stable, true);
}

void block_tail(BlockState& st, const BlockTail& t, int* labels) {
  BlockState& r = st;
  const TaskPlan& plan = st.plan;
  BlkWork& w = st.blkwork;
  QrtClass& q = st.qrtclass;
  const int nij = t.nij, nklx = t.nklx, nkl = t.nkl;
  int* flags = t.flags;
  auto finish = [&] { relmem(requests() - t.n0); };
  int nq = t.nq;
  const int nsel = prselect(nkl, 1, nij, 1, nklx, ints(w.qi3, nq), ints(w.qi4, nq), flags,
                            ints(w.qi2, nq), ints(w.qi1, nq));
  if (nsel == 0) return finish();
  r.stats.nqsel += nsel;
  nq = nsel;
  if (t.pairlist) {
    getmem(q.NPAB, r.pdmxij);
    getmem(q.NPCD, r.pdmxkl);
    pairesti(nij, q.NPAB, bl(w.ppij5), nkl, q.NPCD, bl(w.ppkl5), bl(r.pdmxij), bl(r.pdmxkl));
  } else {
    getmem(q.NPCD, r.pdmxkl);
    dmxcol(nklx, q.NPCD, bl(w.ppkl5), bl(r.pdmxkl));
  }
  if (plan.nsymx > 0) {
    int ijump = 0, isym = 0;
    getmem4(nij, ijump);
    pairstat(st, flags, nij, nklx, nkl, pool_start_ints(ijump, nij).data());
    getmem(i64(nij) * nklx, isym);
    qrtfac(st, flags, nij, nklx, nkl, plan.symfac, bl(isym));
    setival("jump", ijump);
    setival("isymfac", isym);
  } else {
    setival("jump", 1);
    setival("isymfac", 1);
  }
  const int idens = t.idens;
  const bool route1 = plan.iroute == 1, pl = t.pairlist;
  bool none = true;
  if (q.LT <= 2) {
    blk_s(st, route1, none, nq, nij, nklx, nkl, idens, pl);
  } else {
    const bool stable = blkstab(st, r.taskwd);
    blk_g(st, route1, none, nq, nij, nklx, nkl, idens, stable, pl);
  }
  if (none) return finish();
  const std::string_view tw = r.taskwd;
  const bool forc = tw == "forc", hess = tw == "hess", shif = tw == "shif";
  const int G = q.NGCQ;
  // "shif": the six values of each quartet behind the batch's first area.
  const PoolWord base = shif ? r.ibatch + PoolWord(nq) * G * q.NQ : r.ibatch;
  const int nfs = q.NFSH[0] + q.NFSH[1] + q.NFSH[2] + q.NFSH[3];
  const int ncc = q.NCSH[0] + q.NCSH[1] + q.NCSH[2] + q.NCSH[3];
  if (nfs != ncc) {
    const int type[4] = {q.ITYPE[0], q.ITYPE[1], q.ITYPE[2], q.ITYPE[3]};
    const int nc[4] = {q.NCSH[0], q.NCSH[1], q.NCSH[2], q.NCSH[3]};
    // "forc": the nine derivatives of a quartet ride along as sets; "hess":
    // then the 45 second derivatives behind all parts of the nine.
    const int nset = forc || hess ? 9 * nq : shif ? 6 * nq : nq;
    int iscr = 0;
    getmem(std::max<long>(sphscratch(hess ? 45 * nq : nset, type, nc), 1), iscr);
    for (int c = 0; c < G; ++c)
      blksph(nset, base + c * q.NQ * nset, iscr, type[0], type[1], type[2], type[3],
             q.NFSH[0], q.NFSH[1], q.NFSH[2], q.NFSH[3], nc[0], nc[1], nc[2], nc[3]);
    if (hess)
      for (int c = 0; c < G; ++c)
        blksph(45 * nq, r.ibatch + 9 * nq * G * q.NQ + c * q.NQ * 45 * nq, iscr, type[0], type[1],
               type[2], type[3], q.NFSH[0], q.NFSH[1], q.NFSH[2], q.NFSH[3], nc[0], nc[1], nc[2],
               nc[3]);
  }
  qrtlabl(q, t.ib, t.bra, t.ldb, t.ij1, t.ij2, t.kb, t.ket, t.ldk, t.kl1, t.kl2, flags, t.ishell,
          t.jshell, t.inx, G, ints(w.qi1, 1), labels, labels + 4 * nq * G, labels + 4 * nq * G + 4);
  r.intpos = base;
  r.nquart = nq;
  r.qsize = q.NQ;
  r.ncomb = G;
  finish();
}

void oneblock(BlockState& st, int isbl, int p, const int* inx, const double* dens, int* labels) {
  (void)isbl;
  BlockState& r = st;
  const TaskPlan& plan = st.plan;
  BlkWork& w = st.blkwork;
  QrtClass& q = st.qrtclass;
  r.qsize = 0;
  if (plan.chec > 0) return;
  auto tab = [&](int k) { return ints(w.blktab[size_t(k)], p)[p - 1]; };
  int nq = tab(1);
  const int ib = tab(2), kb = tab(3), ij1 = tab(4), ij2 = tab(5), kl1 = tab(6), kl2 = tab(7);
  const int nij = ij2 - ij1 + 1, nkl = kl2 == 0 ? 0 : kl2 - kl1 + 1;
  const int nklx = nkl == 0 ? nij : nkl;
  r.stats.nqall += nq;
  const bool sch1 = std::string_view(r.callwd) == "sch1";
  if (sch1 && nkl != 0) return;
  const TaskPairs tp = task_pairs(plan);
  const int nbl2 = plan.nbl2, ncs = plan.ncsx;
  const int pb = tp.ipairs[size_t(ib - 1) + size_t(nbl2) * size_t(ij1 - 1)];
  const int pk = tp.ipairs[size_t(kb - 1) + size_t(nbl2) * size_t(kl1 - 1)];
  if (!sch1) {
    bool skip = false;
    schwtest(st, pool_doubles(plan.schwarz, i64(ncs) * ncs).data(), ncs, pb, pk, tp.iis, tp.jjs,
             skip);
    if (skip) return;
  }
  qrttype(q, inx, tp.iis - 1, tp.jjs - 1, pb, pk);
  qrtlims(q, q.ICODE[0], q.ICODE[1], q.ICODE[2], q.ICODE[3], r.taskwd);
  const int nm = std::max(q.LT - 1, 1), nt = c3(q.LT - 1);
  const bool route1 = plan.iroute == 1;
  const int kl2x = nkl == 0 ? ij2 : kl2;
  // The bra arrays outlive the call: on top of the pool, under this call's
  // requests, until a block needs another bra side.
  if (!prepbk_reuses(st, q.LT, nbl2, tp.ipairs, ib, ij1, ij2)) {
    relmem(st.brareq);
    const int b0 = requests();
    (route1 ? memprij2 : memprij)(st, nij, nm);
    st.brareq = requests() - b0;
  }
  const int n0 = requests();
  // Quartet flags and density factors.
  getmem4(std::max(nq, 1), r.pqlist);
  int* flags = pool_start_ints(r.pqlist, std::max(nq, 1)).data();
  std::fill(flags, flags + nq, 1);
  if (route1) {
    memprkl2(st, nklx, nm);
    memqrt2(st, nq, nm, nij, nklx, nt * nklx * q.NPCD, nt);
    prepbk1(st, q.LT, nm, nklx, nt, nbl2, inx, tp.iis - 1, tp.jjs - 1, tp.ipairs, ib, ij1, ij2, nij,
            kb, kl1, kl2x, nklx, nkl);
  } else {
    memprkl(st, nklx, nm);
    memqrt(st, nq, nm, nij, nklx, nt);
    prepbk2(st, q.LT, nm, nt, nbl2, inx, tp.iis - 1, tp.jjs - 1, tp.ipairs, ib, ij1, ij2, nij, kb,
            kl1, kl2x, nklx, nkl);
  }
  int idens = 0;
  getmem(nq, idens);
  double* factors = bl(idens);
  auto finish = [&] { relmem(requests() - n0); };
  const bool shif = std::string_view(r.taskwd) == "shif";
  if (shif) memcen3(st, nij, nklx);
  onecentre(st, "oneblock", nij, nklx, [&](int* bracen, int* ketcen) {
    if (shif)
      pairprep(bl(plan.inuc), tp.iis, tp.jjs, inx, nij, nklx, nkl, ib, kb, tp.ipairs, nbl2, ij1,
               ij2, kl1, kl2, bl(w.cen3ij), bl(w.cen3kl), flags, bracen, ketcen);
    else
      prtypes(tp.iis, tp.jjs, inx, nij, nklx, nkl, ib, kb, tp.ipairs, nbl2, ij1, ij2, kl1, kl2,
              flags, bracen, ketcen);
  });
  if (sch1) {
    if (ib != kb) fatalerr(1, "oneblock", " off-diagonal block", 0, 0);
    diagqrt(tp.iis, tp.jjs, ib, tp.ipairs, nbl2, ij1, ij2, flags);
    dmxfill(factors, nq);
  } else {
    int kept = 0;
    schwtask(st, nq, ncs, nij, nklx, nkl, ij1, kl1, nbl2, ib, kb, tp.ipairs, tp.iis, tp.jjs, dens,
             flags, factors, kept);
    if (kept == 0) return finish();
    if (plan.nsymx > 0)
      qrtlist(ib, kb, tp.ipairs, nbl2, ij1, ij2, kl1, kl2, ints(plan.isympr, 1), plan.nsymx, flags,
              kept);
  }
  const BlockTail t{nq, nij, nklx, nkl, ib, kb, ij1, ij2, kl1, kl2, flags, idens, n0, inx,
                    tp.ipairs, nbl2, tp.ipairs, nbl2, tp.iis - 1, tp.jjs - 1, false};
  block_tail(st, t, labels);
}

void blocint1(BlockState& st, int isbl, const int* inx, const double* dens, int* labels,
              bool& more) {
  BlockState& r = st;
  const TaskPlan& plan = st.plan;
  if (!more) {
    r.ifree0 = first_free();
    r.ibq = 1;
  } else {
    ++r.ibq;
  }
  const int nsb = ints(plan.isbnpc, plan.nbl4)[isbl - 1];
  int b = int((1.0 + std::sqrt(8.0 * isbl - 7.0)) / 2.0);
  while (b * (b - 1) / 2 >= isbl) --b;
  while ((b + 1) * b / 2 < isbl) ++b;
  const int k = isbl - b * (b - 1) / 2;
  if (integral_word(st, false)) {
    if (r.ibq == 1) {
      const TaskPairs tp = task_pairs(plan);
      // A new super-block: no bra side to reuse yet.
      r.prevreq = {};
      r.brareq = 0;
      prepblij(st, b, inx, tp.inpairs - 1, plan.nbl2, tp.iis - 1, tp.jjs - 1, tp.ipairs);
      if (k != b)
        prepblkl(st, k, inx, tp.inpairs - 1, plan.nbl2, tp.iis - 1, tp.jjs - 1, tp.ipairs);
      mmark();
      blksizew(st, isbl, b, k, nsb, ints(plan.isbdat, plan.nbl4)[isbl - 1], tp.inpairs);
    }
    oneblock(st, isbl, r.ibq, inx, dens, labels);
    if (r.ibq >= nsb) {
      relmark();  // with the bra arrays of the last blocks
      r.brareq = 0;
      relmem(k != b ? 2 : 1);
      more = false;
    } else {
      more = true;
    }
  }
  if (!more) pool_top_check(st);
}

IntBatch driver_start(BlockState& st, int isbl, std::string_view word, bool more, bool pairlist) {
  st.callwd = std::string(word);
  static constexpr const char* kMap[6][2] = {{"sch1", "fock"}, {"sch2", "shif"}, {"sch3", "forc"},
                                             {"sch4", "hess"}, {"lmp2", "fock"}, {"spec", "fock"}};
  st.taskwd = st.callwd;
  for (int m = 0; m < (pairlist ? 6 : 4); ++m)
    if (word == kMap[m][0]) st.taskwd = kMap[m][1];
  st.qsize = 0;
  IntBatch out;
  out.more = more;
  if (isbl < 1) fatalerr(1, "calcint2", " negative block number; can not do it", isbl, 0);
  return out;
}

void driver_result(const BlockState& st, IntBatch& out) {
  out.intpos = st.intpos;
  out.nquart = st.nquart;
  out.qsize = st.qsize;
  out.ncomb = st.ncomb;
}

bool integral_word(const BlockState& st, bool pairlist) {
  const std::string_view w = st.taskwd;
  if (w != "fock" && w != "shif" && w != "forc" && w != "hess") return false;
  if (std::string_view(st.callwd) == "sch4" || (pairlist && w == "shif"))
    fatalerr(1, "blocint1", "\"" + st.callwd + "\" integrals are not available in this build");
  return true;
}

void pool_top_check(const BlockState& st) {
  const PoolWord now = first_free();
  if (now != st.ifree0) fatalerr(4, "blocint1", " WRONG memory allocations ", st.ifree0, now);
}

IntBatch calcint2(BlockState& st, int isbl, const int* inx, double thr, const double* dens,
                  std::string_view word, int* labels, bool more) {
  IntBatch out = driver_start(st, isbl, word, more, false);
  if (isbl > st.plan.nbl4) {
    out.iend = -1;
    return out;
  }
  intthres(st, thr);
  blocint1(st, isbl, inx, dens, labels, out.more);
  driver_result(st, out);
  return out;
}

void dmxunit(BlockState& st, int n, double* m) {
  if (n >= 1) std::fill(m, m + size_t(n) * size_t(n), 1.0);
  st.denmax = 1.0;
}

void schwint(const TaskPlan& plan, const int* inx, double* S, int* labels, std::string_view word) {
  if (word != "sch1")
    fatalerr(1, "schwint",
             "\"" + std::string(word) + "\" Schwarz integrals are not available in this build");
  PassStats stats;
  BlockState st(plan, stats);
  st.scrwd = "fock";
  const int ncs = plan.ncsx, ncf = plan.ncfx;
  std::fill(S, S + size_t(ncs) * size_t(ncs), 0.0);
  int idm = 0, ifs = 0;
  getmem(i64(ncs) * ncs, idm);
  dmxunit(st, ncs, bl(idm));
  getmem4(std::max(ncf, 1), ifs);
  int* shell = pool_start_ints(ifs, std::max(ncf, 1)).data();
  for (int i = 1; i <= ncs; ++i)
    for (int f = inx[12 * (i - 1) + 10] + 1; f <= inx[12 * (i - 1) + 9]; ++f) shell[f - 1] = i;
  // The diagonal super-blocks b(b + 1)/2.
  std::vector<int> diagonal(size_t(std::max(plan.nbl2, 0)));
  for (int b = 1; b <= plan.nbl2; ++b) diagonal[size_t(b - 1)] = b * (b + 1) / 2;
  const double t = 1.0e-20;
  BatchWalk w(word, t, inx, bl(idm), labels, 1, plan.nbl2);
  w.order = diagonal.data();
  for_each_batch(st, w, [&](const BatchView& v) {
    const int nq = v.b.nquart, G = v.b.ncomb, qsize = v.b.qsize;
    const int* sz = v.sizes;
    const int nf = sz[0] * sz[1] * sz[2] * sz[3];
    for (int e = 0; e < nq; ++e) {
      const int i = shell[v.offsets[4 * G * e]], j = shell[v.offsets[4 * G * e + 1]];
      double x = 0.0;
      for (int c = 0; c < G; ++c)
        for (int f = 0; f < nf; ++f)
          x = std::max(
              x,
              std::abs(v.values[size_t(e) + size_t(nq) * (size_t(f) + size_t(qsize) * size_t(c))]));
      x *= i == j ? 8.0 : 2.0;
      S[size_t(i - 1) + size_t(ncs) * size_t(j - 1)] = x;
      S[size_t(j - 1) + size_t(ncs) * size_t(i - 1)] = x;
    }
  });
  for (size_t e = 0; e < size_t(ncs) * size_t(ncs); ++e) S[e] *= t;
  relmem(2);
}

}  // namespace xal
