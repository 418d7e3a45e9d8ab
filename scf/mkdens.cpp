#include "scf/mkdens.h"

#include <algorithm>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"

namespace xal {

void mkdens(std::string_view coef, std::string_view dens, int nocc, bool closed) {
  if (nocc == 0) {
    matzero(dens);
    return;
  }
  int idx = 0;
  matindx("occu", idx);
  const bool own = idx == 0;
  if (own) matsub("occu", coef, 1, nocc);
  matmmul2("occu", "occu", dens, 'n', 't', 'n');
  if (closed) matscal(dens, 2.0);
  if (own) matrem("occu");
}

void diagadd(std::string_view name, int n, double value) {
  for (int i = 1; i <= n; ++i) {
    double x = 0.0;
    matgetel(name, i, i, x);
    matputel(name, i, i, x + value);
  }
}

void prthresh(double smin, double& thrini, double& thrfin, int iout) {
  thrfin = getrvalf(key::ithr);
  const double t = std::max(getrvalf(key::ith1), thrfin);
  thrini = t / smin <= 0.001 ? t : 0.001 * smin;
  int k = 0;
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
