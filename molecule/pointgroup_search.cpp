// Symmetry element search of the point-group finder: atom sets, rotation
// axes, mirror planes, the coset closure of the group and the inverses.
// Sorted-atom and operation indices are 1-based where stored or returned;
// arrays are 0-based underneath.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/fatal.h"
#include "framework/textutil.h"
#include "molecule/pointgroup.h"
#include "molecule/pointgroup_search.h"

namespace xal {

namespace {

constexpr double kPi = std::numbers::pi;

bool in_list(const double* x, const double* ops, int nops, double t2) {
  for (int k = 0; k < nops; ++k)
    if (MatDist(x, ops + 9 * k, 9) < t2) return true;
  return false;
}

void overflow_warning(int maxops) {
  warnmsg(kSymWarnTitle, "  Number of operations found greater than maximum", maxops, 0);
}

// Element list helpers.
bool listed_parallel(const PgSearch& s, const double* v, int code, bool any_code) {
  for (int e = 0; e < s.nelem; ++e)
    if ((any_code || s.code[e] == code) && VecPar(s.elem.data() + 3 * e, v, s.t)) return true;
  return false;
}

void list_element(PgSearch& s, const double* v, int code) {
  std::copy(v, v + 3, s.elem.begin() + 3 * s.nelem);
  s.code[s.nelem] = code;
  ++s.nelem;
}

// First sorted atom (0-based) of each set.
std::vector<int> set_starts(const PgSets& S) {
  std::vector<int> first(S.nsets);
  for (int k = 0, a = 0; k < S.nsets; a += S.setsz[k], ++k) first[k] = a;
  return first;
}

// Maps every unflagged atom by f and flags it with its image; false when an
// atom has no image. first (1-based) is flagged beforehand.
template <class Map>
bool maps_onto_itself(PgSearch& s, int first, Map f) {
  const PgSets& S = *s.sets;
  std::fill(s.flags.begin(), s.flags.end(), 0);
  if (first > 0) s.flags[first - 1] = -1;
  double img[3];
  for (int a = 0; a < s.n; ++a) {
    if (s.flags[a] != 0) continue;
    f(S.xyz.data() + 3 * a, img);
    const int k = FindImage(S, img, S.setno[a], s.n, s.t);
    if (k == 0) return false;
    s.flags[a] = -1;
    s.flags[k - 1] = -1;
  }
  return true;
}

}  // namespace

void SymSets(const double* xyz, std::span<const std::string> labels, const double* dist, int n,
             double tol, PgSets& out) {
  out.xyz.assign(xyz, xyz + 3 * n);
  out.dist.assign(dist, dist + n);
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  std::vector<std::string> lab(n);
  for (int i = 0; i < n; ++i) lab[i] = pad(labels[i], 8);
  // Bubble sort: by label (byte order), then by distance beyond tol.
  for (int m = 1; m <= n - 1; ++m) {
    for (int u = 1; u <= n - m; ++u) {  // positions (u-1, u), 0-based
      const std::string& la = lab[perm[u - 1]];
      const std::string& lb = lab[perm[u]];
      const bool swap = (la == lb && out.dist[u - 1] > out.dist[u] + tol) || la > lb;
      if (!swap) continue;
      std::swap(perm[u - 1], perm[u]);
      std::swap(out.dist[u - 1], out.dist[u]);
      for (int k = 0; k < 3; ++k) std::swap(out.xyz[3 * (u - 1) + k], out.xyz[3 * u + k]);
    }
  }
  out.labels.resize(n);
  for (int i = 0; i < n; ++i) out.labels[i] = lab[perm[i]];
  // Atom sets.
  out.setno.assign(n, 0);
  out.setsz.clear();
  out.nsets = 0;
  for (int k = 0; k < n; ++k) {
    const bool join = k > 0 && out.labels[k] == out.labels[k - 1] &&
                      out.dist[k - 1] + tol > out.dist[k];
    if (!join) {
      out.setsz.push_back(0);
      ++out.nsets;
    }
    out.setno[k] = out.nsets;
    ++out.setsz.back();
  }
}

int SymCent(const double* dist, int n) {
  for (int i = 0; i < n; ++i)
    if (dist[i] < 0.001) return i + 1;
  return 0;
}

int FindImage(const PgSets& s, const double* p, int set, int n, double t) {
  for (int a = 0; a < n; ++a) {
    if (s.setno[a] != set) continue;
    const double* r = s.xyz.data() + 3 * a;
    const double dx = r[0] - p[0], dy = r[1] - p[1], dz = r[2] - p[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= t) return a + 1;
  }
  return 0;
}

void AddSymOp(const double* G, double* ops, int h, int& nops, int maxops, double t2, int& ierr) {
  ierr = 0;
  const int c = h;
  nops = c;
  if (in_list(G, ops, c, t2)) return;
  // Coset 1: G op(i).
  for (int i = 0; i < c; ++i) {
    if (nops + 1 > maxops) {
      overflow_warning(maxops);
      ierr = 1;
      return;
    }
    MatMul3(G, ops + 9 * i, ops + 9 * nops);
    ++nops;
  }
  // Further cosets until op(i) times every coset representative is listed.
  int ncos = 2;
  double x[9];
  for (bool grown = true; grown;) {
    grown = false;
    for (int i = 0; i < nops && !grown; ++i) {
      for (int e = 1; e < ncos && !grown; ++e) {
        MatMul3(ops + 9 * i, ops + 9 * (e * c), x);
        if (in_list(x, ops, nops, t2)) continue;
        for (int j = 0; j < c; ++j) {
          if (nops + 1 > maxops) {
            overflow_warning(maxops);
            ierr = 1;
            return;
          }
          MatMul3(x, ops + 9 * j, ops + 9 * nops);
          ++nops;
        }
        ++ncos;
        grown = true;
      }
    }
  }
}

void FindInv(const double* ops, int nops, double t2, int* inv, int& ierr) {
  ierr = -1;
  std::fill(inv, inv + nops, 0);
  double tr[9];
  for (int c = 0; c < nops; ++c) {
    const double* r = ops + 9 * c;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) tr[i + 3 * j] = r[j + 3 * i];
    for (int m = 0; m < nops; ++m) {
      if (MatDist(tr, ops + 9 * m, 9) <= t2) {
        inv[c] = m + 1;
        break;
      }
    }
    if (inv[c] == 0) {
      warnmsg(kSymWarnTitle, "  Unable to find Inverse Operation");
      return;
    }
  }
  ierr = 0;
}

