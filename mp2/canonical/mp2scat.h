// The scatter of the pair-list driver's batches into the X matrices of the
// small-memory MP2 route: X(l, j, k, i) = (ij|kl) for the functions i of a
// strip icf1..icf2 of the i shell icsh, k of a strip kcf1..kcf2 of the k
// shell kcsh, and every partner j and l.
//
// X: reals X(ncf, ncf, kcf1:kcf2, icf1:icf2), column-major, element (l, j,
// k, i) at (l - 1) + ncf ((j - 1) + ncf ((k - kcf1) + nk (i - icf1))), nk =
// kcf2 - kcf1 + 1; column j is X(1:ncf, j, :, :). Values are copied as the
// driver gives them (in units of the threshold). Function numbers are
// 1-based; the flags are indexed by function - 1.
//
// A batch (integrals/engine/batch.h) holds quartets (AB|CD) of the pairs
// (icsh, j) and (kcsh, l) in either order within a pair. A reading names
// the positions of i, k, j, l among A, B, C, D; its i position must hold
// icsh and its k position kcsh (the shell at a position is fnsh at its
// first function):
//   reading  1    2    3    4    5    6    7    8
//   i, k     A C  A D  B C  B D  C A  C B  D A  D B
//   j, l     B D  B C  A D  A C  D B  D A  C B  C A
// Readings 5 to 8 take the other orientation of a quartet that equal
// fixed shells give once. Where two readings (or two quartet parts) reach
// one element of X, the first in batch order, then this order, holds (their
// values agree but for rounding).
#pragma once
#include <cstddef>
#include <cstdint>

namespace xal {

struct BatchLayout;

// The strips, flags and X of one call. jflag, lflag: 1 once some integral
// with that j (l) was stored; cols: 1 once column j was touched in this
// call. A touched column is zeroed on its first touch, or, with `written`
// (mp2scatik and mp2scatii only), where no store reached it once the call's
// batches are in (mp2zero_unwritten): the same X.
struct Mp2Scatter {
  int ncf = 0;
  const int* fnsh = nullptr;  // the shell of each function (function f at f - 1)
  int icsh = 0, kcsh = 0;
  int icf1 = 0, icf2 = 0, kcf1 = 0, kcf2 = 0;
  double* X = nullptr;
  int *jflag = nullptr, *lflag = nullptr, *cols = nullptr;
  // The l stored in each column j: bit l - 1 of word (l - 1) / 64 of
  // column j's mp2words(ncf) words, all clear at the call's start; null:
  // columns zeroed on their first touch.
  std::uint64_t* written = nullptr;
};

// Words of a stored-element map per column of n rows.
inline int mp2words(int n) { return (n + 63) / 64; }

// Whether a shell of the basis (inx, 12 words a shell, ncs shells) has
// general contractions: then a reading need not reach every slab, and the
// stored-element maps do not apply.
bool mp2general(const int* inx, int ncs);

// A map of stored elements: bit r (0-based) of column c at word r / 64 of
// the column's `words` words from map + words c. Marks rows r0 .. r0 + nr -
// 1 of columns c0 .. c0 + nc - 1.
void mp2mark(std::uint64_t* map, int words, int c0, int nc, int r0, int nr);

// X(r, c) := 0 in every slab where the map has no bit, for rows r < nrows
// and the columns c < ncols with touched[c] != 0 (touched null: all);
// column c of slab s at X + ldl c + ldslab s, nslab slabs.
void mp2zero_gaps(double* X, std::ptrdiff_t ldl, std::ptrdiff_t ldslab, std::ptrdiff_t nslab,
                  int nrows, int ncols, const int* touched, const std::uint64_t* map, int words);

// The elements of the touched columns (cols) that no store reached, in
// every slab of the strips: 0 (s.written set).
void mp2zero_unwritten(const Mp2Scatter& s);

// X(1:n, col, c, d) := 0 for c = c1..c2, d = d1..d2 of an X(n, n, c1:c2,
// d1:d2).
void mp2xzero(double* X, int n, int c1, int c2, int d1, int d2, int col);

// One contraction part a batch (layout l, values v), different fixed
// shells: of readings 1 to 4 the first that fits in the order A/C, A/D
// when A holds icsh, then B/C, B/D; none when kcsh > icsh. i and k run
// over the strips.
void mp2scatik(const Mp2Scatter& s, const BatchLayout& l, const double* v);
// One part, equal fixed shells: every reading that fits, i and k over the
// strips.
void mp2scatii(const Mp2Scatter& s, const BatchLayout& l, const double* v);
// Several parts (general contraction): every reading that fits, over every
// function of each part's shells; an element is stored when its i lies in
// the i strip and its k in the k strip (the flags set for stored elements
// only, a column zeroed at its first touch either way).
void mp2scatgc(const Mp2Scatter& s, const BatchLayout& l, const double* v);

// Where a batch's pending stores go: X(ldl, ldj, k1:k2, i1:i2), the slab
// of (k, i) at ldl ldj ((k - k1) + (k2 - k1 + 1)(i - i1)).
struct Mp2Slabs {
  double* X = nullptr;
  std::ptrdiff_t ldl = 0, ldj = 0;
  int i1 = 0, i2 = 0, k1 = 0, k2 = 0;
};

// Reading pos (the positions 0 A .. 3 D of i, k, j and l) of part p of
// quartet q of a batch as a pending store: i over ia..ib and k over ka..kb
// (function numbers within the part's ranges at those positions), its j by
// l block at offset `at` of each slab, l running on, j columns ldl apart.
void mp2pend(const int* fnsh, const BatchLayout& l, const double* v, int q, int p, const int pos[4],
             int ia, int ib, int ka, int kb, std::ptrdiff_t at);
// The pending stores of this thread into the slabs, one after the other in
// the order they were added, each into every slab it reaches (a later one
// overwrites an earlier one's element); then none pending.
void mp2store(const Mp2Slabs& x);

}  // namespace xal
