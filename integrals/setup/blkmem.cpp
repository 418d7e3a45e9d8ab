#include "integrals/setup/blkmem.h"

#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "framework/units.h"
#include "integrals/engine/blksph.h"
#include "integrals/engine/twelblk.h"
#include "integrals/setup/settings.h"

namespace xal {

void angcodes(int type1, int type2, int& code1, int& code2) {
  code1 = angcode(type1);
  code2 = angcode(type2);
}

int angh(int c) { return c <= 1 ? 1 : c <= 3 ? 2 : c - 1; }
int angn(int c) { return c == 1 ? 1 : c == 2 ? 3 : c == 3 ? 4 : c * (c - 1) / 2; }
std::int64_t tri3(int m) { return m <= 0 ? 0 : std::int64_t(m) * (m + 1) * (m + 2) / 6; }

int estimate_task(int iforwhat) {
  if (iforwhat == 5 || iforwhat == 11) return 1;
  if (iforwhat == 13) return 3;
  return iforwhat;
}

namespace {
using i64 = std::int64_t;

// Class quantities of a quartet shape under task code t.
struct Cls {
  int t;
  i64 Lb, Lk, Lt, nq, lb, lk, tb, tk, Mb, Mk, Mb1, Mk1, tI, tJ, tL, s, pij, pkl, gb, gk, g, F;
  // The engine keeps [e0|f0] wide (integrals/engine/twelblk.h): the
  // contracted buffer and the bra recurrence's work take twice the words,
  // the bra results only the class's components (nab of the bra shells,
  // ket functions above the lowest needed group: lk - Mk0).
  bool wide;
  i64 nab, Mk0;
};

Cls classify(const QuartetShape& q, int t) {
  Cls k{};
  k.t = t;
  const int h0 = angh(q.c[0]), h1 = angh(q.c[1]), h2 = angh(q.c[2]), h3 = angh(q.c[3]);
  const int raise = t == 2 || t == 3 ? 1 : t == 4 ? 2 : 0;
  const int Lb = h0 + h1 - 1 + raise, Lk = h2 + h3 - 1 + raise;
  k.Lb = Lb;
  k.Lk = Lk;
  k.Lt = Lb + Lk - 1;
  k.nq = i64(angn(q.c[0])) * angn(q.c[1]) * angn(q.c[2]) * angn(q.c[3]);
  k.lb = tri3(Lb);
  k.lk = tri3(Lk);
  k.tb = tri3(Lb - 1);
  k.tk = tri3(Lk - 1);
  const int mb = std::max(h0, h1), mk = std::max(h2, h3);
  k.Mb = tri3(mb);
  k.Mk = tri3(mk);
  k.Mb1 = tri3(mb + 1);
  k.Mk1 = tri3(mk + 1);
  k.tI = tri3(h0);
  k.tJ = tri3(h1);
  k.tL = tri3(h3);
  for (int c : q.c) k.s += c == 3;
  k.pij = i64(q.n[0]) * q.n[1];
  k.pkl = i64(q.n[2]) * q.n[3];
  k.gb = i64(q.g[0] + 1) * (q.g[1] + 1);
  k.gk = i64(q.g[2] + 1) * (q.g[3] + 1);
  k.g = k.gb * k.gk;
  static constexpr int kF[5] = {1, 1, 6, 9, 45};
  k.F = kF[std::clamp(t, 1, 4)];
  k.wide = twel_wide(t == 1 ? "fock" : "", int(k.Lt), int(k.s), int(k.g));
  k.nab = i64(angn(q.c[0])) * angn(q.c[1]);
  k.Mk0 = tri3(mk - 1);
  return k;
}

void buffers(const Cls& k, i64& r1, i64& r2) {
  const int t = k.t;
  const i64 pp = k.lb * k.lk, g = k.g, nq = k.nq;
  i64 base;
  if (t == 2)
    base = g * (7 * nq + pp) + 6 * g * k.tb * k.tk;
  else if (t == 3)
    base = g * std::max(9 * nq, 4 * pp) + 10 * k.tb * k.tk;
  else if (t == 4)
    base = g * std::max(54 * nq, 10 * pp) + 55 * k.tb * k.tk;
  else
    base = g * (nq + (k.wide ? 2 : 1) * pp);
  if (k.Lt <= 2) {
    r1 = base + 2;
    r2 = 0;
    return;
  }
  i64 S = 0;
  if (k.s > 0) {
    i64 X, Y, U, W, Z, Y3;
    const i64 mx = std::max(k.Mb, k.Mk), mx1 = std::max(k.Mb1, k.Mk1);
    if (t == 2) {
      X = k.Mk1 * k.lb + 6 * k.Mk * k.tb;
      Y = k.Mb1 * k.lk + 6 * k.Mb * k.tk;
      U = 4 * k.lb + 6 * k.tb;
      W = 4 * k.lk + 6 * k.tk;
      Z = k.Mb1 * k.Mk1 + 6 * k.Mb * k.Mk;
      Y3 = 4 * mx1 + 6 * mx;
    } else if (t == 3) {
      X = 4 * k.Mk1 * k.lb + 10 * k.Mk * k.tb;
      Y = 4 * k.Mb1 * k.lk + 10 * k.Mb * k.tk;
      U = 16 * k.lb + 10 * k.tb;
      W = 16 * k.lk + 10 * k.tk;
      Z = 4 * k.Mb1 * k.Mk1 + 10 * k.Mb * k.Mk;
      Y3 = 16 * mx1 + 10 * mx;
    } else {
      X = k.Mk * k.lb;
      Y = k.Mb * k.lk;
      U = k.lb;
      W = k.lk;
      Z = k.Mb * k.Mk;
      Y3 = mx;
    }
    if (k.s == 1) {
      S = X + Y;
    } else {
      const i64 m = k.s == 2 ? 2 : 4;
      S = 2 * (X + Y) + U + W + m * Z;
      if (k.s >= 3) S += (k.s == 3 ? 2 : 4) * Y3;
      if (k.s == 4) S += t == 2 ? 22 : t == 3 ? 74 : 1;
    }
  }
  r1 = base + S;
  r2 = pp + k.Lt * tri3(int(k.Lt));
  for (i64 j = 1; j <= std::min(k.Lb, k.Lk); ++j) r2 += tri3(int(j)) * tri3(int(k.Lt + 1 - j));
}

i64 transfer_words(const Cls& k) {
  const i64 P = std::max(k.lb, k.lk) * std::max(k.tJ, k.tL);
  if (k.wide) return 2 * P + k.nab * (k.lk - k.Mk0);
  const i64 f = k.t == 2 ? 6 : k.t == 3 ? 10 : 1;
  i64 V = f * (P + k.tI * k.Mb * k.lk);
  if (k.s >= 1) V += f * (P + k.tI * k.tJ * k.Mk);
  if (k.s >= 2) {
    // Two more scratch arrays, the cross stores (one with two sp shells,
    // two from three on) and from three on the triple store.
    V += f * 2 * P;
    if (k.s == 2)
      V += f * k.Mb * k.Mk;
    else
      V += 2 * f * k.Mb * k.Mk + f * k.Mb;
  }
  return V;
}

// D without the route-1 extra words: R1' + E + max(R2, V + 6F).
i64 quartet_words(const Cls& k) {
  i64 r1, r2;
  buffers(k, r1, r2);
  if (k.t == 3 || k.t == 4) r1 += 3;
  const i64 E = k.g > 1 ? k.gb + k.gk + k.lb * k.lk * k.g : 0;
  return r1 + E + std::max(r2, transfer_words(k) + 6 * k.F);
}
}  // namespace

void memestr(const QuartetShape& q, int t, std::int64_t& r1, std::int64_t& r2) {
  buffers(classify(q, t), r1, r2);
}

MemEstimate memest2(const QuartetShape& q, int t) {
  const Cls k = classify(q, t);
  MemEstimate m;
  m.A = 4 * k.g + 4 + (q.n[0] + q.n[1] + q.n[2] + q.n[3]) + (k.pij + k.pkl) * k.Lt +
        3 * std::max(k.pij, k.pkl) * tri3(int(k.Lt - 1)) + k.pij * (q.nij + 2);
  if (!q.same_block) m.A += k.pkl * (q.nkl + 2);
  if (k.g > 1) m.A += k.gb * k.pij + k.gk * k.pkl;
  m.B = 13 * k.pij + 3;
  m.C = 13 * k.pkl + 3;
  if (t == 3 || t == 4) {
    m.B += q.n[0] + q.n[1];
    m.C += q.n[2];
  } else if (t == 2) {
    m.B += 3;
    m.C += 3;
  }
  m.D = quartet_words(k) + (k.g > 1 ? k.g + 21 : 20);
  return m;
}

MemEstimate memest1(const QuartetShape& q, int t) {
  const Cls k = classify(q, t);
  MemEstimate m;
  m.A = 3 * k.pij * q.nij;
  if (!q.same_block) m.A += 3 * k.pkl * q.nkl;
  i64 ij = 3 + 2 * (q.n[0] + q.n[1]) + (13 + k.Lt) * k.pij;
  i64 kl = 3 + 2 * (q.n[2] + q.n[3]) + (13 + k.Lt) * k.pkl;
  if (k.g > 1) {
    ij += i64(q.n[0]) * (q.g[0] + 1) + i64(q.n[1]) * (q.g[1] + 1);
    kl += i64(q.n[2]) * (q.g[2] + 1) + i64(q.n[3]) * (q.g[3] + 1);
  }
  const i64 shift = t == 2 ? 3 : 0;
  m.B = ij + (k.Lb < k.Lk ? 3 * tri3(int(k.Lt - 1)) * k.pij : 0) + shift;
  m.C = kl + (k.Lb >= k.Lk ? 3 * tri3(int(k.Lt - 1)) * k.pkl : 0) + shift;
  const i64 Q = 24 + 2 * k.Lt + 3 * tri3(int(k.Lt - 1)) + (k.g > 1 ? k.g + 1 : 0);
  m.D = quartet_words(k) + 3 + Q;
  return m;
}

MemEstimate memdrv(const QuartetShape& q, int t, int iroute, bool sym) {
  const Cls k = classify(q, t);
  MemEstimate m;
  // Per block: the ket density bounds, the output map of the finishing
  // (4-byte), the rounding of about 16 arrays of 4-byte integers; route 2
  // keeps the per-primitive words of both sides.
  m.A = k.pkl + k.nq / 2 + 16;
  if (iroute != 1) m.A += q.n[0] + q.n[1] + q.n[2] + q.n[3];
  if (iroute == 1) m.A += 4 * k.g;  // the four combination rows
  if (t == 3 || t == 4) m.A += 2 * (k.lb + k.lk);  // the six function lists of the assembling
  // Per pair: one more primitive-pair array per side (two on the route-2
  // ket side); route 1 keeps the ket table of the transfer on the ket
  // side whichever side the transfer starts from.
  m.B = k.pij;
  m.C = (iroute == 1 ? 1 : 2) * k.pkl;
  if (iroute == 1 && k.Lb < k.Lk) m.C += 3 * tri3(int(k.Lt - 1)) * k.pkl;
  if (sym) m.B += 1;  // pair-skip flags
  // Per quartet: flags and the half word of the quartet lists, density
  // factors, the route-1 sp list; with symmetry the factors of a
  // triangle of pairs (at most two a quartet).
  m.D = 2 + (iroute == 1 && k.s > 0 ? 1 : 0) + (sym ? 2 : 0);
  if (t == 3) {
    // First derivatives: the derivative and plain area of every
    // contraction combination, four sections in the combination
    // accumulator, and the finishing's zero lists of the pair vectors.
    m.D += (k.g - 1) * 10 * k.tb * k.tk + 6;
    if (k.g > 1) m.D += 3 * k.lb * k.lk * k.g;
  } else if (t == 4) {
    // Second derivatives: the result area of every contraction
    // combination, the digestion's factor products and dropped-quartet
    // list, ten sections and their weights in the combination
    // accumulator.
    m.D += (k.g - 1) * 55 * k.tb * k.tk + 7;
    if (k.g > 1) m.D += 9 * k.lb * k.lk * k.g + 10 * k.g;
  }
  if (k.Lt > 2) {
    // The transfer sums are sized for either direction of the transfer
    // (the per-combination choice of unstable blocks), from the lower of
    // the bra and ket sums on.
    i64 r1, r2, extra = 0;
    buffers(k, r1, r2);
    for (i64 j = std::min(k.Lb, k.Lk); j < std::max(k.Lb, k.Lk); ++j)
      extra += tri3(int(j)) * tri3(int(k.Lt + 1 - j));
    // "hess" finishes 55 values per transfer element where V counts one.
    const i64 fin0 = transfer_words(k) + 6 * k.F;
    const i64 fin =
        fin0 + (t == 4 ? 54 * (std::max(k.lb, k.lk) * std::max(k.tJ, k.tL) + k.tI * k.Mb * k.lk)
                       : 0);
    const i64 slot = std::max(r2 + extra, fin);
    m.D += slot - std::max(r2, fin0);
    // The spherical scratch lies above the batch, where the block routine
    // had its buffer, recursion and finishing arrays.
    int ncart[4];
    for (int u = 0; u < 4; ++u) ncart[u] = angn(q.c[u]);
    const i64 sph = i64(sphscratch(t == 3 ? 9 : t == 4 ? 45 : 1, q.type, ncart)) * k.g;
    const i64 batch = k.g * (t == 3   ? std::max(9 * k.nq, 4 * k.lb * k.lk)
                             : t == 4 ? std::max(54 * k.nq, 10 * k.lb * k.lk)
                                      : k.nq);
    m.D += std::max<i64>(0, sph - (r1 - batch + slot));
  }
  return m;
}

MemEstimate blkest(const QuartetShape& q, int t, int iroute, bool sym) {
  const MemEstimate a = iroute == 1 ? memest1(q, t) : memest2(q, t);
  const MemEstimate b = memdrv(q, t, iroute, sym);
  return {a.A + b.A, a.B + b.B, a.C + b.C, a.D + b.D};
}

QuartetShape block_shape(int a, int b, int nbl, const int* ipairs, const int* inpairs,
                         const int* iis, const int* jjs, const int* inx) {
  QuartetShape q;
  const int pa = ipairs[a - 1], pb = ipairs[b - 1];
  const int sh[4] = {iis[pa - 1], jjs[pa - 1], iis[pb - 1], jjs[pb - 1]};
  for (int u = 0; u < 4; ++u) {
    const int* w = inx + 12 * (sh[u] - 1);
    q.type[u] = w[11];
    q.c[u] = angcode(w[11]);
    q.n[u] = w[4] - w[0];
    q.g[u] = w[3];
  }
  q.nij = inpairs[a - 1];
  q.nkl = inpairs[b - 1];
  q.same_block = a == b;
  (void)nbl;
  return q;
}

void blkmemor(int nbl, const int* ipairs, const int* inpairs, const int* iis, const int* jjs,
              const int* inx, int lcore, int iroute) {
  const int avail = lcore - getivalf(key::ioffset);
  int& limxmem = twelcom.limxmem;
  // A pool that cannot hold one block's limit is the step's memory stop.
  if (avail < limxmem) pool_memory_stop(PoolWord(getivalf(key::ioffset)) + limxmem);
  if (nbl < 1) return;
  const int t = estimate_task(twelcom.iforwhat);
  std::int64_t limit = limxmem;
  for (bool raised = true; raised;) {
    raised = false;
    for (int a = 1; a <= nbl && !raised; ++a)
      for (int b = 1; b <= a && !raised; ++b) {
        const QuartetShape q = block_shape(a, b, nbl, ipairs, inpairs, iis, jjs, inx);
        const std::int64_t need = blkest(q, t, iroute, twelcom.nsymx > 0).sum();
        if (need >= limit) {
          limit = std::int64_t(1.15 * double(need));
          raised = true;
        }
      }
  }
  if (limit != limxmem) {
    const int newlimit = int(std::min<std::int64_t>(limit, 2147483647));
    redefmem(avail, newlimit, limxmem);
  }
}

void redefmem(int avail, int newlimit, int& limit) {
  if (newlimit >= avail) pool_memory_stop(PoolWord(getivalf(key::ioffset)) + newlimit + 1);
  io::write_line(twelcom.istat, fmt::ld({"  limxmem redefined:  old=", limit, "  new=", newlimit}));
  io::flush(6);
  limit = newlimit;
}

}  // namespace xal
