// Quartet-class engine: the primitive integrals [e0|f0] of one quartet
// class for the n quartets of one primitive pair combination, e on the
// bra's recursion centre and f on the ket's, s functions on the other two
// centres. Boys values, vertical Obara-Saika recursion on one side, then
// the electron-transfer recursion to the other side.
//
// Scale: [00|00] = qw6 * G_0(T), and the prefactor carries 8/thr with the
// 8.K.K' of the pair data, so the results are integrals divided by thr
// (halved for a pair of a shell with itself and for the diagonal quartet
// of a diagonal block).
//
// Work arrays (quartet index fastest, column-major):
//   recm(n, lt, nfw)     vertical recursion: order m, function g
//   recef(n, NIJ, NKL)   result
//   recsum(n, tsize)     transfer level buffers
// lt, nfw, tsize: the sizes the arrays were laid out for; lt >= the Boys
// orders of the class, nfw >= c3(LT).
#pragma once
#include <cstddef>
#include <string_view>

#include "integrals/engine/ddvec.h"
#include "integrals/engine/quartet.h"

namespace xal {

struct BlockState;
struct QrtClass;

struct TwelWork {
  double* recm = nullptr;
  double* recef = nullptr;
  double* recsum = nullptr;
  // A wide class (twel_wide): recef(n, NIJ, NKL) as double-double, each
  // long double value split exactly (integrals/engine/ddvec.h), where the
  // results go instead of recef.
  DDv recefx{nullptr, nullptr};
};

// From 14 Boys orders of the class under the task word ((gg|gp), (hg|gg)
// and up for "fock") the recursion and the transfer run in long double.
bool twel_extended(std::string_view word, int LT);
// Such a class of plain integrals ("fock") without sp shells or general
// contraction (ncomb 1) is wide: its [e0|f0] stays in long double through
// the digestion and the horizontal recurrence (no class of 14 orders has
// an s shell in both pairs, so none takes the copy finishing).
bool twel_wide(std::string_view word, int LT, int nsp, int ncomb);

// d, e: recursion depths of the bra and the ket; icase 1..4 (1, 2 bra built
// and transfer to the ket, 1 with the ket's s parts for sp shells; 3, 4 the
// mirror). Route 1 of the state's plan: per-quartet exponent factors, any
// other route shared; the state's taskwd the block's task word, its
// qrtclass the class. Reads qw3, qw4, qw5, qw6, qw7, qm1, qm2, qc1..qc5, qcm
// of ql.
void twelblk(BlockState& st, const QuartetList& ql, const TwelWork& w, int n, int lt, int nfw,
             int tsize, int d, int e, int icase);
// Whether twelblk runs a "fock" list of four or more quartets of the case
// (d, e, icase) through an unrolled kernel.
bool twel_fuses(const BlockState& st, int d, int e, int icase);

// Steps of twelblk, each over the n quartets innermost.
// recfund: recm(., m, 1) = qw6 G_(m-1)(qw7), m = 1..L.
void recfund(const QuartetList& ql, double* recm, int n, int lt, int L);
// Vertical recursion on one side to depth v with L orders: X, Y (n, 3),
// c the k/(2 zeta) table and r = rho/zeta (per quartet on route 1). The
// lowered term c(k) (src(m) - r src(m + 1)) of direction i is added in the
// same pass as that direction's step. Order 0 of functions 1..nz is read
// and written at z0 + zs (g - 1) instead (function 1 there beforehand; nz =
// 0: all in recm), and of the later functions at z1 + n (g - 1) when z1 is
// given (as trfprep would copy them).
void recvrr1(double* recm, int n, int lt, int L, int v, const double* X, const double* Y,
             const double* c, const double* r, double* z0 = nullptr, std::ptrdiff_t zs = 0,
             int nz = 0, double* z1 = nullptr);
void recvrr2(double* recm, int n, int lt, int L, int v, const double* X, const double* Y,
             const double* c, double r, double* z0 = nullptr, std::ptrdiff_t zs = 0, int nz = 0,
             double* z1 = nullptr);
// out(i, m) = X(i) src(i, m) + Y(i) src(i, m + 1), m = 1..M (columns n apart
// by stride s).
void recvstep(double* out, const double* src, const double* X, const double* Y, int n, int s,
              int M);
// First transfer level: recsum(., g) = recm(., 1, g), g = 1..c3(L).
void trfprep(const double* recm, double* recsum, int n, int lt, int L);

}  // namespace xal
