// Numbering of the pairs and the pair-domain lists of the image pairs.
//
// Pairs (i, j), j <= i, run row-wise: i = 1..n, j = 1..i. Tables of two
// orbitals are n x n by columns ((i, j) at (i-1) + (j-1) n); numbers
// stored in them are 1-based, 0 meaning none.
#pragma once
#include <cstdint>
#include <span>

namespace xal {

// ndnum (one per strong pair, in strong-pair order): 0 for a diagonal
// pair, else the running number of the off-diagonal strong pair (the
// column of its pair domain).
void lmpairnum(std::span<const std::int8_t> notstrong, int n, std::span<std::int16_t> ndnum);

// weaknum (n x n, symmetric): the running number 1..nweak of each weak
// pair (class 0 in pclass, by pair number), 0 for strong and neglected
// pairs.
void lmpairmat(int n, std::span<const int> pclass, std::span<std::int16_t> weaknum);

// Gives each off-diagonal strong image pair (element 1 of its pairmult
// entry negative: minus its unique pair's strong number) the size and list
// of its unique pair's domain. ndlst holds ld entries per off-diagonal
// pair.
void lmpairlst(std::span<const int> pairmult, std::span<std::int16_t> ndlst, std::span<std::int16_t> ndsiz, int n,
               int ld, std::span<const std::int8_t> notstrong, std::span<const std::int16_t> ndnum);

// Ascending bubble sort, whole passes until one makes no swap.
void sortshort(std::span<std::int16_t> list);

}  // namespace xal
