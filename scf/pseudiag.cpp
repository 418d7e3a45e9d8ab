// Pseudo-diagonalisation by occupied-virtual rotations.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/pool.h"
#include "jobfiles/matstore.h"
#include "scf/diagfock.h"

namespace xal {

namespace {

// F_ia in FOV (nocc x nvirt) of the current orbitals.
void fov_block(std::string_view F) {
  matmmul2("occu", F, "temp", 't', 'n', 'n');
  matmmul2("temp", "virt", "FOV", 'n', 'n', 'n');
}

// FOV(i, a) := theta_ia; returns max |theta| after the cap.
double pdangles(double* fov, const double* eps, int nocc, int nvirt, double sigma) {
  double tmax = 0.0;
  for (int a = 0; a < nvirt; ++a) {
    for (int i = 0; i < nocc; ++i) {
      double& f = fov[i + std::size_t(a) * nocc];
      const double d = eps[nocc + a] + sigma - eps[i];
      f = std::abs(d) <= 1.0e-4 ? std::abs(f) : f / d;
      tmax = std::max(tmax, std::abs(f));
    }
  }
  // The angles are used as sines: keep the largest well below 1.
  if (tmax > kPseudiagMaxSine) {
    const double scale = kPseudiagMaxSine / tmax;
    cblas_dscal(nocc * nvirt, scale, fov, 1);
    tmax = kPseudiagMaxSine;
  }
  return tmax;
}

void pdrotate(const double* fov, double* c, int n, int nocc, int nvirt, double t) {
  for (int i = 0; i < nocc; ++i) {
    double* phi_i = c + std::size_t(i) * n;
    for (int a = 0; a < nvirt; ++a) {
      const double th = fov[i + std::size_t(a) * nocc];
      if (std::abs(th) <= t) continue;
      double* phi_a = c + std::size_t(nocc + a) * n;
      // phi_i := c phi_i - th phi_a, phi_a := c phi_a + th phi_i
      cblas_drot(n, phi_i, 1, phi_a, 1, std::sqrt(1.0 - th * th), -th);
    }
  }
}

}  // namespace

void pseudiag(std::string_view F, std::string_view C, std::string_view eps, int nocc, int n,
              double factor, double sigma) {
  const int nvirt = n - nocc;
  if (nocc < 1 || nvirt < 1) return;
  matsub("occu", C, 1, nocc);
  matsub("virt", C, nocc + 1, n);
  matdef("FOV", 'r', nocc, nvirt);
  matdef("temp", 'r', nocc, n);
  double* fov = matview("FOV").data();
  double* c = matview(C).data();
  const double* e = matview(eps).data();
  const int passes = std::abs(sigma) < 0.001 ? 2 : 1;
  fov_block(F);
  for (int pass = 1; pass <= passes; ++pass) {
    const double tmax = pdangles(fov, e, nocc, nvirt, sigma);
    pdrotate(fov, c, n, nocc, nvirt, factor * tmax);
    if (pass == 1) fov_block(F);
  }
  matrem("temp");
  matrem("FOV");
  matrem("virt");
  matrem("occu");
}

}  // namespace xal
