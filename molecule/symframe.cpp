// Symmetry frame of the set-up, atom images, degrees of freedom and unique
// atoms. Centre and operation numbers in tables and messages are 1-based;
// loops below run 0-based (centre i at xyz[3*i], entry (i, k) at
// neqv[i + ld*k]).
#include "molecule/symframe.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/pointgroup.h"

namespace xal {
namespace {

constexpr const char* kModule = "GEOMETRY module";
constexpr double kRotThresh = 0.00001;  // thresholds up to this get a rotation matrix
constexpr double kSymcartZero = 1e-8;   // symmetrised coordinates below this become 0

void put(int unit, std::string_view text) { io::write_line(unit, text); }

void set_unit_matrix(double* m) {
  for (int k = 0; k < 9; ++k) m[k] = (k % 4 == 0) ? 1.0 : 0.0;
}

// Images 1..n of the identity in column 1.
void identity_column(int n, int* neqv) {
  for (int i = 0; i < n; ++i) neqv[i] = i + 1;
}

std::string upper_name(std::string_view group) {
  std::string g = pad(group, 4);
  upcase(g, 4);
  return g;
}

// Integer lines of 20 I4 fields.
void put_ints(int unit, const int* v, int n, std::ptrdiff_t stride) {
  for (int s = 0; s < n; s += 20) {
    std::string line;
    for (int m = s; m < std::min(n, s + 20); ++m) line += fmt::I(v[std::ptrdiff_t(m) * stride], 4);
    put(unit, line);
  }
}

int zeros_of(const double* x) { return (x[0] == 0.0) + (x[1] == 0.0) + (x[2] == 0.0); }

constexpr double kExactOps = 1e-12;  // operations orthogonal and closed to this are exact
constexpr double kSnapLoose = 0.01;  // the snapping values lie at least 0.057 apart

double maxdev(const double* a, const double* b) {
  double d = 0.0;
  for (int e = 0; e < 9; ++e) d = std::max(d, std::abs(a[e] - b[e]));
  return d;
}

// prod[a + n b] = the operation nearest to ops[a] ops[b]. False when a
// product lies within tol of none of them or a row is no permutation.
bool product_table(int n, const double* ops, double tol, std::vector<int>& prod) {
  prod.assign(std::size_t(n) * std::size_t(n), -1);
  std::vector<char> seen(static_cast<std::size_t>(n));
  for (int a = 0; a < n; ++a) {
    std::fill(seen.begin(), seen.end(), 0);
    for (int b = 0; b < n; ++b) {
      double c[9];
      MatMul3(ops + 9 * a, ops + 9 * b, c);
      int best = -1;
      double dbest = tol;
      for (int m = 0; m < n; ++m) {
        const double d = maxdev(c, ops + 9 * m);
        if (d < dbest) {
          dbest = d;
          best = m;
        }
      }
      if (best < 0 || seen[std::size_t(best)] != 0) return false;
      seen[std::size_t(best)] = 1;
      prod[std::size_t(a) + std::size_t(n) * std::size_t(b)] = best;
    }
  }
  return true;
}

// Every operation orthogonal and every product the operation of the table,
// to kExactOps.
bool ops_exact(int n, const double* ops, const std::vector<int>& prod) {
  const double unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int a = 0; a < n; ++a) {
    double t[9], c[9];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) t[i + 3 * j] = ops[9 * a + j + 3 * i];
    MatMul3(ops + 9 * a, t, c);
    if (maxdev(c, unit) > kExactOps) return false;
    for (int b = 0; b < n; ++b) {
      MatMul3(ops + 9 * a, ops + 9 * b, c);
      if (maxdev(c, ops + 9 * prod[std::size_t(a) + std::size_t(n) * std::size_t(b)]) > kExactOps)
        return false;
    }
  }
  return true;
}

// The orthogonal matrix nearest to m (its polar factor), in place.
void polar3(double* m) {
  for (int it = 0; it < 100; ++it) {
    // X <- (X + X^-T) / 2; X^-T = cofactor matrix / det.
    double cof[9];
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        cof[i + 3 * j] = m[i1 + 3 * j1] * m[i2 + 3 * j2] - m[i1 + 3 * j2] * m[i2 + 3 * j1];
      }
    const double det = m[0] * cof[0] + m[3] * cof[3] + m[6] * cof[6];
    double change = 0.0;
    for (int e = 0; e < 9; ++e) {
      const double v = 0.5 * (m[e] + cof[e] / det);
      change = std::max(change, std::abs(v - m[e]));
      m[e] = v;
    }
    if (change < 1e-16) return;
  }
}

