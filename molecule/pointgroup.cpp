// FindGRP: the full point group of a set of centres, its operations and the
// standard frame. Centre indices 1-based in comments; arrays 0-based.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/textutil.h"
#include "molecule/pointgroup.h"
#include "molecule/pointgroup_search.h"

namespace xal {

namespace {

void set_diag(double* m, double a, double b, double c) {
  std::fill(m, m + 9, 0.0);
  m[0] = a;
  m[4] = b;
  m[8] = c;
}

// Linear molecule along the axis a: frame, centre test, the Abelian
// operations of c*v or d*h, x = y = 0 in the frame (X, Y, a). With orient
// the centres stay in that frame (turn: the frame change); without it they
// go back to the input axes, on the line through the origin along a, and
// the operations are expressed in those axes.
void linear_group(double* xc, std::span<const std::string> labels, int n, const double* a,
                  double t, bool orient, double* ops, std::string& group, int& nops, int& ierr,
                  double* turn) {
  double X[3], Y[3];
  AxisFrame(a, X, Y, ierr);
  if (ierr != 0) return;
  FrameXYZ(n, xc, X, Y, a);
  bool centric = true;
  for (int i = 0; i < n && centric; ++i) {
    const double zi = xc[3 * i + 2];
    if (zi <= t) continue;
    bool partner = false;
    for (int k = 0; k < n && !partner; ++k) {
      const double zk = xc[3 * k + 2];
      partner = pad(labels[k], 8) == pad(labels[i], 8) && zk < -t && std::fabs(zk + zi) < t;
    }
    centric = partner;
  }
  static constexpr double kCinf[4][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
  static constexpr double kDinf[8][3] = {{1, 1, 1},  {-1, 1, 1},  {1, -1, 1},  {1, 1, -1},
                                         {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
  if (n == 1 || centric) {
    group = n == 1 ? "ih  " : "d*h ";
    nops = 8;
    for (int k = 0; k < 8; ++k) set_diag(ops + 9 * k, kDinf[k][0], kDinf[k][1], kDinf[k][2]);
  } else {
    group = "c*v ";
    nops = 4;
    for (int k = 0; k < 4; ++k) set_diag(ops + 9 * k, kCinf[k][0], kCinf[k][1], kCinf[k][2]);
  }
  for (int i = 0; i < n; ++i) xc[3 * i] = xc[3 * i + 1] = 0.0;
  ierr = 0;
  if (orient) {
    if (turn != nullptr) FrameXYZ(3, turn, X, Y, a);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const double z = xc[3 * i + 2];
    for (int c = 0; c < 3; ++c) xc[3 * i + c] = z * a[c];
  }
  // F D F' with F = [X Y a] and D the diagonal of each operation.
  const double* F[3] = {X, Y, a};
  for (int k = 0; k < nops; ++k) {
    double* R = ops + 9 * k;
    const double d[3] = {R[0], R[4], R[8]};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        R[i + 3 * j] = d[0] * F[0][i] * F[0][j] + d[1] * F[1][i] * F[1][j] + d[2] * F[2][i] * F[2][j];
  }
}

}  // namespace

void FindGRP(double* xc, std::span<const std::string> labels, int natoms, double* ops, int maxops,
             double thr, int iorient, std::string& group, int& nops, int& ierr, double* turn) {
  const int n = natoms;
  if (turn != nullptr) set_diag(turn, 1, 1, 1);
  const double t = thr, t2 = std::min(thr, 0.1);
  group = "??  ";
  nops = 1;
  set_diag(ops, 1, 1, 1);
  int h = 1;

  // Second moments with unit weights, packed (xx, xy, yy, xz, yz, zz).
  double sm[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const double x = xc[3 * i], y = xc[3 * i + 1], z = xc[3 * i + 2];
    sm[0] += x * x;
    sm[1] += x * y;
    sm[2] += y * y;
    sm[3] += x * z;
    sm[4] += y * z;
    sm[5] += z * z;
  }
  const double full[9] = {sm[0], sm[1], sm[3], sm[1], sm[2], sm[4], sm[3], sm[4], sm[5]};
  double ap[6];
  std::copy(sm, sm + 6, ap);
  double v[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int e = 0;
  JacobiP(ap, v, 3, 1e-10, e);  // its status is not used
  const double trace = sm[0] + sm[2] + sm[5];
  int ka = 0, kp = 0;
  double imin = 0.0, emin = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double* vk = v + 3 * k;
    double ek = 0.0;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) ek += vk[i] * full[i + 3 * j] * vk[j];
    const double ik = trace - ek;
    if (k == 0 || ik < imin) {
      imin = ik;
      ka = k;
    }
    if (k == 0 || ek < emin) {
      emin = ek;
      kp = k;
    }
  }

  if (imin < t) {
    linear_group(xc, labels, n, v + 3 * ka, t, (iorient & 1) != 0, ops, group, nops, ierr, turn);
    return;
  }

  // Planar molecule: the reflection through its plane.
  if (emin < t) {
    double R[9];
    ReflMat(v + 3 * kp, R);
    AddSymOp(R, ops, h, nops, maxops, t2, ierr);
    if (ierr != 0) return;
    h = std::max(h, nops);
  }

  // Distances, atom sets, central atom.
  std::vector<double> dist(static_cast<std::size_t>(std::max(n, 1)));
  AtomDist(n, xc, dist.data(), ierr);
  if (ierr != 0) return;
  PgSets sets;
  SymSets(xc, labels, dist.data(), n, 0.5 * t, sets);

  // Inversion.
  std::vector<std::string> lab(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) lab[i] = pad(labels[i], 8);
  bool centric = true;
  for (int i = 0; i < n && centric; ++i) {
    bool partner = false;
    for (int k = 0; k < n && !partner; ++k)
      partner = lab[k] == lab[i] && std::fabs(xc[3 * k] + xc[3 * i]) < t &&
                std::fabs(xc[3 * k + 1] + xc[3 * i + 1]) < t &&
                std::fabs(xc[3 * k + 2] + xc[3 * i + 2]) < t;
    centric = partner;
  }
  if (centric) {
    double R[9];
    set_diag(R, -1, -1, -1);
    AddSymOp(R, ops, h, nops, maxops, t2, ierr);
    if (ierr != 0) return;
    h = std::max(h, nops);
  }

  // Axes and planes.
  PgSearch s;
  s.sets = &sets;
  s.n = n;
  s.t = t;
  s.t2 = t2;
  s.maxops = maxops;
  s.ops = ops;
  s.nops = nops;
  s.h = h;
  s.central = SymCent(sets.dist.data(), n);
  FindAxes(s, ierr);
  nops = s.nops;
  if (ierr != 0) return;
  FindPlanes(s, ierr);
  nops = s.nops;
  if (ierr != 0) return;

  // Inverses, classification, name.
  std::vector<int> inv(static_cast<std::size_t>(nops));
  FindInv(ops, nops, t2, inv.data(), ierr);
  if (ierr != 0) return;
  PgClass cl;
  ClassOps(ops, nops, inv.data(), t2, cl, ierr);
  if (ierr != 0) return;
  PgName nm;
  NameGRP(cl, nops, t2, group, nm, ierr);
  if (ierr != 0) return;

  if ((iorient & 1) != 0 && nops > 1) OrientGRP(ops, cl, xc, nops, n, nm, ierr, turn);
}

}  // namespace xal
