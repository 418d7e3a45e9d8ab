// Density maxima of the pair-list driver's screening: a quartet (ij|kl) is
// dropped when X(ij) D X(kl) < thr^2, X the task's Schwarz matrix (the
// largest diagonal integral of a shell pair) and D the largest density
// element the caller multiplies the quartet's integrals by.
//
// D is the caller's n x n matrix over shells (column-major, D(a, b) at
// (a - 1) + n (b - 1)); what it holds is the caller's choice. Screening
// words: "fock", "forc", "coul", "shif", "cphf" and the MP2 words "mp2 ",
// "lmp2", "mp2d"; "hess" and a word of none of these stop.
#pragma once
#include <array>
#include <string_view>

#include "integrals/setup/pairlist.h"

namespace xal {

struct BlockState;

// The density maximum of quartet (i, j, k, l) for the word: "fock" max(16
// d(i,j), 16 d(k,l), d(i,k), d(i,l), d(j,k), d(j,l)); "forc" (d(i,k) d(j,l)
// + d(i,l) d(j,k) + 4 d(i,j) d(k,l))^2; "coul" 16 max(d(i,j), d(k,l));
// "shif" max(d(i,j), d(k,l), half each cross entry); "cphf" the largest
// cross entry. The MP2 words: the entry of the two shells other than the
// fixed pair (P, Q) = fixed: {i, k} = {P, Q} gives d(l, j), {i, l} d(k, j),
// {j, k} d(l, i), {j, l} d(k, i), tried in this order, the last match
// holding; with no match the largest of the four. "hess" stops ("no hess
// type screening"), an unknown word stops naming it (fatal 1,
// "get_maxscreen").
double get_maxscreen(const double* D, int n, int i, int j, int k, int l, std::string_view word,
                     const std::array<int, 2>& fixed);

// The density maximum of super-block s of the state's pair lists into the
// state's denmax: 1 for a task of 50 atoms or fewer (the plan's); for
// "mp2d" the store's "dmx_mp2d"; otherwise from the maxima of D over the
// shell ranges of the super-block's two pair blocks: dij over the first
// and second shells of the bra pairs, dkl of the ket's, dik, dil, djk, djl
// across ("mp2 ": djl alone, over the partners of the fixed shells of the
// bra and the ket pairs), combined as get_maxscreen combines its entries
// ("fock", "forc", "coul", "shif", "cphf"; "mp2 " djl). "hess" stops ("not
// ready for hessian"), any other word stops naming it (fatal 1,
// "dmax_find_4b").
void dmax_find_4b(BlockState& st, int s, const double* D, int n, std::string_view word);

// The density screening of a super-block's quartets: bra pairs at
// positions f1 .. f1 + nij - 1 of bra block b1, ket pairs at f2 .. f2 +
// nkl - 1 of ket block b2 (kr = 0: a diagonal super-block, the ket pairs
// are the bra pairs, quartet (v, w) for w <= v), quartets numbered bra
// outer, ket inner. With the state's Schwarz matrix (its plan's), denmax,
// threshold, screening word and fixed pair: all flags cleared when the
// first pairs fail against denmax; a bra pair that fails clears its row
// and every later one, a ket pair that fails its row's rest (the blocks
// are sorted by Schwarz value); a quartet below thr^2 with its
// get_maxscreen value is cleared, a kept one gets that value as factor.
// "dmx_over" := the largest factor kept (unchanged when the first test
// fails). Flags already 0 stay 0. iis, jjs: the two shells of a packed
// pair index p at element p - 1.
void dmxpair(const BlockState& st, int nq, int n, const int* iis, const int* jjs,
             const PairSide& bra, int b1, int f1, int nij, const PairSide& ket, int b2, int f2,
             int nkl, int kr, const double* D, int* flags, double* factors);

}  // namespace xal
