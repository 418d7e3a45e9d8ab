// An open-shell (unrestricted) SCF on libint2's integrals over a shell
// table, for tests that want converged alpha and beta matrices: plain
// iterations from the core guess with the densities mixed half and half,
// no screening. Packed lower triangles, element (a, b), b <= a, 0-based at
// a(a+1)/2 + b; Ds = Cs_occ Cs_occ^T, W = sum over spins of Cs_occ es
// Cs_occ^T; F the Fock matrices of the final densities.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/linalg_lapack.h"
#include "tests/support/libint_ref.h"

namespace uhfref {

using Vec = std::vector<double>;

// The integrals of one geometry: S, H = T - V (n x n) and the ERIs.
struct Ints {
  int n = 0;
  Vec S, H, eri;
};

inline Ints ints(int ncs, const int* inx, const double* bas,
                 const std::vector<xaltest::RefCharge>& nuclei) {
  using xaltest::RefOp;
  xaltest::ensure_libint();
  Ints r;
  r.S = xaltest::ref_basis_matrix({RefOp::overlap, {}, {}}, ncs, inx, bas);
  const Vec T = xaltest::ref_basis_matrix({RefOp::kinetic, {}, {}}, ncs, inx, bas);
  const Vec V = xaltest::ref_basis_matrix({RefOp::potential, nuclei, {}}, ncs, inx, bas);
  r.eri = xaltest::ref_basis_eri(ncs, inx, bas, r.n);
  r.H.resize(T.size());
  for (std::size_t k = 0; k < T.size(); ++k) r.H[k] = T[k] - V[k];
  return r;
}

// Fa, Fb (n x n) of the densities Pa, Pb (n x n).
inline void focks(const Ints& I, const Vec& Pa, const Vec& Pb, Vec& Fa, Vec& Fb) {
  const int n = I.n;
  Fa.assign(std::size_t(n) * n, 0.0);
  Fb = Fa;
  auto g = [&](int a, int b, int c, int d) { return I.eri[((std::size_t(a) * n + b) * n + c) * n + d]; };
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double j = 0.0, ka = 0.0, kb = 0.0;
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) {
          const std::size_t cd = std::size_t(c * n + d);
          j += (Pa[cd] + Pb[cd]) * g(a, b, c, d);
          ka += Pa[cd] * g(a, c, b, d);
          kb += Pb[cd] * g(a, c, b, d);
        }
      const std::size_t ab = std::size_t(a * n + b);
      Fa[ab] = I.H[ab] + j - ka;
      Fb[ab] = I.H[ab] + j - kb;
    }
}

inline Vec packed(int n, const Vec& M) {
  Vec p(std::size_t(n) * (n + 1) / 2);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) p[std::size_t(a * (a + 1) / 2 + b)] = M[std::size_t(a * n + b)];
  return p;
}

struct Uhf {
  Vec Ca, Cb, ea, eb;  // orbitals by columns (n x n), energies
  Vec Da, Db, Fa, Fb, W;  // packed
  bool converged = false;
};

inline Uhf uhf(int ncs, const int* inx, const double* bas,
               const std::vector<xaltest::RefCharge>& nuclei, int na, int nb) {
  const Ints I = ints(ncs, inx, bas, nuclei);
  const int n = I.n;
  const std::size_t nn = std::size_t(n) * n;
  Uhf out;
  Vec Pa(nn, 0.0), Pb(nn, 0.0), Fa = I.H, Fb = I.H;
  const int itype = 1, lwork = 64 * n;
  Vec work(static_cast<std::size_t>(lwork));
  auto solve = [&](const Vec& F, int nocc, Vec& C, Vec& e, Vec& P) {
    C = F;
    Vec B = I.S;
    e.assign(static_cast<std::size_t>(n), 0.0);
    int info = 0;
    dsygv_(&itype, "V", "L", &n, C.data(), &n, B.data(), &n, e.data(), work.data(), &lwork, &info,
           1, 1);
    EXPECT_EQ(info, 0);
    P.assign(nn, 0.0);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int i = 0; i < nocc; ++i)
          P[std::size_t(a * n + b)] += C[std::size_t(i * n + a)] * C[std::size_t(i * n + b)];
  };
  for (int it = 0; it < 500; ++it) {
    Vec Pna, Pnb;
    solve(Fa, na, out.Ca, out.ea, Pna);
    solve(Fb, nb, out.Cb, out.eb, Pnb);
    double change = 0.0;
    for (std::size_t k = 0; k < nn; ++k)
      change = std::max({change, std::abs(Pna[k] - Pa[k]), std::abs(Pnb[k] - Pb[k])});
    if (change < 1e-11) {
      out.converged = true;
      Pa = Pna;
      Pb = Pnb;
      break;
    }
    const double mix = it < 2 ? 1.0 : 0.5;
    for (std::size_t k = 0; k < nn; ++k) {
      Pa[k] += mix * (Pna[k] - Pa[k]);
      Pb[k] += mix * (Pnb[k] - Pb[k]);
    }
    focks(I, Pa, Pb, Fa, Fb);
  }
  EXPECT_TRUE(out.converged) << "reference UHF did not converge";
  // The orbitals of the converged densities' own Fock matrices.
  focks(I, Pa, Pb, Fa, Fb);
  solve(Fa, na, out.Ca, out.ea, Pa);
  solve(Fb, nb, out.Cb, out.eb, Pb);
  Vec W(nn, 0.0);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double w = 0.0;
      for (int i = 0; i < na; ++i) w += out.ea[i] * out.Ca[std::size_t(i * n + a)] * out.Ca[std::size_t(i * n + b)];
      for (int i = 0; i < nb; ++i) w += out.eb[i] * out.Cb[std::size_t(i * n + a)] * out.Cb[std::size_t(i * n + b)];
      W[std::size_t(a * n + b)] = w;
    }
  out.Da = packed(n, Pa);
  out.Db = packed(n, Pb);
  out.Fa = packed(n, Fa);
  out.Fb = packed(n, Fb);
  out.W = packed(n, W);
  return out;
}

}  // namespace uhfref
