// The updates of one two-electron value x, shared by the Fock kernels of
// computed batches and of stored integrals. Positions are 0-based packed
// indices of the six pairs of (a, b, c, d): ab, cd (Coulomb), ac, bd, bc,
// ad (exchange); y = xfac x (xfac 1: Hartree-Fock). Inlined into the walks,
// which call them for every value.
#pragma once

namespace xal {

// Closed shell, one matrix: F(ab) += 4x D(cd), F(cd) += 4x D(ab),
// F(ac) -= y D(bd) and the three like it.
template <bool Exchange>
struct ClosedAdd {
  const double* D;
  double* F;
  double xfac;
  template <class P>
  [[gnu::always_inline]] void operator()(double x, P ab, P cd, P ac, P bd, P bc, P ad) const {
    const double x4 = 4.0 * x;
    F[ab] += x4 * D[cd];
    F[cd] += x4 * D[ab];
    if constexpr (Exchange) {
      const double y = xfac * x;
      F[ac] -= y * D[bd];
      F[bd] -= y * D[ac];
      F[bc] -= y * D[ad];
      F[ad] -= y * D[bc];
    }
  }
};

// Open shell: 2x Dt into both matrices, the exchange of each spin from its
// own density.
template <bool Exchange>
struct OpenAdd {
  const double *Da, *Db, *Dt;
  double *Fa, *Fb;
  double xfac;
  template <class P>
  [[gnu::always_inline]] void operator()(double x, P ab, P cd, P ac, P bd, P bc, P ad) const {
    const double x2 = x + x;
    const double jab = x2 * Dt[cd], jcd = x2 * Dt[ab];
    Fa[ab] += jab;
    Fa[cd] += jcd;
    Fb[ab] += jab;
    Fb[cd] += jcd;
    if constexpr (Exchange) {
      const double y = xfac * x;
      Fa[ac] -= y * Da[bd];
      Fa[bd] -= y * Da[ac];
      Fa[bc] -= y * Da[ad];
      Fa[ad] -= y * Da[bc];
      Fb[ac] -= y * Db[bd];
      Fb[bd] -= y * Db[ac];
      Fb[bc] -= y * Db[ad];
      Fb[ad] -= y * Db[bc];
    }
  }
};

}  // namespace xal
