#include "integrals/fock/fockkern.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/fatal.h"
#include "integrals/engine/batch.h"
#include "integrals/fock/fockupd.h"

namespace xal {

namespace {

using std::size_t;

enum class Walk { nested, table4, table3 };

// Local indices (0-based) of each position of a quartet, fourth fastest.
struct IndexTables {
  int n = 0;
  std::array<int, kFockTableMax> a, b, c, d;
};

void fill_tables(int s1, int s2, int s3, int s4, IndexTables& t) {
  int n = 0;
  for (int i = 0; i < s1; ++i)
    for (int j = 0; j < s2; ++j)
      for (int k = 0; k < s3; ++k)
        for (int l = 0; l < s4; ++l, ++n) {
          t.a[size_t(n)] = i;
          t.b[size_t(n)] = j;
          t.c[size_t(n)] = k;
          t.d[size_t(n)] = l;
        }
  t.n = n;
}

// Visits every position of the batch with |x| > half: f(a, b, c, d, x),
// 0-based function indices. The table walks stop on a quartet above the
// table size as an internal error.
template <Walk W, class Visit>
void for_each_value(const double* X, int nij, int nkl, int slot, const int* labels,
                    const int* sizes, const int* counts, double half, const char* name,
                    Visit&& f) {
  const int s1 = sizes[0], s2 = sizes[1], s3 = sizes[2], s4 = W == Walk::table3 ? 1 : sizes[3];
  IndexTables t;
  if constexpr (W != Walk::nested) {
    const long q = long(s1) * s2 * s3 * s4;
    if (q > kFockTableMax) fatalerr(1, name, "The program should not have gotten here!!!", q, kFockTableMax);
    fill_tables(s1, s2, s3, s4, t);
  }
  // The parts in for_each_part's order, through the layout's accessors but
  // without its closure: with the kernel inlined into that closure GCC
  // keeps too little in registers (half again as many instructions).
  const BatchLayout l{1, nij, slot, nkl, labels, sizes, counts};
  const size_t stride = l.stride();
  for (int i = 0; i < l.nq; ++i) {
    for (int j = 0; j < l.parts(i); ++j) {
      const int* lab = l.offs(i, j);
      const int fa = lab[0], fb = lab[1], fc = lab[2], fd = lab[3];
      const double* x = X + l.first(i, j);
      if constexpr (W == Walk::nested) {
        size_t n = 0;
        for (int a = fa; a < fa + s1; ++a)
          for (int b = fb; b < fb + s2; ++b)
            for (int c = fc; c < fc + s3; ++c)
              for (int d = fd; d < fd + s4; ++d, ++n) {
                const double v = x[stride * n];
                if (std::abs(v) <= half) continue;
                f(a, b, c, d, v);
              }
      } else {
        for (int n = 0; n < t.n; ++n) {
          const double v = x[stride * size_t(n)];
          if (std::abs(v) <= half) continue;
          f(fa + t.a[size_t(n)], fb + t.b[size_t(n)], fc + t.c[size_t(n)],
            fd + (W == Walk::table4 ? t.d[size_t(n)] : 0), v);
        }
      }
    }
  }
}

// The closed-shell kernels. kExch: exchange terms (times xfac); kNf:
// matrices (0: nfock at run time); W: nested loops or the index tables.
template <bool kExch, int kNf, Walk W>
void walk(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
          const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
          const int* counts, double half, double four, const char* name) {
  const size_t nf = kNf > 0 ? size_t(kNf) : size_t(nfock > 0 ? nfock : 0);
  const size_t ld = size_t(ncf);
  auto pos = [&](int r, int s) { return size_t(map[size_t(r) + ld * size_t(s)] - 1) * nf; };
  auto add = [&](int a, int b, int c, int d, double x) {
    const size_t ab = pos(a, b), cd = pos(c, d);
    const double x4 = four * x;
    for (size_t m = 0; m < nf; ++m) {
      F[ab + m] += x4 * D[cd + m];
      F[cd + m] += x4 * D[ab + m];
    }
    if constexpr (kExch) {
      const size_t ac = pos(a, c), bd = pos(b, d), ad = pos(a, d), bc = pos(b, c);
      const double y = xfac * x;
      for (size_t m = 0; m < nf; ++m) {
        F[ac + m] -= y * D[bd + m];
        F[bd + m] -= y * D[ac + m];
        F[ad + m] -= y * D[bc + m];
        F[bc + m] -= y * D[ad + m];
      }
    }
  };
  // no matrices: the guard only
  for_each_value<W>(X, nf == 0 ? 0 : nij, nkl, slot, labels, sizes, counts, half, name, add);
}

// The open-shell kernels: Coulomb from Dt into both matrices, exchange
// (scaled by xfac; none when xfac is 0 and kExch false) from each spin's
// own density.
template <bool kExch, Walk W>
void walk_u(double xfac, int ncf, const double* X, double* Fa, double* Fb, const double* Da,
            const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,
            const int* labels, const int* sizes, const int* counts, const char* name) {
  const size_t ld = size_t(ncf);
  auto pos = [&](int r, int s) { return size_t(map[size_t(r) + ld * size_t(s)] - 1); };
  for_each_value<W>(X, nij, nkl, slot, labels, sizes, counts, 0.5, name,
                    [&](int a, int b, int c, int d, double x) {
                      OpenAdd<kExch>{Da, Db, Dt, Fa, Fb, xfac}(x, pos(a, b), pos(c, d), pos(a, c),
                                                               pos(b, d), pos(b, c), pos(a, d));
                    });
}

}  // namespace

void fock_big(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
              int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<true, 0, Walk::nested>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              getrvalf(key::half), getrvalf(key::four), "fock_big");
}
void fock_nm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<true, 0, Walk::table4>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              0.5, 4.0, "fock_nm");
}
void fock_sm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<true, 0, Walk::table3>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              0.5, 4.0, "fock_sm");
}
void coul_big(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
              int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<false, 0, Walk::nested>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               getrvalf(key::half), getrvalf(key::four), "coul_big");
}
void coul_nm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<false, 0, Walk::table4>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               0.5, 4.0, "coul_nm");
}
void coul_sm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<false, 0, Walk::table3>(1.0, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               0.5, 4.0, "coul_sm");
}
void fock_n1(int ncf, const double* X, double* F, const double* D, const int* map, int nij,
             int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<true, 1, Walk::table4>(1.0, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts, 0.5,
                              4.0, "fock_n1");
}
void fock_s1(int ncf, const double* X, double* F, const double* D, const int* map, int nij,
             int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<true, 1, Walk::table3>(1.0, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts, 0.5,
                              4.0, "fock_s1");
}
void coul_n1(int ncf, const double* X, double* F, const double* D, const int* map, int nij,
             int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<false, 1, Walk::table4>(1.0, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                               0.5, 4.0, "coul_n1");
}

