/*
 * Computes reference integrals with libint2 and returns them in the program's own function order
 * and normalisation. Shell tables are first turned into libint2 shells plus a list of units, one
 * for each contraction, that say where its functions belong. An engine sized for the largest shell
 * then fills a Cartesian block for each pair or quartet of units; the block is reduced to
 * spherical functions where the shell type asks for it and copied to its place in the full array.
 * libint2 must be initialised before an engine is made, so the functions that make one call
 * ensure_libint first.
 */
#include "tests/support/libint_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <libint2.hpp>

#include "framework/shelltypes.h"
#include "integrals/onel/sphtr.h"

namespace xaltest {

namespace {

int ncart(int l) { return (l + 1) * (l + 2) / 2; }

// Program component k of a shell of l -> libint2 component.
int lib_index(int l, int k) {
  // Places of xx yy zz xy xz yz in libint2's xx xy xz yy yz zz: component 2 (zz) is read from 5.
  // For other l the two orders agree.
  static constexpr int kD[6] = {0, 3, 5, 1, 2, 4};
  return l == 2 ? kD[k] : k;
}

// libint2 index of the moment component (px, py, pz) in emultipole1..3.
int moment_index(const std::array<int, 3>& p) {
  // Within one order x falls first, then y, and the triangular number counts the components with a
  // higher x power. For yz, p = (0, 1, 1): n = 2 gives offset 4, then 3 for xx, xy and xz, then 1
  // for yy, so the index is 8.
  const int n = p[0] + p[1] + p[2];
  // A multipole engine also returns the lower orders, so order n starts after 1, 1 + 3 or 1 + 3 +
  // 6 components. n must be at most 3, which check_operator tests beforehand.
  static constexpr int kOffset[4] = {0, 1, 4, 10};
  return kOffset[n] + ((n - p[0]) * (n - p[0] + 1)) / 2 + n - p[0] - p[1];
}

// One engine for an operator over shells up to l and nprim primitives.
libint2::Engine make_engine(const RefOperator& op, int maxnprim, int maxl) {
  using libint2::Operator;
  Operator o = Operator::overlap;
  switch (op.op) {
    case RefOp::overlap:
      o = Operator::overlap;
      break;
    case RefOp::kinetic:
      o = Operator::kinetic;
      break;
    case RefOp::potential:
      o = Operator::nuclear;
      break;
    case RefOp::moment: {
      const int n = op.pow[0] + op.pow[1] + op.pow[2];
      o = n == 0   ? Operator::overlap
          : n == 1 ? Operator::emultipole1
          : n == 2 ? Operator::emultipole2
                   : Operator::emultipole3;
      break;
    }
  }
  libint2::Engine e(o, std::max(maxnprim, 1), std::max(maxl, 0), 0);
  e.set_precision(0.0);
  if (op.op == RefOp::potential) {
    std::vector<std::pair<double, std::array<double, 3>>> q;
    // The sign is turned here to cancel the minus of libint2's nuclear operator, so a charge of +1
    // yields a positive potential.
    for (const RefCharge& c : op.charges) q.push_back({-c.q, {c.c[0], c.c[1], c.c[2]}});
    e.set_params(q);
  } else if (op.op == RefOp::moment && o != Operator::overlap) {
    e.set_params(std::array<double, 3>{0.0, 0.0, 0.0});
  }
  return e;
}

int result_index(const RefOperator& op) {
  if (op.op != RefOp::moment) return 0;
  return moment_index(op.pow);
}

bool check_operator(const RefOperator& op) {
  if (op.op == RefOp::moment) {
    const std::array<int, 3>& p = op.pow;
    if (p[0] < 0 || p[1] < 0 || p[2] < 0 || p[0] + p[1] + p[2] > 3) {
      ADD_FAILURE() << "libint_ref: moment order above 3";
      return false;
    }
  }
  return true;
}

libint2::Shell prim_shell(int l, double a, double coef, const Vec3& A) {
  const double c = coef * std::pow(2.0 * a / M_PI, 0.75);
  return libint2::Shell({a}, {{l, false, {c}}}, {{A[0], A[1], A[2]}}, false);
}

// Shell pair block from the engine into out(i, j) = out[i*nb + j] in the
// program's order; a screened-out pair gives zeros.
void pair_block(libint2::Engine& e, int idx, const libint2::Shell& s1, const libint2::Shell& s2,
                std::vector<double>& out) {
  const int l1 = s1.contr[0].l, l2 = s2.contr[0].l;
  const int n1 = ncart(l1), n2 = ncart(l2);
  // Zeroed before the engine runs, so the early return below leaves a block of the right size
  // rather than values from the previous pair.
  out.assign(std::size_t(n1 * n2), 0.0);
  e.compute(s1, s2);
  const double* r = e.results()[std::size_t(idx)];
  if (r == nullptr) return;
  for (int i = 0; i < n1; ++i)
    for (int j = 0; j < n2; ++j)
      out[std::size_t(i * n2 + j)] = r[lib_index(l1, i) * n2 + lib_index(l2, j)];
}

// One contraction of one program shell: its Cartesian components as pieces
// of libint2 shells (an sp shell gives an s and a p piece).
struct Unit {
  int type;
  int nfun;   // functions of the contraction (spherical count if reduced)
  int ncomp;  // Cartesian components
  int first;  // 0-based number of its first function
  // Indices rather than pointers: the shell vector grows while units are built, and
  // two_basis_matrix copies it, so a pointer could end up aimed at the wrong storage.
  std::vector<std::pair<int, int>> pieces;  // (libint2 shell, first component)
};

// Appends the libint2 shells and units of one shell table and sets nf to the highest function
// number reached. A rejected shell type fails the test and adds no unit, but the rest of the table
// is still read.
void add_units(int ncs, const int* inx, const double* bas, std::vector<libint2::Shell>& shells,
               std::vector<Unit>& units, int& nf) {
  nf = 0;
  for (int s = 0; s < ncs; ++s) {
    const int* w = inx + 12 * s;
    const int type = w[11], n = w[2], g = w[3], p0 = w[0], p1 = w[4];
    if (type < 1 || type > 13 || type == 13) {
      ADD_FAILURE() << "libint_ref: shell type " << type << " has no reference";
      continue;
    }
    const int l = xal::kShellL[std::size_t(type - 1)];
    for (int c = 0; c <= g; ++c) {
      // g counts the contractions beyond the first, so g = 0 still gives one. Each takes n
      // consecutive functions: with w[10] = 5 and n = 3, contraction 1 starts at 8. An sp shell
      // has 4 components, which ncart of a single l cannot give.
      Unit u{type, n, type == 3 ? 4 : ncart(l), w[10] + c * n, {}};
      auto make = [&](int lp, int word) {
        std::vector<double> alpha, coef;
        for (int p = p0; p < p1; ++p) {
          const double* row = bas + 13 * p;
          alpha.push_back(row[0]);
          // word counts from 1, so column 2 is row[1]. The primitive's factor is folded in here
          // because the shells are built without libint2's own normalisation.
          coef.push_back(row[word - 1] * std::pow(2.0 * row[0] / M_PI, 0.75));
        }
        const double* row = bas + 13 * p0;
        libint2::svector<double> a(alpha.begin(), alpha.end()), cf(coef.begin(), coef.end());
        shells.emplace_back(a, libint2::svector<libint2::Shell::Contraction>{{lp, false, cf}},
                            std::array<double, 3>{row[10], row[11], row[12]}, false);
        return int(shells.size()) - 1;
      };
      if (type == 3) {
        // s fills component 0 and p components 1 to 3, so the pieces together give s, x, y, z.
        // Both parts share the exponents, and each has its own coefficient column.
        u.pieces.push_back({make(0, 2), 0});
        u.pieces.push_back({make(1, 3), 1});
      } else {
        u.pieces.push_back({make(l, 2 + c), 0});
      }
      units.push_back(u);
    }
    // The maximum, not the last value, so shells need not be listed in function order. With w[10]
    // = 5, g = 1 and n = 3 the shell ends at 5 + 2 * 3 = 11.
    nf = std::max(nf, w[10] + (g + 1) * n);
  }
}

// Fills m (rows nf1 x nf2) from every unit pair.
void fill_matrix(libint2::Engine& e, int idx, const std::vector<libint2::Shell>& sh1,
                 const std::vector<Unit>& u1, const std::vector<libint2::Shell>& sh2,
                 const std::vector<Unit>& u2, int nf2, std::vector<double>& m) {
  std::vector<double> blk, piece, work;
  for (const Unit& a : u1) {
    for (const Unit& b : u2) {
      blk.assign(std::size_t(a.ncomp * b.ncomp), 0.0);
      for (const auto& [ia, ca] : a.pieces)
        for (const auto& [ib, cb] : b.pieces) {
          pair_block(e, idx, sh1[std::size_t(ia)], sh2[std::size_t(ib)], piece);
          const int na = ncart(sh1[std::size_t(ia)].contr[0].l);
          const int nb = ncart(sh2[std::size_t(ib)].contr[0].l);
          for (int i = 0; i < na; ++i)
            for (int j = 0; j < nb; ++j)
              blk[std::size_t((ca + i) * b.ncomp + cb + j)] = piece[std::size_t(i * nb + j)];
        }
      work.assign(blk.size(), 0.0);
      int rows = a.ncomp;
      // The slow index goes first, and only a true result shrinks the row count that the second
      // call must work on. For a d shell reduced to 5 functions, rows falls from 6 to 5.
      if (xal::sphtr_slow(a.type, work.data(), blk.data(), b.ncomp)) rows = a.nfun;
      xal::sphtr_fast(b.type, work.data(), blk.data(), rows);
      // The block is now read with b.nfun as its row length, so for a type that is not reduced the
      // table's function count has to equal the Cartesian count.
      for (int i = 0; i < a.nfun; ++i)
        for (int j = 0; j < b.nfun; ++j)
          m[std::size_t(a.first + i) * std::size_t(nf2) + std::size_t(b.first + j)] =
              blk[std::size_t(i * b.nfun + j)];
    }
  }
}

int max_nprim(const std::vector<libint2::Shell>& s) {
  std::size_t n = 1;
  for (const auto& x : s) n = std::max(n, x.nprim());
  return int(n);
}

int max_l(const std::vector<libint2::Shell>& s) {
  int l = 0;
  for (const auto& x : s) l = std::max(l, x.contr[0].l);
  return l;
}

}  // namespace

std::vector<double> ref_prim_block(const RefOperator& op, int la, double a, const Vec3& A, int lb,
                                   double b, const Vec3& B) {
  ensure_libint();
  if (la < 0 || lb < 0 || la > LIBINT_MAX_AM || lb > LIBINT_MAX_AM) {
    ADD_FAILURE() << "libint_ref: l above " << LIBINT_MAX_AM;
    return std::vector<double>(std::size_t(ncart(la) * ncart(lb)), 0.0);
  }
  if (!check_operator(op)) return std::vector<double>(std::size_t(ncart(la) * ncart(lb)), 0.0);
  libint2::Engine e = make_engine(op, 1, std::max(la, lb));
  std::vector<double> out;
  pair_block(e, result_index(op), prim_shell(la, a, 1.0, A), prim_shell(lb, b, 1.0, B), out);
  return out;
}

namespace {

std::vector<double> two_basis_matrix(const RefOperator& op, int ncs1, const int* inx1,
                                     const double* bas1, int ncs2, const int* inx2,
                                     const double* bas2, int& nf1, int& nf2) {
  ensure_libint();
  nf1 = nf2 = 0;
  if (!check_operator(op)) return {};
  std::vector<libint2::Shell> sh1, sh2;
  std::vector<Unit> u1, u2;
  add_units(ncs1, inx1, bas1, sh1, u1, nf1);
  // The same pointers mean the same basis, so the built shells are copied instead of converted
  // again, and a bad shell type is not reported twice. The copy keeps the order, so piece indices
  // stay valid.
  if (ncs2 == ncs1 && inx2 == inx1 && bas2 == bas1) {
    sh2 = sh1, u2 = u1, nf2 = nf1;
  } else {
    add_units(ncs2, inx2, bas2, sh2, u2, nf2);
  }
  std::vector<double> m(std::size_t(nf1) * std::size_t(nf2), 0.0);
  if (u1.empty() || u2.empty()) return m;
  libint2::Engine e =
      make_engine(op, std::max(max_nprim(sh1), max_nprim(sh2)), std::max(max_l(sh1), max_l(sh2)));
  fill_matrix(e, result_index(op), sh1, u1, sh2, u2, nf2, m);
  return m;
}

}  // namespace

std::vector<double> ref_basis_matrix(const RefOperator& op, int ncs, const int* inx,
                                     const double* basdat) {
  int nf1 = 0, nf2 = 0;
  return two_basis_matrix(op, ncs, inx, basdat, ncs, inx, basdat, nf1, nf2);
}

std::vector<double> ref_cross_overlap(int ncs1, const int* inx1, const double* bas1, int ncs2,
                                      const int* inx2, const double* bas2) {
  int nf1 = 0, nf2 = 0;
  return two_basis_matrix(RefOperator{}, ncs1, inx1, bas1, ncs2, inx2, bas2, nf1, nf2);
}

// Runs over every ordered quartet without using permutation symmetry, so time and memory grow with
// the fourth power of the basis: 50 functions already mean 6.25 million values, or 50 MB.
std::vector<double> ref_basis_eri(int ncs, const int* inx, const double* basdat, int& ncf) {
  ensure_libint();
  std::vector<libint2::Shell> sh;
  std::vector<Unit> units;
  add_units(ncs, inx, basdat, sh, units, ncf);
  const std::size_t n = std::size_t(ncf);
  std::vector<double> eri(n * n * n * n, 0.0);
  if (units.empty()) return eri;
  libint2::Engine e(libint2::Operator::coulomb, max_nprim(sh), max_l(sh), 0);
  e.set_precision(0.0);
  std::vector<double> blk, next, work;
  for (const Unit& u0 : units)
    for (const Unit& u1 : units)
      for (const Unit& u2 : units)
        for (const Unit& u3 : units) {
          const Unit* u[4] = {&u0, &u1, &u2, &u3};
          int nc[4];
          for (int k = 0; k < 4; ++k) nc[k] = u[k]->ncomp;
          blk.assign(std::size_t(nc[0] * nc[1] * nc[2] * nc[3]), 0.0);
          // Cartesian block from every combination of pieces.
          for (const auto& [i0, c0] : u0.pieces)
            for (const auto& [i1, c1] : u1.pieces)
              for (const auto& [i2, c2] : u2.pieces)
                for (const auto& [i3, c3] : u3.pieces) {
                  const libint2::Shell* s[4] = {&sh[std::size_t(i0)], &sh[std::size_t(i1)],
                                                &sh[std::size_t(i2)], &sh[std::size_t(i3)]};
                  const int first[4] = {c0, c1, c2, c3};
                  int l[4], m[4];
                  for (int k = 0; k < 4; ++k) l[k] = s[k]->contr[0].l, m[k] = ncart(l[k]);
                  e.compute(*s[0], *s[1], *s[2], *s[3]);
                  const double* r = e.results()[0];
                  if (r == nullptr) continue;
                  for (int a = 0; a < m[0]; ++a)
                    for (int b = 0; b < m[1]; ++b)
                      for (int c = 0; c < m[2]; ++c)
                        for (int d = 0; d < m[3]; ++d) {
                          const int li = ((lib_index(l[0], a) * m[1] + lib_index(l[1], b)) * m[2] +
                                          lib_index(l[2], c)) * m[3] + lib_index(l[3], d);
                          blk[std::size_t(
                              (((first[0] + a) * nc[1] + first[1] + b) * nc[2] + first[2] + c) *
                                  nc[3] + first[3] + d)] = r[li];
                        }
                }
          // Spherical reduction, one index after the other.
          for (int k = 0; k < 4; ++k) {
            // The block is seen as left slices of nc[k] x right, so index k becomes the slow one
            // that sphtr_slow reduces. For four d shells cut from 6 to 5, k = 1 has left = 5,
            // right = 36 and slice = 216, and next holds 5 * 5 * 36 = 900 values.
            std::size_t left = 1, right = 1;
            for (int q = 0; q < k; ++q) left *= std::size_t(nc[q]);
            for (int q = k + 1; q < 4; ++q) right *= std::size_t(nc[q]);
            const std::size_t slice = std::size_t(nc[k]) * right;
            work.assign(slice, 0.0);
            next.assign(left * std::size_t(u[k]->nfun) * right, 0.0);
            bool reduced = false;
            for (std::size_t a = 0; a < left; ++a) {
              // A copy, because the kernel leaves its result in the array it is given; blk must
              // stay whole in case the type is not reduced.
              std::vector<double> piece(blk.begin() + std::ptrdiff_t(a * slice),
                                        blk.begin() + std::ptrdiff_t((a + 1) * slice));
              reduced = xal::sphtr_slow(u[k]->type, work.data(), piece.data(), int(right));
              if (!reduced) break;
              std::copy(piece.begin(), piece.begin() + std::ptrdiff_t(u[k]->nfun * right),
                        next.begin() + std::ptrdiff_t(a * std::size_t(u[k]->nfun) * right));
            }
            if (!reduced) continue;
            // The swap and the new nc[k] belong together, since the next k computes its strides
            // from nc.
            blk.swap(next);
            nc[k] = u[k]->nfun;
          }
          for (int a = 0; a < nc[0]; ++a)
            for (int b = 0; b < nc[1]; ++b)
              for (int c = 0; c < nc[2]; ++c)
                for (int d = 0; d < nc[3]; ++d)
                  eri[((std::size_t(u0.first + a) * n + std::size_t(u1.first + b)) * n +
                       std::size_t(u2.first + c)) * n + std::size_t(u3.first + d)] =
                      blk[std::size_t(((a * nc[1] + b) * nc[2] + c) * nc[3] + d)];
        }
  return eri;
}

std::vector<double> ref_cross_matrix(const RefOperator& op, int ncs1, const int* inx1,
                                     const double* bas1, int ncs2, const int* inx2,
                                     const double* bas2) {
  int nf1 = 0, nf2 = 0;
  return two_basis_matrix(op, ncs1, inx1, bas1, ncs2, inx2, bas2, nf1, nf2);
}

double max_abs_diff(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size()) {
    ADD_FAILURE() << "max_abs_diff: sizes " << x.size() << " and " << y.size();
    // Infinity makes a comparison with any finite tolerance fail too, and returning here avoids
    // reading past the shorter vector.
    return INFINITY;
  }
  double d = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) d = std::max(d, std::abs(x[i] - y[i]));
  return d;
}

