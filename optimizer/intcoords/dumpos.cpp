// Positions of dummy atoms from their definitions.
#include <cmath>
#include <cstddef>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "optimizer/intcoords/consrep.h"

namespace xal {

// Places dummy atoms from the real atoms that define them. DumPOS goes through the definitions in
// order and writes each position into xc behind the real atoms; for a type 2 atom it then asks
// TorFLIP whether a +-90 degree dihedral constraint wants the opposite side of the plane.
void TorFLIP(int natoms, const conrec& con, int idx, const double* xc, bool& flip) {
  (void)natoms;
  flip = false;
  constexpr double kDeg = 57.29577951308232;
  for (int t = 1; t <= con.ncon(); ++t) {
    if (con.type(t) != kTorsion || (con.atom(t, 1) != idx && con.atom(t, 4) != idx)) continue;
    const double target = con.rcon[std::size_t(t - 1)] * kDeg;
    if (std::abs(std::abs(target) - 90.0) > 1.0e-5) continue;
    double tau = 0.0;
    dihedr(0, con.atom(t, 1), con.atom(t, 2), con.atom(t, 3), con.atom(t, 4), xc, tau, false,
           nullptr);
    // With a target of -90, a present value of 80 differs by 170 and asks for the flip; -80
    // differs by 10 and does not.
    if (std::abs(tau * kDeg - target) > 90.0) flip = true;
  }
}

void DumPOS(int ncyc, int natoms, int ndum, double* xc, int mxd, std::span<const int> idum,
            const conrec& con) {
  auto D = [&](int i, int k) { return idum[std::size_t(k - 1) * ndum + std::size_t(i - 1)]; };
  auto X = [&](int a) { return xc + 3 * std::size_t(a - 1); };
  for (int i = 1; i <= ndum; ++i) {
    double* p = X(natoms + i);
    const int type = D(i, 1);
    if (type == 1) {
      double s[3] = {0, 0, 0};
      int n = 0;
      // The bound on k is tested first, so a full list without a closing 0 is not read past its
      // end.
      for (int k = 2; k <= mxd && D(i, k) != 0; ++k, ++n)
        for (int c = 0; c < 3; ++c) s[c] += X(D(i, k))[c];
      if (n > 0)
        for (int c = 0; c < 3; ++c) p[c] = s[c] / n;
      continue;
    }
    if (ncyc != 1 || (type != 2 && type != 3)) continue;
    const double *a = X(D(i, 2)), *c = X(D(i, 3)), *b = X(D(i, 4));
    if (type == 2) {
      double ca[3], bc[3], n[3];
      for (int m = 0; m < 3; ++m) {
        ca[m] = c[m] - a[m];
        bc[m] = b[m] - c[m];
      }
      vcrossn(ca, bc, n);
      for (int m = 0; m < 3; ++m) p[m] = c[m] + n[m];
      bool flip = false;
      // TorFLIP measures the dihedral from xc, so the trial position must already be stored in p.
      TorFLIP(natoms, con, natoms + i, xc, flip);
      if (flip)
        for (int m = 0; m < 3; ++m) p[m] = c[m] - n[m];
      continue;
    }
    // The bisector: unit vectors C->A and C->B, their unit sum.
    double u[3], v[3], w[3], ru = 0.0, rv = 0.0, rw = 0.0;
    vdifnrm(u, ru, a, c);
    vdifnrm(v, rv, b, c);
    const double zero[3] = {0, 0, 0};
    double s[3];
    for (int m = 0; m < 3; ++m) s[m] = u[m] + v[m];
    // Subtracting zero just normalises the sum; for a straight A-C-B the unit vectors cancel and
    // rw drops to 0.
    vdifnrm(w, rw, s, zero);
    if (ru * ru <= 1e-8 || rv * rv <= 1e-8 || rw * rw <= 1e-8)
      fatalerr(1, "OPTIMIZE module",
               "Dummy Atom " + fmt::I(natoms + i, 4) +
                   " Undefined: A or B on C, or A-C-B Straight",
               natoms + i);
    for (int m = 0; m < 3; ++m) p[m] = c[m] + w[m];
  }
}

}  // namespace xal
