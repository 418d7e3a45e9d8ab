/*
 * Helpers for the SCF that exchange much of their data by name, through the depot, the matrix
 * store and the job's files. The row-maximum routines share one walk over a packed triangle; the
 * others reset a threshold, shift orbital energies, store a small basis and write a summary line.
 */
#include "scf/scfsupp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"

namespace xal {

namespace {
constexpr int kControlUnit = 1;

// r(i) = max_j sum over the matrices of |M(i, j)|, one pass over the
// packed columns.
template <class Elem>
void rowmax_walk(int n, double* r, Elem elem) {
  // A negative n clears nothing, and the loops below then do not run either.
  std::fill(r, r + std::max(n, 0), 0.0);
  std::size_t p = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i, ++p) {
      // Each stored element stands for both (i, j) and (j, i), so it counts for row i and row j.
      // Element (1, 2) is at p = 2 * 3 / 2 + 1 = 4.
      const double v = elem(p);
      r[i] = std::max(r[i], v);
      r[j] = std::max(r[j], v);
    }
}
}  // namespace

void pkrowmax(int n, const double* A, double* r) {
  rowmax_walk(n, r, [&](std::size_t p) { return std::abs(A[p]); });
}

void pkrowmx2(int n, const double* A, const double* B, double* r) {
  rowmax_walk(n, r, [&](std::size_t p) { return std::abs(A[p]) + std::abs(B[p]); });
}

// Takes the larger magnitude where pkrowmx2 adds them: elements 1 and -2 give 2 here and 3 there.
void PkRowMax2(int n, const double* A, const double* B, double* r) {
  rowmax_walk(n, r, [&](std::size_t p) { return std::max(std::abs(A[p]), std::abs(B[p])); });
}

void optthres() {
  const std::string opt = rtrim(getchvalf(key::jobname)) + ".opt";
  if (!io::file_exists(opt)) return;
  if (!rvalexf(key::rmsg)) return;
  // The existence test above has to come first, because the value is read only when the key has
  // been set.
  if (getrvalf(key::rmsg) < 0.005) setrval(key::ith1, getrvalf(key::ithr));
}

void fermshft(std::string_view eps, int n, double s, double mu, double T) {
  double* e = matview(eps).data();
  for (int k = 0; k < n; ++k) {
    double f = 0.0;
    // Both branches are the same Fermi function, written so that the exponent is never positive
    // and exp cannot overflow for T > 0. A level at mu gets s / 2, one at mu + T about 0.27 s, and
    // one far below nearly all of s.
    if (e[k] >= mu) {
      const double y = std::exp((mu - e[k]) / T);
      f = y / (1.0 + y);
    } else {
      f = 1.0 / (1.0 + std::exp((e[k] - mu) / T));
    }
    e[k] += s * f;
  }
}

void wrsmlbas(const double* basdat, const int* shells, int ncs, int ncf, int nsh, int nbf) {
  setival(key::ncs_sm, ncs);
  setival(key::ncf_sm, ncf);
  setival(key::nsh_sm, nsh);
  setival(key::nbf_sm, nbf);
  matdef("inx_sm", 'r', 12, ncs);
  double* x = matview("inx_sm").data();
  // The shell integers are widened to doubles to fit the real matrix; an int survives this
  // exactly.
  for (int k = 0; k < 12 * ncs; ++k) x[k] = shells[k];
  WRI(basdat, 13 * nsh, 4, 0, "smallbas");
  matwrite("inx_sm", 4, 0, "smallinx");
  matrem("inx_sm");
}

void rdbasnam(double E, int niter) {
  const int icond = getivalf(key::icond);
  const std::string path = rtrim(getchvalf(key::jobname)) + ".control";
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  // A failed open ends the job here, before any summary line is written.
  if (int rc = io::open(kControlUnit, path, spec))
    fatalerr(1, "rdbasnam", "cannot open the control file " + path, rc, 0);
  int ival = 0;
  double rval = 0.0;
  std::string basis;
  rdcntrl(kControlUnit, 6, "$basis", 3, ival, rval, basis);
  io::close(kControlUnit);
  int len = 0;
  rmblank(int(basis.size()), basis, len);
  io::write_line(icond, "");
  io::write_line(icond, " SCF Energy: " + fmt::F(E, 16, 9) + "   iterations: " + fmt::I(niter, 3) +
                            "   basis: " + fmt::A(basis.substr(0, std::size_t(len)), 16));
}

}  // namespace xal