int TestRot(PgSearch& s, const double* X, const double* Y, const double* Z, double start,
            double step, int npow, int code, int first, bool proper, bool& isnew) {
  isnew = false;
  double angle = start;
  for (int p = 1; p <= npow; ++p) {
    angle += step;
    const bool ok = maps_onto_itself(s, first, [&](const double* r, double* out) {
      if (proper)
        RotVec(X, Y, Z, r, angle, out);
      else
        SRotVec(X, Y, Z, r, angle, out);
    });
    if (!ok) return 0;
  }
  isnew = !listed_parallel(s, Z, code, false);
  if (isnew) list_element(s, Z, code);
  return 1;
}

int TestPlane(PgSearch& s, const double* nrm, int first, bool& isnew) {
  isnew = false;
  static constexpr double kOrigin[3] = {0, 0, 0};
  const bool ok = maps_onto_itself(
      s, first, [&](const double* r, double* out) { ReflPoint(kOrigin, nrm, r, out); });
  if (!ok) return 0;
  isnew = !listed_parallel(s, nrm, -1, true);
  if (isnew) list_element(s, nrm, -1);
  return 1;
}

namespace {

// Generators that enlarged the group, by |order code|; the axis search ends
// on the pairs that already give a cubic or icosahedral rotation group.
struct GenRecord {
  int n = 0;
  int code[3] = {0, 0, 0};
  // Records |code|; true when the search is to end.
  bool add(int c) {
    code[n++] = std::abs(c);
    if (n == 3) return true;
    if (n == 2) {
      const int a = std::max(code[0], code[1]), b = std::min(code[0], code[1]);
      return (a == 4 && b == 3) || (a == 5 && b == 3) || (a == 6 && b == 4) ||
             (a == 10 && b == 6);
    }
    return false;
  }
};

enum class AxisStep { Go, End };

// The C_P / S_2P candidate along Z (frame X, Y, Z) from the pair whose first
// atom is `first`: proper test, improper test, generator added (P = 2 is
// the C2 / S4 case).
AxisStep try_axis(PgSearch& s, const double* X, const double* Y, const double* Z, int P,
                  int first, GenRecord& rec) {
  const double step = 2.0 * kPi / P;
  bool isnew = false;
  if (!TestRot(s, X, Y, Z, 0.0, step, P - 1, P, first, true, isnew) || !isnew) return AxisStep::Go;
  const int entry = s.nelem - 1;  // the C_P just listed
  bool snew = false;
  const bool sholds = TestRot(s, X, Y, Z, -kPi / P, step, P, -2 * P, first, false, snew) != 0;
  double angle = step, q = 1.0;
  if (sholds && snew) {
    --s.nelem;  // one entry for the axis: its code becomes that of S_2P
    s.code[entry] = -2 * P;
    angle = kPi / P;
    q = -1.0;
  }
  double G[9];
  SymOpMat(X, Y, Z, angle, q, G);
  int e = 0;
  AddSymOp(G, s.ops, s.h, s.nops, s.maxops, s.t2, e);
  if (e != 0) {
    s.nops = s.h;
    s.nelem = entry;  // the axis is taken off the list
  } else if (s.nops > s.h) {
    s.h = s.nops;
    if (rec.add(s.code[entry])) return AxisStep::End;
  }
  return s.nops >= 120 ? AxisStep::End : AxisStep::Go;
}

}  // namespace

