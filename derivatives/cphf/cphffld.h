// The electric-field CPHF of the analytic polarizability (closed-shell
// Hartree-Fock): from the perturbation matrices F1 and the first-order
// overlaps S1 (x, y, z stacked packed, 3 ntri) the first-order densities
// D1 of a field along x, y, z. Work files: 63 ".dens1" the cycle's first
// vector, 65 ".dcon1" the uncoupled densities (record 1, direct access,
// open); history slots on unit 97. F1 is overwritten. The first-order
// Fock matrices come from the response Fock step (respfock,
// integrals/fock/respfock.h: every super-block computed as in
// "full-direct", whatever the task's storage mode). A level shift starts
// the iterations from the shifted uncoupled densities. A restart
// continues from the residual of the current solution (cphfrestart); the
// final step always runs.
// Not converged: the SORRY box and a warning; the job goes on.
#pragma once

namespace xal {

void cphffld(int idft, bool closed, double* work, int n, int ntri, const double* S1, double* F1,
             double* D1);

}  // namespace xal
