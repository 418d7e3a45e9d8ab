/*
 * Turns a method word into its parameter set and lays out a molecule's valence orbitals on it.
 * semparm must call semload first, because semorbits reads orbital counts, energies and core
 * charges from the loaded record.
 */
#include "properties/semi/semparm.h"

#include <string>

#include "framework/fatal.h"

namespace xal {

SemMethod semmethod(std::string_view word) {
  if (word.substr(0, 3) == "pm3") return SemMethod::pm3;
  if (word.substr(0, 4) == "mndo") return SemMethod::mndo;
  if (word.substr(0, 5) == "mindo") return SemMethod::mindo;
  // Matching is case-sensitive, so "PM3" in capitals also ends here; such a word gets the AM1 set
  // while semgaussian returns false for it.
  return SemMethod::am1;
}

bool semmindo(std::string_view word) { return word.substr(0, 5) == "mindo"; }

bool semgaussian(std::string_view word) {
  return word.substr(0, 3) == "pm3" || word.substr(0, 3) == "am1";
}

int sempqn(int z) {
  if (z == 1) return 1;
  if (z == 2 || z == 10 || z == 18 || z == 36) return 0;
  if (z >= 3 && z <= 9) return 2;
  if (z >= 11 && z <= 17) return 3;
  if (z >= 19 && z <= 35) return 4;
  if (z >= 37 && z <= kSemMaxZ) return 5;
  // A result of 0 makes semovlap leave the atom's overlap block at zero.
  return 0;
}

void semorbits(const SemParSet& par, int natoms, int n, const int* iz, int charge,
               std::span<int> f, std::span<int> m, std::span<int> l, std::span<double> u,
               std::span<double> pdiag, double& heat) {
  const std::size_t na = std::size_t(natoms > 0 ? natoms : 0);
  int total = 0;
  for (std::size_t a = 0; a < na; ++a) {
    // This test must come before elem(), which indexes by z - 1 without a check.
    if (iz[a] < 1 || iz[a] > kSemMaxZ)
      fatalerr(1, "semparm", "no semi-empirical parameters for the atomic number of atom " +
                                 std::to_string(a + 1), iz[a]);
    total += par.elem(iz[a]).norb;
  }
  if (total != n || f.size() < na || m.size() < na || l.size() < na ||
      u.size() < std::size_t(n) || pdiag.size() < std::size_t(n))
    fatalerr(2, "semparm", "the orbital count or an array does not fit the molecule", total, n);

  // q/n in single precision, then widened.
  const double y = n > 0 ? double(float(charge) / float(n)) : 0.0;
  double sh = 0, se = 0;
  int k = 1;  // running orbital number, 1-based
  for (std::size_t a = 0; a < na; ++a) {
    const SemElement& e = par.elem(iz[a]);
    f[a] = k;
    l[a] = k + e.norb - 1;
    // m ends the s and p part, l the whole atom. Four orbitals followed by one give f = 1, 5 and l
    // = 4, 5; with nine orbitals from f = 1, m is 4 and l is 9.
    m[a] = e.norb == 9 ? f[a] + 3 : l[a];
    const double w = iz[a] <= 2 ? 1.0 : 0.25;
    for (int i = f[a]; i <= l[a]; ++i) {
      const std::size_t ii = std::size_t(i - 1);
      u[ii] = i == f[a] ? e.uss : i <= f[a] + 3 ? e.upp : e.udd;
      // A core charge of 4 on four orbitals gives 1.0 each in a neutral molecule; with charge +1
      // and n = 8, y = 0.125 lowers that to 0.875.
      pdiag[ii] = i <= m[a] ? w * e.core - y : 0.0;
    }
    sh += e.hatom;
    se += e.eatom;
    k = l[a] + 1;
  }
  heat = sh - kSemKcalPerEv * se;
}

void semparm(int natoms, int n, const int* iz, const double* /*xyz*/, int charge,
             std::string_view method, SemParSet& par, std::span<int> f, std::span<int> m,
             std::span<int> l, std::span<double> u, std::span<double> pdiag, double& heat) {
  semload(method, par);
  semorbits(par, natoms, n, iz, charge, f, m, l, u, pdiag, heat);
}

}  // namespace xal
