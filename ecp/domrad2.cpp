// Semi-local radial integrals of one projector.
#include <algorithm>
#include <cmath>

#include "ecp/ecptables.h"
#include "ecp/radial.h"
#include "framework/fatal.h"

namespace xal {

namespace {

// The orders integrated directly for power n of projector l: l mod 2, ..,
// l for n = 0; l + n alone for n >= 1.
struct Direct {
  int first, last;
};
// For l = 2, n = 0 gives orders 0 and 2, and n = 1 gives order 3 alone. An order thus fixes its n
// (0 up to l, order - l above), so one split of N feeds each directly integrated entry and the +=
// in DomRad2 adds up terms only.
inline Direct direct_set(int n, int l) { return n == 0 ? Direct{l & 1, l} : Direct{l + n, l + n}; }

// Above this E2 the prefactor exp(-E2) is folded into the Q-functions (a
// pair far from the centre would otherwise give 0 * inf).
constexpr double kE2Direct = 100.0;

}  // namespace

// R(N,a,b) gathers P2 exp(-E2) d times the integral of r^(N+nr) exp(-(p+zeta) r^2) i_a(kA r)
// i_b(kB r), i being the modified spherical Bessel function. Zero lengths are handled first and
// return, because the closing recurrences divide by kA and kB.
void DomRad2(int la, int lb, int l, const int* nr, double kA, double kB, double alpha_a,
             double alpha_b, const double* zeta, const double* d, int nterm, int ldim, int nmax,
             double P2, double lnt, double* R, RadialWork& w) {
  const int lm = std::max(la, lb) + l;
  if (la + lb > ldim) fatalerr(1, "DomRad2", "Maximum n value exceeded:", la + lb, ldim);
  if (lm > nmax) fatalerr(2, "DomRad2", "Maximum l value exceeded:", lm, nmax);
  if (nterm < 1) fatalerr(3, "DomRad2", "Improper value of parameter len", nterm, 0);
  const long s1 = ldim + 1, s2 = s1 * (nmax + 1);
  auto at = [&](int N, int a, int b) -> double& { return R[N + s1 * a + s2 * b]; };
  // Clearing matters twice: the terms are added in, and the closing passes read an exact zero as
  // not yet set.
  for (int N = 0; N <= la + lb; ++N)
    for (int b = 0; b <= std::min(lb + l, l + N); ++b)
      for (int a = 0; a <= std::min(la + l, l + N); ++a) at(N, a, b) = 0.0;
  const double E2 = kA * kA / (4.0 * alpha_a) + kB * kB / (4.0 * alpha_b);
  const double S2 = (kA + kB) * (kA + kB);
  const double p = alpha_a + alpha_b;
  // The tested value is the exponent at the peak of the integrand, to be compared with lnt. With
  // kA = kB = 2, both alphas 0.5 and zeta 1 it is 16/8 - 4 = -2.
  auto used = [&](int t) { return S2 / (4.0 * (p + zeta[t])) - E2 > lnt; };
  double q = 0.0;
  // At zero argument only the Bessel function of order 0 survives. For odd l each side then needs
  // an odd power, so N starts at 2.
  if (kA == 0.0 && kB == 0.0) {
    for (int t = 0; t < nterm; ++t) {
      if (!used(t)) continue;
      for (int N = 2 * (l & 1); N <= la + lb; N += 2) {
        DoQ12f(N + nr[t], 0, 0.0, p + zeta[t], q);
        at(N, 0, 0) += P2 * d[t] * q;
      }
    }
    return;
  }
  if (kA == 0.0 || kB == 0.0) {
    // One vanishing length: only order 0 on that side. lo/hi: the
    // vanishing side's power limit and the other side's.
    const bool bside = kA == 0.0;  // the orders run on side B
    const double kk = bside ? kB : kA;
    const int lv = bside ? la : lb, lo = bside ? lb : la;
    auto el = [&](int N, int mu) -> double& { return bside ? at(N, 0, mu) : at(N, mu, 0); };
    // exp(-E2) beyond the direct range goes into the Q-functions.
    const double shift = E2 > kE2Direct ? E2 : 0.0;
    // exp(-E2) enters through either f0 or shift; changing one without the other would count it
    // twice or lose it.
    const double f0 = shift != 0.0 ? P2 : std::exp(-E2) * P2;
    for (int no = 0; no <= lo; ++no)
      for (int nv = l & 1; nv <= lv; nv += 2) {
        const int N = nv + no;
        const Direct ds = direct_set(no, l);
        for (int mu = ds.first; mu <= ds.last; mu += 2)
          for (int t = 0; t < nterm; ++t) {
            if (!used(t)) continue;
            DoQ12f_scaled(N + nr[t], mu, kk, p + zeta[t], shift, q);
            el(N, mu) += f0 * d[t] * q;
          }
      }
    // qq is power minus order. The step uses i_mu(x) = (2mu+3)/x i_(mu+1)(x) + i_(mu+2)(x), where
    // 1/x lowers N by one. Both sources belong to qq - 2, so qq must rise. With l = 1, order 0 at
    // power 1 is 3/kk times order 1 at power 0 plus order 2 at power 1, both direct.
    for (int qq = 2 - l; qq <= lo; qq += 2)
      for (int mu = std::max(1 - qq, 0); mu <= lo - qq; ++mu)
        for (int nv = l & 1; nv <= lv; nv += 2) {
          const int N = nv + mu + qq;
          el(N, mu) = el(N - 1, mu + 1) * double(2 * mu + 3) / kk + el(N, mu + 2);
        }
    return;
  }
  // The order limit stops the job only if some term counts; a negligible pair leaves zeros.
  if (lm > 15) {
    bool any = false;
    for (int t = 0; t < nterm; ++t) any = any || used(t);
    if (any) fatalerr(4, "DomRad2", "Maximum lq1 value exceeded", lm, 15);
  }
  for (int t = 0; t < nterm; ++t) {
    if (!used(t)) continue;
    const double at_ = p + zeta[t];
    const double s = 1.0 / std::sqrt(at_);
    const double rho = (kA + kB) * 0.5 * s;
    const double T = rho * rho;
    const int nt = nr[t];
    if (T < 50.0) {
      const double f = std::exp(-E2) * d[t] * P2;
      // The side with the smaller argument is expanded in a series, the other goes through the Q
      // table. Both tables depend on the term but not on na or nb, so they are built once per t.
      const bool sideA = kA * s <= kB * s;
      const double kS = sideA ? kA : kB;
      const double x = kS * s, kL = (sideA ? kB : kA) * s;
      const int lL = sideA ? l + lb : l + la;
      const int nQ = std::min(la + lb + 2 * l + 20, RadialWork::kQRows);
      recq1(lL, nt, 0, nQ, kL, RadialWork::kQRows, w.q);
      Csumterm(0, 10, x, w.t, RadialWork::kTerms);
      int jcur = 10, ncur = nQ;
      for (int na = 0; na <= la; ++na)
        for (int nb = 0; nb <= lb; ++nb) {
          const int N = na + nb;
          const Direct dS = direct_set(sideA ? na : nb, l), dL = direct_set(sideA ? nb : na, l);
          for (int lS = dS.first; lS <= dS.last; lS += 2) {
            // Substituting r = s u gives s^(N+nt+1), and the leading power of the series gives (kS
            // s)^lS. For lS = 1, nt = 0, N = 2 the weight is kS s^4 f.
            const double wgt = std::pow(kS, lS) * std::pow(s, lS + nt + N + 1) * f;
            for (int lL2 = dL.first; lL2 <= dL.last; lL2 += 2) {
              double S = 0.0;
              Sumsp(N, nt, lS, lL2, x, kL, 10, jcur, RadialWork::kTerms, w.t, ncur, lL,
                    RadialWork::kQRows, w.q, S);
              (sideA ? at(N, lS, lL2) : at(N, lL2, lS)) += S * wgt;
            }
          }
        }
    } else {
      // The Gaussian has unit width around rho = sqrt(T), so the other factors vary less across it
      // as T grows and fewer nodes do. From T = 50 on, rho exceeds 7, which keeps the 20-point
      // nodes at positive r.
      const int np = T <= 500.0 ? 20 : T <= 50000.0 ? 10 : 5;
      const double* xs = np == 20 ? ecptab::kGh20Node : np == 10 ? ecptab::kGh10Node : ecptab::kGh5Node;
      const double* ws = np == 20 ? ecptab::kGh20Weight : np == 10 ? ecptab::kGh10Weight
                                                                    : ecptab::kGh5Weight;
      // The exponents are joined before exp, since exp(T) alone overflows above about T = 709.
      const double f = std::exp(T - E2) * d[t] * s * P2;
      double r[RadialWork::kPts];
      for (int i = 0; i < np; ++i) {
        r[i] = s * (rho + xs[i]);
        w.ra[i] = kA * r[i];
        w.rb[i] = kB * r[i];
      }
      // exp(-x) i_lambda(x) at the nodes for every order a direct set holds.
      for (int lam = 0; lam <= la + l; ++lam) Sbess1pn(lam, w.ra, np, w.ea + lam * np, w.bes);
      for (int lam = 0; lam <= lb + l; ++lam) Sbess1pn(lam, w.rb, np, w.eb + lam * np, w.bes);
      for (int na = 0; na <= la; ++na)
        for (int nb = 0; nb <= lb; ++nb) {
          const int N = na + nb;
          for (int i = 0; i < np; ++i) w.wp[i] = ws[i] * std::pow(r[i], N + nt);
          const Direct dA = direct_set(na, l), dB = direct_set(nb, l);
          for (int a = dA.first; a <= dA.last; a += 2) {
            const double* eA = w.ea + a * np;
            for (int b = dB.first; b <= dB.last; b += 2) {
              const double* eB = w.eb + b * np;
              double sum = 0.0;
              for (int i = 0; i < np; ++i) sum += w.wp[i] * eA[i] * eB[i];
              at(N, a, b) += f * sum;
            }
          }
        }
    }
  }
  // Orders below the direct sets from the Bessel relation; only entries
  // still exactly zero are set.
  for (int qa = 2 - l; qa <= la; qa += 2)
    for (int a = std::max(1 - qa, 0); a <= la - qa; ++a)
      for (int nb = 0; nb <= lb; ++nb) {
        const int N = a + qa + nb;
        const Direct dB = direct_set(nb, l);
        // The zero test matters because passes can meet: for l = 1, R(2,1,1) arises from na = 2,
        // nb = 0 here and from na = 0, nb = 2 in the next pass.
        for (int b = dB.first; b <= dB.last; b += 2)
          if (at(N, a, b) == 0.0)
            at(N, a, b) = at(N - 1, a + 1, b) * double(2 * a + 3) / kA + at(N, a + 2, b);
      }
  for (int qb = 2 - l; qb <= lb; qb += 2)
    for (int b = std::max(1 - qb, 0); b <= lb - qb; ++b)
      for (int na = 0; na <= la; ++na) {
        const int N = na + b + qb;
        const Direct dA = direct_set(na, l);
        for (int a = dA.first; a <= dA.last; a += 2)
          if (at(N, a, b) == 0.0)
            at(N, a, b) = at(N - 1, a, b + 1) * double(2 * b + 3) / kB + at(N, a, b + 2);
      }
  // Both orders are indirect here, so the relation is applied on both sides at once. Its sources
  // have qa - 2 and qb - 2, which the two passes above or earlier rounds of this one have filled;
  // this pass must stay last.
  for (int qa = 2 - l; qa <= la; qa += 2)
    for (int a = std::max(1 - qa, 0); a <= la - qa; ++a)
      for (int qb = 2 - l; qb <= lb; qb += 2)
        for (int b = std::max(1 - qb, 0); b <= lb - qb; ++b) {
          const int N = a + qa + b + qb;
          if (at(N, a, b) == 0.0)
            at(N, a, b) = at(N, a + 2, b + 2) + double(2 * b + 3) / kB * at(N - 1, a + 2, b + 1) +
                          double(2 * a + 3) / kA *
                              (at(N - 1, a + 1, b + 2) + double(2 * b + 3) / kB * at(N - 2, a + 1, b + 1));
        }
}

}  // namespace xal
