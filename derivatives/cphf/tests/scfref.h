// A closed-shell SCF on libint2's integrals over a shell table (plain
// Roothaan iterations from the core guess, no screening), for tests that
// want the density and energy-weighted density of a converged run rather
// than random matrices. Packed lower triangles, element (a, b), b <= a,
// 0-based at a(a+1)/2 + b; D = 2 C_occ C_occ^T, W = 2 C_occ e C_occ^T.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/linalg_lapack.h"
#include "tests/support/libint_ref.h"

namespace scfref {

struct Scf {
  std::vector<double> D, W;
  // The last diagonalisation: orbitals by columns (n x n), energies, and
  // the overlap and the Fock matrix it was made from, packed.
  std::vector<double> C, e, S, F;
  // With a guess: h + G(guess) at this geometry, packed.
  std::vector<double> Fguess;
  bool converged = false;
};

// guess: a packed density to start from (a nearby geometry's), else the core guess.
inline Scf rhf(int ncs, const int* inx, const double* bas, const std::vector<xaltest::RefCharge>& nuclei,
               int nocc, const std::vector<double>* guess = nullptr) {
  using xaltest::RefOp;
  xaltest::ensure_libint();
  const auto S = xaltest::ref_basis_matrix({RefOp::overlap, {}, {}}, ncs, inx, bas);
  const auto T = xaltest::ref_basis_matrix({RefOp::kinetic, {}, {}}, ncs, inx, bas);
  const auto V = xaltest::ref_basis_matrix({RefOp::potential, nuclei, {}}, ncs, inx, bas);
  int n = 0;
  const auto eri = xaltest::ref_basis_eri(ncs, inx, bas, n);
  const std::size_t nn = std::size_t(n) * n;
  std::vector<double> H(nn), F(nn), P(nn, 0.0), C(nn), B(nn), e(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < nn; ++k) H[k] = T[k] - V[k];
  const auto build_fock = [&] {
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        double g = 0.0;
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d)
            g += P[std::size_t(c * n + d)] * (eri[((std::size_t(a) * n + b) * n + c) * n + d] -
                                              0.5 * eri[((std::size_t(a) * n + c) * n + b) * n + d]);
        F[std::size_t(a * n + b)] = H[std::size_t(a * n + b)] + g;
      }
  };
  F = H;
  if (guess) {
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b)
        P[std::size_t(a * n + b)] = P[std::size_t(b * n + a)] = (*guess)[std::size_t(a * (a + 1) / 2 + b)];
    build_fock();
  }
  Scf out;
  if (guess) {
    out.Fguess.assign(std::size_t(n * (n + 1) / 2), 0.0);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) out.Fguess[std::size_t(a * (a + 1) / 2 + b)] = F[std::size_t(a * n + b)];
  }
  const int itype = 1, lwork = 64 * n;
  std::vector<double> work(static_cast<std::size_t>(lwork));
  for (int it = 0; it < 200; ++it) {
    C = F, B = S;
    int info = 0;
    dsygv_(&itype, "V", "L", &n, C.data(), &n, B.data(), &n, e.data(), work.data(), &lwork, &info, 1, 1);
    EXPECT_EQ(info, 0);
    std::vector<double> Pn(nn, 0.0);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int i = 0; i < nocc; ++i)
          Pn[std::size_t(a * n + b)] += 2.0 * C[std::size_t(i * n + a)] * C[std::size_t(i * n + b)];
    double change = 0.0;
    for (std::size_t k = 0; k < nn; ++k) change = std::max(change, std::abs(Pn[k] - P[k]));
    P = Pn;
    if (change < 1e-10) {
      out.converged = true;
      break;
    }
    build_fock();
  }
  EXPECT_TRUE(out.converged) << "reference SCF did not converge";
  double nel = 0.0;
  for (std::size_t k = 0; k < nn; ++k) nel += P[k] * S[k];
  EXPECT_NEAR(nel, 2.0 * nocc, 1e-9) << "Tr(D S)";
  out.D.assign(std::size_t(n * (n + 1) / 2), 0.0);
  out.W.assign(out.D.size(), 0.0);
  out.S.assign(out.D.size(), 0.0);
  out.F.assign(out.D.size(), 0.0);
  out.C = C;
  out.e = e;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      double w = 0.0;
      for (int i = 0; i < nocc; ++i) w += 2.0 * e[std::size_t(i)] * C[std::size_t(i * n + a)] * C[std::size_t(i * n + b)];
      out.D[std::size_t(a * (a + 1) / 2 + b)] = P[std::size_t(a * n + b)];
      out.S[std::size_t(a * (a + 1) / 2 + b)] = S[std::size_t(a * n + b)];
      out.F[std::size_t(a * (a + 1) / 2 + b)] = F[std::size_t(a * n + b)];
      out.W[std::size_t(a * (a + 1) / 2 + b)] = w;
    }
  return out;
}

}  // namespace scfref
