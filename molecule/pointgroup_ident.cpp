// Group identification of the point-group finder: order codes and axes of
// the operations, reference elements, the Schoenflies name, and the
// standard orientation. Operation indices are 1-based where stored.
#include <cmath>
#include <numbers>

#include "framework/fatal.h"
#include "molecule/pointgroup.h"
#include "molecule/pointgroup_search.h"

namespace xal {

namespace {

constexpr double kUnit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Neither parallel nor perpendicular.
bool oblique(const double* a, const double* b, double tol) {
  // Both tests ignore the sign of the vectors, so the arbitrary direction of an axis does not
  // matter.
  return !VecPar(a, b, tol) && !VecPerp(a, b, tol);
}

// Letter, order (one or two digits), suffix, blank-padded to 4 characters.
std::string group_name(char letter, int order, const char* suffix) {
  std::string s(1, letter);
  s += std::to_string(order);
  s += suffix;
  s.resize(4, ' ');
  return s;
}

}  // namespace

// Raises R to successive powers until the unit matrix appears: a turn by 120 degrees gives 3.
// Improper matrices are accepted too, and an S3 gives 6. The value 100 means failure, and ClassOps
// tests for it.
int RotOrder(const double* R, double t2) {
  double p[9], q[9];
  for (int k = 0; k < 9; ++k) p[k] = R[k];
  for (int k = 1; k <= 99; ++k) {
    if (MatEq(p, kUnit, 9, t2)) return k;
    MatMul3(p, R, q);
    for (int m = 0; m < 9; ++m) p[m] = q[m];
  }
  warnmsg(kSymWarnTitle, "  Potential Problems with C3 axes");
  return 100;
}

// Works from the eigenvalues of each symmetric part. For a turn by theta they are q, cos(theta),
// cos(theta), with q = +1 for proper and -1 for improper matrices, so their sum tau fixes the
// angle. Codes are n for Cn, -n for Sn, -1 for a reflection and -2 for the inversion.
void ClassOps(const double* ops, int nops, const int* inv, double t2, PgClass& cl, int& ierr) {
  ierr = 0;
  cl.code.assign(std::size_t(nops), 0);
  cl.axis.assign(3 * std::size_t(nops), 0.0);
  cl.pprin = cl.w = cl.iprin = cl.c = 0;
  int cmin = 0;
  int prevpos = 0;  // eigenvector position chosen for the previous operation
  for (int i = 1; i <= nops; ++i) {
    if (inv[i - 1] > i) continue;  // handled from the later of the pair
    const double* R = ops + 9 * (i - 1);
    // Symmetric part, packed (xx, xy, yy, xz, yz, zz).
    double ap[6] = {R[0], 0.5 * (R[3] + R[1]), R[4], 0.5 * (R[6] + R[2]), 0.5 * (R[7] + R[5]),
                    R[8]};
    double v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int e = 0;
    JacobiP(ap, v, 3, 1e-14, e);
    if (e != 0) {
      ierr = e;
      return;
    }
    const double lam[3] = {ap[0], ap[2], ap[5]};
    const double tau = lam[0] + lam[1] + lam[2];
    const bool proper = Det3(R) > 0.0;
    int code = 0;
    if (std::fabs(tau - 3.0) < t2) {
      code = 1;
    } else if (std::fabs(tau + 3.0) < t2) {
      code = -2;
    } else if (std::fabs(tau - 1.0) < t2) {
      // From tau = q + 2 cos(theta), a sum of 1 means 90 degrees for a proper matrix (C4) but 0
      // degrees for an improper one, a plain reflection.
      code = proper ? 4 : -1;
    } else if (std::fabs(tau + 1.0) < t2) {
      code = proper ? 2 : -4;
    } else if (proper) {
      code = RotOrder(R, t2);
      if (code == 100) {
        ierr = 1;
        return;
      }
    } else {
      double neg[9];
      for (int k = 0; k < 9; ++k) neg[k] = -R[k];
      const int r1 = RotOrder(R, t2);
      if (r1 == 100) {
        ierr = 1;
        return;
      }
      const int r2 = RotOrder(neg, t2);
      if (r2 == 100) {
        ierr = 1;
        return;
      }
      // An S3 and its negative both have order 6, and 6 / 2 = 3 is odd, so the code is -3. An S6
      // also has order 6, but its negative has order 3, so the code is -6.
      code = (r1 == r2 && (r1 / 2) % 2 == 1) ? -(r1 / 2) : -r1;
    }
    // Axis: eigenvector of the eigenvalue +1 (proper) or -1 (improper).
    int pos = -1;
    const double want = proper ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k)
      if (std::fabs(lam[k] - want) < t2) {
        pos = k;
        break;
      }
    if (pos < 0) pos = prevpos;
    prevpos = pos;
    const int j = inv[i - 1];
    // An operation and its inverse share code and axis; a self-inverse one is simply written
    // twice.
    for (int target : {i, j}) {
      cl.code[target - 1] = code;
      for (int k = 0; k < 3; ++k) cl.axis[3 * (target - 1) + k] = v[k + 3 * pos];
    }
    // The strict comparison keeps the first operation handled among those of highest order.
    if (code > 0 && code > cl.w) {
      cl.w = code;
      cl.pprin = i;
    }
    // Reflections (-1) are left out, but the inversion (-2) counts and can make c equal to 2.
    if (code < -1 && code < cmin) {
      cmin = code;
      cl.iprin = i;
    }
  }
  cl.c = -cmin;
  // With c = 2 the inversion is the highest improper operation, and it singles out no direction.
  // The last C2 in the list takes its place; if there is none, iprin stays on the inversion.
  if (cl.c == 2) {
    for (int k = nops; k >= 1; --k)
      if (cl.code[k - 1] == 2) {
        cl.iprin = k;
        break;
      }
  }
}

