// Element-wise operations of the matrix store: clear, scale, copy and add
// with shape conversion, transposition and print.
#include <cblas.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "jobfiles/matstore_table.h"

namespace xal {

using namespace matstore;

namespace {

// Packed position (1-based) of element (j, i), j <= i.
inline std::size_t pk(int j, int i) { return std::size_t(i) * (i - 1) / 2 + j; }

// Conversions treat v and d alike, as n values that stand for a diagonal.
bool is_linear(int shape) { return shape == kV || shape == kD; }

}  // namespace

void matzero(std::string_view name) {
  int i = 0;
  matindx(name, i);
  if (i == 0) fatalerr(1, "matzero", "no such matrix " + name_text(pad8(name)), 0, 0);
  const Entry& e = entry(i);
  rzero(data(e), length32(e, "matzero"));
}

void matscal(std::string_view name, double factor) {
  const Entry& e = entry(matchec(name));
  if (e.length > 0) cblas_dscal(length32(e, "matscal"), factor, data(e), 1);
}

void matcopy(std::string_view a, std::string_view b) { matmanip(a, b, 1, 0.0); }
void matadd(std::string_view a, std::string_view b) { matmanip(a, b, 2, 0.0); }
void matadds(std::string_view a, double factor, std::string_view b) { matmanip(a, b, 3, factor); }

// Equal shapes are handled word by word over the storage; different shapes go through one loop per
// permitted pair, with put applying the operation to each target element. The row counts must
// agree in either case.
void matmanip(std::string_view an, std::string_view bn, int op, double factor) {
  const Entry& a = entry(matchec(an));
  const Entry& b = entry(matchec(bn));
  if (a.rows != b.rows) fatalerr(1, "matmanip", "matrix rows do not match", a.rows, b.rows);

  if (a.shape == b.shape) {
    if (a.shape == kR && a.cols != b.cols)
      fatalerr(2, "matmanip", "matrix columns do not match", a.cols, b.cols);
    // The loop length is the source's, so a longer source would run past the target; a longer
    // target keeps its remaining words.
    if (a.length > b.length)
      fatalerr(9, "matmanip", "source matrix is longer than the target", a.length, b.length);
    const int n = length32(a, "matmanip");
    const double* x = data(a);
    double* y = data(b);
    switch (op) {
      case 1: if (n > 0) cblas_dcopy(n, x, 1, y, 1); break;
      case 2: addvec(x, y, n); break;
      case 3: axpyv(x, factor, y, n); break;
      default: fatalerr(1, "matmanip", "wrong operation", op, op);
    }
    return;
  }

  // Pairs of shapes that cannot be converted.
  const int sa = a.shape, sb = b.shape;
  if (is_linear(sa) && (sb == kA || sb == kR))
    fatalerr(3, "matmanip", "cannot copy linear to A or R", b.rows, b.cols);
  if (sa == kQ && sb == kR) fatalerr(6, "matmanip", "cannot copy Q to R", b.rows, b.cols);
  if (sa == kA && is_linear(sb))
    fatalerr(7, "matmanip", "copying A to D does not make sense", a.rows, a.cols);
  if ((sa == kS && (sb == kA || sb == kR)) || (sa == kA && (sb == kS || sb == kR)) || sa == kR)
    fatalerr(8, "matmanip", "Rectangular m. can be only copied to R", b.rows, b.cols);
  if (op < 1 || op > 3) return;

  // The pairs left are v or d to v, d, q or s; q to v, d, s or a; s to v, d or q; and a to q.
  const int n = a.rows;
  const double* x = data(a);
  double* y = data(b);
  auto put = [op, factor](double& t, double v) {
    if (op == 1)
      t = v;
    else if (op == 2)
      t += v;
    else
      t += factor * v;
  };
  auto Q = [n](double* p, int i, int j) -> double& { return p[(i - 1) + std::size_t(j - 1) * n]; };
  auto Qc = [n](const double* p, int i, int j) { return p[(i - 1) + std::size_t(j - 1) * n]; };

  if (is_linear(sa)) {
    if (is_linear(sb)) {
      for (int i = 0; i < n; ++i) put(y[i], x[i]);
    } else if (sb == kQ) {
      // Only the diagonal is touched, even for a copy: the off-diagonal elements of a q or s
      // target keep their old values, so a caller wanting a pure diagonal matrix clears the target
      // first.
      for (int i = 1; i <= n; ++i) put(Q(y, i, i), x[i - 1]);
    } else {  // s
      for (int i = 1; i <= n; ++i) put(y[pk(i, i) - 1], x[i - 1]);
    }
  } else if (sa == kQ) {
    if (is_linear(sb)) {
      for (int i = 1; i <= n; ++i) put(y[i - 1], Qc(x, i, i));
    } else {  // s or a
      // Folding a q keeps its symmetric part for s and its antisymmetric part for a. With q(1,2) =
      // 3 and q(2,1) = 5, s stores (3 + 5) / 2 = 4 and a stores (3 - 5) / 2 = -1, the value above
      // the diagonal; the diagonal of a becomes 0.
      const double sign = sb == kS ? 1.0 : -1.0;
      std::size_t pos = 0;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) put(y[pos++], (Qc(x, j, i) + sign * Qc(x, i, j)) / 2);
    }
  } else if (sa == kS) {
    if (is_linear(sb)) {
      for (int i = 1; i <= n; ++i) put(y[i - 1], x[pk(i, i) - 1]);
    } else {  // q
      std::size_t pos = 0;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
          const double w = x[pos++];
          put(Q(y, j, i), w);
          // On the diagonal both puts hit the same element, so adding must skip the second: 2
          // added to 10 has to give 12, not 14. For a copy the repeat does no harm.
          if (j != i || op == 1) put(Q(y, i, j), w);
        }
    }
  } else {  // a into q: the stored value above the diagonal, its negation below
    std::size_t pos = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j) {
        const double w = x[pos++];
        if (j != i) {
          put(Q(y, j, i), w);
          put(Q(y, i, j), -w);
        } else if (op == 1) {
          // A copy must replace whatever the target's diagonal held. When adding, the diagonal is
          // left alone, since an antisymmetric matrix contributes nothing there.
          Q(y, i, i) = -w;
        }
      }
  }
}

