/*
 * Forms densities and shifts diagonals of matrices held by name in the store.
 */
#include "scf/mkdens.h"

#include "jobfiles/matstore.h"

namespace xal {

void mkdens(std::string_view coef, std::string_view dens, int nocc, bool closed) {
  if (nocc == 0) {
    matzero(dens);
    return;
  }
  int idx = 0;
  matindx("occu", idx);
  // An "occu" already defined is used as it is, whatever coef names, and stays defined.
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

}  // namespace xal