std::vector<double> ref_eri_sp(const RefSpShell sh[4]) {
  int n[4];
  for (int k = 0; k < 4; ++k)
    n[k] = sh[k].sp ? 4 : (sh[k].shell.l + 1) * (sh[k].shell.l + 2) / 2;
  std::vector<double> out(std::size_t(n[0] * n[1] * n[2] * n[3]), 0.0);
  // Every choice of s or p part for the sp shells.
  for (int mask = 0; mask < 16; ++mask) {
    RefShell r[4];
    int first[4], cnt[4];
    bool skip = false;
    for (int k = 0; k < 4; ++k) {
      const bool bit = (mask >> k & 1) != 0;
      r[k] = sh[k].shell;
      first[k] = 0;
      cnt[k] = n[k];
      if (sh[k].sp) {
        r[k].l = bit ? 1 : 0;
        if (bit) r[k].coefs = sh[k].pcoefs;
        first[k] = bit ? 1 : 0;
        cnt[k] = bit ? 3 : 1;
      } else if (bit) {
        // A shell that is not sp has a single part, counted with its bit clear. With sp shells at
        // 0 and 2 only, masks 0, 1, 4 and 5 are computed and the other twelve skipped.
        skip = true;
      }
    }
    if (skip) continue;
    const std::vector<double> v = ref_eri(r[0], r[1], r[2], r[3]);
    // The parts cover separate ranges of out, so values are assigned, not summed. For the p part
    // of an sp shell in first place, the first index of out runs from 1 to 3.
    for (int a = 0; a < cnt[0]; ++a)
      for (int b = 0; b < cnt[1]; ++b)
        for (int c = 0; c < cnt[2]; ++c)
          for (int d = 0; d < cnt[3]; ++d)
            out[std::size_t(((first[0] + a) * n[1] + first[1] + b) * n[2] + first[2] + c) *
                    std::size_t(n[3]) +
                std::size_t(first[3] + d)] =
                v[std::size_t(((a * cnt[1] + b) * cnt[2] + c) * cnt[3] + d)];
  }
  return out;
}

}  // namespace xaltest
