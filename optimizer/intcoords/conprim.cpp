// Constraints on the primitive set: fixed atoms as constraints, and the
// primitive of every constraint.
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

// Ties constraints to primitive internal coordinates. FixATCON starts from the primitives: one
// whose atoms are all fixed becomes a constraint at its present value. ConPRIM starts from the
// constraints: it looks up the primitive of each through find_prim, appends it when absent, and
// leaves the positions in con.iprim and con.iprimc. It sizes those arrays from the constraints
// present on entry, so FixATCON's additions have to be made first. Primitives keep a bend's apex
// or a linear bend's centre third, constraints keep it second, and both routines convert between
// the two orders.
void FixATCON(int N, const double* xc, int& nfix, std::span<const int> ifix,
              const primint& prim, int iprnt, conrec& con) {
  nfix = 0;
  if (N < 1) return;
  // Only the x entry of an atom is read, here and in fixed(), so with flags of 0 and 1 the sum is
  // the number of atoms fixed in x.
  for (int a = 1; a <= N; ++a) nfix += ifix[std::size_t(3 * (a - 1))];
  if (nfix == 0) return;
  if (iprnt >= 3) intc::out(" There are " + fmt::I(nfix, 4) + " Fixed Atoms");
  auto fixed = [&](int a) { return ifix[std::size_t(3 * (a - 1))] == 1; };
  const int nc0 = con.ncon();
  for (int p = 1; p <= prim.np; ++p) {
    const int t = prim.type(p);
    const int n = prim_atoms(t);
    if (n == 0) continue;
    bool all = true;
    for (int k = 1; k <= n; ++k) all = all && fixed(prim.atom(p, k));
    if (!all) continue;
    const int a = prim.atom(p, 1), b = prim.atom(p, 2), c = prim.atom(p, 3), d = prim.atom(p, 4);
    double v = 0.0;
    switch (t) {
      case kStretch:
        con.add(t, a, b, 0, 0, intc::dist(xc, a, b));
        break;
      case kInvDist:
        con.add(t, a, b, 0, 0, 1.0 / intc::dist(xc, a, b));
        break;
      case kBend:
        // Stored as end, end, apex but passed on as end, apex, end: primitive (1, 3, 2) gives the
        // constraint 1-2-3 with atom 2 at the apex.
        con.add(t, a, c, b, 0, intc::angle(xc, a, c, b));
        break;
      case kOutOfPlane:
        oopangle(N, a, b, c, d, xc, v);
        con.add(t, a, b, c, d, v);
        break;
      case kTorsion:
        dihedr(N, a, b, c, d, xc, v, false, nullptr);
        con.add(t, a, b, c, d, v);
        break;
      case kLinBendC:
        con.add(t, a, c, b, d, LinCVAL(a, c, b, d, xc));
        break;
      case kLinBendP:
        con.add(t, a, c, b, d, LinPVAL(a, c, b, d, xc));
        break;
    }
  }
  if (iprnt >= 3) intc::out(" Added " + fmt::I(con.ncon() - nc0, 4) + " Fixed Atom Constraints");
}

namespace {

bool pair_is(int p, int q, int a, int b) { return (p == a && q == b) || (p == b && q == a); }

// Position among primitives 1..np0 of the primitive a constraint (or a
// component) of type t on atoms c[0..3] in constraint order names; 0 when
// none. flip: an out-of-plane bend found with its base atoms exchanged
// (only when swapped_oop is allowed).
int find_prim(const primint& prim, int np0, int t, const int* c, bool swapped_oop, bool& flip) {
  flip = false;
  for (int p = 1; p <= np0; ++p) {
    if (prim.type(p) != t) continue;
    const int a = prim.atom(p, 1), b = prim.atom(p, 2), e = prim.atom(p, 3), d = prim.atom(p, 4);
    switch (t) {
      case kStretch:
      case kInvDist:
        if (pair_is(a, b, c[0], c[1])) return p;
        break;
      case kBend:
        // The apex must agree while the ends may be exchanged: constraint 1-2-3 finds (1, 3, 2) as
        // well as (3, 1, 2).
        if (e == c[1] && pair_is(a, b, c[0], c[2])) return p;
        break;
      case kOutOfPlane:
        if (a == c[0] && d == c[3] && b == c[1] && e == c[2]) return p;
        if (swapped_oop && a == c[0] && d == c[3] && b == c[2] && e == c[1]) {
          flip = true;
          return p;
        }
        break;
      case kTorsion:
        // A dihedral has the same value and sign read from either end, so 1-2-3-4 also matches
        // 4-3-2-1 and needs no flip.
        if ((a == c[0] && b == c[1] && e == c[2] && d == c[3]) ||
            (a == c[3] && b == c[2] && e == c[1] && d == c[0]))
          return p;
        break;
      case kLinBendC:
      case kLinBendP:
        // Linear bends match in one direction only: 1-2-3-4 finds (1, 3, 2, 4) but not (3, 1, 2,
        // 4).
        if (a == c[0] && b == c[2] && e == c[1] && d == c[3]) return p;
        break;
    }
  }
  return 0;
}

std::string atoms4(const int* c, int n) {
  std::string t;
  for (int k = 0; k < n; ++k) t += fmt::I(c[k], 4);
  return t;
}

}  // namespace

