/*
 * Computes first derivatives of the one-electron matrices for the atoms of one pass, and the
 * one-electron part of the dipole derivatives. The Fder entry points share two workers, fder_st
 * for overlap, kinetic and field terms and FderVne1 for one nuclear charge. Each walks the shell
 * pairs, gets a derivative block and adds it at the slots of the two shells' atoms. Results are
 * added to arrays ordered (3, atoms in the pass, packed element), so the caller clears them
 * beforehand. DipDer1E instead contracts with the density and writes the file that dipder.cpp
 * reads.
 */
#include "derivatives/hessian/fder1e.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "derivatives/hessian/dipder.h"
#include "derivatives/hessian/pairloop.h"
#include "derivatives/force/int1pair.h"
#include "derivatives/force/vnepair.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"

namespace xal {

namespace {

// fn(q, ij, doubled) over the function pairs nu <= mu of a block.
template <class Fn>
void each_element(int ns, int nt, int mu0, int nu0, Fn fn) {
  for (int i = 1; i <= ns; ++i)
    for (int j = 1; j <= nt; ++j) {
      const int mu = mu0 + i, nu = nu0 + j;
      // Drops the upper triangle, which matters when a shell is paired with itself and the block
      // holds both (mu, nu) and (nu, mu).
      if (nu > mu) continue;
      // For a 3 x 3 block with mu0 = nu0 = 0, i = 2 and j = 1 give block position 3, packed index
      // 1 and doubled = true.
      fn((i - 1) * nt + j - 1, std::size_t(mu) * (mu - 1) / 2 + std::size_t(nu) - 1, nu != mu);
    }
}

// The slot of an atom in the pass, or -1.
int slot(const int* pos, int atom, int first, int last) {
  // With a pass over positions 3..5, an atom at position 4 gets slot 1 and one at position 7 gets
  // -1, so its share is left out of this pass.
  const int p = pos[atom - 1];
  return p >= first && p <= last ? p - first : -1;
}

// (s|op|t) derivatives by the centre of t, ket fastest, from Int1Pair(t, s).
void by_ket(Int1PairWork& w, int s, int t, int g, int h, const double* basdat, const int* inx,
            int comp, int ns, int nt, std::vector<double>& tmp, double* out) {
  // The integral keeps its value when the two functions change places, so the derivative by the
  // ket centre is found as a bra derivative with the shells swapped. The loops then transpose it
  // back: with ns = 2 and nt = 3, out[1] (i = 0, j = 1) comes from tmp[2].
  Int1Pair(w, t, s, h, g, basdat, tmp.data(), inx, 1, comp, 0);
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < ns; ++i)
      for (int j = 0; j < nt; ++j) out[d * ns * nt + i * nt + j] = tmp[std::size_t(d * ns * nt + j * ns + i)];
}

// FderKin, FderKinU, FderOvl: kind 2 (kinetic, with the field) or the
// overlap.
void fder_st(bool kinetic, int first, int last, const int* inx, int sw1, int sw2, const double* F,
             const double* basdat, int ncs, const int* pos, double* FA, double* FB) {
  const int nat = last - first + 1;
  const auto w = std::make_unique<Int1PairWork>();
  std::vector<double> T(kInt1PairMax), X(kInt1PairMax), MA(kInt1PairMax), MB(kInt1PairMax),
      tmp(kInt1PairMax);
  std::vector<int> fields;
  // Testing kinetic first matters: FderOvl passes a null F, which must not be read. Components
  // equal to zero are left out and cost no integrals.
  if (kinetic && sw1 == 1)
    for (int c = 1; c <= 3; ++c)
      if (F[c - 1] != 0.0) fields.push_back(c);
  if (kinetic && sw2 == 1)
    for (int c = 4; c <= 9; ++c)
      if (F[c - 1] != 0.0) fields.push_back(c);
  auto add = [&](int k, std::size_t ij, int d, double v) {
    // With two atoms in the pass, slot 1, element 4 and d = 0 give 3 * (1 + 2 * 4) = 27. This is
    // the order FderReord expects.
    const std::size_t e = std::size_t(d) + 3 * (std::size_t(k) + std::size_t(nat) * ij);
    FA[e] += v;
    if (FB) FB[e] += v;
  };
  each_shell_pair(inx, ncs, [&](int s, int g, int t, int h, int A, int B, int ns, int nt, int mu0, int nu0) {
    const int ka = slot(pos, A, first, last), kb = slot(pos, B, first, last);
    const int n = ns * nt;
    // Overlap and kinetic integrals depend only on A - B. On one atom the two derivatives cancel,
    // and on two atoms the derivative by B is minus that by A, so one block serves both.
    if (A != B) {
      Int1Pair(*w, s, t, g, h, basdat, T.data(), inx, kinetic ? 2 : 1, 0, 0);
      each_element(ns, nt, mu0, nu0, [&](int q, std::size_t ij, bool) {
        for (int d = 0; d < 3; ++d) {
          if (ka >= 0) add(ka, ij, d, T[std::size_t(d * n + q)]);
          if (kb >= 0) add(kb, ij, d, -T[std::size_t(d * n + q)]);
        }
      });
    }
    // Pairs on the same atom must still get here: the field operators are tied to a fixed origin,
    // so their derivatives by A and B do not cancel and both are computed.
    if (fields.empty()) return;
    std::fill_n(MA.begin(), 3 * n, 0.0);
    std::fill_n(MB.begin(), 3 * n, 0.0);
    for (int c : fields) {
      Int1Pair(*w, s, t, g, h, basdat, X.data(), inx, 1, c, 0);
      // The bra block has to be added to MA before by_ket reuses X for the ket block.
      for (int e = 0; e < 3 * n; ++e) MA[std::size_t(e)] += F[c - 1] * X[std::size_t(e)];
      by_ket(*w, s, t, g, h, basdat, inx, c, ns, nt, tmp, X.data());
      for (int e = 0; e < 3 * n; ++e) MB[std::size_t(e)] += F[c - 1] * X[std::size_t(e)];
    }
    each_element(ns, nt, mu0, nu0, [&](int q, std::size_t ij, bool) {
      for (int d = 0; d < 3; ++d) {
        if (ka >= 0) add(ka, ij, d, MA[std::size_t(d * n + q)]);
        if (kb >= 0) add(kb, ij, d, MB[std::size_t(d * n + q)]);
      }
    });
  });
}

void fder_vne(int na, int first, int last, const int* inx, const double* basdat,
              const double* xnuc, int ncs, const int* pos, double* FA, double* FB) {
  // The centres after the first na, ndum1 of them, act as charges too. They have no place in pos,
  // so they contribute through the shells' atoms alone.
  const int n = na + getivalf(key::ndum1);
  for (int c = 1; c <= n; ++c) {
    const int cp = c <= na ? pos[c - 1] : 0;
    FderVne1(c <= na && cp >= first && cp <= last, c, cp, first, last, inx, basdat, xnuc, ncs, pos,
             FA, FB);
  }
}

}  // namespace

