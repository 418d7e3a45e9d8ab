/*
 * Builds the 9 x 9 overlap block of two atoms in two stages: overlaps in a local frame along the
 * bond, then a rotation to the molecular axes. semovlap drives both, with semrotco giving the
 * distance and rotation coefficients, and semovsp (both quantum numbers below 3) or semstoov
 * giving the local values. semstoov expands an integral into products A_i(p) B_j(x), with B from
 * sembfix and constants from tables built once on first use. sembfix chooses a semov helper by the
 * size of x.
 */
#include "properties/semi/semovlap.h"

#include <cmath>

#include "framework/depot.h"
#include "properties/semi/semovaux.h"

namespace xal {

namespace semov {

void bseries(double x, int kmax, int jmax, double* b) {
  for (int k = 0; k <= kmax; ++k) {
    double t = 1, sum = 0;  // t = (-x)^j / j!
    for (int j = 0; j <= jmax; ++j) {
      // Odd powers of t integrate to zero over the symmetric interval, so only even j + k
      // contribute, but t must advance on skipped terms too. With jmax = 2, B_0 comes out as 2 +
      // x^2 / 3.
      if ((j + k) % 2 == 0) sum += t * 2.0 / (j + k + 1);
      t *= -x / (j + 1);
    }
    b[k] = sum;
  }
}

// Each step is an integration by parts. For small |x| the terms nearly cancel and the division
// magnifies the rounding error, more with each k, so callers use the series there.
void brecur(double x, int kmax, double* b) {
  const double ep = std::exp(x), em = std::exp(-x);
  b[0] = (ep - em) / x;
  for (int k = 1; k <= kmax; ++k) b[k] = (k * b[k - 1] + (k % 2 == 0 ? ep : -ep) - em) / x;
}

// The bounds are strict: 0.5 still takes 15 and 0.7 takes 18. Anything above 2 gets 28, even past
// 3, so callers must send larger arguments to brecur.
int bterms(double ax) {
  if (ax > 2) return 28;
  if (ax > 1) return 24;
  if (ax > 0.5) return 18;
  return 15;
}

void blimit(double x, int kmax, double* b) { bseries(x, kmax, 2, b); }

}  // namespace semov

namespace {

// semstoov reaches at most index na + nb in both A and B, which is 10 for two atoms with n = 5.
constexpr int kBmax = 12;  // B_0..B_12
constexpr int kAmax = 19;  // A_0..A_19

// The expansion's tables, built once: binomials C(n, k), n, k <= 12, by the
// addition rule; factorials 0!..13!; the angular coefficients a(l, m, t).
struct StoTables {
  double binom[13][13]{};
  double fact[14]{};
  double ang[3][3][3]{};
};

StoTables make_sto_tables() {
  StoTables t;
  t.binom[0][0] = 1;
  for (int n = 0; n < 12; ++n) {
    t.binom[n + 1][0] = 1;
    for (int k = 0; k <= n; ++k) t.binom[n + 1][k + 1] = t.binom[n][k] + t.binom[n][k + 1];
  }
  t.fact[0] = 1;
  for (int n = 1; n <= 13; ++n) t.fact[n] = t.fact[n - 1] * n;
  t.ang[0][0][0] = 1;
  t.ang[1][0][0] = 1;
  t.ang[1][1][0] = 1;
  t.ang[2][0][0] = 1.5;
  t.ang[2][0][2] = -0.5;
  t.ang[2][1][0] = 1.73205;   // as the method has it, not sqrt(3)
  t.ang[2][2][0] = 1.224745;  // nor sqrt(1.5)
  return t;
}

const StoTables& sto_tables() {
  static const StoTables t = make_sto_tables();
  return t;
}

// Components k (1..5) of a shell.
struct Comps {
  int n, k[5];
};
// Only the first n entries of k are valid; the rest are 0, and k - 1 would then index before the
// array.
constexpr Comps kComps[3] = {{1, {3}}, {3, {4, 2, 3}}, {5, {5, 4, 3, 2, 1}}};

}  // namespace

int semorbidx(int shell, int k) {
  if (shell == 1) return 0;
  if (shell == 2) return k == 4 ? 1 : k == 2 ? 2 : 3;
  return 9 - k;
}

void semrotco(double xa, double ya, double za, double xb, double yb, double zb, int na, int nb,
              SemRotCo& c, double& r) {
  const double dx = xb - xa, dy = yb - ya, dz = zb - za;
  r = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double rxy = std::sqrt(dx * dx + dy * dy);
  double cp, sp, ct, st;
  // A bond parallel to z has no azimuth, and dx / rxy would be 0 / 0. For +z, cp = ct = 1 maps
  // every p and d component onto itself; for -z both are -1, which keeps px and flips py and pz,
  // still a proper rotation.
  if (rxy == 0) {
    sp = st = 0;
    cp = ct = dz > 0 ? 1.0 : dz < 0 ? -1.0 : 0.0;
  } else {
    cp = dx / rxy;
    sp = dy / rxy;
    ct = dz / r;
    st = rxy / r;
  }
  const double c2p = 2 * cp * cp - 1, s2p = 2 * sp * cp, c2t = 2 * ct * ct - 1, s2t = 2 * st * ct;
  constexpr double r3 = 0.8660254037841;
  for (auto& s : c.c)
    for (auto& k : s)
      for (double& v : k) v = 0;
  // c.c[shell][k - 1][c - 1]
  c.c[0][2][2] = 1;
  const int nmax = na > nb ? na : nb;
  if (nmax >= 2) {
    double(&p)[5][5] = c.c[1];
    p[3][2] = cp * st, p[3][3] = cp * ct, p[3][1] = -sp;  // px
    p[1][2] = sp * st, p[1][3] = sp * ct, p[1][1] = cp;   // py
    p[2][2] = ct, p[2][3] = -st, p[2][1] = 0;             // pz
  }
  if (nmax >= 3) {
    double(&d)[5][5] = c.c[2];
    const double st2 = st * st, ct2 = ct * ct;
    // d(x2-y2)
    d[4][2] = r3 * c2p * st2, d[4][3] = c2p * s2t / 2, d[4][1] = -st * s2p;
    d[4][4] = c2p * (st2 / 2 + ct2), d[4][0] = -ct * s2p;
    // d(xz)
    d[3][2] = r3 * cp * s2t, d[3][3] = cp * c2t, d[3][1] = -sp * ct;
    d[3][4] = -cp * s2t / 2, d[3][0] = sp * st;
    // d(z2)
    d[2][2] = ct2 - st2 / 2, d[2][3] = -r3 * s2t, d[2][1] = 0;
    d[2][4] = 1.5 * 0.5773502691894 * st2, d[2][0] = 0;
    // d(yz)
    d[1][2] = r3 * sp * s2t, d[1][3] = sp * c2t, d[1][1] = cp * ct;
    d[1][4] = -sp * s2t / 2, d[1][0] = -cp * st;
    // d(xy)
    d[0][2] = r3 * s2p * st2, d[0][3] = s2p * s2t / 2, d[0][1] = c2p * st;
    d[0][4] = s2p * (st2 / 2 + ct2), d[0][0] = ct * c2p;
  }
}

void sembfix(double x, double* b) {
  const double ax = std::abs(x);
  if (ax > 3)
    semov::brecur(x, kBmax, b);
  else if (ax > 1e-6)
    semov::bseries(x, kBmax, semov::bterms(ax), b);
  else
    semov::blimit(x, kBmax, b);
}

double semstoov(int na, int nb, int i, int j, int mp1, double zeta_a, double zeta_b, double r) {
  if (zeta_a <= 0 || zeta_b <= 0) return 0;
  const StoTables& t = sto_tables();
  const int la = i - 1, lb = j - 1, m = mp1 - 1;
  const double R = r * physconst[1];
  const double p = (zeta_a + zeta_b) * R / 2, x = (zeta_a - zeta_b) * R / 2;
  // Beyond |x| = 300 the pair is so far apart that the overlap vanishes, as
  // in the closed forms; the exponentials of B would overflow first.
  if (std::abs(x) > 300) return 0;
  double A[kAmax + 1], B[kBmax + 1];
  A[0] = std::exp(-p) / p;
  for (int k = 1; k <= kAmax; ++k) A[k] = k * A[k - 1] / p + A[0];
  sembfix(x, B);
  double sum = 0;
  // The step is 2 because the powers of the cosine in one angular polynomial differ by two. For l
  // = 2, m = 0 the loop visits I = 1 and 3, picking the coefficients 1.5 and -0.5.
  for (int I = 1; I <= la - m + 1; I += 2)
    for (int J = 1; J <= lb - m + 1; J += 2) {
      const int ua = na - la + I - 1, ub = nb - lb + J - 1;
      const int va = la - m - I + 1, vb = lb - m - J + 1;
      double s = 0;
      for (int k1 = 0; k1 <= ua; ++k1)
        for (int k2 = 0; k2 <= ub; ++k2)
          for (int k3 = 0; k3 <= va; ++k3)
            for (int k4 = 0; k4 <= vb; ++k4)
              for (int k5 = 0; k5 <= m; ++k5)
                for (int k6 = 0; k6 <= m; ++k6) {
                  // Binomial expansion of (xi + eta)^ua (xi - eta)^ub (1 + xi eta)^va (1 - xi
                  // eta)^vb ((xi^2 - 1)(1 - eta^2))^m. The sign collects the minus terms; the
                  // power of xi selects A, that of eta selects B. Two 1s shells leave A_2 B_0 -
                  // A_0 B_2, as the A_1 B_1 terms cancel.
                  const double sg = (m + k2 + k4 + k5 + k6) % 2 == 0 ? 1.0 : -1.0;
                  s += sg * t.binom[ua][k1] * t.binom[ub][k2] * t.binom[va][k3] * t.binom[vb][k4] *
                       t.binom[m][k5] * t.binom[m][k6] * A[ua + ub - k1 - k2 + k3 + k4 + 2 * k5] *
                       B[k1 + k2 + k3 + k4 + 2 * k6];
                }
      sum += t.ang[la][m][I - 1] * t.ang[lb][m][J - 1] * s;
    }
  // For two 1s shells of equal exponent z, this and the final division give (z R)^3 / 4.
  const double pre = std::pow(R, na + nb + 1) * std::pow(zeta_a, na) * std::pow(zeta_b, nb) *
                     std::sqrt((2 * la + 1) * (2 * lb + 1) * zeta_a * zeta_b / (t.fact[2 * na] * t.fact[2 * nb]));
  return sum * pre / std::pow(2.0, m + 1);
}

void semovlap(const SemParSet& par, int za, int zb, const double* xa, const double* xb, double* o) {
  const int na = sempqn(za), nb = sempqn(zb);
  const std::size_t ia = std::size_t(za - 1), ib = std::size_t(zb - 1);
  const double ea[3] = {par.zeta.s[ia], par.zeta.p[ia], par.zeta.d[ia]};
  const double eb[3] = {par.zeta.s[ib], par.zeta.p[ib], par.zeta.d[ib]};
  for (int k = 0; k < 81; ++k) o[k] = 0;
  SemRotCo c;
  double r = 0;
  semrotco(xa[0], xa[1], xa[2], xb[0], xb[1], xb[2], na, nb, c, r);
  if (na == 0 || nb == 0) return;
  const int sa = na < 3 ? na : 3, sb = nb < 3 ? nb : 3;  // shells used
  // The zeros matter: the general loop fills only m below min(i, j), yet the rotation reads all
  // three m for every shell pair.
  SemLocalOv S{};
  if (na < 3 && nb < 3) {
    semovsp(za, ea[0], ea[1], r, zb, eb[0], eb[1], S);
  } else {
    for (int i = 1; i <= sa; ++i)
      for (int j = 1; j <= sb; ++j)
        for (int mp1 = 1; mp1 <= (i < j ? i : j); ++mp1)
          S.s[i - 1][j - 1][mp1 - 1] = semstoov(na, nb, i, j, mp1, ea[i - 1], eb[j - 1], r);
  }
  // O = sum over m of (-1)^(l_B + m) S(i, j, m) times the products of the
  // sigma, pi and delta coefficients.
  for (int i = 1; i <= sa; ++i)
    for (int j = 1; j <= sb; ++j) {
      // The local z axes face each other, while the coefficients describe the single direction
      // from A to B, so B's reversed axis is undone here. Sigma flips for p (l + m = 1) and pi for
      // d (2 + 1 = 3); delta exists only between d shells, where 2 + 2 is even.
      const double s0 = (j == 2 ? -1.0 : 1.0) * S.s[i - 1][j - 1][0];
      const double s1 = (j == 3 ? -1.0 : 1.0) * S.s[i - 1][j - 1][1];
      const double s2 = S.s[i - 1][j - 1][2];
      for (int u = 0; u < kComps[i - 1].n; ++u) {
        const int k = kComps[i - 1].k[u];
        const double* ci = c.c[i - 1][k - 1];
        for (int v = 0; v < kComps[j - 1].n; ++v) {
          const int kk = kComps[j - 1].k[v];
          const double* cj = c.c[j - 1][kk - 1];
          o[semorbidx(i, k) + 9 * semorbidx(j, kk)] =
              s0 * ci[2] * cj[2] + s1 * (ci[3] * cj[3] + ci[1] * cj[1]) + s2 * (ci[4] * cj[4] + ci[0] * cj[0]);
        }
      }
    }
}

}  // namespace xal
