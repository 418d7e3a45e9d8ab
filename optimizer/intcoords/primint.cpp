// Primitive internal coordinates: values, compact B rows, linear-bend
// values and torsion continuity; the caller-owned list types.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

namespace intc {

int iout() { return getivalf(key::iout); }

void out(std::string_view text) { io::write_lines(iout(), text); }

// Callers must put all they have to say in text: it is written first, and the stop that follows
// carries only the code 9.
void stop9(std::string_view text) {
  errstop_text(iout(), text);
  errstop(9);
}

// Sizes are in 8-byte words. The shortage is reported in bytes as long as that figure fits an int,
// which holds up to need = 268435455 (2147483640 bytes); one word more would overflow the cast, so
// memneed gets the word counts instead.
void need_words(std::int64_t free, std::int64_t need, std::string_view name) {
  if (free >= need) return;
  if (8 * need <= INT_MAX) errstopi(int(8 * need), int(name.size()), name);
  memneed(free, need, int(name.size()), name);
}

double dist2(const double* x, int a, int b) {
  const double *p = pos(x, a), *q = pos(x, b);
  const double d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

double dist(const double* x, int a, int b) { return std::sqrt(dist2(x, a, b)); }

double angle(const double* x, int i, int j, int k) {
  double t = 0.0;
  bangle(0, i, j, k, x, t, false, nullptr);
  return t;
}

}  // namespace intc

namespace {

using std::numbers::pi;
constexpr double kTiny = 1e-6;  // linearity and degeneracy tests

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
// clamp turns that into an angle of 0 or pi.
double acos1(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// t = the part of y perpendicular to the unit vector e: e x (y x e).
void perp(const double* e, const double* y, double* t) {
  double w[3];
  // The double product equals y (e.e) - e (e.y), so it leaves the pure perpendicular part only
  // while e has length one.
  vcross(y, e, w);
  vcross(e, w, t);
}

// Unit vectors from atom c to atoms p, q and r, with their lengths.
struct Spokes {
  // The lengths are kept beside the unit vectors because a derivative of an angle has to be
  // divided by the length of the spoke whose end atom moves.
  double u[3], v[3], w[3], ru, rv, rw;
};
Spokes spokes(const double* x, int c, int p, int q, int r) {
  Spokes s;
  const double* xc = intc::pos(x, c);
  vdifnrm(s.u, s.ru, intc::pos(x, p), xc);
  vdifnrm(s.v, s.rv, intc::pos(x, q), xc);
  vdifnrm(s.w, s.rw, intc::pos(x, r), xc);
  return s;
}

// The linear bend in the plane of R from the spokes C->A (u), C->R (v),
// C->B (w).
double in_plane(const Spokes& s) { return pi - acos1(vdot(3, s.v, s.u)) - acos1(vdot(3, s.w, s.v)); }

// The perpendicular linear bend: the unit normals n1 of (R, A) and n2 of
// (B, R) with the lengths a, b of the cross products, and the value; false
// (nothing formed) when a plane is degenerate.
bool perpendicular(const Spokes& s, double* n1, double* n2, double& a, double& b, double& value) {
  // The factor order fixes the sign of the bend. The vectors are units, so a is the sine of the
  // angle between the spokes to R and A, and it vanishes when R lies on the line through C and A.
  vcross(s.v, s.u, n1);
  a = std::sqrt(vdot(3, n1, n1));
  vcross(s.w, s.v, n2);
  b = std::sqrt(vdot(3, n2, n2));
  // Leaving here keeps value as the caller set it, so callers preset it to 0.
  if (a < kTiny || b < kTiny) return false;
  vscale(3, 1.0 / a, n1);
  vscale(3, 1.0 / b, n2);
  // For an exactly linear A-C-B both normals stand at right angles to the spokes, and the result
  // is 0.5 (pi - pi/2 - pi/2) = 0. The half averages the readings taken from the A and B sides.
  value = 0.5 * (pi - acos1(vdot(3, s.u, n2)) - acos1(vdot(3, s.w, n1)));
  return true;
}

}  // namespace

// Zero doubles as the mark of an unknown type; intc::bcol and PrimBCOL both test for it, so a new
// type needs its atom count here as well as a case in bcol.
int prim_atoms(int type) {
  switch (type) {
    case kStretch:
    case kInvDist:
      return 2;
    case kBend:
      return 3;
    case kOutOfPlane:
    case kTorsion:
    case kLinBendC:
    case kLinBendP:
      return 4;
    default:
      return 0;
  }
}

// A negative maxprim is raised to 0 before the cast, which would otherwise turn it into a huge
// size. The arrays run in parallel, with four atom slots per primitive whatever its type.
primint::primint(int maxprim)
    : ktyp(std::size_t(std::max(maxprim, 0)), 0),
      klist(4 * std::size_t(std::max(maxprim, 0)), 0),
      wt(std::size_t(std::max(maxprim, 0)), 0.0),
      ref(std::size_t(std::max(maxprim, 0)), 0.0) {}

// A full list returns false and stays unchanged. With np = 2 the new entry goes to ktyp[2] and
// klist[8..11], and np becomes 3. The torsion reference in ref is not reset.
bool primint::add(int type, int a, int b, int c, int d) {
  if (np >= maxprim()) return false;
  const std::size_t p = std::size_t(np++);
  ktyp[p] = type;
  klist[4 * p] = a;
  klist[4 * p + 1] = b;
  klist[4 * p + 2] = c;
  klist[4 * p + 3] = d;
  wt[p] = 1.0;
  return true;
}

// Unlike primint this list grows, and the caller checks the limit. The three vectors must grow
// together: one type, four atoms and one target per constraint.
void conrec::add(int type, int a, int b, int c, int d, double target) {
  ictyp.push_back(type);
  ic.insert(ic.end(), {a, b, c, d});
  rcon.push_back(target);
}

void conrec::clear() { *this = conrec(); }

// Indices in the row are 1-based Cartesian indices; the loops are 0-based.
std::string intc::bcol(int i, const double* x, primint& prim, int bflag, int tmode, double scale,
                       int iprnt, int* bi, double* bd, double& value, int& ierr) {
  // Failure is assumed from the start, so that each early return reports it; ierr becomes 0 only
  // at the very end. The returned text is empty exactly on success.
  ierr = -1;
  if (iprnt >= 7) intc::out(fmt::ld({"Calculating B-Matrix Column:", i}));
  const int type = prim.type(i);
  const int na = prim_atoms(type);
  // Built on failure only: the loop over primitives allocates nothing.
  auto head = [i] { return "\n  ***ERROR*** B-Matrix Construction  Internal Coordinate " + fmt::I(i, 3) + "\n     "; };
  if (na == 0) return head() + "Unknown internal coordinate type";
  int at[4] = {0, 0, 0, 0};
  for (int k = 0; k < na; ++k) at[k] = prim.atom(i, k + 1);
  const double *xa = intc::pos(x, at[0]), *xb = intc::pos(x, at[1]);
  // Derivative vectors of the atoms, in list order.
  double g[4][3] = {};
  const char* fail = nullptr;

  switch (type) {
    case kStretch: {
      double e[3], r;
      vdifnrm(e, r, xa, xb);
      value = r;
      for (int m = 0; m < 3; ++m) g[0][m] = e[m], g[1][m] = -e[m];
      break;
    }
    case kBend: {
      // A bend is stored with its apex as the third atom, so both unit vectors start there.
      const double* xc = intc::pos(x, at[2]);
      double u[3], v[3], r1, r2;
      vdifnrm(u, r1, xa, xc);
      vdifnrm(v, r2, xb, xc);
      const double co = vdot(3, u, v), si = s2(co);
      value = acos1(co);
      // These products are the denominators below. A length of 2 with a sine of 4e-7 gives 8e-7
      // and is rejected; value already holds the angle by then.
      if (std::abs(r1 * si) < kTiny || std::abs(r2 * si) < kTiny) {
        fail = "Bending coordinate is virtually Linear";
        break;
      }
      for (int m = 0; m < 3; ++m) {
        g[0][m] = (u[m] * co - v[m]) / (r1 * si);
        g[1][m] = (v[m] * co - u[m]) / (r2 * si);
        // Moving all atoms together changes no internal coordinate, so the derivative vectors must
        // add up to zero and the last one follows from the others.
        g[2][m] = -(g[0][m] + g[1][m]);
      }
      break;
    }
    case kOutOfPlane: {
      // The fourth atom is the centre; the first is the one bent out of the plane that the centre
      // forms with the second and third.
      const Spokes sp = spokes(x, at[3], at[0], at[1], at[2]);
      const double *u = sp.u, *v = sp.v, *w = sp.w, r1 = sp.ru, r2 = sp.rv, r3 = sp.rw;
      const double cphi = vdot(3, v, w), sphi = s2(cphi);
      if (sphi < kTiny) {
        value = 0.0;
        fail = "Atoms in base plane for out-of-plane bend are virtually Linear";
        break;
      }
      double nu[3];
      vcrossn(v, w, nu);
      // The sine against the plane normal carries the side, while acos1 of the cosine is never
      // negative; the sign is therefore put back by hand. Swapping the second and third atoms
      // flips the normal and so the sign.
      const double sth = vdot(3, u, nu), cth = s2(sth);
      value = sth < 0 ? -acos1(cth) : acos1(cth);
      // With the spoke upright on the plane, the cross product of nu and u below has no length and
      // gives no direction to normalise.
      if (cth < kTiny) {
        fail = "Out-of-plane bend ill-defined";
        break;
      }
      const double gg = cth * sphi * sphi, wu = vdot(3, w, u), vu = vdot(3, v, u);
      double t[3], ta[3];
      vcrossn(nu, u, t);
      vcrossn(u, t, ta);
      for (int m = 0; m < 3; ++m) {
        g[1][m] = nu[m] * (cphi * wu - vu) / (r2 * gg);
        g[2][m] = nu[m] * (vu * cphi - wu) / (r3 * gg);
        g[0][m] = ta[m] / r1;
        g[3][m] = -(g[0][m] + g[1][m] + g[2][m]);
      }
      break;
    }
    case kTorsion: {
      const double *xc = intc::pos(x, at[2]), *xd = intc::pos(x, at[3]);
      double u[3], v[3], w[3], r1, r2, r3;
      vdifnrm(u, r1, xa, xb);
      vdifnrm(v, r2, xc, xb);
      // This vector runs from the fourth atom to the third, against the sense of the chain; the
      // signs of n2, c3 and tau below rely on it.
      vdifnrm(w, r3, xc, xd);
      const double c2 = vdot(3, u, v), c3 = vdot(3, v, w), s2v = s2(c2), s3v = s2(c3);
      // Length times sine is the distance of an end atom from the central axis; on the axis its
      // torsion has no meaning.
      if (std::abs(r1 * s2v) < kTiny || std::abs(r3 * s3v) < kTiny) {
        value = 0.0;
        fail = "Three or more atoms for torsion are virtually Linear";
        break;
      }
      double n1[3], n2[3], mm[3];
      vcrossn(u, v, n1);
      vcrossn(w, v, n2);
      for (int m = 0; m < 3; ++m) {
        g[0][m] = n1[m] / (r1 * s2v);
        g[3][m] = n2[m] / (r3 * s3v);
        g[1][m] = (r1 * c2 / r2 - 1.0) * g[0][m] - (r3 * c3 / r2) * g[3][m];
        g[2][m] = -(g[0][m] + g[1][m] + g[3][m]);
      }
      vcross(n1, n2, mm);
      const double psi = atan2q(-vdot(3, n1, n2), std::sqrt(vdot(3, mm, mm)));
      // The length of mm has no sign, so the sense of rotation comes from whether mm points along
      // or against the central bond.
      const double tau = vdot(3, mm, v) < 0 ? psi : -psi;
      value = tau;
      const double r = prim.ref[std::size_t(i - 1)];
      if (tmode == 1) {
        // Mode 1 records the torsion as the reference that later mode 2 calls compare with; mode 2
        // itself leaves the reference alone.
        prim.ref[std::size_t(i - 1)] = tau;
      } else if (tmode == 2 && std::abs(tau) > 1.0 && ((tau >= 0) != (r >= 0))) {
        // A torsion passing pi jumps in sign, so it is carried on past pi: reference 3.10 and tau
        // -3.12 give 2 pi - 3.12 = 3.163. The bound of 1 radian leaves true crossings of zero,
        // such as 0.05 to -0.05, as they are.
        value = (r >= 0 ? 1.0 : -1.0) * (2.0 * pi - std::abs(tau));
        if (iprnt >= 4)
          intc::out(fmt::ld({"Torsional sign change  primitive torsion", i}, 17) + "\n" +
                    fmt::ld({"  previous value: ", r}, 17) + "\n" +
                    fmt::ld({"calculated value: ", tau}, 17) + "\n" +
                    fmt::ld({"reassigned value: ", value}, 17));
      }
      break;
    }
    case kLinBendC: {
      // The stored order is A, B, C, R, so the third atom is the centre; below, b is the spoke to
      // R and c the one to B.
      const Spokes sp = spokes(x, at[2], at[0], at[3], at[1]);
      const double *a = sp.u, *b = sp.v, *c = sp.w, ra = sp.ru, rr = sp.rv, rb = sp.rw;
      // Zero when A-C-B is straight, positive when it bends towards R: two angles of 85 degrees
      // leave 10 degrees.
      value = in_plane(sp);
      double t1[3], t2[3], t3[3], u1[3], u2[3], t4[3];
      vcrossn(b, a, t1);
      vcrossn(a, t1, t2);
      vcrossn(t1, b, t3);
      vcrossn(c, b, u1);
      vcrossn(u1, c, u2);
      vcrossn(b, u1, t4);
      for (int m = 0; m < 3; ++m) {
        g[0][m] = t2[m] / ra;
        g[1][m] = u2[m] / rb;
        g[3][m] = (t3[m] + t4[m]) / rr;
        g[2][m] = -(g[0][m] + g[1][m] + g[3][m]);
      }
      break;
    }
    case kLinBendP: {
      const Spokes sp = spokes(x, at[2], at[0], at[3], at[1]);
      const double *u = sp.u, *v = sp.v, *w = sp.w, ra = sp.ru, rr = sp.rv, rb = sp.rw;
      double n1[3], n2[3], a, b;
      value = 0.0;
      if (!perpendicular(sp, n1, n2, a, b, value)) {
        fail = "Linear perpendicular bend is degenerate";
        break;
      }
      const double k = vdot(3, u, n2), l = vdot(3, w, n1);
      // The value is half a sum of arc cosines, and the derivative of each brings 1 / (2 sine); F
      // and G are those denominators.
      const double F = 2.0 * s2(k), G = 2.0 * s2(l);
      if (F < kTiny || G < kTiny) {
        fail = "Linear perpendicular bend ill-defined";
        break;
      }
      double t[3], P[3], Q[3];
      // P is the part of w perpendicular to n1, and Q that of u perpendicular to n2. They carry
      // the change of the normals when a spoke turns.
      vcross(w, n1, t);
      vcross(n1, t, P);
      vcross(u, n2, t);
      vcross(n2, t, Q);
      double pv[3], vq[3], up[3], wq[3];
      vcross(P, v, pv);
      vcross(v, Q, vq);
      vcross(u, P, up);
      vcross(w, Q, wq);
      double ya[3], yb[3], yr[3];
      for (int m = 0; m < 3; ++m) {
        ya[m] = n2[m] / (F * ra) + pv[m] / (G * a * ra);
        yb[m] = n1[m] / (G * rb) + vq[m] / (F * b * rb);
        yr[m] = up[m] / (G * a * rr) - wq[m] / (F * b * rr);
      }
      // Stretching a spoke does not alter its unit vector, so the component along the spoke is
      // removed from each raw gradient.
      perp(u, ya, g[0]);
      perp(w, yb, g[1]);
      perp(v, yr, g[3]);
      for (int m = 0; m < 3; ++m) g[2][m] = -(g[0][m] + g[1][m] + g[3][m]);
      break;
    }
    case kInvDist: {
      double d[3];
      for (int m = 0; m < 3; ++m) d[m] = xa[m] - xb[m];
      const double r = std::sqrt(vdot(3, d, d));
      value = scale / r;
      // With scale 1 and r = 2 the value is 0.5 and f is 1/8; times a separation of 2 this gives a
      // slope of -0.25, which is -1/r^2.
      const double f = scale / (r * r * r);
      for (int m = 0; m < 3; ++m) g[0][m] = -f * d[m], g[1][m] = f * d[m];
      break;
    }
  }

  // This return comes before the row is stored, so bi and bd keep their old contents after a
  // failure.
  if (fail) return head() + fail + "\n     Internal Coordinate " + fmt::I(i, 3) + " became Ill-Conditioned";
  if (bflag == 1)
    for (int k = 0; k < na; ++k)
      for (int m = 0; m < 3; ++m) {
        // Atom 3 fills columns 7, 8 and 9. The row has 3 na entries in list order of the atoms,
        // not sorted by column.
        bi[3 * k + m] = 3 * (at[k] - 1) + m + 1;
        bd[3 * k + m] = g[k][m];
      }
  ierr = 0;
  return {};
}

void PrimBCOL(int i, int /*N*/, const double* x, primint& prim, int /*vflag*/, int bflag, int tmode,
              double scale, int iprnt, int* bi, double* bd, double& value, int& ierr) {
  const std::string fail = intc::bcol(i, x, prim, bflag, tmode, scale, iprnt, bi, bd, value, ierr);
  // An unknown type is reported at every print level, an ill-defined one from 4 on.
  if (!fail.empty() && (iprnt >= 4 || prim_atoms(prim.type(i)) == 0)) intc::out(fail);
}

double LinCVAL(int A, int C, int B, int R, const double* x) { return in_plane(spokes(x, C, A, R, B)); }

double LinPVAL(int A, int C, int B, int R, const double* x) {
  double n1[3], n2[3], a, b, value = 0.0;
  // The result flag can be dropped because value was preset, so a degenerate plane reads as 0.
  perpendicular(spokes(x, C, A, R, B), n1, n2, a, b, value);
  return value;
}

// Shifts t by a full turn when that brings it closer to ref: ref 3.0 and t -3.1 give 3.183, while
// ref 0.1 and t -0.1 stay. Nothing happens when either is zero.
void TorCONT(double ref, double& t) {
  if (!((ref > 0 && t < 0) || (ref < 0 && t > 0))) return;
  const double alt = t - (t > 0 ? 1.0 : -1.0) * 2.0 * pi;
  if (std::abs(ref - t) > std::abs(ref - alt)) t = alt;
}

}  // namespace xal
