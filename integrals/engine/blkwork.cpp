#include "integrals/engine/blkwork.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"
#include "integrals/engine/twelblk.h"

namespace xal {

namespace {

using I64 = std::int64_t;

// Requests of n words (ints: n 4-byte integers); sizes are formed in 64 bits
// and must fit the pool's request size.
// (Inline: a block makes some fifty requests.)
[[noreturn, gnu::cold, gnu::noinline]] void too_large(I64 n) {
  fatalerr(1, "blkwork", "block work array too large for the work pool", int(n >> 31));
}
[[gnu::always_inline]] inline int checked(I64 n) {
  if (n > std::numeric_limits<int>::max()) [[unlikely]]
    too_large(n);
  return int(n);
}
[[gnu::always_inline]] inline void words(I64 n, int& pos) { getmem(checked(n), pos); }
[[gnu::always_inline]] inline void ints(I64 n, int& pos) { getmem4(checked(n), pos); }

// One side's pair arrays. s = 0 bra (shells A, B), 2 ket (C, D). Route 2
// holds per-primitive data once per block, route 1 per pair.
struct SideWords {
  int &p1a, &p1b, &p2a, &p2b, &cen, &pp1, &pp2, &pp3, &pps, &pp4, &pp5, &pp6, &ppm;
  int &gc, &gca, &gcb;
};

void side_route2(const QrtClass& q, SideWords w, int s, int n, int nm) {
  const I64 npa = q.NPRIM[s], npb = q.NPRIM[s + 1], npab = npa * npb, npp = n * npab;
  w.gc = 1;
  words(npa, w.p2a);
  words(npb, w.p2b);
  words(I64(3) * n, w.cen);
  words(3 * npp, w.pp1);
  words(3 * npp, w.pp2);
  words(3 * npp, w.pp3);
  words(s == 0 ? npab : npp, w.pps);
  words(npp, w.pp4);
  words(npp, w.pp5);
  words(3 * npp, w.pp6);
  words(npab * nm, w.ppm);
  if (q.NGCQ > 1) words(npab * q.NGC[s] * q.NGC[s + 1], w.gc);
  words(npa, w.p1a);
  words(npb, w.p1b);
}

void side_route1(const QrtClass& q, SideWords w, int s, int n, int nm) {
  const I64 npa = q.NPRIM[s], npb = q.NPRIM[s + 1], npp = n * npa * npb;
  w.gca = 1;
  w.gcb = 1;
  words(n * npa, w.p1a);
  words(n * npb, w.p1b);
  words(n * npa, w.p2a);
  words(n * npb, w.p2b);
  words(I64(3) * n, w.cen);
  words(3 * npp, w.pp1);
  words(3 * npp, w.pp2);
  words(3 * npp, w.pp3);
  words(npp, w.pps);
  words(npp, w.pp4);
  words(npp, w.pp5);
  words(3 * npp, w.pp6);
  words(npp * nm, w.ppm);
  if (q.NGCQ > 1) {
    words(n * npa * q.NGC[s], w.gca);
    words(n * npb * q.NGC[s + 1], w.gcb);
  }
}

SideWords bra_words(BlkWork& b) {
  return {b.primb1a, b.primb1b, b.primb2a, b.primb2b, b.cenij, b.ppij1, b.ppij2, b.ppij3,
          b.ppsij,   b.ppij4,   b.ppij5,   b.ppij6,   b.ppmij, b.gcij,  b.gcia,  b.gcjb};
}
SideWords ket_words(BlkWork& b) {
  return {b.primk1c, b.primk1d, b.primk2c, b.primk2d, b.cenkl, b.ppkl1, b.ppkl2, b.ppkl3,
          b.ppskl,   b.ppkl4,   b.ppkl5,   b.ppkl6,   b.ppmkl, b.gckl,  b.gckc,  b.gcld};
}

// Quartet arrays; route1 adds the per-quartet exponent words, qm1, qm2, qcm.
void quartets(BlockState& st, bool route1, I64 q, I64 nm, I64 qprwords, I64 nt) {
  BlkWork& b = st.blkwork;
  const I64 G = st.qrtclass.NGCQ;
  const I64 r1 = route1 ? q : 1;
  b.qgq = b.qgv = 1;  // the other route's words stay as they are
  for (int* w : {&b.qi1, &b.qi2, &b.qi3, &b.qi4, &b.qi5}) ints(q, *w);
  words(r1, b.qw1);
  words(q, b.qw2);
  words(r1, b.qw3);
  words(r1, b.qw4);
  if (route1) {
    words(q * nm, b.qm1);
    words(q * nm, b.qm2);
  }
  for (int* w : {&b.qc1, &b.qc2, &b.qc3, &b.qc4, &b.qc5}) words(3 * q, *w);
  words(r1, b.qw5);
  words(q, b.qw6);
  words(q, b.qw7);
  words(qprwords, b.qpr);
  if (route1) words(3 * q * nt, b.qcm);
  for (int* w : {&b.qg1, &b.qg2, &b.qg3, &b.qg4}) words(G, *w);
  if (G > 1) {
    words(q, b.qgq);
    words(q * G, b.qgv);
  }
}

// Two pairs of arrays (a1, a2 of na words; b1, b2 of nb): shared within
// each pair (a2 = a1, b2 = b1; two requests) or four requests.
void pairs_of_arrays(bool shared, I64 na, int& a1, int& a2, I64 nb, int& b1, int& b2, int& nreq) {
  words(na, a1);
  if (shared) {
    a2 = a1;
  } else {
    words(na, a2);
  }
  words(nb, b1);
  if (shared) {
    b2 = b1;
  } else {
    words(nb, b2);
  }
  nreq += shared ? 2 : 4;
}

// Sum over m = from..lt of c3(m)*c3(lt+1-m).
int transfer_sum(int from, int lt) {
  int s = 0;
  for (int m = from; m <= lt; ++m) s += c3(m) * c3(lt + 1 - m);
  return s;
}

}  // namespace

void blktabs(BlockState& st, int n) {
  for (int k = 1; k <= 7; ++k) ints(n, st.blkwork.blktab[k]);
}

void blkqtabs(BlockState& st, int n) {
  ints(2 * n, st.blkwork.qrtpair);
  words(n, st.blkwork.qrtword);
}

void memprij(BlockState& st, int nij, int nm) {
  side_route2(st.qrtclass, bra_words(st.blkwork), 0, nij, nm);
}
void memprij2(BlockState& st, int nij, int nm) {
  side_route1(st.qrtclass, bra_words(st.blkwork), 0, nij, nm);
}
void memprkl(BlockState& st, int nkl, int nm) {
  side_route2(st.qrtclass, ket_words(st.blkwork), 2, nkl, nm);
}
void memprkl2(BlockState& st, int nkl, int nm) {
  side_route1(st.qrtclass, ket_words(st.blkwork), 2, nkl, nm);
}

void memqrt(BlockState& st, int q, int nm, int /*nij*/, int /*nkl*/, int nt) {
  quartets(st, false, q, nm, I64(3) * nt * std::max(st.qrtclass.NPAB, st.qrtclass.NPCD), nt);
}

void memqrt2(BlockState& st, int q, int nm, int /*nij*/, int /*nkl*/, int ntq, int nt) {
  quartets(st, true, q, nm, I64(3) * ntq, nt);
}

void memcen3(BlockState& st, int nij, int nkl) {
  words(I64(3) * nij, st.blkwork.cen3ij);
  words(I64(3) * nkl, st.blkwork.cen3kl);
}

void memrecur(BlockState& st, int q, int& lt, int& c3lt, int& tsize, int& nreq) {
  const QrtClass& c = st.qrtclass;
  BlkWork& b = st.blkwork;
  const std::string_view w = st.taskwd;
  const bool raised = w == "shif" || w == "forc";
  b.ncij = c3(raised ? c.MIJ + 1 : c.MIJ);
  b.nckl = c3(raised ? c.MKL + 1 : c.MKL);
  b.ncmx = std::max(b.ncij, b.nckl);
  b.spfac1 = b.spfac2 = b.spfac3 = b.spfac4 = 1;

  lt = c3lt = tsize = 1;
  b.recwords = 0;
  b.blkbuf = b.blkbuf2 = b.spk1 = b.spk2 = b.spb1 = b.spb2 = b.spbk1 = b.spbk2 = b.spbk3 =
      b.spbk4 = b.spfk = b.spfb = b.spm1 = b.spm2 = b.spm3 = b.spm4 = b.sp4 = b.recef = b.recm =
          b.recsum = 1;

  const I64 Q = q, V = Q * c.NGCQ, NQ = c.NQ, NIJ = c.NIJ, NKL = c.NKL;
  const I64 EE = I64(c3(c.LIJ - 1)) * c3(c.LKL - 1);
  const bool wide = twel_wide(w, c.LT, c.NSP, c.NGCQ);
  switch (w == "shif" ? 's' : w == "forc" ? 'f' : w == "hess" ? 'h' : 'k') {
    case 's':
      words(7 * NQ * V, b.blkbuf);
      words((NIJ * NKL + 6 * EE) * V, b.blkbuf2);
      break;
    case 'f':
      words(std::max(9 * NQ, 4 * NIJ * NKL) * V, b.blkbuf);
      words(10 * EE * V, b.blkbuf2);
      break;
    case 'h':
      words(std::max(54 * NQ, 10 * NIJ * NKL) * V, b.blkbuf);
      words(55 * EE * V, b.blkbuf2);
      break;
    default:
      words(NQ * V, b.blkbuf);
      words((wide ? 2 : 1) * NIJ * NKL * V, b.blkbuf2);
  }
  nreq = 1;
  if (c.LT <= 2) return;

  const I64 PA = c3(c.MIJ), PC = c3(c.MKL);
  const int nsp = c.NSP;
  if (nsp >= 1)
    pairs_of_arrays(nsp == 1, NKL * PA * Q, b.spk1, b.spk2, NIJ * PC * Q, b.spb1, b.spb2, nreq);
  if (nsp >= 2) {
    const I64 SBK = PA * PC * Q;
    pairs_of_arrays(nsp == 2, SBK, b.spbk1, b.spbk2, SBK, b.spbk3, b.spbk4, nreq);
    words(NKL * Q, b.spfk);
    words(NIJ * Q, b.spfb);
    nreq += 2;
  }
  if (nsp >= 3) {
    const I64 SM = std::max(PA, PC) * Q;
    pairs_of_arrays(nsp == 3, SM, b.spm1, b.spm2, SM, b.spm3, b.spm4, nreq);
  }
  if (nsp == 4) {
    words(q, b.sp4);
    nreq += 1;
  }

  lt = c.LT;
  c3lt = c3(c.LT);
  tsize = std::max(transfer_sum(c.LIJ, c.LT), transfer_sum(c.LKL, c.LT));
  const I64 rs = wide ? std::max(Q * tsize, ldwords(Q * NIJ * NKL)) : Q * tsize;
  words(Q * NIJ * NKL, b.recef);
  words(Q * lt * c3lt, b.recm);
  words(rs, b.recsum);
  b.recwords = Q * NIJ * NKL + Q * lt * c3lt + rs;
  nreq += 3;
}

void memgcon(BlockState& st, int q, int& nreq) {
  const QrtClass& c = st.qrtclass;
  BlkWork& b = st.blkwork;
  const std::string_view w = st.taskwd;
  const int F = w == "shif" ? 6 : w == "forc" ? 10 : w == "hess" ? 55 : 1;
  b.gcm1 = b.gcm2 = b.gcs1 = b.gct1 = b.gcs2 = b.gcs3 = b.gcbk1 = b.gcbk2 = b.gcb1 = 1;
  const I64 Q = q, PA = c3(c.MIJ), PC = c3(c.MKL);
  const I64 QA = c3(c.LA), QB = c3(c.LB), QD = c3(c.LD);
  const I64 S3 = Q * std::max(c.NIJ, c.NKL) * std::max(QB, QD);
  const bool wide = twel_wide(w, c.LT, c.NSP, c.NGCQ);
  if (wide) {
    // The bra recurrence's work in double-double (high halves, then low
    // halves) for a chunk of ket functions (wide_chunk) and the pair
    // vectors repeated per function, or the ket recurrence's work in
    // double; the bra results in double in the compact form of the
    // finishing. The chunk is as long as the words of the recursion arrays
    // just released allow, the pair vectors' 6 q words of the finishing
    // beside (so the finishing's peak stays below the recursion's).
    const I64 NA = QA - c3(c.LA - 1), NB = QB - c3(c.LB - 1), NF = c.NKL - c3(c.MKL - 1);
    const I64 W2 = Q * NA * NB * NF, per = 2 * Q * wide_rows(c) + 3 * Q;
    const I64 room = (b.recwords - W2 - 6 * Q) / per;
    const int ch = int(std::clamp<I64>(room, 1, wide_chunk(q, int(NF))));
    b.widech = ch;
    const I64 g1 = std::max(S3, per * ch);
    // Then the ket recurrence over chunks of (a, b) pairs in the same words
    // (the bra results rearranged, the work, the results and the pair
    // vectors repeated), as many pairs as they hold; only for a ket of the
    // general form beyond its p level (shell C g or higher, D d or higher:
    // the unrolled shapes up to (ff| and the p level alone cost less pair
    // by pair than the rearranging, as measured).
    const I64 kper = Q * (wide_ketrows(c) + c.NC * c.ND + 3);
    const I64 kroom = (g1 - W2) / kper;
    const bool kch = c.LKL > c.MKL && c.LC > 4 && c.LD > 2;
    b.wideabch = kch ? int(std::clamp<I64>(kroom, 1, wide_chunk(q, int(NA * NB)))) : 1;
    words(g1, b.gcm1);
    words(W2, b.gcm2);
  } else {
    words(S3 * F, b.gcm1);
    words(Q * QA * PA * c.NKL * F, b.gcm2);
  }
  nreq = 2;
  const int nsp = c.NSP;
  if (nsp >= 1) {
    words(S3, b.gcs1);
    words(Q * QA * QB * PC, b.gct1);
    nreq += 2;
  }
  if (nsp >= 2) {
    // The cross stores of the first shell with a ket shell: one array
    // with two sp shells (only one of them exists), two from three on.
    const I64 S5 = Q * PA * PC;
    words(S3, b.gcs2);
    words(S3, b.gcs3);
    words(S5, b.gcbk1);
    b.gcbk2 = b.gcbk1;
    if (nsp > 2) words(S5, b.gcbk2);
    nreq += nsp == 2 ? 3 : 4;
  }
  // The triple store of the first shell with both ket shells.
  if (nsp >= 3) {
    words(Q * PA, b.gcb1);
    nreq += 1;
  }
}

static_assert(sizeof(long double) == 2 * sizeof(double) && alignof(long double) == 16);

std::int64_t ldwords(std::int64_t n) { return 2 * n + 1; }

int wide_rows(const QrtClass& c) { return c3(c.LIJ - 1) * c3(c.LB - 1); }
int wide_ketrows(const QrtClass& c) { return c3(c.LKL - 1) * c3(c.LD - 1); }

int wide_chunk(int nv, int nf) {
  constexpr int kVector = 16;  // elements a bra recurrence step takes at least
  return std::max(1, std::min(nf, (kVector + nv - 1) / nv));
}

DDv wide_buffer(const BlockState& st, int q) {
  const QrtClass& c = st.qrtclass;
  double* hi = bl(st.blkwork.blkbuf2);
  return {hi, hi + I64(q) * c.NIJ * c.NKL};
}

DDv wide_ef(const BlockState& st, int q) {
  const QrtClass& c = st.qrtclass;
  double* hi = bl(st.blkwork.recsum);
  return {hi, hi + I64(q) * c.NIJ * c.NKL};
}

long double* ldview(int pos) {
  double* p = bl(pos);
  if (reinterpret_cast<std::uintptr_t>(p) % alignof(long double) != 0) ++p;
  return reinterpret_cast<long double*>(p);
}

}  // namespace xal