void FindAxes(PgSearch& s, int& ierr) {
  const PgSets& S = *s.sets;
  const double t = s.t;
  s.nelem = 0;
  // One spare entry: the improper test lists its axis before it is merged.
  s.elem.assign(3 * std::size_t(s.maxops + 1), 0.0);
  s.code.assign(std::size_t(s.maxops + 1), 0);
  s.flags.assign(std::size_t(s.n), 0);
  const std::vector<int> first = set_starts(S);

  // Forced axis: the direction of the first unique atom off the centre.
  bool forced = false;
  double fz[3] = {0, 0, 0};
  for (int k = 0; k < S.nsets; ++k) {
    if (S.setsz[k] != 1) continue;
    const int a = first[k];
    if (a + 1 == s.central) continue;
    double u[3] = {S.xyz[3 * a], S.xyz[3 * a + 1], S.xyz[3 * a + 2]};
    int e = 0;
    VecNorm(u, e);
    if (e != 0) continue;
    if (!forced) {
      double X[3], Y[3];
      AxisFrame(u, X, Y, e);
      if (e != 0) {
        ierr = -1;
        return;
      }
      std::copy(u, u + 3, fz);
      list_element(s, u, 0);
      forced = true;
    } else if (!VecPar(u, fz, t)) {
      s.nelem = 0;  // two unique atoms off one line: no rotation axis
      ierr = 0;
      return;
    }
  }

  ierr = -1;
  GenRecord rec;
  for (int k = 0; k < S.nsets; ++k) {
    const int sz = S.setsz[k];
    if (sz < 2) continue;
    for (int i = first[k]; i < first[k] + sz; ++i) {
      for (int j = i + 1; j < first[k] + sz; ++j) {
        const double* ri = S.xyz.data() + 3 * i;
        const double* rj = S.xyz.data() + 3 * j;
        double m[3] = {-0.5 * (ri[0] + rj[0]), -0.5 * (ri[1] + rj[1]), -0.5 * (ri[2] + rj[2])};
        int e = 0;
        const double mlen = VecNorm(m, e);
        double d[3] = {rj[0] - ri[0], rj[1] - ri[1], rj[2] - ri[2]};
        const double dlen = VecNorm(d, e);
        if (dlen < 0.001) {
          ierr = -1;
          return;
        }
        ierr = 0;
        double w[3] = {m[1] * d[2] - m[2] * d[1], m[2] * d[0] - m[0] * d[2],
                       m[0] * d[1] - m[1] * d[0]};
        VecNorm(w, e);
        if (e != 0) continue;  // no candidate from this pair

        // Two-fold candidate along the pair's midpoint direction.
        double X[3], Y[3];
        AxisFrame(m, X, Y, e);
        if (e != 0) {
          ierr = -1;
          return;
        }
        if (!forced || VecPar(m, fz, t)) {
          if (s.nelem >= s.maxops) return;
          if (try_axis(s, X, Y, m, 2, i + 1, rec) == AxisStep::End) return;
        }

        // n-fold candidates: the pair as neighbours on a circle about the axis.
        if (sz <= 2) continue;
        int nmax = int(std::lround(kPi / std::atan(dlen / (S.dist[i] + S.dist[j]))));
        nmax = std::min(nmax, 10);
        for (int P = 3; P <= nmax; ++P) {
          const double hp = dlen / (2.0 * std::tan(kPi / P));
          const double q = hp * hp / mlen;
          const double s2 = hp * hp - q * q;
          if (s2 < -1e-6) continue;
          const double sv = std::sqrt(std::max(s2, 0.0));
          for (int sign = -1; sign <= 1; sign += 2) {
            double c[3];
            for (int x = 0; x < 3; ++x) c[x] = sign * sv * w[x] + (q - mlen) * m[x];
            VecNorm(c, e);
            if (e != 0) std::copy(w, w + 3, c);
            AxisFrame(c, X, Y, e);
            if (e != 0) {
              ierr = -1;
              return;
            }
            if (forced && !VecPar(c, fz, t)) continue;
            if (s.nelem + 1 > s.maxops) return;
            if (try_axis(s, X, Y, c, P, i + 1, rec) == AxisStep::End) return;
          }
        }
      }
    }
  }
}

