// The Coulomb potential of a density on the plane-wave grid: a convolution
// with 1/r truncated at PLDmax, by FFTs on the padded box.
//
// The density region (npwx x npwy x npwz points, z fastest, x slowest) sits
// in the padded box (npwxe x npwye x npwze) at offsets o = (N - n) div 2
// per axis. The kernel is 4 pi (1 - cos kR)/k^2, and 2 pi R^2 at k = 0; with
// the set-up's padding the periodic convolution equals the free one. The
// result is Nx Ny Nz times the potential at the grid points (the potential
// being the sum over the density's points of density x voxel volume x
// truncated 1/r); the caller scales by 1/(Nx Ny Nz).
#pragma once
#include <span>

#include "ftc/fft.h"
#include "ftc/ftcgrid.h"

namespace xal {

// The work of one call: rhoext (npwz npwy npwxe reals, zero outside its
// data planes on entry), cplane (2 npwze npwye reals), the three FFT work
// arrays (set up by the call) and the squared wave numbers along y and z.
struct CoulombWork {
  std::span<double> rhoext, cplane, ak2y, ak2z;
  FftWork wsavx, wsavy, wsavz;
};

// Takes the work from the pool as a caller does around one call: rhoext
// (cleared), wsavx, wsavy, wsavz, ak2y, ak2z, cplane.
CoulombWork coulomb_work(const FtcGrid& g);
// The pool words one potential takes at its peak: the requests of
// coulomb_work and the largest transform scratch of coulomb_on_grid.
PoolWord coulomb_words(const FtcGrid& g);

// rhogrid (npwz npwy npwx): density in, scaled potential out. Reads npwx ..
// npwze, PLDmax and Lxe, Lye, Lze of g. Internal errors (fatal, error 2):
// an odd npwxe, a padded length below the region's, arrays shorter than
// the sizes above.
void coulomb_on_grid(const FtcGrid& g, std::span<double> rhogrid, CoulombWork& w);

}  // namespace xal
