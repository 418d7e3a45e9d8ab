// Exchange-correlation energy density, potential and gradient term of the
// current functional (XCCoef, set by XCFunSet) at the points of a batch.
//
// Arrays from 0: point k (0-based) has rho[k], gradient vector
// grd[3k..3k+2], weight w[k]. Points with rho >= thrsh false (below it, or
// not a number) get v = 0 (and g = 0 for ids above 3) and add nothing; the
// energy density output is left as it was there. Functional ids 1 to 3
// never read or write the gradient arrays. v may share storage with rho and
// g with grd (each point's inputs are read before its outputs are written).
// exc += w eps rho and nel += w rho over the evaluated points.
#pragma once

namespace xal {

// Closed shell: rho is the total density, grd the gradient of the alpha
// density (half the total gradient); g = f grad rho_alpha with f =
// 2 dE/d saa + dE/d sab. edens[k] = eps, or eps rho when mode is 1.
void XCPotC(int ifun, int npts, double thrsh, int mode, const double *rho, const double *grd,
            const double *w, double *v, double *g, double &exc, double &nel, double *edens);

// Open shell: alpha and beta densities and gradients; ga = faa grad ra +
// fab grad rb, gb = fbb grad rb + fab grad ra (faa = 2 dE/d saa, fab =
// dE/d sab); the test is on ra + rb; edens[k] = eps (ra + rb).
void XCPotU(int ifun, int npts, double thrsh, const double *rhoa, const double *rhob,
            const double *grda, const double *grdb, const double *w, double *va, double *vb,
            double *ga, double *gb, double &exc, double &nel, double *edens);

}  // namespace xal
