// The Cartesian-to-spherical tables written out as polynomials: the
// reference for the program's transformation kernels. Shell types 4, 6,
// 11, 12 are spherical d, f, g, h; every other type passes unchanged.
// Cartesian components in the program's order (d: xx yy zz xy xz yz;
// otherwise falling x, then falling y).
#pragma once
#include <array>
#include <vector>

namespace xaltest {

using Pow = std::array<int, 3>;
struct Term {
  double c;
  Pow p;
};
using Fn = std::vector<Term>;

std::vector<Pow> cart_order(int l);
// The spherical functions of a type as polynomials, in output order.
std::vector<Fn> sph_table(int type);
// Angular momentum of a shell type (s p d f g h; -1 otherwise).
int sph_l(int type);
bool sph(int type);
int ncart(int l);
int nfun(int type);
// Rows of one index: output function r over Cartesian column c (the
// identity for a Cartesian type).
std::vector<std::vector<double>> sph_rows(int type);
// The tables applied to every spherical index of a block with index 4
// fastest; n: the sizes, Cartesian in, final out.
// The long-double form sums in long double.
std::vector<double> sph_apply(std::vector<double> X, const int type[4], int n[4]);
std::vector<long double> sph_apply(std::vector<long double> X, const int type[4], int n[4]);

}  // namespace xaltest
