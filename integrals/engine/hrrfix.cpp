// hrrbra's shapes (pp| to (gf| unrolled, columns at a stride.
#include "integrals/engine/blkpost.h"
#include "integrals/engine/hrrfix_k.h"
#include "integrals/engine/listclones.h"

namespace xal {

// Returns true once a kernel has run, and false with nothing written for a shape not in the
// switch, so callers must test the result.
XAL_LIST_FORMS(bool, hrrfix,
               (const double* X, std::ptrdiff_t xk, const double* ab, int nv, int lca, int lcb,
                double* W, std::ptrdiff_t wk, std::ptrdiff_t wi, int a0, int b0, int ncol,
                std::ptrdiff_t xs, std::ptrdiff_t ws),
               (X, xk, ab, nv, lca, lcb, W, wk, wi, a0, b0, ncol, xs, ws)) {
  // Filled by position, so the order must follow the fields of Args.
  const hrrfixk::Args g{X, xk, ab, nv, W, wk, wi, a0, b0, ncol, xs, ws};
  // The key joins both counts as decimal digits: lca 4 and lcb 2 give 42.
  switch (10 * lca + lcb) {
    case 22: return hrrfixk::hrrfix<2, 2>(g), true;
    case 32: return hrrfixk::hrrfix<3, 2>(g), true;
    case 42: return hrrfixk::hrrfix<4, 2>(g), true;
    case 33: return hrrfixk::hrrfix<3, 3>(g), true;
    case 43: return hrrfixk::hrrfix<4, 3>(g), true;
    case 44: return hrrfixk::hrrfix<4, 4>(g), true;
    case 52: return hrrfixk::hrrfix<5, 2>(g), true;
    case 53: return hrrfixk::hrrfix<5, 3>(g), true;
    case 54: return hrrfixk::hrrfix<5, 4>(g), true;
    // Calls the version compiled in its own file.
    case 55: return hrrfixk::hrrfix_gg(g), true;
    default: return false;
  }
}

}  // namespace xal
