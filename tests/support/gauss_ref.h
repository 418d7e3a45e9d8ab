// A small independent reference for one-electron primitive-pair blocks at
// any angular momentum (libint2 stops at 5): closed-form one-dimensional
// Gaussian integrals in long double, kinetic energy as 1/2 <grad a|grad b>,
// the point-charge potential by Hermite expansion with a series Boys
// function. Conventions as in libint_ref.h (program component order,
// (2a/pi)^(3/4) on each primitive, positive potential).
#pragma once
#include <array>
#include <vector>

#include "tests/support/libint_ref.h"

namespace xaltest {

// Cartesian powers of a shell of l in the program's order.
std::vector<std::array<int, 3>> cart_powers(int l);

// Block (bra slow, ket fast) of one primitive pair. The bra and ket powers
// are raised by brashift and ketshift (a component whose shifted power is
// negative gives 0). RefOp::moment takes any order; RefOp::potential the
// charges of op.
std::vector<double> exact_prim_block(const RefOperator& op, int la, double a, const Vec3& A, int lb,
                                     double b, const Vec3& B, std::array<int, 3> brashift = {},
                                     std::array<int, 3> ketshift = {});

// The shell-pair prefactor of the kernels: (2a/pi)^(3/4) (2b/pi)^(3/4)
// (a+b)^(-3/2) exp(-ab/(a+b) |A-B|^2).
double pair_prefactor(double a, double b, const Vec3& A, const Vec3& B);

// Unscaled Boys function F_m(T) = int_0^1 t^(2m) exp(-T t^2) dt (series).
long double boys_series(int m, long double T);

}  // namespace xaltest
