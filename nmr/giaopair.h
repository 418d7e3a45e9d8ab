// GIAO one-electron integrals of one pair of contracted shells: the loop
// over primitive pairs with the prefactor screening, the kernel of the
// kind, the contraction, the spherical transformation and the compaction.
#pragma once

#include "nmr/giaokern.h"

namespace xal {

// ncomp blocks of contracted integrals over the functions of shell i (bra)
// and shell j (ket) of the shell table inx (12 integers a shell, shells
// 1-based) and the primitive table basdat (13 reals a primitive),
// contraction gi of i and gj of j (0-based). Block c (1-based), bra
// function p and ket function q (1-based) at result[((c-1) nf_i + p - 1)
// nf_j + q - 1], nf the functions of one contraction, spherical for the
// spherical types 4, 6, 11, 12. result must hold ncomp nc_i nc_j values (nc
// the Cartesian counts); it is built there in Cartesian form first.
//
// kind 1..5 picks the kernel (giaokern.h) with the operator selector iop
// (kind 1) and isel passed on, C the point of kinds 4 and 5. The pair
// prefactor is P = s^3 exp(-mu |A - B|^2), s = sqrt(0.6366197723675 mu /
// (sqrt(a) sqrt(b))), mu = ab/(a+b); a primitive pair with |P| below
// w.thr1 is skipped (one at w.thr1 counts). An sp shell (type 3) takes its
// s coefficient for the s component and its p coefficient for the rest.
// Types 13 (spherical i) and ncomp beyond what the kind writes stop the job
// ("giaopair").
void giaopair(GiaoWork& w, int i, int j, int gi, int gj, const double* basdat, double* result,
              const int* inx, int kind, int iop, int isel, const double* C, int ncomp);

// 2/pi to 13 decimals, the constant of the pair prefactor.
constexpr double kGiaoTwoOverPi = 0.6366197723675;

}  // namespace xal
