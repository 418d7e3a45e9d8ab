// The stored parameter sets: the AM1 base and the PM3, MNDO and MINDO/3
// overlays, built once from the generated rows, with the derived values.
#include <algorithm>
#include <cmath>
#include <span>

#include "properties/semi/semparm.h"

namespace xal {

namespace {

// Primary values of one element: USS UPP ZS ZP BETAS BETAP ALP GSS GSP GPP GP2 HSP.
struct SemRow {
  int z;
  double v[12];
  int ngauss;
  SemGauss gauss[4];
};
struct SemMindoRow {
  int z;
  double uss, upp, zs, zp, eatom, hatom, gss, gsp, gpp, gp2, hsp;
};
struct SemMindoFixed {
  int z;
  double is, ip, g;
};
struct SemMindoPair {
  int za, zb;
  double beta, alpha;
};

#include "properties/semi/semsets_data.inc"

// Heats of formation of the gaseous atoms (kcal/mol), shared by PM3, AM1 and MNDO.
struct HeatRow {
  int z;
  double h;
};
constexpr HeatRow kHeats[] = {
    {1, 52.102}, {3, 38.41},  {4, 76.96},  {5, 135.7},  {6, 170.89}, {7, 113.0},  {8, 59.559},
    {9, 18.89},  {11, 25.85}, {12, 35.0},  {13, 79.49}, {14, 108.39}, {15, 75.57}, {16, 66.4},
    {17, 28.99}, {19, 21.42}, {20, 42.6},  {30, 31.17}, {31, 65.4},  {32, 89.5},  {33, 72.3},
    {34, 54.3},  {35, 26.74}, {37, 19.6},  {38, 39.1},  {48, 26.72}, {49, 58.0},  {50, 72.2},
    {51, 63.2},  {52, 47.0},  {53, 25.517}};

int norb_of(int z) {
  if (z <= 2) return 1;
  if ((z >= 21 && z <= 29) || (z >= 39 && z <= 47)) return 9;
  return 4;
}

// Valence electrons: by the column of the element within its period.
double core_of(int z) {
  if (z == 2 || z == 10 || z == 18 || z == 36 || z == 54) return 0;
  if (z == 1) return 1;
  if (z <= 10) return z - 2;
  if (z <= 18) return z - 10;
  const int k = z <= 36 ? z - 18 : z - 36;  // 1 K/Rb .. 17 Br/I
  return k <= 11 ? k : k - 10;              // Zn/Cd 12 -> 2, Ga/In 13 -> 3, ...
}

// The root a > 0 of f(a) = t for an f rising from 0, by bisection to the last bit.
template <class F>
double rising_root(F f, double t) {
  double lo = 0, hi = 1;
  while (f(hi) < t) hi *= 2;
  for (int it = 0; it < 2000; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;
    (f(mid) < t ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

void clear_nddo(SemParSet& p) {
  for (int z = 1; z <= kSemMaxZ; ++z) {
    SemElement& e = p.elem(z);
    e.uss = e.upp = e.udd = 0;
    e.betas = e.betap = e.betad = 0;
    e.alpha = e.eatom = 0;
    e.gss = e.gsp = e.gpp = e.gp2 = e.hsp = 0;
    e.d1 = e.d2 = e.a0 = e.a1 = e.a2 = 0;
    p.zeta.s[std::size_t(z - 1)] = p.zeta.p[std::size_t(z - 1)] = p.zeta.d[std::size_t(z - 1)] = 0;
  }
}

void lay_rows(SemParSet& p, std::span<const SemRow> rows, bool gaussians) {
  for (const SemRow& r : rows) {
    SemElement& e = p.elem(r.z);
    e.uss = r.v[0];
    e.upp = r.v[1];
    e.betas = r.v[4];
    e.betap = r.v[5];
    e.alpha = r.v[6];
    e.gss = r.v[7];
    e.gsp = r.v[8];
    e.gpp = r.v[9];
    e.gp2 = r.v[10];
    e.hsp = r.v[11];
    p.zeta.s[std::size_t(r.z - 1)] = r.v[2];
    p.zeta.p[std::size_t(r.z - 1)] = r.v[3];
    if (gaussians)
      for (int k = 0; k < r.ngauss; ++k) e.gauss[std::size_t(k)] = r.gauss[k];
    semderive(r.z, e, r.v[2], r.v[3]);
  }
}

SemParSet build_base() {
  SemParSet p;
  for (int z = 1; z <= kSemMaxZ; ++z) {
    SemElement& e = p.elem(z);
    e.norb = norb_of(z);
    e.core = core_of(z);
  }
  for (const HeatRow& h : kHeats) p.elem(h.z).hatom = h.h;
  for (const SemMindoFixed& m : kMindoFixed) {
    p.elem(m.z).is = m.is;
    p.elem(m.z).ip = m.ip;
    p.elem(m.z).g = m.g;
  }
  for (const SemMindoPair& q : kMindoPairs) {
    const std::size_t i = std::size_t(q.za * (q.za - 1) / 2 + q.zb - 1);
    p.mbeta[i] = q.beta;
    p.malpha[i] = q.alpha;
  }
  lay_rows(p, kAm1Rows, true);
  return p;
}

// The PM3 and MNDO overlays replace every NDDO parameter of all elements
// (PM3 with its Gaussian terms); elements without a row hold zeros.
SemParSet build_nddo(const SemParSet& base, std::span<const SemRow> rows, bool pm3) {
  SemParSet p = base;
  clear_nddo(p);
  if (pm3)
    for (SemElement& e : p.el) e.gauss = {};
  lay_rows(p, rows, pm3);
  return p;
}

// MINDO/3 replaces U, zeta, E_atom, H_atom and G_ss..H_sp of Z = 1..17; the
// other parameters keep their AM1 values.
SemParSet build_mindo(const SemParSet& base) {
  SemParSet p = base;
  for (int z = 1; z <= 17; ++z) {
    SemElement& e = p.elem(z);
    e.uss = e.upp = e.eatom = e.hatom = 0;
    e.gss = e.gsp = e.gpp = e.gp2 = e.hsp = 0;
    p.zeta.s[std::size_t(z - 1)] = p.zeta.p[std::size_t(z - 1)] = 0;
  }
  for (const SemMindoRow& r : kMindoRows) {
    SemElement& e = p.elem(r.z);
    e.uss = r.uss;
    e.upp = r.upp;
    e.eatom = r.eatom;
    e.hatom = r.hatom;
    e.gss = r.gss;
    e.gsp = r.gsp;
    e.gpp = r.gpp;
    e.gp2 = r.gp2;
    e.hsp = r.hsp;
    p.zeta.s[std::size_t(r.z - 1)] = r.zs;
    p.zeta.p[std::size_t(r.z - 1)] = r.zp;
  }
  return p;
}

}  // namespace

void semderive(int z, SemElement& e, double zs, double zp) {
  const double ev = kSemEvPerHartree;
  e.a0 = e.gss / ev;
  if (zp == 0) {
    e.d1 = e.d2 = 0;
    e.a1 = e.a2 = e.a0;
  } else {
    const double n = sempqn(z);
    e.d1 = (2 * n + 1) * std::pow(4 * zs * zp, n + 0.5) / (std::pow(zs + zp, 2 * n + 2) * std::sqrt(3.0));
    e.d2 = std::sqrt((4 * n * n + 6 * n + 2) / 20) / zp;
    const double d1 = e.d1, d2 = e.d2;
    // (sp|sp) and (pp|pp) - (pp|p'p') at zero distance reproduce H_sp and
    // their one-centre values (the latter at least 0.1 eV).
    e.a1 = rising_root([d1](double a) { return 0.5 * a - 0.5 / std::sqrt(4 * d1 * d1 + 1 / (a * a)); },
                       e.hsp / ev);
    e.a2 = rising_root(
        [d2](double a) {
          return 0.25 * a - 0.5 / std::sqrt(4 * d2 * d2 + 1 / (a * a)) +
                 0.25 / std::sqrt(8 * d2 * d2 + 1 / (a * a));
        },
        std::max(0.5 * (e.gpp - e.gp2), 0.1) / ev);
  }
  // Ground state s1 (one valence electron) or s2 p^k.
  const int c = int(e.core);
  if (c == 1) {
    e.eatom = e.uss;
  } else if (c >= 2) {
    const double ns = 2, k = c - 2;
    const double j = std::min(k, 6 - k), cc = j * (j - 1) / 2;
    e.eatom = ns * e.uss + k * e.upp + (ns - 1) * e.gss + ns * k * e.gsp - k * e.hsp +
              (k * (k - 1) / 2 + 0.5 * cc) * e.gp2 - 0.5 * cc * e.gpp;
  }
}

const SemParSet& semstored(SemMethod method) {
  static const SemParSet base = build_base();
  static const SemParSet pm3 = build_nddo(base, kPm3Rows, true);
  static const SemParSet mndo = build_nddo(base, kMndoRows, false);
  static const SemParSet mindo = build_mindo(base);
  switch (method) {
    case SemMethod::pm3: return pm3;
    case SemMethod::mndo: return mndo;
    case SemMethod::mindo: return mindo;
    case SemMethod::am1: break;
  }
  return base;
}

void semload(std::string_view word, SemParSet& par) { par = semstored(semmethod(word)); }

}  // namespace xal
