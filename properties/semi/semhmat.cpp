/*
 * Builds the core Hamiltonian, the two-centre integral list and the core repulsion in one sweep
 * over the atoms. An atom's own block is first set from its one-centre energies. Each earlier atom
 * then supplies a scaled overlap block, a stretch of the integral list and two attraction blocks,
 * which are added to the diagonal blocks of both atoms. The position q carries the end of the list
 * from pair to pair.
 */
#include "properties/semi/semhmat.h"

#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/semi/semint.h"
#include "properties/semi/semovlap.h"

namespace xal {

namespace {

// Packed position of (i, j), 1-based, i >= j; 0-based result.
std::size_t pk(int i, int j) { return std::size_t(i) * std::size_t(i - 1) / 2 + std::size_t(j - 1); }

// Resonance factors of the orbitals of one atom of the pair.
void resonance(const SemParSet& par, int z, bool mindo, double bpair, double* r) {
  const SemElement& e = par.elem(z);
  for (int k = 0; k < 9; ++k) r[k] = 0;
  if (mindo) {
    r[0] = bpair * e.is;
    r[1] = r[2] = r[3] = bpair * e.ip;
    return;
  }
  // The halves make the sum of two atoms' factors the mean of their betas: -20 and -10 give -10
  // and -5, so the overlap is scaled by -15.
  r[0] = e.betas / 2;
  r[1] = r[2] = r[3] = e.betap / 2;
  for (int k = 4; k < 9; ++k) r[k] = e.betad / 2;
}

// Adds an attraction block v (packed s,p triangle) to the one-centre block
// of the atom with orbitals f..l (s and p up to m).
void add_attraction(std::span<double> h, const double* v, int f, int m, int l) {
  int k = 0;
  for (int i = f; i <= m; ++i)
    for (int j = f; j <= i; ++j) h[pk(i, j)] += v[k++];
  // Orbitals beyond the s,p set get the s attraction v[0] on the diagonal alone. With m equal to f
  // the loop above uses v[0] once.
  for (int i = m + 1; i <= l; ++i) h[pk(i, i)] += v[0];
}

}  // namespace

// Counts over the same pairs as semhmat's main loop, so the result is the length that the list
// needs there. One atom gives 0.
int semnw(const SemParSet& par, int natoms, const int* iz, std::string_view method) {
  const bool mindo = semmindo(method);
  int nw = 0;
  for (int a = 1; a < natoms; ++a)
    for (int b = 0; b < a; ++b) nw += sempairsize(par, iz[a], iz[b], mindo);
  return nw;
}

void semhmat(const SemParSet& par, int natoms, const int* iz, const double* xyz, std::string_view method,
             int iprint, std::span<const int> f, std::span<const int> m, std::span<const int> l,
             std::span<const double> u, std::span<double> h, std::span<double> w, double& ecc) {
  const std::size_t na = std::size_t(natoms > 0 ? natoms : 0);
  // Coincident atoms make the pair formulas divide by zero.
  for (std::size_t a = 1; a < na; ++a)
    for (std::size_t b = 0; b < a; ++b) {
      const double* xa = xyz + 3 * a;
      const double* xb = xyz + 3 * b;
      const double d[3] = {xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
      if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] == 0)
        fatalerr(1, "SEMIEMPIRICAL module",
                 "atoms " + std::to_string(b + 1) + " and " + std::to_string(a + 1) +
                     " are at the same position",
                 std::int64_t(b + 1), std::int64_t(a + 1));
    }
  // Orbital ranges are 1-based and inclusive, so the last atom's upper bound is the orbital count.
  const int n = na > 0 ? l[na - 1] : 0;
  const int nw = semnw(par, natoms, iz, method);
  if (f.size() < na || m.size() < na || l.size() < na || u.size() < std::size_t(n) ||
      h.size() < std::size_t(n) * std::size_t(n + 1) / 2 || w.size() < std::size_t(nw))
    fatalerr(2, "semhmat", "an array is too short for the molecule", n, nw);

  const bool mindo = semmindo(method);
  ecc = 0;
  int q = 1;  // next position of the integral list, 1-based
  double o[81], ra[9], rb[9], va[10], vb[10];
  for (std::size_t a = 0; a < na; ++a) {
    // The block is assigned here and attraction is added to it later, so this must come before the
    // pair loop. Atom b's block was set when the outer loop passed it.
    for (int i = f[a]; i <= l[a]; ++i) {
      for (int j = f[a]; j < i; ++j) h[pk(i, j)] = 0;
      h[pk(i, i)] = u[std::size_t(i - 1)];
    }
    const int za = iz[a];
    const int noa = l[a] - f[a] + 1;
    for (std::size_t b = 0; b < a; ++b) {
      const int zb = iz[b];
      const int nob = l[b] - f[b] + 1;
      semovlap(par, za, zb, xyz + 3 * a, xyz + 3 * b, o);
      double bpair = 0;
      if (mindo) {
        const int hi = za > zb ? za : zb, lo = za > zb ? zb : za;
        // Triangular pair number, the larger atomic number first: 8 and 6 give 28 + 6 = 34. Pairs
        // past the table get a zero resonance factor.
        const int p = hi * (hi - 1) / 2 + lo;
        bpair = p <= kSemMindoPairs ? par.mbeta[std::size_t(p - 1)] : 0.0;
      }
      resonance(par, za, mindo, bpair, ra);
      resonance(par, zb, mindo, bpair, rb);
      for (int nu = 0; nu < nob; ++nu)
        for (int mu = 0; mu < noa; ++mu) {
          // The overlap block has a fixed stride of 9, whatever the orbital counts: mu runs over
          // atom a and nu over atom b.
          double& x = o[mu + 9 * nu];
          x *= ra[mu] + rb[nu];
        }
      for (int i = f[a]; i <= l[a]; ++i)
        for (int j = f[b]; j <= l[b]; ++j) h[pk(i, j)] = o[(i - f[a]) + 9 * (j - f[b])];
      for (double& v : va) v = 0;
      for (double& v : vb) v = 0;
      double e = 0;
      // The tail of w starts at the 0-based place of q, and the call moves q past the block it
      // writes.
      sempairint(par, za, zb, xyz + 3 * a, xyz + 3 * b, method, w.subspan(std::size_t(q - 1)), q, va, vb, e);
      ecc += e;
      add_attraction(h, va, f[a], m[a], l[a]);
      add_attraction(h, vb, f[b], m[b], l[b]);
    }
  }

  if (iprint >= 5) {
    const int iout = getivalf(key::iout);
    io::write_line(iout, "");
    io::write_line(iout, "");
    io::write_line(iout, "          WHOLE OF TWO-ELECTRON MATRIX IN HCORE");
    io::write_line(iout, "");
    if (q > 1) {
      std::vector<fmt::FArg> vals(w.begin(), w.begin() + (q - 1));
      io::write_lines(iout, fmt::ff("(8f9.4)", vals));
    }
  }
}

}  // namespace xal
