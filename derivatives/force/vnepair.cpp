/*
 * Differentiates nuclear-attraction integrals by both shell centres and turns them into forces.
 * VneForce loops over the charges, VneCentreForce over the lower triangle of shell blocks, VnePair
 * over primitive pairs, and vneprder evaluates one primitive pair by Rys quadrature. The
 * derivative by the position of the charge is not integrated: translational invariance gives it as
 * minus the sum of the two shell derivatives.
 */
#include "derivatives/force/vnepair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "derivatives/force/d1shell.h"
#include "integrals/deriv/forcopt.h"
#include "integrals/engine/rys.h"
#include "integrals/onel/onepair.h"
#include "integrals/onel/rysnuc.h"

namespace xal {

namespace {

// These values index both the rows of kShift and the table sets in w.rt, so the two orders must
// stay the same.
enum { kPlain, kBraUp, kBraDown, kKetUp, kKetDown };

}  // namespace

// d/dA_k I(a, b) = 2 alpha I(a + 1_k, b) - a_k I(a - 1_k, b), and the same
// on the ket with beta; I(a, b) = sum over roots of Ix Iy Iz. One set of
// roots covers every shifted table: floor((la + lb + 3)/2) of them.
void vneprder(VnePairWork& w, int codeA, int codeB, double alpha, double beta, double Pab,
              const double* A, const double* B, double* XA, double* XB, const double* C) {
  const int la = angl(codeA), lb = angl(codeB), ca = ncomp(codeA), cb = ncomp(codeB);
  const double p = alpha + beta;
  double P[3], X = 0.0;
  for (int d = 0; d < 3; ++d) {
    P[d] = (alpha * A[d] + beta * B[d]) / p;
    X += (P[d] - C[d]) * (P[d] - C[d]);
  }
  // A derivative raises the total power by one, to la + lb + 1, and nr roots are exact up to
  // degree 2 nr - 1 in the squared variable. Two s shells need 1 root, two p shells 2.
  const int nr = (la + lb + 3) / 2;
  rysroots(w.rys.roots, p * X, nr);
  static constexpr int kShift[kVneSets][2][3] = {{{0, 0, 0}, {0, 0, 0}},
                                                 {{1, 1, 1}, {0, 0, 0}},
                                                 {{-1, -1, -1}, {0, 0, 0}},
                                                 {{0, 0, 0}, {1, 1, 1}},
                                                 {{0, 0, 0}, {-1, -1, -1}}};
  const std::size_t n = sizeof(double) * std::size_t(nr) * kRysTabPow * kRysTabPow;
  // All three directions are shifted at once because each one-dimensional table is used separately
  // below, so five sets cover all six derivatives. Every pass refills w.rys.tab, so its tables
  // must be copied out before the next.
  for (int s = 0; s < kVneSets; ++s) {
    rys1dshift(w.rys, codeA, codeB, Pab, p, P, A, B, C, kShift[s][0], kShift[s][1], 2);
    std::memcpy(w.rt[s][0], w.rys.tab.x, n);
    std::memcpy(w.rt[s][1], w.rys.tab.y, n);
    std::memcpy(w.rt[s][2], w.rys.tab.z, n);
  }
  const std::array<int, 3>* pa = comppow(codeA);
  const std::array<int, 3>* pb = comppow(codeB);
  const int blk = ca * cb;
  const double a2 = 2.0 * alpha, b2 = 2.0 * beta;
  for (int i = 0; i < ca; ++i)
    for (int j = 0; j < cb; ++j) {
      int idx[3];
      for (int e = 0; e < 3; ++e) idx[e] = rysidx(0, pa[i][std::size_t(e)], pb[j][std::size_t(e)]);
      const int stride = rysidx(1, 0, 0);
      double sa[3] = {0, 0, 0}, sb[3] = {0, 0, 0};
      for (int g = 0; g < nr; ++g) {
        double pl[3], da[3], db[3];
        for (int e = 0; e < 3; ++e) {
          const int k = idx[e] + g * stride;
          pl[e] = w.rt[kPlain][e][k];
          da[e] = a2 * w.rt[kBraUp][e][k] - pa[i][std::size_t(e)] * w.rt[kBraDown][e][k];
          db[e] = b2 * w.rt[kKetUp][e][k] - pb[j][std::size_t(e)] * w.rt[kKetDown][e][k];
        }
        sa[0] += da[0] * pl[1] * pl[2];
        sa[1] += pl[0] * da[1] * pl[2];
        sa[2] += pl[0] * pl[1] * da[2];
        sb[0] += db[0] * pl[1] * pl[2];
        sb[1] += pl[0] * db[1] * pl[2];
        sb[2] += pl[0] * pl[1] * db[2];
      }
      for (int e = 0; e < 3; ++e) {
        XA[e * blk + i * cb + j] = sa[e];
        XB[e * blk + i * cb + j] = sb[e];
      }
    }
}

void VnePair(VnePairWork& w, int ish, int jsh, int ig, int jg, const double* basdat, double* dA,
             double* dB, const int* inx, const double* C, double Z) {
  const D1Shell sa = d1shell(inx, ish, "VnePair"), sb = d1shell(inx, jsh, "VnePair");
  // Sums are kept in Cartesian components and packed to spherical ones only at the end, so dA and
  // dB need the Cartesian size even for spherical shells.
  const int n = 3 * sa.c * sb.c;
  std::fill_n(dA, n, 0.0);
  std::fill_n(dB, n, 0.0);
  const double thr1 = FORCOPT.thr1, az = std::abs(Z);
  double ka[kMaxCartComp], kb[kMaxCartComp];
  for (int p = sa.first; p < sa.last; ++p) {
    const double* rp = basdat + 13 * p;
    const double alpha = rp[0], sqa = std::sqrt(alpha);
    d1coefs(rp, sa, ig, ka);
    for (int q = sb.first; q < sb.last; ++q) {
      const double* rq = basdat + 13 * q;
      const double beta = rq[0];
      const double Pab = d1pref(alpha, beta, rp + 10, rq + 10);
      // The larger square root of the exponents allows for the growth on differentiation. Z enters
      // only this test and does not scale the result, which the caller must do. With thr1 = 0 no
      // pair is skipped; with Z = 0 and a positive thr1 every pair is.
      if (Pab * az * std::max(sqa, std::sqrt(beta)) < thr1) continue;
      vneprder(w, sa.code, sb.code, alpha, beta, Pab, rp + 10, rq + 10, w.xa, w.xb, C);
      d1coefs(rq, sb, jg, kb);
      d1accum(3, sa.c, sb.c, ka, kb, w.xa, dA);
      d1accum(3, sa.c, sb.c, ka, kb, w.xb, dB);
    }
  }
  d1sphpack(3, sa, sb, dA);
  d1sphpack(3, sa, sb, dB);
}

void VneCentreForce(VnePairWork& w, const int* inx, const double* basdat, int ncs,
                    const double* D, const double* C, double Z, int atom, double* F, double* dA,
                    double* dB, double* fc) {
  // With fc given, the force on the charge goes there and atom is not used; otherwise it is added
  // to that atom's entry in F.
  double* Fc = fc ? fc : F + 3 * (atom - 1);
  int oa = 0;
  for (int a = 1; a <= ncs; ++a) {
    const int* wa = inx + 12 * (a - 1);
    const int na_f = wa[2], ata = wa[1];
    for (int ga = 0; ga <= wa[3]; ++ga) {
      int ob = 0;
      for (int b = 1; b <= a; ++b) {
        const int* wb = inx + 12 * (b - 1);
        const int nb_f = wb[2], atb = wb[1];
        const int gbmax = b == a ? ga : wb[3];
        for (int gb = 0; gb <= gbmax; ++gb) {
          VnePair(w, a, b, ga, gb, basdat, dA, dB, inx, C, Z);
          const int blk = na_f * nb_f;
          double* Fa = F + 3 * (ata - 1);
          double* Fb = F + 3 * (atb - 1);
          for (int ka = 0; ka < na_f; ++ka) {
            const int I = oa + ka + 1;
            const double* Drow = D + std::size_t(I) * (I - 1) / 2;
            for (int kb = 0; kb < nb_f; ++kb) {
              const int J = ob + kb + 1;
              // Only a block paired with itself can reach J > I; in the others the ket functions
              // all come before the bra functions.
              if (J > I) continue;
              // An off-diagonal element stands for both (I, J) and (J, I): Z = 3 and D = 0.2 give
              // f = 1.2, but 0.6 on the diagonal.
              const double f = Z * (I == J ? Drow[J - 1] : 2.0 * Drow[J - 1]);
              const int m = ka * nb_f + kb;
              for (int d = 0; d < 3; ++d) {
                const double va = f * dA[d * blk + m], vb = f * dB[d * blk + m];
                // The attraction energy carries a minus sign, so the force on a shell centre is
                // plus f times the derivative. The charge takes the opposite sum, which keeps the
                // net force zero and cancels terms whose three centres are one atom.
                Fc[d] -= va + vb;
                Fa[d] += va;
                Fb[d] += vb;
              }
            }
          }
          ob += nb_f;
        }
      }
      oa += na_f;
    }
  }
}

// Adds to F without clearing it, so other force terms can already be there. Each nuclear record is
// five reals, the charge first and then the position, and its number is also the atom number in F.
void VneForce(int na, const int* inx, const double* basdat, const double* nuclei, int ncs,
              int /*ncf*/, int /*ntri*/, const double* D, double* F) {
  const auto w = std::make_unique<VnePairWork>();
  std::vector<double> dA(kVnePairMax), dB(kVnePairMax);
  for (int c = 1; c <= na; ++c) {
    const double* nc = nuclei + 5 * (c - 1);
    VneCentreForce(*w, inx, basdat, ncs, D, nc + 1, nc[0], c, F, dA.data(), dB.data());
  }
}

}  // namespace xal
