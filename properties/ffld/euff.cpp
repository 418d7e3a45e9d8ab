// UFF energy (euff) and energy with analytic gradient (eguff): one kernel,
// so both give the same energy bit for bit.
#include <cmath>
#include <numbers>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "properties/ffld/ffgeom.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/ffld.h"

namespace xal {

namespace {

using ffld::at;
using ffld::Vec3;

// For bends and torsions the sine comes from 1 - cs * cs, which in double precision is either 0 or
// at least about 2.2e-16, so there the guard fires just at a cosine of exactly 1 or -1. The
// inversion tests on the plane normal and on omega can meet small nonzero values.
constexpr double kSineGuard = 1e-8;  // bends, torsions, inversions: below it no gradient

// Reached just from the gradient code, when a bend or torsion order has no derivative formula.
// Being noreturn, it lets the switches leave de and t unset in their default branches.
[[noreturn]] void damaged() { fatalerr(1, "eguff", "execution error"); }

// The pair terms must come first, since bends and torsions read the distances they put in dist;
// inversions use coordinates alone. energy and g are overwritten. Bends, torsions and inversions
// are each differentiated with respect to a cosine, and the geometric derivative of that cosine is
// applied afterwards.
template <bool Grad>
void uff_kernel(int n, double cutoff, int iprint, std::span<const double> xyzs,
                std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
                std::span<const double> kpar, const UffBendsIn& bends, const UffTorsIn& tors,
                const UffInvsIn& invs, const FFCounts& cnt, double& energy, double* g) {
  const double* xyz = xyzs.data();
  if constexpr (Grad) std::fill_n(g, 3 * std::size_t(n), 0.0);
  double estr = 0.0, evdw = 0.0, ebend = 0.0, etors = 0.0, einv = 0.0;
  // 1.-2. Distances and pair terms (pairs by I, then J < I); a pair whose
  // kpar is 0 adds nothing (a bond of force constant 0 included).
  ffld::pair_terms<Grad>(n, cutoff, xyz, dist, kpar, g,
                         [&](int i, int j, double r, double r2, double k) {
                           if (iconn[at(n, i, j)] != 0) {
                             // rpar serves two purposes: the rest length for a bonded pair, the
                             // distance of the energy minimum for any other.
                             const double dr = r - rpar[at(n, i, j)];
                             estr += k * dr * dr;
                             // This is dE/dr over r for the energy k * dr * dr / 2; the half
                             // itself is applied to estr after the loop.
                             return k * dr / r;
                           }
                           const double u = rpar[at(n, i, j)] / r;
                           const double u2 = u * u, u4 = u2 * u2, u6 = u4 * u2,
                                        u12 = u4 * u4 * u4;
                           // At r equal to rpar u is 1, the energy is -k and the returned slope is
                           // 0.
                           evdw += k * (u12 - 2.0 * u6);
                           return 12.0 * k * (u6 - u12) / r2;
                         });
  estr *= 0.5;
  auto d = [&](int a, int b) { return dist[at(n, a, b)]; };
  // 3. Bends.
  if (n >= 3)
    for (std::size_t e = 0; e < std::size_t(cnt.nbend); ++e) {
      const int a = bends.IB[e] - 1, b = bends.JB[e] - 1, c = bends.KB[e] - 1;
      const double ra = d(a, b), rc = d(b, c), rac = d(a, c);
      // Cosine of the angle at b from the three distances, clamped so that rounding cannot take
      // acos out of its domain.
      const double cs = ffld::clamp1((ra * ra + rc * rc - rac * rac) / (2.0 * ra * rc));
      const double th = std::acos(cs);
      const int nb = bends.NB[e];
      const double b3 = bends.B3[e];
      // NB = 0 selects the general cosine series with C0, C1 and C2; 1 has its minimum of 0 at a
      // straight angle; higher orders are periodic. For NB = 3 at 120 degrees, cos(360) = 1 gives
      // zero energy.
      if (nb == 0) {
        ebend += b3 * (bends.C0[e] + bends.C1[e] * cs + bends.C2[e] * std::cos(2.0 * th));
      } else if (nb == 1) {
        ebend += b3 * (1.0 + cs);
      } else {
        ebend += b3 / double(nb * nb) * (1.0 - std::cos(nb * th));
      }
      if constexpr (Grad) {
        // A straight bend keeps its energy but gets no gradient; order 1 is exempt, its derivative
        // being the constant b3.
        if (nb != 1 && std::sqrt(1.0 - cs * cs) < kSineGuard) continue;
        double de;  // dE / d cos theta
        // The cases are the energies above rewritten as polynomials in cs. For NB = 3 at 120
        // degrees cs is -0.5, so 4 * 0.25 - 1 = 0, matching the minimum. A new order needs a case
        // here, although the energy alone accepts it without one.
        switch (nb) {
          case 0: de = b3 * (bends.C1[e] + 4.0 * bends.C2[e] * cs); break;
          case 1: de = b3; break;
          case 3: de = -(b3 / 3.0) * (4.0 * cs * cs - 1.0); break;
          case 4: de = -b3 * (2.0 * cs * cs * cs - cs); break;
          default: damaged();
        }
        ffld::bend_cos_grad(xyz, a, b, c, ra, rc, cs, de, g);
      }
    }
  // 4. Torsions.
  if (n >= 4)
    for (std::size_t e = 0; e < std::size_t(cnt.ntors); ++e) {
      const int a = tors.IT[e] - 1, b = tors.JT[e] - 1, c = tors.KT[e] - 1, dd = tors.LT[e] - 1;
      const double rab = d(a, b), rbc = d(b, c), rcd = d(c, dd);
      const double cb = ffld::clamp1((rab * rab + rbc * rbc - d(a, c) * d(a, c)) / (2.0 * rab * rbc));
      const double cc = ffld::clamp1((rbc * rbc + rcd * rcd - d(b, dd) * d(b, dd)) / (2.0 * rbc * rcd));
      const double sb = std::sqrt(1.0 - cb * cb), sc = std::sqrt(1.0 - cc * cc);
      // Three atoms in line leave the dihedral undefined, so the whole term is dropped, energy
      // included.
      if (sb < kSineGuard || sc < kSineGuard) continue;
      const Vec3 pa = ffld::pos(xyz, a), pb = ffld::pos(xyz, b), pc = ffld::pos(xyz, c);
      const Vec3 b1 = pb - pa, b2 = pc - pb, b3 = ffld::pos(xyz, dd) - pc;
      const Vec3 P = ffld::cross(b2, b1), Q = ffld::cross(b3, b2);
      const double rp = rab * rbc * sb, rq = rbc * rcd * sc;
      const double cs = ffld::clamp1(ffld::dot(P, Q) / (rab * rbc * rbc * rcd * sb * sc));
      const int nt = tors.NT[e];
      const double b4 = tors.B4[e], cd = tors.CosD[e];
      // B4 is used as it stands, with no further half. NT = 3 with CosD = -1 gives 1 - 1 = 0 at 60
      // degrees and 2 * b4 at 0.
      etors += b4 * (1.0 - cd * std::cos(nt * std::acos(cs)));
      if constexpr (Grad) {
        double t;  // d cos(NT phi) / d cos phi
        // Derivatives of cos(2 phi), cos(3 phi) and cos(6 phi) as polynomials in cs. For NT = 6 at
        // 60 degrees cs is 0.5 and the bracket is 4 * (-0.75) + 3 = 0, a stationary point as
        // expected.
        switch (nt) {
          case 2: t = 4.0 * cs; break;
          case 3: t = 12.0 * cs * cs - 3.0; break;
          case 6: t = 12.0 * cs * (16.0 * cs * cs * (cs * cs - 1.0) + 3.0); break;
          default: damaged();
        }
        ffld::torsion_cos_grad(xyz, a, b, c, dd, P, Q, rp, rq, cs, -b4 * cd * t, g);
      }
    }
  // 5. Inversions: omega = pi/2 - gamma, gamma the angle between the axis
  // I-L and the normal of the plane I-J-K.
  if (n >= 4)
    for (std::size_t e = 0; e < std::size_t(cnt.noop); ++e) {
      // Unlike the torsions, the first index is the centre, from which the three other atoms are
      // measured.
      const int ci = invs.II[e] - 1, cj = invs.JI[e] - 1, ck = invs.KI[e] - 1, cl = invs.LI[e] - 1;
      const Vec3 pi = ffld::pos(xyz, ci);
      const Vec3 aj = ffld::pos(xyz, cj) - pi, ak = ffld::pos(xyz, ck) - pi;
      const Vec3 al = ffld::pos(xyz, cl) - pi;
      const Vec3 m = ffld::cross(aj, ak);
      const double rm = std::sqrt(ffld::dot(m, m)), rl = std::sqrt(ffld::dot(al, al));
      // J, I and K in a line span no plane: no term.
      if (rm < kSineGuard * std::sqrt(ffld::dot(aj, aj) * ffld::dot(ak, ak))) continue;
      const double cg = ffld::clamp1(ffld::dot(m, al) / (rm * rl));
      const double gam = std::acos(cg);
      const double om = std::numbers::pi / 2.0 - gam;
      const double sg = std::sqrt(1.0 - cg * cg);
      const double s0 = invs.S0[e], s1 = invs.S1[e], s2 = invs.S2[e], b5 = invs.B5[e];
      if (std::abs(om) < kSineGuard) {
        einv += b5 * (s0 + s1 * std::cos(om) + s2 * std::cos(2.0 * om));
        continue;  // at planarity the gradient vanishes
      }
      // Same energy as the planar branch, written in gamma: cos(omega) = sin(gamma) and cos(2
      // omega) = -cos(2 gamma). With S0 = 1, S1 = -1, S2 = 0 and gamma = 60 degrees it is 0.134 *
      // b5. Swapping J and K flips the sign of cg and leaves the energy unchanged.
      einv += b5 * (s0 + s1 * sg - s2 * std::cos(2.0 * gam));
      if constexpr (Grad) {
        // With the axis along the normal the energy is kept, but the factor below would divide by
        // a zero sine.
        if (sg < kSineGuard) continue;
        const double de = -b5 * (s1 * cg / sg + 4.0 * s2 * cg);  // dE / d cos gamma
        // gm and gl are the derivatives of cos(gamma) by the normal and by the axis; the cross
        // products below carry gm on to J and K.
        const Vec3 gm = (1.0 / (rm * rl)) * al - (cg / (rm * rm)) * m;
        const Vec3 gl = (1.0 / (rm * rl)) * m - (cg / (rl * rl)) * al;
        const Vec3 gj = ffld::cross(ak, gm), gk = ffld::cross(gm, aj);
        ffld::add_grad(g, cj, de, gj);
        ffld::add_grad(g, ck, de, gk);
        ffld::add_grad(g, cl, de, gl);
        // The centre enters all three difference vectors, so it takes minus their sum and the four
        // contributions cancel.
        ffld::add_grad(g, ci, -de, gj + gk + gl);
      }
    }
  // 6. Total.
  energy = (((evdw + estr) + ebend) + etors) + einv;
  if (iprint >= 3)
    io::write_lines(ffld::out_unit(),
                    fmt::ff("(/,' TOTAL ENERGY       ',F15.8,/,' Stretching         ',F15.8,/,"
                            "' Bending            ',F15.8,/,' Out-of-Plane Bend  ',F15.8,/,"
                            "' Torsion            ',F15.8,/,' VdW energy         ',F15.8)",
                            {energy, estr, ebend, einv, etors, evdw}));
}

}  // namespace

// The unnamed span is ignored: the pair parameters arrive ready in rpar and kpar. grad needs room
// for 3 * n values.
void eguff(int n, double cutoff, int iprint, std::span<const double> xyz, std::span<const int>,
           std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
           std::span<const double> kpar, const UffBendsIn& bends, const UffTorsIn& tors,
           const UffInvsIn& invs, const FFCounts& cnt, double& energy, std::span<double> grad) {
  uff_kernel<true>(n, cutoff, iprint, xyz, iconn, dist, rpar, kpar, bends, tors, invs, cnt, energy,
                   grad.data());
}

void euff(int n, double cutoff, int iprint, std::span<const double> xyz, std::span<const int>,
          std::span<const int> iconn, std::span<double> dist, std::span<const double> rpar,
          std::span<const double> kpar, const UffBendsIn& bends, const UffTorsIn& tors,
          const UffInvsIn& invs, const FFCounts& cnt, double& energy) {
  uff_kernel<false>(n, cutoff, iprint, xyz, iconn, dist, rpar, kpar, bends, tors, invs, cnt, energy,
                    nullptr);
}

}  // namespace xal
