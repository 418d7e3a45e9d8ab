// Primitive internal coordinates from the connectivity.
#include <algorithm>
#include <string>

#include "framework/fortfmt.h"
#include "framework/textutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {


// The lines of one run of primitives: " <title>" and a (5X,I4,2X,4I5) line
// each (a bend with its apex in the middle), at print level 5; the count at 4.
void report(const primint& prim, int first, int last, int iprnt, std::string_view title,
            std::string_view kind) {
  if (iprnt >= 5 && last >= first) {
    std::string t(title);
    // Bounded by prim.np so that only stored primitives are read, even if last lies beyond them.
    for (int p = first; p <= std::min(last, prim.np); ++p) {
      const int type = prim.type(p);
      if (type == kBend)
        t += "\n" + fmt::ff("(5X,I4,2X,4I5)", {p, prim.atom(p, 1), prim.atom(p, 3), prim.atom(p, 2)});
      else if (type == kStretch)
        t += "\n" + fmt::ff("(5X,I4,2X,4I5)", {p, prim.atom(p, 1), prim.atom(p, 2)});
      else
        t += "\n" + fmt::ff("(5X,I4,2X,4I5)",
                            {p, prim.atom(p, 1), prim.atom(p, 2), prim.atom(p, 3), prim.atom(p, 4)});
    }
    intc::out(t);
  }
  // An empty run has last = first - 1 and so prints a count of 0.
  if (iprnt >= 4) intc::out(" There are " + fmt::I(last - first + 1, 6) + std::string(kind));
}

}  // namespace

// ic(N, N) by columns, an entry non-zero for a bond.
void PrimTOPO(int N, int nmol, std::span<const int> imol, int notors, std::string_view pgrp,
              int nq, std::span<const int> ic, int iprnt, primint& prim, int& nfull) {
  // Only the atom lists are wiped; types and weights may stay, since np = 0 hides them and
  // primint::add overwrites both.
  std::fill(prim.klist.begin(), prim.klist.end(), 0);
  prim.np = 0;
  nfull = 0;
  if (iprnt >= 4) intc::out(" Generating Primitive Internal Coordinates");
  // Atoms count from 1: with N = 4, b(2, 3) reads ic[9]. The loops below ask for pairs in both
  // orders, so ic has to be symmetric.
  auto b = [&](int i, int j) { return ic[std::size_t(i - 1) + std::size_t(N) * std::size_t(j - 1)] != 0; };
  intc::Appender add{prim};

  // Out-of-plane bends only for a planar AX3 molecule of four atoms.
  const std::string pg = rtrim(pgrp);
  // The test on nq belongs to cs alone, as && binds tighter than ||; the four-atom condition
  // covers all three groups.
  bool oop = N == 4 && ((pg == "cs" && nq == 4) || pg == "c2v" || pg == "d3h");
  if (oop) {
    int n1 = 0, n3 = 0;
    for (int i = 1; i <= 4; ++i) {
      int c = 0;
      for (int j = 1; j <= 4; ++j) c += b(i, j);
      n1 += c == 1;
      n3 += c == 3;
    }
    // The group alone does not prove the shape. A planar cis chain X-A-A-X is also c2v, but its
    // atoms have 1, 2, 2 and 1 bonds, so it is turned down here; AX3 needs three ends and one
    // centre.
    oop = n1 == 3 && n3 == 1;
  }

  for (int m = 1; m <= nmol; ++m) {
    // Molecule m owns atoms t + 1 to T, so imol needs nmol + 1 entries: with 0, 3, 6 the second
    // molecule has atoms 4 to 6. Bonds between molecules are never looked at.
    const int t = imol[std::size_t(m - 1)], T = imol[std::size_t(m)];
    int first = add.count() + 1;
    for (int i = t + 2; i <= T; ++i)
      for (int j = t + 1; j < i; ++j)
        if (b(i, j)) add(kStretch, i, j);
    report(prim, first, add.count(), iprnt, " Primitive Stretches:", " Stretches");

    first = add.count() + 1;
    for (int k = t + 3; k <= T; ++k)
      for (int j = t + 2; j < k; ++j)
        for (int i = t + 1; i < j; ++i) {
          // Two bonds that share an atom make a bend, stored with the shared atom last. For water
          // with oxygen as atom 1 only bb and c hold, giving 2, 3, 1; a three-membered ring gives
          // all three bends.
          const bool a = b(k, j), bb = b(j, i), c = b(i, k);
          if (a && bb) add(kBend, k, i, j);
          if (bb && c) add(kBend, j, k, i);
          if (a && c) add(kBend, i, j, k);
        }
    report(prim, first, add.count(), iprnt, " Primitive Bends:", " Bends");

    if (oop) {
      first = add.count() + 1;
      for (int l = t + 4; l <= T; ++l)
        for (int k = t + 3; k < l; ++k)
          for (int j = t + 2; j < k; ++j)
            for (int i = t + 1; i < j; ++i) {
              const int q[4] = {l, k, j, i};
              for (int s = 0; s < 4; ++s) {
                const int C = q[s];
                int o[3], n = 0;
                for (int r = 0; r < 4; ++r)
                  if (r != s) o[n++] = q[r];  // descending: q runs l > k > j > i
                // Each atom is tried as the centre. The three entries rotate the outer atoms, so
                // that each in turn is the one leaving the plane.
                if (b(C, o[0]) && b(C, o[1]) && b(C, o[2])) {
                  add(kOutOfPlane, o[0], o[1], o[2], C);
                  add(kOutOfPlane, o[1], o[2], o[0], C);
                  add(kOutOfPlane, o[2], o[0], o[1], C);
                }
              }
            }
      report(prim, first, add.count(), iprnt, " Primitive Out-of-Plane Bends", " Out-of-Plane Bends");
    }

    // The switch drops the torsions of the first molecule only; later molecules still get theirs.
    if (notors == 1 && m == 1) continue;
    first = add.count() + 1;
    // Taking j > k visits each central bond once, so no torsion is repeated in reverse. Requiring
    // l != i shuts out three-membered rings, where both ends would be the same atom. An ethane
    // molecule gives 3 x 3 = 9 torsions.
    for (int j = t + 2; j <= T; ++j)
      for (int k = t + 1; k < j; ++k) {
        if (!b(j, k)) continue;
        for (int i = t + 1; i <= T; ++i) {
          if (!b(j, i) || i == k) continue;
          for (int l = t + 1; l <= T; ++l)
            if (b(k, l) && l != j && l != i) add(kTorsion, i, j, k, l);
        }
      }
    report(prim, first, add.count(), iprnt, " Primitive Torsions:", " Torsions");
  }
  if (iprnt >= 3) intc::out(" There are " + fmt::I(add.count(), 6) + " Primitive Internals");
  nfull = add.nfull();
}

}  // namespace xal