// Makes the ntrans operations an exact group when they are one only
// approximately: the values of the snapping table at a looser tolerance
// when those form a group (the standard frame), else the group nearest
// to them (R_k <- polar factor of the mean over l of R_l' R_(l k), which
// converges quadratically). False when they do not form a group at all,
// products compared within the finder's matrix tolerance (at least the
// looser one).
bool exact_group(int n, double* ops, double thresh) {
  if (n == 1) return true;
  std::vector<int> prod;
  if (!product_table(n, ops, std::max(kSnapLoose, std::min(thresh, 0.1)), prod)) return false;
  if (ops_exact(n, ops, prod)) return true;
  std::vector<double> g(ops, ops + 9 * std::size_t(n));
  symsnap(n, g.data(), kSnapLoose);
  if (ops_exact(n, g.data(), prod)) {
    std::copy(g.begin(), g.end(), ops);
    return true;
  }
  std::copy(ops, ops + 9 * std::size_t(n), g.begin());
  std::vector<double> next(g.size());
  // To machine precision: a group exact to kExactOps would still leave
  // the symmetrised centres that far off their images.
  double change = 1.0;
  for (int it = 0; it < 50 && change > 1e-15; ++it) {
    for (int k = 0; k < n; ++k) {
      double* r = next.data() + 9 * k;
      std::fill(r, r + 9, 0.0);
      for (int l = 0; l < n; ++l) {
        const double* rl = g.data() + 9 * l;
        const double* rp = g.data() + 9 * prod[std::size_t(l) + std::size_t(n) * std::size_t(k)];
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 3; ++i)
            r[i + 3 * j] += (rl[3 * i] * rp[3 * j] + rl[3 * i + 1] * rp[3 * j + 1] +
                             rl[3 * i + 2] * rp[3 * j + 2]) / n;
      }
      polar3(r);
    }
    change = 0.0;
    for (std::size_t e = 0; e < g.size(); ++e) change = std::max(change, std::abs(next[e] - g[e]));
    g.swap(next);
  }
  if (!ops_exact(n, g.data(), prod)) return false;
  std::copy(g.begin(), g.end(), ops);
  return true;
}

// The stop of a symmetry step that cannot go on: the cause (with "@" for
// the threshold) and what to change, on the output, in the log and in the
// fatal report.
[[noreturn]] void symmetry_stop(std::string cause, double thresh, std::string_view change) {
  const std::size_t at = cause.find('@');
  cause.replace(at, 1, "of " + fmt::ldreal(thresh, 8) + " bohr");
  const std::string cure = "Give the geom card " + std::string(change) +
                           " symmetry threshold (symm=) or switch symmetry off (symm=0)";
  for (const int unit : {getivalf(key::iout), getivalf(key::icond)}) {
    put(unit, " " + cause);
    put(unit, " " + cure);
  }
  fatalerr(3, kModule, cause + ". " + cure);
}

}  // namespace

void symsnap(int ntrans, double* ops, double thresh) {
  static constexpr double kValues[] = {1.0, 0.5, 0.86602540378444, 0.80901699437495,
                                       0.30901699437495};
  for (int e = 0; e < 9 * ntrans; ++e) {
    const double a = std::abs(ops[e]);
    const double sign = ops[e] >= 0.0 ? 1.0 : -1.0;
    if (a < thresh) {
      ops[e] = 0.0;
      continue;
    }
    for (const double v : kValues)
      if (std::abs(a - v) < thresh) {
        ops[e] = sign * v;
        break;
      }
  }
}

void atimages(int n, const double* xyz, int ntrans, const double* ops, double thresh, int* neqv,
              int& ierr) {
  identity_column(n, neqv);
  ierr = 0;
  if (ntrans == 1) return;
  ierr = -1;
  const std::size_t ld = std::size_t(n);
  for (int h = 0; h < n; ++h) {
    for (int k = 1; k < ntrans; ++k) {
      int& img = neqv[std::size_t(h) + ld * std::size_t(k)];
      img = 0;
      double v[3];
      matxvec(3, ops + 9 * k, xyz + 3 * h, v);
      for (int j = 0; j < n; ++j) {
        const double* x = xyz + 3 * j;
        if (std::abs(x[0] - v[0]) <= thresh && std::abs(x[1] - v[1]) <= thresh &&
            std::abs(x[2] - v[2]) <= thresh) {
          img = j + 1;
          break;
        }
      }
      if (img == 0) return;
    }
  }
  ierr = 0;
}

void prsymops(int n, std::string_view group, int ntrans, const double* ops, const int* neqv) {
  const int iout = getivalf(key::iout);
  put(iout, "");
  put(iout, " Point group: " + upper_name(group) + "  Number of symmetry operations: " +
                fmt::I(ntrans, 3));
  for (int k = 0; k < ntrans; ++k) {
    put(iout, "");
    put(iout, " Symmetry operation: " + fmt::I(k + 1, 3));
    prmat6(3, 3, 3, ops + 9 * k);
  }
  put(iout, "");
  put(iout, " Equivalent atoms array");
  for (int i = 0; i < n; ++i) put_ints(iout, neqv + i, ntrans, n);
}

