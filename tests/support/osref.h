// Two-electron reference in long double: [a0|c0]^(m) of one primitive
// quartet (a on A, s on B | c on C, s on D) by the vertical recursions of
// both electrons with their coupling term, no electron-transfer step; the
// Boys function by the series of gauss_ref.h. Any angular momentum (memoised recursion).
// Values carry the pair prefactors 2 pi^(5/2) / (zeta eta sqrt(zeta + eta))
// and the two Gaussian-product exponentials, unnormalised primitives.
#pragma once
#include <array>
#include <map>
#include <vector>

#include "tests/support/libint_ref.h"

namespace xaltest {

using Triple = std::array<int, 3>;

// One primitive quartet (e s|f s): e on A, s on B, f on C, s on D.
struct Quartet {
  std::array<long double, 3> A, B, C, D;
  long double alpha, beta, gamma, delta;
};

// The recursions in the number type T (long double, or __float128 for a
// reference of the reference): geometry in T, the Boys values and the
// prefactor in long double. With unit_pref the prefactor is 1.
template <class T>
class BasicReference {
 public:
  explicit BasicReference(const Quartet& q, bool unit_pref = false);
  // [a0|c0]^(m) for the exponent triples a and c.
  T operator()(Triple a, Triple c, int m = 0);

 private:
  T zeta_, eta_, rho_, pref_;
  long double T_;
  std::array<T, 3> pa_, wp_, qc_, wq_;
  std::map<long, T> memo_;
};

using Reference = BasicReference<long double>;

// Contracted (ab|cd) over four Cartesian shells in long double, laid out
// as ref_eri lays them out (program component order, a slowest, d
// fastest; coefficients times (2a/pi)^(3/4)): [e0|f0] of each primitive
// quartet from Reference, moved to B and D by the binomial expansion
// (x - B)^j = sum_k C(j, k) (x - A)^k (A - B)^(j - k), no recurrence.
std::vector<long double> ref_eri_ld(const RefShell& a, const RefShell& b, const RefShell& c,
                                    const RefShell& d);

}  // namespace xaltest
