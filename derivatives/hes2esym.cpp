/*
 * Contracts batches of second-derivative integrals, 45 values an integral, with the densities and
 * adds the result to the Hessian at the quartet's atoms and, with symmetry, at their images.
 * Hes2eSymA carries Coulomb and exchange and sums the weighted integrals of a quartet before
 * expanding them once. Hes2eSymB carries the Coulomb part alone and expands integral by integral.
 * Both walk the batch with each_part and each_quadruple and finish in place.
 */
#include "derivatives/hes2esym.h"

#include <cblas.h>

#include <cmath>

#include "derivatives/batchwalk.h"
#include "derivatives/hesadd.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"

namespace xal {

namespace {

// Atom-image table of "SymNuPr1", or none without symmetry.
const int* image_table(int natoms, int nsym) {
  // The null table is harmless to place, which reads it only when nsym is above 0.
  if (nsym <= 0) return nullptr;
  return pool_ints(getivalf(key::SymNuPr1), PoolWord(natoms) * nsym).data();
}

// Adds the quartet block at the quartet's atoms and their images.
void place(double* hess, int natoms, int nsym, const int* image, const int* a, const double* qb) {
  hes_add_quartet(hess, natoms, a, qb);
  if (nsym > 0) HesAdd4C(natoms, nsym, image, a[0], a[1], a[2], a[3], qb, hess);
}

}  // namespace

void Hes2eSymA(const double* batch, const double* da, const double* db, double* hess,
               const int* tri, double thrint, int, int nq, int npart, int nint, const int* fnc,
               const int* lab1, const int* lab2, const int*, int natoms, int nsym, int idft,
               double xfac) {
  // Hartree-Fock (idft 0) takes full exchange whatever xfac holds, so x2 = 2. A functional with
  // xfac = 0.2 gives x2 = 0.4.
  const double x2 = 2.0 * (idft == 0 ? 1.0 : xfac);
  const int* image = image_table(natoms, nsym);
  double accum[45], done78[78], qblock[144];
  each_part(BatchLayout{45, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* a, const double* g0) {
              for (double& v : accum) v = 0.0;
              each_quadruple(o, lab2, g0, 45 * std::size_t(nq),
                             [&](int i, int j, int k, int l, const double* g) {
                               const int ij = pidx(tri, i, j), kl = pidx(tri, k, l),
                                         ik = pidx(tri, i, k), jk = pidx(tri, j, k),
                                         il = pidx(tri, i, l), jl = pidx(tri, j, l);
                               // The Coulomb term uses the total density, while exchange pairs
                               // alpha with alpha and beta with beta. With every da and db element
                               // 0.5 and x2 = 2, w = 4 * 1 * 1 - 2 * (4 * 0.25) = 2.
                               const double w = 4.0 * (da[ij] + db[ij]) * (da[kl] + db[kl]) -
                                                x2 * (da[il] * da[jk] + da[jl] * da[ik] +
                                                      db[il] * db[jk] + db[jl] * db[ik]);
                               // The test is on the weight alone, not on the integral values; a
                               // weight below thrint leaves accum as it was.
                               if (std::abs(w) >= thrint) cblas_daxpy(45, w, g, 1, accum, 1);
                             });
              TrInv4C(accum, done78);
              // With false the block is overwritten, so qblock needs no clearing here, unlike in
              // Hes2eSymB.
              quartet_block(done78, qblock, false);
              place(hess, natoms, nsym, image, a, qblock);
            });
}

void Hes2eSymB(double* batch, const double* da, const double* db, double* hess, const int* tri,
               double thrint, int, int nq, int npart, int nint, const int* fnc, const int* lab1,
               const int* lab2, const int*, int natoms, int nsym) {
  const int* image = image_table(natoms, nsym);
  double done78[78], qblock[144];
  each_part(BatchLayout{45, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* a, double* g0) {
              // Must be cleared for each quartet, since quartet_block adds to it when its last
              // argument is true.
              for (double& v : qblock) v = 0.0;
              each_quadruple(o, lab2, g0, 45 * std::size_t(nq),
                             [&](int i, int j, int k, int l, double* g) {
                               const int ij = pidx(tri, i, j), kl = pidx(tri, k, l);
                               const double w = 4.0 * (da[ij] + db[ij]) * (da[kl] + db[kl]);
                               if (std::abs(w) < thrint) return;
                               // Scales the integral inside the caller's batch, which is why batch
                               // is not const here: after the call it no longer holds the plain
                               // integrals and cannot be contracted again.
                               cblas_dscal(45, w, g, 1);
                               TrInv4C(g, done78);
                               quartet_block(done78, qblock, true);
                             });
              place(hess, natoms, nsym, image, a, qblock);
            });
}

}  // namespace xal
