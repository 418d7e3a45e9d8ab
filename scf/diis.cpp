/*
 * Stores each error, Fock and density triple in a ring of disk records and replaces the caller's
 * arrays by the combination of stored triples with the smallest error. Mode 1 has to come first:
 * it opens the files, fixes ntri and sets the border of B. A mode 0 call writes its record, reads
 * the older errors back for the new row and column of B, then solves, dropping old vectors until
 * the coefficients are acceptable. Slots locate a vector on disk, positions 1..count locate it in
 * B, and st keeps both between calls.
 */
#include "scf/diis.h"

#include <cblas.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/numeric.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kDim = kDiisSlots + 1;  // bordered matrix, indices 0..24
constexpr double kDetMin = 1.0e-16;
constexpr double kCoefMax = 30.0;

// first and last are the slots of the oldest and newest vector; pos turns a slot into its row in
// B, 1 for the oldest up to count for the newest.
struct DiisState {
  int ntri = 0;
  int count = 0;
  int first = 1;
  int last = 0;
  std::array<int, kDiisSlots + 1> pos{};  // pos[slot], slot 1..24
  std::array<double, kDim * kDim> B{};    // B(i, j) at i + 25 j
  std::array<double, kDim> X{};
  std::string dii, uii;
};
DiisState st;

double& B(int i, int j) { return st.B[std::size_t(i) + std::size_t(kDim) * j]; }
int next_slot(int s) { return s == kDiisSlots ? 1 : s + 1; }

void io_stop(int unit, int rc) {
  const int why = io::write_failure(unit);
  fatalerr(2, "diis",
           "I/O error on the DIIS scratch file " + io::unit_path(unit) +
               (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string()) + ", unit and iostat",
           unit, rc);
}

void open_file(int unit, const std::string& path, int ntri) {
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  spec.reclen = std::int64_t(3) * ntri * std::int64_t(sizeof(double));
  if (int rc = io::open(unit, path, spec)) io_stop(unit, rc);
}

void close_files() {
  for (int u : {kDiisUnitAlpha, kDiisUnitBeta})
    if (io::is_open(u)) io::close(u, true);
}

void write_rec(int unit, int slot, const double* e, const double* f, const double* d, int ntri,
               double* work) {
  std::copy(e, e + ntri, work);
  std::copy(f, f + ntri, work + ntri);
  std::copy(d, d + ntri, work + 2 * std::size_t(ntri));
  if (int rc = io::write_direct(unit, slot, io::bytes_of(work, 3 * std::size_t(ntri))))
    io_stop(unit, rc);
}

void read_rec(int unit, int slot, double* work, int ntri) {
  if (int rc = io::read_direct(unit, slot, io::bytes_of_mut(work, 3 * std::size_t(ntri))))
    io_stop(unit, rc);
}

// Removes the oldest vector without touching the files. With first = 5 and count = 3, slots 6 and
// 7 go from positions 2 and 3 to 1 and 2, and first becomes 6.
void diisdrop() {
  const int n = st.count;
  if (n <= 0) return;
  int s = st.first;
  for (int k = 1; k < n; ++k) {
    s = next_slot(s);
    --st.pos[s];
  }
  st.first = next_slot(st.first);
  // Rows move up, then columns move left, in ascending order so that nothing is overwritten before
  // it is copied; the border of -1 survives.
  for (int i = 2; i <= n; ++i)
    for (int j = 0; j <= n; ++j) B(i - 1, j) = B(i, j);
  for (int i = 0; i <= n; ++i)
    for (int j = 2; j <= n; ++j) B(i, j - 1) = B(i, j);
  st.count = n - 1;
}

// X := the solution of the bordered equations of the current subspace.
void diissolve(double& det) {
  const int n = st.count, m = n + 1;
  std::array<double, kDim * kDim> A{};
  std::array<int, kDim> l{}, mm{};
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) A[std::size_t(i) + std::size_t(m) * j] = B(i, j);
  // Dividing by the diagonal leaves the solution alone, because rows 1..n have a zero right-hand
  // side. Row 0 has -1 there and stays unscaled.
  for (int j = 1; j <= n; ++j) {
    const double d = A[std::size_t(j) + std::size_t(m) * j];
    for (int k = 0; k <= n; ++k) A[std::size_t(j) + std::size_t(m) * k] /= d;
  }
  gjinvdet(A.data(), m, det, kDetMin, l.data(), mm.data());
  // The right-hand side is (-1, 0, ..., 0), so the solution is minus column 0 of the inverse.
  // Orthogonal errors of squared norm 1 and 3 give coefficients 0.75 and 0.25 and X[0] = 0.75.
  for (int i = 0; i <= n; ++i) st.X[i] = -A[i];
}

