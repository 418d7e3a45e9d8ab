// The cavity builder (consts): the sphere stage (burial, clustering of the
// free basis grid points into segments, their runs in the basis-point
// list), the closed-cavity stage (consts_closed.cpp), the seam file and
// the outer segments.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "framework/fortfmt.h"
#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"
#include "properties/cosmo/constsint.h"

namespace xal {

namespace {

constexpr double kTiny = 1e-15;        // the comparisons' margin
constexpr double kSlotMargin = 0.05;   // bohr^2 a later atom must be closer by to displace
constexpr double kClusterTol = 1e-5;   // convergence of the clustering sum
constexpr double kFrameTest = 0.99;    // largest accepted (v.a1)^2 of a second-axis candidate
constexpr std::string_view kMessageA =
    "COSMO: consts: nps is greater than maxnps - use bigger maxnps if possible";

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Best segment for direction p among segs[0..n): the first that exceeds
// the best value so far by at least kTiny, from -1.0001; its value in best.
int best_segment(const double* p, const double* dirs, int n, double& best) {
  best = -1.0001;
  int bs = -1;
  for (int s = 0; s < n; ++s) {
    const double* d = dirs + 3 * s;
    const double v = p[0] * d[0] + p[1] * d[1] + p[2] * d[2];
    if (v - best >= kTiny) {
      best = v;
      bs = s;
    }
  }
  return bs;
}

// The local frame of atom i from its nearest atoms k1, k2, k3 (1-based, 0
// for none): a1 towards k1, a2 from the first usable candidate, a3 = a1 x a2;
// stored by columns (T11, T21, T31, T12, ...), row k of T axis k.
void local_frame(const double* coord, int i, const int* k, double* T) {
  const double* ri = coord + 3 * (i - 1);
  auto unit_to = [&](int j, double* u) {
    const double* rj = coord + 3 * (j - 1);
    for (int x = 0; x < 3; ++x) u[x] = rj[x] - ri[x];
    const double r = std::sqrt(dot3(u, u));
    for (int x = 0; x < 3; ++x) u[x] /= r;
  };
  double a1[3] = {1.0, 0.0, 0.0}, a2[3], a3[3], v[3];
  if (k[0] != 0) unit_to(k[0], a1);
  auto accept = [&](const double* c) {
    const double va = dot3(c, a1);
    if (va * va - kFrameTest > kTiny) return false;
    const double s = std::sqrt(1.0 - va * va);
    for (int x = 0; x < 3; ++x) a2[x] = (c[x] - va * a1[x]) / s;
    return true;
  };
  bool done = false;
  for (int c = 1; c <= 2 && !done; ++c) {
    if (k[c] == 0) continue;
    unit_to(k[c], v);
    done = accept(v);
  }
  if (!done) {
    const double n = std::sqrt(9.0 * a1[1] * a1[1] + a1[2] * a1[2] + 4.0 * a1[0] * a1[0]);
    v[0] = 3.0 * a1[1] / n;
    v[1] = a1[2] / n;
    v[2] = 2.0 * a1[0] / n;
    done = accept(v);
  }
  if (!done) {
    // The coordinate axis least aligned with a1.
    int m = 0;
    for (int x = 1; x < 3; ++x)
      if (std::abs(a1[x]) < std::abs(a1[m])) m = x;
    v[0] = v[1] = v[2] = 0.0;
    v[m] = 1.0;
    accept(v);
  }
  a3[0] = a1[1] * a2[2] - a1[2] * a2[1];
  a3[1] = a1[2] * a2[0] - a1[0] * a2[2];
  a3[2] = a1[0] * a2[1] - a1[1] * a2[0];
  for (int x = 0; x < 3; ++x) {
    T[3 * x + 0] = a1[x];
    T[3 * x + 1] = a2[x];
    T[3 * x + 2] = a3[x];
  }
}

// p = T^T d = d1 a1 + d2 a2 + d3 a3.
void rotate(const double* T, const double* d, double* p) {
  for (int x = 0; x < 3; ++x) p[x] = d[0] * T[3 * x] + d[1] * T[3 * x + 1] + d[2] * T[3 * x + 2];
}

}  // namespace

bool cavity_add_segment(CavityBuild& c, int owner, const double* x, const double* n, double area) {
  if (c.nps + 1 > 2 * c.maxnps) {
    cosmo_fail(*c.status, *c.message, kMessageA);
    return false;
  }
  const int s = c.nps++;
  for (int k = 0; k < 3; ++k) {
    c.pos[3 * s + k] = x[k];
    c.dir[3 * s + k] = n[k];
  }
  c.owner[s] = owner;
  c.ar[s] = area;
  c.nar[s] = 0;
  c.nsetf[s] = 0;
  return true;
}

void consts(double* coord, const int* iz, const double* srad, double* cosurf, int* iatsp,
            const double* dirsm, const double* dirsmh, const double* dirvec, int* nar, double* ar,
            double* dirtm, int* nsetf, int* nset, int nratom, int maxnps, int nspa, int nsph,
            int nppa, double disex, double& disex2, double rsolv, double routf, int& nps,
            int& npspher, double& area, double& volume, double phsran, double ampran, int lcavit,
            double* tm, int& status, std::string& message, unsigned char* din, double* xsp,
            double* seamr, int* nn, int* nbr, int* seami, int* near3, int maxnbr, int maxrec,
            bool seam_file) {
  constexpr double pi = std::numbers::pi;
  status = 0;
  CavityBuild c;
  c.nratom = nratom;
  c.maxnps = maxnps;
  c.nspa = nspa;
  c.nppa = nppa;
  c.coord = coord;
  c.srad = srad;
  c.rsolv = rsolv;
  c.dir = cosurf;
  c.pos = xsp;
  c.owner = iatsp;
  c.nar = nar;
  c.nsetf = nsetf;
  c.ar = ar;
  c.nn = nn;
  c.nbr = nbr;
  c.flags = din;
  c.p = dirtm;
  c.seamr = seamr;
  c.seami = seami;
  c.maxrec = maxrec;
  c.status = &status;
  c.message = &message;

  // 1. The deterministic perturbation of the coordinates.
  for (int i = 1; i <= nratom; ++i)
    for (int x = 0; x < 3; ++x)
      coord[3 * (i - 1) + x] += ampran * std::cos(std::pow(5.0 * i + 1 + x + phsran, 1.1));

  const double theta = std::sqrt(4.0 / nspa);
  const double cone_heavy = std::cos(2.0 * theta), cone_h = std::cos(4.0 * theta);
  const double wfac = 4.0 * pi / nppa;
  double radsum = 0.0;
  double sigma_prev = 0.0;  // the final clustering sum of the last atom with segments
  int nlist = 0;            // entries in the neighbour list
  int F = 1;                // next entry of the basis-point list (1-based)

  for (int i = 1; i <= nratom; ++i) {
    const double* ri = coord + 3 * (i - 1);
    const double si = srad[i - 1], Ri = si - rsolv;
    const double wi = Ri * Ri * wfac;
    const bool hydrogen = iz[i - 1] == 1;
    const double cone = hydrogen ? cone_h : cone_heavy;

    // 2.1 Neighbours and the three nearest atoms.
    const int first_nbr = nlist;
    double m[3] = {1e20, 1e20, 1e20};
    int k[3] = {0, 0, 0};
    for (int j = 1; j <= nratom; ++j) {
      if (j == i) continue;
      const double* rj = coord + 3 * (j - 1);
      const double dx = ri[0] - rj[0], dy = ri[1] - rj[1], dz = ri[2] - rj[2];
      const double D2 = dx * dx + dy * dy + dz * dz;
      const double sr = si + srad[j - 1];
      if (D2 < sr * sr) {
        if (nlist >= maxnbr) {
          cosmo_fail(status, message,
                     "COSMO: consts: the neighbour list is full (" + std::to_string(maxnbr) +
                         " entries)");
          return;
        }
        nbr[nlist++] = j;
      }
      if (D2 + kSlotMargin - m[2] < kTiny) {
        m[2] = D2;
        k[2] = j;
        if (D2 + kSlotMargin - m[1] < kTiny) {
          std::swap(m[1], m[2]);
          std::swap(k[1], k[2]);
          if (D2 + kSlotMargin - m[0] < kTiny) {
            std::swap(m[0], m[1]);
            std::swap(k[0], k[1]);
          }
        }
      }
    }
    nn[i - 1] = nlist - first_nbr;
    for (int s = 0; s < 3; ++s) near3[3 * (i - 1) + s] = k[s];

    // 2.2, 2.3 Local frame and the rotated grid.
    double* T = tm + 9 * (i - 1);
    local_frame(coord, i, k, T);
    for (int q = 0; q < nppa; ++q) rotate(T, dirvec + 3 * q, dirtm + 3 * q);

    // 2.4 Free points: not inside any neighbour's solvent sphere.
    int nfree = 0;
    for (int q = 0; q < nppa; ++q) {
      const double* p = dirtm + 3 * q;
      const double x[3] = {ri[0] + si * p[0], ri[1] + si * p[1], ri[2] + si * p[2]};
      bool buried = false;
      for (int b = first_nbr; b < nlist && !buried; ++b) {
        const int j = nbr[b];
        const double* rj = coord + 3 * (j - 1);
        const double dx = x[0] - rj[0], dy = x[1] - rj[1], dz = x[2] - rj[2];
        buried = std::sqrt(dx * dx + dy * dy + dz * dz) - srad[j - 1] < 0.0;
      }
      din[q] = buried ? 0 : 0xff;
      if (buried) continue;
      ++nfree;
      c.volsum += (dot3(p, ri) + Ri) * wi;
    }
    // 2.5
    if (nfree == 0) continue;
    c.areasum += nfree * Ri * Ri;

    // 2.6 Seeds.
    const int S0 = c.nps;
    const int nseed = hydrogen ? nsph : nspa;
    const double* seeds = hydrogen ? dirsmh : dirsm;
    for (int e = 0; e < nseed; ++e) {
      if (c.nps + 1 > maxnps) {
        cosmo_fail(status, message, kMessageA);
        return;
      }
      double d[3];
      rotate(T, seeds + 3 * e, d);
      if (!cavity_add_segment(c, i, ri, d, 0.0)) return;
    }

    // 2.7 Clustering: counts in nar, summed vectors in xsp (positions come
    // later), directions in cosurf, for the atom's segments S0.. nps-1.
    double ref = sigma_prev, sigma = 0.0;
    while (true) {
      for (int s = S0; s < c.nps; ++s) {
        nar[s] = 0;
        xsp[3 * s] = xsp[3 * s + 1] = xsp[3 * s + 2] = 0.0;
      }
      bool appended = false;
      for (int q = 0; q < nppa && !appended; ++q) {
        if (din[q] == 0) continue;
        const double* p = dirtm + 3 * q;
        double best;
        const int bs = best_segment(p, cosurf + 3 * S0, c.nps - S0, best);
        if (best - cone < kTiny) {
          // Outside every segment's cone: a new segment, and a new pass.
          if (!cavity_add_segment(c, i, ri, p, 0.0)) return;
          appended = true;
          break;
        }
        const int s = S0 + bs;
        ++nar[s];
        for (int x = 0; x < 3; ++x) xsp[3 * s + x] += p[x];
      }
      if (appended) continue;
      sigma = 0.0;
      bool again = false;
      int s = S0;
      while (s < c.nps) {
        if (nar[s] == 0) {
          const bool last = s == c.nps - 1;
          for (int t = s + 1; t < c.nps; ++t) {
            nar[t - 1] = nar[t];
            for (int x = 0; x < 3; ++x) xsp[3 * (t - 1) + x] = xsp[3 * t + x];
          }
          --c.nps;
          if (last) {
            ref = sigma;
            again = true;
            break;
          }
          continue;
        }
        const double* v = xsp + 3 * s;
        const double l2 = dot3(v, v), l = std::sqrt(l2);
        for (int x = 0; x < 3; ++x) cosurf[3 * s + x] = v[x] / l;
        sigma += l2;
        ++s;
      }
      if (again) continue;
      if (std::abs(sigma - ref) > kClusterTol) {
        ref = sigma;
        continue;
      }
      break;
    }
    sigma_prev = sigma;

    // 2.8, 2.9 Runs, positions and areas from the final assignment: count
    // the points of each segment, place the runs, then fill them.
    const int nseg = c.nps - S0;
    for (int s = S0; s < c.nps; ++s) nar[s] = 0;
    for (int q = 0; q < nppa; ++q) {
      if (din[q] == 0) continue;
      double best;
      const int bs = best_segment(dirtm + 3 * q, cosurf + 3 * S0, nseg, best);
      if (best - cone >= kTiny) ++nar[S0 + bs];
    }
    for (int s = S0; s < c.nps; ++s) {
      nsetf[s] = F;
      F += nar[s];
      ar[s] = nar[s] * wi;
      for (int x = 0; x < 3; ++x) xsp[3 * s + x] = ri[x] + Ri * cosurf[3 * s + x];
      nar[s] = 0;
    }
    for (int q = 0; q < nppa; ++q) {
      if (din[q] == 0) continue;
      double best;
      const int bs = best_segment(dirtm + 3 * q, cosurf + 3 * S0, nseg, best);
      if (best - cone < kTiny) continue;
      const int s = S0 + bs;
      nset[nsetf[s] - 1 + nar[s]] = q + 1;
      ++nar[s];
    }
    // A segment without a point is dropped (its runs are empty).
    int kept = S0;
    for (int s = S0; s < c.nps; ++s) {
      if (nar[s] == 0) continue;
      if (kept != s) {
        for (int x = 0; x < 3; ++x) {
          cosurf[3 * kept + x] = cosurf[3 * s + x];
          xsp[3 * kept + x] = xsp[3 * s + x];
        }
        iatsp[kept] = iatsp[s];
        nar[kept] = nar[s];
        nsetf[kept] = nsetf[s];
        ar[kept] = ar[s];
      }
      ++kept;
    }
    c.nps = kept;
    // 2.10
    radsum += (c.nps - S0) * Ri;
  }

  // 3. The sphere segments' totals.
  npspher = c.nps;
  c.area = wfac * c.areasum;
  const double mean_r = npspher > 0 ? radsum / npspher : 0.0;
  disex2 = 4.0 * disex * disex * mean_r * mean_r;

  // 4. Seams and triple points of a closed cavity.
  if (lcavit != 0 && !consts_closed(c)) return;
  area = c.area;
  volume = c.volsum / 3.0;

  // 5. The seam file.
  if (seam_file) {
    writsude(c.nip, seamr, seami, status, message);
    if (status != 0) return;
  }

  // 6, 7. The count against maxnps, then the outer copies.
  nps = c.nps;
  if (nps > maxnps) {
    cosmo_fail(status, message,
               " nps is greater than maxnps (" + fmt::I(nps, 5) + fmt::I(maxnps, 5) +
                   ") --choose bigger maxnps if possible");
    return;
  }
  for (int o = 0; o < npspher; ++o) {
    const int s = nps + o, a = iatsp[o];
    const double* ra = coord + 3 * (a - 1);
    const double g = (srad[a - 1] + (routf - 1.0) * rsolv) / (srad[a - 1] - rsolv);
    iatsp[s] = a;
    nar[s] = nar[o];
    nsetf[s] = nsetf[o];
    ar[s] = g * g * ar[o];
    for (int x = 0; x < 3; ++x) xsp[3 * s + x] = ra[x] + (xsp[3 * o + x] - ra[x]) * g;
  }
  // 8. Positions into the caller's segment array.
  for (int s = 0; s < 3 * (nps + npspher); ++s) cosurf[s] = xsp[s];
}

}  // namespace xal