void FderKin(int first, int last, const int* inx, int sw1, int sw2, const double F[9],
             const double* basdat, int ncs, const int* pos, double* FA) {
  fder_st(true, first, last, inx, sw1, sw2, F, basdat, ncs, pos, FA, nullptr);
}

void FderKinU(int first, int last, const int* inx, int sw1, int sw2, const double F[9],
              const double* basdat, int ncs, const int* pos, double* FA, double* FB) {
  // The same values go to both arrays, since these one-electron terms do not depend on spin.
  fder_st(true, first, last, inx, sw1, sw2, F, basdat, ncs, pos, FA, FB);
}

void FderOvl(int first, int last, const int* inx, const double* basdat, int ncs, const int* pos,
             double* FA) {
  fder_st(false, first, last, inx, 0, 0, nullptr, basdat, ncs, pos, FA, nullptr);
}

void FderVne(int na, int first, int last, const int* inx, const double* basdat,
             const double* xnuc, int ncs, const int* pos, double* FA) {
  fder_vne(na, first, last, inx, basdat, xnuc, ncs, pos, FA, nullptr);
}

void FderVneU(int na, int first, int last, const int* inx, const double* basdat,
              const double* xnuc, int ncs, const int* pos, double* FA, double* FB) {
  fder_vne(na, first, last, inx, basdat, xnuc, ncs, pos, FA, FB);
}

