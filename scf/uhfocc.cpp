/*
 * Turns orbital energies into Fermi occupations and a density matrix, and two spin densities into
 * natural orbitals with a spin expectation value. fermiocc gets its occupations and level from
 * FermiLev; uhfnato works apart from both. Matrices pass by name through the store, and
 * temporaries are defined and removed within the call that uses them.
 */
#include "scf/uhfocc.h"

#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "scf/prtmos.h"

namespace xal {

void FermiLev(int n, int nel, const double* eps, double T, double* occ, double& mu) {
  if (nel >= n) {
    // every orbital full: no level between two orbital energies
    for (int k = 0; k < n; ++k) occ[k] = 1.0;
    mu = eps[n - 1] + 50.0 * T;
    return;
  }
  // Reading eps[nel] needs 1 <= nel < n: the branch above takes nel >= n, and fermiocc returns
  // early on nel = 0.
  mu = 0.5 * (eps[nel - 1] + eps[nel]);
  for (int pass = 1; pass <= 100; ++pass) {
    double S = 0.0, G = 0.0;
    for (int k = 0; k < n; ++k) {
      double f = 0.0, g = 0.0;
      // Both branches give the same f and g = f(1 - f); choosing by sign keeps the exponent at or
      // below zero, so exp cannot overflow far from mu.
      if (eps[k] >= mu) {
        const double y = std::exp((mu - eps[k]) / T);
        f = y / (1.0 + y);
        g = f / (1.0 + y);
      } else {
        const double y = std::exp((eps[k] - mu) / T);
        f = 1.0 / (1.0 + y);
        g = f * f * y;
      }
      occ[k] = f;
      S += f;
      G += g;
    }
    if (std::abs(S - nel) <= 1e-10) {
      if (pass <= 24) return;
      break;
    }
    // G underflows to zero when each level lies many T from mu; the Newton step would then divide
    // by zero.
    if (G == 0.0) break;
    // dS/dmu = G/T, so a surplus of electrons lowers mu.
    mu -= T * (S - nel) / G;
  }
  fatalerr(1, "FermiLev", "Determination of the Fermi level does not converge", nel, 0);
}

void fermiocc(std::string_view C, std::string_view eps, double T, int nel, bool dbl,
              std::string_view D, double& mu) {
  if (nel == 0) {
    matzero(D);
    return;
  }
  const int n = getivalf(key::ncf);
  matdef("occnum", 'd', n, n);
  FermiLev(n, nel, matview(eps).data(), T, matview("occnum").data(), mu);
  matdef("Cnmatrix", 'q', n, n);
  const double* c = matview(C).data();
  const double* f = matview("occnum").data();
  double* cn = matview("Cnmatrix").data();
  // Weighting one factor only makes the product C f C^T; weighting both would square f.
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) cn[std::size_t(k) * n + i] = c[std::size_t(k) * n + i] * f[k];
  matmmul2("Cnmatrix", C, D, 'n', 't', 'n');
  matrem("Cnmatrix");
  matrem("occnum");
  if (dbl) matscal(D, 2.0);
}

void uhfnato(int n, int na, int nb, std::string_view Da, std::string_view Db, std::string_view W,
             std::string_view U, std::string_view X, std::string_view eps, std::string_view C,
             int prin, double& s2, double& mult) {
  // -P' = U (-P) U^T in the orthonormal basis; its eigenvalues ascending
  // are the occupations descending.
  matzero(W);
  matadds(Da, -1.0, W);
  matadds(Db, -1.0, W);
  matpose(U);
  matsimtr(W, U, W);
  // Undoes the transposition above, so the caller gets U back as it was.
  matpose(U);
  matdef("natvec", 'q', n, n);
  matdiag(W, eps, "natvec");
  matmult(X, "natvec", C);
  matrem("natvec");
  double* occ = matview(eps).data();
  for (int k = 0; k < n; ++k) occ[k] = -occ[k];
  matwrite(C, 4, 0, "nato_uhf");
  matwrite(eps, 4, 0, "naoc_uhf");

  // s builds up to twice <S**2>. For na = 1, nb = 0 and one occupation of 1: 0.5 + 2 - 1 = 1.5, so
  // s2 = 0.75 and mult = 2.
  double s = 0.5 * double(na - nb) * double(na - nb) + 2.0 * double(na + nb);
  int i1 = 0, i2 = 0;
  for (int k = 0; k < n; ++k) {
    s -= occ[k] * occ[k];
    if (i1 == 0 && occ[k] < 1.995) i1 = k + 1;
    // The 0-based k is the 1-based number of the orbital before it: occupations 2.0, 1.9, 0.1, 0.0
    // give i1 = 2, i2 = 3.
    if (i2 == 0 && occ[k] < 0.005) i2 = k;
  }
  s2 = 0.5 * s;
  mult = std::sqrt(std::max(0.0, 2.0 * s + 1.0));
  setrval(key::s2, s2);
  const int iout = getivalf(key::iout);
  io::write_line(iout, "");
  io::write_line(iout, " Expectation value of S**2 and multiplicity=" + fmt::F(s2, 11, 7) +
                           fmt::F(mult, 11, 7));
  if (i1 > 0 && i1 <= i2) {
    io::write_line(iout, " natural occupation numbers between " + fmt::F(0.005, 5, 3) + " and " +
                             fmt::F(1.995, 5, 3));
    for (int k = i1; k <= i2; ++k)
      io::write_line(iout, " " + fmt::I(k, 4) + "  " + fmt::F(occ[k - 1], 10, 6));
    if (prin > 0) {
      matsub("natorb", C, i1, i2);
      prtmosm(occ + (i1 - 1), "natorb", 0, i2 - i1 + 1, iout);
      matrem("natorb");
    }
  }
}

}  // namespace xal
