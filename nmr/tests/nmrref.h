// Reference integrals of the GIAO tests: one-electron integrals of one
// primitive pair with shifted powers, from libint2 (l <= 5 after the
// shifts) or the closed-form long-double reference (any l), and the
// shielding integrals assembled from them by the derivative rule of
// Gaussians and translational invariance.
#pragma once
#include <array>
#include <map>
#include <vector>

#include "tests/support/libint_ref.h"

namespace nmrref {

using xaltest::Vec3;
using Shift = std::array<int, 3>;

inline Shift operator+(Shift a, Shift b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Shift operator-(Shift a, Shift b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Shift unit(int d) {
  Shift e{0, 0, 0};
  e[std::size_t(d)] = 1;
  return e;
}

// Component powers of an angular code (1 s, 2 p, 3 sp as s x y z, 4 d ..),
// in the program's order, written out independently of the code.
std::vector<Shift> code_powers(int code);

// One primitive pair: codes, exponents and centres.
struct PrimPair {
  int La, Lb;
  double a, b;
  Vec3 A, B;
};

enum class Source { libint, closed_form };

// Blocks (bra component slow) of <chi_a(sa)| op |chi_b(sb)> over the
// components of the codes, 0 where a shifted power is negative, in the
// normalisation of the kernels (libint_ref.h), cached by shift pair.
class Shifted {
 public:
  Shifted(const xaltest::RefOperator& op, const PrimPair& pp, Source src);
  const std::vector<double>& operator()(Shift sa, Shift sb);
  int na() const { return int(pa_.size()); }
  int nb() const { return int(pb_.size()); }
  const std::vector<Shift>& bra() const { return pa_; }
  const std::vector<Shift>& ket() const { return pb_; }

 private:
  xaltest::RefOperator op_;
  PrimPair pp_;
  Source src_;
  std::vector<Shift> pa_, pb_;
  std::map<std::pair<Shift, Shift>, std::vector<double>> cache_;
  std::map<std::pair<int, int>, std::vector<double>> blocks_;  // libint blocks by (la, lb)
  double element(const Shift& pa, const Shift& pb);
};

// The twelve shielding blocks of a nucleus at C (blocks 1-9 field k,
// moment l at 3(k-1) + l, then Pi(x, y, z)), GIAO or about the gauge
// origin O, assembled from the potential of a unit charge at C.
std::vector<double> shielding_blocks(const PrimPair& pp, const Vec3& C, bool giao, const Vec3& O,
                                     Source src);

// Largest |x| of a vector.
double max_abs(const std::vector<double>& x);

}  // namespace nmrref
