/*
 * Adds electron repulsion to a packed Fock matrix and contracts the result with the density to
 * give an energy. semtcfock reads the integral list strictly in sequence through one cursor, so
 * the list must follow its loops exactly: later atom outside, earlier atom inside. semfock1 needs
 * no list, just the element parameters and each atom's own density block. Both only add to fock
 * and never read it for other purposes, so their order is free, but both must precede semeelec if
 * its energy is to include their terms.
 */
#include "properties/semi/semfock.h"

#include <cstddef>

namespace xal {

namespace {

// Sums of the total density's diagonal over the s, p and over the d orbitals of one atom.
struct SpD {
  double sp = 0, d = 0;
};
SpD populations(const SemOrbitals& o, const double* pt, std::size_t a) {
  SpD r;
  for (int i = o.f[a]; i <= o.l[a]; ++i) {
    const double v = pt[std::size_t(o.row[std::size_t(i - 1)] + i - 1)];
    (i <= o.m[a] ? r.sp : r.d) += v;
  }
  return r;
}

}  // namespace

void semtcfock(int na, std::string_view method, const SemOrbitals& o, std::span<const double> w,
               const double* pt, const double* p, double* fock) {
  // Packed index (0-based) of (i, j), i >= j, 1-based.
  auto at = [&o](int i, int j) { return std::size_t(o.row[std::size_t(i - 1)] + j - 1); };
  std::size_t q = 0;
  if (semmindo(method)) {
    for (int ii = 1; ii < na; ++ii)
      for (int jj = 0; jj < ii; ++jj) {
        // One value per atom pair, in the order (1,0), (2,0), (2,1), whatever the number of
        // orbitals.
        const double gamma = w[q++];
        for (int i = o.f[std::size_t(ii)]; i <= o.l[std::size_t(ii)]; ++i)
          for (int j = o.f[std::size_t(jj)]; j <= o.l[std::size_t(jj)]; ++j) {
            fock[at(i, i)] += pt[at(j, j)] * gamma;
            fock[at(j, j)] += pt[at(i, i)] * gamma;
            fock[at(i, j)] -= p[at(i, j)] * gamma;
          }
      }
    return;
  }
  for (int ii = 1; ii < na; ++ii) {
    const std::size_t a = std::size_t(ii);
    const int fa = o.f[a], ma = o.m[a], la = o.l[a];
    for (int jj = 0; jj < ii; ++jj) {
      const std::size_t b = std::size_t(jj);
      const int fb = o.f[b], mb = o.m[b], lb = o.l[b];
      // Read before q advances: the first value of the block has i = j = fa and k = l = fb.
      const double g = w[q];  // (ss|ss) of the pair
      // s, p part: (ij|kl) for i >= j on the later atom, k >= l on the earlier.
      for (int i = fa; i <= ma; ++i)
        for (int j = fa; j <= i; ++j) {
          const double aij = i == j ? 1.0 : 2.0;
          const std::size_t ij = at(i, j);
          for (int k = fb; k <= mb; ++k)
            for (int l = fb; l <= k; ++l) {
              const double v = w[q++];
              const double bkl = k == l ? 1.0 : 2.0;
              // The four exchange updates below can hit the same element, and the weight makes up
              // for it. With i = j and k = l all four coincide and x = v/4, so v is taken once;
              // with i = j and k > l two elements are each hit twice at v/2; with both pairs
              // unequal x = v.
              const double x = v * aij * bkl * 0.25;
              const std::size_t kl = at(k, l);
              fock[ij] += bkl * v * pt[kl];
              fock[kl] += aij * v * pt[ij];
              fock[at(i, k)] -= p[at(j, l)] * x;
              fock[at(i, l)] -= p[at(j, k)] * x;
              fock[at(j, k)] -= p[at(i, l)] * x;
              fock[at(j, l)] -= p[at(i, k)] * x;
            }
        }
      // q already stands at the next pair's block, so leaving here keeps the list in step.
      if (la == ma && lb == mb) continue;
      // d orbitals: exchange and Coulomb through (ss|ss) and the populations.
      const SpD pa = populations(o, pt, a), pb = populations(o, pt, b);
      for (int i = ma + 1; i <= la; ++i)
        for (int k = fb; k <= lb; ++k) fock[at(i, k)] -= p[at(i, k)] * g * 0.5;
      for (int i = fa; i <= ma; ++i)
        for (int k = mb + 1; k <= lb; ++k) fock[at(i, k)] -= p[at(i, k)] * g * 0.5;
      for (int k = fb; k <= lb; ++k) fock[at(k, k)] += g * pa.d;
      // The integrals above already hold the repulsion between s, p orbitals, so the s, p
      // population of the other atom goes to d orbitals alone.
      for (int k = mb + 1; k <= lb; ++k) fock[at(k, k)] += g * pa.sp;
      for (int i = fa; i <= la; ++i) fock[at(i, i)] += g * pb.d;
      for (int i = ma + 1; i <= la; ++i) fock[at(i, i)] += g * pb.sp;
    }
  }
}

void semfock1(const SemParSet& par, int na, const int* iz, const SemOrbitals& o, const double* p,
              const double* r, const double* s, double* fock) {
  auto at = [&o](int i, int j) { return std::size_t(o.row[std::size_t(i - 1)] + j - 1); };
  for (int a = 0; a < na; ++a) {
    const std::size_t aa = std::size_t(a);
    const SemElement& e = par.elem(iz[a]);
    const int f = o.f[aa], m = o.m[aa], l = o.l[aa];
    double pd = 0, pp = 0, rp = 0;
    if (l - f >= 4)
      for (int i = l - 4; i <= l; ++i) pd += p[at(i, i)];
    if (l - f >= 1)
      for (int i = m - 2; i <= m; ++i) {
        pp += p[at(i, i)];
        rp += r[at(i, i)];
      }
    const std::size_t ff = at(f, f);
    fock[ff] += e.gss * s[ff] + e.gsp * pp - e.hsp * rp + e.gsd * pd;
    if (iz[a] < 3) continue;
    const double b = e.gpd * pd + e.gsp * p[ff] - e.hsp * r[ff];
    const double gx = e.gpp - e.gp2;  // twice the exchange of two p orbitals
    for (int i = f + 1; i <= m; ++i) {
      const std::size_t d = at(i, i), sf = at(i, f);
      // The orbital's own repulsion comes from the other spin only. Taking p[d] out of pp and r[d]
      // out of rp leaves the other two p orbitals, which give Coulomb terms from both spins and
      // exchange from the same spin.
      fock[d] += b + e.gpp * s[d] + e.gp2 * (pp - p[d]) - 0.5 * gx * (rp - r[d]);
      fock[sf] += 2 * e.hsp * p[sf] - (e.hsp + e.gsp) * r[sf];
    }
    for (int i = f + 1; i <= m; ++i)
      for (int j = i + 1; j <= m; ++j) {
        const std::size_t ji = at(j, i);
        fock[ji] += gx * p[ji] - 0.5 * (e.gpp + e.gp2) * r[ji];
      }
    // The d orbitals get repulsion from shell populations on the diagonal alone; no exchange term
    // is added for them.
    for (int i = m + 1; i <= l; ++i) fock[at(i, i)] += e.gdd * pd + e.gpd * pp + e.gsd * p[ff];
  }
}

double semeelec(int n, const double* p, const double* h, const double* fock) {
  double diag = 0, off = 0;
  std::size_t k = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j, ++k) off += p[k] * (h[k] + fock[k]);
    diag += p[k] * (h[k] + fock[k]);
    ++k;
  }
  // An off-diagonal element stands for two equal ones in the full matrix, which cancels its half.
  return 0.5 * diag + off;
}

}  // namespace xal
