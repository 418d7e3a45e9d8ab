#include "mp2/canonical/intlmp2b.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/numeric.h"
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
#include "mp2/canonical/mp2scat.h"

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

namespace {

// Position (1-based) of function f in a list kept in order of first
// appearance: appended when new. A list past its bound stops.
int listed(int f, int* list, int* map, int& n, int bound) {
  int& at = map[f - 1];
  if (at == 0) {
    if (n >= bound) fatalerr(1, "int_lmp2b", "a function outside the pair lists' partners", f, bound);
    list[n] = f;
    at = ++n;
  }
  return at;
}

// The slab offset (0-based) of the first function of range off + 1 .. off
// + n of a list; its functions stand side by side there (a function range
// of a shell or a contraction part enters a list whole).
std::ptrdiff_t listed_at(const int* map, int off, int n) {
  const int p = map[off];
  for (int b = 1; b < n; ++b)
    if (map[off + b] != p + b) fatalerr(1, "int_lmp2b", "a function range split in the lists", off + 1, n);
  return p - 1;
}

}  // namespace

void lmp2bpack(const BatchLayout& l, const double* v, int q, int p, const int* fnsh, int icsh,
               int kcsh, Lmp2Buffers& buf, Lmp2Lists& li) {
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
    if (buf.nrec == 0) {
      std::fill_n(li.jmap, li.ncf, 0);
      std::fill_n(li.lmap, li.ncf, 0);
    }
    // The batch offsets of the block's values, k outer and i inner (the
    // direct way packs none).
    idx at_ki[kMaxBlock];
    if (!li.direct)
      for (int bk = 0, t = 0; bk < nk; ++bk)
        for (int bi = 0; bi < ni; ++bi) at_ki[t++] = step * (idx(bk) * stride[pk] + idx(bi) * stride[pi]);
    const int nki = nk * ni;
    // The records' j and l in their order (l outer, j inner) into the lists.
    for (int bj = 0; bj < nj; ++bj) listed(off[pj] + bj + 1, li.jlist, li.jmap, li.nj, li.jb);
    for (int bl = 0; bl < nl; ++bl) listed(off[pl] + bl + 1, li.llist, li.lmap, li.nl, li.lb);
    for (int bl = 0; bl < nl; ++bl)
      for (int bj = 0; bj < nj; ++bj) {
        const std::int64_t r = buf.nrec++, at = buf.nval;
        buf.nval += nki;
        // Once a record or its values do not fit, nothing more is stored;
        // the counts go on.
        buf.full = buf.full || buf.nrec > buf.reccap || (!li.direct && buf.nval > buf.valcap);
        if (buf.full) continue;
        std::int16_t* rec = buf.records + 6 * r;
        rec[0] = std::int16_t(off[pj] + bj + 1);
        rec[1] = std::int16_t(off[pl] + bl + 1);
        rec[2] = std::int16_t(off[pk] + 1);
        rec[3] = std::int16_t(off[pk] + nk);
        rec[4] = std::int16_t(off[pi] + 1);
        rec[5] = std::int16_t(off[pi] + ni);
        if (li.direct) continue;
        double* out = buf.values + at;
        const double* from = src + step * (idx(bj) * stride[pj] + idx(bl) * stride[pl]);
        for (int t = 0; t < nki; ++t) out[t] = from[at_ki[t]];
      }
  }
}

void lmp2bqrt(const BatchLayout& l, const double* v, const int* fnsh, int icsh, int kcsh,
              Lmp2Buffers& buf, Lmp2Lists& li) {
  const std::int64_t nrec0 = buf.nrec;
  for_each_part(l, [&](int q, int p, const int*) { lmp2bpack(l, v, q, p, fnsh, icsh, kcsh, buf, li); });
  if (!li.direct || buf.full || buf.nrec == nrec0) return;
  if (!li.zeroed && !li.written)
    std::fill_n(li.x.X, li.x.ldl * li.x.ldj * (li.x.k2 - li.x.k1 + 1) * (li.x.i2 - li.x.i1 + 1), 0.0);
  li.zeroed = true;
  // The batch's readings straight into X, quartets, parts and readings
  // last to first: where several reach one element, the first holds, as
  // the first record's value does on the packed way.
  for (int q = l.nq - 1; q >= 0; --q)
    for (int p = l.parts(q) - 1; p >= 0; --p) {
      const int* off = l.offs(q, p);
      for (int r = 7; r >= 0; --r) {
        const int* pos = kReading[r];
        if (fnsh[off[pos[0]]] != icsh || fnsh[off[pos[1]]] != kcsh) continue;
        const int ni = l.sizes[pos[0]], nk = l.sizes[pos[1]];
        const idx p0 = listed_at(li.lmap, off[pos[3]], l.sizes[pos[3]]);
        const idx r0 = listed_at(li.jmap, off[pos[2]], l.sizes[pos[2]]);
        if (li.written) mp2mark(li.written, mp2words(li.lb), int(r0), l.sizes[pos[2]], int(p0), l.sizes[pos[3]]);
        const idx at = p0 + li.x.ldl * r0;
        mp2pend(fnsh, l, v, q, p, pos, off[pos[0]] + 1, off[pos[0]] + ni, off[pos[1]] + 1,
                off[pos[1]] + nk, at);
      }
    }
  mp2store(li.x);
}

