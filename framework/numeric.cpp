/*
 * Independent routines for dense matrices, vectors, packed triangles and text that work on the
 * caller's storage and hand results back through pointers and references. Few call each other:
 * dirvec and vnorm3 take their lengths from dot3, and prntsq alone writes output. Positions passed
 * in or out count from 1, so the bodies shift by 1 where they address memory.
 */
#include "framework/numeric.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

void gjinvdet(double* ap, int n, double& det, double thr, int* l, int* m) {
  det = 1.0;
  if (n < 1) return;
  auto a = [ap, n](int i, int j) -> double& { return ap[(i - 1) + std::size_t(j - 1) * n]; };
  for (int k = 1; k <= n; ++k) {
    double big = a(k, k);
    int lk = k, mk = k;
    // Full pivoting: the largest element left in rows and columns k to n becomes the pivot, and l
    // and m record where it stood.
    for (int j = k; j <= n; ++j)
      for (int i = k; i <= n; ++i)
        if (std::abs(a(i, j)) > std::abs(big)) {
          big = a(i, j);
          lk = i;
          mk = j;
        }
    l[k - 1] = lk;
    m[k - 1] = mk;
    if (lk > k)
      for (int j = 1; j <= n; ++j) {
        // One of the two rows changes sign, so an interchange keeps the determinant and det is
        // just the product of the pivots. Rows (0, 1) and (1, 0) become (1, 0) and (0, -1), giving
        // det = 1 * -1 = -1.
        const double t = a(k, j);
        a(k, j) = a(lk, j);
        a(lk, j) = -t;
      }
    if (mk > k)
      for (int i = 1; i <= n; ++i) {
        const double t = a(i, k);
        a(i, k) = a(i, mk);
        a(i, mk) = -t;
      }
    if (std::abs(big) < thr) {
      det = 0.0;
      return;
    }
    for (int i = 1; i <= n; ++i)
      if (i != k) a(i, k) /= -big;
    // Column k already holds -a(i,k)/big, so this addition eliminates. Row k must still be
    // undivided here and is scaled only afterwards.
    for (int j = 1; j <= n; ++j) {
      if (j == k) continue;
      const double akj = a(k, j);
      for (int i = 1; i <= n; ++i)
        if (i != k) a(i, j) += a(i, k) * akj;
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) a(k, j) /= big;
    det *= big;
    a(k, k) = 1.0 / big;
  }
  // The interchanges are undone last to first, and on the other side: a row swap of the matrix is
  // a column swap of its inverse. Step n has nothing left to swap with.
  for (int k = n - 1; k >= 1; --k) {
    const int lk = l[k - 1], mk = m[k - 1];
    if (lk > k)
      for (int i = 1; i <= n; ++i) {
        const double t = a(i, k);
        a(i, k) = -a(i, lk);
        a(i, lk) = t;
      }
    if (mk > k)
      for (int j = 1; j <= n; ++j) {
        const double t = a(k, j);
        a(k, j) = -a(mk, j);
        a(mk, j) = t;
      }
  }
}

void absmax(int n, const double* v, int& index, double& value) {
  if (n < 1) {
    index = 0;
    value = 0.0;
    return;
  }
  index = static_cast<int>(cblas_idamax(n, v, 1)) + 1;
  value = std::abs(v[index - 1]);
}

void absmin(int n, const double* v, int& index, double& value) {
  index = 1;
  // Element 1 is read whatever n is, so v must hold at least one value.
  value = std::abs(v[0]);
  for (int i = 2; i <= n; ++i)
    if (std::abs(v[i - 1]) < value) {
      value = std::abs(v[i - 1]);
      index = i;
    }
}

void maxdiff(int n, const double* p, const double* q, int& index, double& value) {
  index = 1;
  value = std::abs(p[0] - q[0]);
  for (int i = 2; i <= n; ++i) {
    const double d = std::abs(p[i - 1] - q[i - 1]);
    if (d > value) {
      value = d;
      index = i;
    }
  }
}

void blkcopy(const double* src, int nb, double* dst, int nc) {
  if (nb < 1 || nc < 1) return;
  for (int c = 0; c < nb; ++c)
    for (int k = 0; k < nc; ++k) dst[k + std::size_t(c) * nc] = src[c + std::size_t(k) * nb];
}

