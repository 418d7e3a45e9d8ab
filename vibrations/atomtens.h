// Atomic axial tensors, the symmetry completion of per-atom tensors and the
// first-order Fock build of the response solvers.
//
// Conventions: atoms 1-based; a per-atom 3 x 3 tensor by columns, 9 reals
// per atom slot; three stacked packed matrices x, y, z (ntri each).
#pragma once

namespace xal {

// N(b, a) = -(Q/4) sum_c eps(b, a, c) R_c for the atom (1-based) of the
// nuclear data (5 reals a centre: Q, x, y, z): N(2,1) = Q z/4, N(3,1) =
// -Q y/4, N(1,2) = -Q z/4, N(3,2) = Q x/4, N(1,3) = Q y/4, N(2,3) = -Q x/4.
void AATNucl(const double* nuclei, int atom, double* N);

// The atomic axial tensors of the atoms first..last into their slots of T
// (slot slots[A-1] of atom A, element (b, a) at 9(s-1) + (b-1) + 3(a-1), a
// the displacement, b the field direction): the terms CmCx, CmC and the
// nuclear term, and with the store's "nogiao" 0 also CCx and CC. The
// displacement coefficients come from record A - offset of unit 79, the
// field coefficients from "c1_magn" on tape 2 (3 n nocc each); S, P and C0
// from "lsmat", "ldensi", "lvec". buffer: pool index of 3 n^2 reals. na:
// in the slots to clear, out the store's "na". Prints by "printh".
void VcdAAT(int& na, int first, int last, int offset, int n, int nocc, int extra, const int* slots,
            int buffer, double* T);

// Out_f += R_k T_i^T R_k^T once for every atom f, from the first unique
// atom i (unique[i-1] non-zero, in atom order) and operation k (in table
// order) that carries i onto f. images(na, ntrans) 1-based; R 9 reals per
// operation; T(3 na, 3) by columns; Out 9 reals per atom; done: na flags
// of scratch.
void SymAtT33(int na, int ntrans, const int* unique, const int* images, const double* R,
              const double* T, double* Out, int* done);

// The three first-order Fock matrices F1 of the first-order densities D1:
// the screening maxima (Fock1Scr), F1 cleared, the two-electron part
// through the task layer (slvcph2 -> "cph2"), scaled by f (times xfac when
// flag > 0 and xfac is not 0) with dscalxyz, and symmetrised with symfock1
// when "nsym" > 0. ctl is the builder's super-block count, ctl2 its
// second control word, list its label area.
void Fock1Sym3(int flag, double xfac, int ctl, double* work, const int* basis, int ntri, double f,
               int ctl2, const double* D1, double* F1, int* list);
// The screening buffer (2 ncs^2): the shell-pair maxima of the three
// densities, then record 1 of the screening unit 69.
void Fock1Scr(const int* basis, int n, int ntri, int ncs, const double* D1, double* buffer,
              double* work);

}  // namespace xal
