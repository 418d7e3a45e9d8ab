// What the class-specialised list kernels share: the clone attribute and
// the function tables of datlog's numbering at compile time.
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "integrals/engine/datlog.h"

// The quartet-list kernels are built twice, for AVX2 and for any x86-64,
// and the loader picks one by the processor; no FMA, so both round alike.
#if defined(__x86_64__)
#define XAL_LIST_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define XAL_LIST_CLONES
#endif

namespace xal {

// Exponents, raising entries and first and last directions (with the
// function lowered along the first) of the functions of groups 0..G,
// 1-based as in LogicTables.
template <int G>
struct CartSet {
  static constexpr int N = c3(G + 1);
  std::array<std::array<int, 4>, N + 1> nxyz{};
  std::array<std::array<int, 4>, N + 1> idup{};
  std::array<int, N + 1> dirfst{}, dirlst{}, lowfst{};
  constexpr CartSet() {
    for (int l = 0; l <= G; ++l)
      for (int x = l; x >= 0; --x)
        for (int y = l - x; y >= 0; --y) nxyz[cartnum(x, y, l - x - y)] = {0, x, y, l - x - y};
    for (int g = 1; g <= N; ++g) {
      dirfst[g] = dirlst[g] = lowfst[g] = 1;
      for (int u = 3; u >= 1; --u) {
        std::array<int, 4> hi = nxyz[g], lo = nxyz[g];
        ++hi[u];
        idup[g][u] = cartnum(hi[1], hi[2], hi[3]);
        if (nxyz[g][u] == 0) continue;
        --lo[u];
        dirfst[g] = u;
        lowfst[g] = cartnum(lo[1], lo[2], lo[3]);
      }
      for (int u = 1; u <= 3; ++u)
        if (nxyz[g][u] > 0) dirlst[g] = u;
    }
  }
};

// The steps of a plan P (P::walk(f) calls f(op) for each step, P::Op the
// step type) as a compile-time list.
template <class P>
constexpr int step_count() {
  int k = 0;
  P::walk([&](typename P::Op) { ++k; });
  return k;
}
template <class P>
constexpr std::array<typename P::Op, step_count<P>()> step_list() {
  std::array<typename P::Op, step_count<P>()> r{};
  int k = 0;
  P::walk([&](typename P::Op o) { r[k++] = o; });
  return r;
}

}  // namespace xal
