// Small helpers of the derivative-batch contractions (the batch layout
// and its iterator are integrals/engine/batch.h).
#pragma once
#include <cstddef>

#include "integrals/engine/batch.h"

namespace xal {

// 0-based packed index of the function pair (a, b), functions 1-based,
// tri[n - 1] = n(n - 1)/2 (the integral set-up's tritab).
inline int pidx(const int* tri, int a, int b) {
  return a >= b ? tri[a - 1] + b - 1 : tri[b - 1] + a - 1;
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

// Calls fn(o, at, g) for every part of every quartet of a batch laid out
// as l (integrals/engine/batch.h): o the four offsets, at the atoms of the
// four centres, g the part's first value (its quadruples l.stride() apart).
template <class T, class Fn>
void each_part(const BatchLayout& l, T* batch, const int* fncenter, Fn fn) {
  for_each_part(l, [&](int q, int p, const int* o) {
    const int at[4] = {fncenter[o[0]], fncenter[o[1]], fncenter[o[2]], fncenter[o[3]]};
    fn(o, at, batch + l.first(q, p));
  });
}

}  // namespace xal
