/*
 * Turns batches of derivative integrals into forces by weighting each integral with a product of
 * density elements. The public Frc2e routines differ only in the small factor struct they pass to
 * the contract template, which loops over the functions, sums nine derivatives per quartet and
 * gets the fourth centre from the other three. FrcSymAdd then repeats the finished quartet at its
 * symmetry images. Forces are added to what the array already holds.
 */
#include "derivatives/force/frc2e.h"

#include "integrals/fock/batchwalk.h"
#include "derivatives/force/symops.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"

namespace xal {

namespace {

// Density factors, formed hierarchically: ij once per (i, j), ik and jk once
// per k, the factor per l.
struct ClosedK {
  const double* d;
  double x;
  double c = 0, xik = 0, xjk = 0;
  void ij(int e) { c = 4.0 * d[e]; }
  void k(int ik, int jk) { xik = x * d[ik], xjk = x * d[jk]; }
  // Uses what ij() and k() stored, so both must have been called for the current i, j and k. With
  // all densities 1 and x = 1, c is 4 and the factor is 4 - 1 - 1 = 2.
  double f(int kl, int il, int jl) const { return c * d[kl] - xik * d[jl] - xjk * d[il]; }
};

// Coulomb part alone; the empty k() lets contract call every factor struct in the same way.
struct ClosedJ {
  const double* d;
  double c = 0;
  void ij(int e) { c = 4.0 * d[e]; }
  void k(int, int) {}
  double f(int kl, int, int) const { return c * d[kl]; }
};

// Coulomb uses the sum of the spin densities, exchange pairs each spin with itself. For a = b =
// d/2 it reduces to ClosedK: with all d = 1 and x = 1 the terms are 4 - 4 x 0.5 = 2.
struct OpenK {
  const double *a, *b;
  double x;
  double c = 0, aik = 0, ajk = 0, bik = 0, bjk = 0;
  void ij(int e) { c = 4.0 * (a[e] + b[e]); }
  void k(int ik, int jk) {
    const double x2 = 2.0 * x;
    aik = x2 * a[ik], ajk = x2 * a[jk], bik = x2 * b[ik], bjk = x2 * b[jk];
  }
  double f(int kl, int il, int jl) const {
    return c * (a[kl] + b[kl]) - aik * a[jl] - ajk * a[il] - bik * b[jl] - bjk * b[il];
  }
};

struct OpenJ {
  const double *a, *b;
  double c = 0;
  void ij(int e) { c = 4.0 * (a[e] + b[e]); }
  void k(int, int) {}
  double f(int kl, int, int) const { return c * (a[kl] + b[kl]); }
};

// Takes fac by value because ij() and k() change its stored partial products. Index pairs are
// looked up as early in the nest as possible, leaving three lookups for the innermost loop.
template <class Fac>
void contract(Fac fac, const double* batch, double* force, const int* tri, int nq, int npart,
              int nint, const int* fnc, const int* lab1, const int* lab2, int natoms, int nsym) {
  const int s1 = lab2[0], s2 = lab2[1], s3 = lab2[2], s4 = lab2[3];
  // The image table is fetched only with symmetry present; the null pointer is never read, as the
  // FrcSymAdd call has the same condition.
  const int* image =
      nsym > 0 ? pool_ints(getivalf(key::SymNuPr), PoolWord(natoms) * nsym).data() : nullptr;
  // Distance between successive function quadruples of one quartet: the nq quartets lie side by
  // side, nine values each, so nq = 10 gives 90.
  const std::size_t stride = 9 * std::size_t(nq);
  double rec[12];
  each_part(BatchLayout{9, nq, nint, npart, lab1, lab2, nullptr}, batch, fnc,
            [&](const int* o, const int* at, const double* g0) {
              // acc[3 * axis + centre], the batch's component order.
              double acc[9] = {};
              const double* g = g0;
              // Offsets count the functions before a shell, so offset 5 with size 3 covers
              // functions 6..8. The loop order i, j, k, l must stay as it is, since g simply steps
              // on with l.
              for (int i = o[0] + 1; i <= o[0] + s1; ++i)
                for (int j = o[1] + 1; j <= o[1] + s2; ++j) {
                  fac.ij(pidx(tri, i, j));
                  for (int k = o[2] + 1; k <= o[2] + s3; ++k) {
                    fac.k(pidx(tri, i, k), pidx(tri, j, k));
                    for (int l = o[3] + 1; l <= o[3] + s4; ++l, g += stride) {
                      const double f = fac.f(pidx(tri, k, l), pidx(tri, i, l), pidx(tri, j, l));
#pragma GCC unroll 9
                      // Subtracted because a force is the negative energy derivative.
                      for (int c = 0; c < 9; ++c) acc[c] -= f * g[c];
                    }
                  }
                }
              // Reorders from axis-first to centre-first and fills in the fourth centre. Shifting
              // all centres together changes nothing, so the four values sum to zero: 1, 2 and -4
              // give 1 for the last.
              for (int ax = 0; ax < 3; ++ax) {
                const double* v = acc + 3 * ax;
                rec[ax] = v[0], rec[3 + ax] = v[1], rec[6 + ax] = v[2];
                rec[9 + ax] = -(v[0] + v[1] + v[2]);
              }
              // Several centres may sit on the same atom; their shares then simply add up, and a
              // quartet lying wholly on one atom cancels to zero within rounding.
              for (int n = 0; n < 4; ++n)
                for (int ax = 0; ax < 3; ++ax) force[3 * (at[n] - 1) + ax] += rec[3 * n + ax];
              if (nsym > 0) FrcSymAdd(natoms, nsym, image, at[0], at[1], at[2], at[3], rec, force);
            });
}

}  // namespace

// Covers the listed operations only; the quartet itself has already been added by contract.
// OpSigns must hold the signs of the same operations, in the same order, as the columns of image.
void FrcSymAdd(int natoms, int nsym, const int* image, int a, int b, int c, int d,
               const double* rec, double* force) {
  const int at[4] = {a, b, c, d};
  for (int o = 0; o < nsym; ++o) {
    const int* col = image + natoms * o;
    const double s[3] = {double(OpSigns.x[o]), double(OpSigns.y[o]), double(OpSigns.z[o])};
    for (int n = 0; n < 4; ++n) {
      // The table holds 1-based atoms: if atom 3 maps to atom 5, its share goes to force + 12.
      double* f = force + 3 * (col[at[n] - 1] - 1);
      for (int ax = 0; ax < 3; ++ax) f[ax] += s[ax] * rec[3 * n + ax];
    }
  }
}

// Plain Hartree-Fock is the hybrid case with full exchange, so both use ClosedK and differ only in
// x.
void Frc2eHFC(const double* batch, const double* d, double* force, const int* tri, int nq,
              int npart, int nint, const int* fnc, const int* lab1, const int* lab2, int natoms,
              int nsym) {
  contract(ClosedK{d, 1.0}, batch, force, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
}

void Frc2eHybC(double x, const double* batch, const double* d, double* force, const int* tri,
               int nq, int npart, int nint, const int* fnc, const int* lab1, const int* lab2,
               int natoms, int nsym) {
  contract(ClosedK{d, x}, batch, force, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
}

void Frc2eJC(const double* batch, const double* d, double* force, const int* tri, int nq, int npart,
             int nint, const int* fnc, const int* lab1, const int* lab2, int natoms, int nsym) {
  contract(ClosedJ{d}, batch, force, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
}

void Frc2eHFU(const double* batch, const double* da, const double* db, double* force,
              const int* tri, int nq, int npart, int nint, const int* fnc, const int* lab1,
              const int* lab2, int natoms, int nsym) {
  contract(OpenK{da, db, 1.0}, batch, force, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
}

void Frc2eHybU(double x, const double* batch, const double* da, const double* db, double* force,
               const int* tri, int nq, int npart, int nint, const int* fnc, const int* lab1,
               const int* lab2, int natoms, int nsym) {
  contract(OpenK{da, db, x}, batch, force, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
}

void Frc2eJU(const double* batch, const double* da, const double* db, double* force, const int* tri,
             int nq, int npart, int nint, const int* fnc, const int* lab1, const int* lab2,
             int natoms, int nsym) {
  contract(OpenJ{da, db}, batch, force, tri, nq, npart, nint, fnc, lab1, lab2, natoms, nsym);
}

}  // namespace xal
