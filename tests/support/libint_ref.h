// Reference one-electron integrals from libint2 (Debian libint2-dev 2.7.2,
// angular momentum up to 5), in the program's conventions:
//  - a primitive is x^i y^j z^k exp(-a r^2) about its centre, times its
//    coefficient of the primitive table (which holds basnorm's factors) and
//    (2a/pi)^(3/4), the factor the integral code applies; no other
//    normalisation (libint2 shells with embed_normalization = false);
//  - Cartesian order d xx yy zz xy xz yz, f and higher by falling x, then
//    falling y (libint2's order except for d), sp shells as s, x, y, z;
//  - potentials are positive: sum over charges of q <1/|r - C|> (libint2's
//    nuclear operator gives -q <1/|r - C|>);
//  - moments are x^px y^py z^pz about the coordinate origin, order <= 3.
// libint2's screening is switched off (precision 0).
#pragma once
#include <array>
#include <vector>

namespace xaltest {

using Vec3 = std::array<double, 3>;

enum class RefOp { overlap, kinetic, potential, moment };

struct RefCharge {
  double q;
  Vec3 c;
};

// What one reference call computes.
struct RefOperator {
  RefOp op = RefOp::overlap;
  std::vector<RefCharge> charges;  // RefOp::potential
  std::array<int, 3> pow{};        // RefOp::moment, px + py + pz <= 3
};

// The Cartesian block of one primitive pair (bra powers slow, ket fast),
// la, lb <= 5 (larger l or moment order fails the calling test).
std::vector<double> ref_prim_block(const RefOperator& op, int la, double a, const Vec3& A, int lb,
                                   double b, const Vec3& B);

// The full ncf x ncf matrix (element (mu, nu) at [(mu-1)*ncf + nu-1]) over
// the contracted functions of the shell table inx (12 integers a shell,
// words as in basis/basis.h) and the primitive table basdat (13 reals a
// primitive): every contraction of every shell, sp shells split; shells of
// types 4, 6, 11, 12 reduced on both indices with the program's
// Cartesian-to-spherical kernels (integrals/onel/sphtr.h). Type 13 fails the test.
std::vector<double> ref_basis_matrix(const RefOperator& op, int ncs, const int* inx,
                                     const double* basdat);

// The ncf1 x ncf2 overlap between two bases (row: function of basis 1).
std::vector<double> ref_cross_overlap(int ncs1, const int* inx1, const double* bas1, int ncs2,
                                      const int* inx2, const double* bas2);

// The ncf1 x ncf2 matrix of any operator between two bases (row: function
// of basis 1, element (mu, nu) at [(mu-1)*ncf2 + nu-1]).
std::vector<double> ref_cross_matrix(const RefOperator& op, int ncs1, const int* inx1,
                                     const double* bas1, int ncs2, const int* inx2,
                                     const double* bas2);

// Two-electron repulsion integrals (ab|cd) over one shell on each of four
// centres, Cartesian, in the program's component order, a slowest and d
// fastest; l <= 5 each. A shell is a contraction of primitives with the
// given exponents and table coefficients (times (2a/pi)^(3/4) each, as
// above). One primitive with coefficient 1 gives the primitive quartet.
// A shell with pure set is libint2's spherical shell (2l + 1 functions in
// libint2's order m = -l .. l, normalised as x^l is).
struct RefShell {
  int l = 0;
  std::vector<double> exps, coefs;
  Vec3 c{};
  bool pure = false;
};
std::vector<double> ref_eri(const RefShell& a, const RefShell& b, const RefShell& c,
                            const RefShell& d);

// First derivatives of ref_eri's (ab|cd) with respect to the centres:
// twelve arrays in the order Ax Ay Az Bx .. Dz, each as ref_eri lays it
// out; l <= 4 each (Debian's libint2 builds first-derivative ERIs to g).
// A quartet of four shells on one centre gives zeros.
std::vector<std::vector<double>> ref_eri_d1(const RefShell& a, const RefShell& b,
                                            const RefShell& c, const RefShell& d);

// (ab|cd) as ref_eri where a shell may be an sp shell: its functions s,
// x, y, z, the s part from coefs and the p part from pcoefs.
struct RefSpShell {
  RefShell shell;  // l is ignored for an sp shell
  bool sp = false;
  std::vector<double> pcoefs;
};
std::vector<double> ref_eri_sp(const RefSpShell sh[4]);

// Every (ab|cd) over the contracted functions of a shell table and
// primitive table (as ref_basis_matrix: all contractions, sp shells split,
// spherical shells reduced): ncf^4 values, (a, b, c, d) 0-based at
// ((a ncf + b) ncf + c) ncf + d. ncf is returned.
std::vector<double> ref_basis_eri(int ncs, const int* inx, const double* basdat, int& ncf);

// libint2::initialize once per process (finalize at exit).
void ensure_libint();

// Largest |x[i] - y[i]| (sizes must agree).
double max_abs_diff(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace xaltest