void matpose(std::string_view name) {
  const Entry& e = entry(matchec(name));
  switch (e.shape) {
    case kQ: transq(data(e), e.rows); break;
    // The transpose of an antisymmetric matrix is its negation, so flipping the sign of the packed
    // words is enough.
    case kA: if (e.length > 0) cblas_dscal(length32(e, "matpose"), -1.0, data(e), 1); break;
    case kR:
      fatalerr(2, "matpose", "rectangular matrix cannot be transposed in situ", e.rows, e.cols);
    default: break;
  }
}

void matpose2(std::string_view an, std::string_view bn, char mode) {
  const Entry& a = entry(matchec(an));
  const Entry& b = entry(matchec(bn));
  const bool add = mode == 'a' || mode == 'A';
  switch (a.shape) {
    case kQ:
      if (add) {
        // Uses (b^T + a)^T = b + a^T, which needs no temporary. With b(1,2) = 1 and a(2,1) = 5,
        // the 1 moves to (2,1), becomes 6 there, and returns to (1,2).
        matpose(bn);
        matmanip(an, bn, 2, 0.0);
        matpose(bn);
      } else {
        matmanip(an, bn, 1, 0.0);
        matpose(bn);
      }
      return;
    case kA:
      if (add) {
        matmanip(an, bn, 3, -1.0);
      } else {
        // matmanip has no copy with a factor, so the values are copied first and the whole target
        // is negated afterwards, in whatever shape it has.
        matmanip(an, bn, 1, 0.0);
        const Entry& t = entry(matchec(bn));
        if (t.length > 0) cblas_dscal(length32(t, "matpose2"), -1.0, data(t), 1);
      }
      return;
    case kR: {
      if (a.rows != b.cols || a.cols != b.rows)
        fatalerr(1, "matpose2", "dimensions do not match", a.rows, b.cols);
      const int n = a.rows, m = a.cols;
      // The transpose is an m x n matrix by columns: only v, q and r hold it.
      if ((b.shape != kV && b.shape != kQ && b.shape != kR) || b.length < std::int64_t(n) * m)
        fatalerr(2, "matpose2", "transpose of R fits only a V, Q or R matrix", b.rows, b.cols);
      const double* x = data(a);
      std::vector<double> copy;
      // Transposing moves elements to other positions, so with shared memory a write could destroy
      // a source element not yet read; the source is therefore saved first.
      if (overlaps(a, b)) {
        copy.assign(x, x + std::size_t(n) * m);
        x = copy.data();
      }
      double* y = data(b);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
          // For a 2 x 3 source, element (1,2) is x[2] and lands in y[1], element (2,1) of the 3 x
          // 2 result.
          double& t = y[j + std::size_t(i) * m];
          const double v = x[i + std::size_t(j) * n];
          t = add ? t + v : v;
        }
      return;
    }
    default:  // v, s, d: their own transpose
      matmanip(an, bn, add ? 2 : 1, 0.0);
      return;
  }
}

