// The NMR module's shared records: the option record that the NMR card
// fills for one NMR step, and the array record of the pool positions and
// the gauge origin that the module's steps hand on to one another.
#pragma once
#include <array>

#include "framework/pool.h"

namespace xal {

constexpr int kNmrMaxAtoms = 2000;  // entries of the NMR atom list

// Options of one NMR step, as the NMR card leaves them (defaults of a card
// without options, the cache factor apart, which the card takes from the
// job). Atom numbers are 1-based, in the input order of the atoms.
struct NmrOptions {
  double trvec[3] = {0.0, 0.0, 0.0};  // translation vector T (bohr)
  int iter = 30;                      // CPHF iteration limit ("iter")
  int ncache = 1;                     // cache factor of the NMR integral tasks ("ncac")
  int print = 0;                      // print level ("prin")
  int nogiao = 0;                     // 0 GIAO; else a common gauge origin ("nogi")
  int noacc = 0;                      // 1: no CPHF acceleration ("noac")
  int gauge = 0;                      // gauge atom of a no-GIAO run, 0 the origin ("gaug")
  int trsl = 0;                       // translation option 0..3 ("trsl")
  int natoms = 0;                     // entries of the atom list
  std::array<int, kNmrMaxAtoms> atoms{};
};
extern NmrOptions nmropts;

// Pool positions (1-based words, 0 when not set) of the module's arrays and
// the gauge origin (bohr). Valid while the module runs.
struct NmrArrays {
  PoolWord lvec = 0;                   // MO coefficients, ncf x ncf by columns
  PoolWord lval = 0;                   // orbital energies
  PoolWord lden = 0;                   // zeroth-order density area (packed density first)
  PoolWord fock1 = 0;                  // first-order one-electron Hamiltonian x, y, z (3 ntri)
  PoolWord over1 = 0;                  // first-order overlap x, y, z (3 ntri)
  double origin[3] = {0.0, 0.0, 0.0};  // gauge origin O
};
extern NmrArrays nmrarrays;

// Both records back to their load-time values (tests).
void nmr_records_reset();

}  // namespace xal
