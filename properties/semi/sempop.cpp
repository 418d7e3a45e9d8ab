/*
 * Sums the diagonal of a packed density into atomic populations, and builds a dipole from net
 * charges plus the s-p density on each atom. The charges q are an input of semdipol, so sempop's
 * populations do not reach it directly. semdipol takes its per-element factor from semhyf, works
 * in Debye and converts only the results.
 */
#include "properties/semi/sempop.h"

#include <cmath>
#include <cstddef>

namespace xal {

namespace {

constexpr double kDebyePerEA = 4.803;        // charge times Angstrom to Debye
constexpr double kAuPerDebye = 0.39342658;   // Debye to atomic units
constexpr double kHybridPerD1 = 5.0832;      // Debye per bohr of charge separation
constexpr double kLithiumHybrid = 10.44577751;

// MINDO/3 hybridisation factors (Debye).
struct MindoHyf {
  int z;
  double h;
};
constexpr MindoHyf kMindoHyf[] = {{5, 6.520587},  {6, 4.253676},  {7, 2.947501},
                                  {8, 2.139793},  {9, 2.225419},  {14, 6.663059},
                                  {15, 5.657623}, {16, 6.345552}, {17, 2.522964}};

// Needs i >= j, since nothing swaps them: pk(3, 2) = 3 + 1 = 4.
std::size_t pk(int i, int j) { return std::size_t(i) * std::size_t(i - 1) / 2 + std::size_t(j - 1); }

}  // namespace

void sempop(int na, std::span<const int> f, std::span<const int> l, const double* p, double* pop) {
  for (int a = 0; a < na; ++a) {
    double s = 0;
    for (int i = f[std::size_t(a)]; i <= l[std::size_t(a)]; ++i) s += p[pk(i, i)];
    pop[a] = s;
  }
}

double semhyf(const SemParSet& par, std::string_view method, int z) {
  if (semmindo(method)) {
    for (const MindoHyf& m : kMindoHyf)
      if (m.z == z) return m.h;
    return 0;
  }
  // semderive sets d1 to 0 when the p exponent is 0, which makes this factor 0 too.
  if (z >= 4 && z <= 53) return kHybridPerD1 * par.elem(z).d1;
  if (z == 3 && method.substr(0, 3) != "am1") return kLithiumHybrid;
  return 0;
}

double semdipol(const SemParSet& par, int na, const int* iz, const double* xyz,
                std::string_view method, std::span<const int> f, const double* p, const double* q,
                double* work, double* dip) {
  for (int k = 0; k < 12; ++k) work[k] = 0;
  for (int a = 0; a < na; ++a) {
    const int z = iz[a], fa = f[std::size_t(a)];
    // With a single orbital, fa + k would index another atom's orbitals or run past the triangle.
    if (par.elem(z).norb > 1) {
      const double h = semhyf(par, method, z);
      for (int k = 1; k <= 3; ++k) work[3 + k] -= h * p[pk(fa + k, fa)];
    }
    // For a nonzero total charge this sum depends on the coordinate origin.
    for (int k = 0; k < 3; ++k) work[k] += kDebyePerEA * q[a] * xyz[3 * a + k];
  }
  for (int k = 0; k < 3; ++k) work[8 + k] = work[k] + work[4 + k];
  // Lengths land in work[3], work[7] and work[11], so the totals in work[8..10] must already be
  // formed.
  for (int v : {0, 4, 8})
    work[v + 3] = std::sqrt(work[v] * work[v] + work[v + 1] * work[v + 1] + work[v + 2] * work[v + 2]);
  for (int k = 0; k < 3; ++k) dip[k] = kAuPerDebye * work[8 + k];
  return kAuPerDebye * work[11];
}

}  // namespace xal
