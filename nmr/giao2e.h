// The two-electron part of the first-order Fock matrices of a magnetic
// field: one pass of the integral package with the task word "shif" and
// screening word "giao", every batch contracted with the zeroth-order
// density into three antisymmetric matrices.
#pragma once

namespace xal {

struct BatchLayout;

// The arguments of giao2e, as the task layer forwards them.
struct Giao2eArgs {
  int idft = 0;                   // functional id; 0 Hartree-Fock
  double cx = 0.0;                // exact-exchange fraction of the functional
  int nsuper = 0;                 // super-blocks of the task
  const int* inx = nullptr;       // shell table
  int ntri = 0;                   // ncf(ncf+1)/2
  double thr = 0.0;               // integral threshold of the task
  const double* dsmax = nullptr;  // shell-pair maxima: density (ncs, ncs), then .screen (ncs, ncs)
  const double* den = nullptr;    // zeroth-order density, packed
  double* fock1 = nullptr;        // x, y, z antisymmetric, packed (3 ntri); added to
  int* labels = nullptr;          // label array of calcint2
};

// The exchange of a functional: on for Hartree-Fock (f = 1/2), otherwise
// when cx is not 0, with f = cx/2 for a positive id and 1/2 for a
// negative one.
struct GiaoExchange {
  bool on = true;
  double f = 0.5;
};
GiaoExchange giao_exchange(int idft, double cx);

// One "shif" batch (six values a quadruple: x sum, x difference, y ..., z)
// into F: Coulomb A(i, j) += D(k, l)(a - b), A(k, l) += D(i, j)(a + b),
// and with exchange A(l, i) += f D(j, k) a, A(j, k) += f D(i, l) a,
// A(l, j) += f D(i, k) b, A(i, k) += f D(j, l) b; A(q, p) = -A(p, q).
// itri: p(p-1)/2 of function p at itri[p-1].
void giaodig(const GiaoExchange& x, const BatchLayout& l, const double* v, const double* D,
             double* F, const int* itri, int ntri);

// Adds the matrices of super-blocks first..first + count - 1 (first 0:
// all) in threshold units and clears their diagonals; prints the pass
// statistics.
void giao2e(Giao2eArgs& a, int first, int count);

}  // namespace xal
