// Small numerical routines of the point-group finder: the packed Jacobi
// diagonaliser, frames from vectors, rotation and reflection matrices and
// tolerance tests. Index conventions as in pointgroup.h (packed and matrix
// element positions 1-based in the comments, arrays 0-based).
#include <cmath>

#include "framework/fatal.h"
#include "molecule/pointgroup.h"

namespace xal {

namespace {

// The upper triangle is stored column by column, so (2, 3) lands at 3*2/2 + 2 - 1 = 4, and (3, 2)
// gives the same slot.
inline int pk(int i, int j) {  // packed position (0-based) of (i, j), 1-based, any order
  if (i > j) std::swap(i, j);
  return j * (j - 1) / 2 + i - 1;
}

inline double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline void cross3(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// Works in place: the eigenvalues end up unsorted on the diagonal of ap. Each rotation is
// multiplied into the columns of v, so v must come in as the identity for its columns to be the
// eigenvectors. thr must be positive; with a zero threshold a zero element between equal diagonals
// would be rotated and divide by r = 0.
void JacobiP(double* ap, double* v, int n, double thr, int& ierr) {
  ierr = 0;
  double sall = 0.0, soff = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= j; ++i) {
      const double a2 = ap[pk(i, j)] * ap[pk(i, j)];
      sall += a2;
      if (i != j) soff += a2;
    }
  if (sall <= 0.0) {
    warnmsg(kSymWarnTitle, "  Attempting to Diagonalize Zero Matrix");
    return;
  }
  if (n == 1) return;
  // sall counts each off-diagonal pair once; adding soff gives the squared norm of the full
  // symmetric matrix, which makes the final threshold relative to the matrix's scale.
  const double tfin = thr * std::sqrt((sall + soff) / n);
  const double gswitch = thr * soff * double(n) * double(n);
  double t = 0.0;
  for (int sweep = 1;; ++sweep) {
    // soff runs down by a^2 per rotation and may dip below 0 by rounding.
    t = soff >= gswitch ? std::sqrt(std::fmax(2.0 * soff, 0.0)) / n : 0.001 * t;
    if (t < tfin) t = tfin;
    int nrot = 0;
    for (int j = 2; j <= n; ++j) {
      for (int i = 1; i < j; ++i) {
        const double a = ap[pk(i, j)];
        if (std::fabs(a) < t) continue;
        const double aii = ap[pk(i, i)], ajj = ap[pk(j, j)];
        const double d = 0.5 * (ajj - aii), m = 0.5 * (ajj + aii);
        double r = std::sqrt(a * a + d * d);
        // Giving r the sign of d keeps d + r free of cancellation and c at least sqrt(1/2), the
        // smaller rotation. With aii = ajj = 2 and a = 1: d = 0, r = 1, c = s = 0.7071, and the
        // diagonal becomes 1 and 3.
        if (d < 0.0) r = -r;
        const double c = std::sqrt((d + r) / (2.0 * r));
        const double s = a / (2.0 * r * c);
        ap[pk(i, i)] = m - r;
        ap[pk(j, j)] = m + r;
        ap[pk(i, j)] = 0.0;
        for (int k = 1; k <= n; ++k) {
          if (k == i || k == j) continue;
          // Both old values are read before either is overwritten, since each new one mixes the
          // two.
          const double aki = ap[pk(k, i)], akj = ap[pk(k, j)];
          ap[pk(k, i)] = c * aki - s * akj;
          ap[pk(k, j)] = s * aki + c * akj;
        }
        for (int k = 0; k < n; ++k) {
          const double vki = v[k + n * (i - 1)], vkj = v[k + n * (j - 1)];
          v[k + n * (i - 1)] = c * vki - s * vkj;
          v[k + n * (j - 1)] = s * vki + c * vkj;
        }
        soff -= a * a;
        ++nrot;
      }
    }
    if (sweep >= 64) {
      warnmsg(kSymWarnTitle, "  Problems attaining Diagonalization threshold");
      ierr = 1;
      return;
    }
    // A rotation can enlarge elements already passed in the same sweep, so only a sweep at the
    // final threshold without any rotation ends the iteration.
    if (t > tfin || nrot > 0) continue;
    return;
  }
}

// Unit vectors are appended after the inputs, so dependent or zero inputs still yield a full
// frame. ierr counts the axes filled in this way: two parallel inputs along x give 2. The frame's
// handedness is not fixed.
void GSortho(int n, const double* vecs, double* frame, int& ierr) {
  if (n <= 0) {
    ierr = 4;
    return;
  }
  static constexpr double kUnit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int nacc = 0, missing = 0;
  for (int c = 0; c < n + 3; ++c) {
    // Taken once the inputs are used up, before any unit vector can raise nacc.
    if (c == n) missing = 3 - nacc;
    const double* src = c < n ? vecs + 3 * c : kUnit + 3 * (c - n);
    double r[3] = {src[0], src[1], src[2]};
    for (int f = 0; f < nacc; ++f) {
      const double* e = frame + 3 * f;
      const double p = dot3(r, e);
      for (int k = 0; k < 3; ++k) r[k] -= p * e[k];
    }
    const double len = std::sqrt(dot3(r, r));
    if (len > 1e-5) {
      for (int k = 0; k < 3; ++k) frame[3 * nacc + k] = r[k] / len;
      if (++nacc == 3) {
        ierr = c < n ? 0 : missing;
        return;
      }
    }
  }
  ierr = 4;
}

// Z must be a unit vector, or the projection leaves a part along it. X comes from the first
// Cartesian axis not along Z, and Y = Z x X makes the frame right-handed: Z = (1, 0, 0) gives X =
// (0, 1, 0), Y = (0, 0, 1).
void AxisFrame(const double* Z, double* X, double* Y, int& ierr) {
  for (int u = 0; u < 3; ++u) {
    double r[3] = {0, 0, 0};
    r[u] = 1.0;
    const double p = Z[u];
    for (int k = 0; k < 3; ++k) r[k] -= Z[k] * p;
    const double len = std::sqrt(dot3(r, r));
    if (len >= 1e-6) {
      for (int k = 0; k < 3; ++k) X[k] = r[k] / len;
      cross3(Z, X, Y);
      ierr = 0;
      return;
    }
  }
  ierr = -1;
}

void FrameXYZ(int n, double* xyz, const double* X, const double* Y, const double* Z) {
  for (int i = 0; i < n; ++i) {
    double* r = xyz + 3 * i;
    // All three components are needed before r, which is also the output, is overwritten.
    const double x = dot3(r, X), y = dot3(r, Y), z = dot3(r, Z);
    r[0] = x;
    r[1] = y;
    r[2] = z;
  }
}

// Column-major matrix turning X towards Y by theta, with the Z component scaled by q: 1 for a
// proper rotation, -1 for an improper one. theta = pi with q = -1 gives the inversion.
void SymOpMat(const double* X, const double* Y, const double* Z, double theta, double q,
              double* R) {
  const double c = std::cos(theta), s = std::sin(theta);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      R[i + 3 * j] = c * (X[i] * X[j] + Y[i] * Y[j]) + s * (Y[i] * X[j] - X[i] * Y[j]) +
                     q * Z[i] * Z[j];
}

// Same result as applying SymOpMat with q = 1, without building the matrix.
void RotVec(const double* X, const double* Y, const double* Z, const double* v, double theta,
            double* out) {
  const double a = dot3(v, X), b = dot3(v, Y), z = dot3(v, Z);
  const double c = std::cos(theta), s = std::sin(theta);
  for (int k = 0; k < 3; ++k) out[k] = X[k] * (c * a - s * b) + Y[k] * (s * a + c * b) + Z[k] * z;
}

// The q = -1 counterpart of RotVec; theta = 0 leaves a plain reflection through the XY plane.
void SRotVec(const double* X, const double* Y, const double* Z, const double* v, double theta,
             double* out) {
  const double a = dot3(v, X), b = dot3(v, Y), z = dot3(v, Z);
  const double c = std::cos(theta), s = std::sin(theta);
  for (int k = 0; k < 3; ++k) out[k] = X[k] * (c * a - s * b) + Y[k] * (s * a + c * b) - Z[k] * z;
}

// n must have unit length; n = (0, 0, 1) gives diag(1, 1, -1).
void ReflMat(const double* n, double* R) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) R[i + 3 * j] = (i == j ? 1.0 : 0.0) - 2.0 * n[i] * n[j];
}

