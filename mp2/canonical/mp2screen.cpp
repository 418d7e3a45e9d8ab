/*
 * Reduces the localized occupied orbitals to one screening number per shell pair. dmxmakel reads
 * the orbital data and has locpfac turn centroids, spreads and energies into pair factors. It then
 * passes these with the correlated coefficient columns to dmxloc, which takes maxima over orbitals
 * and then over the functions of each shell pair.
 */
#include "mp2/canonical/mp2screen.h"

#include <algorithm>
#include <cmath>

#include "jobfiles/tapes.h"

namespace xal {

void locpfac(std::span<const double> x, std::span<const double> y, std::span<const double> z,
             std::span<const double> r2, int nact, std::span<double> rfac, std::span<const double> e) {
  const std::size_t n = std::size_t(nact);
  std::vector<double> s(n);
  // The squared spread about the orbital's own centroid; rounding or bad input can make it
  // negative, which the test below catches before the root.
  for (std::size_t i = 0; i < n; ++i) s[i] = r2[i] - x[i] * x[i] - y[i] * y[i] - z[i] * z[i];
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j) {
      const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
      const double d = r2[i] + r2[j] + dx * dx + dy * dy + dz * dz;
      const double esum = std::fabs(e[i] + e[j]);
      double f = 1.0;
      // Not capped at 1. With both s = 1, centroids at 0 and 10 on x (r2 = 1 and 101) and esum =
      // 1, d = 202 and f = 10000 / 40804, about 0.245.
      if (esum > 0.0 && s[i] >= 0.0 && s[j] >= 0.0 && d > 0.0) f = 10000.0 * std::sqrt(s[i] * s[j]) / (d * d * esum);
      rfac[i + n * j] = rfac[j + n * i] = f;
    }
}

void dmxloc(int ncf, int ncs, const int* inx, int nact, const double* occo, std::span<const double> rfac,
            std::span<double> dsmx) {
  const std::size_t nf = std::size_t(ncf), n = std::size_t(nact);
  std::vector<double> W(nf * n), dicf(nf * nf);
  for (std::size_t mu = 0; mu < nf; ++mu)
    for (std::size_t i = 0; i < n; ++i) {
      double w = 0.0;
      for (std::size_t j = 0; j < n; ++j)
        w = std::max(w, std::fabs(occo[mu + nf * j]) * (i == j ? 1.0 : rfac[i + n * j]));
      W[mu + nf * i] = w;
    }
  for (std::size_t mu = 0; mu < nf; ++mu)
    for (std::size_t nu = 0; nu <= mu; ++nu) {
      double d = 0.0;
      // Half the pairs suffice: with rfac symmetric, the maximum over i and j is the same when mu
      // and nu are exchanged.
      for (std::size_t i = 0; i < n; ++i) d = std::max(d, std::fabs(occo[mu + nf * i] * W[nu + nf * i]));
      dicf[mu + nf * nu] = dicf[nu + nf * mu] = d;
    }
  // Together lo and hi give a 0-based half-open range of functions.
  const auto lo = [inx](int s) { return inx[12 * (s - 1) + 10]; };      // first function - 1
  const auto hi = [inx](int s) { return inx[12 * (s - 1) + 9]; };       // last function
  for (int s1 = 1; s1 <= ncs; ++s1)
    for (int s2 = 1; s2 <= ncs; ++s2) {
      double d = 0.0;
      for (int mu = lo(s1); mu < hi(s1); ++mu)
        for (int nu = lo(s2); nu < hi(s2); ++nu) d = std::max(d, dicf[std::size_t(mu) + nf * std::size_t(nu)]);
      d = std::min(d, 1.0);
      dsmx[std::size_t(s1 - 1) + std::size_t(ncs) * std::size_t(s2 - 1)] = d * d;
    }
}

void dmxmakel(int nact, int nocc, int ncf, int ncs, const int* inx, int tape, std::span<double> dsmx,
              std::span<const int> maf) {
  const int ncore = nocc - nact;
  const std::size_t no = std::size_t(nocc);
  std::vector<double> x(no), y(no), z(no), r2(no), e(no);
  REA(x.data(), nocc, tape, "xcor_loc");
  REA(y.data(), nocc, tape, "ycor_loc");
  REA(z.data(), nocc, tape, "zcor_loc");
  REA(r2.data(), nocc, tape, "rr_loc");
  REA(e.data(), nocc, tape, "eloc_rhf");
  std::vector<double> rfac(std::size_t(nact) * nact, 0.0);
  const auto from = [ncore](const std::vector<double>& v) { return std::span<const double>(v).subspan(std::size_t(ncore)); };
  locpfac(from(x), from(y), from(z), from(r2), nact, rfac, from(e));
  std::vector<double> loca(std::size_t(ncf) * no, 0.0);
  if (maf.empty()) {
    REA(loca.data(), ncf * nocc, tape, "loca_rhf");
  } else {
    const std::size_t nsm = maf.size();
    std::vector<double> small(nsm * no);
    REA(small.data(), int(nsm) * nocc, tape, "loca_rhf");
    // Rows outside maf stay zero, so a shell made only of such functions gets dsmx = 0.
    for (std::size_t k = 0; k < no; ++k)
      for (std::size_t f = 0; f < nsm; ++f) loca[std::size_t(maf[f] - 1) + std::size_t(ncf) * k] = small[f + nsm * k];
  }
  // Skips the core columns, so that column i matches index i of rfac.
  dmxloc(ncf, ncs, inx, nact, loca.data() + std::size_t(ncf) * std::size_t(ncore), rfac, dsmx);
}

}  // namespace xal
