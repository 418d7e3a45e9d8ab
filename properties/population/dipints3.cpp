/*
 * Fills three consecutive packed triangles with the x, y and z dipole integrals, one slvinton call
 * per direction, then duplicates the whole block with a single copy and prints the time taken.
 */
#include "properties/population/dipints3.h"

#include <cblas.h>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/onel/inton.h"

namespace xal {

void dipints3(int, double*, const int* inx, int& n, int, double* H, double* copy) {
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  const int ncf = getivalf(key::ncf), na = getivalf(key::na), ncs = getivalf(key::ncs);
  // Size of one packed triangle: ncf = 4 gives 10 words, so H and copy each need room for 30. n
  // has to be set before the loop, because the offsets of the three matrices are computed from it.
  const int ntri = ncf * (ncf + 1) / 2;
  n = ntri;
  for (int c = 1; c <= 3; ++c) {
    IntonArgs a{.kind = 3,
                .n = na,
                .result = H + std::size_t(c - 1) * n,
                .inx = inx,
                .dir1 = c,
                .dir2 = 0,
                .basis = pool_doubles(getivalf(key::ibas), 13 * PoolWord(getivalf(key::nsh))).data(),
                .nuclei = pool_doubles(getivalf(key::inuc), 5 * PoolWord(na)).data(),
                .ncs = ncs};
    slvinton(a);
  }
  cblas_dcopy(3 * ntri, H, 1, copy, 1);
  const int iout = getivalf(key::iout);
  io::write_line(iout, "Master CPU time for 1e part of polariz  =" + fmt::F((cpusecs() - cpu0) / 60.0, 8, 2) +
                           " Elapsed = " + fmt::F((wallsecs() - wall0) / 60.0, 8, 2) + " min");
  io::flush(iout);
}

}  // namespace xal