void ReflPoint(const double* p0, const double* n, const double* p, double* out) {
  const double d[3] = {p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]};
  const double f = 2.0 * dot3(n, d);
  for (int k = 0; k < 3; ++k) out[k] = p[k] - f * n[k];
}

// A vector shorter than 0.001 keeps its components, but its length is still returned.
double VecNorm(double* v, int& ierr) {
  const double len = std::sqrt(dot3(v, v));
  if (len >= 0.001) {
    for (int k = 0; k < 3; ++k) v[k] /= len;
    ierr = 0;
  } else {
    ierr = -1;
  }
  return len;
}

// Expects unit vectors; opposite directions count as parallel. The cosine is flat near 1, so tol =
// 0.01 admits about 8 degrees, whereas in VecPerp it admits about 0.6.
bool VecPar(const double* a, const double* b, double tol) {
  return std::fabs(std::fabs(dot3(a, b)) - 1.0) < tol;
}

bool VecPerp(const double* a, const double* b, double tol) { return std::fabs(dot3(a, b)) < tol; }

double Det3(const double* m) {
  return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
         m[6] * (m[1] * m[5] - m[4] * m[2]);
}

// c must not overlap a or b, which are still being read while it is written. As an operation, b
// acts first.
void MatMul3(const double* a, const double* b, double* c) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      c[i + 3 * j] = a[i] * b[3 * j] + a[i + 3] * b[3 * j + 1] + a[i + 6] * b[3 * j + 2];
}

double MatDist(const double* a, const double* b, int m) {
  double s = 0.0;
  for (int i = 0; i < m; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s);
}

// Bounds each element separately, so it is looser than MatDist with the same tol: nine differences
// of 0.9 tol pass here but have a distance of 2.7 tol.
bool MatEq(const double* a, const double* b, int m, double tol) {
  for (int i = 0; i < m; ++i)
    if (std::fabs(a[i] - b[i]) > tol) return false;
  return true;
}

int FindInt(const int* list, int n, int value) {
  for (int i = 0; i < n; ++i)
    if (list[i] == value) return i + 1;
  return 0;
}

// Distances are measured from the origin, so xyz must already be centred.
void AtomDist(int n, const double* xyz, double* dist, int& ierr) {
  if (n < 1) {
    ierr = -1;
    return;
  }
  for (int i = 0; i < n; ++i) dist[i] = std::sqrt(dot3(xyz + 3 * i, xyz + 3 * i));
  ierr = 0;
}

}  // namespace xal
