// The first-order one-electron Fock and overlap files of the MP2 gradient:
// record A (A = 1..na) of .fock1 holds the x, y, z derivatives by the
// coordinates of atom A of the one-electron Hamiltonian (kinetic energy,
// attraction of every nucleus, pseudopotentials), of .over1 those of the
// overlap, each a packed triangle (3 ntri reals a record).
#pragma once

namespace xal {

// Opens both files under the scratch prefix ("scrf") on the units and
// writes them for the job's basis ("ncf", "ncs", "ibas", "inuc", "npsp",
// the shell table of ldcommon); the units stay open. iprint: the
// gradient's print level ("printh" the print level of the arrays).
void mp2fxsx(int na, int iprint, int ufock, int uover);

// Opens the units on <scrf>.fock1 and <scrf>.over1 with records of reclen
// reals; at print level 2 the line " files" u1 u2 " opened for Fx and SX".
void fxsxopen(int reclen, int iprint, int ufock, int uover);

// The sums and the records, for na atoms of the basis tables.
void fxsx1e(int na, const int* inx, const double* basdat, const double* xnuc, int ncs, int ncf, int npsp,
            int iprint, int ufock, int uover);

// list(k) = k, k = 1..n.
void seqlist(int n, int* list);

}  // namespace xal
