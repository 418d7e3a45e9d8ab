// Services of the NMR module shared with the analytic polarizability: the
// response scratch files, the threshold advice for nearly linearly
// dependent basis sets and the symmetrisation of three first-order
// matrices.
#pragma once

namespace xal {

// Opens the direct-access scratch files on the scratch prefix ("scrf"):
// 61 .fock1, 62 .over1, 63 .dens1, 64 .resi1, 65 .dcon1 (records of 3 ntri
// doubles, ntri = ncf(ncf+1)/2) and 69 .screen (ncs^2 doubles), then, when
// flag > 0, 66 .temp1 (sequential, unformatted). A file that cannot be
// opened stops the job naming it.
void nmropen(int flag);
// Closes 69, 61..66, deleting the files; a unit that is not open is passed.
void nmrclose();

// With the smallest overlap eigenvalue "xlows" (0.1 when absent) below
// 5e-6: prints the near-linear-dependency advice and sets thr2 and thr3 to
// max(min(thr2, 1e-6 xlows / nsym), 1e-12) (nsym counted as 1 when below
// 1); below 1e-7 also thres := 5 thres with its line.
void cphfadvice(double& thr2, double& thr3, double& thres);

// Completes three antisymmetric first-order matrices (packed, x, y, z one
// after another) with their images under each of the ngener generators in
// turn: symfunpr is the pool table of basis-function images (entry g of
// function p the 4-byte integer number g + 7(p-1), negative for a sign
// change), nsyo the pool list of the generators' operation codes 1..7 (the
// Abelian codes of the symmetry module); a component changes sign with its
// axial sign under the operation. Nothing for ncf = 1.
void symfock1(int ngener, int ncf, double* A, const double* symfunpr, const double* nsyo);

}  // namespace xal
