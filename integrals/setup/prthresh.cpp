/*
 * Scales the integral thresholds to the lowest overlap eigenvalue, so that a nearly dependent
 * basis gets tighter ones, and prints the result.
 */
#include "integrals/setup/prthresh.h"

#include <algorithm>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"

namespace xal {

void prthresh(double smin, double& thrini, double& thrfin, int iout) {
  thrfin = getrvalf(key::ithr);
  const double t = std::max(getrvalf(key::ith1), thrfin);
  thrini = t / smin <= 0.001 ? t : 0.001 * smin;
  int k = 0;
  // For thrfin 1e-10 and smin 5e-7 the ratio 2e-4 takes one step to 2e-5, so k = 1; thrini was set
  // from the unsharpened value and stays.
  while (thrfin / smin > 1.0e-4) {
    thrfin *= 0.1;
    ++k;
  }
  if (k > 0) {
    io::write_line(iout, "**WARNING** Near Linear Dependency in Basis");
    io::write_line(iout, "  Sharpening final integral threshold by " + fmt::I(k, 1) +
                             " orders of magnitude");
  }
  io::write_line(iout, " Integral thresholds are: Final=" + fmt::D(thrfin, 12, 4) +
                           " Initial=" + fmt::D(thrini, 12, 4));
}

}  // namespace xal
