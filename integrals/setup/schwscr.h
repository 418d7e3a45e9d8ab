// Shell-quartet screening of a small block: the one-centre test of the
// derivative words and the density-weighted Schwarz test.
//
// A small block: bra positions p1..p2 (nbra) of pair block b1 against ket
// positions q1..q2 of pair block b2, m = q2 - q1 + 1, or m = 0 for a
// triangular block (ket pairs are the bra pairs, ket column w <= v). nket =
// m, or nbra when m = 0. Quartet flags and factors are in block order: bra
// v outer, position (v - 1)*nket + w, or v(v - 1)/2 + w when m = 0.
// Pair tables as in blocking.h (leading dimension L); iis, jjs: shells of a
// packed pair index (1-based, at element index - 1). Shell-pair arrays are
// n x n column-major: (i, j) at (i - 1) + n*(j - 1). inx: 12 ints per
// shell, word 2 the atom.
#pragma once

namespace xal {

struct BlockState;

// Clears the flag of every quartet whose four shells sit on one atom.
// bracen, ketcen: scratch of nbra and nket ints.
void prtypes(const int* iis, const int* jjs, const int* inx, int nbra, int nket, int m, int b1,
             int b2, const int* ipairs, int L, int p1, int p2, int q1, int q2, int* flags,
             int* bracen, int* ketcen);

// The same for a block quartet of the pair-list driver: bra pairs from
// table bt (leading dimension lb) with shells in inx1, inx2, ket pairs from
// kt (lk) with shells in inx3, inx4; entries are packed pair indices.
void prtypesl(const int* inx1, const int* inx2, int nbra, const int* inx3, const int* inx4,
              int nket, int m, int b1, int b2, const int* bt, int lb, const int* kt, int lk,
              int p1, int p2, int q1, int q2, int* flags, int* bracen, int* ketcen);

// The density-weighted Schwarz test of the block state's screening word
// scrwd over the T quartets, with its threshold thrint and density maximum
// denmax: clears flags, stores W of every kept quartet in factors, kept :=
// the nonzero flags, "dmx_over" := max(denmax, largest kept W). Reads the
// Schwarz matrix of the state's plan (position schwarz) and "x_kl_kl". D:
// n x n density maxima of the consumer ("2pde", "cph2" and "giao": two
// arrays, A then B). The words "fock", "coul", "forc", "shif", "giao", "2pde"
// and "cph2" screen; the other words of the package stop as not built; any
// other word stops.
void schwtask(const BlockState& st, int T, int n, int nbra, int nket, int m, int p1, int q1, int L,
              int b1, int b2, const int* ipairs, const int* iis, const int* jjs, const double* D,
              int* flags, double* factors, int& kept);

// A(i, j) of the pair at position p of pair block b.
double schwpair(int n, int p, int L, int b, const int* ipairs, const int* iis, const int* jjs,
                const double* A);

}  // namespace xal
