/*
 * Keeps the history of the CPHF iterations on disk and extracts a solution from it. The rl slots
 * hold the images of the trial directions under the response operator, the ro slots the directions
 * after the first, which is the caller's own record. cphfovlp makes a new vector orthogonal to the
 * stored directions, and cphfextr and cphfextr_res rely on this when they solve a small linear
 * system for each of x, y and z. The slot files share one unit, so each is opened and closed
 * within a single transfer.
 */
#include "derivatives/cphf/cphfhist.h"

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
constexpr double kImage = kCphfNegligible;
constexpr int kBetaUnit = 10;     // a beta work file sits 10 units above its alpha twin

std::string slot_path(std::string_view suffix) {
  std::string s(suffix);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return getchtrim(key::scrf) + "." + s;
}

// The record length is in bytes, 8 for each double: len = 15150 gives 121200. A slot has to be
// reopened with the length it was written with, or the record numbers point elsewhere.
void open_slot(std::string_view suffix, int len) {
  io::OpenSpec spec;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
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
void read_direction(int unit, int i, int n, int irec, double* x, int spins) {
  const int len = 3 * n;
  if (i == 1) {
    slv_targets().rddirec(unit, irec, len, x);
    if (spins == 2) slv_targets().rddirec(unit + kBetaUnit, irec, len, x + len);
  } else {
    cphfslotio(ro_of(i - 1), n, irec, x, "read", spins);
  }
}

// Component c of a group vector: spin s's part at s*3n + c*n (n doubles).
struct Parts {
  // With n = 4 the y part (c = 1) of the second spin starts at 1 * 12 + 1 * 4 = 16.
  int n = 0, spins = 1;
  double dot(const double* x, const double* y, int c) const {
    double d = 0.0;
    for (int s = 0; s < spins; ++s) {
      const std::size_t o = std::size_t(s) * 3 * n + std::size_t(c) * n;
      d += cblas_ddot(n, x + o, 1, y + o, 1);
    }
    return d;
  }
  void axpy(double f, const double* x, double* y, int c) const {
    for (int s = 0; s < spins; ++s) {
      const std::size_t o = std::size_t(s) * 3 * n + std::size_t(c) * n;
      cblas_daxpy(n, f, x + o, 1, y + o, 1);
    }
  }
  void copy(const double* x, double* y, int c) const {
    for (int s = 0; s < spins; ++s) {
      const std::size_t o = std::size_t(s) * 3 * n + std::size_t(c) * n;
      std::copy(x + o, x + o + n, y + o);
    }
  }
  void zero(double* y, int c) const {
    for (int s = 0; s < spins; ++s) {
      const std::size_t o = std::size_t(s) * 3 * n + std::size_t(c) * n;
      std::fill(y + o, y + o + n, 0.0);
    }
  }
  double amax(const double* x, int c) const {
    double m = 0.0;
    for (int s = 0; s < spins; ++s) {
      const double* xs = x + std::size_t(s) * 3 * n + std::size_t(c) * n;
      for (int e = 0; e < n; ++e) m = std::max(m, std::abs(xs[e]));
    }
    return m;
  }
};

// The per-component subspace coefficients of the first m slots, with the
// directions V (m vectors of spins 3n) and images W held by the caller.
struct Subspace {
  int m = 0;
  Parts p;
  std::vector<double> V, W;  // slot i at i*spins*3n
  std::size_t len() const { return std::size_t(p.spins) * 3 * p.n; }
  const double* v(int i) const { return V.data() + std::size_t(i) * len(); }
  const double* w(int i) const { return W.data() + std::size_t(i) * len(); }
};

Subspace read_subspace(int unit, int m, int n, int irec, int spins) {
  Subspace s;
  s.m = m;
  s.p = Parts{n, spins};
  s.V.resize(std::size_t(m) * s.len());
  s.W.resize(std::size_t(m) * s.len());
  for (int i = 1; i <= m; ++i) {
    read_direction(unit, i, n, irec, s.V.data() + std::size_t(i - 1) * s.len(), spins);
    cphfslotio(rl_of(i), n, irec, s.W.data() + std::size_t(i - 1) * s.len(), "read", spins);
  }
  return s;
}

// Active slots of component c: m less one for every negligible image.
int active_slots(const Subspace& s, int c) {
  int q = s.m;
  for (int k = 0; k < s.m; ++k)
    if (s.p.n < 1 || s.p.amax(s.w(k), c) <= kImage) --q;
  return q;
}

// Coefficients c(0..q-1) of component cc from the reduced Galerkin system
// V^T (W - V) c = -V^T v(1), on the caller's arrays.
void solve_component(const Subspace& s, int cc, int q, double* A, double* Awork, double* b,
                     int* piv1, int* piv2, double* coef) {
  const int m = s.m;
  for (int i = 0; i < q; ++i) {
    b[i] = -s.p.dot(s.v(i), s.v(0), cc);
    const double d = s.p.dot(s.v(i), s.v(i), cc);
    for (int j = 0; j < q; ++j) A[i + std::size_t(j) * m] = s.p.dot(s.w(j), s.v(i), cc);
    // The directions are taken as orthogonal, so V^T V shrinks to its diagonal and only A(i,i) is
    // corrected. One slot with v.v = 1 and w.v = 0.5 gives A = -0.5, b = -1 and c = 2, the
    // solution of D = 1 + 0.5 D.
    A[i + std::size_t(i) * m] -= d;
  }
  cpsubmat(A, m, Awork, q);
  diagscal(q, Awork, b, piv1, piv2, coef);
}

}  // namespace

