/*
 * Contracts batches of second-derivative integrals with density products and adds the result to
 * the Cartesian Hessian. The four entry points differ in the weight they give a function quadruple
 * and in the driver they hand it to. With exchange, contract_summed gathers the weighted 45-value
 * sets of a quartet and completes the fourth centre once. For Coulomb alone, contract_each scales,
 * completes and adds every quadruple that passes the threshold. Both drivers end in place, which
 * adds to the Hessian at the quartet's atoms and then at their symmetry images.
 */
#include "derivatives/force/hes2esym.h"

#include <cblas.h>

#include <cmath>

#include "integrals/fock/batchwalk.h"
#include "derivatives/force/hesadd.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"

namespace xal {

namespace {

// Atom-image table of "SymNuPr1", or none without symmetry.
const int* image_table(int natoms, int nsym) {
  // place reads the table only for nsym > 0, so it never follows this null pointer.
  if (nsym <= 0) return nullptr;
  return pool_ints(getivalf(key::SymNuPr1), PoolWord(natoms) * nsym).data();
}

// Adds the quartet block at the quartet's atoms and their images.
void place(double* hess, int natoms, int nsym, const int* image, const int* a, const double* qb) {
  hes_add_quartet(hess, natoms, a, qb);
  if (nsym > 0) HesAdd4C(natoms, nsym, image, a[0], a[1], a[2], a[3], qb, hess);
}

// Coulomb and exchange: the 45 values of every quadruple with |w| >= thr
// summed with weight w, one completion and placement per quartet.
template <class W>
void contract_summed(const double* batch, double* hess, double thrint, int nq, int npart,
                     int nint, const int* fnc, const int* lab1, const int* lab2, int natoms,
                     int nsym, W weight) {
  const int* image = image_table(natoms, nsym);
  double accum[45], done78[78], qblock[144];
  each_part(BatchLayout{45, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* a, const double* g0) {
              for (double& v : accum) v = 0.0;
              // In the layout (45, nq, nint, npart) neighbouring integrals lie 45 nq values apart,
              // for example 450 with nq = 10.
              each_quadruple(o, lab2, g0, 45 * std::size_t(nq),
                             [&](int i, int j, int k, int l, const double* g) {
                               const double w = weight(i, j, k, l);
                               // The threshold is compared with the weight alone, not with the
                               // size of the integrals. If no quadruple passes, accum stays zero
                               // and the Hessian keeps its values.
                               if (std::abs(w) >= thrint) cblas_daxpy(45, w, g, 1, accum, 1);
                             });
              // TrInv4C is linear, so completing the weighted sum gives the same block, up to
              // rounding, as completing each quadruple and then summing.
              TrInv4C(accum, done78);
              quartet_block(done78, qblock, false);
              place(hess, natoms, nsym, image, a, qblock);
            });
}

// Coulomb only: every quadruple with |w| >= thr scaled in place and
// completed by itself into the quartet block.
template <class W>
void contract_each(double* batch, double* hess, double thrint, int nq, int npart, int nint,
                   const int* fnc, const int* lab1, const int* lab2, int natoms, int nsym,
                   W weight) {
  const int* image = image_table(natoms, nsym);
  double done78[78], qblock[144];
  each_part(BatchLayout{45, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* a, double* g0) {
              // quartet_block adds in this driver, so values of the previous quartet would
              // otherwise be placed a second time.
              for (double& v : qblock) v = 0.0;
              each_quadruple(o, lab2, g0, 45 * std::size_t(nq),
                             [&](int i, int j, int k, int l, double* g) {
                               const double w = weight(i, j, k, l);
                               if (std::abs(w) < thrint) return;
                               // From here on the batch holds weighted values for quadruples that
                               // passed and plain ones for the rest, so it cannot be contracted
                               // again.
                               cblas_dscal(45, w, g, 1);
                               TrInv4C(g, done78);
                               quartet_block(done78, qblock, true);
                             });
              place(hess, natoms, nsym, image, a, qblock);
            });
}

}  // namespace

void Hes2eSymA(const double* batch, const double* da, const double* db, double* hess,
               const int* tri, double thrint, int, int nq, int npart, int nint, const int* fnc,
               const int* lab1, const int* lab2, const int*, int natoms, int nsym, int idft,
               double xfac) {
  // The factor 2 makes equal spin densities agree with Hes2eCX. With x = 1, all elements of da and
  // db 0.5 and so D = 1, the weight is 4 - 2 (4 x 0.25) = 2 here and 4 - (1 + 1) = 2 there.
  const double x2 = 2.0 * (idft == 0 ? 1.0 : xfac);
  contract_summed(batch, hess, thrint, nq, npart, nint, fnc, lab1, lab2, natoms, nsym,
                  [&](int i, int j, int k, int l) {
                    const int ij = pidx(tri, i, j), kl = pidx(tri, k, l), ik = pidx(tri, i, k),
                              jk = pidx(tri, j, k), il = pidx(tri, i, l), jl = pidx(tri, j, l);
                    return 4.0 * (da[ij] + db[ij]) * (da[kl] + db[kl]) -
                           x2 * (da[il] * da[jk] + da[jl] * da[ik] + db[il] * db[jk] +
                                 db[jl] * db[ik]);
                  });
}

void Hes2eSymB(double* batch, const double* da, const double* db, double* hess, const int* tri,
               double thrint, int, int nq, int npart, int nint, const int* fnc, const int* lab1,
               const int* lab2, const int*, int natoms, int nsym) {
  contract_each(batch, hess, thrint, nq, npart, nint, fnc, lab1, lab2, natoms, nsym,
                [&](int i, int j, int k, int l) {
                  const int ij = pidx(tri, i, j), kl = pidx(tri, k, l);
                  return 4.0 * (da[ij] + db[ij]) * (da[kl] + db[kl]);
                });
}

void Hes2eCX(const double* batch, const double* d, double* hess, const int* tri, double thrint,
             int, int nq, int npart, int nint, const int* fnc, const int* lab1, const int* lab2,
             const int*, int natoms, int nsym, int idft, double ax) {
  // ax counts only when idft is nonzero; with idft = 0 the exchange part enters in full.
  const double x = idft == 0 ? 1.0 : ax;
  contract_summed(batch, hess, thrint, nq, npart, nint, fnc, lab1, lab2, natoms, nsym,
                  [&](int i, int j, int k, int l) {
                    const double p = 4.0 * d[pidx(tri, i, j)];
                    const double dik = d[pidx(tri, i, k)], djk = d[pidx(tri, j, k)];
                    return p * d[pidx(tri, k, l)] -
                           x * (d[pidx(tri, i, l)] * djk + d[pidx(tri, j, l)] * dik);
                  });
}

void Hes2eCJ(double* batch, const double* d, double* hess, const int* tri, double thrint, int,
             int nq, int npart, int nint, const int* fnc, const int* lab1, const int* lab2,
             const int*, int natoms, int nsym) {
  contract_each(batch, hess, thrint, nq, npart, nint, fnc, lab1, lab2, natoms, nsym,
                [&](int i, int j, int k, int l) {
                  return 4.0 * d[pidx(tri, i, j)] * d[pidx(tri, k, l)];
                });
}

}  // namespace xal
