// The magnetic CPHF of an NMR step: the first-order densities of a uniform
// magnetic field along x, y, z from the first-order Fock and overlap
// matrices (three packed antisymmetric matrices each, x, y, z, 3 ntri).
//
// Square forms of packed antisymmetric matrices are tri2sq's with factor
// -1 (lower triangle -P, upper +P). Square matrices by columns; C holds
// the orbitals by columns, occupied first; e their energies; nvirt = ncf -
// nocc; the Malkin matrix M is nvirt x nocc by columns.
#pragma once

namespace xal {

// D1k := packasym(-f C1 Cocc^T) with C1 = Cvirt U^T, U(i, a) = [Cocc^T
// (F1k - e_i S1k) Cvirt](i, a) / (e_i - e_a - shift [- M(a, i)]). Without
// S1k (null) the overlap term is left out (d1resp). Q1: ncf^2; Q2: ncf
// max(nocc, nvirt), C1 (ncf x nocc) on return; Q3: ncf nocc. M null: no
// Malkin term.
void d1uncpl(double f, int ncf, int nocc, double shift, const double* F1k, const double* S1k,
             const double* C, const double* e, double* D1k, double* Q1, double* Q2, double* Q3,
             const double* M);
void d1resp(double f, int ncf, int nocc, double shift, const double* Gk, const double* C,
            const double* e, double* D1k, double* Q1, double* Q2, const double* M);
// U(i, a) /= e_i - e_a - shift - M(a, i) (U nocc x nvirt by columns).
void malkdiv(int nocc, int nvirt, const double* eocc, const double* evirt, double shift,
             const double* M, double* U);
// P(p, q) := M(p, q) - M(q, p), p >= q, packed (M n x n by columns).
void packasym(int n, const double* M, double* P);
// D1k(p, q) += [1/2 D0 S1k D0](q, p) (D0 packed symmetric); T1, T2, T3:
// ncf^2 each, T3 = D0 S1k (square forms) on return.
void d1ovlp(double* T1, double* T2, double* T3, int ncf, const double* D0, const double* S1k,
            double* D1k);

// The step: F1 and S1 from records 1 of 61 and 62, the orbitals and D0 of
// the NMR array record, nocc from "nocc_rhf" (tape 4); the uncoupled
// densities (record 1 of 65); the coupled equations solved for
// Hartree-Fock (idft 0) and for a functional with exact exchange (cx != 0)
// when "ncphf" is 1, else the uncoupled densities are the answer; the
// result as "den1_rhf" on tape 4 and, with the store's "vcd", the
// first-order occupied coefficients as "c1_magn" on tape 2 (3 ncf nocc).
// Returns false when the iterations did not converge.
bool cphfmagn(int idft, double cx, const int* inx);

}  // namespace xal
