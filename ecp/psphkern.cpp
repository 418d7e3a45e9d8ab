// Second-derivative pair integrals of the pseudopotentials: the kernel of
// one primitive pair, the block bookkeeping of one centre and the
// contraction over primitives of the blocks that carry values.
#include <cmath>

#include "ecp/pspdint.h"

namespace xal {

namespace {

// These values index flags and the rows of pos in psphpair, so all three must keep the same order.
enum Block { kAA, kBB, kCC, kAB, kAC, kBC };

}  // namespace

// Builds six 3 x 3 blocks for each component pair and writes them into the n3 x n3 matrix of this
// primitive pair. Only AA, BB and AB need integrals; the blocks with C follow from them. W may
// hold leftovers on entry, so flags tell for each kind whether to store or add.
void psphkern(const PspKern& k, int q, int PA, int PB, int PC, const int flags[6], double* W) {
  if (k.ci1 < k.ci0) return;
  const long n3 = 3L * q;
  // Differentiating x^n exp(-alpha x^2) gives n x^(n-1) - 2 alpha x^(n+1). A derivative by the
  // centre has the opposite sign, which cancels over two derivatives, so AA, BB and AB carry no
  // extra minus.
  const double cA = -2.0 * k.alpha, cB = -2.0 * k.beta;
  const double cA2 = cA * cA, cB2 = cB * cB, cAB = cA * cB;
  for (int u = k.ci0; u <= k.ci1; ++u) {
    const std::array<int, 3>& l = k.exi[u - 1];
    for (int v = k.cj0; v <= k.cj1; ++v) {
      const std::array<int, 3>& m = k.exj[v - 1];
      // I(sa; sb) = <l + sa|U_C|m + sb>; 0 where an exponent would be negative.
      auto I = [&](int a0, int a1, int a2, int b0, int b1, int b2) {
        const int e[6] = {l[0] + a0, l[1] + a1, l[2] + a2, m[0] + b0, m[1] + b1, m[2] + b2};
        for (int x : e)
          if (x < 0) return 0.0;
        return psp_shifted(k, e);
      };
      auto unit = [](int t, int s, int out[3]) {
        out[0] = out[1] = out[2] = 0;
        out[t] = s;
      };
      const double I00 = I(0, 0, 0, 0, 0, 0);
      // One side's block (l the exponents, c the factor, shifts on side 0 or 1).
      auto same_side = [&](const std::array<int, 3>& x, double c, double c2, int side, double blk[3][3]) {
        for (int s = 0; s < 3; ++s)
          for (int t = s; t < 3; ++t) {
            int es[3], et[3], sh[3];
            unit(s, 1, es);
            unit(t, 1, et);
            auto J = [&](int ss, int st) {
              // On equal axes the shifts add up, so J(1, 1) raises one exponent by 2; this is why
              // psphpair asks for l + 2.
              for (int r = 0; r < 3; ++r) sh[r] = ss * es[r] + st * et[r];
              return side == 0 ? I(sh[0], sh[1], sh[2], 0, 0, 0) : I(0, 0, 0, sh[0], sh[1], sh[2]);
            };
            double val;
            if (s == t) {
              // The rule applied twice on one axis. With exponent 1 and alpha = 0.5, c is -1 and
              // the entry is I(+2) - 3 I00; the lowered term needs an exponent of at least 2.
              val = c2 * J(1, 1) + c * (2 * x[t] + 1) * I00;
              if (x[t] >= 2) val += double(x[t]) * (x[t] - 1) * J(-1, -1);
            } else {
              // On different axes the two first derivatives multiply into four terms; one that
              // lowers an axis drops out when that exponent is 0.
              val = c2 * J(1, 1);
              if (x[t] >= 1) val += c * x[t] * J(1, -1);
              if (x[s] >= 1) val += c * x[s] * J(-1, 1);
              if (x[s] >= 1 && x[t] >= 1) val += double(x[s]) * x[t] * J(-1, -1);
            }
            blk[s][t] = blk[t][s] = val;
          }
      };
      double AA[3][3], BB[3][3], AB[3][3], AC[3][3], BC[3][3], CC[3][3];
      same_side(l, cA, cA2, 0, AA);
      same_side(m, cB, cB2, 1, BB);
      for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t) {
          int a[3], b[3];
          auto J = [&](int sa, int sb) {
            unit(s, sa, a);
            unit(t, sb, b);
            return I(a[0], a[1], a[2], b[0], b[1], b[2]);
          };
          double val = cAB * J(1, 1);
          if (m[t] >= 1) val += cA * m[t] * J(1, -1);
          if (l[s] >= 1) val += l[s] * cB * J(-1, 1);
          if (l[s] >= 1 && m[t] >= 1) val += double(l[s]) * m[t] * J(-1, -1);
          AB[s][t] = val;
        }
      // The centre's derivatives by translational invariance.
      for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t) {
          AC[s][t] = -(AA[s][t] + AB[s][t]);
          // AB is read transposed because its first index belongs to A, while the first index of
          // BC belongs to B.
          BC[s][t] = -(BB[s][t] + AB[t][s]);
        }
      for (int s = 0; s < 3; ++s)
        for (int t = s; t < 3; ++t) CC[s][t] = CC[t][s] = -(AC[s][t] + BC[s][t]);
      double* w = W + n3 * n3 *
                          ((k.ia - 1) + long(k.npi) * ((k.ib - 1) + long(k.npj) * ((u - 1) + long(k.nci) * (v - 1))));
      auto put = [&](int b, int row, int col, double x) {
        double& e = w[row + n3 * col];
        e = (flags[b] & 1) ? e + x : x;
      };
      // Diagonal kinds: both triangles, each entry once.
      auto diagonal = [&](int b, int P, const double X[3][3]) {
        const int o = 3 * (P - 1);
        for (int s = 0; s < 3; ++s)
          for (int t = s; t < 3; ++t) {
            put(b, o + s, o + t, X[s][t]);
            // Skipping t == s matters when adding, as a second put would count the diagonal entry
            // twice.
            if (t != s) put(b, o + t, o + s, X[s][t]);
          }
      };
      // Mixed kinds: first (X_s, Y_t) for all nine, then (Y_t, X_s).
      auto mixed = [&](int b, int PX, int PY, const double X[3][3]) {
        // If PX and PY are the same list entry, both loops hit one block, which receives X plus
        // its transpose: the two cross terms of a single atom. This needs adding, which the flags
        // from psphpair ensure.
        const int ox = 3 * (PX - 1), oy = 3 * (PY - 1);
        for (int s = 0; s < 3; ++s)
          for (int t = 0; t < 3; ++t) put(b, ox + s, oy + t, X[s][t]);
        for (int s = 0; s < 3; ++s)
          for (int t = 0; t < 3; ++t) put(b, oy + t, ox + s, X[s][t]);
      };
      // The order matters when atoms coincide. With B on A, BB and AB add to the block AA has just
      // written, and BC to that of AC; with C on A, BC adds to the block of AB.
      diagonal(kAA, PA, AA);
      diagonal(kBB, PB, BB);
      diagonal(kCC, PC, CC);
      mixed(kAB, PA, PB, AB);
      mixed(kAC, PA, PC, AC);
      mixed(kBC, PB, PC, BC);
    }
  }
}

