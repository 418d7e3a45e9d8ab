/*
 * Assembles shielding integrals for one pair of primitive Gaussians from nothing but potential
 * integrals with raised and lowered powers. Shifted supplies those integrals from one of two
 * reference sources and keeps them in two caches, by shift pair and by total angular momentum. The
 * assembly turns the field operator into derivatives on the two centres, then builds the angular
 * momentum and gauge terms by raising or lowering powers further.
 */
#include "nmr/tests/nmrref.h"

#include <cmath>

#include "tests/support/gauss_ref.h"

namespace nmrref {

// Codes run from 1 to 8. Code 3 yields four entries, s followed by the three p components, so its
// components differ in total angular momentum.
std::vector<Shift> code_powers(int code) {
  static constexpr int kL[9] = {0, 0, 1, 1, 2, 3, 4, 5, 6};
  std::vector<Shift> p;
  if (code == 3) p.push_back({0, 0, 0});
  for (const auto& c : xaltest::cart_powers(kL[code])) p.push_back(c);
  return p;
}

Shifted::Shifted(const xaltest::RefOperator& op, const PrimPair& pp, Source src)
    : op_(op), pp_(pp), src_(src), pa_(code_powers(pp.La)), pb_(code_powers(pp.Lb)) {}

// A negative power gives 0, which matches the derivative rule, where the lowered term of a zero
// power has the factor 0. Blocks are shared by all shifts that lead to the same totals (la, lb).
double Shifted::element(const Shift& pa, const Shift& pb) {
  for (int d = 0; d < 3; ++d)
    if (pa[std::size_t(d)] < 0 || pb[std::size_t(d)] < 0) return 0.0;
  const int la = pa[0] + pa[1] + pa[2], lb = pb[0] + pb[1] + pb[2];
  const auto key = std::make_pair(la, lb);
  auto it = blocks_.find(key);
  if (it == blocks_.end()) {
    std::vector<double> blk =
        src_ == Source::libint ? xaltest::ref_prim_block(op_, la, pp_.a, pp_.A, lb, pp_.b, pp_.B)
                               : xaltest::exact_prim_block(op_, la, pp_.a, pp_.A, lb, pp_.b, pp_.B);
    it = blocks_.emplace(key, std::move(blk)).first;
  }
  const auto ca = xaltest::cart_powers(la), cb = xaltest::cart_powers(lb);
  std::size_t ia = 0, ib = 0;
  while (ca[ia] != pa) ++ia;
  while (cb[ib] != pb) ++ib;
  return it->second[ia * cb.size() + ib];
}

// The reference stays valid through later calls, because inserting into a std::map does not move
// its existing entries.
const std::vector<double>& Shifted::operator()(Shift sa, Shift sb) {
  const auto key = std::make_pair(sa, sb);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  std::vector<double> out;
  for (const Shift& a : pa_)
    for (const Shift& b : pb_) out.push_back(element(a + sa, b + sb));
  return cache_.emplace(key, std::move(out)).first->second;
}

// Powers rise by at most 2 on either side, so an f component (l = 3) already asks for l = 5.
std::vector<double> shielding_blocks(const PrimPair& pp, const Vec3& C, bool giao, const Vec3& O,
                                     Source src) {
  Shifted I({xaltest::RefOp::potential, {{1.0, C}}, {}}, pp, src);
  const int na = I.na(), nb = I.nb(), n = na * nb;
  const double a = pp.a, b = pp.b;
  const Shift zero{0, 0, 0};
  // F_p[sa|sb] = <chi_a(sa)| (r - C)_p/|r - C|^3 |chi_b(sb)> element e.
  auto F = [&](int p, Shift sa, Shift sb, int e) {
    const Shift& l = I.bra()[std::size_t(e / nb)];
    const Shift& m = I.ket()[std::size_t(e % nb)];
    const Shift ep = unit(p);
    const std::size_t k = std::size_t(e);
    // The operator is the derivative of 1/|r - C| with respect to C. By translational invariance
    // this is minus the sum of the derivatives with respect to A and B, each giving 2 a times the
    // raised integral less the power times the lowered one.
    return -(
        2 * a * I(sa + ep, sb)[k] - (l[std::size_t(p)] + sa[std::size_t(p)]) * I(sa - ep, sb)[k] +
        2 * b * I(sa, sb + ep)[k] - (m[std::size_t(p)] + sb[std::size_t(p)]) * I(sa, sb - ep)[k]);
  };
  // <chi_a(sa)| [(r - C) x nabla]_l/|r - C|^3 |chi_b>.
  auto Pi = [&](int l, Shift sa, int e) {
    const int p = (l + 1) % 3, q = (l + 2) % 3;
    const Shift& m = I.ket()[std::size_t(e % nb)];
    return m[std::size_t(q)] * F(p, sa, zero - unit(q), e) - 2 * b * F(p, sa, unit(q), e) -
           m[std::size_t(p)] * F(q, sa, zero - unit(p), e) + 2 * b * F(q, sa, unit(p), e);
  };
  // <chi_a| (r - G)_P (r - C)_Q/|r - C|^3 |chi_b>.
  auto V = [&](int P, int Q, const Vec3& G, int e) {
    // Splits (r - G) into (r - B), which raises the ket power, and the constant B - G, which
    // vanishes with GIAOs because G is then B.
    return F(Q, zero, unit(P), e) +
           (pp.B[std::size_t(P)] - G[std::size_t(P)]) * F(Q, zero, zero, e);
  };
  std::vector<double> out(std::size_t(12 * n));
  const Vec3& G = giao ? pp.B : O;
  for (int e = 0; e < n; ++e) {
    double R[3][3];  // R[l][u] = <chi_a| r_u X_l |chi_b>
    for (int l = 0; l < 3; ++l)
      for (int u = 0; u < 3; ++u)
        R[l][u] = Pi(l, unit(u), e) + pp.A[std::size_t(u)] * Pi(l, zero, e);
    const double tr = V(0, 0, G, e) + V(1, 1, G, e) + V(2, 2, G, e);
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) {
        double s = (k == l ? tr : 0.0) - V(l, k, G, e);
        if (giao) {
          // Component k of (A - B) x r, the phase difference of the two GIAOs; it is zero when
          // both functions share a centre.
          const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
          s += (pp.A[std::size_t(k1)] - pp.B[std::size_t(k1)]) * R[l][k2] -
               (pp.A[std::size_t(k2)] - pp.B[std::size_t(k2)]) * R[l][k1];
        }
        // With n = 3, field y and moment z (k = 1, l = 2) fill block 5, which starts at element
        // 15.
        out[std::size_t((3 * k + l) * n + e)] = s;
      }
    for (int l = 0; l < 3; ++l) out[std::size_t((9 + l) * n + e)] = Pi(l, zero, e);
  }
  return out;
}

double max_abs(const std::vector<double>& x) {
  // An empty vector gives 0.
  double m = 0.0;
  for (double v : x) m = std::max(m, std::abs(v));
  return m;
}

}  // namespace nmrref
