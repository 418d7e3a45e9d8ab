/*
 * Builds the matrices that take Cartesian components to spherical functions and applies them to a
 * four-index block. sph_table gives each function as a polynomial, sph_rows matches its terms to
 * the columns of cart_order, and sph_apply multiplies the rows into the spherical indices, one
 * index at a time. Nothing is kept between calls; the caller's size array n is updated as the
 * indices shrink.
 */
#include "tests/support/sphref.h"

#include <cstddef>
#include <utility>

namespace xaltest {

using std::size_t;

// The program's Cartesian order: d xx yy zz xy xz yz; otherwise falling x,
// then falling y.
std::vector<Pow> cart_order(int l) {
  // Falling x would give xx xy xz yy yz zz, so d needs its own list. With l = -1 the loop below
  // never starts and the list is empty.
  if (l == 2) return {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  std::vector<Pow> v;
  for (int x = l; x >= 0; --x)
    for (int y = l - x; y >= 0; --y) v.push_back({x, y, l - x - y});
  return v;
}

// The spherical functions as polynomials, in output order.
std::vector<Fn> sph_table(int type) {
  // Each polynomial below has a zero Laplacian, a quick check after changing a coefficient: 4xxy -
  // yyy - yzz gives 8y - 6y - 2y = 0.
  const double s3 = 0.288675134594813, c1 = 1.15470053837925, c2 = 3.2659863237109;
  const double ca = 0.730296743340221, cb = 2.3094010767585, cc = 9.23760430703401,
               cd = 5.333333333333333;
  switch (type) {
    case 4:
      return {{{2 * s3, {0, 0, 2}}, {-s3, {2, 0, 0}}, {-s3, {0, 2, 0}}},
              {{0.5, {2, 0, 0}}, {-0.5, {0, 2, 0}}},
              {{1, {1, 1, 0}}},
              {{1, {1, 0, 1}}},
              {{1, {0, 1, 1}}}};
    case 6:
      return {{{4, {2, 1, 0}}, {-1, {0, 3, 0}}, {-1, {0, 1, 2}}},
              {{4, {2, 0, 1}}, {-1, {0, 2, 1}}, {-1, {0, 0, 3}}},
              {{4, {1, 2, 0}}, {-1, {3, 0, 0}}, {-1, {1, 0, 2}}},
              {{4, {0, 2, 1}}, {-1, {2, 0, 1}}, {-1, {0, 0, 3}}},
              {{4, {1, 0, 2}}, {-1, {3, 0, 0}}, {-1, {1, 2, 0}}},
              {{4, {0, 1, 2}}, {-1, {2, 1, 0}}, {-1, {0, 3, 0}}},
              {{6.32455532033676, {1, 1, 1}}}};
    case 11:
      return {{{c1, {4, 0, 0}}, {-6 * c1, {2, 2, 0}}, {c1, {0, 4, 0}}},
              {{c1, {4, 0, 0}}, {-6 * c1, {2, 0, 2}}, {c1, {0, 0, 4}}},
              {{c1, {0, 4, 0}}, {-6 * c1, {0, 2, 2}}, {c1, {0, 0, 4}}},
              {{c2, {3, 1, 0}}, {-3 * c2, {1, 1, 2}}},
              {{c2, {1, 3, 0}}, {-3 * c2, {1, 1, 2}}},
              {{c2, {3, 0, 1}}, {-3 * c2, {1, 2, 1}}},
              {{c2, {1, 0, 3}}, {-3 * c2, {1, 2, 1}}},
              {{c2, {0, 3, 1}}, {-3 * c2, {2, 1, 1}}},
              {{c2, {0, 1, 3}}, {-3 * c2, {2, 1, 1}}}};
    case 12:
      return {{{ca, {5, 0, 0}}, {-10 * ca, {3, 2, 0}}, {5 * ca, {1, 4, 0}}},
              {{ca, {5, 0, 0}}, {-10 * ca, {3, 0, 2}}, {5 * ca, {1, 0, 4}}},
              {{5 * ca, {4, 1, 0}}, {-10 * ca, {2, 3, 0}}, {ca, {0, 5, 0}}},
              {{ca, {0, 5, 0}}, {-10 * ca, {0, 3, 2}}, {5 * ca, {0, 1, 4}}},
              {{5 * ca, {4, 0, 1}}, {-10 * ca, {2, 0, 3}}, {ca, {0, 0, 5}}},
              {{5 * ca, {0, 4, 1}}, {-10 * ca, {0, 2, 3}}, {ca, {0, 0, 5}}},
              {{cb, {4, 0, 1}}, {-6 * cb, {2, 2, 1}}, {cb, {0, 4, 1}}},
              {{cb, {4, 1, 0}}, {-6 * cb, {2, 1, 2}}, {cb, {0, 1, 4}}},
              {{cb, {1, 4, 0}}, {-6 * cb, {1, 2, 2}}, {cb, {1, 0, 4}}},
              {{cc, {3, 1, 1}}, {-cc, {1, 3, 1}}},
              {{cd, {3, 1, 1}}, {-2 * cd, {1, 1, 3}}, {cd, {1, 3, 1}}}};
    default:
      return {};
  }
}

int sph_l(int type) {
  switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 4: case 5: return 2;
    case 6: case 7: return 3;
    case 11: case 8: return 4;
    case 12: case 9: return 5;
    // With -1, ncart returns 0 * 1 / 2 = 0, so an unknown type has no functions.
    default: return -1;
  }
}
bool sph(int type) { return type == 4 || type == 6 || type == 11 || type == 12; }
int ncart(int l) { return (l + 1) * (l + 2) / 2; }
int nfun(int type) { return sph(type) ? 2 * sph_l(type) + 1 : ncart(sph_l(type)); }

// Matrix of one index: row k' (output), column c (Cartesian).
std::vector<std::vector<double>> sph_rows(int type) {
  const int l = sph_l(type);
  const std::vector<Pow> ord = cart_order(l);
  std::vector<std::vector<double>> m;
  if (!sph(type)) {
    for (size_t k = 0; k < ord.size(); ++k) {
      m.emplace_back(ord.size(), 0.0);
      m.back()[k] = 1.0;
    }
    return m;
  }
  for (const Fn& f : sph_table(type)) {
    m.emplace_back(ord.size(), 0.0);
    // Terms find their column by exponents, so the table does not depend on the column order: the
    // first function of type 4 becomes the row -s3, -s3, 2 * s3, 0, 0, 0.
    for (const Term& t : f)
      for (size_t k = 0; k < ord.size(); ++k)
        if (ord[k] == t.p) m.back()[k] += t.c;
  }
  return m;
}

namespace {

// X must hold the product of the four sizes, and n[t] of a spherical index must be ncart of its
// momentum, because it bounds the column loop over M.
template <class T>
std::vector<T> apply_tables(std::vector<T> X, const int type[4], int n[4]) {
  for (int t = 0; t < 4; ++t) {
    if (!sph(type[t])) continue;
    const std::vector<std::vector<double>> M = sph_rows(type[t]);
    const size_t rows = M.size(), cols = size_t(n[t]);
    // The block is seen as left x cols x right. With type[1] = 6 and n = {5, 10, 3, 1}, left is 5
    // and right is 3, so 150 values become 5 * 7 * 3 = 105.
    size_t left = 1, right = 1;
    for (int k = 0; k < t; ++k) left *= size_t(n[k]);
    for (int k = t + 1; k < 4; ++k) right *= size_t(n[k]);
    std::vector<T> Y(left * rows * right, T(0));
    for (size_t a = 0; a < left; ++a)
      for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < cols; ++c)
          if (M[r][c] != 0.0)
            for (size_t b = 0; b < right; ++b)
              Y[(a * rows + r) * right + b] += M[r][c] * X[(a * cols + c) * right + b];
    X = std::move(Y);
    // The next pass takes its strides from n, so the new size must be stored before t moves on.
    n[t] = int(rows);
  }
  return X;
}

}  // namespace

std::vector<double> sph_apply(std::vector<double> X, const int type[4], int n[4]) {
  return apply_tables(std::move(X), type, n);
}
// The coefficients stay double; each is widened when it meets a long double element.
std::vector<long double> sph_apply(std::vector<long double> X, const int type[4], int n[4]) {
  return apply_tables(std::move(X), type, n);
}

}  // namespace xaltest
