/*
 * Subtracts from each force component the trace of an atom's first-order matrix with the
 * contraction matrix, one atom record at a time.
 */
#include "mp2/gradient/fxtrace.h"

#include <cblas.h>

#include "framework/slv_targets.h"
#include "jobfiles/matstore.h"

namespace xal {

void fxtrace(int natoms, std::span<double> force, int unit, int ntri, std::string_view contract, int ncf) {
  matdef("fxq", 'q', ncf, ncf);
  const std::span<const double> fxq = matview("fxq"), m = matview(contract);
  const int n2 = ncf * ncf;
  const char* dirs[3] = {"fxsx", "fxsy", "fxsz"};
  for (int atom = 1; atom <= natoms; ++atom) {
    rddirec(unit, atom, 3 * ntri, matview("fxsx").data());
    for (int d = 0; d < 3; ++d) {
      // Copying to square form lets the plain dot product count both (mu, nu) and (nu, mu).
      matcopy(dirs[d], "fxq");
      force[std::size_t(3 * (atom - 1) + d)] -= cblas_ddot(n2, fxq.data(), 1, m.data(), 1);
    }
  }
  matrem("fxq");
}

}  // namespace xal
