/*
 * Keeps the iteration history of the CPHF solver on disk and solves the small subspace problem
 * built from it. Slot k has two files: rl<k> holds the image w(k) of a direction, and ro<k> the
 * next orthogonalised direction v(k+1), while v(1) stays on the caller's unit. A cycle writes the
 * image, orthogonalises it with cphfovlp, writes the direction and then calls cphfextr, which
 * reads the history back and combines the directions. The x, y and z components share the files
 * and records but are solved separately. Slot files pass through one common unit, so they are
 * opened and closed around each transfer.
 */
#include "derivatives/cphfhist.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/slv_targets.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr double kTiny = 1e-15;   // Gram-Schmidt norm, diagonal and determinant floor
constexpr double kImage = 1e-7;   // largest element of a negligible image

// The padding of one-digit slot names is cut off here, so "rl3 " becomes <scratch root>.rl3 and
// "rl10" stays whole.
std::string slot_path(std::string_view suffix) {
  std::string s(suffix);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return getchtrim(key::scrf) + "." + s;
}

void open_slot(std::string_view suffix, int len) {
  io::OpenSpec spec;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  // Record lengths are in bytes; len counts doubles and must be the same for a slot's later reads
  // as for its writes.
  spec.reclen = std::int64_t(len) * 8;
  const std::string path = slot_path(suffix);
  if (io::open(kCphfSlotUnit, path, spec) != 0)
    fatalerr(1, "file4cphf_o", "cannot open the CPHF history file " + path);
}

std::string rl_of(int k) {
  std::string rl, ro;
  cphfslot(k, rl, ro);
  return rl;
}
std::string ro_of(int k) {
  std::string rl, ro;
  cphfslot(k, rl, ro);
  return ro;
}

// v(i) (1-based) of the cycle: the caller's record for i = 1, else ro<i-1>.
void read_direction(int unit, int i, int len, int irec, double* x) {
  if (i == 1)
    slv_targets().rddirec(unit, irec, len, x);
  else
    file4cphf_o(len, irec, ro_of(i - 1), x, "read");
}

// The per-component subspace coefficients of the first m slots, with the
// directions V (m vectors of 3n) and images W held by the caller.
struct Subspace {
  int m = 0, n = 0;
  std::vector<double> V, W;  // slot i at i*3n
  // Slot i and component c count from 0 here, whereas the slot files count from 1.
  const double* v(int i, int c) const { return V.data() + std::size_t(i) * 3 * n + std::size_t(c) * n; }
  const double* w(int i, int c) const { return W.data() + std::size_t(i) * 3 * n + std::size_t(c) * n; }
};

// Loads the whole history of one record into memory, 2*m*3n doubles. Slots 1..m of rl and 1..m-1
// of ro must already be written for irec.
Subspace read_subspace(int unit, int m, int n, int irec) {
  Subspace s;
  s.m = m;
  s.n = n;
  const int len = 3 * n;
  s.V.resize(std::size_t(m) * len);
  s.W.resize(std::size_t(m) * len);
  for (int i = 1; i <= m; ++i) {
    read_direction(unit, i, len, irec, s.V.data() + std::size_t(i - 1) * len);
    file4cphf_o(len, irec, rl_of(i), s.W.data() + std::size_t(i - 1) * len, "read");
  }
  return s;
}

// Active slots of component c: m less one for every negligible image.
int active_slots(const Subspace& s, int c) {
  int q = s.m;
  for (int k = 0; k < s.m; ++k) {
    const double* w = s.w(k, c);
    const int i = int(cblas_idamax(s.n, w, 1));
    // The size test comes too late to guard the read of w[i], so n is expected to be at least 1.
    // An image counts as negligible by its largest element: 5e-8 lowers q by one, 2e-7 does not.
    if (s.n < 1 || std::abs(w[i]) <= kImage) --q;
  }
  return q;
}

