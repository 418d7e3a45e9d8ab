// The horizontal recurrence of one shape (first-shell level la, second
// lb, top level la + lb) as a build-time program: the input rows, each
// value's step from two earlier ones and where the results go, with
// logtab's numbering (datlog.h).
#pragma once
#include "integrals/engine/datlog.h"

namespace xal::hrrshape {

constexpr int kTop = 9;  // functions up to angular momentum kTop - 1

struct Tables {
  int dir[c3(kTop) + 1] = {}, low[c3(kTop) + 1] = {}, up[c3(kTop - 1) + 1][4] = {};
};

constexpr Tables make_tables() {
  Tables t;
  for (int l = 0; l < kTop; ++l)
    for (int x = l; x >= 0; --x)
      for (int y = l - x; y >= 0; --y) {
        const int e[4] = {0, x, y, l - x - y};
        const int n = cartnum(x, y, l - x - y);
        int first = 0;
        for (int u = 3; u >= 1; --u)
          if (e[u] > 0) first = u;
        t.dir[n] = l == 0 ? 1 : first;
        // n lowered along its first direction, raised along u.
        auto lo = [&](int u) { return cartnum(x - (u == 1), y - (u == 2), e[3] - (u == 3)); };
        auto hi = [&](int u) { return cartnum(x + (u == 1), y + (u == 2), e[3] + (u == 3)); };
        t.low[n] = l == 0 ? 1 : lo(first);
        if (l < kTop - 1)
          for (int u = 1; u <= 3; ++u) t.up[n][u] = hi(u);
      }
  return t;
}
inline constexpr Tables tab = make_tables();

// val[d] = ab_u val[x] + val[z].
struct Op {
  int d, x, z, u;
};

// The sizes of shape (la, lb)'s program: inputs, steps, outputs.
struct Sizes {
  int nin = 0, nop = 0, nout = 0;
};
constexpr Sizes prog_sizes(int la, int lb) {
  const int it = la + lb;
  Sizes z{c3(it - 1) - c3(la - 1), 0, (c3(lb) - c3(lb - 1)) * (c3(la) - c3(la - 1))};
  for (int L = 2; L <= lb; ++L) z.nop += (c3(L) - c3(L - 1)) * (c3(it - L) - c3(la - 1));
  return z;
}

// Inputs: rows in[s] (0-based) of X into slots s < nin; outputs: slot with
// the first-shell and second-shell numbers minus one.
template <int NIN, int NOP, int NOUT>
struct Prog {
  int nin = 0, nop = 0, nout = 0, nslot = 0;
  int in[NIN] = {};
  Op op[NOP > 0 ? NOP : 1] = {};
  int oslot[NOUT] = {}, ok[NOUT] = {}, oi[NOUT] = {};
};

template <int LA, int LB>
constexpr auto make_prog() {
  constexpr Sizes z = prog_sizes(LA, LB);
  Prog<z.nin, z.nop, z.nout> p;
  const int la = LA, lb = LB, it = la + lb, k0 = c3(la - 1), k1 = c3(it - 1);
  int slot[c3(kTop - 4) + 1][c3(kTop) + 1] = {};
  for (int k = k0 + 1; k <= k1; ++k) {
    p.in[p.nin] = k - 1;
    slot[1][k] = p.nin++;
  }
  p.nslot = p.nin;
  for (int L = 2; L <= lb; ++L)
    for (int i = c3(L - 1) + 1; i <= c3(L); ++i) {
      const int u = tab.dir[i], J = tab.low[i];
      for (int v = it - L; v >= la; --v)
        for (int k = c3(v - 1) + 1; k <= c3(v); ++k) {
          slot[i][k] = p.nslot;
          p.op[p.nop++] = {p.nslot++, slot[J][k], slot[J][tab.up[k][u]], u - 1};
        }
    }
  for (int i = c3(lb - 1) + 1; i <= c3(lb); ++i)
    for (int k = k0 + 1; k <= c3(la); ++k) {
      p.oslot[p.nout] = slot[i][k];
      p.ok[p.nout] = k - 1;
      p.oi[p.nout++] = i - 1;
    }
  return p;
}
template <int LA, int LB>
inline constexpr auto prog = make_prog<LA, LB>();

}  // namespace xal::hrrshape
