// The low classes in one pass per four quartets: the vertical recursion of
// the built side and the electron transfer of a "fock" list, unrolled at
// build time for each class shape, every value kept in registers or on the
// stack between its steps. Each value has the operations and order of
// recvrr2 and trfbk2k / trfkb2k (route 2; recvrr1 and trfbk1k / trfkb1k on
// route 1, whose exponent factors are per quartet) (no FMA), so
// recef gets the same bits in the same entries: order 0 of the built
// side's functions of the class (the transferred side's s function) and
// every transferred entry the class keeps.
#pragma once
#include <cstddef>

namespace xal {

struct FuseIn {
  const double* G;     // recm: G_m of each quartet at G + n m, m = 0..L-1
  const double* X;     // (n, 3) the built side's recursion factors
  const double* Y;     // (n, 3)
  // Route 2 one value each, route 1 one per quartet (n apart):
  const double* c;     // k/(2 zeta) of the built side, k = 1..L-1
  const double* r;     // rho/zeta of the built side
  const double* C;     // (n, 3) transfer coefficients
  const double* R;     // transfer ratio
  const double* kap;   // kappa(3, functions); route 1 (n, 3, functions), only the
                       // columns of x^k along x read
  double* recef;       // (n, NIJ, NKL)
  std::ptrdiff_t n;    // quartets, at least 4
};

// The kernel of route r1 or 2 and the shape: L Boys orders, S the transferred side's top
// level (1: no transfer), MB and MT the built and transferred sides'
// lowest needed group + 1 (MIJ, MKL for a bra-built list), kb the ket
// built (transfer ket to bra). Null when the shape has no kernel or the
// avx2 form is off (cpufeat.h: the generic path is the plain form).
using FuseKernel = void (*)(const FuseIn&);
FuseKernel twel_fused(bool r1, bool kb, int L, int S, int MB, int MT);

}  // namespace xal
