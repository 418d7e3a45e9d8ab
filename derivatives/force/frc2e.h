// Contraction of first-derivative two-electron batches (task word "forc")
// into forces, with the symmetry images of every quartet.
//
// Batch (9, nq, nint, npart): d/dAx, d/dBx, d/dCx, d/dAy, ... of each
// function quadruple (fourth shell fastest) in the package's scaled units;
// nint is the stride of one part, the walk covers the four shell sizes of
// labels part 2. Labels part 1: function offsets (4, npart, nq). Densities
// packed, pair (a, b) at tritab(max) + min (1-based functions). Force
// (3, natoms): each quartet adds -f times its derivatives at its four atoms
// (the fourth by translational invariance) and, with nsym > 0, at their
// images under every operation (table "SymNuPr", signs OpSigns).
//
// Density factors f of the integral over i, j, k, l:
//   HFC 4 Dij Dkl - Dik Djl - Dil Djk    HybC  as HFC, exchange times x
//   JC  4 Dij Dkl
//   HFU 2 (2 Pij Pkl - S)               HybU  2 (2 Pij Pkl - x S)
//   JU  4 Pij Pkl
// with P = Da + Db and S the four same-spin exchange products.
#pragma once

namespace xal {

void Frc2eHFC(const double* batch, const double* d, double* force, const int* tritab, int nq,
              int npart, int nint, const int* fncenter, const int* lab1, const int* lab2,
              int natoms, int nsym);
void Frc2eHybC(double x, const double* batch, const double* d, double* force, const int* tritab,
               int nq, int npart, int nint, const int* fncenter, const int* lab1, const int* lab2,
               int natoms, int nsym);
void Frc2eJC(const double* batch, const double* d, double* force, const int* tritab, int nq,
             int npart, int nint, const int* fncenter, const int* lab1, const int* lab2, int natoms,
             int nsym);
void Frc2eHFU(const double* batch, const double* da, const double* db, double* force,
              const int* tritab, int nq, int npart, int nint, const int* fncenter, const int* lab1,
              const int* lab2, int natoms, int nsym);
void Frc2eHybU(double x, const double* batch, const double* da, const double* db, double* force,
               const int* tritab, int nq, int npart, int nint, const int* fncenter, const int* lab1,
               const int* lab2, int natoms, int nsym);
void Frc2eJU(const double* batch, const double* da, const double* db, double* force,
             const int* tritab, int nq, int npart, int nint, const int* fncenter, const int* lab1,
             const int* lab2, int natoms, int nsym);

// The images of one quartet record (A.x, A.y, A.z, B.x, ..., D.z) at atoms
// a..d (1-based) under the operations 1..nsym of the image table
// (natoms, nsym) by columns.
void FrcSymAdd(int natoms, int nsym, const int* image, int a, int b, int c, int d,
               const double* rec, double* force);

}  // namespace xal