// Each mark keeps the first operation that qualifies and stays 0 when none does; NameGRP uses the
// marks both as yes/no tests and as operation numbers.
void SymMarks(const PgClass& cl, int nops, double t2, PgMarks& mk) {
  mk = PgMarks{};
  const double* pp = cl.pprin > 0 ? cl.axis.data() + 3 * (cl.pprin - 1) : nullptr;
  const double* ip = cl.iprin > 0 ? cl.axis.data() + 3 * (cl.iprin - 1) : nullptr;
  for (int i = 1; i <= nops; ++i) {
    const int code = cl.code[i - 1];
    const double* a = cl.axis.data() + 3 * (i - 1);
    if (code == 2) {
      if (mk.p2 == 0 && pp && VecPerp(a, pp, t2)) mk.p2 = i;
      if (mk.i2 == 0 && ip && VecPerp(a, ip, t2)) mk.i2 = i;
    }
    if (code == -1) {
      // The axis of a reflection is the normal of its plane, so parallel to a main axis means a
      // horizontal plane and perpendicular a vertical one.
      if (mk.sh == 0 && ((pp && VecPar(a, pp, t2)) || (ip && VecPar(a, ip, t2)))) mk.sh = i;
      if (mk.sv == 0 && ((pp && VecPerp(a, pp, t2)) || (ip && VecPerp(a, ip, t2)))) mk.sv = i;
    }
    if (mk.cu == 0) {
      // A threefold axis oblique to the main axes occurs only in cubic and icosahedral groups.
      // When the principal axis is itself threefold, an oblique C2 serves as well.
      const bool c3 = code == 3 && (!pp || oblique(a, pp, t2)) && (!ip || oblique(a, ip, t2));
      const bool c2 = cl.w == 3 && code == 2 && pp && oblique(a, pp, t2);
      if (c3 || c2) mk.cu = i;
    }
  }
}

// Finds the C3 direction nearest a C5 axis along z, as the eigenvector for eigenvalue 1 of the
// symmetric part of a 120-degree turn. With b = 0.795 and c = 0.607 the result is (0.607, 0,
// 0.795); its last component is the cosine NameGRP looks for.
void IcoCos(double* v, int& ierr) {
  const double pi = std::numbers::pi;
  const double b = std::sin(2.0 * pi / 5.0) / ((1.0 - std::cos(2.0 * pi / 5.0)) * std::sqrt(3.0));
  const double c = std::sqrt(1.0 - b * b);
  double ap[6] = {1.0 - 1.5 * b * b, 0.0, -0.5, 1.5 * b * c, 0.0, 1.0 - 1.5 * c * c};
  double vec[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  JacobiP(ap, vec, 3, 1e-14, ierr);
  const double lam[3] = {ap[0], ap[2], ap[5]};
  int pos = 0;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(lam[k] - 1.0) < 1e-9) {
      pos = k;
      break;
    }
  const double sgn = vec[2 + 3 * pos] < 0.0 ? -1.0 : 1.0;  // K taken positive
  for (int k = 0; k < 3; ++k) v[k] = sgn * vec[k + 3 * pos];
}