void ConPRIM(conrec& con, int iprnt, primint& prim, int& nfull) {
  nfull = 0;
  // Searches stop at the count on entry, so primitives appended by the loop below are not looked
  // at.
  const int np0 = prim.np;
  con.iprim.assign(std::size_t(con.ncon()), 0);
  con.iprimc.assign(std::size_t(con.ncprim()), 0);
  intc::Appender add{prim};
  for (int i = 1; i <= con.ncon(); ++i) {
    const int t = con.type(i);
    const int* c = &con.ic[std::size_t(4 * (i - 1))];
    if (t == kComposite) {
      // Zero sends ConVECS to the weighted components instead of a single primitive.
      con.iprim[std::size_t(i - 1)] = 0;
      static const char* const kWhat[] = {"", " Composite Constraint - Stretch: ",
                                          " Composite Constraint - Bend: ",
                                          " Composite Constraint - Out-of-Plane Bend: ",
                                          " Composite Constraint - Torsion: "};
      // Runs over the components of all composites, so the first composite constraint met already
      // fills iprimc.
      for (int j = 1; j <= con.ncprim(); ++j) {
        const int* q = &con.icomp[std::size_t(5 * (j - 1))];
        if (q[0] < 1 || q[0] > 4) continue;
        bool flip = false;
        const int p = find_prim(prim, np0, q[0], q + 1, false, flip);
        if (p > 0) {
          con.iprimc[std::size_t(j - 1)] = p;
          continue;
        }
        intc::out(kWhat[q[0]] + atoms4(q + 1, prim_atoms(q[0])));
        fatalerr(51, "OPTIMIZE module", "Could not find coordinate in primitive list");
      }
      continue;
    }
    if (prim_atoms(t) == 0) continue;
    bool flip = false;
    int p = find_prim(prim, np0, t, c, true, flip);
    // Exchanging the base atoms reverses the sign of the angle, so the target follows the
    // primitive's order; the atoms in ic stay as given.
    if (flip) con.rcon[std::size_t(i - 1)] = -con.rcon[std::size_t(i - 1)];
    if (p == 0) {
      // Appended in primitive order (a bend's apex and a linear bend's centre third).
      if (t == kBend || t == kLinBendC || t == kLinBendP)
        add(t, c[0], c[2], c[1], c[3]);
      else
        add(t, c[0], c[1], c[2], c[3]);
      p = add.count();
      if (iprnt >= 3) {
        static const char* const kHead[] = {"",
                                            " Adding Distance ",
                                            " Adding Bend     ",
                                            " Adding OOP Bend ",
                                            " Adding Torsion  ",
                                            " Adding LINC Bend",
                                            " Adding LINP Bend",
                                            " Adding Inv.Dist. "};
        // Indexed by type code, these pads align the closing text: two atoms take 8 + 9
        // characters, three 12 + 5, four 16 + 1, 17 each time.
        static const int kPad[] = {0, 9, 5, 1, 1, 1, 1, 9};
        intc::out(kHead[t] + atoms4(c, prim_atoms(t)) + std::string(std::size_t(kPad[t]), ' ') +
                  " to Primitive Set in order to Constrain it");
      }
    }
    con.iprim[std::size_t(i - 1)] = p;
  }
  nfull = add.nfull();
  if (iprnt >= 3 && add.count() > np0)
    intc::out(" There are now " + fmt::I(add.count(), 6) + " Primitive Internals");
}

}  // namespace xal
