// Symmetry checks and reports of the user's constraints and fixed atoms.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/units.h"
#include "optimizer/intcoords/consrep.h"
#include "optimizer/intcoords/intcutil.h"

namespace xal {
namespace {

// Targets of symmetry partners agree when they differ by rounding only.
bool same_target(double a, double b) {
  // The relative test governs ordinary targets: 2.0 allows a difference of 2e-10. Below a
  // magnitude of 0.01 the absolute floor takes over, so 0 and 5e-13 still agree.
  return std::abs(a - b) <= std::max(1e-10 * std::max(std::abs(a), std::abs(b)), 1e-12);
}

std::string atoms_I4(std::initializer_list<int> a) {
  std::string s;
  for (int v : a) s += fmt::I(v, 4);
  return s;
}

}  // namespace

// Looks at each fixed component of each atom and asks for the same component on every image. If X
// of atom 1 is fixed and an operation carries atom 1 to atom 2, X of atom 2 must be fixed too. An
// image reached by several operations is reported once for each.
void SymFIXAT(int natoms, std::span<const int> ifix, int ntrans, std::span<const int> neq) {
  if (ntrans == 1) return;
  bool bad = false;
  static constexpr char kXYZ[3] = {'X', 'Y', 'Z'};
  for (int a = 1; a <= natoms; ++a)
    for (int c = 0; c < 3; ++c) {
      if (ifix[std::size_t(3 * (a - 1) + c)] != 1) continue;
      for (int k = 2; k <= ntrans; ++k) {
        // neq is stored by columns, one per operation: with three atoms, the image of atom 1 under
        // operation 2 is element 3. Operation 1 is the identity and needs no test.
        const int b = neq[std::size_t(k - 1) * natoms + std::size_t(a - 1)];
        if (b == a || ifix[std::size_t(3 * (b - 1) + c)] == 1) continue;
        intc::out(" To Preserve Symmetry  Atom " + fmt::I(b, 3) + "  " + kXYZ[c] +
                  " Coordinate Should be Fixed");
        bad = true;
      }
    }
  // The stop waits until the loops are done, so the user gets the complete list of components to
  // add in one run.
  if (bad)
    intc::stop9("\n  ***ERROR*** Fixing Only the Requested Atomic Coordinates will Break Symmetry");
}

// Carries the atoms of each constraint through every operation. An image that is the same
// coordinate again needs nothing; any other image must be found among the constraints with an
// agreeing target. Inverse distances, linear bends and composites have no branch below and pass
// without a test.
void SymCONS(int natoms, const conrec& con, int ntrans, std::span<const int> neq) {
  const int ncon = con.ncon();
  if (ntrans == 1 || ncon <= 0) return;
  auto image = [&](int a, int k) {
    // neq has rows for real atoms only, so a dummy atom must not be looked up in it.
    return a > natoms ? a : neq[std::size_t(k - 1) * natoms + std::size_t(a - 1)];
  };
  auto target = [&](int t) { return con.rcon[std::size_t(t - 1)]; };
  // A constraint of the type on the atoms that matches(atoms of t) names,
  // with a target that agrees with r (in magnitude when mag).
  auto partner = [&](int type, double r, bool mag, const auto& matches) {
    // Searches the whole list, not only later entries, so the order in which the user gave the
    // partners does not matter.
    for (int t = 1; t <= ncon; ++t) {
      if (con.type(t) != type || !matches(t)) continue;
      if (mag ? same_target(std::abs(target(t)), std::abs(r)) : same_target(target(t), r))
        return true;
    }
    return false;
  };
  bool bad = false;
  for (int t = 1; t <= ncon; ++t) {
    const int type = con.type(t);
    const int I = con.atom(t, 1), J = con.atom(t, 2), K = con.atom(t, 3), L = con.atom(t, 4);
    const double r = target(t);
    const bool dummy = I > natoms || J > natoms || K > natoms || L > natoms;
    // A dummy atom maps to itself here, which need not hold for a coordinate whose sign or side
    // depends on it, so these two types are left to the user with a warning.
    if ((type == kOutOfPlane || type == kTorsion) && dummy) {
      intc::out(std::string(type == kOutOfPlane ? "**WARNING** OOP bend Constraint "
                                                : "**WARNING** Dihedral Constraint ") +
                atoms_I4({I, J, K, L}) + " Involves Dummy Atoms\n"
                "  Check Carefully for Symmetry-Related Constraints");
      continue;
    }
    for (int k = 2; k <= ntrans; ++k) {
      // Only the first two atoms are mapped here. The third and fourth are mapped inside the
      // branches whose types have them, because an unused slot can hold 0, which would index
      // before the start of the operation's column.
      const int i = image(I, k), j = image(J, k);
      if (type == kStretch) {
        // The operation leaves the distance in place or merely swaps its ends, as when 1-2 becomes
        // 2-1; the constraint is then its own partner.
        if ((i == I && j == J) || (i == J && j == I)) continue;
        if (partner(kStretch, r, false, [&](int u) {
              const int a = con.atom(u, 1), b = con.atom(u, 2);
              return (a == i && b == j) || (a == j && b == i);
            }))
          continue;
        intc::out(" Distances " + atoms_I4({i, j}) + "        " + " and " + atoms_I4({I, J}) +
                  "        " + " Should be Identical");
        bad = true;
      } else if (type == kBend) {
        const int kk = image(K, k);
        // The angle maps onto itself only if the apex stays put; its ends may trade places.
        if (j == J && ((i == I && kk == K) || (i == K && kk == I))) continue;
        if (partner(kBend, r, false, [&](int u) {
              const int a = con.atom(u, 1), b = con.atom(u, 2), c = con.atom(u, 3);
              return b == j && ((a == i && c == kk) || (a == kk && c == i));
            }))
          continue;
        intc::out(" Angles    " + atoms_I4({i, j, kk}) + "    " + " and " + atoms_I4({I, J, K}) +
                  "    " + " Should be Identical");
        bad = true;
      } else if (type == kOutOfPlane) {
        const int kk = image(K, k), l = image(L, k);
        // The first and last atoms have separate roles and must stay; the two base atoms between
        // them may be exchanged.
        if (i == I && l == L && ((j == J && kk == K) || (j == K && kk == J))) continue;
        // Targets are compared in magnitude because a reflection, or an exchange of the base
        // atoms, reverses the sign: 0.3 and -0.3 count as partners.
        if (partner(kOutOfPlane, r, true, [&](int u) {
              const int a = con.atom(u, 1), b = con.atom(u, 2), c = con.atom(u, 3),
                        d = con.atom(u, 4);
              return a == i && d == l && ((b == j && c == kk) || (b == kk && c == j));
            }))
          continue;
        intc::out(" OOP bends " + atoms_I4({i, j, kk, l}) + " and " + atoms_I4({I, J, K, L}) +
                  " Should be Identical");
        bad = true;
      } else if (type == kTorsion) {
        const int kk = image(K, k), l = image(L, k);
        if ((i == I && j == J && kk == K && l == L) || (i == L && j == K && kk == J && l == I))
          continue;
        // A reflection turns a dihedral of 60 degrees into -60, hence magnitudes again. The atoms
        // may match forwards or fully reversed, but not with only one end exchanged.
        if (partner(kTorsion, r, true, [&](int u) {
              const int a = con.atom(u, 1), b = con.atom(u, 2), c = con.atom(u, 3),
                        d = con.atom(u, 4);
              return (a == i && b == j && c == kk && d == l) ||
                     (a == l && b == kk && c == j && d == i);
            }))
          continue;
        intc::out(" Dihedrals " + atoms_I4({i, j, kk, l}) + " and " + atoms_I4({I, J, K, L}) +
                  " Should be Identical");
        bad = true;
      }
    }
  }
  if (bad) intc::stop9("\n  ***ERROR*** Imposed Constraints Insufficient to Preserve Symmetry");
}

// Builds the table as one string and writes it in a single call. Atoms without a fixed component
// get no row; if there are none at all, the heading is still written.
void PrFIXAT(int iunit, int natoms, std::span<const int> ifix) {
  std::string t = "            Atoms with \"Fixed\" Coordinates\n"
                  "                Atom    Coordinates";
  static constexpr char kXYZ[3] = {'X', 'Y', 'Z'};
  for (int a = 1; a <= natoms; ++a) {
    char ch[3];
    bool mark = false;
    for (int c = 0; c < 3; ++c) {
      const bool f = ifix[std::size_t(3 * (a - 1) + c)] == 1;
      // A free component leaves a blank instead of closing up, so X, Y and Z keep their columns:
      // an atom fixed in X and Z shows a gap where Y would stand.
      ch[c] = f ? kXYZ[c] : ' ';
      mark = mark || f;
    }
    if (!mark) continue;
    t += "\n                " + fmt::I(a, 3) + "      ";
    for (char c : ch) t += std::string("  ") + c;
  }
  io::write_lines(iunit, t);
}

void PrCONS(int iunit, int nat, const double* xc, const conrec& con) {
  // Lengths in bohr are divided by physconst[1] to give angstrom, so it holds bohr per angstrom;
  // physconst[0] serves as pi.
  const double bohr = physconst[1], todeg = 180.0 / physconst[0];
  std::string t = "              Constraints and their Current Values\n" + std::string(37, ' ') +
                  "   Value     Constraint";
  // The line of a constraint or component of type code on atoms a with its
  // present value and `shown` (the target in angstrom or degrees, or a
  // component's weight); val gets the value in angstrom or degrees.
  auto line = [&](int type, const int* a, double shown, double& val) -> std::string {
    double v = 0.0;
    switch (type) {
      case kStretch:
        bondlen(nat, a[0], a[1], xc, v, false, nullptr);
        val = v / bohr;
        return "   Distance:     " + atoms_I4({a[0], a[1]}) + std::string(12, ' ') +
               fmt::F(val, 9, 6) + "    " + fmt::F(shown, 9, 6);
      case kInvDist:
        bondlen(nat, a[0], a[1], xc, v, false, nullptr);
        // The distance is not converted first, so the result stays in 1/bohr: 2 bohr gives 0.5.
        val = 1.0 / v;
        return "   Inverse Dist: " + atoms_I4({a[0], a[1]}) + std::string(12, ' ') +
               fmt::F(val, 9, 6) + "    " + fmt::F(shown, 9, 6);
      case kBend:
        bangle(nat, a[0], a[1], a[2], xc, v, false, nullptr);
        val = v * todeg;
        return "   Angle:        " + atoms_I4({a[0], a[1], a[2]}) + std::string(8, ' ') +
               fmt::F(val, 9, 3) + "    " + fmt::F(shown, 9, 3);
      default:
        break;
    }
    std::string label;
    if (type == kOutOfPlane) {
      oopangle(nat, a[0], a[1], a[2], a[3], xc, v);
      label = "   Out-of-Plane: ";
    } else if (type == kTorsion) {
      dihedr(nat, a[0], a[1], a[2], a[3], xc, v, false, nullptr);
      label = "   Dihedral:     ";
    } else if (type == kLinBendC) {
      v = LinCVAL(a[0], a[1], a[2], a[3], xc);
      label = "   Linear Plane: ";
    } else {
      v = LinPVAL(a[0], a[1], a[2], a[3], xc);
      label = "   Linear Perp.: ";
    }
    // Shared by the four-atom types, whose values arrive in radians from each of the branches
    // above.
    val = v * todeg;
    return label + atoms_I4({a[0], a[1], a[2], a[3]}) + "    " + fmt::F(val, 9, 3) + "    " +
           fmt::F(shown, 9, 3);
  };
  // icmp counts the composites met so far and k0 is the first component of the current one. Both
  // move only when a composite is printed, so constraints must be taken in stored order.
  std::size_t icmp = 0, k0 = 0;
  for (int c = 1; c <= con.ncon(); ++c) {
    const int type = con.type(c);
    const int a[4] = {con.atom(c, 1), con.atom(c, 2), con.atom(c, 3), con.atom(c, 4)};
    double val = 0.0;
    // Relies on the simple types having consecutive codes from kStretch to kInvDist; any other
    // code is treated as a composite and uses up an entry of ncomp.
    if (type >= kStretch && type <= kInvDist) {
      const double r = con.rcon[std::size_t(c - 1)];
      // Targets are stored in bohr, radians or 1/bohr and converted to match the present value: a
      // bend target of 1.5708 is shown as 90.000.
      t += "\n" + line(type, a, type == kStretch ? r / bohr : type == kInvDist ? r : r * todeg, val);
      continue;
    }
    t += "\n  Composite Constraint" + std::string(31, ' ') + "weight";
    const std::size_t nc = std::size_t(con.ncomp[icmp++]);
    double total = 0.0;
    for (std::size_t k = k0; k < k0 + nc; ++k) {
      const int* ic = con.icomp.data() + 5 * k;
      // A skipped component still counts in nc, so k0 stays in step for the next composite.
      if (ic[0] < kStretch || ic[0] > kTorsion) continue;
      const double w = con.wcomp[k];
      t += "\n" + line(ic[0], ic + 1, w, val);
      // Uses the converted values, with weights as given and not normalised: distances of 1.5 and
      // 1.2 angstrom with weights 1 and -1 total 0.3.
      total += w * val;
    }
    k0 += nc;
    t += "\n   Total Constraint Value:        " + fmt::F(total, 12, 6) +
         "\n  End of Composite Constraint";
  }
  io::write_lines(iunit, t);
}

}  // namespace xal
