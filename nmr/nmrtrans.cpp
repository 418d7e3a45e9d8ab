// The translation for a non-zero CPHF start.
#include "nmr/nmrtrans.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "derivatives/force/ldcommon.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "nmr/nmrrec.h"

namespace xal {

namespace {

using std::size_t;

// Serves both as the tolerance of the matrix inversion in transfit and as the zero threshold for
// components in transpair.
double accuracy() { return rvalexf(key::acc) ? getrvalf(key::acc) : 1e-14; }

// One component of 0.1 or more is enough to keep a vector: (0.05, 0.02, 0.3) is not small.
bool small(const double* T) {
  return std::abs(T[0]) < 0.1 && std::abs(T[1]) < 0.1 && std::abs(T[2]) < 0.1;
}

void put(int iout, std::string_view s) { io::write_lines(iout, s); }

}  // namespace

void cross3(const double* a, const double* b, double* c) {
  // All three components are formed before the first store, so c may be the same array as a or b.
  const double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2],
               z = a[0] * b[1] - a[1] * b[0];
  c[0] = x;
  c[1] = y;
  c[2] = z;
}

std::vector<int> transweights(int na, const int* inx, int ncs) {
  // Every pair of functions on two different atoms counts once.
  std::vector<long long> nf(size_t(na) + 1, 0);
  for (int s = 0; s < ncs; ++s) {
    const int* e = inx + 12 * s;
    // Words 10 and 11 bound the shell's functions, so their difference counts all its
    // contractions. Atoms with 9, 2 and 2 functions give W(2,1) = 18 at index 1, W(3,1) = 18 at
    // index 2 and W(3,2) = 4 at index 5.
    if (e[1] >= 1 && e[1] <= na) nf[size_t(e[1])] += e[9] - e[10];
  }
  std::vector<int> W(size_t(na) * na, 0);
  for (int a = 1; a <= na; ++a)
    for (int b = 1; b < a; ++b) W[size_t(a - 1) + size_t(na) * (b - 1)] = int(nf[size_t(a)] * nf[size_t(b)]);
  return W;
}

// After a shift by T the cross product of two positions becomes c + d x T, with c = RA x RB and d
// = RA - RB; its length is |d| times the distance of the origin from the line through the pair.
// Minimising the sum of w^2 |c + d x T|^2 gives the linear equations Q T = b solved here, where Q
// sums w^2 (d.d I - d d^T) and b sums w^2 (d x c).
void transfit(const std::vector<int>& W, int na, const double* xnuc, double* T, int& t) {
  double Q[9] = {}, b[3] = {}, s = 0.0;
  for (int A = 2; A <= na; ++A)
    for (int B = 1; B < A; ++B) {
      const double w = double(W[size_t(A - 1) + size_t(na) * (B - 1)]);
      if (w == 0.0) continue;
      const double w2 = w * w;
      s += w2;
      const double* RA = xnuc + 5 * (A - 1) + 1;
      const double* RB = xnuc + 5 * (B - 1) + 1;
      const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
      double c[3], dc[3];
      cross3(RA, RB, c);
      cross3(d, c, dc);
      const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      for (int i = 0; i < 3; ++i) {
        b[i] += w2 * dc[i];
        // A pair says nothing about a shift along its own line: d = (0, 0, 2) adds 4 w^2 to the xx
        // and yy elements and nothing to zz. Pairs in at least two directions are needed to make Q
        // invertible.
        for (int j = 0; j < 3; ++j) Q[i + 3 * j] += w2 * ((i == j ? dd : 0.0) - d[i] * d[j]);
      }
    }
  T[0] = T[1] = T[2] = 0.0;
  if (s == 0.0) {
    t = 0;
    return;
  }
  // Dividing both sides by s leaves T unchanged but takes the size of the weights out of the
  // determinant tested below.
  for (double& q : Q) q /= s;
  for (double& v : b) v /= s;
  double det = 0.0;
  int l[3], m[3];
  gjinvdet(Q, 3, det, accuracy(), l, m);
  // A singular fit (a linear molecule) finds no vector.
  if (det == 0.0 || !std::isfinite(det)) {
    t = 0;
    return;
  }
  for (int i = 0; i < 3; ++i) T[i] = Q[i] * b[0] + Q[i + 3] * b[1] + Q[i + 6] * b[2];
  if (small(T)) t = 0;
}

