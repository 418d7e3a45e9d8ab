// SymD2h: the largest subgroup of D2h that the centres have with respect to
// the Cartesian axes, after centring on the charges and turning mirror
// planes into coordinate planes; snapped positions and centre images.
// Centre numbers 1-based in tables and printout; arrays 0-based.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/pointgroup.h"
#include "molecule/symd2h.h"
#include "molecule/symmetrise.h"

namespace xal {

namespace {

constexpr const char* kOpLabels = "x y z xyxzyzi ";  // code c: characters 2c-1, 2c

std::string op_label(int code) { return std::string(kOpLabels + 2 * (code - 1), 2); }

// Code of the product of codes a > b (0: no entry).
int product_code(int a, int b) {
  static constexpr int kProd[8][7] = {{0}, {0}, {0, 4}, {0, 5, 6}, {0, 2, 1, 7},
                                      {0, 3, 7, 1, 6}, {0, 7, 3, 2, 5, 4}, {0, 6, 5, 4, 3, 2, 1}};
  if (a <= b || a < 2 || a > 7 || b < 1) return 0;
  return kProd[a][b];
}

void image_of(int code, const double* r, double* out) {
  for (int c = 0; c < 3; ++c) out[c] = abelian_sign(code, c + 1) * r[c];
}

double l1(const double* a, const double* b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

double norm(const double* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

struct Frame {
  int n;
  double t;
  std::vector<double> r;  // positions, 3 a centre
  std::vector<double> q;  // charges

  double* at(int i) { return r.data() + 3 * i; }

  // Every centre's reflection in the plane normal to the unit vector nv lies
  // near a centre of equal charge.
  bool mirror(const double* nv) {
    for (int i = 0; i < n; ++i) {
      const double* ri = at(i);
      const double p = 2.0 * (ri[0] * nv[0] + ri[1] * nv[1] + ri[2] * nv[2]);
      const double m[3] = {ri[0] - p * nv[0], ri[1] - p * nv[1], ri[2] - p * nv[2]};
      const double tol = std::max(t, t * norm(ri));
      bool hit = false;
      for (int k = 0; k < n && !hit; ++k) {
        if (std::fabs(q[k] - q[i]) >= 1e-8) continue;
        const double* rk = at(k);
        const double d[3] = {rk[0] - m[0], rk[1] - m[1], rk[2] - m[2]};
        hit = norm(d) < tol;
      }
      if (!hit) return false;
    }
    return true;
  }

  // Plane search over pairs of like centres at equal distances from the
  // origin; mode 2 takes only planes that contain the z axis.
  // skip[c]: the coordinate plane normal to axis c already passes (a
  // moment axis along it is no new plane).
  bool find_plane(bool containing_z, double* nv, const bool* skip = nullptr) {
    for (int d = 1; d < n; ++d) {
      for (int w = 0; w < d; ++w) {
        if (std::fabs(q[d] - q[w]) > 1e-8) continue;
        const double* rd = at(d);
        const double* rw = at(w);
        const double sd = rd[0] * rd[0] + rd[1] * rd[1] + rd[2] * rd[2];
        const double sw = rw[0] * rw[0] + rw[1] * rw[1] + rw[2] * rw[2];
        if (std::fabs(sd - sw) > t * std::max(sd, sw)) continue;
        double v[3] = {rd[0] - rw[0], rd[1] - rw[1], rd[2] - rw[2]};
        const double len = norm(v);
        if (len <= 0.0) continue;
        for (double& x : v) x /= len;
        if (containing_z && std::fabs(v[2]) > t) continue;
        if (!mirror(v)) continue;
        std::copy(v, v + 3, nv);
        return true;
      }
    }
    // A mirror plane that holds every centre (the plane of a planar or
    // linear molecule) pairs no two centres: its normal is an axis of the
    // second-moment tensor, as the normal of every mirror plane is.
    double ev[9];
    if (!moment_axes(ev)) return false;
    for (int k = 0; k < 3; ++k) {
      const double* v = ev + 3 * k;
      if (containing_z && std::fabs(v[2]) > t) continue;
      bool placed = false;
      for (int c = 0; c < 3 && skip; ++c) placed = placed || (skip[c] && std::fabs(std::fabs(v[c]) - 1.0) < t);
      if (placed || !mirror(v)) continue;
      std::copy(v, v + 3, nv);
      return true;
    }
    return false;
  }

  // Eigenvectors of sum r r' (columns of ev); false when every centre is at
  // the origin.
  bool moment_axes(double* ev) {
    double ap[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
      const double* p = at(i);
      ap[0] += p[0] * p[0];
      ap[1] += p[0] * p[1];
      ap[2] += p[1] * p[1];
      ap[3] += p[0] * p[2];
      ap[4] += p[1] * p[2];
      ap[5] += p[2] * p[2];
    }
    if (ap[0] + ap[2] + ap[5] <= 0.0) return false;
    for (int k = 0; k < 9; ++k) ev[k] = (k % 4 == 0) ? 1.0 : 0.0;
    int ierr = 0;
    JacobiP(ap, ev, 3, 1e-14, ierr);
    return true;
  }

  // Right-handed turns of every position (and of the vector nv) about z or x.
  void turn_z(double a, double* nv) { turn_plane(0, 1, a, nv); }
  void turn_x(double a, double* nv) { turn_plane(1, 2, a, nv); }
  // The same in the plane of coordinates u, w (0-based), from u towards w.
  void turn_plane(int u, int w, double a, double* nv) {
    const double c = std::cos(a), s = std::sin(a);
    auto f = [&](double* p) {
      const double x = p[u], y = p[w];
      p[u] = x * c - y * s;
      p[w] = x * s + y * c;
    };
    for (int i = 0; i < n; ++i) f(at(i));
    if (nv) f(nv);
  }

  // Pairs of mirror images in the plane coordinate c = 0 made exact.
  void snap(int c) {
    for (int o = 0; o < n; ++o) {
      double* ro = at(o);
      double m[3] = {ro[0], ro[1], ro[2]};
      m[c] = -m[c];
      const double tol = std::max(t, t * norm(ro));
      for (int a = 0; a <= o; ++a) {
        double* ra = at(a);
        const double d[3] = {ra[0] - m[0], ra[1] - m[1], ra[2] - m[2]};
        if (!(norm(d) < tol)) continue;
        if (a == o) {
          ro[c] = 0.0;
        } else {
          const double v = 0.5 * (m[c] + ra[c]);
          for (int k = 0; k < 3; ++k)
            if (k != c) ro[k] = ra[k] = 0.5 * (ro[k] + ra[k]);
          ra[c] = v;
          ro[c] = -v;
        }
        break;
      }
    }
  }
};

void orient(Frame& f) {
  static constexpr double kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  int pass = 0;
  bool passed[3];
  for (int c = 0; c < 3; ++c) pass += (passed[c] = f.mirror(kAxes[c])) ? 1 : 0;
  if (pass >= 2) return;
  double nv[3];
  if (!f.find_plane(false, nv, passed)) return;
  // The plane's normal onto z.
  if (std::fabs(nv[2]) < 0.995) {
    double c[3] = {nv[1], -nv[0], 0.0};  // n x z
    const double len = norm(c);
    for (double& x : c) x /= len;
    double phi = 0.0;
    if (std::fabs(c[1]) <= 1e-9)
      phi = 0.0;
    else if (std::fabs(c[0]) <= 1e-9)
      phi = std::acos(0.0);
    else
      phi = std::atan(c[1] / c[0]);
    f.turn_z(-phi, nv);
    if (nv[2] < 0.0)
      for (double& x : nv) x = -x;
    double theta = std::acos(std::clamp(nv[2], -1.0, 1.0));
    if (nv[1] < 0.0) theta = -theta;
    f.turn_x(theta, nv);
  }
  f.snap(2);
  // A second plane, containing z, onto yz.
  if (!f.find_plane(true, nv)) return;
  nv[2] = 0.0;
  const double len = norm(nv);
  if (len > 0.0)
    for (double& x : nv) x /= len;
  double phi = 0.0;
  if (std::fabs(nv[1]) > 1e-9) phi = nv[0] != 0.0 ? std::atan(nv[1] / nv[0]) : std::acos(0.0);
  f.turn_z(-phi, nullptr);
  f.snap(0);
  f.snap(1);
}

}  // namespace

void SymD2h(int natoms, double* xnuc, int iprint, double thresh, int& nsym, int* codes) {
  const int iout = getivalf(key::iout);
  const int n = natoms;
  const double t = thresh;
  nsym = 0;
  std::vector<int> list;

  if (t != 0.0) {
    Frame f{n, t, std::vector<double>(3 * std::size_t(n)), std::vector<double>(std::size_t(n))};
    for (int i = 0; i < n; ++i) {
      f.q[i] = xnuc[5 * i];
      for (int k = 0; k < 3; ++k) f.r[3 * i + k] = xnuc[5 * i + 1 + k];
    }
    // Centre of the absolute charges (the plain centroid when they sum to 0).
    double qs = 0.0, c[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) qs += std::fabs(f.q[i]);
    for (int i = 0; i < n; ++i) {
      const double w = qs > 0.0 ? std::fabs(f.q[i]) / qs : 1.0 / n;
      for (int k = 0; k < 3; ++k) c[k] += w * f.r[3 * i + k];
    }
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) f.r[3 * i + k] -= c[k];
    orient(f);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) xnuc[5 * i + 1 + k] = f.r[3 * i + k];

    // Operation test on the moved centres (L1 distances).
    for (int code = 1; code <= 7; ++code) {
      double dev = 0.0;
      bool all = true;
      for (int i = 0; i < n; ++i) {
        double img[3];
        image_of(code, xnuc + 5 * i + 1, img);
        double best = 1000.0;
        for (int k = 0; k < n; ++k) best = std::min(best, l1(img, xnuc + 5 * k + 1));
        if (!(best < t)) all = false;
        dev = std::max(dev, best);
      }
      if (all) {
        list.push_back(code);
      } else if (dev < 0.2) {
        io::write_line(iout, " approximate symmetry " + op_label(code) + "  " + fmt::F(dev, 12, 6));
      }
    }
    // Closure under products.
    const int len0 = int(list.size());
    for (int j = 0; j < len0; ++j) {
      const int lenj = int(list.size());
      for (int k = j + 1; k < lenj; ++k) {
        const int p = product_code(list[k], list[j]);
        if (p != 0 && std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
      }
    }
    nsym = int(list.size());

    // Image table (nsym columns) and the orbits snapped.
    if (iprint > 2) {
      io::write_line(iout, " atomic symmetry pairs");
      std::string line(13, ' ');
      for (int code : list) line += op_label(code) + "   ";
      io::write_line(iout, rtrim(line));
    }
    int itab = 0;
    getmem4(nsym * n, itab);
    double* tab = bl(itab);
    for (int q = 1; q <= nsym * n; ++q) iputat(tab, q, 0);
    setival(key::SymNuPr, itab);
    setival(key::SymNuPr1, itab);
    std::vector<int> img(std::size_t(std::max(nsym, 1)));
    for (int m = 0; m < n; ++m) {
      double* rm = xnuc + 5 * m + 1;
      int count = 0;
      for (int k = 0; k < nsym; ++k) {
        double v[3];
        image_of(list[k], rm, v);
        img[k] = 0;
        for (int a = 0; a < n; ++a)
          if (l1(v, xnuc + 5 * a + 1) < t) img[k] = a + 1;
        if (img[k] != 0) ++count;
      }
      double s[3] = {rm[0], rm[1], rm[2]};
      for (int k = 0; k < nsym; ++k) {
        if (img[k] == 0) continue;
        double v[3];
        image_of(list[k], xnuc + 5 * (img[k] - 1) + 1, v);
        for (int c = 0; c < 3; ++c) s[c] += v[c];
      }
      for (double& x : s) x /= (count + 1);
      for (int k = 0; k < nsym; ++k) {
        if (img[k] == 0) continue;
        for (int c = 0; c < 3; ++c) rm[c] = s[c];
        image_of(list[k], s, xnuc + 5 * (img[k] - 1) + 1);
        iputat(tab, k * n + m + 1, img[k]);
      }
      if (iprint > 2) {
        std::string line = " " + fmt::I(m + 1, 3) + std::string(6, ' ');
        for (int k = 0; k < nsym; ++k) line += fmt::I(img[k], 5);
        io::write_line(iout, line);
      }
    }
    // Entries still empty (codes the closure added, or centres moved by the
    // snapping): the image under a product is the image under one factor of
    // the image under the other.
    auto entry = [&](int m, int k) {  // centre m, list position k, 1-based
      int v = 0;
      igetat(tab, (k - 1) * n + m, v);
      return v;
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (int k = 1; k <= nsym; ++k)
        for (int a = 1; a <= nsym; ++a)
          for (int b = 1; b <= nsym; ++b) {
            const int ca = list[a - 1], cb = list[b - 1];
            if (product_code(std::max(ca, cb), std::min(ca, cb)) != list[k - 1]) continue;
            for (int m = 1; m <= n; ++m) {
              if (entry(m, k) != 0) continue;
              const int mb = entry(m, b);
              const int mab = mb != 0 ? entry(mb, a) : 0;
              if (mab != 0) {
                iputat(tab, (k - 1) * n + m, mab);
                changed = true;
              }
            }
          }
    }
  }

  setival(key::nsym, nsym);
  int icodes = 0;
  getmem4(7, icodes);
  double* ct = bl(icodes);
  for (int q = 1; q <= 7; ++q) iputat(ct, q, 0);
  for (int k = 0; k < nsym; ++k) {
    iputat(ct, k + 1, list[k]);
    codes[k] = list[k];
  }
  setival(key::nsyo, icodes);
  setival(key::ngener, nsym == 3 ? 2 : nsym == 7 ? 3 : nsym);

  std::string name = "c1 ";
  if (nsym > 0) {
    std::string line = "Symmetry found at threshold " + fmt::E(t, 12, 5) + " " + ": ";
    for (int code : list) line += fmt::A(op_label(code), 3) + " ";
    io::write_line(iout, rtrim(line));
    if (nsym == 7) {
      name = "d2h";
    } else if (nsym == 1) {
      name = list[0] <= 3 ? "cs " : list[0] <= 6 ? "c2 " : "ci ";
    } else if (nsym == 3) {
      const int c1 = list[0], c2 = list[1];
      if (c1 <= 3 && c2 <= 3)
        name = "c2v";
      else if (c1 > 3 && c2 >= 4 && c2 <= 6)
        name = "d2 ";
      else
        name = "c2h";  // a plane with a two-fold axis, or a two-fold axis with the inversion
    }
  }
  if (iprint >= 1)
    io::write_line(iout, "Largest Abelian subgroup of the mol. point group is " + upper(name));
  setchval(key::Ptgroup, name);
}

}  // namespace xal