// Coefficients c(0..q-1) of component cc from the reduced Galerkin system
// V^T (W - V) c = -V^T v(1), on the caller's arrays.
void solve_component(const Subspace& s, int cc, int q, double* A, double* Awork, double* b,
                     int* piv1, int* piv2, double* coef) {
  const int m = s.m, n = s.n;
  const double* v1 = s.v(0, cc);
  for (int i = 0; i < q; ++i) {
    const double* vi = s.v(i, cc);
    b[i] = cblas_ddot(n, vi, 1, v1, 1);
    const double d = cblas_ddot(n, vi, 1, vi, 1);
    for (int j = 0; j < q; ++j) A[i + std::size_t(j) * m] = cblas_ddot(n, s.w(j, cc), 1, vi, 1);
    // Only the diagonal of V^T V is subtracted, which is exact because the directions are mutually
    // orthogonal within a component. They are not normalised, so v(i).v(i) has to be computed and
    // is not 1.
    A[i + std::size_t(i) * m] -= d;
    b[i] = -b[i];
  }
  // A was filled with leading dimension m; the inversion needs it packed to q by q.
  cpsubmat(A, m, Awork, q);
  diagscal(q, Awork, b, piv1, piv2, coef);
}

}  // namespace

void cphfslot(int k, std::string& rl, std::string& ro) {
  if (k < 1 || k > kCphfSlots)
    fatalerr(1, "cphfslot", "CPHF history slot out of range", k);
  std::string num = std::to_string(k);
  num.resize(2, ' ');
  rl = "rl" + num;
  ro = "ro" + num;
}

void file4cphf_o(int len, int irec, std::string_view suffix, double* x, std::string_view action) {
  // The first three letters decide, so "write" and "wri" mean the same. The action is checked
  // before the file is opened.
  const std::string_view what = action.substr(0, std::min<std::size_t>(3, action.size()));
  const bool wri = what == "wri", rea = what == "rea";
  if (!wri && !rea) {
    std::string shown(action.substr(0, std::min<std::size_t>(5, action.size())));
    shown.resize(5, ' ');
    fatalerr(1, "file4cphf_o", "wrong action: " + shown);
  }
  open_slot(suffix, len);
  if (wri)
    slv_targets().wrdirec(kCphfSlotUnit, irec, len, x);
  else
    slv_targets().rddirec(kCphfSlotUnit, irec, len, x);
  // Closing without the delete flag keeps the record for later iterations; cphfdelf removes the
  // files.
  io::close(kCphfSlotUnit);
}

void cphfdelf(int len, int m) {
  for (int k = 1; k <= m; ++k) {
    std::string rl, ro;
    cphfslot(k, rl, ro);
    for (const std::string& s : {rl, ro}) {
      open_slot(s, len);
      // Deletion is an option of close, so a slot file has to be opened first even though nothing
      // is read from it.
      io::close(kCphfSlotUnit, true);
    }
  }
}

// Sum of the unaccelerated series: x becomes the record on the caller's unit plus the images of
// slots 1..m. work is overwritten.
void cphfaddv(int unit, int m, int n, int irec, double* x, double* work) {
  const int len = 3 * n;
  slv_targets().rddirec(unit, irec, len, x);
  for (int k = 1; k <= m; ++k) {
    file4cphf_o(len, irec, rl_of(k), work, "read");
    cblas_daxpy(len, 1.0, work, 1, x, 1);
  }
}

// Makes y orthogonal to v(1)..v(m), one component at a time. The projection uses the already
// updated y, which limits the build-up of rounding errors. For b = (1,1) and y = (3,1), s = 2 and
// p = 4, so y becomes (1,-1). A direction with a squared norm of 1e-15 or less is skipped to avoid
// the division.
void cphfovlp(int unit, int m, int n, int irec, double* buf, double* y) {
  const int len = 3 * n;
  for (int j = 0; j < m; ++j) {
    read_direction(unit, j + 1, len, irec, buf);
    for (int c = 0; c < 3; ++c) {
      const double* bc = buf + std::size_t(c) * n;
      double* yc = y + std::size_t(c) * n;
      const double s = cblas_ddot(n, bc, 1, bc, 1);
      const double p = cblas_ddot(n, bc, 1, yc, 1);
      if (s > kTiny) cblas_daxpy(n, -p / s, bc, 1, yc, 1);
    }
  }
}