// Adds the derivatives of -Z/|r - C| for the one centre c. When inpass is true, cpos must lie in
// first..last, as it becomes the slot for the term on the charge's own position; otherwise cpos is
// not used.
void FderVne1(bool inpass, int c, int cpos, int first, int last, const int* inx,
              const double* basdat, const double* xnuc, int ncs, const int* pos, double* FA,
              double* FB) {
  const int nat = last - first + 1;
  const double* cc = xnuc + 5 * std::size_t(c - 1);
  const double Z = cc[0];
  // Kept on the heap because of its size: the arrays xa and xb alone take 37632 bytes.
  const auto w = std::make_unique<VnePairWork>();
  std::vector<double> dA(kInt1PairMax), dB(kInt1PairMax);
  auto add = [&](int k, std::size_t ij, int d, double v) {
    const std::size_t e = std::size_t(d) + 3 * (std::size_t(k) + std::size_t(nat) * ij);
    FA[e] += v;
    if (FB) FB[e] += v;
  };
  each_shell_pair(inx, ncs, [&](int s, int g, int t, int h, int A, int B, int ns, int nt, int mu0, int nu0) {
    // The blocks come back for a unit charge, Z being used there for screening, so the factor Z is
    // applied below.
    VnePair(*w, s, t, g, h, basdat, dA.data(), dB.data(), inx, cc + 1, Z);
    const int ka = slot(pos, A, first, last), kb = slot(pos, B, first, last), n = ns * nt;
    each_element(ns, nt, mu0, nu0, [&](int q, std::size_t ij, bool) {
      for (int d = 0; d < 3; ++d) {
        const double a = dA[std::size_t(d * n + q)], b = dB[std::size_t(d * n + q)];
        // Moving all three centres together changes nothing, so the terms cancel: Z = 6, a = 0.2
        // and b = -0.05 give 0.9 on the charge, -1.2 on A and 0.3 on B. If the charge sits on one
        // of the shells' atoms, both terms add up in the same slot.
        if (inpass) add(cpos - first, ij, d, Z * (a + b));
        if (ka >= 0) add(ka, ij, d, -Z * a);
        if (kb >= 0) add(kb, ij, d, -Z * b);
      }
    });
  });
}

// Contracts the derivative dipole integrals with the packed density D0 and stores the result in P,
// ordered (3, na, dipole component). It has to run before RdDerivTemp, which reads the file
// written at the end.
void DipDer1E(int na, const int* inx, const double* basdat, int ncs, const double* D0, double* P) {
  std::fill_n(P, 9 * std::size_t(na), 0.0);
  const auto w = std::make_unique<Int1PairWork>();
  std::vector<double> A(kInt1PairMax), B(kInt1PairMax), tmp(kInt1PairMax);
  each_shell_pair(inx, ncs, [&](int s, int g, int t, int h, int atA, int atB, int ns, int nt, int mu0, int nu0) {
    const int n = ns * nt;
    for (int c = 1; c <= 3; ++c) {
      Int1Pair(*w, s, t, g, h, basdat, A.data(), inx, 1, c, 0);
      by_ket(*w, s, t, g, h, basdat, inx, c, ns, nt, tmp, B.data());
      each_element(ns, nt, mu0, nu0, [&](int q, std::size_t ij, bool twice) {
        // An off-diagonal element stands for (mu, nu) and (nu, mu), of which the loop visits one,
        // hence the factor 2.
        const double d = (twice ? 2.0 : 1.0) * D0[ij];
        for (int a = 0; a < 3; ++a) {
          P[std::size_t(a) + 3 * (std::size_t(atA - 1) + std::size_t(na) * (c - 1))] -= d * A[std::size_t(a * n + q)];
          P[std::size_t(a) + 3 * (std::size_t(atB - 1) + std::size_t(na) * (c - 1))] -= d * B[std::size_t(a * n + q)];
        }
      });
    }
  });
  std::vector<std::string> lines;
  for (int at = 0; at < na; ++at)
    for (int a = 0; a < 3; ++a) {
      auto p = [&](int c) { return P[std::size_t(a) + 3 * (std::size_t(at) + std::size_t(na) * c)]; };
      // Ten blanks and three F20.14 fields make the 70 columns RdDerivTemp asks for. There is one
      // line for each atom and direction, with the dipole components side by side.
      lines.push_back(std::string(10, ' ') + fmt::F(p(0), 20, 14) + fmt::F(p(1), 20, 14) +
                      fmt::F(p(2), 20, 14));
    }
  jfio::replace_file(deriv_temp_path(), lines, "DipDer1E");
}

}  // namespace xal
