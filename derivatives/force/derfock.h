// Contraction of first-derivative two-electron batches (task word "forc")
// into the derivative Fock accumulators G(D0,g1) of one pass of atoms.
//
// Batch and labels as in frc2e.h. Accumulators (3, npass, ntri),
// npass = iat2 - iat1 + 1: direction c of pass atom a at packed element e
// (all 1-based) at ((e - 1) npass + a - iat1) 3 + c. Kernels only add; the
// values stay in the package's scaled units (the caller scales: closed
// shell off-diagonal elements by thr/2, diagonal by thr; open shell
// off-diagonal by thr, diagonal by 2 thr).
//
// Updates per quadruple (i, j, k, l) and derivative value v of a centre on
// a pass atom, D0 = den (closed) or Da, Db with Dt = Da + Db (open):
//   closed (ij) + 4 D(kl) v, (kl) + 4 D(ij) v, (ik) - x D(jl) v,
//          (jl) - x D(ik) v, (jk) - x D(il) v, (il) - x D(jk) v;
//   open   both spins (ij) + 2 Dt(kl) v, (kl) + 2 Dt(ij) v; the exchange
//          rows of each spin with its own density;
// x = 1 for HF, xfac for JK, none for J.
#pragma once

namespace xal {

void DerFockHFC(const double* batch, const double* den, double* fder, const int* tritab, int ntri,
                int nq, int npart, int nint, const int* fncenter, const int* lab1, const int* lab2,
                const int* lab3, int natoms, int nsym, int iat1, int iat2);
void DerFockJKC(const double* batch, const double* den, double* fder, const int* tritab, int ntri,
                int nq, int npart, int nint, const int* fncenter, const int* lab1, const int* lab2,
                const int* lab3, int natoms, int scratch, double xfac, int iat1, int iat2);
void DerFockJC(const double* batch, const double* den, double* fder, const int* tritab, int ntri,
               int nq, int npart, int nint, const int* fncenter, const int* lab1, const int* lab2,
               const int* lab3, int natoms, int nsym, int iat1, int iat2);
void DerFockHFU(const double* batch, const double* da, const double* db, double* fa, double* fb,
                const int* tritab, int ntri, int nq, int npart, int nint, const int* fncenter,
                const int* lab1, const int* lab2, const int* lab3, int natoms, int nsym, int iat1,
                int iat2);
void DerFockJKU(const double* batch, const double* da, const double* db, double* fa, double* fb,
                const int* tritab, int ntri, int nq, int npart, int nint, const int* fncenter,
                const int* lab1, const int* lab2, const int* lab3, int natoms, int scratch,
                double xfac, int iat1, int iat2);
void DerFockJU(const double* batch, const double* da, const double* db, double* fa, double* fb,
               const int* tritab, int ntri, int nq, int npart, int nint, const int* fncenter,
               const int* lab1, const int* lab2, const int* lab3, int natoms, int nsym, int iat1,
               int iat2);

// Closed-shell HF for the symmetry-unique atoms: columns are the places
// listrea(a) (0: not unique) in iat1..iat2; each quadruple also adds its
// images under the operations 1..nsym: functions |SymFunPr(o, i)| (table
// (7, ncf), a negative entry a minus sign), atoms SymNuPr1(a, o) (table
// (natoms, nsym)), directions signed by the triples (3, nsym). The
// operation list is not read.
void DerFockSymC(const double* batch, const double* den, double* fder, const int* tritab, int ntri,
                 int nq, int npart, int nint, const int* fncenter, const int* lab1, const int* lab2,
                 const int* lab3, int natoms, int iat1, int iat2, const int* listrea,
                 const int* oplist, const int* symfun, const int* symnu, int nsym,
                 const int* signs);

// Debug print of a batch on unit 6: per quadruple the function numbers and
// the x, y, z rows of d/dA, d/dB, d/dC, d/dD, in plain units (the batch
// times thrint, the threshold the batch was computed with).
void PrtDInt1(double thrint, const double* batch, const int* tritab, int ntri, int nq, int npart,
              int nint, const int* fncenter, const int* lab1, const int* lab2, const int* lab3,
              int natoms, int nsym);

}  // namespace xal
