/*
 * Differentiates the energy numerically, one atom pair at a time, with the density held fixed.
 * semgrad cuts the pair's density blocks out of the molecular matrices, shifts the later atom both
 * ways along each axis and calls sempaire for each position. sempaire treats the pair as a
 * two-atom molecule: it builds the core matrix h, copies it to fk, adds the two-centre repulsion
 * there and contracts both with the density. All pair matrices must share one packed order, atom 1
 * before atom 2, or densities and matrix elements no longer match.
 */
#include "properties/semi/semgrad.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/semi/semint.h"
#include "properties/semi/semovlap.h"

namespace xal {

namespace {

constexpr int kPairMax = 18;  // orbitals of a pair
constexpr int kPairTri = kPairMax * (kPairMax + 1) / 2;
constexpr double kHalfStep = 5e-7;  // Angstrom
// The full distance between the two displaced points, so it must stay twice kHalfStep.
constexpr double kStep = 1e-6;

// Packed index from 1-based i >= j: (3, 2) gives 3 + 1 = 4.
std::size_t pk(int i, int j) { return std::size_t(i) * std::size_t(i - 1) / 2 + std::size_t(j - 1); }

// Resonance factors of the orbitals of one atom.
void resonance(const SemElement& e, bool mindo, double bpair, double* r) {
  if (mindo) {
    r[0] = bpair * e.is;
    r[1] = r[2] = r[3] = bpair * e.ip;
    for (int k = 4; k < 9; ++k) r[k] = 0;
    return;
  }
  r[0] = e.betas / 2;
  r[1] = r[2] = r[3] = e.betap / 2;
  // All nine entries are set whatever the atom's basis; the caller reads just those of orbitals it
  // has.
  for (int k = 4; k < 9; ++k) r[k] = e.betad / 2;
}

// Adds an attraction block (packed s, p triangle) to the pair orbitals f..l.
void add_attraction(double* h, double* fk, const double* v, int f, int m, int l) {
  int k = 0;
  for (int i = f; i <= m; ++i)
    for (int j = f; j <= i; ++j, ++k) {
      h[pk(i, j)] += v[k];
      fk[pk(i, j)] += v[k];
    }
  // A d orbital takes the attraction of the s orbital, v[0], on its diagonal and nothing off it.
  for (int i = m + 1; i <= l; ++i) {
    h[pk(i, i)] += v[0];
    fk[pk(i, i)] += v[0];
  }
}

}  // namespace

double sempaire(const SemParSet& par, std::string_view method, const double* p, const double* pa,
                const double* pb, const SemPairAtom& a1, const SemPairAtom& a2, bool open,
                std::span<const int> row) {
  const int na = a1.l - a1.f + 1, nb = a2.l - a2.f + 1, n = na + nb;
  const int sa = a1.m - a1.f + 1, sb = a2.m - a2.f + 1;
  const std::size_t ntri = std::size_t(n) * std::size_t(n + 1) / 2;
  // Zero start matters: off-diagonal elements within one atom are not assigned later, only added
  // to.
  std::array<double, kPairTri> h{}, fk{};
  const SemElement& e1 = par.elem(a1.z);
  const SemElement& e2 = par.elem(a2.z);
  // One-centre energies.
  for (int i = 1; i <= n; ++i) {
    const SemElement& e = i <= na ? e1 : e2;
    const int o = i <= na ? i : i - na;  // orbital of its atom, 1-based
    // These terms do not depend on the geometry, so at fixed density they cancel in the gradient's
    // difference; they still count in the returned energy.
    h[pk(i, i)] = o == 1 ? e.uss : o <= 4 ? e.upp : e.udd;
  }
  // Resonance: S(mu of atom 2, nu of atom 1) (b2 + b1), in the atom order of the core Hamiltonian.
  double o[81], r1[9], r2[9];
  semovlap(par, a2.z, a1.z, a2.x, a1.x, o);
  const bool mindo = semmindo(method);
  double bpair = 0;
  if (mindo) {
    const int hi = std::max(a1.z, a2.z), lo = std::min(a1.z, a2.z);
    // Triangular index of the unordered element pair, 1-based: elements 6 and 1 give 15 + 1 = 16.
    // An index past the table leaves the pair without resonance.
    const int q = hi * (hi - 1) / 2 + lo;
    bpair = q <= kSemMindoPairs ? par.mbeta[std::size_t(q - 1)] : 0.0;
  }
  resonance(e1, mindo, bpair, r1);
  resonance(e2, mindo, bpair, r2);
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j < na; ++j) h[pk(na + 1 + i, j + 1)] = o[i + 9 * j] * (r2[i] + r1[j]);
  // From here h and fk must stay equal until the repulsion goes into fk, which is why
  // add_attraction writes to both.
  std::copy_n(h.data(), ntri, fk.data());
  // Two-centre integrals, attractions and core-core repulsion, atom 2 first.
  std::array<double, 100> w{};
  double v2[10] = {}, v1[10] = {}, ecore = 0;
  int q = 1;
  // Atom 2 goes first because semtcfock runs over the later atom in its outer loops and reads w in
  // that order. q starts at 1, so q - 1 is the length of the list.
  sempairint(par, a2.z, a1.z, a2.x, a1.x, method, w, q, v2, v1, ecore);
  add_attraction(h.data(), fk.data(), v1, 1, sa, na);
  add_attraction(h.data(), fk.data(), v2, na + 1, na + sb, n);
  const int pf[2] = {1, na + 1}, pm[2] = {sa, na + sb}, pl[2] = {na, n};
  const SemOrbitals orb{pf, pm, pl, row};
  const std::span<const double> wl(w.data(), std::size_t(q - 1));
  semtcfock(2, method, orb, wl, p, pa, fk.data());
  double eel = semeelec(n, pa, h.data(), fk.data());
  if (open) {
    // semtcfock only adds, so the beta matrix must restart from h, which by now includes the
    // attractions.
    std::copy_n(h.data(), ntri, fk.data());
    semtcfock(2, method, orb, wl, p, pb, fk.data());
    eel += semeelec(n, pb, h.data(), fk.data());
  } else {
    // In a closed shell pa is half the total density and both spins contribute equally.
    eel *= 2;
  }
  return eel + ecore;
}

