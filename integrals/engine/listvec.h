// Four-wide steps of the quartet-list kernels: whole vectors, then one more
// over the list's last four entries when a part is left (those entries are
// formed and written twice, with the same value), so a list of four or more
// has no scalar tail. Each lane runs the scalar expression's operations in
// its order (no FMA in either clone), so the values are the scalar loop's.
#pragma once
#include <cstddef>

namespace xal {

// Four doubles at any 8-byte boundary; may alias the double arrays.
using Vec4 = double __attribute__((vector_size(32), aligned(8), may_alias));

// The four doubles at p, to read or to assign.
[[gnu::always_inline]] inline const Vec4& at4(const double* p) { return *reinterpret_cast<const Vec4*>(p); }
[[gnu::always_inline]] inline Vec4& at4(double* p) { return *reinterpret_cast<Vec4*>(p); }

// f(i) for i = 0, 4, .. while a whole vector fits, then f(n - 4); n >= 4.
template <class F>
[[gnu::always_inline]] inline void each4(std::ptrdiff_t n, F&& f) {
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) f(i);
  if (i < n) f(n - 4);
}

}  // namespace xal
