// Atomic-density guess: the sum of the spherical densities of the free
// atoms, written to <job>.mos (and .mob) as a kind-3 matrix.
#pragma once
#include <span>
#include <string>

namespace xal {

// natoms real centres; the job basis's counts; nbeta 0 for a closed shell;
// symbols: natoms 8-character texts of scratch; lcore free pool words from
// work. status 0 after success.
void ATOM_Den(int natoms, int nbasis, int nshell, int nprim, int npseud, int nbeta,
              std::span<std::string> symbols, int lcore, double* work, int& status);

}  // namespace xal
