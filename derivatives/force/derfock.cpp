/*
 * Contracts batches of two-electron derivative integrals with densities and adds the results to
 * derivative Fock matrices for the atoms of one pass, iat1 to iat2. The entry points without
 * symmetry share the walk kernel; DerFockSymC has its own loop. In both, vectors completes the
 * derivatives of the four centres, density elements become weights, and add6 adds the products in
 * the columns of atoms inside the pass. Results accumulate, so the caller must set the output
 * arrays beforehand.
 */
#include "derivatives/force/derfock.h"

#include <cstdlib>
#include <string>

#include "integrals/fock/batchwalk.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"

namespace xal {

namespace {

// The six pair indices of a quadruple: ij, kl, ik, jl, jk, il.
struct Pairs {
  int e[6];
};

// Pairs stand in partner couples, (0,1), (2,3) and (4,5): an integral that adds to one element of
// a couple takes the density of the other. The weight helpers rely on this order.
inline Pairs pairs(const int* tri, int i, int j, int k, int l) {
  return {{pidx(tri, i, j), pidx(tri, k, l), pidx(tri, i, k), pidx(tri, j, l), pidx(tri, j, k),
           pidx(tri, i, l)}};
}

// Weights of the six elements (ij, kl, ik, jl, jk, il): Coulomb cj times
// the partner element of dj, exchange -x times the partner element of dk.
inline void jweights(const Pairs& p, const double* dj, double cj, double* w) {
  w[0] = cj * dj[p.e[1]], w[1] = cj * dj[p.e[0]];
}
inline void kweights(const Pairs& p, const double* dk, double x, double* w) {
  w[2] = -x * dk[p.e[3]], w[3] = -x * dk[p.e[2]];
  w[4] = -x * dk[p.e[5]], w[5] = -x * dk[p.e[4]];
}
inline void weights(const Pairs& p, const double* d, double cj, double x, double* w) {
  jweights(p, d, cj, w);
  kweights(p, d, x, w);
}

// The four derivative vectors (centre-major, x y z) of one quadruple.
inline void vectors(const double* g, double (*v)[3]) {
  // The centre index runs fastest within an axis, so g[4] is the y derivative for the second
  // centre. The fourth centre is not stored: moving all four together leaves the integral
  // unchanged, so its derivative is minus the sum of the others.
  for (int ax = 0; ax < 3; ++ax) {
    v[0][ax] = g[3 * ax], v[1][ax] = g[3 * ax + 1], v[2][ax] = g[3 * ax + 2];
    v[3][ax] = -(v[0][ax] + v[1][ax] + v[2][ax]);
  }
}

// Adds w(e) v at column col (0-based pass place) of the six elements.
inline void add6(double* f, int npass, int col, const Pairs& p, const double* w, const double* v,
                 int nel) {
  for (int n = 0; n < nel; ++n) {
    // x, y, z run fastest, then the place in the pass, then the pair: npass 4, col 2 and pair
    // index 5 start at 3 (20 + 2) = 66. Pairs that coincide, as ij and jk do when i = k, add to
    // the same element twice.
    double* x = f + 3 * (std::size_t(p.e[n]) * npass + col);
    x[0] += w[n] * v[0], x[1] += w[n] * v[1], x[2] += w[n] * v[2];
  }
}

// The all-atom kernels: closed (db null) or open shell, exchange weight x
// (0 with exch false: Coulomb only).
template <bool Exch>
void walk(const double* batch, const double* da, const double* db, double* fa, double* fb,
          const int* tri, int nq, int npart, int nint, const int* fnc, const int* lab1,
          const int* lab2, int iat1, int iat2, double x) {
  if (iat2 < iat1) return;
  const int npass = iat2 - iat1 + 1;
  const std::size_t stride = 9 * std::size_t(nq);
  const bool open = db != nullptr;
  // Without exchange the weights 2 to 5 stay unset, and nel = 2 keeps add6 from reading them.
  const int nel = Exch ? 6 : 2;
  each_part(BatchLayout{9, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* at, const double* g0) {
              int col[4];
              bool any = false;
              for (int n = 0; n < 4; ++n) {
                // Columns count from the first atom of the pass: for atoms 5 to 8, atom 6 gets
                // column 1 and atom 9 gets -1.
                col[n] = at[n] >= iat1 && at[n] <= iat2 ? at[n] - iat1 : -1;
                any = any || col[n] >= 0;
              }
              // The centres are common to the whole part, so one test here saves unpacking its
              // quadruples.
              if (!any) return;
              each_quadruple(o, lab2, g0, stride, [&](int i, int j, int k, int l, const double* g) {
                const Pairs pr = pairs(tri, i, j, k, l);
                double v[4][3];
                vectors(g, v);
                double wa[6], wb[6];
                if (!open) {
                  jweights(pr, da, 4.0, wa);
                  if (Exch) kweights(pr, da, x, wa);
                } else {
                  // Coulomb sees both spins, while exchange takes each spin's own density. With da
                  // = db = den / 2 the weights are half the closed-shell ones: for den 1, Coulomb
                  // 2 instead of 4 and exchange -x / 2 instead of -x.
                  wa[0] = wb[0] = 2.0 * (da[pr.e[1]] + db[pr.e[1]]);
                  wa[1] = wb[1] = 2.0 * (da[pr.e[0]] + db[pr.e[0]]);
                  if (Exch) kweights(pr, da, x, wa), kweights(pr, db, x, wb);
                }
                for (int n = 0; n < 4; ++n) {
                  if (col[n] < 0) continue;
                  add6(fa, npass, col[n], pr, wa, v[n], nel);
                  if (open) add6(fb, npass, col[n], pr, wb, v[n], nel);
                }
              });
            });
}

}  // namespace

void DerFockHFC(const double* batch, const double* den, double* fder, const int* tri, int, int nq,
                int npart, int nint, const int* fnc, const int* lab1, const int* lab2, const int*,
                int, int, int iat1, int iat2) {
  walk<true>(batch, den, nullptr, fder, nullptr, tri, nq, npart, nint, fnc, lab1, lab2, iat1, iat2,
             1.0);
}

void DerFockJKC(const double* batch, const double* den, double* fder, const int* tri, int, int nq,
                int npart, int nint, const int* fnc, const int* lab1, const int* lab2, const int*,
                int, int, double xfac, int iat1, int iat2) {
  walk<true>(batch, den, nullptr, fder, nullptr, tri, nq, npart, nint, fnc, lab1, lab2, iat1, iat2,
             xfac);
}

void DerFockJC(const double* batch, const double* den, double* fder, const int* tri, int, int nq,
               int npart, int nint, const int* fnc, const int* lab1, const int* lab2, const int*,
               int, int, int iat1, int iat2) {
  walk<false>(batch, den, nullptr, fder, nullptr, tri, nq, npart, nint, fnc, lab1, lab2, iat1, iat2,
              0.0);
}

// da and db are the two separate spin densities, since walk forms their sum for Coulomb. db must
// not be null, because walk tells the open-shell case by it.
void DerFockHFU(const double* batch, const double* da, const double* db, double* fa, double* fb,
                const int* tri, int, int nq, int npart, int nint, const int* fnc, const int* lab1,
                const int* lab2, const int*, int, int, int iat1, int iat2) {
  walk<true>(batch, da, db, fa, fb, tri, nq, npart, nint, fnc, lab1, lab2, iat1, iat2, 1.0);
}

void DerFockJKU(const double* batch, const double* da, const double* db, double* fa, double* fb,
                const int* tri, int, int nq, int npart, int nint, const int* fnc, const int* lab1,
                const int* lab2, const int*, int, int, double xfac, int iat1, int iat2) {
  walk<true>(batch, da, db, fa, fb, tri, nq, npart, nint, fnc, lab1, lab2, iat1, iat2, xfac);
}

void DerFockJU(const double* batch, const double* da, const double* db, double* fa, double* fb,
               const int* tri, int, int nq, int npart, int nint, const int* fnc, const int* lab1,
               const int* lab2, const int*, int, int, int iat1, int iat2) {
  walk<false>(batch, da, db, fa, fb, tri, nq, npart, nint, fnc, lab1, lab2, iat1, iat2, 0.0);
}

// Adds each quadruple and its images under nsym operations from the same integrals, by relabelling
// functions and atoms and applying signs. nsym may be at most 7, the size of the local tables and
// of a symfun record.
void DerFockSymC(const double* batch, const double* den, double* fder, const int* tri, int, int nq,
                 int npart, int nint, const int* fnc, const int* lab1, const int* lab2, const int*,
                 int natoms, int iat1, int iat2, const int* listrea, const int*, const int* symfun,
                 const int* symnu, int nsym, const int* signs) {
  if (iat2 < iat1) return;
  const int npass = iat2 - iat1 + 1;
  const std::size_t stride = 9 * std::size_t(nq);
  // The pass bounds are compared with places from listrea here, not with atom numbers as in walk.
  auto column = [&](int atom) {
    const int place = listrea[atom - 1];
    return place >= iat1 && place <= iat2 ? place - iat1 : -1;
  };
  each_part(BatchLayout{9, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* at, const double* g0) {
              int col[4];
              for (int n = 0; n < 4; ++n) col[n] = column(at[n]);
              // Image columns per operation (-1: outside the pass).
              int icol[7][4];
              bool ops[7] = {};
              for (int op = 0; op < nsym; ++op)
                for (int n = 0; n < 4; ++n) {
                  // Image atoms are looked up even if the original atoms have no column, since an
                  // image can fall in the pass alone.
                  icol[op][n] = column(symnu[at[n] - 1 + natoms * op]);
                  ops[op] = ops[op] || icol[op][n] >= 0;
                }
              each_quadruple(o, lab2, g0, stride, [&](int i, int j, int k, int l, const double* g) {
                double v[4][3];
                vectors(g, v);
                double w[6];
                const Pairs pr = pairs(tri, i, j, k, l);
                weights(pr, den, 4.0, 1.0, w);
                for (int n = 0; n < 4; ++n)
                  if (col[n] >= 0) add6(fder, npass, col[n], pr, w, v[n], 6);
                for (int op = 0; op < nsym; ++op) {
                  if (!ops[op]) continue;
                  const int* im = symfun + op;
                  const int fi = im[7 * (i - 1)], fj = im[7 * (j - 1)], fk = im[7 * (k - 1)],
                            fl = im[7 * (l - 1)];
                  // The integral picks up the product of the four signs: images 3, -5, 2, 7 hold
                  // one minus, so the weight factors become -4 for Coulomb and +1 for exchange.
                  // Two minuses cancel.
                  const int neg = (fi < 0) + (fj < 0) + (fk < 0) + (fl < 0);
                  const double sign = neg % 2 ? -1.0 : 1.0;
                  const Pairs pi =
                      pairs(tri, std::abs(fi), std::abs(fj), std::abs(fk), std::abs(fl));
                  // This overwrites w, so the original quadruple's contributions must be added
                  // before the loop over operations.
                  weights(pi, den, 4.0 * sign, sign, w);
                  const int* sg = signs + 3 * op;
                  for (int n = 0; n < 4; ++n) {
                    if (icol[op][n] < 0) continue;
                    // The derivative vector follows the operation too: axis signs 1, 1, -1 reverse
                    // only its z component.
                    const double vs[3] = {sg[0] * v[n][0], sg[1] * v[n][1], sg[2] * v[n][2]};
                    add6(fder, npass, icol[op][n], pi, w, vs, 6);
                  }
                }
              });
            });
}

void PrtDInt1(double thrint, const double* batch, const int*, int, int nq, int npart, int nint,
              const int*, const int* lab1, const int* lab2, const int*, int, int) {
  const int out = getivalf(key::iout);
  io::write_line(out, "    --------------------------------------");
  io::write_line(out, "    First  derivatives of 2-el. integrals ");
  io::write_line(out, "    --------------------------------------");
  io::write_line(out, "                  d/dA          d/dB         d/dC         d/dD");
  // Batch values count in units of thrint: with 1e-10, a stored 25000000 prints as 0.002500.
  const double scale = thrint;
  const BatchLayout lay{9, nq, nint, npart, lab1, lab2, nullptr};
  static const char* const kAxis[3] = {" d/dx", " d/dy", " d/dz"};
  for_each_part(lay, [&](int q, int p, const int* o) {
    each_quadruple(o, lab2, batch + lay.first(q, p), lay.stride(),
                   [&](int i, int j, int k, int l, const double* g) {
                     double v[4][3];
                     vectors(g, v);
                     for (int ax = 0; ax < 3; ++ax) {
                       std::string line;
                       if (ax == 0) {
                         for (int f : {i, j, k, l}) line += fmt::I(f, 2) + " ";
                         line += " ";
                       } else {
                         // Thirteen blanks match the label field of the x row, 4 x 3 + 1
                         // characters, which keeps the columns aligned.
                         line = std::string(13, ' ');
                       }
                       for (int n = 0; n < 4; ++n) line += fmt::F(v[n][ax] * scale, 12, 6) + " ";
                       line += std::string(" ") + kAxis[ax];
                       io::write_line(out, line);
                     }
                   });
  });
}

}  // namespace xal
