#include "mp2/canonical/intlmp2b.h"

#include <algorithm>
#include <cstddef>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/calcint2l.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/onel/onepair.h"
#include "integrals/setup/dmxpair.h"
#include "integrals/setup/settings.h"
#include "mp2/canonical/mp2intsml.h"

namespace xal {

namespace {

using idx = std::ptrdiff_t;

// Positions (0 A .. 3 D) of i, k, j, l of readings 1..8.
constexpr int kReading[8][4] = {{0, 2, 1, 3}, {0, 3, 1, 2}, {1, 2, 0, 3}, {1, 3, 0, 2},
                                {2, 0, 3, 1}, {3, 0, 2, 1}, {2, 1, 3, 0}, {3, 1, 2, 0}};

// The largest k by i block of a record: two i shells.
constexpr int kMaxBlock = kMaxCartComp * kMaxCartComp;

int word(const int* inx, int s, int w) { return inx[12 * (s - 1) + w - 1]; }

[[noreturn]] void overflow(const Lmp2Buffers& b, std::int64_t n1, std::int64_t n2) {
  const int u = getivalf(key::iout);
  io::write_line(u, fmt::ld({" memory problems :"}));
  io::write_line(u, fmt::ld({" Use SMAL option or increase memory"}));
  io::write_line(u, fmt::ld({b.nrec, b.nval, b.reccap, b.valcap}));
  fatalerr(1, "int_lmp2b", "overflow", n1, n2);
}

}  // namespace

int shsize(const int* inx, int shell, int& size) {
  size = (word(inx, shell, 4) + 1) * word(inx, shell, 3);
  return size;
}

void lmp2bpack(const BatchLayout& l, const double* v, int q, int p, const int* fnsh, int icsh,
               int kcsh, Lmp2Buffers& buf) {
  const int* off = l.offs(q, p);
  int shell[4];
  idx stride[4];
  stride[3] = 1;
  for (int k = 0; k < 4; ++k) shell[k] = fnsh[off[k]];
  for (int k = 2; k >= 0; --k) stride[k] = stride[k + 1] * l.sizes[k + 1];
  const double* src = v + l.first(q, p);
  const idx step = idx(l.stride());
  for (const auto& rd : kReading) {
    const int pi = rd[0], pk = rd[1], pj = rd[2], pl = rd[3];
    if (shell[pi] != icsh || shell[pk] != kcsh) continue;
    const int ni = l.sizes[pi], nk = l.sizes[pk], nj = l.sizes[pj], nl = l.sizes[pl];
    // The batch offsets of the block's values, k outer and i inner.
    idx at_ki[kMaxBlock];
    for (int bk = 0, t = 0; bk < nk; ++bk)
      for (int bi = 0; bi < ni; ++bi) at_ki[t++] = step * (idx(bk) * stride[pk] + idx(bi) * stride[pi]);
    const int nki = nk * ni;
    for (int bl = 0; bl < nl; ++bl)
      for (int bj = 0; bj < nj; ++bj) {
        const std::int64_t r = buf.nrec++, at = buf.nval;
        buf.nval += std::int64_t(nk) * ni;
        // Once a record or its values do not fit, nothing more is stored;
        // the counts go on.
        buf.full = buf.full || buf.nrec > buf.reccap || buf.nval > buf.valcap;
        if (buf.full) continue;
        std::int16_t* rec = buf.records + 6 * r;
        rec[0] = std::int16_t(off[pj] + bj + 1);
        rec[1] = std::int16_t(off[pl] + bl + 1);
        rec[2] = std::int16_t(off[pk] + 1);
        rec[3] = std::int16_t(off[pk] + nk);
        rec[4] = std::int16_t(off[pi] + 1);
        rec[5] = std::int16_t(off[pi] + ni);
        double* out = buf.values + at;
        const double* from = src + step * (idx(bj) * stride[pj] + idx(bl) * stride[pl]);
        for (int t = 0; t < nki; ++t) out[t] = from[at_ki[t]];
      }
  }
}

void lmp2bqrt(const BatchLayout& l, const double* v, const int* fnsh, int icsh, int kcsh,
              Lmp2Buffers& buf) {
  for_each_part(l, [&](int q, int p, const int*) { lmp2bpack(l, v, q, p, fnsh, icsh, kcsh, buf); });
}

void lmp2bblk(BlockState& st, const int* inx, double thresh, int icsh, int kcsh, int* labels,
              int nsuper, const int* fnsh, const double* dsmx, std::int64_t& nint,
              Lmp2Buffers& buf) {
  const int ncs = st.plan.ncsx;
  BatchWalk w("lmp2", thresh, inx, dsmx, labels, 1, nsuper);
  w.driver = calcint2l;
  w.want = [&](int, int isbl) {
    dmax_find_4b(st, isbl, dsmx, ncs, "mp2 ");
    return true;
  };
  for_each_batch(st, w, [&](const BatchView& v) {
    const BatchLayout l = v.layout(1);
    nint += std::int64_t(v.b.ncomb) * v.b.nquart * l.sizes[0] * l.sizes[1] * l.sizes[2] *
            l.sizes[3];
    lmp2bqrt(l, v.values, fnsh, icsh, kcsh, buf);
  });
}

void lmp2bscat(const Lmp2Buffers& buf, const int* lmap, const int* jmap, int nl, int nj, int k1,
               int nk, int i1) {
  // Records last to first: where several carry one element, the first
  // record's value holds (as on the small route). The records go in chunks
  // of alike k and i ranges, one X slab (k, i) at a time over a chunk, so
  // that the writes stay in a slab and the chunk's values in cache.
  constexpr int kChunk = 128;
  const idx ldx = idx(nl) * nj;
  idx dst[kChunk];
  auto alike = [](const std::int16_t* a, const std::int16_t* b) {
    return a[2] == b[2] && a[3] == b[3] && a[4] == b[4] && a[5] == b[5];
  };
  std::int64_t at = buf.nval, hi = buf.nrec;
  while (hi > 0) {
    const std::int16_t* top = buf.records + 6 * (hi - 1);
    std::int64_t lo = hi - 1;
    while (lo > 0 && hi - lo < kChunk && alike(buf.records + 6 * (lo - 1), top)) --lo;
    const int n = int(hi - lo), nkr = top[3] - top[2] + 1, nir = top[5] - top[4] + 1;
    const idx size = idx(nkr) * nir;
    at -= n * size;
    for (int m = 0; m < n; ++m) {
      const std::int16_t* rec = buf.records + 6 * (lo + m);
      dst[m] = idx(lmap[rec[1] - 1] - 1) + idx(nl) * (jmap[rec[0] - 1] - 1);
    }
    const double* v = buf.values + at;
    for (int k = top[2]; k <= top[3]; ++k)
      for (int i = top[4]; i <= top[5]; ++i) {
        double* xs = buf.X + ldx * (idx(k - k1) + idx(nk) * (i - i1));
        const double* src = v + idx(k - top[2]) * nir + (i - top[4]);
        for (int m = n - 1; m >= 0; --m) xs[dst[m]] = src[size * m];
      }
    hi = lo;
  }
}

Lmp2Ints int_lmp2b(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh,
                   int kcsh, const int* fnsh, const double* dsmx, int iprint, int* llist,
                   int* jlist, int* lmap, int* jmap, Lmp2Buffers& buf) {
  Lmp2Ints out;
  const int i1 = word(inx, icsh, 11) + 1, i2 = word(inx, icsh, 10);
  const int k1 = word(inx, kcsh, 11) + 1, k2 = word(inx, kcsh, 10);
  const int nfi = i2 - i1 + 1, nfk = k2 - k1 + 1, ncf = st.plan.ncfx;
  st.scrwd = "mp2 ";
  st.mp2pair = {icsh, kcsh};
  buf.full = false;
  {
    PoolMark mark;
    const PairList pl = mp2blkset(st.plan, inx, icsh, kcsh, 5, thresh, r);
    int lab = 0;
    getmem4(std::max(pl.maxsize, 1), lab);
    st.pairs = &pl;
    lmp2bblk(st, inx, thresh, icsh, kcsh, pool_ints(lab, std::max(pl.maxsize, 1)).data(),
             pl.nsuper, fnsh, dsmx, out.nint, buf);
    st.pairs = nullptr;
    if (buf.nval >= buf.valcap || buf.nrec >= buf.reccap) overflow(buf, buf.nval, buf.valcap);
  }
  if (buf.nrec == 0) return out;
  std::fill_n(jmap, ncf, 0);
  std::fill_n(lmap, ncf, 0);
  for (std::int64_t k = 0; k < buf.nrec; ++k) {
    const std::int16_t* rec = buf.records + 6 * k;
    if (jmap[rec[0] - 1] == 0) jlist[out.nj] = rec[0], jmap[rec[0] - 1] = ++out.nj;
    if (lmap[rec[1] - 1] == 0) llist[out.nl] = rec[1], lmap[rec[1] - 1] = ++out.nl;
  }
  const std::int64_t need = std::int64_t(out.nl) * out.nj * nfk * nfi;
  if (need >= buf.xcap) overflow(buf, need, buf.xcap);
  std::fill_n(buf.X, need, 0.0);
  lmp2bscat(buf, lmap, jmap, out.nl, out.nj, k1, nfk, i1);
  if (iprint < 0)
    mp2xprint_compact(r, icsh, kcsh, buf.X, i1, i2, k1, k2, jlist, out.nj, llist, out.nl, thresh);
  return out;
}

Lmp2Ints int_lmp2b_pair(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh, int kcsh,
                        const int* fnsh, const double* dsmx, int* llist, int* jlist, std::vector<int>& lmap,
                        std::vector<int>& jmap, std::vector<std::int16_t>& records, std::int64_t xstore,
                        std::int64_t dL) {
  PoolWord ivalues = 0;
  getmem(4 * dL, ivalues);
  Lmp2Buffers buf;
  buf.records = records.data();
  buf.values = pool_doubles(ivalues, 4 * dL).data();
  buf.X = pool_doubles(xstore, 4 * dL).data();
  buf.reccap = std::int64_t(records.size()) / 6;
  buf.valcap = 4 * dL;
  buf.xcap = 4 * dL;
  std::fill(lmap.begin(), lmap.end(), 0);
  std::fill(jmap.begin(), jmap.end(), 0);
  Lmp2Ints got;
  {
    PoolMark inner;
    got = int_lmp2b(st, r, inx, thresh, icsh, kcsh, fnsh, dsmx, 0, llist, jlist, lmap.data(), jmap.data(), buf);
  }
  got.records = buf.nrec;
  got.values = buf.nval;
  relmem(1);
  return got;
}

}  // namespace xal
