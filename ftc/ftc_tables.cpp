// The constant tables of the FTC set-up: exponent limits of the shell
// classes and shell-extent factors, and the pool arrays of the record.
#include <algorithm>
#include <array>
#include <cmath>

#include "framework/fatal.h"
#include "ftc/ftcgrid.h"

namespace xal {

namespace {

// EXPLIMTAB: one row per accuracy level 1-10: lower (diffuse) limits s,
// p, d, f, then upper (sharp) limits s, p, d, f.
constexpr std::array<double, 80> kExpLimits = {
    1.52, 1.52, 1.24, 1.31, 6.06, 6.06, 4.93, 5.23,  //
    1.28, 1.28, 1.06, 1.08, 5.09, 5.09, 4.24, 4.31,  //
    1.10, 1.10, 0.94, 0.93, 4.39, 4.39, 3.73, 3.71,  //
    0.97, 0.97, 0.84, 0.82, 3.87, 3.87, 3.33, 3.28,  //
    0.87, 0.87, 0.76, 0.74, 3.46, 3.46, 3.01, 2.95,  //
    0.79, 0.79, 0.69, 0.68, 3.13, 3.13, 2.75, 2.69,  //
    0.72, 0.72, 0.64, 0.62, 2.86, 2.86, 2.53, 2.47,  //
    0.66, 0.66, 0.59, 0.58, 2.63, 2.63, 2.35, 2.29,  //
    0.61, 0.61, 0.55, 0.54, 2.44, 2.44, 2.19, 2.13,  //
    0.57, 0.57, 0.52, 0.50, 2.26, 2.26, 2.05, 1.99,  //
};

// EXTENTTAB: one row per extent level 1-8: s, p, d, f.
constexpr std::array<double, 32> kExtents = {
    2.98, 3.20, 3.39, 3.55,  //
    3.17, 3.39, 3.57, 3.73,  //
    3.35, 3.56, 3.74, 3.90,  //
    3.52, 3.73, 3.91, 4.06,  //
    3.69, 3.89, 4.06, 4.22,  //
    3.84, 4.04, 4.21, 4.36,  //
    3.99, 4.19, 4.36, 4.51,  //
    4.14, 4.33, 4.50, 4.64,  //
};

template <std::size_t N>
void fill(std::span<double> table, const std::array<double, N>& values, const char* routine) {
  if (table.size() < N) fatalerr(2, routine, " internal error: table shorter than its entries", PoolWord(table.size()), N);
  std::copy(values.begin(), values.end(), table.begin());
}

}  // namespace

void ftc_sharptab(std::span<double> table) { fill(table, kExpLimits, "ftc_sharptab"); }
void ftc_extent_tab(std::span<double> table) { fill(table, kExtents, "ftc_extent_tab"); }

template <class T>
void PoolArray<T>::take(PoolWord rows, PoolWord cols) {
  const PoolWord n = rows * cols;
  rows_ = rows;
  if constexpr (std::is_same_v<T, int>) {
    getmem4(n, index_);
    v_ = pool_ints(index_, n);
  } else {
    getmem(n, index_);
    v_ = pool_doubles(index_, n);
  }
  std::fill(v_.begin(), v_.end(), T(0));
}
template class PoolArray<int>;
template class PoolArray<double>;

void FtcSwitch::set(double h) {
  const double h3 = h * h * h, h4 = h3 * h, h5 = h4 * h, h6 = h5 * h;
  c = {h, -10.0 / h6, 24.0 / h5, -15.0 / h4, -10.0 / h6, 36.0 / h5, -45.0 / h4, 20.0 / h3};
}

}  // namespace xal
