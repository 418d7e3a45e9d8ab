/*
 * Builds dense one-electron matrices in which each side of the integral is a sum of shifted and
 * weighted Gaussians, such as the derivative of a basis function. The basis is first cut into
 * units of one angular momentum and one contraction. For each pair of terms, every unit becomes a
 * Cartesian shell of the shifted angular momentum, the reference integrals are taken between the
 * two derived bases, and the blocks are folded back through the unit's rows onto the original
 * functions. A test molecule and an atom lookup complete the set.
 */
#include "nmr/tests/nmrmat.h"

#include <map>

#include "tests/support/gauss_ref.h"
#include "tests/support/sphref.h"

namespace nmrmat {

namespace {

// One shell part of one contraction: its Cartesian components and the
// functions of the basis they make.
struct Unit {
  // The angular momentum is the unshifted one, and the atom is 1-based.
  int l, atom;
  xaltest::Vec3 R;
  std::vector<double> exps, coefs;
  std::vector<int> fns;                   // 0-based function numbers
  std::vector<std::vector<double>> rows;  // rows[f][k]: Cartesian component k
};

// An sp shell gives two units on the same exponents, s from coefficient column 1 and p from column
// 2: with first = 5 they own function 5 and functions 6 to 8. Any other shell gives one unit per
// contraction g, taken from column 1 + g and starting g * nf functions further on.
std::vector<Unit> units(const TBasis& b) {
  std::vector<Unit> u;
  for (int s = 1; s <= b.ncs; ++s) {
    const int type = b.word(s, 12), first = b.word(s, 11), nf = b.word(s, 3);
    auto unit = [&](int l, int col, int f0, int type_of_rows) {
      Unit x;
      x.l = l;
      x.atom = b.word(s, 2);
      x.R = b.centre(s);
      for (int p = b.word(s, 1); p < b.word(s, 5); ++p) {
        x.exps.push_back(b.bas[std::size_t(13 * p)]);
        x.coefs.push_back(b.bas[std::size_t(13 * p + col)]);
      }
      x.rows = xaltest::sph_rows(type_of_rows);
      for (std::size_t f = 0; f < x.rows.size(); ++f) x.fns.push_back(f0 + int(f));
      u.push_back(std::move(x));
    };
    if (type == 3) {
      unit(0, 1, first, 1);
      unit(1, 2, first + 1, 2);
      continue;
    }
    for (int g = 0; g <= b.word(s, 4); ++g)
      unit(xal::kShellL[std::size_t(type - 1)], 1 + g, first + g * nf, type);
  }
  return u;
}

// Cartesian type code of l.
int cart_type(int l) {
  // Indexed by l, which must lie in 0 to 6. The derived shells stay Cartesian even where the unit
  // is spherical; its rows bring in the spherical combination later.
  static constexpr int kType[7] = {1, 2, 5, 7, 8, 9, 10};
  return kType[l];
}

// The derived basis of one side term: every unit as a Cartesian shell of
// l + |s| (none below 0); offset[u] its first function, -1 when none.
TBasis derived(const std::vector<Unit>& us, const SideTerm& t, std::vector<int>& offset) {
  TBasis d;
  const int ds = t.s[0] + t.s[1] + t.s[2];
  offset.assign(us.size(), -1);
  for (std::size_t k = 0; k < us.size(); ++k) {
    const Unit& u = us[k];
    if (u.l + ds < 0) continue;
    std::vector<double> c = u.coefs;
    // The factor goes into each primitive's coefficient because it depends on the exponent and
    // cannot be applied after contraction.
    if (t.dexp)
      for (std::size_t p = 0; p < c.size(); ++p) c[p] *= -2.0 * u.exps[p];
    offset[k] = d.ncf;
    // The derived basis is not normalised: the integrals must keep the scale of the unit's own
    // coefficients.
    d.add(cart_type(u.l + ds), u.atom, u.R, u.exps, {c});
  }
  return d;
}

// Returns -1 when the powers are not in the list, as for an x component lowered in y, which gives
// (1, -1, 0). The caller drops such components.
int index_of(const std::vector<std::array<int, 3>>& order, const Shift& p) {
  for (std::size_t k = 0; k < order.size(); ++k)
    if (order[k] == p) return int(k);
  return -1;
}

}  // namespace

std::vector<double> matrix(const xaltest::RefOperator& op, const TBasis& b,
                           const std::vector<SideTerm>& bra, const std::vector<SideTerm>& ket) {
  std::vector<TermPair> pairs;
  for (const SideTerm& ta : bra)
    for (const SideTerm& tb : ket) pairs.emplace_back(ta, tb);
  return matrix_pairs(op, b, pairs);
}

std::vector<double> matrix_pairs(const xaltest::RefOperator& op, const TBasis& b,
                                 const std::vector<TermPair>& pairs) {
  const std::vector<Unit> us = units(b);
  const std::size_t n = std::size_t(b.ncf);
  std::vector<double> M(n * n, 0.0);
  for (const auto& [ta, tb] : pairs) {
    std::vector<int> oa, ob;
    const TBasis da = derived(us, ta, oa), db = derived(us, tb, ob);
    // Nothing is left on one side when every unit would fall below s, for example an s-only basis
    // with a lowering shift.
    if (da.ncs == 0 || db.ncs == 0) continue;
    const std::vector<double> X = xaltest::ref_cross_matrix(
        op, da.ncs, da.inx.data(), da.bas.data(), db.ncs, db.inx.data(), db.bas.data());
    const std::size_t nd = std::size_t(db.ncf);
    for (std::size_t ua = 0; ua < us.size(); ++ua) {
      if (oa[ua] < 0) continue;
      const Unit& A = us[ua];
      const auto pa = xaltest::cart_powers(A.l);
      const auto qa = xaltest::cart_powers(A.l + ta.s[0] + ta.s[1] + ta.s[2]);
      for (std::size_t ub = 0; ub < us.size(); ++ub) {
        if (ob[ub] < 0) continue;
        const Unit& B = us[ub];
        const auto pb = xaltest::cart_powers(B.l);
        const auto qb = xaltest::cart_powers(B.l + tb.s[0] + tb.s[1] + tb.s[2]);
        for (std::size_t ka = 0; ka < pa.size(); ++ka) {
          // The operator is named in full because Shift is a plain std::array, so argument lookup
          // searches std and not nmrref.
          const int ia = index_of(qa, nmrref::operator+(pa[ka], ta.s));
          if (ia < 0) continue;
          // The weight is the power before the shift. A term lowered in x with wdir 0 plus one
          // raised in x with dexp thus make the x derivative: l x^(l-1) - 2 alpha x^(l+1) times
          // the exponential.
          const double wa = ta.c * (ta.wdir >= 0 ? pa[ka][std::size_t(ta.wdir)] : 1);
          for (std::size_t kb = 0; kb < pb.size(); ++kb) {
            const int ib = index_of(qb, nmrref::operator+(pb[kb], tb.s));
            if (ib < 0) continue;
            const double wb = tb.c * (tb.wdir >= 0 ? pb[kb][std::size_t(tb.wdir)] : 1);
            const double x = wa * wb * X[std::size_t(oa[ua] + ia) * nd + std::size_t(ob[ub] + ib)];
            if (x == 0.0) continue;
            for (std::size_t fa = 0; fa < A.fns.size(); ++fa)
              for (std::size_t fb = 0; fb < B.fns.size(); ++fb)
                M[std::size_t(A.fns[fa]) * n + std::size_t(B.fns[fb])] +=
                    A.rows[fa][ka] * B.rows[fb][kb] * x;
          }
        }
      }
    }
  }
  return M;
}

std::vector<double> plain(const xaltest::RefOperator& op, const TBasis& b) {
  return xaltest::ref_basis_matrix(op, b.ncs, b.inx.data(), b.bas.data());
}

Molecule four_atoms() {
  Molecule m;
  const xaltest::Vec3 R[4] = {
      {0.1, -0.2, 0.3}, {1.9, 0.4, -0.5}, {-0.8, 1.6, 0.9}, {0.7, -1.3, -1.4}};
  const double Z[4] = {6.0, 7.0, 1.0, 8.0};
  TBasis& b = m.b;
  // For this s shell the two inner lists are two contractions; for the sp shells they are the s
  // and the p coefficients.
  b.add(1, 1, R[0], {4.0, 0.9, 0.2}, {{0.3, 0.6, 0.2}, {-0.4, 0.2, 0.9}});
  b.add(3, 1, R[0], {1.4, 0.35}, {{0.5, 0.6}, {0.4, 0.7}});
  b.add(4, 1, R[0], {0.8}, {{1.0}});
  b.add(2, 2, R[1], {2.2, 0.45}, {{0.5, 0.6}, {-0.7, 1.0}});
  b.add(5, 2, R[1], {1.1, 0.3}, {{0.6, 0.5}});
  b.add(6, 2, R[1], {0.9}, {{1.0}});
  b.add(1, 3, R[2], {1.5, 0.25}, {{0.7, 0.4}});
  b.add(7, 3, R[2], {0.7}, {{1.0}});
  b.add(8, 4, R[3], {1.2}, {{1.0}});
  b.add(11, 4, R[3], {0.6}, {{1.0}});
  b.add(3, 4, R[3], {2.5, 0.5}, {{0.4, 0.7}, {0.3, 0.8}});
  b.normalise();
  for (int a = 0; a < 4; ++a) m.xnuc.insert(m.xnuc.end(), {Z[a], R[a][0], R[a][1], R[a][2], 0.0});
  m.na = 4;
  return m;
}

std::vector<int> function_atoms(const TBasis& b) {
  std::vector<int> at(std::size_t(b.ncf));
  for (int s = 1; s <= b.ncs; ++s)
    for (int f = b.word(s, 11); f < b.word(s, 10); ++f) at[std::size_t(f)] = b.word(s, 2);
  return at;
}

}  // namespace nmrmat
