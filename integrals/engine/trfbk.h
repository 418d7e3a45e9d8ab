// Electron-transfer recursion of the quartet-class engine: moves angular
// momentum from the side that the vertical recursion built to the other
// electron, one level (function group) at a time, for a list of n quartets.
//
// Quartet (e0|f0): e on the bra's recursion centre R_bra, f on the ket's
// R_ket, s functions on the other centres S_bra, S_ket; zeta and eta the
// bra and ket exponent sums. For one direction u:
//   [e0|(f+1_u)0] = C_u [e0|f0] + e_u/(2 eta) [(e-1_u)0|f0]
//                 + f_u/(2 eta) [e0|(f-1_u)0] - (zeta/eta) [(e+1_u)0|f0],
//   C_u = -(sigma_bra (R_bra - S_bra)_u + sigma_ket (R_ket - S_ket)_u)/eta,
// sigma the exponents on S_bra and S_ket; the ket-to-bra direction uses it
// solved for [(e+1_u)0|f0] (factor eta/zeta).
//
// Arrays (1-based function numbers of integrals/engine/datlog.h, quartet index
// fastest, column-major):
//   recef(n, NIJ, NKL)  result [e0|f0]
//   recsum(n, tsize)    level buffers; level 1 (written by the caller) holds
//                       the built side's order-0 functions 1..c3(L) of the
//                       other side's s function
//   C(n, 3)             C_u per quartet
//   R                   transfer ratio: zeta/eta bra to ket, eta/zeta ket
//                       to bra; route 1 one per quartet (n), route 2 one value
//   kappa               g_u/(2 eta) for function g: route 1 (n, 3, functions),
//                       route 2 (3, functions)
// The class limits (LIJ, LKL, LT, MIJ, MKL) come from the block state's
// qrtclass as the block routine set them, the task word from its taskwd.
// The drivers keep the current level in the state's trflev, which the
// kernels read.
#pragma once
#include <cstddef>
#include <string_view>

#include "integrals/engine/ddvec.h"

namespace xal {

struct BlockState;

// Boys orders the engine needs for the class: LT, lowered by 1 for "shif"
// and "forc" and by 2 for "hess".
int twel_order_count(std::string_view word, int LT);

// Drivers: bra to ket (cases with the bra built; nothing when LKL < 2) and
// ket to bra (nothing when LIJ < 2), route 2 and route 1. With inef:
// level 1 holds only the functions above NIJ (NKL), the others are read
// from recef (see TrfLevelT).
void trfbk2(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef = false);
void trfbk1(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef = false);
void trfkb2(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef = false);
void trfkb1(BlockState& st, double* recef, int NIJ, int NKL, int n, double* recsum, int tsize,
            const double* C, const double* R, const double* kappa, bool inef = false);

// One level K = trflev of a transfer: the buffers of levels K-2 (s2;
// not read for K = 2), K-1 (s1) and K (out), each with one row of len values
// per transferred-side function (n values per entry), and the built-side
// group range lmin-1 .. lmax-1.
// With inef (the double road), the entries the class keeps live in recef
// itself, read and written there by the kernels without a copy: level 1's
// built-side functions 1..NIJ of the bra (NKL of the ket) as the recursion
// copied them, and each later level's entries where its copy would go.
template <class V>
struct TrfLevelT {
  int n;
  const V* s2;
  int len2;
  const V* s1;
  int len1;
  V* out;
  int len;
  int lmin, lmax;
  bool inef = false;
};
using TrfLevel = TrfLevelT<double>;

// Kernels of one level; they also copy the level's results into recef once
// the level reaches the class's lowest needed group.
void trfbk2k(const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
             const double* kappa, double* recef, int NIJ, int NKL);
void trfbk1k(const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
             const double* kappa, double* recef, int NIJ, int NKL);
void trfkb2k(const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
             const double* kappa, double* recef, int NIJ, int NKL);
void trfkb1k(const BlockState& st, const TrfLevel& lv, const double* C, const double* R,
             const double* kappa, double* recef, int NIJ, int NKL);

// The transfer of either direction in long double: level buffers (the
// caller's recsum, laid out as above), C, R and kappa in route 1's
// per-quartet layout whatever the route; results rounded into a double
// recef or kept in a long double one.
void trfext(BlockState& st, bool ket_to_bra, double* recef, int NIJ, int NKL, int n,
            long double* recsum, int tsize, const long double* C, const long double* R,
            const long double* kappa);
void trfext(BlockState& st, bool ket_to_bra, long double* recef, int NIJ, int NKL, int n,
            long double* recsum, int tsize, const long double* C, const long double* R,
            const long double* kappa);
// The same for one quartet (n = 1) from the built side's recursion columns
// as split halves (order 0 of function g: hi at recm[lt (g - 1)], hi - value
// rlo further on): the level buffers in
// buf(tsize, 2) hold each value's double high and low halves; kappa as kn,
// k/(2 eta) for k = 0..LT as pairs (hi, hi - kappa) of doubles; results
// rounded into a double recef or split into a double-double one (dd_split).
void trfext1(BlockState& st, bool ket_to_bra, double* recef, int NIJ, int NKL,
             const double* recm, std::ptrdiff_t rlo, int lt, double* buf, int tsize,
             const long double* C, const long double* R, const double* kn);
// The double-double form runs its levels in double-double (dd_trf_kernel:
// the form that runs, or kern), but the top ndouble levels in double
// (dd_trf_kernel_double).
void trfext1(BlockState& st, bool ket_to_bra, DDv recef, int NIJ, int NKL,
             const double* recm, std::ptrdiff_t rlo, int lt, double* buf, int tsize,
             const long double* C, const long double* R, const double* kn,
             DDTrfKernel kern = nullptr, int ndouble = 0);

}  // namespace xal
