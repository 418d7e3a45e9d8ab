// Angular sums of the pseudopotential integrals: radial integrals times
// angular factors, added into the C-centred table of one primitive pair,
// T(ia, ja, ka, ib, jb, kb), ia, ja, ka = 0..la, ib, jb, kb = 0..lb, first
// index fastest.
#pragma once

#include "ecp/pspwork.h"

namespace xal {

// Local part, k with a direction (general: omega1, zonal: omega0). T1 the
// local radial integrals at N + lambda (la + lb + 1). la + lb <= 16
// ("Sumar1" 1).
void Sumar1(const double* T1, const double* Y, const double* F, int la, int lb, bool general,
            int Lt, double* T, PspWork& w);
// Local part, k = 0: only order 0.
void Sumar0(const double* T1, const double* F, int la, int lb, int Lt, double* T);
// Projector l: R the semi-local radial integrals (Part of DomRad2's layout,
// leading dimensions la + lb + 1 and nmax + 1), the harmonics and direction
// kinds (0 vanishing, 1 zonal, 2 general) of kA and kB.
void Sumar2(const double* R, const double* YA, int kindA, const double* YB, int kindB,
            const double* F, int l, int la, int lb, int lab, int nmax, int Lt, double* T,
            PspWork& w);

}  // namespace xal
