// Debug print of second-derivative two-electron integrals on unit 6.
#pragma once

namespace xal {

// One integral: "Atoms =" the four atoms (I3 and a blank each), "   (",
// ncent (I2), "  different centers)", an empty line; then the ten blocks
// AA .. DD of the 78-value set, each as three records "d2/dXidYj: ijkl="
// (A16), the canonical indices (4 I2), a blank and the values (F12.6 and
// two blanks): a full block three a record, a symmetric one xx xy xz,
// yy yz, zz under their columns.
void PrD2Int1(int ncent, int a1, int a2, int a3, int a4, const double* set78, int i, int j, int k,
              int l);

// Every integral of a batch's 45-component part (hes2esym.h's layout):
// the heading, then per quartet part each integral's completed set times
// thres (the integrals' own values) through PrD2Int1.
void PrD2Int(const double* batch, double thres, const int* tritab, int ntri, int nq, int npart,
             int nint, const int* fncenter, const int* lab1, const int* lab2, const int* lab3);

}  // namespace xal
