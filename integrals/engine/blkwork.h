// Work memory of one integral block: the routines that reserve the block's
// arrays on the work pool, and the record `BlkWork` of their positions.
//
// The routines take the block state (integrals/engine/blkstate.h), whose
// record `blkwork` they fill. Every position word holds the 1-based pool
// word where its array starts, or 1 when the array is not reserved for the
// current block (so an address can always be formed). Arrays are of 8-byte
// words except those marked "ints" (4-byte integers, getmem4). A word
// marked "= x" shares x's array. The routines only reserve; they fill
// nothing and release nothing.
//
// Sizes come from the state's class record (integrals/engine/qrtclass.h)
// as the block set it and from the state's task word: la..ld the shells'
// angular momenta (sp as 1), d = 0 "fock", 1 "shif"/"forc", 2 "hess"; NIJ =
// c3(la+lb+d+1) (qrtclass NIJ), EIJ = c3(la+lb+d); NQ the product of the
// Cartesian counts; LT the Boys orders; PA = c3(max(la,lb)+1), PA1 =
// c3(max(la,lb)+2) (ket: PC, PC1); QA, QB, QD = c3(la+1), c3(lb+1),
// c3(ld+1); NSP the sp shells; G = NGCQ; V = q*G; npA..npD primitives,
// npAB, npCD their pair products; nij, nkl pairs; npp = nij*npAB, nqq =
// nkl*npCD; nm the order count max(LT-1, 1).
//
// The bra arrays (memprij, memprij2) are the block driver's first requests
// of a small block and outlive it: the following blocks of the super-block
// with the same bra range read them where they are (the block state's
// brareq counts them).
#pragma once
#include <array>
#include <cstdint>

#include "integrals/engine/ddvec.h"

namespace xal {

struct BlockState;
struct QrtClass;

struct BlkWork {
  // blktabs, blkqtabs.
  std::array<int, 8> blktab{1, 1, 1, 1, 1, 1, 1, 1};  // [1..7]: per-block tables (ints)
  int qrtpair = 1, qrtword = 1;

  // memprij / memprij2: bra pairs (route 2 / route 1).
  int primb1a = 1, primb1b = 1, primb2a = 1, primb2b = 1;
  int cenij = 1, ppij1 = 1, ppij2 = 1, ppij3 = 1, ppsij = 1;
  int ppij4 = 1, ppij5 = 1, ppij6 = 1, ppmij = 1;
  int gcij = 1;              // route 2, G > 1
  int gcia = 1, gcjb = 1;    // route 1, G > 1
  // memprkl / memprkl2: ket pairs.
  int primk1c = 1, primk1d = 1, primk2c = 1, primk2d = 1;
  int cenkl = 1, ppkl1 = 1, ppkl2 = 1, ppkl3 = 1, ppskl = 1;
  int ppkl4 = 1, ppkl5 = 1, ppkl6 = 1, ppmkl = 1;
  int gckl = 1;
  int gckc = 1, gcld = 1;

  // memqrt / memqrt2: quartets.
  int qi1 = 1, qi2 = 1, qi3 = 1, qi4 = 1, qi5 = 1;  // ints
  int qw1 = 1, qw2 = 1, qw3 = 1, qw4 = 1;
  int qm1 = 1, qm2 = 1;  // route 1
  int qc1 = 1, qc2 = 1, qc3 = 1, qc4 = 1, qc5 = 1;
  int qw5 = 1, qw6 = 1, qw7 = 1;
  int qpr = 1;
  int qcm = 1;  // route 1
  int qg1 = 1, qg2 = 1, qg3 = 1, qg4 = 1;
  int qgq = 1, qgv = 1;  // G > 1

  // memcen3.
  int cen3ij = 1, cen3kl = 1;

  // memrecur: counts, buffers, sp arrays, recursion arrays.
  int ncij = 0, nckl = 0, ncmx = 0;
  int spfac1 = 0, spfac2 = 0, spfac3 = 0, spfac4 = 0;
  int blkbuf = 1, blkbuf2 = 1;
  int spk1 = 1, spk2 = 1, spb1 = 1, spb2 = 1;
  int spbk1 = 1, spbk2 = 1, spbk3 = 1, spbk4 = 1;
  int spfk = 1, spfb = 1;
  int spm1 = 1, spm2 = 1, spm3 = 1, spm4 = 1;
  int sp4 = 1;
  int recef = 1, recm = 1, recsum = 1;
  std::int64_t recwords = 0;  // the words of recef, recm and recsum

