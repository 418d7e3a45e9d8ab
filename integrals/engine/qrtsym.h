// Symmetry-unique shell quartets of a small block.
//
// Pair tables as in blocking.h: ipairs[(b - 1) + ldb*(k - 1)] is the packed
// pair index of the k-th pair of pair block b, isympr[(k - 1) + nsym*(p - 1)]
// the image of pair p under operation k (k = 1..nsym, at most 7).
#pragma once
#include <cstdint>

namespace xal {

// Sorts list(0..n-1) ascending in place; returns how many distinct values
// it holds.
int ndistinct(std::int64_t* list, int n);

// Walks the quartets of a small block (bra positions ij1..ij2 of block
// bra, ket positions kl1..kl2 of block ket, or kl1..bra position when
// kl2 = 0) in block order. A quartet whose flag is nonzero keeps it only
// when it is the largest of its images: its flag becomes its multiplicity
// (the number of distinct quartets among it and its images), others 0. kept := the representatives (0 and nothing touched when
// ij2 < ij1). nsym above 7 stops.
void qrtlist(int bra, int ket, const int* ipairs, int ldb, int ij1, int ij2, int kl1, int kl2,
             const int* isympr, int nsym, int* flags, int& kept);

}  // namespace xal
