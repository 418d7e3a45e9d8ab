/*
 * Contracts the primitive integrals of a shell pair into blocks over its basis functions. giaopair
 * loops over the primitive pairs, drops those with a small prefactor, lets the kernel of the kind
 * fill w.prim and adds the result, weighted by the contraction coefficients, to Cartesian blocks
 * in result. Spherical shells are then transformed in place and the blocks moved together.
 */
#include "nmr/giaopair.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/fatal.h"
#include "framework/shelltypes.h"
#include "framework/shlang.h"
#include "integrals/onel/sphtr.h"

namespace xal {

namespace {

// Components each kind writes.
constexpr int kKindComps[6] = {0, 4, 4, 3, 12, 4};

}  // namespace

void giaopair(GiaoWork& w, int i, int j, int gi, int gj, const double* basdat, double* result,
              const int* inx, int kind, int iop, int isel, const double* C, int ncomp) {
  const int* ei = inx + 12 * (i - 1);
  const int* ej = inx + 12 * (j - 1);
  const int ti = ei[11], tj = ej[11];
  if (ti == kShellSphericalI || tj == kShellSphericalI)
    fatalerr(1, "giaopair", "spherical i shells (type 13) have no spherical transformation", i, j);
  if (kind < 1 || kind > 5) fatalerr(2, "giaopair", "integral kind outside 1..5:", kind);
  // kind must have passed its own check first, since it indexes kKindComps here.
  if (ncomp < 1 || ncomp > kKindComps[kind])
    fatalerr(3, "giaopair", "more components than the kind gives, ncomp, kind=", ncomp, kind);
  const int Li = angcode(ti), Lj = angcode(tj);
  const int nci = xal::ncomp(Li), ncj = xal::ncomp(Lj), n = nci * ncj;
  const int nfi = ei[2], nfj = ej[2];
  // The kernel writes all kcomp blocks even when fewer are wanted: kind 4 with ncomp = 9 computes
  // twelve and contracts the first nine.
  const int kcomp = kKindComps[kind];
  std::fill_n(result, std::size_t(ncomp) * n, 0.0);

  for (int pa = ei[0] + 1; pa <= ei[4]; ++pa) {
    const double* ra = basdat + 13 * (pa - 1);
    const double a = ra[0], sqa = std::sqrt(a);
    const double* A = ra + 10;
    const double ca = ra[1 + gi], cpa = ra[2];
    for (int pb = ej[0] + 1; pb <= ej[4]; ++pb) {
      const double* rb = basdat + 13 * (pb - 1);
      const double b = rb[0], sqb = std::sqrt(b);
      const double* B = rb + 10;
      const double mu = a * b / (a + b);
      const double dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
      const double s = std::sqrt(kGiaoTwoOverPi * mu / (sqa * sqb));
      // For a = b = 1 on one centre, mu = 0.5, s = 0.564 and P = 0.180.
      const double P = s * s * s * std::exp(-mu * (dx * dx + dy * dy + dz * dz));
      if (std::abs(P) < w.thr1) continue;
      double* buf = w.prim;
      switch (kind) {
        case 4: giaoshd(w, Li, Lj, kind, iop, isel, a, b, sqa, sqb, P, A, B, buf, C, kcomp * n); break;
        case 5: giaonuc(w, Li, Lj, kind, iop, isel, a, b, sqa, sqb, P, A, B, buf, C, kcomp * n); break;
        default: giaomom(w, Li, Lj, kind, iop, isel, a, b, sqa, sqb, P, A, B, buf, kcomp * n);
      }
      const double cb = rb[1 + gj], cpb = rb[2];
      double fb[kMaxCartComp];
      for (int q = 0; q < ncj; ++q) fb[q] = tj == kShellSP && q >= 1 ? cpb : cb;
      for (int c = 0; c < ncomp; ++c)
        for (int p = 0; p < nci; ++p) {
          const double fa = ti == kShellSP && p >= 1 ? cpa : ca;
          const double* src = buf + c * n + p * ncj;
          double* dst = result + c * n + p * ncj;
          for (int q = 0; q < ncj; ++q) dst[q] += fa * src[q] * fb[q];
        }
    }
  }

  // Spherical components block by block (stride n), then the blocks packed.
  const bool sphi = sphcounts(ti).ncart != 0, sphj = sphcounts(tj).ncart != 0;
  // Without a spherical shell nf equals n, so the blocks are already packed.
  if (!sphi && !sphj) return;
  for (int c = 0; c < ncomp; ++c) {
    double* blk = result + c * n;
    // The bra goes first, while each row still has ncj Cartesian ket values; the ket step then has
    // only nfi rows to treat.
    sphtr_slow(ti, w.sph, blk, ncj);
    sphtr_fast(tj, w.sph, blk, nfi);
  }
  const int nf = nfi * nfj;
  // Ascending order keeps a move from overwriting a block not yet moved. With n = 36 and nf = 25,
  // block 1 goes from 36 to 25 and overlaps its own source, which memmove allows.
  for (int c = 1; c < ncomp; ++c) std::memmove(result + c * nf, result + c * n, sizeof(double) * nf);
}

}  // namespace xal