namespace {

enum class PlaneStep { Go, End };

// A new plane's reflection added to the group; the third plane of a pair
// tested at once.
PlaneStep add_plane(PgSearch& s, const double* nrm) {
  double G[9];
  ReflMat(nrm, G);
  int e = 0;
  AddSymOp(G, s.ops, s.h, s.nops, s.maxops, s.t2, e);
  if (e != 0) {
    s.nops = s.h;
    --s.nelem;
    return PlaneStep::Go;
  }
  if (s.nops > s.h) s.h = s.nops;
  if (s.nops == s.maxops || s.nelem == 3) return PlaneStep::End;
  if (s.nelem == 2) {
    const double* a = s.elem.data();
    const double* b = s.elem.data() + 3;
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    int ec = 0;
    VecNorm(c, ec);
    bool isnew = false;
    if (ec == 0 && TestPlane(s, c, 0, isnew) && isnew) return add_plane(s, c);
  }
  return PlaneStep::Go;
}

}  // namespace

void FindPlanes(PgSearch& s, int& ierr) {
  const PgSets& S = *s.sets;
  ierr = 0;
  s.nelem = 0;
  s.elem.assign(3 * std::size_t(s.maxops + 1), 0.0);
  s.code.assign(std::size_t(s.maxops + 1), 0);
  s.flags.assign(std::size_t(s.n), 0);
  const std::vector<int> first = set_starts(S);
  for (int k = 0; k < S.nsets; ++k) {
    const int sz = S.setsz[k];
    if (sz == 1) continue;
    if (sz <= 0) {
      warnmsg(kSymWarnTitle, "  Problems Identifying Cs Planes");
      ierr = -1;
      return;
    }
    for (int a = first[k]; a < first[k] + sz; ++a) {
      for (int b = a + 1; b < first[k] + sz; ++b) {
        const double* ra = S.xyz.data() + 3 * a;
        const double* rb = S.xyz.data() + 3 * b;
        double nrm[3] = {rb[0] - ra[0], rb[1] - ra[1], rb[2] - ra[2]};
        int e = 0;
        VecNorm(nrm, e);
        if (e != 0) continue;
        if (s.nelem + 1 > s.maxops) return;
        bool isnew = false;
        if (!TestPlane(s, nrm, a + 1, isnew) || !isnew) continue;
        if (add_plane(s, nrm) == PlaneStep::End) return;
      }
    }
  }
}

}  // namespace xal