void cphfextr(int unit, int m, int n, int irec, double* Awork, double* A, double* b, int* piv1,
              int* piv2, double* c, double* buf1, double* buf2, double* r) {
  (void)buf1;
  (void)buf2;
  const Subspace s = read_subspace(unit, m, n, irec);
  for (int cc = 0; cc < 3; ++cc) {
    const int q = active_slots(s, cc);
    double* rc = r + std::size_t(cc) * n;
    std::fill(rc, rc + n, 0.0);
    // Without an active image the component of r stays zero.
    if (q == 0) continue;
    solve_component(s, cc, q, A, Awork, b, piv1, piv2, c);
    for (int i = 0; i < q; ++i) cblas_daxpy(n, c[i], s.v(i, cc), 1, rc, 1);
  }
}

// Also returns the residual v(1) + W c - V c, which a restart takes as its next starting vector.
// With no active slot r is zero and the residual is v(1) itself.
void cphfextr_res(int unit, int m, int n, int irec, double* r, double* res) {
  const Subspace s = read_subspace(unit, m, n, irec);
  std::vector<double> A(std::size_t(m) * m), Awork(A.size()), b(m + 1), c(m);
  std::vector<int> piv1(m), piv2(m);
  for (int cc = 0; cc < 3; ++cc) {
    const int q = active_slots(s, cc);
    double* rc = r + std::size_t(cc) * n;
    double* ec = res + std::size_t(cc) * n;
    std::fill(rc, rc + n, 0.0);
    std::copy(s.v(0, cc), s.v(0, cc) + n, ec);
    if (q == 0) continue;
    solve_component(s, cc, q, A.data(), Awork.data(), b.data(), piv1.data(), piv2.data(),
                    c.data());
    for (int i = 0; i < q; ++i) {
      cblas_daxpy(n, c[i], s.v(i, cc), 1, rc, 1);
      cblas_daxpy(n, c[i], s.w(i, cc), 1, ec, 1);
    }
    cblas_daxpy(n, -1.0, rc, 1, ec, 1);
  }
}

// Copies the leading k by k block out of an array with column length m. For m = 3 and k = 2,
// element (0,1) moves from a[3] to b[2].
void cpsubmat(const double* a, int m, double* b, int k) {
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) b[i + std::size_t(j) * k] = a[i + std::size_t(j) * m];
}

// Solves A c = b. Dividing an equation by its diagonal element changes both sides alike and leaves
// the solution as it is, but puts the determinant on a scale where the fixed floor means
// something. A and b are overwritten, A by its inverse.
void diagscal(int k, double* A, double* b, int* piv1, int* piv2, double* c) {
  for (int i = 0; i < k; ++i) {
    const double d = A[i + std::size_t(i) * k];
    const double s = std::abs(d) > kTiny ? 1.0 / d : 1.0;
    b[i] *= s;
    for (int j = 0; j < k; ++j) A[i + std::size_t(j) * k] *= s;
  }
  double det = 1.0;
  if (k > 0) gjinvdet(A, k, det, kTiny, piv1, piv2);
  if (std::abs(det) > kTiny) {
    for (int i = 0; i < k; ++i) {
      double sum = 0.0;
      for (int j = 0; j < k; ++j) sum += A[i + std::size_t(j) * k] * b[j];
      c[i] = sum;
    }
  } else {
    // For a singular system the coefficients become 1, which turns the result into the plain sum
    // of the directions.
    std::fill(c, c + k, 1.0);
  }
}

}  // namespace xal
