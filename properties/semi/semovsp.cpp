// Closed-form s and p overlaps of atoms with principal quantum numbers 1
// and 2. In prolate spheroidal coordinates (xi, eta) atom 1 has
// r1 = R/2 (xi - eta) and r1 cos(theta1) = R/2 (1 - xi eta), atom 2
// r2 = R/2 (xi + eta) and r2 cos(theta2) = R/2 (1 + xi eta), each z axis
// towards the other atom; with the volume element (R/2)^3 (xi^2 - eta^2)
// every overlap is a sum of products A_i(alpha) B_j(beta).
#include <algorithm>
#include <cmath>

#include "framework/depot.h"
#include "properties/semi/semovaux.h"
#include "properties/semi/semovlap.h"

namespace xal {

namespace {

// Row of the element for the case table: 1 H, He; 2 Li-Ne; 3 Na-Cl.
int row_of(int z) { return z <= 2 ? 1 : z <= 10 ? 2 : 3; }

constexpr int kCase[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};

// Normalisation (2 zeta)^(n + 1/2) / sqrt((2n)!) for n = 1, 2.
double norm(int n, double e) {
  return n == 1 ? 2 * e * std::sqrt(e) : 2 / std::sqrt(3.0) * e * e * std::sqrt(e);
}

// Sigma overlap of shell s1 of atom 1 (principal quantum number n1) and
// shell s2 of atom 2 (n2 >= n1); shells 0 s, 1 p. With pi, also the pi
// overlap of two p shells.
double sigma(int n1, int s1, int n2, int s2, const double* A, const double* B) {
  const double r3h = std::sqrt(3.0) / 2;
  auto ab = [&](int i, int j) { return A[i] * B[j]; };
  if (n1 == 1 && n2 == 1) return 0.5 * (ab(2, 0) - ab(0, 2));
  if (n1 == 1) {  // 1s with 2s or 2p sigma
    if (s2 == 0) return 0.5 * (ab(3, 0) + ab(2, 1) - ab(1, 2) - ab(0, 3));
    return r3h * (ab(2, 0) + ab(3, 1) - ab(0, 2) - ab(1, 3));
  }
  if (s1 == 0 && s2 == 0) return 0.5 * (ab(4, 0) - 2 * ab(2, 2) + ab(0, 4));
  if (s1 == 0)
    return r3h * (ab(3, 0) - ab(2, 1) + ab(4, 1) - ab(3, 2) - ab(1, 2) - ab(2, 3) + ab(0, 3) + ab(1, 4));
  if (s2 == 0)
    return r3h * (ab(3, 0) + ab(2, 1) - ab(4, 1) - ab(3, 2) - ab(1, 2) + ab(2, 3) - ab(0, 3) + ab(1, 4));
  return 1.5 * (ab(2, 0) - ab(0, 2) - ab(4, 2) + ab(2, 4));
}

double pi22(const double* A, const double* B) {
  auto ab = [&](int i, int j) { return A[i] * B[j]; };
  return 0.75 * (ab(4, 0) - ab(4, 2) - ab(2, 0) + ab(2, 4) + ab(0, 2) - ab(0, 4));
}

}  // namespace

void semaint(double x, int kmax, double* a) {
  const double e = std::exp(-x);
  a[0] = e / x;
  for (int k = 1; k <= kmax; ++k) a[k] = (k * a[k - 1] + e) / x;
}

void sembint(double x, int kmax, double* b) {
  const double ax = std::abs(x);
  if (ax > 300) {
    for (int k = 0; k <= kmax; ++k) b[k] = 0;
  } else if (ax > 3 || (ax > 2 && kmax < 11) || (ax > 1 && ax <= 2 && kmax < 8) ||
             (ax > 0.5 && ax <= 1 && kmax < 6)) {
    semov::brecur(x, kmax, b);
  } else if (ax > 1e-6) {
    semov::bseries(x, kmax, semov::bterms(ax), b);
  } else {
    semov::blimit(x, kmax, b);
  }
}

void semabint(double ea, double eb, int za, int zb, double r, int icase, SemAbWork& w) {
  w.a_first = za <= zb;
  const double e1 = w.a_first ? ea : eb, e2 = w.a_first ? eb : ea;
  w.kmax = icase <= 3 ? icase + 1 : icase;
  semaint(r * (e1 + e2) / 2, w.kmax, w.a);
  sembint(r * (e2 - e1) / 2, w.kmax, w.b);
}

void semovsp(int za, double zsa, double zpa, double r, int zb, double zsb, double zpb, SemLocalOv& s) {
  for (auto& i : s.s)
    for (auto& j : i)
      for (double& v : j) v = 0;
  const int rowa = row_of(za), rowb = row_of(zb);
  if (rowa > 2 || rowb > 2) {
    // No closed forms here for the third row: the general expansion.
    const int na = sempqn(za), nb = sempqn(zb);
    const double ea[2] = {zsa, zpa}, eb[2] = {zsb, zpb};
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j)
        for (int mp1 = 1; mp1 <= std::min(i, j); ++mp1)
          s.s[i - 1][j - 1][mp1 - 1] = semstoov(na, nb, i, j, mp1, ea[i - 1], eb[j - 1], r);
    return;
  }
  const int icase = kCase[rowa - 1][rowb - 1];
  const double R = r * physconst[1];
  const double ex_a[2] = {zsa, zpa}, ex_b[2] = {zsb, zpb};
  const int sha = rowa == 1 ? 1 : 2, shb = rowb == 1 ? 1 : 2;  // shells s, p
  for (int i = 0; i < sha; ++i)
    for (int j = 0; j < shb; ++j) {
      if (ex_a[i] <= 0 || ex_b[j] <= 0) continue;
      SemAbWork w;
      semabint(ex_a[i], ex_b[j], za, zb, R, icase, w);
      // Atom 1 and its shell and exponent, atom 2 likewise.
      const int n1 = w.a_first ? rowa : rowb, n2 = w.a_first ? rowb : rowa;
      const int s1 = w.a_first ? i : j, s2 = w.a_first ? j : i;
      const double e1 = w.a_first ? ex_a[i] : ex_b[j], e2 = w.a_first ? ex_b[j] : ex_a[i];
      const double pre = norm(n1, e1) * norm(n2, e2) * std::pow(R / 2, 1 + n1 + n2);
      s.s[i][j][0] = pre * sigma(n1, s1, n2, s2, w.a, w.b);
      if (i == 1 && j == 1) s.s[i][j][1] = pre * pi22(w.a, w.b);
    }
}

}  // namespace xal
