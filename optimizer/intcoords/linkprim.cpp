// Primitives that tie molecules together: inverse distances between the
// molecules of a cluster, and the links of an adsorbate to a surface.
#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {

// Bohr per angstrom of the surface links (as the adsorbate search has it).
constexpr double kSurfBohr = 1.8897268777743552;

// Element (i, j) of ic(N, N), by columns.
int& at(std::span<int> ic, int N, int i, int j) {
  return ic[std::size_t(i - 1) + std::size_t(N) * std::size_t(j - 1)];
}

void cutoff_lines(std::string_view head, double cut) {
  intc::out(std::string(head) + "\n Cutoff for bonding is " + fmt::F(cut, 10, 6) + " Angstroms");
}

}  // namespace

// ic(N, N) by columns.
void dtopology(int N, int nmol, std::span<const int> imol, const double* xc, int nmin,
               double& cut, int iprnt, std::span<int> ic, primint& prim, int& nfull) {
  // Repeats the whole contact search with a growing cutoff until the list, entries from before the
  // call included, holds nmin.
  nfull = 0;
  const double cut0 = cut;
  const int np0 = prim.np;
  auto c = [&](int i, int j) -> int& { return at(ic, N, i, j); };
  for (;;) {
    // The bonds in ic are wiped here, so steps that need them must run first. The pairs listed
    // below are then contacts between different molecules and nothing else.
    std::fill(ic.begin(), ic.end(), 0);
    if (iprnt >= 2) cutoff_lines(" Generating Primitive Inverse-Stretch Coordinates", cut);
    // cut is in angstrom and the coordinates in bohr; comparing squares spares a root for each
    // pair.
    const double d = cut * physconst[1], dd = d * d;
    for (int m2 = 2; m2 <= nmol; ++m2)
      for (int m1 = 1; m1 < m2; ++m1)
        for (int i = imol[std::size_t(m2 - 1)] + 1; i <= imol[std::size_t(m2)]; ++i)
          for (int j = imol[std::size_t(m1 - 1)] + 1; j <= imol[std::size_t(m1)]; ++j)
            if (intc::dist2(xc, i, j) < dd) c(i, j) = c(j, i) = 1;
    intc::Appender add{prim};
    for (int i = 2; i <= N; ++i)
      for (int j = 1; j < i; ++j)
        if (c(i, j) == 1) add(kInvDist, i, j);
    // For two water molecules MakeINTC asks for 3 * 6 - 6 = 12. Two stretches and a bend in each
    // make 6, so at least 6 of the 9 atom pairs between them must be in contact.
    if (add.count() >= nmin) {
      nfull = add.nfull();
      if (nfull == 0) {
        if (iprnt >= 5) {
          std::string t = " Primitive Inverse Stretches:";
          for (int p = np0 + 1; p <= prim.np; ++p)
            t += "\n" + fmt::ff("(5X,4I5)", {prim.atom(p, 1), prim.atom(p, 2)});
          intc::out(t);
        }
        if (iprnt >= 3) intc::out(" There are " + fmt::I(prim.np - np0, 6) + " Inverse Stretches");
      }
      // The raised cutoff serves this call only; the caller gets its own value back, also when the
      // list was too short.
      cut = cut0;
      return;
    }
    cut += 1.0;
    // Without taking np back, the next and wider pass would list the same pairs a second time.
    prim.np = np0;
    if (iprnt >= 2) intc::out("**WARNING**  Insufficient Primitives - Increasing Cutoff");
    // The test follows the increase, so a cutoff of exactly 40 is still tried, while 39.5 is
    // followed by 40.5 and the stop.
    if (cut > 40.0) fatalerr(1, "dtopology", "cutoff is too large");
  }
}

