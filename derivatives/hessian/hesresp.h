// The response part of the analytic Hessian: the traces of the first-order
// densities with the derivative Fock matrices less those of the first-order
// energy-weighted densities with the derivative overlap matrices, from the
// per-atom records of ".dens1" (63), ".dens1B" (73), ".wens1" (64),
// ".fock1" (61), ".fock1B" (71) and ".over1" (62).
//
// H (3N, 3N) by columns, index 3 (A - 1) + x; atoms 1-based; lists read
// as list[i - 1].
#pragma once

namespace xal {

// Record 1 of ".screen" (unit 69): the shell-pair maxima (ncs x ncs) of
// the first-order density estimate of den1u from the orbitals at "lvec",
// "lval" with "nocc" occupied, plus (open shell) those of "lvecB", "lvalB",
// "noccB". ictr: pool position of the shell table.
void WrScrDen0(bool closed, int ictr, int ncf, int ncs);

// Rows of the point-group unique atoms unq[0..nunq-1]: H is first mirrored
// (HesSymFill), the traces added to the rows of each unique atom A against
// every atom B, the blocks (B, A) made the transposes of (A, B), and the
// blocks between two atoms that are not unique cleared. Buffers D, W, F,
// S: 3 ntri each.
void HesCphfUnq(bool closed, int N, int nunq, const int* unq, int ncf, int ntri, double* D,
                double* W, double* F, double* S, double* H);

// flags[0..N-1] := 0, then 1 for every atom of list[0..nunq-1].
void FlagUnqAt(int N, int nunq, const int* list, int* flags);

// Every atom: the image atoms' first-order records by symmetry when "nsym"
// > 0 (Den1SymGen), the symmetrised traces of every atom pair
// (HesCphfPair) and the mirror. H at "lhess"; buffers from the pool.
void HesCphfAll(bool closed, int N, int ncf);

// For every atom a with listall[a - 1] < 0: the records of ".dens1",
// ".dens1B" (open shell) and ".wens1" of the parent -listall[a - 1] under
// operation listsym[a - 1] (axis signs of OpSigns), written as record a.
// Buffers of 6 ntri each.
void Den1SymGen(bool closed, const int* symfun, const int* listall, const int* listsym, int N,
                double* D, double* DB, double* W, int ncf, int ntri);

// The symmetrised traces of all atom pairs into the upper triangle of H.
// Buffers of 6 ntri each.
void HesCphfPair(bool closed, int N, int ntri, int ncf, double* D, double* F, double* W, double* S,
                 double* H);

}  // namespace xal