void cphfslot(int k, std::string& rl, std::string& ro) {
  if (k < 1 || k > kCphfSlots)
    fatalerr(1, "cphfslot", "CPHF history slot out of range", k);
  // Padded to two characters, so slot 3 gives "rl3 " and slot 12 "rl12"; slot_path strips the
  // blank again.
  std::string num = std::to_string(k);
  num.resize(2, ' ');
  rl = "rl" + num;
  ro = "ro" + num;
}

void file4cphf_o(int len, int irec, std::string_view suffix, double* x, std::string_view action) {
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
  io::close(kCphfSlotUnit);
}

void cphfdelf(int len, int m) {
  for (int k = 1; k <= m; ++k) {
    std::string rl, ro;
    cphfslot(k, rl, ro);
    for (const std::string& s : {rl, ro}) {
      open_slot(s, len);
      io::close(kCphfSlotUnit, true);
    }
  }
}

// Two spins share a slot file as neighbouring records: irec = 3 uses record 5 for alpha and 6 for
// beta, while a single spin uses record 3 itself.
void cphfslotio(std::string_view suffix, int n, int irec, double* x, std::string_view action,
                int spins) {
  const int len = 3 * n;
  if (spins == 1) {
    file4cphf_o(len, irec, suffix, x, action);
  } else {
    file4cphf_o(len, 2 * irec - 1, suffix, x, action);
    file4cphf_o(len, 2 * irec, suffix, x + len, action);
  }
}

// Adds the first m images with weight 1 to the first direction. When each direction is simply the
// previous image, this is the series v + Kv + KKv + ...; orthogonalized directions need the
// weights of cphfextr instead.
void cphfaddv(int unit, int m, int n, int irec, double* x, double* work, int spins) {
  const int len = 3 * n * spins;
  slv_targets().rddirec(unit, irec, 3 * n, x);
  if (spins == 2) slv_targets().rddirec(unit + kBetaUnit, irec, 3 * n, x + 3 * n);
  for (int k = 1; k <= m; ++k) {
    cphfslotio(rl_of(k), n, irec, work, "read", spins);
    cblas_daxpy(len, 1.0, work, 1, x, 1);
  }
}

void cphfovlp(int unit, int m, int n, int irec, double* buf, double* y, int spins) {
  const Parts p{n, spins};
  for (int j = 0; j < m; ++j) {
    read_direction(unit, j + 1, n, irec, buf, spins);
    double f[3];
    for (int c = 0; c < 3; ++c) {
      // The directions are not normalized, so the projection is divided by v.v; one with a square
      // norm of at most 1e-15 is passed over. y is reduced before the next direction is read, so
      // later factors are taken from what is left of it.
      const double s = p.dot(buf, buf, c);
      f[c] = s > kTiny ? p.dot(buf, y, c) / s : 0.0;
    }
    for (int c = 0; c < 3; ++c)
      if (f[c] != 0.0) p.axpy(-f[c], buf, y, c);
  }
}

void cphfextr(int unit, int m, int n, int irec, double* Awork, double* A, double* b, int* piv1,
              int* piv2, double* c, double* buf1, double* buf2, double* r, int spins) {
  (void)buf1;
  (void)buf2;
  const Subspace s = read_subspace(unit, m, n, irec, spins);
  for (int cc = 0; cc < 3; ++cc) {
    const int q = active_slots(s, cc);
    s.p.zero(r, cc);
    if (q == 0) continue;
    solve_component(s, cc, q, A, Awork, b, piv1, piv2, c);
    for (int i = 0; i < q; ++i) s.p.axpy(c[i], s.v(i), r, cc);
  }
}

void cphfextr_res(int unit, int m, int n, int irec, double* r, double* res, int spins) {
  const Subspace s = read_subspace(unit, m, n, irec, spins);
  std::vector<double> A(std::size_t(m) * m), Awork(A.size()), b(m + 1), c(m);
  std::vector<int> piv1(m), piv2(m);
  for (int cc = 0; cc < 3; ++cc) {
    const int q = active_slots(s, cc);
    s.p.zero(r, cc);
    // res ends as v(1) + sum c w - r, what is left of D = v(1) + K D at D = r. With v = 1, w = 0.5
    // and c = 2 this is 1 + 1 - 2 = 0. Without active slots r is zero and res stays v(1).
    s.p.copy(s.v(0), res, cc);
    if (q == 0) continue;
    solve_component(s, cc, q, A.data(), Awork.data(), b.data(), piv1.data(), piv2.data(),
                    c.data());
    for (int i = 0; i < q; ++i) {
      s.p.axpy(c[i], s.v(i), r, cc);
      s.p.axpy(c[i], s.w(i), res, cc);
    }
    s.p.axpy(-1.0, r, res, cc);
  }
}

// live latches to 1 once an image has been above the floor, so a component that was negligible
// from the start never reports a fall.
bool cphfimagefell(char& live, double top) {
  if (top > kCphfNegligible) {
    live = 1;
    return false;
  }
  return live != 0;
}

void cpsubmat(const double* a, int m, double* b, int k) {
  // Closes up the columns from stride m to stride k: with m = 3 and k = 2 element (1,1) moves from
  // a[4] to b[3]. The inversion in diagscal needs this dense form.
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) b[i + std::size_t(j) * k] = a[i + std::size_t(j) * m];
}

void diagscal(int k, double* A, double* b, int* piv1, int* piv2, double* c) {
  for (int i = 0; i < k; ++i) {
    const double d = A[i + std::size_t(i) * k];
    // Each equation is divided by its diagonal element on both sides, which leaves the solution
    // unchanged and makes the determinant test independent of the size of the vectors. A diagonal
    // at or below the floor is left unscaled.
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
    // A determinant this small gives no usable inverse, so every coefficient becomes 1 and
    // cphfextr returns the plain sum of the directions.
    std::fill(c, c + k, 1.0);
  }
}

}  // namespace xal
