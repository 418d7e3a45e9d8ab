#include "basis/pspdata.h"

#include "framework/fatal.h"
#include "framework/pool.h"

namespace xal {

void get_psp_centre(const double* table, int maxlpsp, int npsp, int n, int& centre) {
  if (n < 1 || n > npsp) fatalerr(1, "get_psp_centre", "n is out of range", n, npsp);
  igetat(table, (n - 1) * (maxlpsp + 6) + 3, centre);
}

}  // namespace xal