// The tests depend on their order, since later ones rely on earlier groups having returned. ierr
// stays -1 until done() records a name, the operation for z and its order, negative for an
// improper axis.
void NameGRP(const PgClass& cl, int nops, double t2, std::string& group, PgName& nm, int& ierr) {
  ierr = -1;
  nm = PgName{};
  PgMarks mk;
  SymMarks(cl, nops, t2, mk);
  const int N = nops, w = cl.w, C = cl.c;
  auto done = [&](std::string name, int prin, int order) {
    group = std::move(name);
    nm.prin = prin;
    nm.order = order;
    ierr = 0;
  };
  if (N == 1) return done("c1  ", 0, 0);
  if (N == 2) {
    const int c2 = cl.code[1];
    if (c2 == -1) return done("cs  ", 2, 0);
    if (c2 == 2) return done("c2  ", 2, 0);
    if (c2 == -2) return done("ci  ", 0, 0);
  }
  if (w >= 1 && N == w) return done(group_name('c', w, ""), cl.pprin, w);
  if (C >= 1 && N == C) return done(group_name('s', C, ""), cl.iprin, -C);
  // In Dnd the improper axis has twice the order of the rotation: D2d has w = 2 and C = 4. The
  // name takes w, the orientation the improper axis.
  if (C > w && mk.i2 && !mk.cu && !mk.sh && mk.sv) {
    nm.perpc2 = mk.i2;
    return done(group_name('d', w, "d"), cl.iprin, -C);
  }
  if (w > C && mk.p2 && !mk.cu && !mk.sh && !mk.sv) {
    nm.perpc2 = mk.p2;
    return done(group_name('d', w, ""), cl.pprin, w);
  }
  if (w >= C && !mk.p2 && !mk.cu && mk.sh && !mk.sv)
    return done(group_name('c', w, "h"), cl.pprin, w);
  if (w > C && !mk.p2 && !mk.cu && !mk.sh && mk.sv) {
    nm.vplane = mk.sv;
    return done(group_name('c', w, "v"), cl.pprin, w);
  }
  if (w == 5 && mk.cu && (N == 120 || N == 60)) {
    group = N == 120 ? "ih  " : "i   ";
    int e = 0;
    double kv[3];
    IcoCos(kv, e);
    if (e != 0) {
      ierr = e;
      return;
    }
    const double K = kv[2];
    const double* p = cl.axis.data() + 3 * (cl.pprin - 1);
    for (int i = 1; i <= nops && nm.ico == 0; ++i) {
      if (cl.code[i - 1] != 3) continue;
      const double* a = cl.axis.data() + 3 * (i - 1);
      const double ap = a[0] * p[0] + a[1] * p[1] + a[2] * p[2];
      // The axis vector's sign is arbitrary: its end nearest p is the one meant.
      if (std::fabs(ap - K) < t2) {
        nm.ico = i;
        nm.icosign = 1.0;
      } else if (std::fabs(ap + K) < t2) {
        nm.ico = i;
        nm.icosign = -1.0;
      }
    }
    if (nm.ico == 0) {
      warnmsg(kSymWarnTitle, N == 120 ? "  C3-axis for group Ih is missing"
                                      : "  C3-axis for group I is missing");
      return;
    }
    return done(group, cl.pprin, 5);
  }
  // Has to precede the Th test: Td also has w = 3, an oblique axis and 24 operations, and C = 4
  // tells it apart.
  if (C == 4 && mk.cu && mk.i2) {
    nm.perpc2 = mk.i2;
    return done("td  ", cl.iprin, -4);
  }
  if (w == 3 && mk.cu && (N == 24 || N == 12)) {
    group = N == 24 ? "th  " : "t   ";
    const int c2 = FindInt(cl.code.data(), nops, 2);
    if (c2 == 0) {
      warnmsg(kSymWarnTitle, N == 24 ? "  Cannot find C2-axis for group Th"
                                     : "  Cannot find C2-axis for group T");
      return;
    }
    nm.cubic = cl.pprin;
    return done(group, c2, 2);
  }
  if (C == 6 && w == 4 && mk.sh) {
    nm.cubic = cl.iprin;
    return done("oh  ", cl.pprin, 4);
  }
  if (w == 4 && mk.cu && N == 24) {
    nm.cubic = mk.cu;
    return done("o   ", cl.pprin, 4);
  }
  // C = w covers D3h through its S3 and also D2h, where the inversion gives C = 2 and iprin is a
  // C2.
  if ((C == w || C == 2 * w) && !mk.cu && mk.i2 && mk.sh && mk.sv) {
    nm.perpc2 = mk.i2;
    return done(group_name('d', w, "h"), cl.iprin, -C);
  }
  warnmsg(kSymWarnTitle, "  Symmetry Operations found correspond to no known group");
}

