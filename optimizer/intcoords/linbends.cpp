// Near-linear bends: replaced by pairs of linear bends with bridging
// torsions, or dropped.
#include <algorithm>
#include <string>

#include "framework/fortfmt.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {
namespace {

// Goes through the primitive list one molecule block at a time and takes out the bends wider than
// lin. Such a bend and the torsions through it are marked by type 0, while the linear bends and
// bridging torsions that take their place gather in two Quads work lists over the caller's arrays.
// Once the marks of a block are complete and the result is known to fit, the list is closed up in
// place and the new entries go to its end. The start of the next block is then shifted by what was
// dropped before it.
std::string atoms5(std::initializer_list<int> a) {
  std::string t;
  for (int v : a) t += fmt::I(v, 5);
  return t;
}

// A work list of 4-atom entries with a capacity, counting what does not fit.
struct Quads {
  std::span<int> s;
  // n + over is the full demand, so an entry that was asked for shows even when it was not stored.
  int n = 0, over = 0;
  int cap() const { return int(s.size() / 4); }
  int at(int e, int k) const { return s[std::size_t(4 * e + k)]; }
  void add(int a, int b, int c, int d) {
    if (n >= cap()) {
      ++over;
      return;
    }
    int* q = &s[std::size_t(4 * n++)];
    q[0] = a, q[1] = b, q[2] = c, q[3] = d;
  }
};

}  // namespace

