// Semi-empirical parameter sets: the stored PM3, AM1, MNDO and MINDO/3
// sets, the current parameter set of a calculation (one record, filled by
// `semparm` and read by every other semi-empirical routine) and `semparm`,
// which loads it for a method word and numbers the valence orbitals of a
// molecule.
//
// Units: energies in eV, Slater exponents in bohr^-1, core-core exponents in
// Angstrom^-1, D1 and D2 in bohr, a0..a2 in bohr^-1, Gaussian terms (K, L, M)
// in eV*Angstrom, Angstrom^-2, Angstrom, heats of formation in kcal/mol.
// Elements are atomic numbers 1..54 (`elem(z)`); orbital numbers f, m, l are
// 1-based, orbitals of an atom in the order s, px, py, pz, d(x2-y2), d(xz),
// d(z2), d(yz), d(xy).
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace xal {

constexpr int kSemMaxZ = 54;       // the semi-empirical tables stop at Xe
constexpr int kSemGauss = 10;      // Gaussian core-core terms per element
constexpr int kSemMindoPairs = 153;  // pairs of atomic numbers 1..17
constexpr double kSemEvPerHartree = 27.21;    // the integrals' hartree-to-eV factor
constexpr double kSemKcalPerEv = 23.0605423;  // heats of formation

// A Gaussian core-core term K exp(-L (R - M)^2); K = 0 is an absent term.
struct SemGauss {
  double k = 0, l = 0, m = 0;
};

// Parameters of one element in the current set.
struct SemElement {
  int norb = 0;        // valence orbitals: 1, 4 or 9
  double core = 0;     // core charge (valence electrons)
  double hatom = 0;    // heat of formation of the gaseous atom, kcal/mol
  double uss = 0, upp = 0, udd = 0;
  double betas = 0, betap = 0, betad = 0;
  double alpha = 0;    // core-core exponent
  double eatom = 0;    // electronic energy of the isolated atom
  double gss = 0, gsp = 0, gpp = 0, gp2 = 0, hsp = 0;
  double d1 = 0, d2 = 0, a0 = 0, a1 = 0, a2 = 0;
  std::array<SemGauss, kSemGauss> gauss{};
  double gsd = 0, gpd = 0, gdd = 0;
  double is = 0, ip = 0;  // valence-state ionisation energies (MINDO/3)
  double g = 0;           // two-centre repulsion parameter (MINDO/3)
};

// The active Slater exponents of the s, p and d shells, index z - 1.
struct SemZeta {
  std::array<double, kSemMaxZ> s{}, p{}, d{};
};

// The current parameter set.
struct SemParSet {
  std::array<SemElement, kSemMaxZ> el{};  // index z - 1
  SemZeta zeta;                           // the active Slater exponents
  // MINDO/3 pair tables: the pair of atomic numbers k >= j at index
  // k(k-1)/2 + j - 1 (dimensionless beta, alpha per Angstrom or, for N-H
  // and O-H, a factor).
  std::array<double, kSemMindoPairs> mbeta{}, malpha{};

  const SemElement& elem(int z) const { return el[std::size_t(z - 1)]; }
  SemElement& elem(int z) { return el[std::size_t(z - 1)]; }
};

// The method of a method word: "pm3", "mndo", "mindo" by their first 3, 4
// and 5 characters; every other word computes with the AM1 set.
enum class SemMethod { am1, pm3, mndo, mindo };
SemMethod semmethod(std::string_view word);
// Whether the word selects MINDO/3 (first five characters "mindo").
bool semmindo(std::string_view word);
// Whether the Gaussian core-core terms apply (first three characters "pm3" or "am1").
bool semgaussian(std::string_view word);

// The principal quantum number of the valence shell: 1 for H, 2 Li-F,
// 3 Na-Cl, 4 K-Br, 5 Rb-Xe, 0 for He, Ne, Ar and Kr (and outside 1..54).
int sempqn(int z);

// The stored set of a method (the AM1 base with the method's overlay),
// built once; `semload` copies it into `par`.
const SemParSet& semstored(SemMethod method);
void semload(std::string_view word, SemParSet& par);

// Loads the method's set into `par`, then for the molecule: the orbital
// ranges f, m, l of every atom (out, natoms each), the one-centre energy u
// of every orbital and the starting density diagonal (out, n each) and the
// atomic heat term S_H - 23.0605423 S_E (kcal/mol). The diagonal is
// w c(Z) - q/n (w = 1 for Z 1 and 2, else 1/4; the quotient in single
// precision), 0 on d orbitals. Coordinates are not used. A total orbital
// count other than n, or an atomic number outside 1..54, is fatal.
void semparm(int natoms, int n, const int* iz, const double* xyz, int charge,
             std::string_view method, SemParSet& par, std::span<int> f, std::span<int> m,
             std::span<int> l, std::span<double> u, std::span<double> pdiag, double& heat);
// The molecule part of semparm on an already loaded set.
void semorbits(const SemParSet& par, int natoms, int n, const int* iz, int charge,
               std::span<int> f, std::span<int> m, std::span<int> l, std::span<double> u,
               std::span<double> pdiag, double& heat);

// The derived values of an element from its primary ones and the principal
// quantum number: D1, D2, a0, a1, a2 and E_atom of the ground-state
// occupation (s1 for one valence electron, else s2 p^(c-2)).
void semderive(int z, SemElement& e, double zs, double zp);

}  // namespace xal
