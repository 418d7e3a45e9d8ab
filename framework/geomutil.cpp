/*
 * Computes bond lengths, bond angles, out-of-plane angles and torsions with derivative rows, and
 * reads, writes or prints arrays on numbered units. The angle routines get cosines from
 * interatomic distances or unit vectors and share the two thresholds below to decide when a
 * geometry is too degenerate to go on. Results come back through reference and pointer arguments,
 * with no state held between calls. A failed array record stops the job, so callers get no status
 * back.
 */
#include "framework/geomutil.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/textutil.h"
#include "framework/units.h"

namespace xal {
namespace {

constexpr double kLinear = 1e-6;   // sine below which an angle counts as linear
constexpr double kZeroSq = 1e-8;   // squared length below which a vector is zero

const double* atom(const double* xyz, int a) { return xyz + 3 * (a - 1); }

double dist(const double* a, const double* b) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

void sub(const double* a, const double* b, double* c) {
  for (int m = 0; m < 3; ++m) c[m] = a[m] - b[m];
}

// Rounding can push the cosine of a straight or folded angle just past 1, where acos and sqrt(1 -
// c*c) would give NaN; 1.0000000000000002 becomes 1.
double clamp1(double c) { return std::abs(c) > 1.0 ? (c > 0 ? 1.0 : -1.0) : c; }

// Cosine of the angle at b of the triangle with sides ab, bc and ac.
double cos_law(double ab, double bc, double ac) {
  return clamp1((ab * ab + bc * bc - ac * ac) / (2.0 * ab * bc));
}

[[noreturn]] void array_io_fail(std::string_view what, int unit) {
  std::string path = io::unit_path(unit);
  fatalerr(0, what, "Unformatted record I/O failed on unit " + std::to_string(unit) +
                        (path.empty() ? std::string() : " (file " + path + ")"));
}

}  // namespace

void bondlen(int nat, int i, int j, const double* xyz, double& r, bool deriv, double* b) {
  double d[3];
  sub(atom(xyz, i), atom(xyz, j), d);
  r = std::sqrt(vdot(3, d, d));
  if (!deriv) return;
  for (int m = 0; m < 3; ++m) {
    b[3 * (i - 1) + m] = -d[m] / r;
    b[3 * (j - 1) + m] = d[m] / r;
  }
}

void bangle(int nat, int i, int j, int k, const double* xyz, double& theta, bool deriv,
            double* b) {
  const double *xi = atom(xyz, i), *xj = atom(xyz, j), *xk = atom(xyz, k);
  const double rij = dist(xi, xj), rjk = dist(xj, xk), rik = dist(xi, xk);
  const double c = cos_law(rij, rjk, rik);
  theta = std::acos(c);
  const double s = std::sqrt(1.0 - c * c);
  // theta is already set here, so a linear angle still returns its value while b is left as it
  // was.
  if (!deriv || s < kLinear) return;
  std::fill_n(b, 3 * nat, 0.0);
  for (int m = 0; m < 3; ++m) {
    const double eji = (xi[m] - xj[m]) / rij, ejk = (xk[m] - xj[m]) / rjk;
    // dtheta/dx_i is -(ejk - c*eji)/(rij*s); leaving out the minus sign gives the -dtheta/dx rows.
    // For a right angle c is 0 and s is 1, so bi is ejk/rij.
    const double bi = (ejk - c * eji) / (rij * s);
    const double bk = (eji - c * ejk) / (rjk * s);
    b[3 * (i - 1) + m] = bi;
    b[3 * (k - 1) + m] = bk;
    b[3 * (j - 1) + m] = -(bi + bk);
  }
}

void oopangle(int nat, int i, int j, int k, int c, const double* xyz, double& gamma) {
  gamma = 0.0;
  double e1[3], e2[3], e3[3], n[3], r;
  vdifnrm(e1, r, atom(xyz, i), atom(xyz, c));
  vdifnrm(e2, r, atom(xyz, j), atom(xyz, c));
  vdifnrm(e3, r, atom(xyz, k), atom(xyz, c));
  // s2 turns the cosine between the two plane bonds into a sine; near zero they span no plane and
  // gamma stays 0.
  if (s2(vdot(3, e2, e3)) < kLinear) return;
  vcrossn(e2, e3, n);
  const double c1 = vdot(3, e1, n);
  const double s1 = s2(c1);
  if (s1 < kLinear) return;
  // c1 is the sine of the elevation above the plane and s1 its cosine, so acos gives only the size
  // and c1 the sign: c1 = -0.5 gives s1 = 0.866 and gamma = -0.524.
  gamma = std::acos(s1);
  if (c1 < 0) gamma = -gamma;
}

void dihedr(int nat, int i, int j, int k, int l, const double* xyz, double& tau, bool deriv,
            double* b) {
  tau = 0.0;
  const double *xi = atom(xyz, i), *xj = atom(xyz, j), *xk = atom(xyz, k), *xl = atom(xyz, l);
  const double rij = dist(xi, xj), rik = dist(xi, xk), rjk = dist(xj, xk);
  const double rjl = dist(xj, xl), rkl = dist(xk, xl);
  double u1[3], u2[3], u3[3], w1[3], w2[3], w3[3];
  sub(xj, xi, u1);
  sub(xk, xj, u2);
  sub(xl, xk, u3);
  vcross(u2, u1, w1);
  vcross(u3, u2, w2);
  const double c1 = cos_law(rij, rjk, rik);
  const double c2 = cos_law(rkl, rjk, rjl);
  const double sn1 = std::sqrt(1.0 - c1 * c1), sn2 = std::sqrt(1.0 - c2 * c2);
  // W1 and W2 are divisors below, so a linear triple must leave here, with tau still 0 and b
  // untouched.
  if (sn1 < kLinear || sn2 < kLinear) return;
  // |w1| = rij rjk sn1, |w2| = rjk rkl sn2; cos(tau) = N / P.
  const double W1 = rij * rjk * sn1, W2 = rjk * rkl * sn2;
  const double N = vdot(3, w1, w2);
  const double P = W1 * W2;
  tau = std::acos(clamp1(N / P));
  vcross(w1, w2, w3);
  // acos loses the sign, which the direction of w3 along u2 restores. For atoms at (1,0,0),
  // (0,0,0), (0,0,1), (0,1,1), w3 is (0,0,1), its product with u2 is 1 and tau stays +pi/2.
  if (!(vdot(3, w3, u2) >= 1e-6)) tau = -tau;
  if (!deriv) return;

  // dN/du1 = w2 x u2, dN/du2 = u1 x w2 + w1 x u3, dN/du3 = u2 x w1;
  // dW1/du1 = (|u2|^2 u1 - (u1.u2) u2)/W1, dW1/du2 = (|u1|^2 u2 - (u1.u2) u1)/W1,
  // dW2/du2 = (|u3|^2 u2 - (u2.u3) u3)/W2, dW2/du3 = (|u2|^2 u3 - (u2.u3) u2)/W2.
  double dn1[3], dn2[3], dn3[3], t[3];
  vcross(w2, u2, dn1);
  vcross(u1, w2, dn2);
  vcross(w1, u3, t);
  for (int m = 0; m < 3; ++m) dn2[m] += t[m];
  vcross(u2, w1, dn3);
  const double s11 = vdot(3, u1, u1), s22 = vdot(3, u2, u2), s33 = vdot(3, u3, u3);
  const double s12 = vdot(3, u1, u2), s23 = vdot(3, u2, u3);
  const double g = tau < 0 ? -1.0 : 1.0;
  // Quotient rule for cos(tau) = N/P: each derivative is dN/P - N*dP/P^2, where dp1 to dp3 hold dP
  // = W2*dW1 + W1*dW2.
  const double a = 1.0 / P, q = N / (P * P);
  std::fill_n(b, 3 * nat, 0.0);
  for (int m = 0; m < 3; ++m) {
    const double dp1 = W2 * (s22 * u1[m] - s12 * u2[m]) / W1;
    const double dp2 =
        W2 * (s11 * u2[m] - s12 * u1[m]) / W1 + W1 * (s33 * u2[m] - s23 * u3[m]) / W2;
    const double dp3 = W1 * (s22 * u3[m] - s23 * u2[m]) / W2;
    const double d1 = a * dn1[m] - q * dp1;  // dcos/du1
    const double d2 = a * dn2[m] - q * dp2;
    const double d3 = a * dn3[m] - q * dp3;
    // Chain rule from bond vectors to atoms: x_j ends u1 and starts u2, so it takes d1 - d2. The
    // four rows sum to zero, as a common shift changes no torsion.
    b[3 * (i - 1) + m] = -g * d1;
    b[3 * (j - 1) + m] = g * (d1 - d2);
    b[3 * (k - 1) + m] = g * (d2 - d3);
    b[3 * (l - 1) + m] = g * d3;
  }
}

void vdifnrm(double* u, double& r, const double* a, const double* b) {
  sub(a, b, u);
  // r has to be taken before vnormd overwrites u, and it keeps the true length even when u is
  // zeroed.
  r = std::sqrt(vdot(3, u, u));
  bool ok;
  vnormd(u, 3, ok, kZeroSq);
}

void vnormd(double* x, int n, bool& ok, double thr) {
  const double s = vdot(n, x, x);
  ok = s > thr;
  if (ok)
    vscale(n, 1.0 / std::sqrt(s), x);
  else
    std::fill_n(x, std::max(n, 0), 0.0);
}

void vscale(int n, double s, double* x) {
  for (int m = 0; m < n; ++m) x[m] *= s;
}

void vcross(const double* a, const double* b, double* c) {
  // The products go through locals so that c may be the same array as a or b.
  const double c0 = a[1] * b[2] - a[2] * b[1];
  const double c1 = a[2] * b[0] - a[0] * b[2];
  const double c2 = a[0] * b[1] - a[1] * b[0];
  c[0] = c0;
  c[1] = c1;
  c[2] = c2;
}

void vcrossn(const double* a, const double* b, double* c) {
  vcross(a, b, c);
  bool ok;
  vnormd(c, 3, ok, kZeroSq);
}

double vdot(int n, const double* a, const double* b) {
  double s = 0.0;
  for (int m = 0; m < n; ++m) s += a[m] * b[m];
  return s;
}

double s2(double x) {
  const double ax = std::abs(x);
  if (ax > 1.00001) {
    warnmsg("function s2", " ARGUMENT OF FUNCTION s2 IS greater than 1.000001", 0, 0);
    return 0.0;
  }
  // A slight excess from rounding is taken as exactly 1: x = 1.000005 gives 0 with no warning.
  if (ax >= 1.0) return 0.0;
  return std::sqrt(1.0 - x * x);
}

bool same_up_to_translation(int nat, const double* a, const double* b, double tol) {
  double ca[3] = {0, 0, 0}, cb[3] = {0, 0, 0};
  for (int i = 0; i < nat; ++i)
    for (int k = 0; k < 3; ++k) {
      ca[k] += a[3 * i + k] / nat;
      cb[k] += b[3 * i + k] / nat;
    }
  // The test is negated so that a NaN coordinate counts as a difference; with nat = 0 nothing is
  // compared and the answer is true.
  for (int i = 0; i < 3 * nat; ++i)
    if (!(std::abs((a[i] - ca[i % 3]) - (b[i] - cb[i % 3])) <= tol)) return false;
  return true;
}

void rdarr(int unit, int n, double* a) {
  if (io::read_record(unit, {io::bytes_of_mut(a, std::size_t(std::max(n, 0)))}) != 0)
    array_io_fail("rdarr", unit);
}

void wrarr(int unit, int n, const double* a) {
  if (io::write_record(unit, {io::bytes_of(a, std::size_t(std::max(n, 0)))}) != 0)
    array_io_fail("wrarr", unit);
}

void wrextfil(int n, std::string_view ext, const double* a) {
  const std::string path =
      getchtrim(key::jobname) + "." + rtrim(ext.substr(0, std::min<std::size_t>(4, ext.size())));
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.form = io::Form::Unformatted;
  spec.staged = true;
  if (io::open(1, path, spec) != 0) fatalerr(0, "wrextfil", "Unable to open file " + path);
  wrarr(1, n, a);
  // A failing close also stops the job, since success of the write alone does not show that the
  // file was replaced.
  if (io::close(1) != 0) fatalerr(0, "wrextfil", "Unable to replace " + path);
}

void prmat6(int m, int nr, int nc, const double* A) {
  const int p = std::min(m, nc);
  for (int c0 = 0; c0 < p; c0 += 6) {
    const int c1 = std::min(p, c0 + 6);
    io::write_lines(6, fmt::ff("(/)", {}));
    // A is stored by columns, so element (r, c) is at c*nr + r. With p = 8 the first block prints
    // columns 0 to 5 and the second 6 and 7.
    for (int r = 0; r < nr; ++r) {
      std::string line = " ";
      for (int c = c0; c < c1; ++c) line += fmt::F(A[std::size_t(c) * nr + r], 12, 6);
      io::write_line(6, line);
    }
  }
}

void prbasis(int ncs, int nsh, int ncf, int nbf, const int* inx, const double* basdat,
             const double* den) {
  io::write_line(6, fmt::ld({"ncs:", ncs, " nsh:", nsh, " ncf:", ncf, " nbf:", nbf}));
  io::write_line(6, fmt::ld({"INX array is:"}));
  for (int k = 0; k < 12; ++k) {
    std::string line;
    for (int s = 0; s < ncs; ++s) line += " " + std::to_string(inx[12 * s + k]);
    io::write_line(6, line);
  }
  io::write_line(6, fmt::ld({"BASDAT array is:"}));
  prmat6(nsh, 13, nsh, basdat);
  // Only the lower triangle is stored, row by row: i = 3, j = 2 is at 3 + 2 - 1 = 4.
  io::write_line(6, fmt::ld({"density matrix is:"}));
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j)
      io::write_line(6, fmt::ld({i, "  ", j, "  ", den[i * (i - 1) / 2 + j - 1]}));
}

void wrconvd(int k) {
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  if (io::open(40, "converged", spec) != 0) fatalerr(0, "wrconvd", "Unable to open file converged");
  io::write_line(40, fmt::I(k, 6));
  io::close(40);
}

}  // namespace xal
