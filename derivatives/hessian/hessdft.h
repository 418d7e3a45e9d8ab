// The DFT step of the analytic Hessian: its memory plan of passes of atoms.
#pragma once
#include <utility>

namespace xal {

// Atoms per pass and number of passes from the free words of the pool and
// the plan's last word (both counted from the first free word): remaining
// = free - last - 1 words, each pass atom taking 3 ntri (open shell 6 ntri).
// All atoms fit: one pass of natoms. Less than one atom prints the four
// "Not enough memory in HessDFT!" lines and stops (fatal 3 "HESSDFT",
// "not enough memory").
void HessDFTMem(bool closed, long long freew, long long last, int natoms, long long ntri,
                int& npass, int& natpass);

// First and last atom (from 1) of pass p = 1..npass of natoms atoms: the
// first natoms mod npass passes one atom more than the others.
std::pair<int, int> HessDFTPassAtoms(int natoms, int npass, int p);

}  // namespace xal
