// Shielding tensors of one symmetry-unique atom and their orbital
// contributions.
#pragma once

#include "framework/pool.h"

namespace xal {

constexpr double kPpmFactor = 26.6256691;  // atomic units of shielding to ppm

// Argument block of nmrorbcon (the task layer's slvnmrc forwards it), in
// the order of its arguments. Packed matrices are lower triangles by rows,
// element (mu, nu), mu >= nu, at mu(mu-1)/2 + nu (1-based), x, y, z one
// after another where there are three.
struct NmrOrbconArgs {
  int na = 0;                      // atoms, dummy centres included
  const int* inx = nullptr;        // shell table
  PoolWord ifree = 0;              // the module's first free word (not used as scratch)
  int iprint = 0;                  // NMR print level
  int iout = 6;                    // output unit
  const double* basdat = nullptr;  // primitive table
  const double* xnuc = nullptr;    // nuclear data, 5 reals an atom (words 2-4 the position)
  int ncs = 0, ncf = 0, ntri = 0;
  int natoms = 0;                  // entries of the NMR atom list
  const double* D0 = nullptr;      // zeroth-order density (ntri)
  const double* D1 = nullptr;      // first-order densities x, y, z (3 ntri, antisymmetric)
  double* S = nullptr;             // shielding tensors (18 na, ppm on return)
  double* h01 = nullptr;           // nuclear-moment matrices x, y, z (3 ntri, out)
  int u = 0;                       // the atom's position in the unique-atom list (1-based)
  int a = 0;                       // the atom (1-based; 0 or less: the origin)
  PoolWord id1 = 0;                // pool position of D1 (the partition's named matrices)
  PoolWord ih01 = 0;               // pool position of h01
};

// The shielding tensor of atom a at position u of S: the diamagnetic part
// S[9(u-1) + 3(k-1) + l - 1] = sum over mu >= nu of w D0(mu,nu) Sigma_kl
// (w = 2 off the diagonal) with the kind-4 integrals of the nucleus (field
// direction k, moment direction l), h01 the moment matrices Pi(l) of the
// same pass, and the paramagnetic part at 9 na + 9(u-1) + 3(k-1) + l - 1:
// 2 sum over the packed positions of D1_k h01_l; both in ppm (26.6256691).
// Print level above 2: the h01 matrices; 2 and above: nmrpart (before the
// ppm scaling). GIAO switch and gauge origin from the NMR records, the
// primitive threshold FORCOPT.thr1. A position u outside 1..na or an atom
// above na stops the job ("nmrorbcon").
void nmrorbcon(NmrOrbconArgs& a);

// The partition of the paramagnetic tensor of position u (atomic units)
// into pairs of orbitals on unit 6: per element above 0.02 in magnitude
// the pairs (p >= q) giving more than 5 % of it, at most 9, largest first,
// and the same for the isotropic value (skipped at 0.02 or below as well).
// The orbitals are the localized ones of the tape-4 record "loca_rhf" when
// it exists, else "evec_rhf"; the overlap "s matrix" of tape 1. Named
// matrices and pool words are given back.
void nmrpart(const double* S, int u, int na, int ncf, PoolWord id1, PoolWord ih01);

}  // namespace xal
