// B-matrices of the primitive set (full and compact) and of the
// optimisation coordinates.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {

// Evaluates the Cartesian derivatives of the primitives in three layouts: one full column per
// primitive, twelve slots per primitive, or contracted with U into nd columns. The three builders
// share one loop, each_active, which evaluates the active primitives in turn and passes each row
// to a callback. A vflag of 1 asks for values and a bflag of 1 for derivatives, and the builders
// clear those arrays before the loop. PrimBMAT reports a failure through ierr, TryDelBMAT returns
// it with its text, and ActBMAT and DelBMAT stop.
void print_bmatrix(int ncol, int nrow, const double* B) {
  intc::out("\n      B-Matrix\n");
  prmat6(ncol, nrow, ncol, B);
}

// PrimBCOL for each active primitive p into the row that row(p) names
// (indices, derivatives), the value stored when vflag is 1, then use(p,
// indices, derivatives). ierr as PrimBCOL left it; false at a failure. With
// `fail` the failing primitive's records go there instead of the output.
template <class Row, class Use>
bool each_active(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
                 int iprnt, double* pval, int& ierr, Row row, Use use, std::string* fail = nullptr) {
  for (int p = 1; p <= prim.np; ++p) {
    // A skipped primitive keeps the zeros set by the caller: with weights 1, 0, 1 only pval[0] and
    // pval[2] are filled.
    if (prim.wt[std::size_t(p - 1)] == 0.0) continue;
    const auto [bi, bd] = row(p);
    double v = 0.0;
    // The text is replaced at every primitive, so after the loop it belongs to the last one
    // evaluated.
    if (fail)
      *fail = intc::bcol(p, x, prim, bflag, tmode, S, iprnt, bi, bd, v, ierr);
    else
      PrimBCOL(p, N, x, prim, vflag, bflag, tmode, S, iprnt, bi, bd, v, ierr);
    // Leaves before the value is stored or the row used; results of earlier primitives remain in
    // the arrays.
    if (ierr != 0) return false;
    if (vflag == 1) pval[p - 1] = v;
    use(p, bi, bd);
  }
  return true;
}

}  // namespace

// The primitive's own error code stays in rc, so a caller sees -1 for any failure and 0 for
// success.
void PrimBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
              int iprnt, double* B, double* pval, int& ierr) {
  ierr = -1;
  const std::size_t n3 = 3 * std::size_t(N), np = std::size_t(prim.np);
  if (bflag == 1) std::fill_n(B, n3 * np, 0.0);
  if (vflag == 1) std::fill_n(pval, np, 0.0);
  int bi[12];
  double bd[12];
  int rc = -1;
  const bool ok = each_active(
      N, x, prim, vflag, bflag, tmode, S, iprnt, pval, rc, [&](int) { return std::pair(bi, bd); },
      [&](int p, const int* i, const double* d) {
        if (bflag != 1) return;
        double* col = B + n3 * std::size_t(p - 1);
        // Indices are one-based Cartesian positions, so 7 addresses element 6, the x of atom 3.
        // Adding needs the cleared matrix and lets repeated indices accumulate.
        for (int k = 0; k < 3 * prim_atoms(prim.type(p)); ++k) col[i[k] - 1] += d[k];
      });
  if (!ok) return;
  if (bflag == 1 && iprnt >= 7) print_bmatrix(prim.np, 3 * N, B);
  ierr = 0;
}

// Keeps each row compact instead of scattering it, so the callback is empty and a reader must use
// bi to place the entries of bd.
void ActBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
             int iprnt, double* bd, int* bi, double* pval, int& ierr) {
  const std::size_t np = std::size_t(prim.np);
  if (bflag == 1) {
    std::fill_n(bd, 12 * np, 0.0);
    std::fill_n(bi, 12 * np, 0);
  }
  if (vflag == 1) std::fill_n(pval, np, 0.0);
  // Row p starts at 12(p - 1), so primitive 3 writes from offset 24 in both arrays.
  auto row = [&](int p) {
    const std::size_t off = 12 * std::size_t(p - 1);
    return std::pair(bi + off, bd + off);
  };
  std::string fail;
  if (!each_active(N, x, prim, vflag, bflag, tmode, S, iprnt, pval, ierr, row,
                   [](int, const int*, const double*) {}, &fail))
    intc::stop9(fail);
}

// Gives B = Bprim U without storing the 3N by np matrix. False means that a primitive failed and B
// is only partly summed, with the reason in fail.
bool TryDelBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
                int iprnt, int nd, const double* U, double* B, double* pval, int& ierr,
                std::string& fail) {
  const std::size_t n3 = 3 * std::size_t(N), np = std::size_t(prim.np);
  if (bflag == 1) std::fill_n(B, n3 * std::size_t(nd), 0.0);
  if (vflag == 1) std::fill_n(pval, np, 0.0);
  int bi[12];
  double bd[12];
  const bool ok = each_active(
      N, x, prim, vflag, bflag, tmode, S, iprnt, pval, ierr, [&](int) { return std::pair(bi, bd); },
      [&](int p, const int* i, const double* d) {
        // The row is filled only for bflag 1, so only then is it scattered.
        if (bflag != 1) return;
        const int nk = 3 * prim_atoms(prim.type(p));
        for (int k = 0; k < nd; ++k) {
          // U has np rows, one per primitive even when inactive. A derivative of 0.5 with u = 0.2
          // adds 0.1 to column k.
          const double u = U[std::size_t(p - 1) + np * std::size_t(k)];
          double* col = B + n3 * std::size_t(k);
          for (int e = 0; e < nk; ++e) col[i[e] - 1] += d[e] * u;
        }
      },
      &fail);
  if (ok && bflag == 1 && iprnt >= 7) print_bmatrix(nd, 3 * N, B);
  return ok;
}

// For callers that cannot go on after a failure: the text TryDelBMAT hands back goes to stop9.
void DelBMAT(int N, const double* x, primint& prim, int vflag, int bflag, int tmode, double S,
             int iprnt, int nd, const double* U, double* B, double* pval, int& ierr) {
  std::string fail;
  if (!TryDelBMAT(N, x, prim, vflag, bflag, tmode, S, iprnt, nd, U, B, pval, ierr, fail)) intc::stop9(fail);
}

}  // namespace xal
