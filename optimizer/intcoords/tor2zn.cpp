// Z-matrix of a molecule from its primitive set.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

// iz(N, 5), zval(N, 3), iord(N, 2) by columns; lines and atoms 1-based.
// While the atoms are placed, column 1 of iz holds the atom of a line and
// columns 2-4 its partners (atom numbers), column 5 the kind.
void Tor2ZN(int N, int mode, const primint& prim, const double* pval, const double* xc,
            int iprnt, std::span<int> placed, std::span<int> iz, std::span<double> zval,
            std::span<int> iord, std::span<int> iprim, int& iflag) {
  const int np = prim.np;
  auto at = [&](int p, int k) { return prim.atom(p, k); };
  // The runs: stretches 1..FB-1, bends FB..LB, out-of-plane FO..LO, torsions FT..LT.
  int FB = 1;
  while (FB <= np && prim.type(FB) == kStretch) ++FB;
  // An absent type leaves an empty range: with 3 stretches and no bends FB is 4 and LB is 3, so
  // loops over the bends do not run. The primitives must be sorted by type in this order, because
  // a run ends at the first primitive of another type.
  int LB = FB - 1;
  while (LB + 1 <= np && prim.type(LB + 1) == kBend) ++LB;
  const int FO = LB + 1;
  int LO = LB;
  while (LO + 1 <= np && prim.type(LO + 1) == kOutOfPlane) ++LO;
  const int FT = LO + 1;
  int LT = LO;
  while (LT + 1 <= np && prim.type(LT + 1) == kTorsion) ++LT;

  // Stays -1 on each early return below; only a finished table sets 0 or 1.
  iflag = -1;
  std::fill_n(iz.begin(), 5 * std::size_t(N), 0);
  std::fill_n(placed.begin(), std::size_t(N), 0);
  auto Z = [&](int k, int c) -> int& { return iz[std::size_t(k - 1) + std::size_t(N) * std::size_t(c - 1)]; };
  auto isp = [&](int a) { return placed[std::size_t(a - 1)] != 0; };
  int count = 0;
  // Partners must already be placed when a line is added, so that the geometry can be built line
  // by line. Partner 0 means none.
  auto line = [&](int a, int bond, int ang, int third, int kind) {
    ++count;
    Z(count, 1) = a, Z(count, 2) = bond, Z(count, 3) = ang, Z(count, 4) = third, Z(count, 5) = kind;
    placed[std::size_t(a - 1)] = 1;
  };

  if (mode != -1 && N > 3) {
    if (LT < FT) {
      intc::out(" Unable to find suitable torsion in <Tor2ZN>");
      return;
    }
    // The torsion is entered from its far end, so a, the fourth line, refers back to b, c and d
    // and takes this torsion as its dihedral.
    const int a = at(FT, 1), b = at(FT, 2), c = at(FT, 3), d = at(FT, 4);
    line(d, 0, 0, 0, 0);
    line(c, d, 0, 0, 0);
    line(b, c, d, 0, 0);
    line(a, b, c, d, 0);
  } else {
    if (LB < FB) {
      intc::out(" Unable to find suitable bend in <Tor2ZN>");
      return;
    }
    // The third atom of a bend is its vertex, so c is bonded to b and a is then placed from c with
    // the angle a-c-b.
    const int a = at(FB, 1), b = at(FB, 2), c = at(FB, 3);
    line(b, 0, 0, 0, 0);
    line(c, b, 0, 0, 0);
    if (N > 2) line(a, c, b, 0, 0);
  }

  // Each pass adds one line and then rescans from the start, since the new atom may make an
  // earlier primitive usable.
  while (count < N) {
    bool done = false;
    if (mode == -1) {
      for (int p = FO; p <= LO && !done; ++p) {
        const int a = at(p, 1), b = at(p, 2), c = at(p, 3), d = at(p, 4);
        if (!isp(a) && isp(b) && isp(c) && isp(d)) {
          // The fourth atom of an out-of-plane primitive becomes the bond partner here; the value
          // search for kind 2 relies on that order.
          line(a, d, b, c, 2);
          done = true;
        }
      }
      // Bend FB is skipped here and below because its three atoms were placed at the start, so it
      // cannot contain an unplaced X.
      for (int p = FB + 1; p <= LB && !done; ++p) {
        const int a = at(p, 1), b = at(p, 2), c = at(p, 3);
        int X, Y;
        if (!isp(a) && isp(b) && isp(c))
          X = a, Y = b;
        else if (!isp(b) && isp(a) && isp(c))
          X = b, Y = a;
        else
          continue;
        // A second bend at c with X and a placed atom Z, X out of the plane c, Y, Z.
        for (int q = FB + 1; q <= LB && !done; ++q) {
          if (q == p || at(q, 3) != c) continue;
          int Zt;
          if (at(q, 1) == X && isp(at(q, 2)))
            Zt = at(q, 2);
          else if (at(q, 2) == X && isp(at(q, 1)))
            Zt = at(q, 1);
          else
            continue;
          const double *pc = intc::pos(xc, c), *px = intc::pos(xc, X);
          const double *py = intc::pos(xc, Y), *pz = intc::pos(xc, Zt);
          double u[3], v[3], w[3], n[3];
          for (int m = 0; m < 3; ++m) u[m] = px[m] - pc[m], v[m] = py[m] - pc[m], w[m] = pz[m] - pc[m];
          vcross(v, w, n);
          const double nn = vdot(3, n, n);
          // Y, c and Zt on one line span no plane, and the division below would be by zero.
          if (nn == 0.0) continue;
          const double D = vdot(3, u, n) / nn;
          // D is the height of X over the plane divided by |v x w|. With u = (0,0,2), v = (2,0,0),
          // w = (0,2,0), n is (0,0,4) and D = 8/16 = 0.5. Near zero X lies almost in the plane and
          // its side is ill defined.
          if (std::abs(D) < 0.1) continue;
          // Two bends alone do not tell the side of the plane, so the partner order carries it:
          // for negative D, Y and Zt change places, which makes the triple product in stored order
          // positive.
          if (D >= 0)
            line(X, c, Y, Zt, 1);
          else
            line(X, c, Zt, Y, 1);
          done = true;
        }
      }
    }
    for (int p = FT; p <= LT && !done; ++p) {
      const int a = at(p, 1), b = at(p, 2), c = at(p, 3), d = at(p, 4);
      if (!isp(a) && isp(b) && isp(c) && isp(d)) {
        line(a, b, c, d, 0);
        done = true;
      } else if (isp(a) && isp(b) && isp(c) && !isp(d)) {
        // Read backwards, the torsion has the same value, so it can place either end atom.
        line(d, c, b, a, 0);
        done = true;
      }
    }
    // Without a new line the next pass would find the same state and loop forever.
    if (!done) {
      intc::out(" Unable to find suitable torsion in <Tor2ZN>");
      return;
    }
  }

  // Values and primitive positions: bonds, then angles, then third coordinates.
  auto pair = [](int p, int q, int a, int b) { return (p == a && q == b) || (p == b && q == a); };
  auto V = [&](int k, int c) -> double& { return zval[std::size_t(k - 1) + std::size_t(N) * std::size_t(c - 1)]; };
  std::size_t nused = 0;
  auto use = [&](int p) {
    // Positions that do not fit in the caller's span are dropped without stopping.
    if (nused < iprim.size()) iprim[nused] = p;
    ++nused;
  };
  for (int k = 2; k <= N; ++k) {
    int p = 1;
    while (p < FB && !pair(at(p, 1), at(p, 2), Z(k, 1), Z(k, 2))) ++p;
    if (p >= FB) {
      if (iprnt >= 2)
        intc::out(fmt::ff("(' Stretch ',2I4,' not found in primitive list')", {Z(k, 1), Z(k, 2)}));
      return;
    }
    V(k, 1) = pval[p - 1];
    use(p);
  }
  for (int k = 3; k <= N; ++k) {
    int p = FB;
    while (p <= LB && !(at(p, 3) == Z(k, 2) && pair(at(p, 1), at(p, 2), Z(k, 1), Z(k, 3)))) ++p;
    if (p > LB) {
      if (iprnt >= 2)
        intc::out(fmt::ff("(' Bend ',3I4,' not found in primitive list')", {Z(k, 1), Z(k, 2), Z(k, 3)}));
      return;
    }
    V(k, 2) = pval[p - 1];
    use(p);
  }
  for (int k = 4; k <= N; ++k) {
    const int a = Z(k, 1), b = Z(k, 2), c = Z(k, 3), d = Z(k, 4);
    int found = 0;
    if (Z(k, 5) == 0) {
      // The reversed atom order is accepted because lines may have been entered from either end.
      for (int p = FT; p <= LT && !found; ++p)
        if ((at(p, 1) == a && at(p, 2) == b && at(p, 3) == c && at(p, 4) == d) ||
            (at(p, 1) == d && at(p, 2) == c && at(p, 3) == b && at(p, 4) == a))
          found = p;
    } else if (Z(k, 5) == 1) {
      // The third coordinate is the second bend at b, between a and d; the first one was taken as
      // the angle above.
      for (int p = FB; p <= LB && !found; ++p)
        if (at(p, 3) == b && pair(at(p, 1), at(p, 2), a, d)) found = p;
    } else {
      for (int p = FO; p <= LO && !found; ++p)
        if (at(p, 1) == a && at(p, 4) == b && pair(at(p, 2), at(p, 3), c, d)) found = p;
    }
    if (found) {
      V(k, 3) = pval[found - 1];
      use(found);
    }
  }

  // Line order; partners become line numbers when the atoms were reordered.
  bool same = true;
  for (int k = 1; k <= N; ++k) {
    iord[std::size_t(k - 1)] = Z(k, 1);
    iord[std::size_t(N + k - 1)] = k;
    same = same && Z(k, 1) == k;
  }
  iflag = same ? 0 : 1;
  if (!same) {
    std::vector<int> lineof(std::size_t(N) + 1, 0);
    for (int k = 1; k <= N; ++k) lineof[std::size_t(Z(k, 1))] = k;
    for (int c = 1; c <= 4; ++c)
      for (int k = 1; k <= N; ++k)
        if (Z(k, c) != 0) Z(k, c) = lineof[std::size_t(Z(k, c))];
  }
  // Drops the atom column, leaving partners in columns 1-3 and the kind in 4. Columns must go in
  // ascending order, or the kind would overwrite the partners before they are copied.
  for (int c = 1; c <= 4; ++c)
    for (int k = 1; k <= N; ++k) Z(k, c) = Z(k, c + 1);
}

}  // namespace xal
