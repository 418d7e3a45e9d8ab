// Recursion data of a general quartet class and the choice of the transfer
// direction. The transfer multiplies by a ratio of exponent sums at every
// level; when the two sides' exponents differ widely digits are lost, and
// the other direction is taken.
//
// Depot reals read: "boamax", "rapbmax", "docmax", "rcpdmax" (blkstab),
// "boa_max", "doc_max" (qstab_g1, qstab_g2); depot integer "stab". The class
// limits come from the block state's qrtclass, thr from its call; its pass
// statistics count the primitive quartets of each path (nqnatural,
// nqswitched).
#pragma once
#include <string_view>

#include "integrals/engine/quartet.h"

namespace xal {

struct BlockState;
struct QrtClass;

// Depths d, e and case of the engine for one primitive pair combination.
struct TwelCase {
  int d = 0, e = 0, icase = 0;
};

// Decimal digits lost over n steps with growth a*b: 0 when a*b <= 10, else
// the nearest integer to n*log10(a*b) (halves away from zero).
int stabdig(double a, double b, int n);

// stabdig(a, b, n) <= A, without the logarithm where a*b is clear of the
// bound 10^((A + 1/2)/n) by a relative 1e-9 (far beyond what the rounding
// of the logarithm and the products can move); near it, for n < 1 and for
// a*b beyond 1e300 stabdig decides.
bool stab_within(double a, double b, int n, int A);

// Whether g = kx log10(x) > 1 and ky log10(y) < g, each product taken as
// computed in double (the switch test of qbest_g1 / qbest_g2), mostly
// without the logarithms.
bool switch_gain(double x, int kx, double y, int ky);

// The natural direction of class q (block set-up defaults).
TwelCase twel_natural_case(const QrtClass& q);

// True when the block may use the natural direction throughout.
bool blkstab(const BlockState& st, std::string_view word);

// Route 2's W - P, W - Q, C of a list, one exponent set: per quartet n
// (pair numbers p = qi3[qi5[n] - 1], q = qi4[..], 1-based) and direction u,
// w = (b3[p + nij u] + k3[q + nkl u]) r, c2 = w - b1[..], c4 = w - k1[..],
// c5 = (b6[..] + k6[..]) reta, stored at n + count u.
struct Fill2 {
  int count = 0, nij = 0, nkl = 0;
  const int *qi5 = nullptr, *qi3 = nullptr, *qi4 = nullptr;
  const double *b3 = nullptr, *b1 = nullptr, *b6 = nullptr;
  const double *k3 = nullptr, *k1 = nullptr, *k6 = nullptr;
  double r = 0.0, reta = 0.0;
  double *c2 = nullptr, *c4 = nullptr, *c5 = nullptr;
  // The same data as pair records (BlockPairs::ppijr), at rb + 12 p and
  // rk + 12 q, or null.
  const double *rb = nullptr, *rk = nullptr;
};
// kety false leaves c4 alone; wide: the vector form over the records where
// the processor has AVX2 and both are given (the same values), else the
// plain loop.
void fill2(const Fill2& f, bool kety, bool wide);

// Fill qc2 (W - P), qc4 (W - Q), qc5 (transfer coefficients) and qw5 (the
// transfer ratio) for the count quartets of the list from the block's pair
// arrays; qi5 with qi3, qi4 give each quartet's bra and ket pair, qw1 its
// 1/(zeta + eta). Route 1 (_g1): exponent data per pair; route 2 (_g2): one
// set for (ijp, klp), and qw1, qw5 single values.
void qest_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql);
void qest_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp, QuartetList& ql);

// A stable block's direction for one combination: as qest_g1 / qest_g2,
// then the other direction when the natural transfer would grow by more
// than a factor 10 over its levels and the other grows less (the ratio
// qw5 inverted then). kety false: a bra-built list leaves out qc4 (the
// ket's recursion factors; a switched one gets them).
TwelCase qbest_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, bool kety = true);
TwelCase qbest_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, bool kety = true);

// The same for a block that blkstab did not accept; returns the direction
// chosen for this combination (and inverts qw5 where it is eta/zeta).
TwelCase qstab_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, std::string_view word);
TwelCase qstab_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                  QuartetList& ql, std::string_view word);
// The same with the growth bound given: "boa_max" for a class with LIJ >=
// LKL, else "doc_max" (the block driver's values, per pass).
TwelCase qstab_grow_g1(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                       QuartetList& ql, std::string_view word, double grow);
TwelCase qstab_grow_g2(BlockState& st, int count, const BlockPairs& bp, int ijp, int klp,
                       QuartetList& ql, std::string_view word, double grow);

}  // namespace xal