void psphpair(const PspPairArgs& a, int q, int PA, int PB, int PC, int* cflags, int* pflags) {
  const bool fA = cflags[PA - 1] & 1, fB = cflags[PB - 1] & 1, fC = cflags[PC - 1] & 1;
  const bool cOnAB = PC == PA || PC == PB;
  int flags[6];
  // With A, B, C at 1, 2, 3 and clear cflags, all six kinds store. If that centre contributes, a
  // next one at 4 adds to AA, BB and AB but stores CC, AC and BC. Coinciding positions force
  // adding onto a block written earlier in the same kernel call.
  flags[kAA] = fA ? -1 : 0;
  flags[kBB] = PB == PA || fB ? -1 : 0;
  flags[kCC] = cOnAB || fC ? -1 : 0;
  flags[kAB] = PB == PA || (fA && fB) ? -1 : 0;
  flags[kAC] = cOnAB || (fA && fC) ? -1 : 0;
  flags[kBC] = PA == PB || cOnAB || (fB && fC) ? -1 : 0;
  const PspShell &si = *a.si, &sj = *a.sj;
  std::fill(pflags, pflags + long(si.np) * sj.np, 0);
  bool any = false;
  psp_prim_pairs(a, si.l + 2, sj.l + 2, [&](const PspKern& k) {
    pflags[(k.ia - 1) + long(si.np) * (k.ib - 1)] = 1;
    psphkern(k, q, PA, PB, PC, flags, a.D);
    any = true;
  });
  if (!any) return;
  // Set only after flags was derived from the old values, and only when some primitive pair
  // reached the kernel.
  cflags[PA - 1] = cflags[PB - 1] = cflags[PC - 1] = -1;
  // The blocks this centre stores, cleared for the pairs that never reached
  // the kernel: (row position, column position) of each clear kind.
  const int pos[6][2] = {{PA, PA}, {PB, PB}, {PC, PC}, {PA, PB}, {PA, PC}, {PB, PC}};
  bool clear = false;
  for (int b = 0; b < 6; ++b) clear = clear || !(flags[b] & 1);
  if (!clear) return;
  const long n3 = 3L * q;
  for (int jb = 0; jb < sj.np; ++jb)
    for (int ia = 0; ia < si.np; ++ia) {
      // The contraction runs over all primitive pairs, so the new blocks of skipped pairs must
      // read as 0 and not as leftovers.
      if (pflags[ia + long(si.np) * jb] != 0) continue;
      for (int v = 0; v < sj.nc; ++v)
        for (int u = 0; u < si.nc; ++u) {
          double* w = a.D + n3 * n3 * (ia + long(si.np) * (jb + long(sj.np) * (u + long(si.nc) * v)));
          for (int b = 0; b < 6; ++b) {
            if (flags[b] & 1) continue;
            const int r = 3 * (pos[b][0] - 1), c = 3 * (pos[b][1] - 1);
            for (int s = 0; s < 3; ++s)
              for (int t = 0; t < 3; ++t) {
                w[r + s + n3 * (c + t)] = 0.0;
                w[c + t + n3 * (r + s)] = 0.0;
              }
          }
        }
    }
}

