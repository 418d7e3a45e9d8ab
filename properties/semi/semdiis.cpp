#include "properties/semi/semdiis.h"

#include <cblas.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kPanel = 64;  // columns of a panel of pkmatmul

std::size_t sz(std::int64_t v) { return std::size_t(v); }

// Columns j0..j0+nc-1 (0-based) of the packed symmetric matrix a of order
// n into out (n x nc by columns).
void gather_columns(int n, const double* a, int j0, int nc, double* out) {
  for (int c = 0; c < nc; ++c) {
    const int j = j0 + c;  // 0-based
    double* o = out + sz(n) * sz(c);
    const double* row = a + sz(j) * sz(j + 1) / 2;  // row j+1: elements (j+1, 1..j+1)
    for (int k = 0; k <= j; ++k) o[k] = row[k];
    for (int k = j + 1; k < n; ++k) o[k] = a[sz(k) * sz(k + 1) / 2 + sz(j)];
  }
}

[[noreturn]] void record_stop(int unit, const char* what, int rec) {
  fatalerr(1, "semdiis",
           std::string("Unable to ") + what + " record " + std::to_string(rec) +
               " of the DIIS scratch file " + io::unit_path(unit),
           unit, rec);
}

std::string diis_path(bool beta) { return rtrim(getchvalf(key::scrf)) + (beta ? ".db" : ".da"); }

void print_rows(int iout, int n, int ld, const double* b) {
  for (int i = 0; i < n; ++i) {
    std::vector<fmt::FArg> row;
    for (int j = 0; j < n; ++j) row.emplace_back(b[sz(i) + sz(ld) * sz(j)]);
    io::write_lines(iout, fmt::ff("(6e13.6)", row));
  }
}

}  // namespace

SemDiisFiles::SemDiisFiles(int n, bool beta) {
  io::OpenSpec spec;
  spec.status = io::Status::Unknown;
  spec.form = io::Form::Unformatted;
  spec.access = io::Access::Direct;
  spec.reclen = 16 * (std::int64_t(n) * (n + 1) / 2);
  for (int k = 0; k < (beta ? 2 : 1); ++k) {
    const std::string path = diis_path(k == 1);
    if (io::open(k == 0 ? kSemDiisUnitAlpha : kSemDiisUnitBeta, path, spec) != 0) {
      if (k == 1) io::close(kSemDiisUnitAlpha, true);
      fatalerr(1, "SEMIEMPIRICAL module", "Unable to open the DIIS scratch file " + path);
    }
  }
}

SemDiisFiles::~SemDiisFiles() {
  io::close(kSemDiisUnitAlpha, true);
  io::close(kSemDiisUnitBeta, true);
}

std::int64_t pkmatmul_words(int n) {
  const std::int64_t nb = std::min(n, kPanel);
  return 2 * nb * std::int64_t(n) + nb * nb;
}

void pkmatmul(int n, const double* a, const double* b, double* c, double beta, double* work) {
  if (n < 1) return;
  const int nb = std::min(n, kPanel);
  double* pa = work;                     // columns of A (= rows, A symmetric)
  double* pb = pa + sz(nb) * sz(n);      // columns of B
  double* t = pb + sz(nb) * sz(n);       // one block of the product
  for (int i0 = 0; i0 < n; i0 += nb) {
    const int ni = std::min(nb, n - i0);
    gather_columns(n, a, i0, ni, pa);
    for (int j0 = 0; j0 <= i0; j0 += nb) {
      const int nj = std::min(nb, n - j0);
      gather_columns(n, b, j0, nj, pb);
      // t(r, s) = sum_k A(i0+r, k) B(k, j0+s)
      cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, ni, nj, n, 1.0, pa, n, pb, n, 0.0, t, nb);
      for (int r = 0; r < ni; ++r) {
        const int i = i0 + r;
        double* ci = c + sz(i) * sz(i + 1) / 2;
        const int jend = std::min(nj, i - j0 + 1);
        for (int s = 0; s < jend; ++s) {
          const double v = t[sz(r) + sz(nb) * sz(s)];
          ci[j0 + s] = beta == 0 ? v : beta * ci[j0 + s] + v;
        }
      }
    }
  }
}

