// The closed-cavity stage of the cavity builder: for every pair of
// intersecting atoms with sphere segments, the probe circle where their
// solvent spheres meet, its triple points with third spheres (and the
// triangle segments of the concave corners there), its free arcs, the seam
// segments on them and the pair's seam record.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "properties/cosmo/cosmo.h"
#include "properties/cosmo/cosmoint.h"
#include "properties/cosmo/constsint.h"

namespace xal {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double kParallel = 1e-10;      // |D x p| below this times |D|: p is parallel to D
constexpr double kFreeAngle = 1e-10;     // smallest free angle that gets a seam record
constexpr double kApexShift = 1.4;       // weight of the mean direction in a corner normal

// The table of the current pair (a work area overwritten for every pair).
TriplePoint g_table[kMaxTriple];

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double norm(const double* a) { return std::sqrt(dot(a, a)); }
// Rounding can push a cosine slightly past 1, where acos would return NaN.
double clamp1(double x) { return std::clamp(x, -1.0, 1.0); }

// Ascending angles by exchanging neighbours until none is exchanged.
void sort_table(TriplePoint* t, int n) {
  // Equal angles are not exchanged; otherwise the passes would never end.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int k = 0; k + 1 < n; ++k)
      if (t[k].phi > t[k + 1].phi) {
        std::swap(t[k], t[k + 1]);
        swapped = true;
      }
  }
}

