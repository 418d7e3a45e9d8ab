// Electric field gradients at the nuclei by quadrature of the density.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/atgrid.h"
#include "dft/becke.h"
#include "dft/lebedev.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "properties/population/nucorb.h"
#include "properties/population/nucprop.h"

namespace xal {

namespace {
// Adds f (3 d d - d^2 1), off-diagonals f d_i d_j, to the packed T.
void add_efg(double* T, const double* d, double d2, double f) {
  // f must already hold the charge or weight over d^5. The diagonal sums to zero: d = (0, 0, 2)
  // with f = 1/32 gives -0.125, -0.125 and 0.25.
  T[0] += f * (3 * d[0] * d[0] - d2);
  T[1] += f * d[0] * d[1];
  T[2] += f * (3 * d[1] * d[1] - d2);
  T[3] += f * d[0] * d[2];
  T[4] += f * d[1] * d[2];
  T[5] += f * (3 * d[2] * d[2] - d2);
}
}  // namespace

long long nucefg_work(int natoms, int nbf, int na) {
  // One work array serves two uses in turn, scratch for the Becke weight and then basis values
  // plus orbitals, so the larger need counts. 10 atoms, 100 functions and na = 20 need 221 words.
  return std::max(2LL * nbf + na + 1, 3LL * natoms);
}

void EFGNuc(int A, int natoms, const double* xyz, const double* zq, double* T) {
  std::fill(T, T + 6, 0.0);
  const double* X = xyz + 3 * (A - 1);
  for (int i = 1; i <= natoms; ++i) {
    if (i == A) continue;
    const double* Y = xyz + 3 * (i - 1);
    const double d[3] = {X[0] - Y[0], X[1] - Y[1], X[2] - Y[2]};
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (d2 == 0.0) continue;  // a centre on top of A has no direction
    add_efg(T, d, d2, zq[i - 1] / (d2 * d2 * std::sqrt(d2)));
  }
}

// Contributions are added to efg and it is not cleared here, so a sum over several atoms A has to
// start from zeroed records.
void NucEFGC(int A, const NucMolecule& mol, const NucBasis& bas, int nlist, const int* list,
             const NucOptions& opt, int mapping, const NucGrid& grid, int shell, int na,
             const double* Ca, int nb, const double* Cb, long long nfree, double* work,
             double* efg, NucOrbitals* src) {
  const int N = mol.natoms;
  const double X[3] = {mol.xyz[3 * (A - 1)], mol.xyz[3 * (A - 1) + 1], mol.xyz[3 * (A - 1) + 2]};
  const double t = opt.thresh;
  // With the default threshold of 1e-12, cut is about 27.6 and thr is 1e-7.
  const double cut = -std::log(t), thr = 0.1 * std::sqrt(t);
  memneed(nfree, nucefg_work(N, bas.nbf, na), 7, "NucEFGC");
  const int iout = getivalf(key::iout);
  const bool closed = (shell & 1) != 0;
  const int nbeta = closed ? 0 : nb;
  // Starts inside the gradient area that NucBasisOrbitals sets up at work + nbf, so this layout is
  // valid only while points are prepared for values alone. Both spins use the same psi, one after
  // the other.
  double* psi = work + 2 * std::ptrdiff_t(bas.nbf);
  NucBasisOrbitals prod(mol, bas, cut, thr, Ca, na, closed ? nullptr : Cb, nbeta, work);
  NucOrbitals& orb = src ? *src : prod;

  const int z = mol.ian[A - 1];
  const int n = nuc_nrad(opt.nrad, opt.fact, z);
  double R = GetAtRad(z);
  const double rcut = 20.0 * R;
  if (R > 0.0) {
    double rad = R;
    RadGrid(n, mapping, z, rad, grid.rr, grid.wr);
  }
  double r1 = 0, r2 = 0, r3 = 0;
  int o = 0;
  if (opt.nang == 0) AngZones(z, R, opt.fact, r1, r2, r3, o);
  if (opt.iprint > 2) {
    io::write_line(iout, fmt::ld({" Radial Grid for atom: ", A}));
    io::write_line(iout, fmt::ld({" Number of radial grid points: ", n}));
    if (opt.iprint > 3 && R > 0.0)
      for (int k = 0; k < n; ++k) io::write_line(iout, fmt::ld({k + 1, grid.rr[k], grid.wr[k]}));
  }

  std::vector<int> blist(std::size_t(std::max(N, 1)));
  // An atom of radius 0 (atomic number 0) has no grid of its own.
  for (int k = 0; R > 0.0 && k < n; ++k) {
    const double r = grid.rr[k], W = grid.wr[k];
    // Leaves the loop instead of skipping the point, which relies on radii in ascending order.
    if (r > rcut) break;
    int level = opt.nang;
    // The level rises over three zones and falls back beyond r3: o = 1 gives 3, 5, 7 and then 5.
    // The clamp keeps the index into kLebStart valid.
    if (level == 0) level = r < r1 ? o + 2 : r < r2 ? o + 4 : r <= r3 ? o + 6 : o + 4;
    level = std::clamp(level, 1, 7);
    for (int d = kLebStart[level - 1]; d < kLebStart[level]; ++d) {
      const double* u = grid.xleb + 3 * d;
      const double p[3] = {X[0] + r * u[0], X[1] + r * u[1], X[2] + r * u[2]};
      // The weight must be computed before at_point: it uses the start of work as scratch, where
      // the basis values are stored next.
      const double wp = grid.wleb[d] * BeckeWt(A, p[0], p[1], p[2], N, mol.xyz, grid.rdist,
                                              grid.aij, work, work + N, blist.data());
      orb.at_point(p, NucOrbitals::Need::Values);
      double rho = na > 0 ? orb.values(0, psi) : 0.0;
      if (closed) rho *= 2.0;
      else if (nbeta > 0) rho += orb.values(1, psi);
      if (rho < t) continue;
      const double q = wp * W * rho;
      for (int j = 0; j < nlist; ++j) {
        const int B = list[j];
        const double* Y = mol.xyz + 3 * (B - 1);
        const double dv[3] = {p[0] - Y[0], p[1] - Y[1], p[2] - Y[2]};
        const double d2 = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
        // Records are 9 words apart although only the first 6 are written.
        add_efg(efg + 9 * std::ptrdiff_t(B - 1), dv, d2, q / (d2 * d2 * std::sqrt(d2)));
      }
    }
  }
  double Tn[6];
  // The nuclear term is applied once per call, even when A has no grid or is not in list.
  EFGNuc(A, N, mol.xyz, mol.zq, Tn);
  double* TA = efg + 9 * std::ptrdiff_t(A - 1);
  for (int c = 0; c < 6; ++c) TA[c] -= Tn[c];
}

}  // namespace xal