// Bonds are looked up from one side only, as bond(end, x), so ic must be filled in both halves.
void LinBENDS(int N, int nmol, std::span<const int> imol, const double* xc, double lin, int ctype,
              std::span<const int> ic, int iprnt, std::span<int> colin, std::span<int> addtor,
              primint& prim, int& ierr, int& nfull) {
  nfull = 0;
  if (nmol >= 1) ierr = -1;
  auto bond = [&](int i, int j) {
    return ic[std::size_t(i - 1) + std::size_t(N) * std::size_t(j - 1)] == 1;
  };
  auto ang = [&](int i, int j, int k) { return intc::angle(xc, i, j, k); };
  auto kt = [&](int p) -> int& { return prim.ktyp[std::size_t(p - 1)]; };
  auto kl = [&](int p, int k) -> int& { return prim.klist[std::size_t(4 * (p - 1) + k - 1)]; };

  int start = 0;
  for (int m = 1; m <= nmol; ++m) {
    const int f = imol[std::size_t(m - 1)] + 1, T = imol[std::size_t(m)];

    // The block: stretches S, bends S+1..LB, then anything up to the next stretch.
    int S = start, nb = 0, nother = 0, end = prim.np;
    // For the types 1 1 2 4 1 2 this gives S = 2, nb = 1 and end = 4: a stretch that follows a
    // bend opens the next block.
    for (int p = start + 1; p <= prim.np; ++p) {
      const int t = kt(p);
      if (t == kStretch) {
        if (nb > 0) {
          end = p - 1;
          break;
        }
        S = p;
      } else if (t == kBend) {
        ++nb;
      } else if (t != kTorsion) {
        ++nother;
      }
    }
    const int LB = S + nb;
    if (nb == 0) {
      start = end;
      continue;
    }

    Quads col{colin}, tor{addtor};
    int nelim = 0;
    for (int b = S + 1; b <= LB; ++b) {
      const int a = kl(b, 1), e = kl(b, 2), c = kl(b, 3);
      if (ang(a, c, e) <= lin) continue;
      kt(b) = 0;
      ++nelim;
      if (iprnt >= 3) intc::out(" Eliminating near-linear Angle " + atoms5({a, c, e}));
      // Torsions through the angle.
      auto is_ae = [&](int p, int q) { return (p == a && q == e) || (p == e && q == a); };
      // A dihedral is undefined when three successive atoms lie on a line. For the bend 1-2-3
      // about atom 2, torsion 1-2-3-4 matches on its second atom and 4-3-2-1 on its third.
      for (int q = LB + nother + 1; q <= prim.np; ++q)
        if ((kl(q, 2) == c && is_ae(kl(q, 1), kl(q, 3))) ||
            (kl(q, 3) == c && is_ae(kl(q, 2), kl(q, 4))))
          kt(q) = 0;
      if (ctype == 1 && m == 1) continue;

      // Reference atoms bonded to an end of the angle.
      const int first = col.n + col.over;
      for (int x = f; x <= T; ++x) {
        if (x == c) continue;
        if (bond(a, x)) {
          // A reference on the line itself would leave the plane of the linear bend undefined.
          // Entries are end, end, centre, reference, with the end bonded to the reference in
          // second place; the torsion step below relies on that order.
          if (ang(x, a, c) <= lin) {
            col.add(e, a, c, x);
            if (iprnt >= 3) intc::out(" Adding colinear bends " + atoms5({e, c, a, x}));
          }
        } else if (bond(e, x)) {
          if (ang(c, e, x) <= lin) {
            col.add(a, e, c, x);
            if (iprnt >= 3) intc::out(" Adding colinear bends " + atoms5({a, c, e, x}));
          }
        }
      }
      // Else one bond further out, from an end with more than one bond.
      bool second = false;
      if (col.n + col.over == first) {
        int na = 0, ne = 0;
        for (int x = f; x <= T; ++x) na += bond(a, x), ne += bond(e, x);
        if (!(na == 1 && ne == 1)) {
          int A = a, E = e;
          if (na > 1) std::swap(A, E);
          for (int y = f; y <= T; ++y) {
            // y is in line with E, or the search above would have taken it as reference. The entry
            // is centred on E, between A and y, and z supplies the plane.
            if (y == c || !bond(E, y)) continue;
            for (int z = f; z <= T; ++z)
              if (z != E && bond(y, z) && ang(z, y, E) <= lin) {
                col.add(A, y, E, z);
                second = true;
                if (iprnt >= 3) intc::out(" Adding colinear bends " + atoms5({A, E, y, z}));
              }
          }
        }
      }
      if (col.n + col.over == first) {
        intc::out("**WARNING** Angle " + atoms5({a, c, e}) +
                  "   is near-linear\n  No atom available to define colinear bend - Eliminated");
        continue;
      }
      // Torsions bridging the linear unit (not for a definition one bond out).
      if (second) continue;
      for (int d = first; d < col.n; ++d) {
        const int p1 = col.at(d, 0), p2 = col.at(d, 1), p3 = col.at(d, 2), p4 = col.at(d, 3);
        auto add_tor = [&](int i, int j, int k, int l) {
          // With 1-2-3-4 on a line, 5 bonded to 1 and 8 to 4, the bend at 2 gives torsion 5-1-4-8
          // and the bend at 3 gives 8-4-1-5, the same one reversed, which is not stored again.
          for (int r = 0; r < tor.n; ++r)
            if (tor.at(r, 0) == l && tor.at(r, 1) == k && tor.at(r, 2) == j && tor.at(r, 3) == i)
              return;
          tor.add(i, j, k, l);
          if (iprnt >= 5) intc::out(" Adding torsion " + atoms5({i, j, k, l}));
        };
        for (int y = f; y <= T; ++y) {
          if (!bond(p1, y) || y == p3) continue;
          // When y continues the line, p4-p2-p1-y would have three atoms in a row, so the torsion
          // steps over p1 to y and its neighbour z.
          if (ang(p3, p1, y) > lin) {
            for (int z = f; z <= T; ++z)
              if (bond(y, z) && z != p1 && ang(p1, y, z) <= lin) add_tor(p4, p2, y, z);
          } else {
            add_tor(p4, p2, p1, y);
          }
        }
      }
    }
    if (nelim == 0) {
      start = end;
      continue;
    }

    // Rebuild: surviving bends, the rest without the dropped entries, then
    // the new torsions and the linear-bend pairs. Checked before any move.
    int dropped = 0;
    for (int p = S + 1; p <= prim.np; ++p) dropped += kt(p) == 0;
    // With 98 entries, 3 dropped, 3 new torsions and 3 linear-bend pairs, 98 - 3 + 3 + 6 = 104
    // places are needed. If that is too many, ierr stays -1 and the type 0 marks remain in prim.
    const int total = prim.np - dropped + tor.n + tor.over + 2 * (col.n + col.over);
    if (total > prim.maxprim() || tor.over > 0 || col.over > 0) {
      nfull = std::max(total, prim.maxprim() + 1);
      return;
    }
    auto move = [&](int from, int to) {
      const std::size_t a = std::size_t(from - 1), b = std::size_t(to - 1);
      prim.ktyp[b] = prim.ktyp[a];
      for (int k = 0; k < 4; ++k) prim.klist[4 * b + std::size_t(k)] = prim.klist[4 * a + std::size_t(k)];
      prim.wt[b] = prim.wt[a];
      prim.ref[b] = prim.ref[a];
    };
    // w never passes the entry being read, so closing up in place overwrites nothing that is still
    // needed.
    int w = S, before_end = 0;
    for (int b = S + 1; b <= LB; ++b)
      if (kt(b) != 0) move(b, ++w);
      else ++before_end;
    for (int q = LB + 1; q <= prim.np; ++q) {
      if (kt(q) != 0) {
        move(q, ++w);
        continue;
      }
      if (q <= end) ++before_end;
      if (iprnt >= 3)
        intc::out(" Eliminating torsion " + atoms5({kl(q, 1), kl(q, 2), kl(q, 3), kl(q, 4)}));
    }
    prim.np = w;
    for (int r = 0; r < tor.n; ++r) prim.add(kTorsion, tor.at(r, 0), tor.at(r, 1), tor.at(r, 2), tor.at(r, 3));
    for (int d = 0; d < col.n; ++d) {
      prim.add(kLinBendC, col.at(d, 0), col.at(d, 1), col.at(d, 2), col.at(d, 3));
      prim.add(kLinBendP, col.at(d, 0), col.at(d, 1), col.at(d, 2), col.at(d, 3));
    }
    if (iprnt >= 3) intc::out(" There are now " + fmt::I(prim.np, 6) + " Primitive Internals");
    // With end = 20 and 3 entries dropped up to there, the next block begins after entry 17.
    start = end - before_end;
  }
  ierr = 0;
}

}  // namespace xal