// One pair (i < j, 1-based) and the neighbours nb[0..nnb) of i.
bool seam_pair(CavityBuild& c, int i, int j, const int* nb, int nnb) {
  const double rs = c.rsolv;
  const double* ri = c.coord + 3 * (i - 1);
  const double* rj = c.coord + 3 * (j - 1);
  const double si = c.srad[i - 1], sj = c.srad[j - 1];
  double D[3] = {rj[0] - ri[0], rj[1] - ri[1], rj[2] - ri[2]};
  const double d = norm(D);
  // Cosine rule in the triangle of the two centres and a point of the circle. For si = sj = 5 and
  // d = 6, cai = 36 / 60 = 0.6, rho = 5 * 0.8 = 4 and the circle's centre C lies 3 from atom i.
  const double cai = (si * si + d * d - sj * sj) / (2.0 * si * d);
  const double caj = (sj * sj + d * d - si * si) / (2.0 * sj * d);
  const double rho = si * std::sqrt(1.0 - cai * cai);
  double C[3];
  for (int x = 0; x < 3; ++x) C[x] = ri[x] + (si * cai / d) * D[x];
  // In-plane vectors of length rho from the reference direction p.
  double Dp[3];
  // c.p still holds the rotated grid of the last atom, whose first vector serves as reference. It
  // fixes where angle 0 lies on the circle.
  cross(D, c.p, Dp);
  if (norm(Dp) < kParallel * d) {
    double axis[3] = {0.0, 0.0, 0.0};
    int m = 0;
    // The coordinate axis least aligned with D replaces the reference, so the cross product cannot
    // vanish.
    for (int x = 1; x < 3; ++x)
      if (std::abs(D[x]) < std::abs(D[m])) m = x;
    axis[m] = 1.0;
    cross(D, axis, Dp);
  }
  double u[3], v[3];
  const double ldp = norm(Dp);
  for (int x = 0; x < 3; ++x) u[x] = rho * Dp[x] / ldp;
  // u is perpendicular to D, so after division by d, v has length rho too, and angles grow from u
  // towards v.
  cross(D, u, v);
  for (int x = 0; x < 3; ++x) v[x] /= d;
  // Per atom of the pair: q, the apex shrinking f and the axial offset O.
  const double qi = rs / si, qj = rs / sj;
  // f runs from 0 for a tiny circle to 1 when rho equals the sphere radius; rho / si = 0.8 gives
  // about 0.90.
  double fi = 0.5 * (1.0 - std::cos(pi * rho / si)), fj = 0.5 * (1.0 - std::cos(pi * rho / sj));
  // A negative product means that the circle's plane does not lie between the two centres. With f
  // = 1 the apex is not shrunk and its axial offset is zero.
  if (cai * caj < 0.0) fi = fj = 1.0;
  const double W = rs * (cai + caj) / d;
  double Oi[3], Oj[3];
  for (int x = 0; x < 3; ++x) {
    Oi[x] = (rj[x] - ri[x]) * W * (1.0 - fi);
    Oj[x] = (ri[x] - rj[x]) * W * (1.0 - fj);
  }

  // Third atoms: triple points and the corner segments there.
  int ntrp = 0, crossing = 0;
  for (int b = 0; b < nnb; ++b) {
    const int k = nb[b];
    if (k == j) continue;
    const double* rk = c.coord + 3 * (k - 1);
    const double sk = c.srad[k - 1];
    double w[3] = {rk[0] - C[0], rk[1] - C[1], rk[2] - C[2]};
    const double E = norm(w);
    const double g = dot(D, w) / (d * E);
    // gamma is the cosine of the angle, measured from the direction nearest atom k, at which
    // sphere k cuts the circle. Points with a larger cosine lie inside sphere k.
    const double gamma = (rho * rho - sk * sk + E * E) / (2.0 * E * rho * std::sqrt(1.0 - g * g));
    // Above 1 the sphere does not reach the circle. NaN, as when k sits exactly at C, is treated
    // the same way.
    if (std::isnan(gamma) || gamma > 1.0) continue;
    // Below -1 the whole circle is inside sphere k. It yields no triple point, but crossing has
    // been raised, so the circle is not taken for a free one further down.
    if (gamma < 1.0) crossing += 2;
    if (gamma < -1.0) continue;
    double y[3], e[3], f[3];
    // Removing the part of w along D leaves the direction in the circle's plane that points
    // towards atom k.
    for (int x = 0; x < 3; ++x) y[x] = w[x] - g * E * D[x] / d;
    const double ly = norm(y);
    for (int x = 0; x < 3; ++x) e[x] = rho * y[x] / ly;
    cross(D, e, f);
    for (int x = 0; x < 3; ++x) f[x] /= d;
    const double root = std::sqrt(1.0 - gamma * gamma);
    for (const double sigma : {-1.0, 1.0}) {
      double P[3];
      for (int x = 0; x < 3; ++x) P[x] = C[x] + gamma * e[x] + sigma * root * f[x];
      bool buried = false;
      for (int t = 0; t < nnb && !buried; ++t) {
        const int m = nb[t];
        // P lies on the spheres of j and k by construction, so rounding could make either appear
        // to bury it. Searching the neighbours of i is enough, because a sphere that contains P
        // also intersects sphere i.
        if (m == j || m == k) continue;
        const double* rm = c.coord + 3 * (m - 1);
        const double dm[3] = {P[0] - rm[0], P[1] - rm[1], P[2] - rm[2]};
        buried = norm(dm) < c.srad[m - 1];
      }
      if (buried) continue;
      // A triple point: its angle on the circle and its type.
      const double PC[3] = {P[0] - C[0], P[1] - C[1], P[2] - C[2]};
      const double cu = dot(PC, u), cv = dot(PC, v);
      double phi = std::acos(clamp1(cu / (rho * rho)));
      if (cv < 0.0) phi = -phi;
      double T[3], Pk[3];
      for (int x = 0; x < 3; ++x) {
        // T is the tangent in the direction of growing angle. If it leads away from atom k, a free
        // arc begins here (type 1); otherwise one ends (-1).
        T[x] = cu * v[x] - cv * u[x];
        Pk[x] = P[x] - rk[x];
      }
      // The count goes on when the table is full, so that the check after the loop can report the
      // real number.
      if (ntrp < kMaxTriple) g_table[ntrp] = {phi, dot(T, Pk) >= 0.0 ? 1 : -1};
      ++ntrp;

      // The three corner segments of the probe touching i, j and k.
      const double rij = d;
      const double rjk = std::sqrt((rk[0] - rj[0]) * (rk[0] - rj[0]) +
                                   (rk[1] - rj[1]) * (rk[1] - rj[1]) +
                                   (rk[2] - rj[2]) * (rk[2] - rj[2]));
      const double rik = std::sqrt((rk[0] - ri[0]) * (rk[0] - ri[0]) +
                                   (rk[1] - ri[1]) * (rk[1] - ri[1]) +
                                   (rk[2] - ri[2]) * (rk[2] - ri[2]));
      // Each two of the atoms must leave a gap smaller than rs between their inner spheres. The
      // condition k > j lets a triple be built under its two lowest atoms alone, not again for its
      // other pairs.
      if (!(rij <= si + sj - rs && rjk <= sj + sk - rs && rik <= si + sk - rs && k > j)) continue;
      const double* ra[3] = {ri, rj, rk};
      const int atom[3] = {i, j, k};
      double ea[3][3], S[3] = {0.0, 0.0, 0.0};
      for (int a = 0; a < 3; ++a) {
        double t[3] = {ra[a][0] - P[0], ra[a][1] - P[1], ra[a][2] - P[2]};
        const double lt = norm(t);
        for (int x = 0; x < 3; ++x) {
          ea[a][x] = t[x] / lt;
          S[x] += ea[a][x];
        }
      }
      double Rji[3], Rki[3], N[3];
      for (int x = 0; x < 3; ++x) {
        Rji[x] = rj[x] - ri[x];
        Rki[x] = rk[x] - ri[x];
      }
      cross(Rji, Rki, N);
      const double iP[3] = {ri[0] - P[0], ri[1] - P[1], ri[2] - P[2]};
      // h is the distance from P to the plane of the three atoms times the length of N, with a
      // sign; length and sign cancel in the test below.
      const double h = dot(iP, N);
      const double c1 = dot(ea[1], ea[2]), c2 = dot(ea[2], ea[0]), c3 = dot(ea[0], ea[1]);
      const double s1 = std::sqrt(1.0 - c1 * c1), s2 = std::sqrt(1.0 - c2 * c2),
                   s3 = std::sqrt(1.0 - c3 * c3);
      const double A1 = std::acos(clamp1((c1 - c2 * c3) / (s2 * s3)));
      const double A2 = std::acos(clamp1((c2 - c1 * c3) / (s3 * s1)));
      const double A3 = std::acos(clamp1((c3 - c1 * c2) / (s1 * s2)));
      // The angle sum minus pi, times rs squared, is the area of the spherical triangle, shared
      // equally by the three atoms. Three mutually perpendicular directions give (pi / 2) rs^2, so
      // pi / 6 rs^2 each.
      const double third = (A1 + A2 + A3 - pi) * rs * rs / 3.0;
      if (third < 0.5 / c.nspa) continue;
      const double lS = norm(S);
      for (int a = 0; a < 3; ++a) {
        double wa[3];
        for (int x = 0; x < 3; ++x) wa[x] = ea[a][x] + kApexShift * S[x] / lS;
        const double lw = norm(wa);
        // A segment that would lie beyond the plane of the three atoms is left out.
        if (!(rs * dot(wa, N) / (lw * h) <= 1.0)) continue;
        double X[3], n[3];
        for (int x = 0; x < 3; ++x) {
          X[x] = P[x] + rs * wa[x] / lw;
          // The normal points back to the probe centre P, away from the atoms.
          n[x] = -wa[x] / lw;
        }
        if (!cavity_add_segment(c, atom[a], X, n, third)) return false;
        c.area += third;
        // Area times n.X is a surface integral for the volume; consts divides the sum by 3 at the
        // end.
        c.volsum += third * dot(n, X);
      }
    }
  }
  // This must come before the table is used, since a count above kMaxTriple would lead to reads
  // past its end.
  if (!triple_count_ok(ntrp, *c.status, *c.message)) return false;

  // Free arcs: a whole circle when nothing cuts it.
  if (ntrp == 0 && crossing == 0) {
    // A start at 0 and an end at 2 pi let the arc loop treat the whole circle like any other arc.
    g_table[0] = {0.0, 1};
    g_table[1] = {2.0 * pi, -1};
    ntrp = 2;
  }
  // Without a free arc the pair gets no seams and no record, but corner segments added above stay.
  if (!order_triple_points(g_table, ntrp) || ntrp < 2) return true;

  // Seam segments on the free arcs, side 1 (apex on i, base on j) then side 2.
  const int N0 = c.nps;
  int nseam = 0;
  double free_angle = 0.0;
  const double* rp[2] = {ri, rj};
  const double qp[2] = {qi, qj}, fp[2] = {fi, fj};
  const double* Op[2] = {Oi, Oj};
  const int atoms[2] = {i, j};
  for (int t0 = 0; t0 + 1 < ntrp; t0 += 2) {
    const double phi1 = g_table[t0].phi, dphi = g_table[t0 + 1].phi - phi1;
    // Points are at most about pi / 10 apart, with at least two per arc. An arc of 1 radian gets
    // int(3.18) + 1 = 4 points, 1/3 apart.
    const int npt = std::max(int(10.0 * dphi / pi) + 1, 2);
    const double delta = dphi / (npt - 1);
    free_angle += dphi;
    for (int side = 1; side <= 2; ++side) {
      const int a = side - 1, b = 2 - side;
      const double* rA = rp[a];
      const double* rB = rp[b];
      // Side 1 puts its apexes at the odd points and side 2 at the even ones, so the triangles
      // interlock. With 4 points these are 1 and 3, then 2 and 4.
      for (int t = side; t <= npt; t += 2) {
        const double phiA = phi1 + (t - 1) * delta;
        const double ca = std::cos(phiA), sa = std::sin(phiA);
        double A[3];
        for (int x = 0; x < 3; ++x) {
          const double Qa = C[x] + fp[a] * (u[x] * ca + v[x] * sa);
          A[x] = Qa + qp[a] * (rA[x] - Qa) + Op[a][x];
        }
        // At the ends of an arc the base is cut to one interval instead of two.
        const int tb = std::max(t - 1, 1), te = std::min(t + 1, npt);
        auto base = [&](int tt, double* B) {
          const double phi = phi1 + (tt - 1) * delta;
          const double cb = std::cos(phi), sb = std::sin(phi);
          for (int x = 0; x < 3; ++x) {
            const double Q = C[x] + u[x] * cb + v[x] * sb;
            B[x] = Q + qp[b] * (rB[x] - Q);
          }
        };
        double B[3], B2[3];
        base(tb, B);
        base(te, B2);
        double AB[3], BB[3];
        for (int x = 0; x < 3; ++x) {
          AB[x] = A[x] - B[x];
          BB[x] = B2[x] - B[x];
        }
        const double ab = dot(AB, BB);
        // Height of apex A over the base line; the max keeps rounding from giving the root a
        // negative argument.
        const double H = std::sqrt(std::max(0.0, dot(AB, AB) - ab * ab / dot(BB, BB)));
        // Half of base times height, with the arc length on the contact ring of radius rho (1 - q)
        // as the base.
        const double seg = 0.5 * (te - tb) * delta * rho * (1.0 - qp[b]) * H;
        if (seg < 0.5 / c.nspa) continue;
        double X[3], n[3];
        // The apex has half the weight of a base corner, hence the divisor 2.5, and the point lies
        // nearer the base.
        for (int x = 0; x < 3; ++x) X[x] = (0.5 * A[x] + B[x] + B2[x]) / 2.5;
        cross(BB, AB, n);
        const double ln = norm(n);
        double side_dot = 0.0;
        for (int x = 0; x < 3; ++x) {
          n[x] /= ln;
          side_dot += n[x] * (X[x] - rB[x]);
        }
        // The cross product's sign depends on the side, so the normal is turned to point away from
        // the atom that owns the base.
        if (side_dot < 0.0)
          for (double& nx : n) nx = -nx;
        if (!cavity_add_segment(c, atoms[b], X, n, seg)) return false;
        c.area += seg;
        c.volsum += seg * dot(n, X);
        ++nseam;
      }
    }
  }

  // The pair's seam record.
  if (free_angle > kFreeAngle) {
    if (c.nip >= c.maxrec) {
      cosmo_fail(*c.status, *c.message,
                 "COSMO: consts: the seam records are full (" + std::to_string(c.maxrec) +
                     " records)");
      return false;
    }
    double o[6];
    cosmo_bandarea(si - rs, sj - rs, d, rs, o[0], o[1], o[2], o[3], o[4], o[5]);
    const double kappa = free_angle / (2.0 * pi);
    double* r = c.seamr + 4 * c.nip;
    int* n = c.seami + 4 * c.nip;
    // The first two results are not used. The other four are reduced to the free share of the
    // circle: a free angle of pi gives a factor of 0.5.
    for (int x = 0; x < 4; ++x) r[x] = o[2 + x] * kappa;
    n[0] = i;
    n[1] = j;
    n[2] = nseam;
    n[3] = N0;
    ++c.nip;
  }
  return true;
}

}  // namespace