  // memgcon: post-processing arrays.
  int gcm1 = 1, gcm2 = 1;
  int gcs1 = 1, gct1 = 1, gcs2 = 1, gcs3 = 1;
  int gcbk1 = 1, gcbk2 = 1;
  int gcb1 = 1;
  int widech = 1;    // a wide class: ket functions per bra recurrence (wide_chunk)
  int wideabch = 1;  // and (a, b) pairs per ket recurrence

  // "forc", "hess": the route-1 doubled exponents of shells A, B, C per
  // listed quartet (block routine) and the plain integrals beside the
  // first derivatives (forcasm, hessasm); "hess": the first and the
  // second derivatives (hessasm).
  int qexa = 1, qexb = 1, qexc = 1;
  int dbat0 = 1, dbat1 = 1, dbat2 = 1;
};

// Seven tables of n ints (blktab[1..7]).
void blktabs(BlockState& st, int n);
// qrtpair: 2n ints; qrtword: n words.
void blkqtabs(BlockState& st, int n);

// Bra-pair arrays of a block with nij pairs, route 2 (13 requests, 14 with
// G > 1; primb1a, primb1b last) and route 1 (13, 15 with G > 1; primb1a,
// primb1b first). Route 2 per primitive / primitive pair of the block,
// route 1 per pair.
void memprij(BlockState& st, int nij, int nm);
void memprij2(BlockState& st, int nij, int nm);
// The ket twins (ppskl takes nqq words on both routes).
void memprkl(BlockState& st, int nkl, int nm);
void memprkl2(BlockState& st, int nkl, int nm);

// Quartet arrays of q quartets: route 2 (22 requests, 24 with G > 1; qpr of
// 3*nt*max(npAB, npCD)) and route 1 (25, 27; qpr of 3*ntq words, ntq =
// nt*nqq, and qm1, qm2, qcm). nt = c3(LT-1).
void memqrt(BlockState& st, int q, int nm, int nij, int nkl, int nt);
void memqrt2(BlockState& st, int q, int nm, int nij, int nkl, int ntq, int nt);

// Pair centres: cen3ij 3*nij, cen3kl 3*nkl words.
void memcen3(BlockState& st, int nij, int nkl);

// Integral buffers blkbuf, blkbuf2, the sp arrays and the recursion arrays
// recef (q*NIJ*NKL), recm (q*LT*c3(LT)), recsum (q*T) of q quartets, in that
// order. lt, c3lt and tsize get LT, c3(LT) and the transfer size T (all 1
// when LT <= 2, where only the buffers are taken); nreq the requests after
// blkbuf (blkbuf stays with the block driver).
void memrecur(BlockState& st, int q, int& lt, int& c3lt, int& tsize, int& nreq);

// Post-processing arrays of q quartets by task word and sp shells; nreq
// their requests. PA and PC as the class record holds them now.
void memgcon(BlockState& st, int q, int& nreq);

// A long double array of n values on the pool takes ldwords(n) words; its
// view starts at the first 16-byte boundary of the request at pool word
// pos. A wide class (integrals/engine/twelblk.h) holds its long double
// recef in the words of recsum (its transfer keeps its own level buffers;
// for l <= 6 the transfer sums exceed 2 NIJ NKL + 1); blkbuf2 and gcm1
// hold double-double values (integrals/engine/ddvec.h: the high halves,
// then the low ones, twice the words), gcm2 the bra results of the
// finishing in double in a compact form (q QA' QB' (NKL - c3(MKL-1))
// values, QA' and QB' the Cartesian counts of shells A and B).
std::int64_t ldwords(std::int64_t n);
long double* ldview(int pos);
// The double-double contracted buffer of a wide class at blkwork.blkbuf2
// (q NIJ NKL values: the high halves, then the low ones).
DDv wide_buffer(const BlockState& st, int q);
// A wide class's [e0|f0] of q quartets as double-double in the words of
// blkwork.recsum (each long double value split exactly: the high halves,
// then the low ones).
DDv wide_ef(const BlockState& st, int q);
// Ket functions the finishing of a wide class takes at most per bra
// recurrence (nv vector elements each, nf ket functions in all): enough for
// a vector of 16 elements. memgcon takes fewer when the recursion arrays'
// words do not hold their work (blkwork.widech).
int wide_chunk(int nv, int nf);
// The words of one vector element of that bra recurrence's work (one half):
// c3(LIJ - 1) first-shell rows of c3(LB - 1) second-shell functions.
int wide_rows(const QrtClass& c);
// The same of its ket recurrence over chunks of (a, b) pairs (at most
// wide_chunk(nv, pairs) of them, blkwork.wideabch): c3(LKL - 1) rows of
// c3(LD - 1) functions.
int wide_ketrows(const QrtClass& c);

}  // namespace xal