void OrientGRP(const double* ops, const PgClass& cl, double* xyz, int nops, int n,
               const PgName& nm, int& ierr, double* turn) {
  ierr = -1;
  // Set for c1 and ci, which have no axis to align; the coordinates stay as they are.
  if (nm.prin == 0) {
    ierr = 0;
    return;
  }
  auto axis = [&](int op) { return cl.axis.data() + 3 * (op - 1); };
  double X[3], Y[3], Z[3];
  for (int k = 0; k < 3; ++k) Z[k] = axis(nm.prin)[k];
  auto cross = [](const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  };
  // Reference vector minus its component along Z, normalised.
  auto project = [&](const double* r, double sgn, double* out) {
    // Fails when r is so nearly parallel to Z that under 0.001 of its length remains; OrientGRP
    // then returns with ierr -1.
    const double p = sgn * (r[0] * Z[0] + r[1] * Z[1] + r[2] * Z[2]);
    for (int k = 0; k < 3; ++k) out[k] = sgn * r[k] - p * Z[k];
    int e = 0;
    VecNorm(out, e);
    return e == 0;
  };
  if (nm.vplane) {
    // The plane's normal becomes y, so the mirror plane is the xz plane.
    for (int k = 0; k < 3; ++k) Y[k] = axis(nm.vplane)[k];
    cross(Y, Z, X);
  } else if (nm.perpc2) {
    for (int k = 0; k < 3; ++k) X[k] = axis(nm.perpc2)[k];
    cross(Z, X, Y);
  } else if (nm.cubic) {
    double xp[3], yp[3];
    if (!project(axis(nm.cubic), 1.0, xp)) return;
    cross(Z, xp, yp);
    constexpr double r2 = 0.7071067811865475;
    for (int k = 0; k < 3; ++k) {
      // The 45-degree turn puts the projected threefold axis on the bisector of X and Y, since X +
      // Y is parallel to xp.
      X[k] = (xp[k] - yp[k]) * r2;
      Y[k] = (xp[k] + yp[k]) * r2;
    }
  } else if (nm.ico) {
    if (!project(axis(nm.ico), nm.icosign, X)) return;
    cross(Z, X, Y);
  } else {
    int e = 0;
    // With only a principal axis known, the directions of X and Y about it are a free choice.
    AxisFrame(Z, X, Y, e);
    if (e != 0) return;
  }
  // Already in the frame when every operation expressed in it is listed.
  const double F[9] = {X[0], X[1], X[2], Y[0], Y[1], Y[2], Z[0], Z[1], Z[2]};
  // A frame that maps the operation list onto itself brings no gain, so the coordinates are left
  // alone. For D2h already along x, y and z, a mere exchange of axes keeps all eight matrices in
  // the list.
  bool inframe = true;
  double rf[9], rp[9];
  for (int k = 0; k < nops && inframe; ++k) {
    MatMul3(ops + 9 * k, F, rf);
    for (int j = 0; j < 3; ++j)  // rp = F' (R F)
      for (int i = 0; i < 3; ++i)
        rp[i + 3 * j] = F[3 * i] * rf[3 * j] + F[3 * i + 1] * rf[3 * j + 1] + F[3 * i + 2] * rf[3 * j + 2];
    bool match = false;
    for (int m = 0; m < nops && !match; ++m) {
      const double* S = ops + 9 * m;
      match = true;
      for (int q = 0; q < 9; ++q)
        if (!(std::fabs(rp[q] - S[q]) < 1e-4)) {
          match = false;
          break;
        }
    }
    inframe = match;
  }
  if (!inframe) {
    FrameXYZ(n, xyz, X, Y, Z);
    // The columns of turn are treated as three positions, which multiplies the new rotation onto
    // it from the left; ops stays in the entry frame.
    if (turn != nullptr) FrameXYZ(3, turn, X, Y, Z);
  }
  ierr = 0;
}

}  // namespace xal