// V must be zero on entry, because each primitive pair adds its weighted matrix to it. W is
// indexed by primitives and V by contractions.
void psphcontr(const PspShell& sa, const PspShell& sb, const double* basdat, int q, int n3q,
               const double* W, double* V, const int* cflags, int q0) {
  const long n2 = long(n3q) * n3q;
  for (int gb = 0; gb < sb.ngc; ++gb)
    for (int ga = 0; ga < sa.ngc; ++ga)
      for (int j = 0; j < sb.np; ++j) {
        const double* rj = basdat + 13 * (sb.p0 + j);
        // The exponent's part in the normalisation of an s Gaussian, (2a)^(3/4): a = 8 gives 8.
        const double nj = std::pow(2.0 * rj[0], 0.75);
        for (int i = 0; i < sa.np; ++i) {
          const double* ri = basdat + 13 * (sa.p0 + i);
          const double ni = std::pow(2.0 * ri[0], 0.75);
          for (int v = 0; v < sb.nc; ++v) {
            const double cv = psp_coef(rj, sb.type, gb, v, nj);
            for (int u = 0; u < sa.nc; ++u) {
              const double w = psp_coef(ri, sa.type, ga, u, ni) * cv;
              const double* src = W + n2 * (i + long(sa.np) * (j + long(sb.np) * (u + long(sa.nc) * v)));
              double* dst = V + n2 * (ga + long(sa.ngc) * (gb + long(sb.ngc) * (u + long(sa.nc) * v)));
              // The same cflags select the blocks here and in the density step of Psp_hess, so
              // both work on the same set.
              psp_hess_blocks(cflags, q, q0, [&](int r, int c) {
                for (int t = 0; t < 3; ++t)
                  for (int s = 0; s < 3; ++s) {
                    const long e = 3 * (r - 1) + s + long(n3q) * (3 * (c - 1) + t);
                    dst[e] += w * src[e];
                  }
              });
            }
          }
        }
      }
}

}  // namespace xal