void catrim(std::string_view s1, int maxlen, std::string_view s2, int k, std::string& out,
            int& len) {
  const std::size_t outlen = out.empty() ? std::size_t(std::max(maxlen, 0)) : out.size();
  const std::size_t first = s1.find_first_not_of(' ');
  std::string r = first == std::string_view::npos ? std::string() : std::string(s1.substr(first));
  r.resize(outlen, ' ');
  const std::size_t last = r.find_last_not_of(' ');
  const int p = last == std::string::npos ? 0 : int(last) + 1;
  // Negative when s1 alone passes maxlen, and then nothing is added. For s1 "ab", s2 "cdef", k = 3
  // and maxlen = 8, p = 2 and take = 3 give "abcde".
  const int take = std::min(k, maxlen - p);
  for (int c = 0; c < take && std::size_t(p + c) < outlen; ++c)
    r[p + c] = std::size_t(c) < s2.size() ? s2[c] : ' ';
  const std::size_t lnb = r.find_last_not_of(' ');
  len = lnb == std::string::npos ? 0 : int(lnb) + 1;
  // Replaced last, so s1 and s2 may be views of the old out.
  out = std::move(r);
}

void prntsq(const double* a, int n, int unit, std::string_view title) {
  std::string t(title.substr(0, std::min<std::size_t>(8, title.size())));
  t.resize(8, ' ');
  io::write_line(unit, std::string(30, ' ') + "***" + t + "***");
  if (n > 200) {
    io::write_line(unit, fmt::ld({" it is not printed out for NCF=", n, " > 200 "}));
    return;
  }
  for (int i = 1; i <= n; ++i) {
    const std::size_t base = std::size_t(i) * (i - 1) / 2;
    std::string line = " " + fmt::I(i, 4) + "  ";
    for (int k = 1; k <= i; ++k) {
      // Ten values fill a line; following lines are indented by the width of the row label.
      if (k > 1 && (k - 1) % 10 == 0) {
        io::write_line(unit, line);
        line = std::string(7, ' ');
      }
      line += fmt::F(a[base + k - 1], 12, 7);
    }
    io::write_line(unit, line);
  }
}

double acosc(double x) {
  if (x >= 1.0) return 0.0;
  if (x <= -1.0) return 3.1415926536;
  if (std::abs(x) < 1e-11) return 1.5707963268;
  // For negative x the arctangent is negative and needs pi added: x = -0.5 gives -1.0472, then
  // 2.0944.
  double r = std::atan(std::sqrt(1.0 - x * x) / x);
  if (x < 0.0) r += 3.1415926536;
  return r;
}

void dirvec(double* r, double& r2, int i, int j, const double* xyz) {
  for (int c = 0; c < 3; ++c) r[c] = xyz[3 * (i - 1) + c] - xyz[3 * (j - 1) + c];
  r2 = dot3(r, r);
  const double s = 1.0 / std::sqrt(r2);
  for (int c = 0; c < 3; ++c) r[c] *= s;
}

void vnorm3(double* v) {
  const double s = 1.0 / std::sqrt(dot3(v, v));
  for (int c = 0; c < 3; ++c) v[c] *= s;
}

double dot3(const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

void ijpair(int n, int& i, int& j) {
  // a(a+1)/2 in 64 bits: a(a+1) passes 2^31 for positions above about 1.07e9.
  const long long a = static_cast<long long>(std::sqrt(2.0 * n));
  // The row is a or a + 1, and c is the column if it is a. For n = 5, a = 3 and c = 2 give (3, 2);
  // for n = 4, a = 2 and c = 3 overshoots the row, giving (3, 1).
  const long long c = n - a * (a - 1) / 2;
  if (a < c) {
    i = int(a + 1);
    j = int(n - a * (a + 1) / 2);
  } else {
    i = int(a);
    j = int(c);
  }
}

void lastblk(int n, int b, int& count, int& last) {
  // Rounds up: n = 10, b = 4 gives 3 blocks, the last of 2.
  count = (n + b - 1) / b;
  last = n - (count - 1) * b;
}

std::uint64_t fnv1a(std::span<const std::byte> data, std::uint64_t h) {
  // The result can be passed back as h, so data hashed in pieces gives the same value as in one
  // call.
  for (const std::byte b : data) {
    h ^= std::uint64_t(b);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace xal
