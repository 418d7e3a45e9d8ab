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

class Reference {
 public:
  explicit Reference(const Quartet& q);
  // [a0|c0]^(m) for the exponent triples a and c.
  long double operator()(Triple a, Triple c, int m = 0);

 private:
  static int first_nonzero(const Triple& t);
  long double zeta_, eta_, rho_, pref_, T_;
  std::array<long double, 3> pa_, wp_, qc_, wq_;
  std::map<long, long double> memo_;
};

// Contracted (ab|cd) over four Cartesian shells in long double, laid out
// as ref_eri lays them out (program component order, a slowest, d
// fastest; coefficients times (2a/pi)^(3/4)): [e0|f0] of each primitive
// quartet from Reference, moved to B and D by the binomial expansion
// (x - B)^j = sum_k C(j, k) (x - A)^k (A - B)^(j - k), no recurrence.
std::vector<long double> ref_eri_ld(const RefShell& a, const RefShell& b, const RefShell& c,
                                    const RefShell& d);

}  // namespace xaltest