void SurfLINK(int N, int nmol, std::span<const int> imol, const double* xc, double lin,
              double& cut, int iprnt, std::span<int> ic, primint& prim, int& nfull) {
  // Unlike dtopology this leaves the contents of ic in place: it must come in with the bonds of
  // both molecules, and the contacts are added to them.
  nfull = 0;
  const double cut0 = cut;
  const int np0 = prim.np;
  auto c = [&](int i, int j) -> int& { return at(ic, N, i, j); };
  auto ang = [&](int i, int j, int k) { return intc::angle(xc, i, j, k); };
  // Surface: molecule 1; adsorbate: molecule 2 (none without a second molecule).
  const int s1 = imol[0] + 1, s2 = imol[1];
  // With a single molecule a2 is below a1, the adsorbate loops are empty and the search runs on to
  // the stop below.
  const int a1 = s2 + 1, a2 = nmol >= 2 ? imol[2] : s2;

  for (;;) {
    if (iprnt >= 2) cutoff_lines(" Generating Primitives Connecting Adsorbate and Surface", cut);
    const double d = cut * kSurfBohr, dd = d * d;
    int ncont = 0;
    for (int s = s1; s <= s2; ++s)
      for (int a = a1; a <= a2; ++a)
        if (intc::dist2(xc, s, a) < dd) {
          c(s, a) = c(a, s) = 1;
          ++ncont;
        }
    // One contact is enough, and the cutoff that found it also decides which other pairs count as
    // linked.
    if (ncont > 0) break;
    cut += 1.0;
    if (iprnt >= 2) intc::out("**WARNING**  No Connectivity - Increasing Cutoff");
    if (cut > 10.0)
      intc::stop9("\n" + fmt::ff("(2X,'***ERROR*** Adsorbate More Than ',F8.4,' Angstroms ',"
                                 "' From Surface - NO BONDING!')",
                                 {10.0}));
  }

  intc::Appender add{prim};
  for (int s = s1; s <= s2; ++s)
    for (int a = a1; a <= a2; ++a) {
      if (c(s, a) != 1) continue;
      add(kStretch, s, a);
      for (int b = a1; b <= a2; ++b) {
        // A bend is stored with its apex last, so s-a-b becomes (s, b, a). Torsions t-s-a-b are
        // tried only past this test, because neither s-a-b nor t-s-a may be near a straight line.
        if (c(a, b) != 1 || ang(s, a, b) > lin) continue;
        add(kBend, s, b, a);
        for (int t = s1; t <= s2; ++t)
          if (c(s, t) == 1 && ang(t, s, a) <= lin) add(kTorsion, t, s, a, b);
      }
    }
  const int phase2 = prim.np;
  // These bends have a surface atom as apex and those above an adsorbate atom, so the two loops
  // cannot produce the same bend.
  for (int a = a1; a <= a2; ++a)
    for (int s = s1; s <= s2; ++s) {
      if (c(a, s) != 1) continue;
      for (int t = s1; t <= s2; ++t) {
        if (c(s, t) != 1 || ang(a, s, t) > lin) continue;
        bool seen = false;
        for (int p = phase2 + 1; p <= prim.np && !seen; ++p)
          seen = prim.atom(p, 1) == a && prim.atom(p, 2) == t && prim.atom(p, 3) == s;
        if (!seen) add(kBend, a, t, s);
      }
    }
  nfull = add.nfull();

  if (iprnt >= 5) {
    std::string t = " Additional Linking Primitives are:";
    for (int p = np0 + 1; p <= prim.np; ++p) {
      // Bends are printed with the apex in the middle, although the list holds it third.
      const int k = prim.type(p);
      if (k == kStretch)
        t += "\n" + fmt::ff("(1X,' Stretch:',5X,2I5)", {prim.atom(p, 1), prim.atom(p, 2)});
      else if (k == kBend)
        t += "\n" + fmt::ff("(1X,' Bend:   ',5X,3I5)", {prim.atom(p, 1), prim.atom(p, 3), prim.atom(p, 2)});
      else
        t += "\n" + fmt::ff("(1X,' Torsion:',5X,4I5)",
                            {prim.atom(p, 1), prim.atom(p, 2), prim.atom(p, 3), prim.atom(p, 4)});
    }
    intc::out(t);
  }
  if (iprnt >= 3)
    intc::out(" Added " + fmt::I(add.count() - np0, 4) + " Linking Primitives\n There are now " +
              fmt::I(add.count(), 5) + " Primitives");
  cut = cut0;
}

}  // namespace xal
