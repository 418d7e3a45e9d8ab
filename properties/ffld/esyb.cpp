// Sybyl 5.2 energy (esyb) and energy with analytic gradient (egsyb): one
// kernel, so both give the same energy bit for bit. The scratch vectors
// are locals: the routines are re-entrant.
#include <cmath>
#include <cstdlib>

#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "properties/ffld/ffgeom.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/ffld.h"

namespace xal {

namespace {

using ffld::at;
using ffld::Vec3;

// In double precision the cosine nearest to 1 but below it gives 1 - cs * cs of about 2.2e-16,
// whose root 1.5e-8 still passes. The tests on this guard therefore fire just at a clamped cosine
// of exactly 1 or -1.
constexpr double kSineGuard = 1e-8;   // bends and torsions
constexpr double kPlaneGuard = 1e-8;  // out-of-plane triple product
constexpr double kRadToDeg = 57.295779513264755;

// d cos(m phi) / d cos phi divided by m: the Chebyshev polynomial U_{m-1}.
double chebyshev_u(int m, double c) {
  // Climbs by U_k = 2c U_{k-1} - U_{k-2} from U_0 = 1 and U_1 = 2c. For m = 3 and c = 0.5 the
  // single pass gives 2 * 0.5 * 1 - 1 = 0, as it must, because cos(3 phi) has an extremum at 60
  // degrees. For m = 0 the result is 2c, which the caller multiplies by a periodicity of 0.
  double u0 = 1.0, u1 = 2.0 * c;
  if (m == 1) return u0;
  for (int k = 2; k < m; ++k) {
    const double u2 = 2.0 * c * u1 - u0;
    u0 = u1;
    u1 = u2;
  }
  return u1;
}

// The pair terms must run first: bends and torsions take their cosines from dist, while the
// out-of-plane terms use coordinates alone. energy and g are overwritten, not added to. The
// harmonic and torsion sums stay doubled until the total is formed, but each gradient factor
// already belongs to the halved energy.
template <bool Grad>
void syb_kernel(int n, double cutoff, int iprint, std::span<const double> xyzs,
                std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
                std::span<const double> rpar, std::span<const double> kpar,
                const SybBendsIn& bends, const SybTorsIn& tors, const FFCounts& cnt,
                double& energy, double* g, int width) {
  const double* xyz = xyzs.data();
  if constexpr (Grad) std::fill_n(g, 3 * std::size_t(n), 0.0);
  double sstr = 0.0, sbend = 0.0, stors = 0.0, soop = 0.0, svdw = 0.0;
  // Distances and pair terms, pairs (i, j) with i > j; a pair whose kpar
  // is 0 (an excluded one) adds nothing.
  ffld::pair_terms<Grad>(
      n, cutoff, xyz, dist, kpar, g, [&](int i, int j, double r, double r2, double k) {
        if (iconn[at(n, i, j)] != 0) {
          const double e = r - rpar[at(n, i, j)];
          sstr += k * e * e;
          // The lambda returns dE/dr divided by r, so multiplying by a coordinate difference gives
          // a gradient component. The 2 from the square is gone because the energy is k * e * e /
          // 2.
          return k * e / r;
        }
        const double a =
            (syb_vdw_radius(itype[std::size_t(i)]) + syb_vdw_radius(itype[std::size_t(j)])) / r;
        const double a2 = a * a, a4 = a2 * a2, a6 = a4 * a2, a12 = a4 * a4 * a4;
        // At r equal to the sum of the radii a is 1: the energy is k * (1 - 2) = -k and the
        // returned slope is 0, the bottom of the well.
        svdw += k * (a12 - 2.0 * a6);
        return 12.0 * k * (a6 - a12) / r2;
      });
  // Later terms ask for distances in either index order, so both triangles of dist have to be
  // filled.
  auto d = [&](int a, int b) { return dist[at(n, a, b)]; };
  if (n >= 3)
    for (std::size_t e = 0; e < std::size_t(cnt.nbend); ++e) {
      const int a = bends.IB[e] - 1, b = bends.JB[e] - 1, c = bends.KB[e] - 1;
      const double rab = d(a, b), rbc = d(b, c), rac = d(a, c);
      // Law of cosines for the angle at b. Without the clamp, rounding near a straight angle could
      // push the cosine past 1 and make acos return NaN.
      const double cs = ffld::clamp1((rab * rab - rac * rac + rbc * rbc) / ((rab + rab) * rbc));
      // The deviation is in degrees, so kbend is per square degree; the gradient factor needs
      // kRadToDeg once more for the derivative of the angle.
      const double de = std::acos(cs) * kRadToDeg - bends.theta0[e];
      const double kb = bends.kbend[e];
      sbend += kb * de * de;
      if constexpr (Grad) {
        const double s = std::sqrt(1.0 - cs * cs);
        // A straight bend keeps its energy and loses just its gradient, whose factor divides by
        // the sine.
        if (s < kSineGuard) continue;
        ffld::bend_cos_grad(xyz, a, b, c, rab, rbc, cs, -kb * de * kRadToDeg / s, g);
      }
    }
  if (n >= 4) {
    for (std::size_t e = 0; e < std::size_t(cnt.ntors); ++e) {
      const int a = tors.IT[e] - 1, b = tors.JT[e] - 1, c = tors.KT[e] - 1, dd = tors.LT[e] - 1;
      const double rab = d(a, b), rbc = d(b, c), rcd = d(c, dd);
      const double c1 = ffld::clamp1((rab * rab - d(a, c) * d(a, c) + rbc * rbc) / (2.0 * rab * rbc));
      const double c2 = ffld::clamp1((rbc * rbc - d(b, dd) * d(b, dd) + rcd * rcd) / (2.0 * rbc * rcd));
      const double s1 = std::sqrt(1.0 - c1 * c1), s2 = std::sqrt(1.0 - c2 * c2);
      // With three atoms in line the dihedral is undefined, so energy and gradient are both
      // dropped.
      if (s1 < kSineGuard || s2 < kSineGuard) continue;
      const Vec3 pa = ffld::pos(xyz, a), pb = ffld::pos(xyz, b), pc = ffld::pos(xyz, c);
      const Vec3 u = ffld::cross(pc - pb, pb - pa), w = ffld::cross(ffld::pos(xyz, dd) - pc, pc - pb);
      const double q = rab * rbc * rbc * rcd * s1 * s2;
      const double cs = ffld::clamp1(ffld::dot(u, w) / q);
      const int np = tors.nper[e];
      const int m = std::abs(np);
      const double v = tors.vtors[e];
      // The sign of nper picks the phase and its size the periodicity. After the final halving,
      // nper = 3 gives v at phi = 0 and 0 at 180 degrees; nper = -2 gives 0 at phi = 0 and v at
      // 90.
      stors += v * (1.0 + (np > 0 ? 1.0 : -1.0) * std::cos(m * std::acos(cs)));
      if constexpr (Grad)
        ffld::torsion_cos_grad(xyz, a, b, c, dd, u, w, rab * rbc * s1, rbc * rcd * s2, cs,
                               0.5 * v * np * chebyshev_u(m, cs), g);
    }
    // Out-of-plane terms: d the signed distance of the centre from the
    // plane of its three neighbours.
    for (std::size_t e = std::size_t(cnt.ntors); e < std::size_t(cnt.ntors + cnt.noop); ++e) {
      // These entries follow the torsions in the same arrays, with the centre in IT and the force
      // constant in vtors; nper is not read.
      const int c = tors.IT[e] - 1, p = tors.JT[e] - 1, q = tors.KT[e] - 1, r = tors.LT[e] - 1;
      const Vec3 pp = ffld::pos(xyz, p);
      const Vec3 uq = ffld::pos(xyz, q) - pp, ur = ffld::pos(xyz, r) - pp;
      const Vec3 wc = pp - ffld::pos(xyz, c);
      const Vec3 nn = ffld::cross(uq, ur);
      const double t = ffld::dot(nn, wc);
      // Also covers three neighbours in a line: their normal is zero, so t is zero and the
      // division by rn is never reached.
      if (std::abs(t) < kPlaneGuard) continue;
      const double rn = std::sqrt(ffld::dot(nn, nn));
      // With neighbours at (0,0,0), (1,0,0), (0,1,0) and the centre at (0,0,0.1), t is -0.1 and dp
      // is 0.1.
      const double dp = -t / rn;
      const double k = tors.vtors[e];
      soop += k * dp * dp;
      if constexpr (Grad) {
        // d = -t/|N|: dd/dx = -(dt/dx)/|N| + t/|N|^3 N.dN/dx.
        const Vec3 gn = (t / (rn * rn * rn)) * nn;  // d d / d N through |N|
        const Vec3 dq = (-1.0 / rn) * ffld::cross(ur, wc) + ffld::cross(ur, gn);
        const Vec3 dr = (-1.0 / rn) * ffld::cross(wc, uq) + ffld::cross(gn, uq);
        const Vec3 dw = (-1.0 / rn) * nn;
        const double f = k * dp;
        ffld::add_grad(g, q, f, dq);
        ffld::add_grad(g, r, f, dr);
        ffld::add_grad(g, c, -f, dw);
        // p enters all three difference vectors, so it takes the negative of the other three
        // contributions, and the term exerts no net force.
        ffld::add_grad(g, p, -f, dq + dr - dw);
      }
    }
  }
  // The van der Waals sum is the one that is not halved.
  energy = svdw + sstr / 2.0 + sbend / 2.0 + stors / 2.0 + soop / 2.0;
  if (iprint > 2) {
    const int iout = ffld::out_unit();
    io::write_line(iout, "");
    const char* labels[6] = {"TOTAL ENERGY", "Stretching", "Bending", "Out-of-Plane Bend",
                             "Torsion", "VdW energy"};
    // The order must match labels, which puts out-of-plane before torsion.
    const double values[6] = {energy, sstr / 2.0, sbend / 2.0, soop / 2.0, stors / 2.0, svdw};
    for (int l = 0; l < 6; ++l)
      io::write_line(iout, " " + pad(labels[l], 19) + fmt::F(values[l], width, 8));
  }
}

}  // namespace

void egsyb(int n, double cutoff, int iprint, std::span<const double> xyz,
           std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
           std::span<const double> rpar, std::span<const double> kpar, const SybBendsIn& bends,
           const SybTorsIn& tors, const FFCounts& cnt, double& energy, std::span<double> grad,
           const SybOptions& opt) {
  syb_kernel<true>(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, cnt,
                   energy, grad.data(), opt.wide_breakdown ? 15 : 12);
}

void esyb(int n, double cutoff, int iprint, std::span<const double> xyz,
          std::span<const int> itype, std::span<const int> iconn, std::span<double> dist,
          std::span<const double> rpar, std::span<const double> kpar, const SybBendsIn& bends,
          const SybTorsIn& tors, const FFCounts& cnt, double& energy, const SybOptions& opt) {
  syb_kernel<false>(n, cutoff, iprint, xyz, itype, iconn, dist, rpar, kpar, bends, tors, cnt,
                    energy, nullptr, opt.wide_breakdown ? 15 : 12);
}

}  // namespace xal
