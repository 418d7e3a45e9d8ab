// Bond-length survey and coordinate listing of the nuclear-data block.
//
// Atom numbers in the listings are 1-based; the working vectors are
// 0-based (atom i at index i-1).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "molecule/geometry.h"

namespace xal {
namespace {

// Above this count run() prints one message and calculates nothing. At the limit itself the pair
// loop makes 500*499/2 = 124750 distance tests.
constexpr int kAtomLimit = 500;      // most atoms surveyed
constexpr double kBondFactor = 1.25;  // bonded when r <= 1.25 (r_i + r_j)
constexpr std::size_t kClassCap = 10000;  // bonds one element-pair class holds
constexpr int kAngleLimit = 100;     // angles only for at most this many atoms
constexpr double kDeg = 57.29577951;  // degrees per radian, these digits
constexpr double kCosFloor = 1e-6;
constexpr double kLenFloor = 1e-7;

// Covalent radii (angstrom) for Z = 1..19, single-precision values widened.
constexpr float kRadius[20] = {0.0f,  0.4f, 0.3f, 1.25f, 0.97f, 0.82f, 0.75f,
                               0.69f, 0.66f, 0.62f, 0.4f, 1.7f, 1.6f,  1.2f,
                               1.05f, 1.0f,  1.0f, 1.0f, 1.0f, 1.3f};

// The position in kClasses is the number bond_class returns, so a reordered or inserted entry must
// be matched there. The order also fixes the order of the printed sections.
struct ClassDef {
  int z1, z2;
  const char* header;  // 39 characters
};
constexpr ClassDef kClasses[9] = {
    {6, 6, "========= Carbon-Carbon bonds ========="},
    {7, 7, "======= Nitrogen-Nitrogen bonds ======="},
    {8, 8, "========= Oxygen-Oxygen bonds ========="},
    {6, 1, "======== Carbon-Hydrogen bonds ========"},
    {7, 1, "======= Nitrogen-Hydrogen bonds ======="},
    {8, 1, "======== Oxygen-Hydrogen bonds ========"},
    {7, 6, "======== Nitrogen-Carbon bonds ========"},
    {8, 6, "========= Oxygen-Carbon bonds ========="},
    {8, 7, "======== Oxygen-Nitrogen bonds ========"}};

struct Bond {
  int a, b;  // first (higher) and second atom, 1-based
  double r;  // angstrom
  bool open;  // not yet listed
};

// Class index 0..8 of a bond between atomic numbers za and zb, -1 for none.
int bond_class(int za, int zb) {
  // Equal elements other than C, N and O have no class of their own, so an H-H or S-S bond ends up
  // under the remaining bonds.
  if (za == zb) return za == 6 ? 0 : za == 7 ? 1 : za == 8 ? 2 : -1;
  // Product and difference together identify the unordered pair, so the order of za and zb does
  // not matter. The product alone is not enough: 6*1 and 3*2 both give 6, but their differences
  // are 5 and 1.
  const int prod = za * zb, diff = std::abs(za - zb);
  if (prod == 6 && diff == 5) return 3;
  if (prod == 7 && diff == 6) return 4;
  if (prod == 8 && diff == 7) return 5;
  if (prod == 42 && diff == 1) return 6;
  if (prod == 48 && diff == 2) return 7;
  if (prod == 56 && diff == 1) return 8;
  return -1;
}

// Arc cosine in degrees, 0 to 180, built from atan. The floor keeps s / c away from a zero
// divisor, and the max() absorbs a cosine that rounding pushed just past 1. For c = -0.5, s / c is
// -1.732, atan gives -60, and adding 180 gives 120.
double acos_deg(double c) {
  if (std::abs(c) < kCosFloor) return 90.0;
  const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
  double r = std::atan(s / c) * kDeg;
  if (c < 0.0) r += 180.0;
  return r;
}

using Vec = std::array<double, 3>;

// Unit normal of the plane of u and v. For (nearly) parallel vectors the length is at or below the
// floor, and multiplying instead of dividing leaves a vector of practically zero length, so later
// dot products with it come out near 0.
Vec ncross(const Vec& u, const Vec& v) {
  Vec c = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  for (double& x : c) x = n > kLenFloor ? x / n : x * n;
  return c;
}

double dot(const Vec& u, const Vec& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// Holds pointers into the caller's arrays and does not own them, so they must outlive run().
// Coordinates are in angstrom; angs_ serves only to print bohr. run() fills bonds_ first, and the
// two angle listings read nothing else but the positions.
class Survey {
 public:
  Survey(int n, const double* x, const double* y, const double* z, const double* q, double angs,
         int iout)
      : n_(n), x_(x), y_(y), z_(z), q_(q), angs_(angs), iout_(iout) {}
  void run();

 private:
  Vec pos(int i) const { return {x_[i - 1], y_[i - 1], z_[i - 1]}; }
  Vec diff(int i, int j) const {
    const Vec a = pos(i), b = pos(j);
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  }
  void out(const std::string& s) const { io::write_lines(iout_, s); }
  void bond_line(const Bond& b) const {
    out(fmt::ff("(1x,2i5,2f14.7)", {b.a, b.b, b.r, b.r * angs_}));
  }
  // The other atom of bond k when it contains atom c, else 0.
  int other(const Bond& k, int c) const { return k.a == c ? k.b : (k.b == c ? k.a : 0); }
  void angles() const;
  void outofplane_and_torsions() const;

  int n_;
  const double *x_, *y_, *z_, *q_;
  double angs_;
  int iout_;
  std::vector<Bond> bonds_;
};

void Survey::run() {
  if (n_ < 2) return;
  if (n_ > kAtomLimit) {
    out(fmt::ff("(/,1x,'too many nuclei, geometry parameters are not calculated ',i5,/)", {n_}));
    return;
  }
  std::vector<int> iz(std::size_t(n_) + 1);
  // Rounds the charge to the nearest whole number, so 5.9 counts as carbon. Slot 0 stays unused
  // because atoms are 1-based here.
  for (int i = 1; i <= n_; ++i) iz[std::size_t(i)] = int(q_[i - 1] + 0.5);
  out(fmt::ff("(/,20x,'** GEOMETRY PARAMETERS **',/)", {}));

  auto radius = [&](int i) {
    int z = iz[std::size_t(i)];
    if (z <= 0) z = 2;  // ghost centres (and any charge below one half)
    // The table ends at 19, so every heavier element is given the radius of that last entry.
    if (z > 19) z = 19;
    return double(kRadius[z]);
  };
  for (int i = 1; i <= n_; ++i) {
    for (int j = 1; j < i; ++j) {
      // Two carbons are bonded up to 1.25 * (0.75 + 0.75) = 1.875 angstrom, carbon and hydrogen up
      // to 1.25 * (0.75 + 0.4) = 1.4375.
      const double thr = kBondFactor * (radius(i) + radius(j));
      const Vec d = diff(i, j);
      const double r = std::sqrt(dot(d, d));
      // Since j < i, the higher atom number lands in Bond::a and each pair is stored at most once.
      // The angle routines depend on that: two different bonds share at most one atom.
      if (r <= thr) bonds_.push_back({i, j, r, true});
    }
  }
  out(fmt::ff("(/,1x,'bond lengths in angstroms and bohrs',/)", {}));

  std::array<std::vector<int>, 9> cls;
  for (std::size_t k = 0; k < bonds_.size(); ++k) {
    const int c = bond_class(iz[std::size_t(bonds_[k].a)], iz[std::size_t(bonds_[k].b)]);
    if (c < 0) continue;
    // The return leaves run() altogether, before any class list, remaining bond or angle is
    // printed.
    if (cls[std::size_t(c)].size() == kClassCap) return;  // a class overflows: stop silently
    cls[std::size_t(c)].push_back(int(k));
  }
  for (int c = 0; c < 9; ++c) {
    if (cls[std::size_t(c)].empty()) continue;
    out(fmt::ld({kClasses[c].header}));
    double rmin = 1000.0, rmax = 0.0;
    for (int k : cls[std::size_t(c)]) {
      Bond& b = bonds_[std::size_t(k)];
      bond_line(b);
      // Marks the bond as listed, so that the section of remaining bonds shows just those without
      // a class, such as carbon-fluorine.
      b.open = false;
      rmin = std::min(rmin, b.r);
      rmax = std::max(rmax, b.r);
    }
    out(fmt::ff("(' bond length (Ang): min.=',f7.4,' max.=',f7.4,/)", {rmin, rmax}));
  }
  out(fmt::ld({"=========== Remaining bonds ==========="}));
  bool any = false;
  for (const Bond& b : bonds_) {
    if (!b.open) continue;
    bond_line(b);
    any = true;
  }
  if (!any) {
    out(fmt::ld({"====== there are no other  bonds ======"}));
    out(fmt::ld({std::string(39, ' ')}));
  }
  // Angles and torsions go through pairs of bonds, so larger molecules end with the bond lengths.
  if (n_ > kAngleLimit) return;

  out(fmt::ff("(/,1x,'bond angles in degrees and radians ',/)", {}));
  angles();
  outofplane_and_torsions();
}

// Visits each pair of bonds once (b < a) and keeps those with a common atom c, the vertex. Both
// difference vectors start at c, so their dot product over the two bond lengths is the cosine. The
// vertex is printed in the middle.
void Survey::angles() const {
  const int nb = int(bonds_.size());
  for (int a = 1; a <= nb; ++a) {
    const Bond& ba = bonds_[std::size_t(a - 1)];
    for (int b = 1; b < a; ++b) {
      const Bond& bb = bonds_[std::size_t(b - 1)];
      int c = 0;
      if (ba.a == bb.a || ba.a == bb.b) c = ba.a;
      else if (ba.b == bb.a || ba.b == bb.b) c = ba.b;
      if (c == 0) continue;
      const int A = other(ba, c), B = other(bb, c);
      const double cs = dot(diff(A, c), diff(B, c)) / (ba.r * bb.r);
      const double deg = acos_deg(cs);
      out(fmt::ff("(1x,3i5,f12.4,2x,f12.6)", {A, c, B, deg, deg / kDeg}));
    }
  }
}

// Takes each bond k (a-b) as the axis and combines it with every unordered pair of other bonds l,
// m. Both at the same end give an out-of-plane angle, one at each end a torsion, and other pairs
// nothing.
void Survey::outofplane_and_torsions() const {
  const int nb = int(bonds_.size());
  for (int k = 1; k <= nb; ++k) {
    const Bond& bk = bonds_[std::size_t(k - 1)];
    const int a = bk.a, b = bk.b;
    for (int l = 1; l <= nb; ++l) {
      if (l == k) continue;
      const Bond& bl_ = bonds_[std::size_t(l - 1)];
      // P is the neighbour bond l adds at a, Q the one it adds at b, and 0 means none. At most one
      // is nonzero, because a bond holding both a and b would be k itself.
      const int P = other(bl_, a), Q = other(bl_, b);
      for (int m = 1; m < l; ++m) {
        if (m == k) continue;
        const Bond& bm = bonds_[std::size_t(m - 1)];
        const int R = other(bm, a), S = other(bm, b);
        if ((P && R) || (Q && S)) {
          const bool at_a = P && R;
          const int C = at_a ? a : b, X = at_a ? b : a;
          const int p1 = at_a ? P : Q, p2 = at_a ? R : S;
          const Vec nrm = ncross(diff(p2, C), diff(p1, C));
          const double cs = dot(diff(X, C), nrm) / bk.r;
          // The angle to the normal is turned into the angle to the plane: an atom X lying in the
          // plane has cs = 0, hence 90 - 90 = 0. The sign tells on which side X lies. If p1, C and
          // p2 are in line, the normal vanishes and the result is also 0.
          const double ang = 90.0 - acos_deg(cs);
          out(fmt::ff("(1x,i5,1x,'out of',3i5,' plane',f12.4,2x,f12.6)",
                      {X, p1, p2, C, ang, ang / kDeg}));
          continue;
        }
        // Exactly one of the two bonds may supply each end. T == U is a three-membered ring, which
        // has no torsion.
        const int T = R ? R : P;
        const int U = S ? S : Q;
        if (T == 0 || U == 0 || T == U) continue;
        // s points from U to b, against the direction of t, which makes the eclipsed arrangement 0
        // degrees and the trans arrangement 180.
        const Vec t = diff(T, a), w = diff(b, a), s = diff(b, U);
        const Vec n1 = ncross(t, w), n2 = ncross(w, s);
        const double theta = acos_deg(dot(n1, n2));
        const Vec n3 = ncross(n2, w);
        // acos_deg gives only the size, 0 to 180. The side on which n1 falls relative to n3, a
        // vector perpendicular to both n2 and the axis, supplies the sign.
        const double tors = dot(n3, n1) >= 0.0 ? theta : -theta;
        out(fmt::ff("(5x,'torsion',2x,4i5,f12.4,2x,f12.6)", {T, a, b, U, tors, tors / kDeg}));
      }
    }
  }
}

}  // namespace

void bondsurv(int natoms, const double* xnuc) {
  if (natoms < 1) return;
  int ixyz = 0, iq = 0;
  // Two pool blocks are taken here and relmem(2) gives both back after run() has returned, so a
  // further getmem needs that count raised.
  getmem(3 * natoms, ixyz);
  getmem(natoms, iq);
  double* x = bl(ixyz);
  double* y = x + natoms;
  double* z = y + natoms;
  double* q = bl(iq);
  const double angs = getrvalf(key::angs);
  for (int i = 0; i < natoms; ++i) {
    // Record words 1 to 3 are x, y, z in bohr; dividing by angs gives the angstrom values that the
    // radii are compared with.
    x[i] = xnuc[5 * i + 1] * (1.0 / angs);
    y[i] = xnuc[5 * i + 2] * (1.0 / angs);
    z[i] = xnuc[5 * i + 3] * (1.0 / angs);
    q[i] = xnuc[5 * i];
  }
  Survey(natoms, x, y, z, q, angs, getivalf(key::iout)).run();
  relmem(2);
}

void prtnuca(int natoms, const double* xnuc) {
  const int iout = getivalf(key::iout);
  const double angs = getrvalf(key::angs);
  io::write_line(iout, " nuclear coordinates in Angstrom");
  for (int i = 0; i < natoms; ++i) {
    // The whole five-word record is handed on, because atom_label reads the symbol from its last
    // word.
    const double* r = xnuc + 5 * i;
    io::write_lines(iout, fmt::ff("(1x,i3,6x,a8,2x,3f10.6)",
                                  {i + 1, atom_label(r), r[1] / angs, r[2] / angs, r[3] / angs}));
  }
}

}  // namespace xal
