// Sybyl 5.2 pair parameters and the bend, torsion and out-of-plane lists
// (sybparam and the routines it calls), with the parameter print.
#include <cmath>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/units.h"
#include "properties/ffld/ffint.h"
#include "properties/ffld/fflists.h"
#include "properties/ffld/fftables.h"
#include "properties/ffld/ffld.h"

namespace xal {

namespace {

using ffld::at;
namespace syb = ffld::syb;

// Turns atom types, bond codes and coordinates into the constants of a Sybyl energy. sybparam
// drives the work: it adjusts the types, fills the distance matrix, then builds the pair matrices,
// the bend list and the torsion list in turn. Stretches, bends and torsions are looked up in
// tables and fall back on default constants or on the geometry at hand. Out-of-plane terms follow
// the torsions in the same arrays, so ntors is also the offset of the first of them.
constexpr double kDefaultStretchK = 600.0;
constexpr double kDefaultBendK = 0.02;
constexpr double kDefaultTorsV = double(0.2f);  // single precision: 0.20000000298023224
constexpr int kDefaultTorsN = 3;
constexpr double kOopCarbon = 480.0;    // C.2, C.ar centres
constexpr double kOopNitrogen = 120.0;  // N.2, N.ar, N.pl3, N_am centres
constexpr double kRadToDeg = 57.295779513264755;

// N3, N2, O3 and F count as acceptors too, while Npl3, Nam and N4 only donate.
bool donor(int t) {
  return t == syb::N3 || t == syb::N2 || t == syb::O3 || t == syb::F || t == syb::Npl3 ||
         t == syb::Nam || t == syb::N4;
}
bool acceptor(int t) {
  return t == syb::N3 || t == syb::N2 || t == syb::N1 || t == syb::O3 || t == syb::O2 ||
         t == syb::Nar || t == syb::F;
}
// Out-of-plane force constant of a centre type, 0 for none.
double oop_constant(int t) {
  if (t == syb::C2 || t == syb::Car) return kOopCarbon;
  if (t == syb::N2 || t == syb::Nar || t == syb::Npl3 || t == syb::Nam) return kOopNitrogen;
  return 0.0;
}

}  // namespace

// kpar holds two kinds of value: the stretch constant where iconn is nonzero, the van der Waals
// well depth elsewhere. Results go only to the (i, j) entry with i > j; rpar stays zero for pairs
// that are not bonded.
void sybstrpar(int n, std::span<const int> itype, std::span<const int> iconn,
               std::span<const double> dist, std::span<double> rpar, std::span<double> kpar,
               const SybOptions& opt) {
  const std::size_t nn = std::size_t(n) * std::size_t(n);
  // Pairs skipped further down are never written, so this fill is what gives them a zero constant.
  std::fill_n(rpar.begin(), nn, 0.0);
  std::fill_n(kpar.begin(), nn, 0.0);
  const ffld::Neighbours nb = ffld::neighbours(n, iconn);
  // A hydrogen bonded to a donor has no van der Waals term with acceptors.
  std::vector<char> hdonor(std::size_t(n), 0);
  for (int a = 0; a < n; ++a) {
    if (itype[std::size_t(a)] != syb::H) continue;
    for (const int m : nb.of(a))
      if (donor(itype[std::size_t(m)])) hdonor[std::size_t(a)] = 1;
  }
  std::vector<int> near(std::size_t(n), -1);  // near[k] == i: k and i share a neighbour
  for (int i = 1; i < n; ++i) {
    // Stamping with the current i saves clearing the array for each atom: marks of earlier passes
    // hold smaller numbers and no longer compare equal.
    for (const int k : nb.of(i))
      for (const int m : nb.of(k)) near[std::size_t(m)] = i;
    const int ti = itype[std::size_t(i)];
    for (int j = 0; j < i; ++j) {
      const int tj = itype[std::size_t(j)];
      const int code = iconn[at(n, i, j)];
      const std::size_t ij = at(n, i, j);
      if (code != 0) {
        const ffld::SybBondRow* row = nullptr;
        for (const ffld::SybBondRow& b : ffld::kSybBondTable)
          if (b.code == code && ((b.ta == ti && b.tb == tj) || (b.ta == tj && b.tb == ti))) {
            row = &b;
            break;
          }
        // The extra rows are searched only after the main table fails, so they cannot override it.
        if (!row && opt.extra_bond_rows)
          for (const ffld::SybBondRow& b : ffld::kSybExtraBondTable)
            if (b.code == code && ((b.ta == ti && b.tb == tj) || (b.ta == tj && b.tb == ti))) {
              row = &b;
              break;
            }
        // One generic row serves a bond to hydrogen with no row of its own, whatever its code.
        if (!row && (ti == syb::H || tj == syb::H))
          row = &ffld::kSybBondTable[ffld::kSybBondHydrogenRow - 1];
        // Without a row the present distance becomes the rest length, so such a bond has no strain
        // at the geometry given here.
        rpar[ij] = row ? row->r0 : dist[ij];
        kpar[ij] = row ? row->k : kDefaultStretchK;
        continue;
      }
      // Types 0 (no type) and 32 (blank) have no van der Waals term, unless
      // the blank type takes part.
      const int top = opt.blank_type_vdw ? kSybBlankType : kSybBlankType - 1;
      if (ti < 1 || ti > top || tj < 1 || tj > top) continue;
      // Atoms with a common neighbour are the ends of a bend and get no van der Waals term. Bonded
      // pairs have already left the loop above.
      if (near[std::size_t(j)] == i) continue;
      // Either atom of the pair can be the hydrogen, so both orders are tested.
      if ((hdonor[std::size_t(i)] && acceptor(tj)) || (hdonor[std::size_t(j)] && acceptor(ti)))
        continue;
      // Geometric mean of the two depths: 0.04 and 0.09 would give 0.06.
      kpar[ij] = std::sqrt(syb_well_depth(ti) * syb_well_depth(tj));
    }
  }
}

// Appends one bend with centre b. Atom numbers are 1-based, and nbend advances without a capacity
// test, so the caller must ensure there is room.
void sybbendpar(int n, int a, int b, int c, int ta, int tb, int tc, std::span<const double> dist,
                const SybBends& bends, int& nbend) {
  const std::size_t e = std::size_t(nbend++);
  bends.IB[e] = a, bends.JB[e] = b, bends.KB[e] = c;
  const ffld::SybBlock blk = ffld::syb_angle_block(tb);
  int row = 0;  // 1-based row of the angle table; 0: the geometric default
  // Only the rows of centre type tb are scanned, and the first match ends the loop. The end types
  // may fit in either order.
  for (int r = blk.first; r < blk.first + blk.count && row == 0; ++r) {
    const ffld::SybAngleRow& x = ffld::kSybAngleTable[std::size_t(r - 1)];
    if ((x.ta == ta && x.tc == tc) || (x.tc == ta && x.ta == tc)) row = r;
  }
  // No exact row, but the centre type has a block: hydrogen ends are tried before O2 ends, each
  // with a row of its own for certain centres.
  if (row == 0 && blk.count > 0) {
    if (ta == syb::H || tc == syb::H) {
      if (tb == syb::C2) row = ffld::kSybAngleHC2;
      if (tb == syb::C3) row = ffld::kSybAngleHC3;
    } else if (ta == syb::O2 || tc == syb::O2) {
      if (tb == syb::SO) row = ffld::kSybAngleOSO;
      if (tb == syb::SO2) row = ffld::kSybAngleOSO2;
    }
    // The first row of a block doubles as its general default, except in blocks starting at
    // kSybAngleOSO or later, which go on to the geometric angle.
    if (row == 0 && blk.first < ffld::kSybAngleOSO) row = blk.first;
  }
  if (row != 0) {
    bends.theta0[e] = ffld::kSybAngleTable[std::size_t(row - 1)].theta0;
    bends.kbend[e] = ffld::kSybAngleTable[std::size_t(row - 1)].k;
    return;
  }
  const double rab = dist[at(n, a - 1, b - 1)], rbc = dist[at(n, b - 1, c - 1)];
  const double rac = dist[at(n, a - 1, c - 1)];
  // Law of cosines: sides 3 and 4 with an end distance of 5 give 0, hence 90 degrees.
  double cs = (rab * rab + rbc * rbc - rac * rac) / (2.0 * rab * rbc);
  // Rounding can push a linear angle just past -1, where acos would return NaN.
  if (std::abs(cs) > 1.0) cs = cs >= 0.0 ? 1.0 : -1.0;
  bends.theta0[e] = std::acos(cs) * kRadToDeg;
  bends.kbend[e] = kDefaultBendK;
}

void sybbends(int n, int maxbend, std::span<const int> itype, std::span<const int> iconn,
              std::span<const double> dist, const SybBends& bends, int& nbend) {
  // The callback advances the same nbend that each_bend was handed together with maxbend.
  ffld::each_bend(n, maxbend, iconn, nbend, [&](int a, int b, int c) {
    sybbendpar(n, a, b, c, itype[std::size_t(a - 1)], itype[std::size_t(b - 1)],
               itype[std::size_t(c - 1)], dist, bends, nbend);
  });
}

// Appends one torsion about the bond b-c. Like sybbendpar it takes 1-based atoms and leaves the
// capacity test to its caller.
void sybtorpar(int n, int a, int b, int c, int d, int ta, int tb, int tc, int td,
               std::span<const int> iconn, const SybTors& tors, int& ntors) {
  const std::size_t e = std::size_t(ntors++);
  tors.IT[e] = a, tors.JT[e] = b, tors.KT[e] = c, tors.LT[e] = d;
  const int code = iconn[at(n, b - 1, c - 1)];
  const ffld::SybTorsRow* hit = nullptr;
  // The table runs from specific to general rows and the first hit wins, so the order of its
  // sections sets the priority.
  for (int r = 1; r <= ffld::kSybTorsRows && !hit; ++r) {
    const ffld::SybTorsRow& x = ffld::kSybTorsTable[std::size_t(r - 1)];
    if (x.code != code) continue;
    // When both central types are equal, fwd and rev hold together and the end types are tried
    // both ways round.
    const bool fwd = x.tb == tb && x.tc == tc, rev = x.tb == tc && x.tc == tb;
    bool match;
    if (r <= ffld::kSybTorsFullEnd) {  // all four types
      match = (fwd && x.ta == ta && x.td == td) || (rev && x.ta == td && x.td == ta);
    } else if (r <= ffld::kSybTorsOneEnd) {  // one end type, the other any
      // A 0 in the row is the wildcard end. In a reversed match the row's ta is compared with the
      // torsion's td.
      match = (fwd && ((x.ta == 0 && x.td == td) || (x.ta == ta && x.td == 0))) ||
              (rev && ((x.ta == 0 && x.td == ta) || (x.ta == td && x.td == 0)));
    } else {  // the central pair only
      match = fwd || rev;
    }
    if (match) hit = &x;
  }
  tors.vtors[e] = hit ? hit->v : kDefaultTorsV;
  tors.nper[e] = hit ? hit->n : kDefaultTorsN;
}

// maxtors limits torsions and out-of-plane terms together. With 5 torsions and 2 centres, slots 0
// to 4 hold the torsions and 5 to 6 the centres.
void sybtors(int n, int maxtors, std::span<const int> itype, std::span<const int> iconn,
             const SybTors& tors, int& ntors, int& noop) {
  ntors = noop = 0;
  if (n < 4) return;
  const ffld::Neighbours nb = ffld::neighbours(n, iconn);
  int nbonds = 0;
  for (const ffld::TorsCand& t : ffld::torsion_candidates(nb, nbonds)) {
    // Tested before the call because sybtorpar writes at index ntors at once.
    if (ntors == maxtors) ffld::capacity_stop(3);
    sybtorpar(n, t.a + 1, t.b + 1, t.c + 1, t.d + 1, itype[std::size_t(t.a)],
              itype[std::size_t(t.b)], itype[std::size_t(t.c)], itype[std::size_t(t.d)], iconn,
              tors, ntors);
  }
  // This loop must follow the torsions, since its slots start at the final ntors.
  for (int m = 0; m < n; ++m) {
    const double k = oop_constant(itype[std::size_t(m)]);
    // Only a centre with exactly three neighbours qualifies, which also makes adj[0] to adj[2]
    // valid.
    if (k == 0.0 || nb.count(m) != 3) continue;
    if (ntors + noop == maxtors) ffld::capacity_stop(4);
    const std::size_t e = std::size_t(ntors + noop++);
    const auto adj = nb.of(m);
    tors.IT[e] = m + 1, tors.JT[e] = adj[0] + 1, tors.KT[e] = adj[1] + 1, tors.LT[e] = adj[2] + 1;
    // vtors carries the out-of-plane constant here; nper is left untouched for these entries.
    tors.vtors[e] = k;
  }
}

// The calls depend on each other's order: bonds and bends without a table row read dist, so it
// must be complete before sybstrpar and sybbends run.
void sybparam(int n, int maxbend, int maxtors, int iprint, std::span<const double> xyz,
              std::span<int> itype, std::span<const int> iconn, std::span<double> dist,
              std::span<double> rpar, std::span<double> kpar, const SybBends& bends,
              const SybTors& tors, FFCounts& cnt, const SybOptions& opt) {
  // Changes the caller's itype in place. Type 0 becomes blank only under blank_type_vdw; otherwise
  // it stays 0 and sybstrpar gives it no van der Waals term.
  for (int a = 0; a < n; ++a)
    if (itype[std::size_t(a)] < 0 || (opt.blank_type_vdw && itype[std::size_t(a)] == 0))
      itype[std::size_t(a)] = kSybBlankType;
  for (int i = 0; i < n; ++i) {
    dist[at(n, i, i)] = 0.0;
    for (int j = 0; j < i; ++j) {
      const double dx = xyz[3 * std::size_t(i)] - xyz[3 * std::size_t(j)];
      const double dy = xyz[3 * std::size_t(i) + 1] - xyz[3 * std::size_t(j) + 1];
      const double dz = xyz[3 * std::size_t(i) + 2] - xyz[3 * std::size_t(j) + 2];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      ffld::check_apart(j, i, r);
      // Both orders are stored because bends look up atoms in any order.
      dist[at(n, i, j)] = dist[at(n, j, i)] = r;
    }
  }
  sybstrpar(n, itype, iconn, dist, rpar, kpar, opt);
  sybbends(n, maxbend, itype, iconn, dist, bends, cnt.nbend);
  sybtors(n, maxtors, itype, iconn, tors, cnt.ntors, cnt.noop);
  // The parameters are complete by now; what follows only prints them.
  if (iprint < 4) return;
  const int iout = ffld::out_unit();
  ffld::print_pair_parameters(iout, " TRIPOS Parameter Arrays are:", n, rpar, kpar);
  if (cnt.nbend > 0) {
    io::write_line(iout, " Angle Parameters");
    for (std::size_t e = 0; e < std::size_t(cnt.nbend); ++e)
      io::write_line(iout, fmt::ff("(1X,3I4,2F12.6)", {bends.IB[e], bends.JB[e], bends.KB[e],
                                                        bends.theta0[e], bends.kbend[e]}));
  }
  if (cnt.ntors > 0) {
    io::write_line(iout, " Torsion Parameters");
    for (std::size_t e = 0; e < std::size_t(cnt.ntors); ++e)
      io::write_line(iout, fmt::ff("(1X,4I4,F12.6,I6)", {tors.IT[e], tors.JT[e], tors.KT[e],
                                                          tors.LT[e], tors.vtors[e], tors.nper[e]}));
  }
  if (cnt.noop > 0) {
    io::write_line(iout, " Out-of-Plane Bend Parameters");
    // Starts at ntors, just past the torsions, and prints no periodicity because none was set.
    for (std::size_t e = std::size_t(cnt.ntors); e < std::size_t(cnt.ntors + cnt.noop); ++e)
      io::write_line(iout, fmt::ff("(1X,I4,2X,3I4,F12.6)",
                                   {tors.IT[e], tors.JT[e], tors.KT[e], tors.LT[e], tors.vtors[e]}));
  }
}

}  // namespace xal