void GetROT(int n, int iprint, const double* xold, const double* xnew, double thresh, double* rot,
            int& ierr) {
  ierr = -1;
  const int iout = getivalf(key::iout);
  double A[9], B[9];
  int st = 0;
  GSortho(n, xold, A, st);
  if (st == 4) {
    put(iout, "");
    put(iout, "  ***ERROR*** Unable to construct Orientation Matrix for Old Coordinates in <GetROT>");
    put(iout, "");
    return;
  }
  GSortho(n, xnew, B, st);
  if (st == 4) {
    put(iout, "");
    put(iout, "  ***ERROR*** Unable to construct Orientation Matrix for New Coordinates in <GetROT>");
    put(iout, "");
    return;
  }
  if (iprint >= 6) {
    put(iout, "");
    put(iout, " Orientation Matrix for old Coordinates is:");
    prmat6(3, 3, 3, A);
    put(iout, "");
    put(iout, " Orientation Matrix for new Coordinates is:");
    prmat6(3, 3, 3, B);
  }
  // R = B A^T (the frames hold their axes as columns).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += B[i + 3 * k] * A[j + 3 * k];
      rot[i + 3 * j] = s;
    }
  for (int c = 0; c < n; ++c) {
    double v[3];
    matxvec(3, rot, xold + 3 * c, v);
    if (!veccmp(3, v, xnew + 3 * c, thresh)) {
      put(iout, "");
      put(iout, "  ***ERROR*** Coordinates do not transform within specified threshold of" +
                    fmt::E(thresh, 10, 5) +
                    "     Either increase symmetry threshold or turn off symmetry");
      return;
    }
  }
  for (int e = 0; e < 9; ++e)
    if (std::abs(rot[e]) < thresh) rot[e] = 0.0;
  if (iprint >= 6) {
    put(iout, "");
    put(iout, " Rotation Matrix is:");
    prmat6(3, 3, 3, rot);
  }
  ierr = 0;
}

void SYMTRY(int n, std::span<const std::string> labels, double* xin, double thresh, int& orient,
            int iprint, long long lwork, double* work, double* xout, double* rot,
            std::string& group, int& ntrans, double* ops, int* neqv) {
  const int iout = getivalf(key::iout);
  double cx = 0.0, cy = 0.0, cz = 0.0;
  geocent(n, cx, cy, cz, xin);
  memneed(lwork, 9LL * n + 840, 6, "SYMTRY");
  cpyd(3 * n, xin, xout);
  set_unit_matrix(rot);

  const int limit = ntrans;
  int ierr = 0;
  double turn[9];  // the finder's rotation of the centred input
  FindGRP(xout, labels, n, ops, limit, thresh, orient, group, ntrans, ierr, turn);
  if (ierr == 0 && group != "c1  " && (orient & 1) != 0) {
    orient &= ~1;
    FindGRP(xout, labels, n, ops, limit, thresh, orient, group, ntrans, ierr);
  }
  if (ierr != 0) {
    put(iout, "**WARNING** Error determining Point Group - Switching off Symmetry");
    group = "c1  ";
    ntrans = 1;
    set_unit_matrix(ops);
  }
  symsnap(ntrans, ops, thresh);

  atimages(n, xout, ntrans, ops, thresh, neqv, ierr);
  if (ierr != 0) {
    put(iout, "**WARNING** Error determining Equivalent Atoms - Switching off Symmetry");
    group = "c1  ";
    ntrans = 1;
    set_unit_matrix(ops);
    identity_column(n, neqv);
    cpyd(3 * n, xin, xout);
    set_unit_matrix(turn);
  }
  // The input turned as the finder turned it, before any centre moved
  // onto its symmetric place: what the rotation is checked against.
  std::vector<double> xrot(3 * std::size_t(n));
  for (int i = 0; i < n; ++i) matxvec(3, turn, xin + 3 * i, xrot.data() + 3 * i);

  // Operations found from centres a little off their symmetric places are
  // as far off their exact values; symmetrised with them the centres would
  // keep the group only approximately.
  if (!exact_group(ntrans, ops, thresh))
    symmetry_stop("The operations of point group " + rtrim(upper_name(group)) +
                      " found within the symmetry threshold @ do not form a group",
                  thresh, "a smaller");
  if (iprint >= 4) prsymops(n, group, ntrans, ops, neqv);

  symcart(n, ntrans, neqv, ops, work, kSymcartZero, xout);
  {
    std::vector<int> check(std::size_t(n) * std::size_t(ntrans));
    atimages(n, xout, ntrans, ops, thresh, check.data(), ierr);
    if (ierr != 0)
      symmetry_stop("The symmetrised coordinates do not have point group " +
                        rtrim(upper_name(group)) + " within the symmetry threshold @",
                    thresh, "another");
  }

  if (thresh <= kRotThresh) {
    GetROT(n, iprint, xin, xrot.data(), thresh, rot, ierr);
    if (ierr != 0)
      symmetry_stop("Problems with Rotation Matrix in <GetROT>: the coordinates do not transform "
                    "within the symmetry threshold @",
                    thresh, "a larger");
  }
}

