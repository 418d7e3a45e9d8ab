// Charge and spin density at a nucleus: delta function and Rassolov-Chipman.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/becke.h"
#include "dft/lebedev.h"
#include "dft/rhofock.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/population/nucorb.h"
#include "properties/population/nucprop.h"
#include "properties/population/propquad.h"
#include "properties/population/propsym.h"

namespace xal {

// Zero selects level 4. The result indexes kLebStart at level - 1 and at level, so a nonzero nang
// must be a level of that table, counted from 1.
int nuc_level(int nang) { return nang == 0 ? 4 : nang; }

// A positive nrad is taken as given, up to 400; otherwise the count follows the atomic number.
// With fact 1, z = 6 gives 50 points and z = 26 gives 90. The limit is tested on the double,
// before the cast, so a huge fact cannot overflow the int.
int nuc_nrad(int nrad, double fact, int z) {
  int n = nrad;
  if (n < 1) {
    const double c = z <= 2 ? 0.6 : z <= 10 ? 1.0 : z <= 18 ? 1.4 : z <= 36 ? 1.8 : 2.4;
    const double v = fact * 50.0 * c;
    n = v > 400.0 ? 400 : int(v);
  }
  return std::min(n, 400);
}

// The radius falls as 1/z inside each range but jumps between ranges: with radf 1, z = 8 gives
// 0.125, z = 16 gives 0.09375 and z = 36 gives 0.125 again. Zero means no radius; nucspin returns
// before it would divide by one.
double rc_lambda(int z, double radf) {
  if (z <= 0) return 0.0;
  if (z <= 10) return radf / z;
  if (z <= 18) return 1.5 * radf / z;
  return 4.5 * radf / z;
}

// Five reals per basis function, then four per orbital for its value and three gradient
// components. An open shell with nbf = 10, na = 3 and nb = 2 needs 50 + 20 + 6 = 76. The sums are
// formed in long long so that a large basis cannot overflow an int.
long long nucspin_work(int natoms, int nbf, int na, int nb, bool open) {
  const long long need =
      open ? 5LL * nbf + 4LL * (na + nb) + 6 : 5LL * nbf + 4LL * na + 3;
  return std::max(need, 3LL * natoms);
}

// Both sets write their orbital values to the same psi, so it needs room for the larger set and
// ends up holding the last one evaluated. Only the densities returned by values are used. An empty
// set counts as zero and is not evaluated.
void DeltaDenU(int A, const NucMolecule& mol, NucOrbitals& src, int na, int nb, double* psi,
               double& rho, double& sigma) {
  src.at_point(mol.xyz + 3 * (A - 1), NucOrbitals::Need::Delta);
  const double pa = na > 0 ? src.values(0, psi) : 0.0;
  const double pb = nb > 0 ? src.values(1, psi) : 0.0;
  rho = pa + pb;
  sigma = pa - pb;
}

void DeltaDenC(int A, const NucMolecule& mol, NucOrbitals& src, int nocc, double* psi,
               double& rho) {
  src.at_point(mol.xyz + 3 * (A - 1), NucOrbitals::Need::Delta);
  rho = nocc > 0 ? 2.0 * src.values(0, psi) : 0.0;
}

// The sign that the real harmonic (l, m) takes under operation t, with m >= 0 for the cosine type
// and m < 0 for the sine type. The signs are those of flipping x for 1, y for 2, z for 3, x and y
// for 4, x and z for 5, y and z for 6, and all three for 7. So (1, 0), which goes as z, gives -1
// for t = 3 but 1 for t = 1.
int ylm_parity(int t, int l, int m) {
  const int am = std::abs(m);
  auto even = [](bool e) { return e ? 1 : -1; };
  const int p1 = m >= 0 ? even(am % 2 == 0) : even(am % 2 == 1);
  switch (t) {
    case 1: return p1;
    case 2: return even(m >= 0);
    case 3: return even((l + am) % 2 == 0);
    case 4: return even(am % 2 == 0);
    case 5: return m >= 0 ? even(l % 2 == 0) : even(l % 2 == 1);
    case 6: return p1 * (l % 2 == 0 ? 1 : -1);
    case 7: return even(l % 2 == 0);
    default: return 1;
  }
}

// Adds the contribution of one grid point, so the caller must clear proj before each radial shell.
// With count 0 there is no symmetry to respect and each harmonic takes part.
void YlmProj(int norb, int lmax, double w, int count, const int* list, const int* chars,
             const double* Y, const double* psi, double* proj) {
  const int nl = lmax + 1;
  for (int l = 0; l <= lmax; ++l)
    for (int m = -l; m <= l; ++m) {
      const int at = ylm_at(l, m, lmax);
      const double wy = w * Y[at];
      double* c = proj + std::ptrdiff_t(norb) * at;
      if (count == 0) {
        for (int k = 0; k < norb; ++k) c[k] += wy * psi[k];
        continue;
      }
      for (int k = 0; k < norb; ++k) {
        // The image of a point under operation t would contribute with the sign character times
        // parity, so a harmonic whose parity differs from the orbital's character cancels over the
        // pair and is dropped. An orbital odd under t = 3 keeps only odd l + m. Operations count
        // from 1, hence column t - 1.
        bool keep = true;
        for (int j = 0; j < count && keep; ++j) {
          const int t = list[j];
          keep = ylm_parity(t, l, m) == chars[k + std::ptrdiff_t(norb) * (t - 1)];
        }
        if (keep) c[k] += wy * psi[k];
      }
    }
  (void)nl;
}

// grad holds the x components of all orbitals, then y, then z. The derivative of each orbital
// along the direction is left in s, whose former contents are lost, and the sum of squares is
// returned.
double RadDerSq(int norb, double cost, double phi, const double* grad, double* s) {
  // Rounding can push cost just past 1 in magnitude; the clamp keeps the square root from giving
  // NaN.
  const double st = std::sqrt(std::max(0.0, 1.0 - cost * cost));
  const double ux = st * std::cos(phi), uy = st * std::sin(phi), uz = cost;
  double sum = 0.0;
  for (int k = 0; k < norb; ++k) {
    s[k] = ux * grad[k] + uy * grad[norb + k] + uz * grad[2 * norb + k];
    sum += s[k] * s[k];
  }
  return sum;
}

namespace {

// -sum_k sum_{l>=1} sum_m l(l+1) C(k, l, m)^2.
double lsum(int norb, int lmax, const double* proj) {
  double s = 0.0;
  // The factor l(l+1) is zero for l = 0, so the sum starts at 1; l = 2 counts six times.
  for (int l = 1; l <= lmax; ++l)
    for (int m = -l; m <= l; ++m) {
      const double* c = proj + std::ptrdiff_t(norb) * ylm_at(l, m, lmax);
      double q = 0.0;
      for (int k = 0; k < norb; ++k) q += c[k] * c[k];
      s += double(l) * (l + 1) * q;
    }
  return -s;
}

void say(int unit, std::string_view text, double v) { io::write_line(unit, fmt::ld({text, v})); }

// The body of both kernels: open with alpha and beta sets, closed with one
// doubly occupied set.
void nucspin(bool open, int A, const NucMolecule& mol, const NucBasis& bas,
             const NucSymmetry& sym, const NucOptions& opt, const NucGrid& grid,
             const NucOrbSet& alpha, const NucOrbSet& beta, double* ylm, long long nfree,
             double* work, double* Q, double* S, NucOrbitals* src, const char* tag) {
  const int N = mol.natoms, na = alpha.norb, nb = open ? beta.norb : 0;
  const double X[3] = {mol.xyz[3 * (A - 1)], mol.xyz[3 * (A - 1) + 1], mol.xyz[3 * (A - 1) + 2]};
  const double t = opt.thresh;
  // Both screening limits come from the one threshold: 1e-10 gives cut = 23.03 and thr = 1e-6.
  const double cut = -std::log(t), thr = 0.1 * std::sqrt(t);
  memneed(nfree, nucspin_work(N, bas.nbf, na, nb, open), 8, tag);
  const int iout = getivalf(key::iout);

  // Work: basis values and gradients (4 nbf; the first 2N reals are the
  // partition weights' scratch), then per set the orbital values and
  // gradients.
  double* psia = work + 5 * std::ptrdiff_t(bas.nbf);
  double* ga = psia + na;
  double* psib = ga + 3 * std::ptrdiff_t(na);
  double* gb = psib + nb;
  NucBasisOrbitals prod(mol, bas, cut, thr, alpha.C, na, open ? beta.C : nullptr, nb, work);
  // A source passed by the caller replaces the built-in one for all evaluations below. It must
  // number the sets alike, 0 for alpha or the closed shell and 1 for beta.
  NucOrbitals& orb = src ? *src : prod;

  double rho0 = 0.0, sig0 = 0.0;
  if (open) {
    DeltaDenU(A, mol, orb, na, nb, psia, rho0, sig0);
    if (opt.iprint > 2) {
      say(iout, " Charge density from Delta Function method:", rho0);
      say(iout, "   Spin density from Delta Function method:", sig0);
    }
  } else {
    DeltaDenC(A, mol, orb, na, psia, rho0);
  }
  const int row = A - 1;
  // Q and S are two columns of N: the delta function result, then the Rassolov-Chipman one. The
  // second is zeroed here so that it is defined when the return for z <= 0 is taken.
  Q[row] = rho0;
  Q[N + row] = 0.0;
  if (open) {
    S[row] = sig0;
    S[N + row] = 0.0;
  }
  const int z = mol.ian[row];
  if (z <= 0) return;  // no Rassolov-Chipman radius

  const double lam = rc_lambda(z, opt.radf);
  const int n = nuc_nrad(opt.nrad, opt.fact, z);
  // At the outer edge the Gaussian factor has fallen to exp(-225) for z <= 10 and to exp(-2025)
  // beyond, so nothing is lost by stopping there. For z = 8 and radf 1 the edge is 15 * 0.125 =
  // 1.875.
  const double rmax = (z <= 10 ? 15.0 : 45.0) * lam;
  GaussLeg(n, 0.0, rmax, grid.rr, grid.wr);
  if (opt.iprint > 2) {
    io::write_line(iout, fmt::ld({" Radial Grid for atom: ", A}));
    io::write_line(iout, fmt::ld({" RMin: ", 0.0, " RMax: ", rmax}));
    io::write_line(iout, fmt::ld({" Number of radial grid points: ", n}));
    if (opt.iprint > 3)
      for (int k = 0; k < n; ++k) io::write_line(iout, fmt::ld({k + 1, grid.rr[k], grid.wr[k]}));
  }
  if (!open) io::flush(iout);

  const int lmax = std::max(opt.lmax, 0);
  // Room for a full rectangle of l and m, though only |m| <= l is filled: lmax = 4 reserves 45
  // columns for 25 harmonics.
  const std::ptrdiff_t nproj = std::ptrdiff_t(lmax + 1) * (2 * lmax + 1);
  const int level = nuc_level(opt.nang);
  const int first = kLebStart[level - 1], last = kLebStart[level];
  std::vector<int> blist(std::size_t(std::max(N, 1)));
  const double occ = open ? 1.0 : 2.0;
  const double lam2 = lam * lam, lam4 = lam2 * lam2, lam6 = lam4 * lam2;

  double D[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  double Uc = 0.0, Us = 0.0, Lc = 0.0, Ls = 0.0;
  int sites[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < n; ++k) {
    const double r = grid.rr[k], W = grid.wr[k];
    // YlmProj only adds, so the projections restart from zero on each shell.
    std::fill(alpha.proj, alpha.proj + nproj * na, 0.0);
    if (nb > 0) std::fill(beta.proj, beta.proj + nproj * nb, 0.0);
    double Ssum[2] = {0, 0}, Gsum[2] = {0, 0};
    for (int d = first; d < last; ++d) {
      const double* u = grid.xleb + 3 * d;
      const double p[3] = {X[0] + r * u[0], X[1] + r * u[1], X[2] + r * u[2]};
      double mp = 1.0;
      int count = 0;
      if (sym.nsym >= 1) {
        SiteSymWt(N, A, X, p, sym.nsym, sym.ngener, sym.codes, sym.nupr, mp, count, sites);
        if (mp == 0.0) continue;
      }
      // The partition weights use the start of work as scratch, where the built-in source keeps
      // its basis values. This call must therefore come before at_point, or it would destroy what
      // values and gradients read.
      const double b = BeckeWt(A, p[0], p[1], p[2], N, mol.xyz, grid.rdist, grid.aij, work,
                               work + N, blist.data());
      const double wp = grid.wleb[d] * b * mp;
      orb.at_point(p, NucOrbitals::Need::Gradients);
      const double ra = na > 0 ? orb.values(0, psia) : 0.0;
      const double rb = nb > 0 ? orb.values(1, psib) : 0.0;
      // Points of negligible density are dropped before the costlier gradients and projections,
      // and count in none of the sums.
      if (occ * ra + rb < t) continue;
      if (na > 0) orb.gradients(0, ga);
      if (nb > 0) orb.gradients(1, gb);
      Ssum[0] += wp * occ * ra;
      Ssum[1] += wp * rb;
      RealYlm(u[0], u[1], u[2], lmax, ylm);
      // The projections need the orbital values in psia and psib, which RadDerSq below overwrites
      // with radial derivatives; the order cannot be swapped.
      YlmProj(na, lmax, wp, count, sites, alpha.chars, ylm, psia, alpha.proj);
      if (nb > 0) YlmProj(nb, lmax, wp, count, sites, beta.chars, ylm, psib, beta.proj);
      double cost = 0.0, phi = 0.0;
      PolarAng(u[0], u[1], u[2], cost, phi);
      Gsum[0] += wp * occ * RadDerSq(na, cost, phi, ga, psia);
      if (nb > 0) Gsum[1] += wp * RadDerSq(nb, cost, phi, gb, psib);
    }
    const double g = std::exp(-r * r / lam2);
    double Asp[2], Lsp[2];
    for (int s = 0; s < 2; ++s) {
      Asp[s] = Ssum[s] * W * g;
      // Three terms weight the density and the fourth the squared radial derivative. At r = lam
      // the first three factors are -2, 7 and -2 over lam^3, which add up to 3 / lam^3.
      D[s][0] += Asp[s] * (-2.0 * r * r * r / lam6);
      D[s][1] += Asp[s] * (7.0 * r / lam4);
      D[s][2] += Asp[s] * (-2.0 / (lam2 * r));
      D[s][3] += Gsum[s] * W * g * (2.0 * r / lam2);
    }
    // The projections are squared, so this has to wait until all angular points of the shell are
    // in.
    Lsp[0] = occ * lsum(na, lmax, alpha.proj);
    Lsp[1] = nb > 0 ? lsum(nb, lmax, beta.proj) : 0.0;
    // These quotients need r > 0, so the radial grid may not contain the nucleus itself.
    Uc += (Asp[0] + Asp[1]) / (r * r);
    Us += (Asp[0] - Asp[1]) / (r * r);
    Lc += (Lsp[0] + Lsp[1]) * W * g / (r * r * r);
    Ls += (Lsp[0] - Lsp[1]) * W * g / (r * r * r);
  }

  const double twopi = 2.0 * std::numbers::pi, fourpi = 4.0 * std::numbers::pi;
  // The U part is scaled by the charge zq, whereas the radius and grid size above follow the
  // atomic number ian.
  const double ZA = mol.zq[row];
  double Dc[4], Ds[4];
  for (int j = 0; j < 4; ++j) {
    Dc[j] = D[0][j] + D[1][j];
    Ds[j] = D[0][j] - D[1][j];
  }
  const double U = ZA * Uc, L = fourpi * Lc, Dt = Dc[0] + Dc[1] + Dc[2] + Dc[3];
  const double rhoc = (U + L + Dt) / twopi;
  Q[N + row] = rhoc;
  const char* part[4] = {" D1", " D2", " D3", " D4"};
  auto report = [&](const char* what, double u, const double* dd, double dsum, double l,
                    double total, const char* name) {
    say(iout, std::string(" U part ") + what + " integral is", u);
    for (int j = 0; j < 4; ++j) say(iout, std::string(part[j]) + " part " + what + " integral is", dd[j]);
    say(iout, std::string(" D part ") + what + " integral is", dsum);
    say(iout, std::string(" L part ") + what + " integral is", l);
    say(iout, std::string(" Total ") + name + " density is", total);
  };
  if (opt.iprint > 2) report("CHARGE", U, Dc, Dt, L, rhoc, "charge");
  if (open) {
    const double Usp = ZA * Us, Lsp2 = fourpi * Ls, Dsp = Ds[0] + Ds[1] + Ds[2] + Ds[3];
    const double sigc = (Usp + Lsp2 + Dsp) / twopi;
    S[N + row] = sigc;
    if (opt.iprint > 2) report("SPIN", Usp, Ds, Dsp, Lsp2, sigc, "spin");
  }
}

}  // namespace

void NucSPINU(int A, const NucMolecule& mol, const NucBasis& bas, const NucSymmetry& sym,
              const NucOptions& opt, const NucGrid& grid, const NucOrbSet& alpha,
              const NucOrbSet& beta, double* ylm, long long nfree, double* work, double* Q,
              double* S, NucOrbitals* src) {
  nucspin(true, A, mol, bas, sym, opt, grid, alpha, beta, ylm, nfree, work, Q, S, src,
          "NucSPINU");
}

void NucSPINC(int A, const NucMolecule& mol, const NucBasis& bas, const NucSymmetry& sym,
              const NucOptions& opt, const NucGrid& grid, const NucOrbSet& occ, double* ylm,
              long long nfree, double* work, double* Q, NucOrbitals* src) {
  // The empty beta set and the null S are never touched, because the body reads beta's arrays only
  // when nb > 0 and writes S only for an open shell.
  nucspin(false, A, mol, bas, sym, opt, grid, occ, NucOrbSet{}, ylm, nfree, work, Q, nullptr,
          src, "NucSPINC");
}

}  // namespace xal
