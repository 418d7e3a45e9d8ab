// Internal-coordinate primitives, 3-vector helpers and array-file helpers.
//
// Conventions: atom numbers i, j, k, l, c are 1-based; xyz(3, nat) holds
// atom a at xyz[3*(a-1) + 0..2] (bohr); a derivative row b(3, nat) has the
// same layout. Angles in radians. Rows hold -dq/dx for bond lengths and
// bond angles, and sgn(tau) * d(cos tau)/dx for torsions (the direction of
// -dtau/dx scaled by |sin tau|). An angle whose sine is below 1e-6 counts
// as linear: no derivative row, and no torsion (tau = 0).
//
// The routines keep no state and allocate nothing.
#pragma once
#include <string_view>

namespace xal {

// r = |x_i - x_j|; with deriv, b(., i) = -(x_i - x_j)/r, b(., j) = -b(., i)
// (only these six elements are written).
void bondlen(int nat, int i, int j, const double* xyz, double& r, bool deriv, double* b);
// theta = angle i-j-k at j, in [0, pi]; with deriv and sin(theta) >= 1e-6
// b is cleared over 3*nat and rows i, j, k get -dtheta/dx.
void bangle(int nat, int i, int j, int k, const double* xyz, double& theta, bool deriv,
            double* b);
// gamma = signed angle of the bond c->i out of the plane c, j, k, positive
// on the side of (e_cj x e_ck); 0 when j, c, k are collinear or the bond
// lies within 1e-6 of the plane's normal. No derivative.
void oopangle(int nat, int i, int j, int k, int c, const double* xyz, double& gamma);
// tau = torsion i-j-k-l in [-pi, pi], positive when u1.(u2 x u3) > 0
// (u1 = x_j - x_i, u2 = x_k - x_j, u3 = x_l - x_k); tau = 0 for a linear
// i-j-k or j-k-l. The sign is taken negative unless (w1 x w2).u2 >= 1e-6
// (w1 = u2 x u1, w2 = u3 x u2), so tau = pi comes out as -pi.
// With deriv (and tau defined): b cleared, rows i..l = sgn(tau) dcos(tau)/dx.
void dihedr(int nat, int i, int j, int k, int l, const double* xyz, double& tau, bool deriv,
            double* b);

// u = a - b, r = |u|, then u normalised (zero when |u|^2 <= 1e-8).
void vdifnrm(double* u, double& r, const double* a, const double* b);
// ok = (x.x > thr); x normalised when ok, else zeroed.
void vnormd(double* x, int n, bool& ok, double thr);
void vscale(int n, double s, double* x);
// c = a x b.
void vcross(const double* a, const double* b, double* c);
// c = a x b normalised (zero when |a x b|^2 <= 1e-8).
void vcrossn(const double* a, const double* b, double* c);
double vdot(int n, const double* a, const double* b);
// sqrt(1 - x^2) for x^2 < 1; 0 for 1 <= |x| <= 1.00001; beyond, a warning
// and 0.
double s2(double x);

// Do xyz a and b (3, nat) hold the same geometry up to a translation (each
// position measured from its geometry's centroid) within tol?
bool same_up_to_translation(int nat, const double* a, const double* b, double tol);

// One unformatted sequential record of n doubles on an open unit.
void rdarr(int unit, int n, double* a);
void wrarr(int unit, int n, const double* a);
// Writes a(1..n) as one unformatted record to <job>.<ext> (unit 1;
// ext's first four characters, trailing blanks dropped).
void wrextfil(int n, std::string_view ext, const double* a);
// Columns 1..min(m, nc) of A(nr, nc) on unit 6 in blocks of six.
void prmat6(int m, int nr, int nc, const double* A);
// Debug print of the basis arrays inx(12, ncs), basdat(13, nsh) and the
// packed density den on unit 6.
void prbasis(int ncs, int nsh, int ncf, int nbf, const int* inx, const double* basdat,
             const double* den);
// Writes k (I6) to the file "converged" (unit 40).
void wrconvd(int k);

}  // namespace xal