void semdiis(int n, const double* p, double* fock, double* work, double* bmat, SemDiisState& st,
             int m, int unit, int iprint, double& delta) {
  if (m < 1 || m > kSemDiisMax) fatalerr(2, "semdiis", "DIIS subspace size out of range", m);
  const std::size_t ntri = sz(n) * sz(n + 1) / 2;
  double* e = work;
  double* v2 = work + ntri;  // a stored record's error vector, then its Fock matrix
  double* mm = work + 2 * ntri;
  const int ld = m + 1;
  auto B = [&](int i, int j) -> double& { return bmat[sz(i - 1) + sz(ld) * sz(j - 1)]; };

  // 1. Subspace bookkeeping.
  if (st.reset) {
    st.count = st.slot = 1;
    st.reset = false;
  } else {
    if (st.count < m) ++st.count;
    st.slot = st.slot == m ? 1 : st.slot + 1;
  }
  const int count = st.count, slot = st.slot;

  // 2. e = lower(F P - P F).
  pkmatmul(n, p, fock, e, 0.0, mm);
  pkmatmul(n, fock, p, e, -1.0, mm);

  // 3. Record slot: e, then F.
  std::copy_n(fock, ntri, v2);
  if (io::write_direct(unit, slot, io::bytes_of(work, 2 * ntri)) != 0) record_stop(unit, "write", slot);

  // 4. The new row and column of scalar products, and the border.
  for (int i = 1; i <= count; ++i) {
    B(i, count + 1) = B(count + 1, i) = -1.0;
    const double* ei = e;
    if (i != slot) {
      if (io::read_direct(unit, i, io::bytes_of_mut(v2, ntri)) != 0) record_stop(unit, "read", i);
      ei = v2;
    }
    B(slot, i) = B(i, slot) = cblas_ddot(int(ntri), ei, 1, e, 1);
  }
  const double bss = B(slot, slot);
  delta = bss / double(ntri);
  B(count + 1, count + 1) = 0.0;
  // F and P commute: nothing to extrapolate, and no scale for the matrix.
  if (bss == 0) {
    st.reset = true;
    return;
  }

  // 7-9. The bordered matrix scaled by 1/B(slot, slot) into the square work
  // array; B keeps the products unscaled.
  const int nb = count + 1;
  std::array<double, (kSemDiisMax + 1) * (kSemDiisMax + 1)> sq{};
  for (int j = 1; j <= nb; ++j)
    for (int i = 1; i <= nb; ++i)
      sq[sz(i - 1) + sz(nb) * sz(j - 1)] = i <= count && j <= count ? B(i, j) / bss : B(i, j);
  const int iout = getivalf(key::iout);
  if (iprint > 4) {
    io::write_line(iout, " EMAT");
    print_rows(iout, nb, nb, sq.data());
  }

  // 10-12. Inverse and determinant; a nearly singular matrix resets.
  std::array<int, kSemDiisMax + 1> l{}, mcol{};
  double det = 0;
  gjinvdet(sq.data(), nb, det, 1.0e-8, l.data(), mcol.data());
  if (iprint > 3) io::write_line(iout, "  Determinant of DIIS error matrix:" + fmt::E(det, 16, 5));
  if (det > -1.0e-6) {
    st.reset = true;
    return;
  }
  if (count < 2) return;

  // 14-16. c_i = -Binv(i, count+1); F = sum c_i F_i.
  std::array<double, kSemDiisMax> coef{};
  for (int i = 1; i <= count; ++i) coef[sz(i - 1)] = -sq[sz(i - 1) + sz(nb) * sz(count)];
  if (iprint > 4) {
    io::write_line(iout, " EVEC");
    io::write_lines(iout, fmt::ff("(6f12.6)", std::vector<fmt::FArg>(coef.begin(), coef.begin() + count)));
    io::write_line(iout, "    LAGRANGIAN MULTIPLIER (ERROR) =" + fmt::F(sq[sz(count) + sz(nb) * sz(count)], 13, 6));
  }
  std::fill_n(fock, ntri, 0.0);
  for (int i = 1; i <= count; ++i) {
    if (io::read_direct(unit, i, io::bytes_of_mut(work, 2 * ntri)) != 0) record_stop(unit, "read", i);
    cblas_daxpy(int(ntri), coef[sz(i - 1)], v2, 1, fock, 1);
  }
}

}  // namespace xal