// Solves c + d x T = 0 for each pair alone, with one component of T set to zero, and averages the
// results weighted by n, not by its square as in transfit. Since c is perpendicular to d, two of
// the three equations imply the third.
void transpair(const std::vector<int>& W, int na, const double* xnuc, double* T, int& t) {
  const double acc = accuracy();
  double S[3] = {}, N[3] = {};
  for (int A = 2; A <= na; ++A)
    for (int B = 1; B < A; ++B) {
      const double n = double(W[size_t(A - 1) + size_t(na) * (B - 1)]);
      if (n == 0.0) continue;
      const double* RA = xnuc + 5 * (A - 1) + 1;
      const double* RB = xnuc + 5 * (B - 1) + 1;
      const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
      double c[3];
      cross3(RA, RB, c);
      // These flags also guard the divisions below: whichever component is chosen has |d| above
      // acc.
      const bool x = std::abs(d[0]) > acc, y = std::abs(d[1]) > acc, z = std::abs(d[2]) > acc;
      const bool cx = std::abs(c[0]) > acc, cy = std::abs(c[1]) > acc, cz = std::abs(c[2]) > acc;
      int with = -1;  // the component of d the pair is solved with
      if (x && y && z)
        with = !cz ? 2 : !cy ? 1 : !cx ? 0 : -1;
      else if (x && y)
        with = cx ? 1 : cy ? 0 : -1;
      else if (x && z)
        with = cx ? 2 : cz ? 0 : -1;
      else if (y && z)
        with = cy ? 2 : cz ? 1 : -1;
      else if (x)
        with = 0;
      else if (y)
        with = 1;
      else if (z)
        with = 2;
      // For RA = (3, 1, 0) and RB = (1, 1, 0), d = (2, 0, 0) and c = (0, 0, 2), so the x component
      // is used and v = (0, -1, 0), which brings the line y = 1 onto the x axis.
      double v[3] = {};
      int k1 = -1, k2 = -1;
      if (with == 0) {
        v[1] = -c[2] / d[0], v[2] = c[1] / d[0], k1 = 1, k2 = 2;
      } else if (with == 1) {
        v[0] = c[2] / d[1], v[2] = -c[0] / d[1], k1 = 0, k2 = 2;
      } else if (with == 2) {
        v[0] = -c[1] / d[2], v[1] = c[0] / d[2], k1 = 0, k2 = 1;
      } else {
        continue;
      }
      // Only the two solved components gain weight, so the one set to zero does not pull its
      // average down.
      for (int k : {k1, k2}) {
        S[k] += n * v[k];
        N[k] += n;
      }
    }
  for (int k = 0; k < 3; ++k) T[k] = N[k] != 0.0 ? S[k] / N[k] : 0.0;
  if ((N[0] == 0.0 && N[1] == 0.0 && N[2] == 0.0) || small(T)) t = 0;
}

// Nuclei and primitive centres must move together, or the functions would leave their atoms.
// Primitives are reached through the shell ranges: e[0] = 3 and e[4] = 6 move primitives 4 to 6.
// One lying in the ranges of two shells would move twice.
void transmol(double* xnuc, double* basdat, const int* inx, const double* T, int na, int ncs) {
  for (int a = 0; a < na; ++a)
    for (int m = 0; m < 3; ++m) xnuc[5 * a + 1 + m] += T[m];
  for (int s = 0; s < ncs; ++s) {
    const int* e = inx + 12 * s;
    for (int p = e[0] + 1; p <= e[4]; ++p)
      for (int m = 0; m < 3; ++m) basdat[13 * size_t(p - 1) + 10 + m] += T[m];
  }
}

void nmrtrans(const int* inx, std::string_view word) {
  NmrOptions& o = nmropts;
  const int na = twelcom.na, ncs = twelcom.ncs;
  double* xnuc = bl(twelcom.inuc);
  double* bas = bl(twelcom.ibas);
  if (word == "back") {
    if (o.trsl == 1 || o.trsl == 2) {
      // The sign change is made in the stored vector itself, so o.trvec holds the reverse shift
      // from here on.
      for (double& v : o.trvec) v = -v;
      transmol(xnuc, bas, inx, o.trvec, na, ncs);
    }
    return;
  }
  if (o.trsl == 0 || o.nogiao != 0) return;
  const int iout = modrec.iout;
  const std::vector<int> W = transweights(na, inx, ncs);
  if (o.trsl == 2)
    transpair(W, na, xnuc, o.trvec, o.trsl);
  else
    transfit(W, na, xnuc, o.trvec, o.trsl);
  const std::string rule = std::string(8, ' ') + std::string(58, '-');
  if (o.trsl == 0) {
    put(iout, fmt::ld({" Requested translation has not been found"}));
    put(iout, rule);
    return;
  }
  // Setting the option to 3 also tells the later "back" call that the positions were never moved.
  const bool keep = getivalf(key::nsym) != 0 || o.trsl == 3;
  if (keep)
    o.trsl = 3;
  else
    transmol(xnuc, bas, inx, o.trvec, na, ncs);
  put(iout, rule);
  put(iout, "        -    The molecule has been translated by the vector      -");
  put(iout, fmt::ff("(8X,'-    T = (',3(F11.6,1X),')  in a.u. -')", {o.trvec[0], o.trvec[1], o.trvec[2]}));
  if (keep) put(iout, "        - Above translation used to generate non-zero CPHF start -");
  put(iout, rule);
}

}  // namespace xal