void semgrad(const SemParSet& par, int na, const int* iz, const double* xyz,
             std::string_view method, int iprint, const SemOrbitals& orb, int nbeta,
             const double* p, const double* pa, const double* pb, double* g) {
  const bool open = nbeta > 0;
  std::fill_n(g, 3 * std::size_t(na > 0 ? na : 0), 0.0);
  std::array<double, kPairTri> qp{}, qa{}, qb{};
  for (int hh = 1; hh < na; ++hh)
    for (int v = 0; v < hh; ++v) {
      SemPairAtom a1, a2;
      const std::size_t ih = std::size_t(hh), iv = std::size_t(v);
      a1.z = iz[v];
      a2.z = iz[hh];
      // The pair energy depends on the separation only: atom 1 at the origin.
      for (int k = 0; k < 3; ++k) a2.x[k] = xyz[3 * ih + std::size_t(k)] - xyz[3 * iv + std::size_t(k)];
      a1.f = orb.f[iv], a1.m = orb.m[iv], a1.l = orb.l[iv];
      a2.f = orb.f[ih], a2.m = orb.m[ih], a2.l = orb.l[ih];
      // The pair's blocks of the densities, in the pair's packed order.
      std::size_t k = 0;
      // Appends the next element, so the calls must come in pair order. If atom 1 has orbitals
      // 5..8 and atom 2 has orbital 10, row 10 supplies columns 5..8 and 10, which land at indices
      // 10..14 after the ten elements of atom 1.
      auto take = [&](int r, int c) {
        const std::size_t at = pk(r, c);
        qp[k] = p[at];
        qa[k] = pa[at];
        if (open) qb[k] = pb[at];
        ++k;
      };
      for (int r = a1.f; r <= a1.l; ++r)
        for (int c = a1.f; c <= r; ++c) take(r, c);
      for (int r = a2.f; r <= a2.l; ++r) {
        for (int c = a1.f; c <= a1.l; ++c) take(r, c);
        for (int c = a2.f; c <= r; ++c) take(r, c);
      }
      for (int d = 0; d < 3; ++d) {
        const double x0 = a2.x[d];
        a2.x[d] = x0 - kHalfStep;
        const double em = sempaire(par, method, qp.data(), qa.data(), qb.data(), a1, a2, open, orb.row);
        a2.x[d] = x0 + kHalfStep;
        const double ep = sempaire(par, method, qp.data(), qa.data(), qb.data(), a1, a2, open, orb.row);
        // Restoring the saved value, rather than stepping back, leaves no rounding residue for the
        // next axis.
        a2.x[d] = x0;
        const double dd = (ep - em) * kSemKcalPerEv / kStep;
        // The pair energy depends on the separation alone, so the earlier atom gets the opposite
        // amount and the contributions over all atoms sum to zero within rounding.
        g[3 * ih + std::size_t(d)] += dd;
        g[3 * iv + std::size_t(d)] -= dd;
      }
    }
  if (iprint <= 2) return;
  const int iout = getivalf(key::iout);
  io::write_line(iout, "");
  io::write_line(iout, "");
  io::write_line(iout, std::string(12, ' ') + "Cartesian Gradient (Kcal/mol/A)");
  io::write_line(iout, "");
  io::write_line(iout, "   ATOM  AT. NO.     X            Y            Z");
  io::write_line(iout, "");
  for (int a = 0; a < na; ++a)
    io::write_line(iout, fmt::I(a + 1, 6) + fmt::I(iz[a], 6) + fmt::F(g[3 * a], 13, 6) +
                             fmt::F(g[3 * a + 1], 13, 6) + fmt::F(g[3 * a + 2], 13, 6));
}

}  // namespace xal