void chksymq(int iout, int ld, int ncheck, int ntrans, const int* neqv, const double* charges) {
  bool bad = false;
  for (int h = 0; h < ncheck; ++h)
    for (int k = 1; k < ntrans; ++k) {
      const int v = neqv[std::size_t(h) + std::size_t(ld) * std::size_t(k)];
      if (v < 1 || charges[v - 1] == charges[h]) continue;
      put(iout, " Atoms " + fmt::I(h + 1, 4) + fmt::I(v, 4) +
                    " Should have the same charge for this symmetry");
      put(iout, " Either make charges equal, change atomic symbol or switch off symmetry");
      bad = true;
    }
  if (bad) fatalerr(8, "GEOMETRY MODULE", "Atomic Charges Break Symmetry");
}

void eqvtrim(int ld, int nkeep, int ncol, const int* src, int* dst) {
  // Forward copy: dst may be src (nkeep <= ld).
  for (int k = 0; k < ncol; ++k)
    for (int i = 0; i < nkeep; ++i)
      dst[std::size_t(i) + std::size_t(nkeep) * std::size_t(k)] =
          src[std::size_t(i) + std::size_t(ld) * std::size_t(k)];
}

void linsym(int nreal, int ntrans, const double* ops, std::string_view group, const int* neqv,
            int& ndeg) {
  ndeg = 0;
  if (nreal <= 1) return;
  const std::string g = pad(group, 4);
  if (g == "c*v ") {
    ndeg = nreal - 1;
    return;
  }
  if (g == "d*h ") {
    ndeg = nreal / 2;
    return;
  }
  double st = 0.0, ss = 0.0, sf = 0.0;
  for (int k = 0; k < ntrans; ++k) {
    const double* R = ops + 9 * k;
    const double t = R[0] + R[4] + R[8];
    int fixed = 0;
    for (int i = 0; i < nreal; ++i)
      if (neqv[std::size_t(i) + std::size_t(nreal) * std::size_t(k)] == i + 1) ++fixed;
    st += t;
    ss += (Det3(R) > 0.0 ? t : -t);
    sf += t * fixed;
  }
  const auto avg = [ntrans](double s) { return int(std::lround(s / ntrans)); };
  ndeg = avg(sf) - avg(st) - avg(ss);
}

void uniqatom(int n, int ntrans, const double* xyz, const int* neqv, int& nuniq, int* list,
              int* scratch) {
  std::fill(scratch, scratch + n, 0);
  nuniq = 0;
  for (int j = 0; j < n; ++j) {
    if (scratch[j] != 0) continue;
    scratch[j] = 1;
    const int zj = zeros_of(xyz + 3 * j);
    int rep = j;
    for (int k = 0; k < ntrans; ++k) {
      const int f = neqv[std::size_t(j) + std::size_t(n) * std::size_t(k)] - 1;
      if (f < 0 || f >= n || scratch[f] != 0) continue;
      scratch[f] = 1;
      if (zeros_of(xyz + 3 * f) > zj) rep = f;
    }
    list[nuniq++] = rep + 1;
  }
  std::fill(scratch, scratch + n, 0);
  for (int m = 0; m < nuniq; ++m) scratch[list[m] - 1] = 1;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (scratch[i] != 0) list[m++] = i + 1;
}

void orbsize(int n, int ntrans, const int* neqv, int* scratch, int* sizes) {
  std::fill(scratch, scratch + n, 0);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    scratch[i] = 1;
    ++count;
    for (int k = 0; k < ntrans; ++k) {
      const int f = neqv[std::size_t(i) + std::size_t(n) * std::size_t(k)] - 1;
      if (f >= 0 && f < n && scratch[f] == 0) {
        scratch[f] = 1;
        ++count;
      }
    }
    sizes[i] = count;
    scratch[i] = 0;
    for (int k = 0; k < ntrans; ++k) {
      const int f = neqv[std::size_t(i) + std::size_t(n) * std::size_t(k)] - 1;
      if (f >= 0 && f < n) scratch[f] = 0;
    }
  }
}

}  // namespace xal
