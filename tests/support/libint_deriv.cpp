// libint2's first-derivative ERIs over a whole basis, for contraction tests.
#include "tests/support/libint_deriv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <libint2.hpp>

#include "tests/support/sphref.h"

namespace xaltest {

namespace {
// Program component m of a Cartesian shell -> libint2's (d differs).
int lib_of(int l, int m) {
  // In libint2's order xx, xy, xz, yy, yz, zz, the program's component 1 (yy) is number 3 and
  // component 3 (xy) is number 1.
  static constexpr int kD[6] = {0, 3, 5, 1, 2, 4};
  return l == 2 ? kD[m] : m;
}
}  // namespace

// Without a types list every shell counts as Cartesian; otherwise the type code decides the size,
// which may differ from ncart.
int DerivBasis::nfun(std::size_t shell) const {
  return types.empty() ? ncart(shells[shell].l) : xaltest::nfun(types[shell]);
}

int DerivBasis::ncf() const {
  int n = 0;
  for (std::size_t s = 0; s < shells.size(); ++s) n += nfun(s);
  return n;
}

// Runs over all ordered shell quartets without using permutation symmetry, so every element is
// filled directly. The result holds 3*natoms blocks of ncf^4 values, last function index fastest;
// b.atoms must lie in 1..natoms.
std::vector<double> ref_basis_eri_d1(const DerivBasis& b, int natoms) {
  ensure_libint();
  const int ncs = int(b.shells.size()), ncf = b.ncf();
  const std::size_t n4 = std::size_t(ncf) * ncf * ncf * ncf;
  std::vector<double> out(std::size_t(3 * natoms) * n4, 0.0);
  std::vector<libint2::Shell> sh;
  std::vector<int> first;
  int maxl = 0, f = 0;
  std::size_t maxp = 1;
  for (const RefShell& x : b.shells) {
    if (x.pure || x.l > LIBINT2_MAX_AM_eri1) {
      ADD_FAILURE() << "ref_basis_eri_d1: Cartesian shells up to libint2's limit only";
      return out;
    }
    // The primitive factor (2a/pi)^(3/4) goes into the coefficients here, and the final false
    // below keeps libint2 from adding its own normalisation.
    std::vector<double> cf(x.exps.size());
    for (std::size_t i = 0; i < cf.size(); ++i)
      cf[i] = x.coefs[i] * std::pow(2.0 * x.exps[i] / M_PI, 0.75);
    sh.emplace_back(libint2::svector<double>(x.exps.begin(), x.exps.end()),
                    libint2::svector<libint2::Shell::Contraction>{
                        {x.l, false, libint2::svector<double>(cf.begin(), cf.end())}},
                    std::array<double, 3>{x.c[0], x.c[1], x.c[2]}, false);
    // The shell's first function is recorded before f advances; first.size() - 1 is then this
    // shell's index.
    first.push_back(f);
    f += b.nfun(first.size() - 1);
    maxl = std::max(maxl, x.l);
    maxp = std::max(maxp, x.exps.size());
  }
  libint2::Engine e(libint2::Operator::coulomb, int(maxp), maxl, 1);
  // Zero precision turns off the screening of small primitive contributions, which would otherwise
  // blur the reference.
  e.set_precision(0.0);
  for (int p = 0; p < ncs; ++p)
    for (int q = 0; q < ncs; ++q)
      for (int r = 0; r < ncs; ++r)
        for (int s = 0; s < ncs; ++s) {
          const int idx[4] = {p, q, r, s};
          e.compute(sh[std::size_t(p)], sh[std::size_t(q)], sh[std::size_t(r)], sh[std::size_t(s)]);
          int n[4], l[4], at[4], type[4], nf[4];
          for (int k = 0; k < 4; ++k) {
            const std::size_t x = std::size_t(idx[k]);
            l[k] = b.shells[x].l;
            n[k] = ncart(l[k]);
            at[k] = b.atoms[x];
            type[k] = b.types.empty() ? 0 : b.types[x];
            nf[k] = b.nfun(x);
          }
          std::vector<double> cart(std::size_t(n[0] * n[1] * n[2] * n[3]));
          // The 12 targets are x, y, z for each of the four centres in turn: t = 7 is the y
          // derivative on the third shell, r.
          for (int t = 0; t < 12; ++t) {
            const double* v = e.results()[std::size_t(t)];
            // A null target means libint2 screened the quartet out, so it adds nothing.
            if (v == nullptr) continue;
            // Only the component order changes here; the block stays Cartesian until sph_apply
            // reduces it for a basis with types.
            for (int i = 0; i < n[0]; ++i)
              for (int j = 0; j < n[1]; ++j)
                for (int k = 0; k < n[2]; ++k)
                  for (int m = 0; m < n[3]; ++m)
                    cart[std::size_t(((i * n[1] + j) * n[2] + k) * n[3] + m)] =
                        v[((std::size_t(lib_of(l[0], i)) * n[1] + lib_of(l[1], j)) * n[2] +
                           lib_of(l[2], k)) *
                              n[3] +
                          lib_of(l[3], m)];
            int sz[4] = {n[0], n[1], n[2], n[3]};
            const std::vector<double> red = b.types.empty() ? cart : sph_apply(cart, type, sz);
            // Atoms count from 1: t = 7 with shell r on atom 2 gives 3*(2-1) + 1 = 4, the y
            // coordinate of the second atom.
            const std::size_t coord = std::size_t(3 * (at[t / 3] - 1) + t % 3);
            double* o = out.data() + coord * n4;
            for (int i = 0; i < nf[0]; ++i)
              for (int j = 0; j < nf[1]; ++j)
                for (int k = 0; k < nf[2]; ++k)
                  for (int m = 0; m < nf[3]; ++m) {
                    const std::size_t a = std::size_t(first[std::size_t(p)] + i),
                                      bb = std::size_t(first[std::size_t(q)] + j),
                                      c = std::size_t(first[std::size_t(r)] + k),
                                      d = std::size_t(first[std::size_t(s)] + m);
                    // Must add, not assign: when several of the four shells sit on one atom, its
                    // derivative is the sum of their centre derivatives.
                    o[((a * ncf + bb) * ncf + c) * ncf + d] +=
                        red[std::size_t(((i * nf[1] + j) * nf[2] + k) * nf[3] + m)];
                  }
          }
        }
  return out;
}

}  // namespace xaltest