namespace {

// Header: 9 blanks, then the numbers in 4 columns, 15 apart.
std::string header_line(int first, int last) {
  std::string s(9, ' ');
  for (int c = first; c <= last; ++c) {
    if (c > first) s += std::string(11, ' ');
    s += fmt::I(c, 4);
  }
  return s;
}

// Row: a blank, the label in 5 columns, up to five F14.7 values.
std::string row_line(int label, const double* v, int count, int stride = 1) {
  std::string s = " " + fmt::I(label, 5);
  // A stride equal to the row count walks along one row of a matrix stored by columns; packed and
  // linear storage uses 1.
  for (int k = 0; k < count; ++k) s += fmt::F(v[std::size_t(k) * stride], 14, 7);
  return s;
}

}  // namespace

void matprint(std::string_view name, int unit) {
  const Entry& e = entry(matchec(name));
  const double* x = data(e);
  const int n = e.rows;
  io::write_line(unit, " " + name_text(e.name));
  if (e.shape == kQ || e.shape == kR) {
    const int m = e.cols;
    // Twelve columns print as blocks 1 to 5, 6 to 10 and 11 to 12, each with its own header and
    // all rows.
    for (int c0 = 1; c0 <= m; c0 += 5) {
      const int c1 = std::min(m, c0 + 4);
      io::write_line(unit, header_line(c0, c1));
      for (int i = 1; i <= n; ++i)
        io::write_line(unit, row_line(i, x + (i - 1) + std::size_t(c0 - 1) * n, c1 - c0 + 1, n));
    }
    return;
  }
  io::write_line(unit, header_line(1, std::min(n, 5)));
  // The second header line always runs to 10, even for n = 7, and no header goes beyond that;
  // longer rows simply continue on further lines.
  if (n >= 6) io::write_line(unit, header_line(6, 10));
  if (e.shape == kS || e.shape == kA) {
    for (int i = 1; i <= n; ++i) {
      // Row i of the packed triangle starts after the i(i-1)/2 words of the rows before it, so row
      // 4 starts at x + 6. Row 7 takes two lines, of five and two values, both labelled 7.
      const double* row = x + std::size_t(i) * (i - 1) / 2;
      for (int k = 0; k < i; k += 5) io::write_line(unit, row_line(i, row + k, std::min(5, i - k)));
    }
  } else {
    // The label is the index of the first value on the line: 1, 6 and 11 for n = 12.
    for (int k = 0; k < n; k += 5) io::write_line(unit, row_line(k + 1, x + k, std::min(5, n - k)));
  }
}

}  // namespace xal
