// giao1pot and giao1sh: shell-pair blocks into the packed first-order
// matrices.
#include <algorithm>
#include <string_view>

#include "framework/numeric.h"
#include "framework/units.h"
#include "integrals/deriv/forcopt.h"
#include "nmr/giao1e.h"
#include "nmr/giaopair.h"
#include "nmr/nmrrec.h"

namespace xal {

namespace {

// Geometry of a shell pair: the atoms' positions A, B, R = A - B, Q = A x B.
struct PairGeom {
  // Both pointers go into the caller's centre list, one word past the charge, so the list must
  // outlive the pair.
  const double* A;
  const double* B;
  double R[3], Q[3];
  bool same;  // both shells on one atom
};

// acc[x, y, z] += f X(M, I): M the blocks 1-3 of blk, I block 4, n values
// each; Xx = Ry Mz - Rz My + Qx I and cyclically.
void add_cross(const PairGeom& g, const double* blk, int n, double f, double* acc) {
  const double* Mx = blk;
  const double* My = blk + n;
  const double* Mz = blk + 2 * n;
  const double* I = blk + 3 * n;
  double* ax = acc;
  double* ay = acc + n;
  double* az = acc + 2 * n;
  const double* R = g.R;
  const double* Q = g.Q;
  // The separate branch for f = 1 only saves a multiplication; both branches give the same sums.
  if (f == 1.0) {
    for (int k = 0; k < n; ++k) {
      ax[k] += R[1] * Mz[k] - R[2] * My[k] + Q[0] * I[k];
      ay[k] += R[2] * Mx[k] - R[0] * Mz[k] + Q[1] * I[k];
      az[k] += R[0] * My[k] - R[1] * Mx[k] + Q[2] * I[k];
    }
  } else {
    for (int k = 0; k < n; ++k) {
      ax[k] += f * (R[1] * Mz[k] - R[2] * My[k] + Q[0] * I[k]);
      ay[k] += f * (R[2] * Mx[k] - R[0] * Mz[k] + Q[1] * I[k]);
      az[k] += f * (R[0] * My[k] - R[1] * Mx[k] + Q[2] * I[k]);
    }
  }
}

// The shared loop: shell i, its contraction gi, shell j <= i, contraction gj
// (up to gi on the diagonal); per pair `parts` fills ncomp accumulators of
// nf_i nf_j values and they are scattered into targets[c] at the packed
// positions ii >= jj (elements above the diagonal of one contraction are
// dropped).
template <class Parts>
void pair_loop(const int* inx, const double* xnuc, int ncs, int ncomp, double* acc,
               double* const* targets, Parts parts) {
  int fi = 0;
  for (int i = 1; i <= ncs; ++i) {
    const int* ei = inx + 12 * (i - 1);
    const int nfi = ei[2];
    for (int gi = 0; gi <= ei[3]; ++gi) {
      int fj = 0;
      for (int j = 1; j <= i; ++j) {
        const int* ej = inx + 12 * (j - 1);
        const int nfj = ej[2];
        // Stopping at gi keeps fj from passing fi, so each pair of contractions is visited once.
        const int gmax = j == i ? gi : ej[3];
        for (int gj = 0; gj <= gmax; ++gj) {
          PairGeom g;
          g.A = xnuc + 5 * (ei[1] - 1) + 1;
          g.B = xnuc + 5 * (ej[1] - 1) + 1;
          g.same = ei[1] == ej[1];
          for (int d = 0; d < 3; ++d) g.R[d] = g.A[d] - g.B[d];
          g.Q[0] = g.A[1] * g.B[2] - g.A[2] * g.B[1];
          g.Q[1] = g.A[2] * g.B[0] - g.A[0] * g.B[2];
          g.Q[2] = g.A[0] * g.B[1] - g.A[1] * g.B[0];
          const int n = nfi * nfj;
          // The callback only adds, so the accumulators are cleared for each pair. Components lie
          // n values apart, not at a fixed maximum stride, and the callback must use the same
          // spacing.
          std::fill_n(acc, std::size_t(ncomp) * n, 0.0);
          parts(i, j, gi, gj, g, n);
          for (int c = 0; c < ncomp; ++c) {
            const double* a = acc + c * n;
            double* t = targets[c];
            for (int p = 1; p <= nfi; ++p) {
              const int ii = fi + p;
              // The shift by -1 lets the 1-based jj index the row: ii = 3, jj = 2 lands on t[4],
              // the fifth packed element.
              double* row = t + std::size_t(ii) * (ii - 1) / 2 - 1;
              for (int q = 1; q <= nfj; ++q) {
                const int jj = fj + q;
                // The test matters only where both contractions are the same: a 3 by 3 block then
                // keeps 6 of its 9 values. The ket function runs fastest in the block.
                if (jj <= ii) row[jj] += a[(p - 1) * nfj + q - 1];
              }
            }
          }
          fj += nfj;
        }
      }
      fi += nfi;
    }
  }
}

}  // namespace

// The values are copied, so the NMR options, gauge origin and threshold must be final before this
// call.
void giao_settings(GiaoWork& w) {
  w.nogiao = nmropts.nogiao;
  std::copy_n(nmrarrays.origin, 3, w.origin);
  w.thr1 = FORCOPT.thr1;
}

std::unique_ptr<Giao1Work> giao1_work() {
  auto w = std::make_unique<Giao1Work>();
  giao_settings(w->k);
  return w;
}

void giao1pot(int ncent, Giao1Work& w, const int* inx, const double* basdat,
              const double* centres, int ncs, int ntri, double* fock1) {
  if (w.k.nogiao != 0) return;
  double* const targets[3] = {fock1, fock1 + ntri, fock1 + 2 * std::size_t(ntri)};
  // The pair geometry is read from the centre list itself, which works because its first records
  // are the atoms. Pairs on one atom are not skipped here, but with R = Q = 0 they add nothing.
  pair_loop(inx, centres, ncs, 3, w.acc, targets,
            [&](int i, int j, int gi, int gj, const PairGeom& g, int n) {
              for (int c = 0; c < ncent; ++c) {
                const double* rc = centres + 5 * c;
                giaopair(w.k, i, j, gi, gj, basdat, w.res, inx, 5, 0, 0, rc + 1, 4);
                // The sign is that of an electron in the field of the charge: a nucleus of charge
                // 8 scales the blocks by -8. All four blocks are scaled, since add_cross combines
                // them linearly.
                const double q = -rc[0];
                for (int k = 0; k < 4 * n; ++k) w.res[k] *= q;
                add_cross(g, w.res, n, 1.0, w.acc);
              }
            });
}

void giao1sh(int na, Giao1Work& w, const int* inx, int iprint, int ifield, const double* field,
             int iout, const double* basdat, const double* xnuc, int ncs, int ncf, int ntri,
             double* over1, double* fock1) {
  const bool giao = w.k.nogiao == 0;
  const std::size_t t = std::size_t(ntri);
  double* const targets[6] = {over1, over1 + t, over1 + 2 * t, fock1, fock1 + t, fock1 + 2 * t};
  // The six accumulators follow the order of targets, overlap first. Every giaopair call
  // overwrites w.res, so each result has to be added before the next call.
  pair_loop(inx, xnuc, ncs, 6, w.acc, targets,
            [&](int i, int j, int gi, int gj, const PairGeom& g, int n) {
              double* s1 = w.acc;
              double* h1 = w.acc + 3 * n;
              const bool terms = giao && !g.same;
              if (terms) {
                giaopair(w.k, i, j, gi, gj, basdat, w.res, inx, 1, 0, 0, nullptr, 4);
                add_cross(g, w.res, n, 1.0, s1);
              }
              // The angular-momentum part is needed for every pair, on one atom or without GIAO
              // too, so it comes before the early return. Its three blocks go in directly, with no
              // cross product.
              giaopair(w.k, i, j, gi, gj, basdat, w.res, inx, 3, 0, 0, nullptr, 3);
              for (int k = 0; k < 3 * n; ++k) h1[k] -= w.res[k];
              if (!terms) return;
              giaopair(w.k, i, j, gi, gj, basdat, w.res, inx, 2, 0, 0, nullptr, 4);
              add_cross(g, w.res, n, 1.0, h1);
              if (ifield != 1) return;
              // k selects the coordinate r_k in the integrals, and components of zero strength
              // cost no integral call.
              for (int k = 1; k <= 3; ++k) {
                const double F = field[k - 1];
                if (F == 0.0) continue;
                giaopair(w.k, i, j, gi, gj, basdat, w.res, inx, 1, k, 0, nullptr, 4);
                add_cross(g, w.res, n, F, h1);
              }
            });
  // The printed fock1 already holds the potential part, because giao1e calls giao1pot first, but
  // not yet the pseudopotential part.
  if (iprint <= 2) return;
  static constexpr std::string_view kOver[3] = {"overlapx", "overlapy", "overlapz"};
  static constexpr std::string_view kFock[3] = {"fockmatx", "fockmaty", "fockmatz"};
  for (int c = 0; c < 3; ++c) prntsq(over1 + c * t, ncf, iout, kOver[c]);
  io::write_line(iout, "*******************************");
  io::write_line(iout, "");
  io::write_line(iout, "***  constant one-el. part of the fock matrix  ***");
  io::write_line(iout, "");
  for (int c = 0; c < 3; ++c) prntsq(fock1 + c * t, ncf, iout, kFock[c]);
}

}  // namespace xal
