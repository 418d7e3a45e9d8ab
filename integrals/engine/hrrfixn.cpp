// hrrbra's shapes (pp| to (gf| unrolled, short columns.
#include "integrals/engine/blkpost.h"
#include "integrals/engine/hrrfix_k.h"
#include "integrals/engine/listclones.h"

namespace xal {

// Runs the horizontal recurrence of one shape by picking a kernel compiled for it. The arguments
// are packed into one Cols, and 10 * lca + lcb is the key, so lca = 4 with lcb = 3 selects case
// 43. A false return tells the caller that the shape has no kernel here.
XAL_LIST_FORMS(bool, hrrfix_cols,
               (const double* X, std::ptrdiff_t xk, const std::ptrdiff_t* xo, const double* ab,
                int nv, int lca, int lcb, double* W, std::ptrdiff_t wk, std::ptrdiff_t wi,
                const std::ptrdiff_t* wo, int a0, int b0, int ncol),
               (X, xk, xo, ab, nv, lca, lcb, W, wk, wi, wo, a0, b0, ncol)) {
  const hrrfixk::Cols g{X, xk, xo, ab, nv, W, wk, wi, wo, a0, b0, ncol};
  // Shapes that hrrone_cols lacks, such as 44 or 53, come back false and fall through to the
  // switch.
  if (nv == 1 && ncol >= 4 && hrrfixk::hrrone_cols(g, 10 * lca + lcb)) return true;
  switch (10 * lca + lcb) {
    case 22: return hrrfixk::hrrcols<2, 2>(g), true;
    case 32: return hrrfixk::hrrcols<3, 2>(g), true;
    case 42: return hrrfixk::hrrcols<4, 2>(g), true;
    case 33: return hrrfixk::hrrcols<3, 3>(g), true;
    case 43: return hrrfixk::hrrcols<4, 3>(g), true;
    case 44: return hrrfixk::hrrcols<4, 4>(g), true;
    case 52: return hrrfixk::hrrcols<5, 2>(g), true;
    case 53: return hrrfixk::hrrcols<5, 3>(g), true;
    case 54: return hrrfixk::hrrcols<5, 4>(g), true;
    case 55: return hrrfixk::hrrfixn_gg(g), true;
    default: return false;
  }
}

}  // namespace xal
