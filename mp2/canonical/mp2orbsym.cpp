/*
 * Finds, for each orbital in a range and each symmetry operation, the orbital it turns into, by
 * building the transformed coefficients and comparing overlaps. A range that is not closed under
 * the operations stops the run.
 */
#include "mp2/canonical/mp2orbsym.h"

#include <cblas.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

void OrbSymPair(int nsym, int ncf, const double* C, const int* funimg, int first, int last, int iprint,
                std::span<int> table, int iout) {
  if (nsym == 0 || first > last) return;
  std::vector<double> v(static_cast<std::size_t>(ncf));
  const auto col = [C, ncf](int k) { return C + std::size_t(ncf) * std::size_t(k - 1); };
  bool bad = false;
  int jlast = first;
  for (int iorb = first; iorb <= last; ++iorb) {
    const double* ci = col(iorb);
    const double s0 = cblas_ddot(ncf, ci, 1, ci, 1);
    for (int ns = 1; ns <= nsym; ++ns) {
      int& entry = table[std::size_t(ns - 1) + std::size_t(nsym) * std::size_t(iorb - first)];
      entry = 0;
      for (int k = 1; k <= ncf; ++k) {
        const int m = funimg[(ns - 1) + 7 * (k - 1)];
        // The coefficient of k moves to function |m|, with its sign turned when m is negative.
        // funimg must hold no zero here.
        v[std::size_t(std::abs(m) - 1)] = m > 0 ? ci[k - 1] : -ci[k - 1];
      }
      for (int jorb = first; jorb <= last; ++jorb) {
        jlast = jorb;
        const double s = cblas_ddot(ncf, v.data(), 1, col(jorb), 1);
        // An overlap of s0 means the same orbital and -s0 its negative; a mixture, say 0.5 s0 with
        // each of two orbitals, matches neither and leaves 0.
        if (std::fabs(s - s0) < 2.0e-8) {
          entry = jorb;
          break;
        }
        if (std::fabs(s + s0) < 2.0e-8) {
          entry = -jorb;
          break;
        }
      }
      if (iprint >= 4) io::write_line(iout, " ns,iorb,iorbpair(ns,iorb)" + fmt::ld({ns, iorb, entry}));
      if (entry == 0) bad = true;
    }
  }
  if (bad) fatalerr(1, "OrbSymPair", "Orbitals do not conform to symmetry", last + 1, jlast);
}

}  // namespace xal
