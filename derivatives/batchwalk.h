// Small helpers of the derivative-batch contractions.
#pragma once
#include <cstddef>

namespace xal {

// 0-based packed index of the function pair (a, b), functions 1-based,
// tri[n - 1] = n(n - 1)/2 (the integral set-up's tritab).
inline int pidx(const int* tri, int a, int b) {
  return a >= b ? tri[a - 1] + b - 1 : tri[b - 1] + a - 1;
}

// First value of quartet q, part p (0-based) of a batch of `ncomp`
// components a function quadruple, nq quartets, nint quadruples a part.
inline std::size_t batch_start(int ncomp, int q, int p, int nq, int nint) {
  return std::size_t(ncomp) * (std::size_t(q) + std::size_t(nq) * std::size_t(nint) * p);
}

// Calls fn(i, j, k, l, g) for the function quadruples of one quartet part
// with offsets o and shell sizes sz (functions 1-based, fourth fastest), g
// advancing by stride values from the part's first value.
template <class T, class Fn>
void each_quadruple(const int* o, const int* sz, T* g, std::size_t stride, Fn fn) {
  for (int i = o[0] + 1; i <= o[0] + sz[0]; ++i)
    for (int j = o[1] + 1; j <= o[1] + sz[1]; ++j)
      for (int k = o[2] + 1; k <= o[2] + sz[2]; ++k)
        for (int l = o[3] + 1; l <= o[3] + sz[3]; ++l, g += stride) fn(i, j, k, l, g);
}

// Calls fn(q, p, o, at) for every part p of every quartet q (0-based): o
// the four offsets of labels part 1 ((4, npart, nq)), at the atoms of the
// four centres.
template <class Fn>
void each_part(int nq, int npart, const int* lab1, const int* fncenter, Fn fn) {
  for (int q = 0; q < nq; ++q)
    for (int p = 0; p < npart; ++p) {
      const int* o = lab1 + 4 * (p + npart * q);
      const int at[4] = {fncenter[o[0]], fncenter[o[1]], fncenter[o[2]], fncenter[o[3]]};
      fn(q, p, o, at);
    }
}

}  // namespace xal
