// Closed- and open-shell contraction of second-derivative two-electron batches (task
// word "hess") into the Cartesian Hessian.
//
// Batch: the 45-component array (45, nq, nint, npart) in the package's
// scaled units; nint is the stride of one part, the walk covers the four
// shell sizes of labels part 2 (fourth fastest). Labels part 1: offsets
// (4, npart, nq). Densities packed (tritab(max) + min, 1-based functions),
// fncenter the atom of each function, the Hessian (3 natoms)^2 by columns,
// upper triangle only (hesadd.h). With nsym > 0 the images come from the
// table at "SymNuPr1" with OpSigns.
#pragma once

namespace xal {

// Coulomb and exchange: w = 2 (2 Dt(ij) Dt(kl) - x (Da(il) Da(jk) + Da(jl)
// Da(ik) + Db(il) Db(jk) + Db(jl) Db(ik))), x = 1 for idft 0, else xfac;
// quadruples with |w| >= thrint are summed, one completion per quartet.
void Hes2eSymA(const double* batch, const double* da, const double* db, double* hess,
               const int* tritab, double thrint, int ntri, int nq, int npart, int nint,
               const int* fncenter, const int* lab1, const int* lab2, const int* lab3, int natoms,
               int nsym, int idft, double xfac);

// Coulomb only, w = 4 Dt(ij) Dt(kl), completed per quadruple; scales the
// batch values it uses in place.
void Hes2eSymB(double* batch, const double* da, const double* db, double* hess, const int* tritab,
               double thrint, int ntri, int nq, int npart, int nint, const int* fncenter,
               const int* lab1, const int* lab2, const int* lab3, int natoms, int nsym);

// Closed shell, one density D: w = 4 D(ij) D(kl) - x (D(il) D(jk) + D(jl)
// D(ik)), x = 1 for idft 0, else ax; as Hes2eSymA.
void Hes2eCX(const double* batch, const double* d, double* hess, const int* tritab, double thrint,
             int ntri, int nq, int npart, int nint, const int* fncenter, const int* lab1,
             const int* lab2, const int* lab3, int natoms, int nsym, int idft, double ax);

// Closed shell, Coulomb only: w = 4 D(ij) D(kl); as Hes2eSymB.
void Hes2eCJ(double* batch, const double* d, double* hess, const int* tritab, double thrint,
             int ntri, int nq, int npart, int nint, const int* fncenter, const int* lab1,
             const int* lab2, const int* lab3, int natoms, int nsym);

}  // namespace xal