bool triple_count_ok(int ntrp, int& status, std::string& message) {
  // Each free arc needs a start and an end, so an odd count cannot be paired.
  if (ntrp % 2 != 0) {
    cosmo_fail(status, message, "COSMO problem: odd ntrp in consts.f: " + std::to_string(ntrp));
    return false;
  }
  if (ntrp > kMaxTriple) {
    cosmo_fail(status, message, "COSMO problem: ntrp  too big in consts.f: " + std::to_string(ntrp));
    return false;
  }
  return true;
}

bool order_triple_points(TriplePoint* t, int n) {
  sort_table(t, n);
  // A leading end point belongs to an arc that started before the table's first angle, so it moves
  // one turn up. (-2, end), (1, start) becomes (1, start), (4.28, end). The limit of n moves stops
  // a table made up of end points alone.
  for (int moves = 0; n > 0 && t[0].type == -1 && moves < n; ++moves) {
    t[0].phi += 2.0 * pi;
    sort_table(t, n);
  }
  return n == 0 || t[0].type != -1;
}

bool consts_closed(CavityBuild& c) {
  const int nsphere = c.nps;
  // The grid-point flags of the sphere stage are overwritten here and now count by atom: 1 for an
  // atom without sphere segments, 0 for one with them.
  for (int a = 0; a < c.nratom; ++a) c.flags[a] = 1;
  for (int s = 0; s < nsphere; ++s) c.flags[c.owner[s] - 1] = 0;
  int off = 0;  // the first list position of atom i's neighbours
  for (int i = 1; i <= c.nratom; ++i) {
    const int* nb = c.nbr + off;
    const int nnb = c.nn[i - 1];
    // The offset moves on before any atom is skipped; otherwise later atoms would read the wrong
    // part of the neighbour list.
    off += nnb;
    if (i == c.nratom || c.flags[i - 1] != 0) continue;
    for (int b = 0; b < nnb; ++b) {
      const int j = nb[b];
      // Taking j above i handles each pair once, and a j without sphere segments forms no seam.
      if (j <= i || c.flags[j - 1] != 0) continue;
      // On failure the status and message are already set, and consts returns at once.
      if (!seam_pair(c, i, j, nb, nnb)) return false;
    }
  }
  return true;
}

}  // namespace xal
