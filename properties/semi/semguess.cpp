/*
 * Counts heavy and ghost atoms, squeezes ghosts out of parallel atom arrays, and checks elements
 * against a method while reducing all-electron counts to valence counts. The routines share no
 * state beyond the charge limit; results go back through reference arguments.
 */
#include "properties/semi/semguess.h"

#include "properties/semi/semparm.h"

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

// The write index k never passes the read index i, so a kept atom is copied down over a slot
// already read and the order is preserved. Charges 1, 0, 8 give n = 2 with the third atom in slot
// 1.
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

namespace {

// Whether a method's parameters cover element z.
bool semaccepts(std::string_view method, int z) {
  auto in = [z](int lo, int hi) { return z >= lo && z <= hi; };
  if (method.substr(0, 3) == "pm3")
    return z == 1 || in(3, 9) || in(11, 17) || z == 19 || z == 20 || in(30, 35) || z == 37 ||
           z == 38 || in(48, 53);
  if (method.substr(0, 5) == "mindo") return z == 1 || in(5, 9) || in(14, 17);
  if (z == 3) return method.substr(0, 3) != "am1";
  return z == 1 || in(4, 9) || in(13, 17) || z == 30 || z == 32 || z == 35 || z == 50 || z == 53;
}

}  // namespace

void semchkel(std::string_view method, int n, const int* iz, int& nalpha, int& nbeta,
              int& status) {
  // Taken before the loop, which drives a zero nbeta negative.
  const bool closed = nbeta == 0;
  const SemParSet& par = semstored(SemMethod::am1);  // core charges are those of every set
  for (int a = 0; a < n; ++a) {
    const int z = iz[a];
    if (!semaccepts(method, z)) {
      status = -1;
      return;
    }
    // An atom with z 8 and core charge 6 removes one pair, lowering both counts by 1.
    const int pairs = (z - int(par.elem(z).core)) / 2;
    nalpha -= pairs;
    nbeta -= pairs;
  }
  if (closed) nbeta = 0;
  status = 0;
}

}  // namespace xal