void fockx_big(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
               const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
               const int* counts) {
  walk<true, 0, Walk::nested>(xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                              counts, getrvalf(key::half), getrvalf(key::four), "fockx_big");
}
void fockx_nm(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
              const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
              const int* counts) {
  walk<true, 0, Walk::table4>(xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                              counts, 0.5, 4.0, "fockx_nm");
}
void fockx_sm(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
              const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
              const int* counts) {
  walk<true, 0, Walk::table3>(xfac, nfock, ncf, X, F, D, map, nij, nkl, slot, labels, sizes,
                              counts, 0.5, 4.0, "fockx_sm");
}
void fockx_n1(double xfac, int ncf, const double* X, double* F, const double* D, const int* map,
              int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {
  walk<true, 1, Walk::nested>(xfac, 1, ncf, X, F, D, map, nij, nkl, slot, labels, sizes, counts,
                              0.5, 4.0, "fockx_n1");
}

#define XAL_FOCK_U(name, W)                                                                      \
  void name(int ncf, const double* X, double* Fa, double* Fb, const double* Da,                   \
            const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,       \
            const int* labels, const int* sizes, const int* counts) {                             \
    walk_u<true, W>(1.0, ncf, X, Fa, Fb, Da, Db, Dt, map, nij, nkl, slot, labels, sizes, counts,  \
                    #name);                                                                       \
  }
#define XAL_FOCKX_U(name, W)                                                                     \
  void name(double xfac, int ncf, const double* X, double* Fa, double* Fb, const double* Da,      \
            const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,       \
            const int* labels, const int* sizes, const int* counts) {                             \
    walk_u<true, W>(xfac, ncf, X, Fa, Fb, Da, Db, Dt, map, nij, nkl, slot, labels, sizes, counts, \
                    #name);                                                                       \
  }
#define XAL_COUL_U(name, W)                                                                      \
  void name(int ncf, const double* X, double* Fa, double* Fb, const double* Dt, const int* map,   \
            int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts) {  \
    walk_u<false, W>(0.0, ncf, X, Fa, Fb, nullptr, nullptr, Dt, map, nij, nkl, slot, labels,      \
                     sizes, counts, #name);                                                       \
  }
XAL_FOCK_U(fock_bigU, Walk::nested)
XAL_FOCK_U(fock_nU, Walk::table4)
XAL_FOCK_U(fock_sU, Walk::table3)
XAL_FOCKX_U(fockx_bigU, Walk::nested)
XAL_FOCKX_U(fockx_nU, Walk::table4)
XAL_FOCKX_U(fockx_sU, Walk::table3)
XAL_COUL_U(coul_bigU, Walk::nested)
XAL_COUL_U(coul_nU, Walk::table4)
XAL_COUL_U(coul_sU, Walk::table3)
#undef XAL_FOCK_U
#undef XAL_FOCKX_U
#undef XAL_COUL_U

}  // namespace xal