void print_solve(double det) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, "det=" + fmt::E(det, 12, 4) + " coefs=");
  std::string line;
  for (int i = 1; i <= st.count; ++i) {
    line += fmt::F(st.X[i], 12, 7);
    if (i % 5 == 0 || i == st.count) {
      io::write_line(iout, line);
      line.clear();
    }
  }
}

}  // namespace

void diis_reset() {
  close_files();
  st = DiisState{};
}

void diis(int mode, double* ea, double* eb, double* fa, double* fb, double* da, double* db,
          double* work, int ntri, bool extrapolate, bool closed, int print, double& errest,
          int& count) {
  if (mode == -1) {
    for (int k = 0; k < count; ++k) diisdrop();
    return;
  }
  if (mode != 0) {
    st.ntri = ntri;
    const std::string prefix = rtrim(getchvalf(key::scrf));
    st.dii = prefix + ".dii";
    st.uii = prefix + ".uii";
    close_files();
    if (mode == 1) {
      open_file(kDiisUnitAlpha, st.dii, ntri);
      if (!closed) open_file(kDiisUnitBeta, st.uii, ntri);
      st.first = 1;
      st.last = 0;
      st.count = 0;
      st.pos.fill(0);
      st.B.fill(0.0);
      for (int j = 1; j < kDim; ++j) B(0, j) = B(j, 0) = -1.0;
    }
    count = st.count;
    return;
  }
  if (ntri != st.ntri)
    fatalerr(1, "diis", "diis is called with a different dimension", ntri, st.ntri);
  // A 24th vector pushes out the oldest before a slot is taken, so the next slot of the ring never
  // holds a live vector.
  if (++st.count > kDiisMaxVectors) diisdrop();
  const int slot = next_slot(st.last);
  st.last = slot;
  st.pos[slot] = st.count;
  write_rec(kDiisUnitAlpha, slot, ea, fa, da, ntri, work);
  if (!closed) write_rec(kDiisUnitBeta, slot, eb, fb, db, ntri, work);
  const int n = st.count;
  B(n, n) = cblas_ddot(ntri, ea, 1, ea, 1);
  if (!closed) B(n, n) += cblas_ddot(ntri, eb, 1, eb, 1);
  // Alpha assigns and beta adds, since these entries can still hold products of a dropped vector.
  // Only the error, the first ntri words of a record, enters B.
  for (int spin = 0; spin < (closed ? 1 : 2); ++spin) {
    const int unit = spin == 0 ? kDiisUnitAlpha : kDiisUnitBeta;
    const double* e = spin == 0 ? ea : eb;
    int s = st.first;
    for (int k = 1; k < n; ++k, s = next_slot(s)) {
      read_rec(unit, s, work, ntri);
      const double d = cblas_ddot(ntri, e, 1, work, 1);
      const int p = st.pos[s];
      if (spin == 0) {
        B(p, n) = B(n, p) = d;
      } else {
        B(p, n) += d;
        B(n, p) += d;
      }
    }
  }
  count = st.count;
  if (!extrapolate) return;
  for (;;) {
    count = st.count;
    if (st.count <= 1) return;
    double det = 0.0;
    diissolve(det);
    errest = st.X[0];
    if (print > 2) print_solve(det);
    double cmax = 0.0;
    for (int i = 1; i <= st.count; ++i) cmax = std::max(cmax, std::abs(st.X[i]));
    // Large coefficients or a tiny determinant mean nearly dependent errors. Dropping the oldest
    // and solving again ends at the latest with one vector, which is returned unextrapolated.
    if (cmax > kCoefMax || std::abs(det) <= kDetMin) {
      diisdrop();
      continue;
    }
    break;
  }
  for (int spin = 0; spin < (closed ? 1 : 2); ++spin) {
    const int unit = spin == 0 ? kDiisUnitAlpha : kDiisUnitBeta;
    double* e = spin == 0 ? ea : eb;
    double* f = spin == 0 ? fa : fb;
    double* d = spin == 0 ? da : db;
    // Clearing the inputs loses nothing: the newest triple was written to disk above and is read
    // back with the others.
    std::fill(e, e + ntri, 0.0);
    std::fill(f, f + ntri, 0.0);
    std::fill(d, d + ntri, 0.0);
    int s = st.first;
    for (int k = 0; k < st.count; ++k, s = next_slot(s)) {
      read_rec(unit, s, work, ntri);
      const double c = st.X[st.pos[s]];
      cblas_daxpy(ntri, c, work, 1, e, 1);
      cblas_daxpy(ntri, c, work + ntri, 1, f, 1);
      cblas_daxpy(ntri, c, work + 2 * std::size_t(ntri), 1, d, 1);
    }
  }
  count = st.count;
}

}  // namespace xal
