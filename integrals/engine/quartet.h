// Data of one block that the primitive-quartet set-up, the recursion data
// and the quartet-class engine share: the pair arrays of the block's bra and
// ket ranges (written by the pair-data set-up) and the per-quartet list of
// one primitive pair combination.
//
// Arrays are 1-based in meaning and column-major in storage, first index
// fastest; pointers address element (1, 1, ...). Bra pair t = 1..nij of the
// range, ket pair 1..nkl; primitive pair index ijp = 1..npij, klp = 1..npkl.
// Route 1 keeps exponent data per pair, route 2 once per block.
#pragma once
#include <array>

#include "integrals/engine/pairgeom.h"

namespace xal {

struct BlockPairs {
  int nij = 0, nkl = 0;      // pairs of the bra and ket ranges
  int npij = 0, npkl = 0;    // primitive pairs of a bra and of a ket pair
  // Exponent sums zeta (eta) and their reciprocals. Route 1: (bnpij, npij)
  // over the whole pair block, read at (offij + t - 1, ijp); route 2: (npij).
  int bnpij = 0, bnpkl = 0, offij = 1, offkl = 1;
  const double* pdpij = nullptr;
  const double* pdrij = nullptr;
  const double* pdpkl = nullptr;
  const double* pdrkl = nullptr;
  // Per pair and primitive pair, (pairs, 3, npp) or (pairs, npp):
  const double* ppij1 = nullptr;  // P
  const double* ppij2 = nullptr;  // P - R_bra
  const double* ppij3 = nullptr;  // alpha A + beta B
  const double* ppij4 = nullptr;  // weight
  const double* ppij5 = nullptr;  // screening bound
  const double* ppij6 = nullptr;  // recursion offset
  const double* ppkl1 = nullptr;
  const double* ppkl2 = nullptr;
  const double* ppkl3 = nullptr;
  const double* ppkl4 = nullptr;
  const double* ppkl5 = nullptr;
  const double* ppkl6 = nullptr;
  // Route 2's general classes, or null: per pair t and primitive pair pp, at
  // 12 ((pp - 1) pairs + t - 1), ppX3's three directions, a zero, ppX1's, a
  // zero, ppX6's, a zero.
  const double* ppijr = nullptr;
  const double* ppklr = nullptr;
};

// Per-quartet arrays of one primitive pair combination, n = 1..count
// (quartet index fastest). Route 2 keeps the exponent-only factors qw1,
// qw3, qw4, qw5 in element 1.
struct QuartetList {
  int* qi5 = nullptr;      // position of the contracted quartet (1-based)
  const int* qi3 = nullptr;  // bra pair number of each computed-quartet position
  const int* qi4 = nullptr;  // ket pair number of each computed-quartet position
  double* qw1 = nullptr;   // 1/(zeta + eta)
  double* qw3 = nullptr;   // eta/(zeta + eta) = rho/zeta
  double* qw4 = nullptr;   // zeta/(zeta + eta) = rho/eta
  double* qw5 = nullptr;   // transfer ratio
  double* qw6 = nullptr;   // prefactor
  double* qw7 = nullptr;   // Boys argument T
  double* qc1 = nullptr;   // P - R_bra (n, 3)
  double* qc2 = nullptr;   // W - P (n, 3); low classes: scaled P - Q
  double* qc3 = nullptr;   // Q - R_ket (n, 3)
  double* qc4 = nullptr;   // W - Q (n, 3); low classes: recursion offset
  double* qc5 = nullptr;   // transfer coefficients C (n, 3)
  double* qm1 = nullptr;   // k/(2 zeta): route 1 (n, k), route 2 (k)
  double* qm2 = nullptr;   // k/(2 eta)
  double* qcm = nullptr;   // g_u/(2 eta): route 1 (n, 3, functions), route 2 (3, functions)
};

// Bounds of one block's primitive passes (passbounds in qprim.h): the
// largest screening bound of the walked bra pairs per bra primitive pair and
// of the ket pairs per ket primitive pair, route 1 the smallest exponent
// sums, and the range of the density factors of the flagged quartets.
struct PassBounds {
  std::array<double, kMaxPrimPairs> bra{}, ket{}, zeta{}, eta{};
  double densmax = 0.0;
  double thrpi = 0.0;  // the screening constant of the block's call
  bool on = false;  // false: the walk decides every pass
  bool equal = false;  // the walk keeps an estimate equal to thrpi (route 2)
};

}  // namespace xal
