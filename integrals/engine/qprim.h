// Primitive-quartet set-up: for one bra and one ket primitive pair (ijp,
// klp) of a block, walks the block's contracted quartets, drops those whose
// estimate does not exceed the screening constant thrpi of the block
// state's call (its class record: the state's qrtclass), and writes
// the list of kept quartets with the quantities their evaluation needs.
//
// Quartets k of a block run over bra pairs i = 1..nij (outer) and ket pairs
// j = 1..nkl, or j = 1..i on a diagonal block. Every kept prefactor carries
// one factor 8/thr: the ket weights of an off-diagonal block hold it, the
// bra weights are multiplied by it on a diagonal block (where the ket data
// are the bra data); the quartet i = j of a diagonal block is halved.
//
// Routines: qprim_g1 / qprim_g2 general classes, qprim_s1 / qprim_s2 the
// low classes ((ss|ss), one p or sp shell), route 1 / route 2.
#pragma once

#include <cstddef>

#include "integrals/engine/quartet.h"

namespace xal {

struct BlockState;

// What the block routine supplies for one call.
struct QprimIn {
  int diag = 1;              // 0: a diagonal block (bra and ket the same pairs)
  int nsym = 0;              // symmetry operations; 0 reads no jump or symfac
  const int* mask = nullptr;   // per quartet k: 0 = not computed
  const double* dens = nullptr;  // per quartet k: density factor
  const int* jump = nullptr;   // per bra pair: nonzero = no quartet of the pair is computed
  const double* symfac = nullptr;  // per quartet k
  const int* qi1 = nullptr;    // route 2: position of quartet k among the computed ones
  const double* ketmax = nullptr;  // route 2: per ket primitive pair
};

// Each returns the count of kept quartets; ql receives qi5 and, general
// route 1, qw1, qw3, qw4 per quartet (route 2: one value each), qw6, qw7;
// low classes qw6, qw7 and, with a non-s shell, qc2 (scaled P - Q) and qc4
// (offset of the non-s pair; read ql.qi3 / ql.qi4).
int qprim_g1(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql);
int qprim_g2(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql);
int qprim_s1(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql);
int qprim_s2(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
             QuartetList& ql);

// The pair-list driver's twins (integrals/engine/calcint2l.h): the same
// walks and outputs, with no halving of the quartet i = j of a diagonal
// block, and on route 2 an off-diagonal block keeps a quartet whose
// estimate equals the screening constant (route 1 and diagonal blocks
// drop it, as above).
int qprim_g1p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql);
int qprim_g2p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql);
int qprim_s1p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql);
int qprim_s2p(const BlockState& st, const BlockPairs& bp, const QprimIn& in, int ijp, int klp,
              QuartetList& ql);

// A pass (ijp, klp) that keeps no quartet, told before the walk from the
// bounds its tests use: passbounds once per block (into the state's passb,
// from the pair arrays and in), then passempty per pass on those bounds.
// passempty is true only when every quartet of the pass would fail the
// walk's own tests with the same roundings (products of non-negative
// factors grow with each factor), so the walk gives 0 for it; otherwise
// the walk decides. pairs: the bounds of the pair-list walks (whose
// off-diagonal route-2 test keeps equality).
void passbounds(BlockState& st, const BlockPairs& bp, const QprimIn& in, bool route1,
                bool pairs = false);
inline bool passempty(const PassBounds& b, const BlockPairs& bp, const QprimIn& in, bool route1,
                      int ijp, int klp) {
  if (!b.on) return false;
  const double c = b.thrpi, bra = b.bra[std::size_t(ijp - 1)], ket = b.ket[std::size_t(klp - 1)];
  if (route1) {
    // The walk's estimate ((ket bound * bra bound) * 1/(zeta + eta)) * density.
    const double r = 1.0 / (b.zeta[std::size_t(ijp - 1)] + b.eta[std::size_t(klp - 1)]);
    return !(c < ket * bra * r * b.densmax);
  }
  // The walk's row test (bra bound * r2) * ketmax < c, then its estimate
  // (ket bound * (bra bound * r2)) * density.
  const double r2 = 1.0 / (bp.pdpij[ijp - 1] + bp.pdpkl[klp - 1]);
  const double e = bra * r2, ketmax = in.ketmax[klp - 1];
  if (ketmax >= 0.0 && e * ketmax < c) return true;
  const double est = ket * e * b.densmax;
  return b.equal ? est < c : !(c < est);
}

}  // namespace xal
