// Closed-form integrals of the spherical atomic SCF over normalised radial
// Gaussians, and the moves between primitives and contracted functions.
#include <array>
#include <cmath>
#include <vector>

#include "scf/atscf.h"

namespace xal {

namespace {

constexpr double kSqrtPi = kAtSqrtPi;
// Nuclear attraction factor of s primitives, sqrt(8/pi) to 11 digits.
constexpr double kVs = 1.5957691216031384;

constexpr double dfact(int n) {  // n!! for odd n >= -1
  double v = 1.0;
  for (int k = n; k > 1; k -= 2) v *= k;
  return v;
}

// Closed-shell exchange coefficients A^k(lambda, mu), slot layout of the
// coupling coefficients: pair (lambda, mu), lambda >= mu, starts at
// kPairBase[lambda][mu] and holds mu + 1 orders k = lambda-mu, ..., lambda+mu.
constexpr std::array<std::array<int, 4>, 4> kPairBase = {
    {{0, 0, 0, 0}, {1, 2, 0, 0}, {4, 5, 7, 0}, {10, 11, 13, 16}}};
constexpr std::array<double, 20> kExch = {
    0.5,                                                          // s s
    0.16666666667,                                                // p s
    0.16666666667, 0.066666666667,                                // p p
    0.1,                                                          // d s
    0.066666666667, 0.042857142857,                               // d p
    0.1,           0.028571428571, 0.028571428571,                // d d
    0.071428571429,                                               // f s
    0.042857142857, 0.031746031746,                               // f p
    0.042857142857, 0.019047619048, 0.021645021645,               // f d
    0.071428571429, 0.019047619048, 0.012987012987, 0.01665001665  // f f
};

// int_0^inf x^m e^(-a x^2) int_0^x y^n e^(-b y^2) dy dx for odd m >= 1 and
// even n >= 2: with s = (m + n + 1)/2, i = (m + 1)/2, j = n/2 it is
// (2s-1)!! sqrt(pi) / 2^(s+1) a^-i  int_0^(1/sqrt(a+b)) v^2j (1 - b v^2)^(i-1) dv.
double inner_outer(int m, int n, double a, double b) {
  const int i = (m + 1) / 2, j = n / 2, s = i + j;
  const double ab = a + b, x = -b / ab;
  // sum_c C(i-1, c) x^c / (2j + 2c + 1)
  double sum = 0.0, binom = 1.0, xc = 1.0;
  for (int c = 0; c < i; ++c) {
    sum += binom * xc / double(2 * j + 2 * c + 1);
    binom = binom * double(i - 1 - c) / double(c + 1);
    xc *= x;
  }
  double ai = 1.0;
  for (int c = 0; c < i; ++c) ai *= a;
  const double rab = 1.0 / std::sqrt(ab);
  double rpow = rab;
  for (int c = 0; c < j; ++c) rpow *= rab * rab;
  return dfact(2 * s - 1) * kSqrtPi / std::ldexp(1.0, s + 1) / ai * rpow * sum;
}

// int_0^inf r^p exp(-s r^2) dr = Gamma((p+1)/2) / (2 s^((p+1)/2)), p > -1.
double radial_moment(int p, double s) {
  const double m = 0.5 * double(p + 1);
  return std::tgamma(m) / (2.0 * std::pow(s, m));
}

}  // namespace

double radial_norm(int l, double zeta) {
  // N^2 int r^(2l+2) e^(-2 zeta r^2) dr = 1
  return std::sqrt(std::ldexp(1.0, l + 2) * std::pow(2.0 * zeta, l + 1.5) /
                   (dfact(2 * l + 1) * kSqrtPi));
}

double slater_rk(int n1, int n2, double a, double b, int k) {
  // r2 < r1 and r1 < r2, each an outer integral over an inner one.
  return inner_outer(n1 + 1 - k, n2 + 2 + k, a, b) + inner_outer(n2 + 1 - k, n1 + 2 + k, b, a);
}

std::vector<PspRadialTerm> atom_psp_terms(const PspAtom& p, int g) {
  std::vector<PspRadialTerm> t = p.local;
  if (g < int(p.proj.size())) t.insert(t.end(), p.proj[std::size_t(g)].begin(), p.proj[std::size_t(g)].end());
  return t;
}

void oneintd(AtomRecord& r, double* S, double* S2, double* V, double* T, double* H) {
  bool psp = false;
  for (int g = 0; g < r.nsymat; ++g) psp = psp || !r.psp[std::size_t(g)].empty();
  r.upsp.clear();
  int ip = 0, off = 0;
  double fl = kVs;
  for (int g = 0; g < r.nsymat; ++g) {
    const int n = r.nprimat[std::size_t(g)];
    const double power = g + 1.5;
    const std::vector<PspRadialTerm>& u = r.psp[std::size_t(g)];
    for (int j = 0; j < n; ++j)
      for (int k = 0; k <= j; ++k, ++ip) {
        const double a = r.zeta[std::size_t(off + j)], b = r.zeta[std::size_t(off + k)];
        const double w = 0.5 * (a + b);
        const double s = std::pow(std::sqrt(a * b) / w, power);
        S[ip] = S2[ip] = s;
        V[ip] = s * fl * std::sqrt(w);
        T[ip] = power * s * a * b / w;
        H[ip] = T[ip] - r.zn * V[ip];
        if (!psp) continue;
        // N_a N_b sum_t d_t int r^(2g+n_t) exp(-(a+b+zeta_t) r^2) dr, with
        // N^-2 = int r^(2g+2) exp(-2 zeta r^2) dr (exact gamma functions).
        double e = 0.0;
        for (const PspRadialTerm& t : u) e += t.d * radial_moment(2 * g + t.n, a + b + t.zeta);
        e /= std::sqrt(radial_moment(2 * g + 2, 2.0 * a) * radial_moment(2 * g + 2, 2.0 * b));
        r.upsp.push_back(e);
        H[ip] += e;
      }
    off += n;
    fl *= double(2 * g + 2) / double(2 * g + 3);
  }
}

void primcond(int nsymat, const int* nprimat, int L, double* M, const int* ncont,
              const double* ccoef, const int* ifirst, double* W) {
  for (int i = 0; i < L; ++i) W[i] = M[i];
  int poff = 0, coff = 0, toff = 0, out = 0;
  for (int g = 0; g < nsymat; ++g) {
    const double* w = W + toff;
    for (int i = 0; i < ncont[g]; ++i) {
      const int pi0 = ifirst[coff + i], pi1 = ifirst[coff + i + 1];
      for (int h = 0; h <= i; ++h) {
        const int qh0 = ifirst[coff + h], qh1 = ifirst[coff + h + 1];
        double sum = 0.0;
        for (int p = pi0; p < pi1; ++p) {
          const int pl = p - poff;
          const double* row = w + pl * (pl + 1) / 2;
          if (h < i) {
            for (int q = qh0; q < qh1; ++q) sum += ccoef[p] * ccoef[q] * row[q - poff];
          } else {
            for (int q = qh0; q < p; ++q) sum += 2.0 * ccoef[p] * ccoef[q] * row[q - poff];
            sum += ccoef[p] * ccoef[p] * row[pl];
          }
        }
        M[out++] = sum;
      }
    }
    poff += nprimat[g];
    toff += nprimat[g] * (nprimat[g] + 1) / 2;
    coff += ncont[g];
  }
}

void orbexpd(const AtomRecord& r, double* Cp, const double* Cc, int L) {
  for (int i = 0; i < L; ++i) Cp[i] = 0.0;
  int pblk = 0, cblk = 0, coff = 0;
  for (int g = 0; g < r.nsymat; ++g) {
    const std::size_t gs = std::size_t(g);
    const int np = r.nprimat[gs], nc = r.ncont[gs];
    for (int k = 0; k < r.nclosed[gs] + r.nopen[gs]; ++k) {
      int o = 0;
      for (int j = 0; j < nc; ++j)
        for (int p = r.ifirst[std::size_t(coff + j)]; p < r.ifirst[std::size_t(coff + j + 1)]; ++p)
          Cp[pblk + k * np + o++] = r.ccoef[std::size_t(p)] * Cc[cblk + k * nc + j];
    }
    pblk += np * np;
    cblk += nc * nc;
    coff += nc;
  }
}

void coulexd(AtomRecord& r, double* Pf, double* Qf, const double* V, const double* T,
             const double* Dt, const double* Do) {
  int npair = 0;
  for (int g = 0; g < r.nsymat; ++g) npair += r.nprimat[std::size_t(g)] * (r.nprimat[std::size_t(g)] + 1) / 2;
  const long long ncomb = (long long)npair * (npair + 1) / 2;
  const bool stored = !r.psup.empty() && (long long)r.psup.size() == ncomb;
  const bool store = !stored && ncomb <= kAtSuperMax;

  // Pairs in packed order: symmetry, both exponents, the product of the
  // two primitives' normalisations.
  struct Pair {
    int lam;
    double zp, zq, nn;
  };
  std::vector<Pair> pairs;
  if (!stored) {
    pairs.reserve(std::size_t(npair));
    int off = 0;
    for (int g = 0; g < r.nsymat; ++g) {
      const int n = r.nprimat[std::size_t(g)];
      for (int p = off; p < off + n; ++p)
        for (int q = off; q <= p; ++q) {
          const double zp = r.zeta[std::size_t(p)], zq = r.zeta[std::size_t(q)];
          pairs.push_back({g, zp, zq, radial_norm(g, zp) * radial_norm(g, zq)});
        }
      off += n;
    }
  }
  if (store) {
    r.psup.assign(std::size_t(ncomb), 0.0);
    r.qsup.assign(std::size_t(ncomb), 0.0);
  }
  for (int l = 0; l < npair; ++l) Pf[l] = Qf[l] = 0.0;

  double e2 = 0.0, ekin = 0.0, enuc = 0.0;
  std::size_t c = 0;  // combination (l, m) in packed order
  for (int l = 0; l < npair; ++l) {
    for (int m = 0; m <= l; ++m, ++c) {
      double P, Q;
      if (stored) {
        P = r.psup[c];
        Q = r.qsup[c];
      } else {
        const Pair& pl = pairs[std::size_t(l)];
        const Pair& pm = pairs[std::size_t(m)];
        const int lam = pl.lam, mu = pm.lam;
        const bool open = mu == lam && r.nopen[std::size_t(lam)] != 0;
        const double nn = pl.nn * pm.nn;
        P = nn * slater_rk(2 * lam, 2 * mu, pl.zp + pl.zq, pm.zp + pm.zq, 0);
        Q = 0.0;
        const int base = kPairBase[std::size_t(lam)][std::size_t(mu)], nx = lam + mu;
        for (int t = 0; t <= mu; ++t) {
          const int k = lam - mu + 2 * t;
          const double X = 0.5 * nn *
                           (slater_rk(nx, nx, pl.zp + pm.zp, pl.zq + pm.zq, k) +
                            slater_rk(nx, nx, pl.zp + pm.zq, pl.zq + pm.zp, k));
          P -= kExch[std::size_t(base + t)] * X;
          if (open) Q -= r.coup[std::size_t(base + t)] * X;
        }
        if (store) {
          r.psup[c] = P;
          r.qsup[c] = Q;
        }
      }
      const double w = m == l ? 0.5 : 1.0;
      Pf[l] += P * Dt[m];
      if (m != l) Pf[m] += P * Dt[l];
      if (Q != 0.0) {
        Qf[l] += Q * Do[m];
        if (m != l) Qf[m] += Q * Do[l];
      }
      e2 += w * (P * Dt[l] * Dt[m] - Q * Do[l] * Do[m]);
    }
    ekin += T[l] * Dt[l];
    enuc += V[l] * Dt[l];
  }
  double epsp = 0.0;
  for (std::size_t l = 0; l < r.upsp.size(); ++l) epsp += r.upsp[l] * Dt[l];
  const double epot = e2 - r.zn * enuc + epsp;
  r.ekin = ekin;
  r.etot = ekin + epot;
  r.virial = ekin != 0.0 ? epot / ekin : 0.0;
}

}  // namespace xal
