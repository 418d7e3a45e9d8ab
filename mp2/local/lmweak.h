// The weak pairs: their domains pruned of near dependencies and their
// exchange matrices estimated by a multipole expansion about the orbital
// centroids (dipole-dipole 1/R^3 and dipole-quadrupole 1/R^4 terms).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "mp2/local/lmpfiles.h"
#include "mp2/local/newtransloc.h"

namespace xal {

// lmremdep on every weak domain (label -k, threshold thr) over ovl.
void lmdomprunel(int nbas, int ncorr, int prin, std::span<std::int16_t> lists, std::span<std::int16_t> sizes,
                 const double* ovl, double thr, int& count, double& secs);

// The moments of one orbital with the projected functions of a domain.
struct LmpMoments {
  const double* mu[3];  // <a|x_d|i>, ncf x ncorr each
  const double* q[6];   // <a|x_d x_e|i>: xx, xy, xz, yy, yz, zz
  int ncf = 0;
};

// K (ni x nj, leading dimension ni) of the pair (i, j) (1-based) over the
// domain lists li and lj: n the unit vector from c_i to c_j, r3 = 1/R^3,
// r4 = 1/R^4.
void lmmultk(std::span<double> K, const LmpMoments& m, int i, int j, std::span<const std::int16_t> li,
             std::span<const std::int16_t> lj, int ni, int nj, double r3, double r4, const std::array<double, 3>& n,
             const std::array<double, 3>& ci, const std::array<double, 3>& cj);

// The six second-moment matrices (packed): xx, xy, xz, yy, yz, zz.
std::array<std::vector<double>, 6> lmsecmom();

// Every symmetry-unique weak pair's estimate appended to the ".kij" files
// (one record of ni x nj reals, charged ni nj words), then the distance
// statistics. proj: the projector (ncf x ncf).
void lmweakk(const LmpSetup& L, std::span<const std::int16_t> lists, std::span<const std::int16_t> sizes,
             const double* proj, LmpSeqFiles& files);

}  // namespace xal
