// UFF pair parameters and the bend, torsion and inversion lists
// (uffparam and the routines it calls), with the parameter print.
#include <cmath>
#include <numbers>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/units.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/fflists.h"
#include "properties/ffld/ffld.h"

namespace xal {

namespace {

using ffld::at;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kBondK = 664.12;      // force-constant prefactor, kcal/mol A
constexpr double kLambda = 0.1332;     // bond-order correction of the radius sum
constexpr double kAmideOrder = 1.41;   // bond order of an amide bond between equal orders
constexpr double kTorsOrder = 4.18;    // sp2-sp2 barrier: 1 + 4.18 ln(bond order)
constexpr double kPlanarInv = 22.0 / 3.0;  // group-15 inversion energy at planarity

// Type numbers the inversion rules name.
constexpr int kCR = 9, kC2 = 10, kN3 = 12, kNR = 13, kN2 = 14, kO2 = 19, kP33 = 27, kP35 = 28,
              kP3q = 29, kAs = 53, kSb = 72, kBi = 107;

// Bond order of a bonded pair of types ta, tb with bond code `code`.
double bond_order(int ta, int tb, int code) {
  // The order comes from the nhyb table value of the two types, and unequal values count as a
  // single bond. The amide code acts only when the values are equal: types 9 and 13 with code 4
  // give 1.41, while 10 and 13 with the same code give 1.
  const double na = uff_row(ta).nhyb, nb = uff_row(tb).nhyb;
  if (na != nb) return 1.0;
  return code == kBondAmide ? kAmideOrder : na;
}

}  // namespace

// Fills two symmetric n by n matrices whose meaning depends on iconn: natural bond length and
// force constant for a bonded pair, van der Waals distance and well depth for the rest. The
// diagonal stays zero, and both spans must hold n*n values.
void uffstrpar(int n, std::span<const int> itype, std::span<const int> iconn,
               std::span<double> rpar, std::span<double> kpar) {
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  std::fill_n(rpar.begin(), nn, 0.0);
  std::fill_n(kpar.begin(), nn, 0.0);
  const ffld::Neighbours nb = ffld::neighbours(n, iconn);
  // near[k] == i: atom k shares a bonded neighbour with atom i.
  std::vector<int> near(std::size_t(n), -1);
  for (int i = 1; i < n; ++i) {
    // Stamping with the row number i saves clearing the marks between rows, since a stamp from an
    // earlier row never equals the current i. Atom i stamps itself too, which is harmless because
    // only j < i is read.
    for (const int k : nb.of(i))
      for (const int m : nb.of(k)) near[std::size_t(m)] = i;
    const UffRow& p = uff_row(itype[std::size_t(i)]);
    for (int j = 0; j < i; ++j) {
      const UffRow& q = uff_row(itype[std::size_t(j)]);
      const int code = iconn[at(n, i, j)];
      double r, k;
      if (code != 0) {
        const double bo = bond_order(itype[std::size_t(i)], itype[std::size_t(j)], code);
        const double sx = std::sqrt(p.chi) - std::sqrt(q.chi);
        // Electronegativity correction, zero for equal chi. For C_3-H it takes 0.0015992 off 0.757
        // + 0.354, giving 1.109401.
        const double ren = p.r * q.r * sx * sx / (p.chi * p.r + q.chi * q.r);
        // An order of 1 has logarithm 0 and leaves the length alone; 1.5 shortens the radius sum
        // by 0.1332 ln 1.5, about 5.4 percent.
        r = p.r + q.r - ren - kLambda * (p.r + q.r) * std::log(bo);
        // C_3-C_3: 664.12 * 1.912 * 1.912 / 1.514^3 = 699.59.
        k = kBondK * p.Z * q.Z / (r * r * r);
      } else {
        // The distance is stored even for a pair that shares a neighbour, because uffbendpar may
        // read it as r_AC. Only the well depth is zeroed, which removes the pair's van der Waals
        // term.
        r = std::sqrt(p.x * q.x);
        k = near[std::size_t(j)] == i ? 0.0 : std::sqrt(p.D * q.D);
      }
      rpar[at(n, i, j)] = rpar[at(n, j, i)] = r;
      kpar[at(n, i, j)] = kpar[at(n, j, i)] = k;
    }
  }
}

// Appends one bend at index nbend, with one-based atoms and b as the apex. It reads rpar, so
// uffstrpar must have run, and it does no capacity check of its own.
void uffbendpar(int n, int a, int b, int c, int ta, int tb, int tc, std::span<const double> rpar,
                const UffBends& bends, int& nbend, const UffOptions& opt) {
  const std::size_t e = std::size_t(nbend);
  bends.IB[e] = a, bends.JB[e] = b, bends.KB[e] = c;
  const UffRow& apex = uff_row(tb);
  const double th0 = apex.theta0 * kDeg;
  const double cs = std::cos(th0);
  const double rab = rpar[at(n, a - 1, b - 1)], rbc = rpar[at(n, b - 1, c - 1)];
  // The end-to-end distance is either built by the cosine rule at the natural angle or taken from
  // the pair matrix. In the matrix it is a bond length when the end atoms are bonded, as in a
  // three-membered ring, and a van der Waals distance otherwise.
  const double rac2 = opt.rac_at_theta0 ? rab * rab + rbc * rbc - 2.0 * rab * rbc * cs
                                        : rpar[at(n, a - 1, c - 1)] * rpar[at(n, a - 1, c - 1)];
  const double rac = std::sqrt(rac2);
  // At 180 degrees the sine term vanishes and cs is -1, so this reduces to 664.12 Z_A Z_C /
  // r_AC^3, and the linear form needs no separate constant.
  bends.B3[e] = kBondK * uff_row(ta).Z * uff_row(tc).Z / (rac2 * rac2 * rac) *
                (3.0 * rab * rbc * (1.0 - cs * cs) - rac2 * cs);
  // A general apex of natural angle 180 degrees would get C2 = 1/(4 sin^2)
  // from a vanishing sine: it takes the linear form.
  const bool linear180 = apex.acase == 0 && apex.theta0 == 180.0;
  bends.NB[e] = linear180 ? 1 : apex.acase;
  // The coefficients make C0 + C1 cos t + C2 cos 2t zero at the natural angle. For 109.47 degrees
  // they are about 0.3437, 0.3750 and 0.2812. Other cases leave the three array entries as the
  // caller had them.
  if (apex.acase == 0 && !linear180) {
    const double sn = std::sin(th0);
    const double c2 = 1.0 / (4.0 * sn * sn);
    bends.C2[e] = c2;
    bends.C1[e] = -4.0 * c2 * cs;
    bends.C0[e] = c2 * (2.0 * cs * cs + 1.0);
  }
  ++nbend;
}

void uffbends(int n, int maxbend, std::span<const int> itype, std::span<const int> iconn,
              std::span<const double> rpar, const UffBends& bends, int& nbend,
              const UffOptions& opt) {
  // The callback advances nbend through uffbendpar, and it is the same counter that is handed to
  // each_bend.
  ffld::each_bend(n, maxbend, iconn, nbend, [&](int a, int b, int c) {
    uffbendpar(n, a, b, c, itype[std::size_t(a - 1)], itype[std::size_t(b - 1)],
               itype[std::size_t(c - 1)], rpar, bends, nbend, opt);
  });
}

// The sign of V tells the hybridization of a central atom: positive for sp3, negative for sp2,
// zero for no torsion. In the zero case ntors does not move.
void uffvtor(int n, int a, int b, int c, int d, int ta, int tb, int tc, int td,
             std::span<const int> iconn, const UffTors& tors, int& ntors) {
  const double vb = uff_row(tb).V, vc = uff_row(tc).V;
  if (vb == 0.0 || vc == 0.0) return;
  const std::size_t e = std::size_t(ntors);
  tors.IT[e] = a, tors.JT[e] = b, tors.KT[e] = c, tors.LT[e] = d;
  if (vb > 0.0 && vc > 0.0) {  // sp3-sp3
    tors.B4[e] = 0.5 * std::sqrt(vb * vc);
    tors.CosD[e] = -1.0;
    tors.NT[e] = 3;
  } else if (vb * vc < 0.0) {  // sp3-sp2
    tors.B4[e] = 0.5;
    tors.CosD[e] = 1.0;
    tors.NT[e] = 6;
  } else {  // sp2-sp2
    // Both V are negative here, so their product is positive and the root is real. For C_2=C_2 the
    // result is 2.5 * 2 * (1 + 4.18 ln 2) = 19.48678.
    const double bo = bond_order(tb, tc, iconn[at(n, b - 1, c - 1)]);
    tors.B4[e] = 2.5 * std::sqrt(vb * vc) * (1.0 + kTorsOrder * std::log(bo));
    tors.CosD[e] = 1.0;
    tors.NT[e] = 2;
  }
  ++ntors;
}

// Lists the torsions in one pass and scales them in a second. Candidates carry zero-based atoms,
// while uffvtor takes and stores one-based ones.
void ufftors(int n, int maxtors, std::span<const int> itype, std::span<const int> iconn,
             const UffTors& tors, int& ntors, const UffOptions& opt) {
  ntors = 0;
  if (n < 4) return;
  int nbonds = 0;
  const std::vector<ffld::TorsCand> cand =
      ffld::torsion_candidates(ffld::neighbours(n, iconn), nbonds);
  std::vector<int> about(std::size_t(nbonds), 0);  // listed torsions per central bond
  std::vector<int> bond_of;
  bond_of.reserve(cand.size());
  for (const ffld::TorsCand& t : cand) {
    const int tb = itype[std::size_t(t.b)], tc = itype[std::size_t(t.c)];
    // Must match the zero test in uffvtor, since bond_of and about need exactly one entry per
    // listed torsion. Testing before the capacity check also keeps a dropped candidate from
    // stopping a list that is exactly full.
    if (uff_row(tb).V == 0.0 || uff_row(tc).V == 0.0) continue;
    if (ntors == maxtors) ffld::capacity_stop(3);
    uffvtor(n, t.a + 1, t.b + 1, t.c + 1, t.d + 1, itype[std::size_t(t.a)], tb, tc,
            itype[std::size_t(t.d)], iconn, tors, ntors);
    ++about[std::size_t(t.bond)];
    bond_of.push_back(t.bond);
  }
  if (!opt.divide_torsions) return;
  // The division has to wait until all torsions about a bond are counted. Ethylene has four, so
  // each gets 19.48678 / 4 = 4.871694.
  for (int e = 0; e < ntors; ++e)
    tors.B4[std::size_t(e)] /= double(about[std::size_t(bond_of[std::size_t(e)])]);
}

// Adds three rows for each centre of a listed type that has exactly three neighbours; a
// four-connected N_3 as in ammonium gets none.
void uffoutp(int n, int maxoop, std::span<const int> itype, std::span<const int> iconn,
             const UffInvs& invs, int& noop) {
  noop = 0;
  if (n < 4) return;
  const ffld::Neighbours nb = ffld::neighbours(n, iconn);
  for (int i = 0; i < n; ++i) {
    const int t = itype[std::size_t(i)];
    const bool planar = t == kCR || t == kC2 || t == kN3 || t == kNR || t == kN2;
    // Natural inversion angle of a group-15 centre, degrees.
    double w0 = 0.0;
    if (t == kP33 || t == kP35 || t == kP3q) w0 = 84.4339;
    if (t == kAs) w0 = 86.9735;
    if (t == kSb) w0 = 87.7047;
    if (t == kBi) w0 = 90.0;
    // A zero w0 marks a type outside group 15, so such a type passes only if it is planar.
    if (!planar && w0 == 0.0) continue;
    const auto adj = nb.of(i);
    if (adj.size() != 3) continue;
    double s0 = 1.0, s1 = -1.0, s2 = 0.0, b5 = 2.0;
    if (t == kCR || t == kC2)
      for (const int k : adj)
        if (itype[std::size_t(k)] == kO2) b5 = 50.0 / 3.0;
    if (w0 != 0.0) {
      // With these values S0 + S1 cos w + S2 cos 2w equals 2 (cos w - cos w0)^2, which is zero at
      // w0. Its value at w = 0 is s0 + s1 + s2, so dividing by that sum makes each row cost 22/3
      // at planarity. For w0 = 90 the sum is 2 and b5 is 11/3.
      const double c = std::cos(w0 * kDeg);
      s1 = -4.0 * c;
      s2 = 1.0;
      s0 = 4.0 * c * c - std::cos(2.0 * w0 * kDeg);
      b5 = kPlanarInv / (s0 + s1 + s2);
    }
    // Room is checked for all three rows at once, so no centre is listed in part. Benzene fills 18
    // entries exactly; with 17 the sixth centre stops, as 15 + 3 > 17.
    if (noop + 3 > maxoop) ffld::capacity_stop(4);
    const int k1 = adj[0] + 1, k2 = adj[1] + 1, k3 = adj[2] + 1;
    // Cyclic shifts put each neighbour first once. Centre 1 with neighbours 2, 3, 4 gives 2 3 4, 3
    // 4 2 and 4 2 3.
    const int rows[3][3] = {{k1, k2, k3}, {k2, k3, k1}, {k3, k1, k2}};
    for (const auto& r : rows) {
      const std::size_t e = std::size_t(noop++);
      invs.II[e] = i + 1, invs.JI[e] = r[0], invs.KI[e] = r[1], invs.LI[e] = r[2];
      invs.S0[e] = s0, invs.S1[e] = s1, invs.S2[e] = s2, invs.B5[e] = b5;
    }
  }
}

void uffparam(int n, int maxbend, int maxtors, int maxoop, int iprint, std::span<const int> itype,
              std::span<const int> iconn, std::span<double> rpar, std::span<double> kpar,
              const UffBends& bends, const UffTors& tors, const UffInvs& invs, FFCounts& cnt,
              const UffOptions& opt) {
  // The pair matrices come first because the bends read rpar; the torsion and inversion lists
  // depend only on types and bond codes.
  uffstrpar(n, itype, iconn, rpar, kpar);
  uffbends(n, maxbend, itype, iconn, rpar, bends, cnt.nbend, opt);
  ufftors(n, maxtors, itype, iconn, tors, cnt.ntors, opt);
  uffoutp(n, maxoop, itype, iconn, invs, cnt.noop);
  if (iprint < 4) return;
  const int iout = ffld::out_unit();
  ffld::print_pair_parameters(iout, " UFF Parameter Arrays are:", n, rpar, kpar);
  // An empty list prints nothing, not even its headings, so a single atom shows only the distance
  // heading.
  if (cnt.nbend > 0) {
    io::write_line(iout, " Angle Parameters");
    io::write_line(iout, "   I   J   K       C0          C1          C2          B3     NB");
    for (std::size_t e = 0; e < std::size_t(cnt.nbend); ++e)
      io::write_line(iout, fmt::ff("(1X,3I4,4F12.6,I4)",
                                   {bends.IB[e], bends.JB[e], bends.KB[e], bends.C0[e],
                                    bends.C1[e], bends.C2[e], bends.B3[e], bends.NB[e]}));
  }
  if (cnt.ntors > 0) {
    io::write_line(iout, " Torsion Parameters");
    io::write_line(iout, "   I   J   K   L     CosD        B4       NT");
    for (std::size_t e = 0; e < std::size_t(cnt.ntors); ++e)
      io::write_line(iout, fmt::ff("(1X,4I4,2F12.6,I4)", {tors.IT[e], tors.JT[e], tors.KT[e],
                                                           tors.LT[e], tors.CosD[e], tors.B4[e],
                                                           tors.NT[e]}));
  }
  if (cnt.noop > 0) {
    io::write_line(iout, " Inversion/Out-of-Plane Bend Parameters");
    io::write_line(iout,
                   "   I   J   K   L      S0          S1          S2          B5");
    for (std::size_t e = 0; e < std::size_t(cnt.noop); ++e)
      io::write_line(iout, fmt::ff("(1X,4I4,4F12.6)",
                                   {invs.II[e], invs.JI[e], invs.KI[e], invs.LI[e], invs.S0[e],
                                    invs.S1[e], invs.S2[e], invs.B5[e]}));
  }
}

}  // namespace xal
