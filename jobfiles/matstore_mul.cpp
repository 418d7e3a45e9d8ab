// Products and inverse of the matrix store.
#include <cblas.h>

#include <cstring>
#include <vector>

#include "framework/fatal.h"
#include "framework/linalg.h"
#include "framework/numeric.h"
#include "jobfiles/matstore.h"
#include "jobfiles/matstore_table.h"

namespace xal {

using namespace matstore;

namespace {

constexpr std::string_view kTmpR = "MxQ27XZb";
constexpr std::string_view kTmpX = "QZ24tmpX";
constexpr std::string_view kTmpY = "QZ24tmpY";
// matinv keeps this one, and kTmpX for packed input, defined across its two matmmul2 calls. Those
// calls see only q and d operands and scale in place, so they define none of the product's own
// temporaries.
constexpr std::string_view kTmpD = "QZ37tmpY";

bool is_packed(int shape) { return shape == kS || shape == kA; }

}  // namespace

void dgfmul(int mode, const double* d, const double* F, double* R, int nrow, int ncol, int ldr,
            int /*ncr*/, bool acc) {
  auto Fc = [F, nrow](int i, int j) { return F[i + std::size_t(j) * nrow]; };
  // With acc false the old contents of R are never read, so R may be uncleared memory. Modes 1 and
  // 3 write each element to the position it was read from when ldr equals nrow, so R may then be
  // F; modes 2 and 4 move elements and need separate storage.
  auto out = [R, ldr, acc](int i, int j, double v) {
    double& t = R[i + std::size_t(j) * ldr];
    t = acc ? t + v : v;
  };
  switch (mode) {
    case 1:
      for (int j = 0; j < ncol; ++j)
        for (int i = 0; i < nrow; ++i) out(i, j, d[i] * Fc(i, j));
      break;
    // d has ncol values in modes 2 and 3, nrow in modes 1 and 4. For F 2 x 3, mode 2 takes three
    // values and fills a 3 x 2 result, so ldr must be at least 3.
    case 2:
      for (int j = 0; j < ncol; ++j)
        for (int i = 0; i < nrow; ++i) out(j, i, d[j] * Fc(i, j));
      break;
    case 3:
      for (int j = 0; j < ncol; ++j)
        for (int i = 0; i < nrow; ++i) out(i, j, Fc(i, j) * d[j]);
      break;
    case 4:
      for (int j = 0; j < ncol; ++j)
        for (int i = 0; i < nrow; ++i) out(j, i, Fc(i, j) * d[i]);
      break;
    default: break;
  }
}

void dgdgmul(const double* a, const double* b, double* r, int n, bool acc) {
  for (int i = 0; i < n; ++i) r[i] = acc ? r[i] + a[i] * b[i] : a[i] * b[i];
}

void dgdgsq(const double* a, const double* b, double* R, int n, bool acc) {
  // Clearing first lets the loop below add in both cases; it also means that R must not share
  // memory with a or b.
  if (!acc) rzero(R, n * n);
  for (int i = 0; i < n; ++i) R[i + std::size_t(i) * n] += a[i] * b[i];
}

void vrecip(double* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = 1.0 / x[i];
}

void matmmul2(std::string_view an, std::string_view bn, std::string_view cn, char ta, char tb,
              char tc) {
  const int ia = matchec(an), ib = matchec(bn), ic = matchec(cn);
  const Entry a = entry(ia), b = entry(ib), c = entry(ic);
  const bool adiag = a.shape == kD, bdiag = b.shape == kD;
  const bool transa = ta == 'T' || ta == 't';
  const bool transb = tb == 'T' || tb == 't';
  const bool acc = tc == 'a' || tc == 'A';

  // Where the product is formed: C itself when it can take it in place.
  bool use_tmp;
  // The product is formed as a full rectangle, which packed storage cannot hold.
  if (is_packed(c.shape)) {
    use_tmp = true;
  } else if (!adiag && !bdiag) {
    use_tmp = c.shape == kD || overlaps(c, a) || overlaps(c, b);
  } else if (adiag != bdiag) {
    // Scaling in place is sound only untransposed on the very same matrix;
    // an n x n result never fits a diagonal C.
    const Entry& full = adiag ? b : a;
    const Entry& diag = adiag ? a : b;
    const int ifull = adiag ? ib : ia;
    const bool tfull = adiag ? transb : transa;
    use_tmp = c.shape == kD || overlaps(c, diag) ||
              (overlaps(c, full) && (ic != ifull || tfull));
  } else {
    // Diagonal times diagonal reads and writes the same index, so a linear C may be the very entry
    // of a factor. A full C is cleared before the factors are read, so any overlap then needs the
    // temporary.
    const bool linear_c = c.shape == kD || c.shape == kV;
    use_tmp = (overlaps(c, a) && !(linear_c && ic == ia)) ||
              (overlaps(c, b) && !(linear_c && ic == ib));
  }
  if (use_tmp) {
    // matdef turns an r with equal dimensions into a q, and the copies to and from a packed or
    // diagonal C rely on this, since matmanip converts r to no other shape.
    matdef(kTmpR, 'r', c.rows, c.cols);
    // Copying a d into a q writes only the diagonal, and pool memory arrives uncleared, so the
    // rest must be zeroed first.
    if (c.shape == kD) matzero(kTmpR);
    matcopy(cn, kTmpR);
  }
  const Entry r = use_tmp ? entry(matchec(kTmpR)) : c;
  const double beta = acc ? 1.0 : 0.0;

  // Dimensions of op(A) and op(B): a 3 x 5 A with ta = 't' gives m = 5 and k = 3.
  const int m = transa ? a.cols : a.rows;
  const int k = transa ? a.rows : a.cols;
  const int kb = transb ? b.cols : b.rows;
  const int n = transb ? b.rows : b.cols;
  if (k != kb) fatalerr(1, "matmmul2", "columns of a .ne. rows of b", k, kb);
  if (m != c.rows) fatalerr(2, "matmmul2", "rows of a .ne. rows of c", m, c.rows);
  if (n != c.cols) fatalerr(3, "matmmul2", "columns of b .ne.columns of c", n, c.cols);

  const bool expa = is_packed(a.shape), expb = is_packed(b.shape);
  if (expa) {
    matdef(kTmpX, 'q', a.rows, a.rows);
    matcopy(an, kTmpX);
  }
  if (expb) {
    matdef(kTmpY, 'q', b.rows, b.rows);
    matcopy(bn, kTmpY);
  }
  const double* X = expa ? data(entry(matchec(kTmpX))) : data(a);
  const double* Y = expb ? data(entry(matchec(kTmpY))) : data(b);
  double* R = data(r);

  if (!adiag && !bdiag) {
    // The leading dimensions are the stored row counts, whether or not a factor is transposed.
    cblas_dgemm(CblasColMajor, transa ? CblasTrans : CblasNoTrans,
                transb ? CblasTrans : CblasNoTrans, m, n, k, 1.0, X, a.rows, Y, b.rows, beta, R,
                c.rows);
  } else if (bdiag && !adiag) {
    dgfmul(transa ? 4 : 3, data(b), X, R, a.rows, a.cols, m, n, acc);
  } else if (adiag && !bdiag) {
    dgfmul(transb ? 2 : 1, data(a), Y, R, b.rows, b.cols, m, n, acc);
  } else if (r.shape == kD || r.shape == kV) {
    dgdgmul(data(a), data(b), R, a.rows, acc);
  } else {
    dgdgsq(data(a), data(b), R, a.rows, acc);
  }

  // Temporaries go in reverse order of definition, because matrem returns memory to the pool only
  // when it is the latest request.
  if (expb) matrem(kTmpY);
  if (expa) matrem(kTmpX);
  if (use_tmp) {
    // A plain copy serves accumulation too, as the temporary started from the old C. A packed C
    // gets the symmetric or antisymmetric part of the result.
    matcopy(kTmpR, cn);
    matrem(kTmpR);
  }
}

void matmult(std::string_view A, std::string_view B, std::string_view C) {
  matmmul2(A, B, C, 'n', 'n', 'n');
}

void matinv(std::string_view an) {
  const Entry a = entry(matchec(an));
  const int n = a.rows;
  if (a.shape == kD) {
    const double* x = data(a);
    // All elements are tested before vrecip, which has no zero test of its own, changes the first
    // one.
    for (int i = 0; i < n; ++i)
      if (x[i] == 0.0) fatalerr(2, "matinv", "matrix is singular", a.rows, a.cols);
    vrecip(data(a), n);
    return;
  }
  if (a.shape != kQ && !is_packed(a.shape))
    fatalerr(2, "matinv", "matrix must be quadratic or (anti)symmetric", a.shape, n);
  std::string_view xn = an;
  if (is_packed(a.shape)) {
    matdef(kTmpX, 'q', n, n);
    matcopy(an, kTmpX);
    xn = kTmpX;
  }
  // Columns scaled by the reciprocal diagonal; a zero diagonal element
  // scales by 1 (the inverse is the same for any non-zero scale).
  matdef(kTmpD, 'd', n, n);
  matcopy(xn, kTmpD);
  double* dv = data(entry(matchec(kTmpD)));
  for (int i = 0; i < n; ++i) dv[i] = dv[i] == 0.0 ? 1.0 : 1.0 / dv[i];
  // This forms A D in place. Its inverse is D^-1 A^-1, so multiplying by D from the left after the
  // inversion leaves A^-1. For a single element 4: D = 0.25, the scaled value 1 inverts to 1, and
  // 0.25 * 1 = 0.25.
  matmmul2(xn, kTmpD, xn, 'n', 'n', 'n');
  std::vector<int> l(n), mwork(n);
  double det = 0.0;
  gjinvdet(data(entry(matchec(xn))), n, det, 1.0e-12, l.data(), mwork.data());
  matmmul2(kTmpD, xn, xn, 'n', 'n', 'n');
  // Folds the square work matrix back into packed storage; for a q, xn is A itself and the values
  // stay as they are.
  matcopy(xn, an);
  matrem(kTmpD);
  if (is_packed(a.shape)) matrem(kTmpX);
  // det belongs to the scaled matrix, so it serves only as a zero test.
  if (det == 0.0) fatalerr(2, "matinv", "matrix is singular", a.rows, a.cols);
}

}  // namespace xal