void lmp2bblk(BlockState& st, const int* inx, double thresh, int icsh, int kcsh, int* labels,
              int nsuper, const int* fnsh, const double* dsmx, std::int64_t& nint,
              Lmp2Buffers& buf, Lmp2Lists& li) {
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
    lmp2bqrt(l, v.values, fnsh, icsh, kcsh, buf, li);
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

namespace {

// Functions of the shells of list that partner `fixed` in the pairs of one
// side (both of a pair that holds it twice or not at all) into flags.
void partners(const PairSide& side, int fixed, std::vector<char>& flags) {
  for (int b = 1; b <= side.blocks; ++b)
    for (int n = 1; n <= side.count(b); ++n) {
      int a = 0, c = 0;
      ijpair(side.pair(b, n), a, c);
      if (a != fixed || c == fixed) flags[std::size_t(a - 1)] = 1;
      if (c != fixed || a == fixed) flags[std::size_t(c - 1)] = 1;
    }
}

int functions(const int* inx, const std::vector<char>& flags) {
  int n = 0;
  for (std::size_t s = 0; s < flags.size(); ++s)
    if (flags[s]) n += word(inx, int(s) + 1, 10) - word(inx, int(s) + 1, 11);
  return n;
}

}  // namespace

Lmp2Ints int_lmp2b(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh,
                   int kcsh, const int* fnsh, const double* dsmx, int iprint, int* llist,
                   int* jlist, int* lmap, int* jmap, Lmp2Buffers& buf) {
  Lmp2Ints out;
  const int i1 = word(inx, icsh, 11) + 1, i2 = word(inx, icsh, 10);
  const int k1 = word(inx, kcsh, 11) + 1, k2 = word(inx, kcsh, 10);
  const int nfi = i2 - i1 + 1, nfk = k2 - k1 + 1, ncf = st.plan.ncfx, ncs = st.plan.ncsx;
  st.scrwd = "mp2 ";
  st.mp2pair = {icsh, kcsh};
  buf.full = false;
  Lmp2Lists li;
  li.ncf = ncf;
  li.llist = llist;
  li.jlist = jlist;
  li.lmap = lmap;
  li.jmap = jmap;
  {
    PoolMark mark;
    const PairList pl = mp2blkset(st.plan, inx, icsh, kcsh, 5, thresh, r);
    // The bounds of the two lists: the partners of icsh among the bra
    // pairs (j) and of kcsh among the ket pairs (l); with equal fixed
    // shells either list's for both. Where X over the bounds fits its room,
    // the batches go straight into it.
    std::vector<char> jf(std::size_t(ncs), 0), lf(std::size_t(ncs), 0);
    partners(pl.ij, icsh, jf);
    partners(pl.kl, kcsh, lf);
    if (icsh == kcsh)
      for (std::size_t s = 0; s < jf.size(); ++s) jf[s] = lf[s] = char(jf[s] | lf[s]);
    li.jb = functions(inx, jf);
    li.lb = functions(inx, lf);
    li.direct = std::int64_t(li.lb) * li.jb * nfk * nfi < buf.xcap;
    if (!li.direct) li.jb = li.lb = ncf;
    const bool general = mp2general(inx, ncs);
    thread_local std::vector<std::uint64_t> written;
    if (li.direct && !general) {
      written.assign(std::size_t(li.jb) * std::size_t(mp2words(li.lb)), 0);
      li.written = written.data();
    }
    li.x = {buf.X, li.lb, li.jb, i1, i2, k1, k2};
    int lab = 0;
    getmem4(std::max(pl.maxsize, 1), lab);
    st.pairs = &pl;
    lmp2bblk(st, inx, thresh, icsh, kcsh, pool_ints(lab, std::max(pl.maxsize, 1)).data(),
             pl.nsuper, fnsh, dsmx, out.nint, buf, li);
    st.pairs = nullptr;
    if (buf.nval >= buf.valcap || buf.nrec >= buf.reccap) overflow(buf, buf.nval, buf.valcap);
  }
  if (buf.nrec == 0) return out;
  out.nj = li.nj;
  out.nl = li.nl;
  const std::int64_t need = std::int64_t(out.nl) * out.nj * nfk * nfi;
  if (need >= buf.xcap) overflow(buf, need, buf.xcap);
  if (li.direct) {
    // X over the bounds to X over the lists, column by column forwards
    // (no column moves up).
    if (out.nl < li.lb || out.nj < li.jb)
      for (idx c = 0; c < idx(out.nj) * nfk * nfi; ++c)
        std::memmove(buf.X + idx(out.nl) * c,
                     buf.X + idx(li.lb) * (c % out.nj + idx(li.jb) * (c / out.nj)),
                     std::size_t(out.nl) * sizeof(double));
    if (li.written)
      mp2zero_gaps(buf.X, out.nl, idx(out.nl) * out.nj, idx(nfk) * nfi, out.nl, out.nj, nullptr,
                   li.written, mp2words(li.lb));
  } else {
    std::fill_n(buf.X, need, 0.0);
    lmp2bscat(buf, lmap, jmap, out.nl, out.nj, k1, nfk, i1);
  }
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
