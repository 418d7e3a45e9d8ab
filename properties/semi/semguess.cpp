#include "properties/semi/semguess.h"

namespace xal {

namespace {
constexpr double kGhostCharge = 0.99;
}

void semnheavy(int n, const int* iz, int& nheavy) {
  nheavy = 0;
  for (int i = 0; i < n; ++i)
    if (iz[i] > 2) ++nheavy;
}

void semghost(int n, const int* iz, const double* charges, int& nghost_heavy, int& nghost_light) {
  nghost_heavy = nghost_light = 0;
  for (int i = 0; i < n; ++i)
    if (charges[i] < kGhostCharge) ++(iz[i] > 2 ? nghost_heavy : nghost_light);
}

void semrmdum(int& n, std::span<std::string> labels, int* iz, double* charges, double* xyz) {
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (!(charges[i] > kGhostCharge)) continue;
    if (k != i) {
      labels[std::size_t(k)] = labels[std::size_t(i)];
      iz[k] = iz[i];
      charges[k] = charges[i];
      for (int m = 0; m < 3; ++m) xyz[3 * k + m] = xyz[3 * i + m];
    }
    ++k;
  }
  n = k;
}

void semchkel(std::string_view, int, const int*, int&, int&, int& status) { status = -1; }

}  // namespace xal
