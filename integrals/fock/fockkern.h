// Closed-shell Fock kernels over one computed integral batch.
//
// Batch (as calcint2 delivers it): values X(nij, slot, nkl), row fastest,
// in threshold units (integral / thr); labels (4, nkl, nij): the four shell
// offsets (first function - 1) of the quartet in row i, column j; sizes:
// the four shell sizes; counts(nij): row i holds columns 1..counts(i).
// Within a quartet the positions run over the functions of shells 1..4,
// shell 4 fastest.
//
// Matrices: packed lower triangles, (r, s), r >= s, at r(r-1)/2 + s
// (1-based); nfock matrices interleaved, matrix index fastest. map is the
// ncf x ncf position map of trimap (1-based positions, column-major).
//
// A value contributes when |x| > 0.5:
//   F(ab) += 4x D(cd), F(cd) += 4x D(ab)                 (Coulomb)
//   F(ac) -= x D(bd), F(bd) -= x D(ac),
//   F(ad) -= x D(bc), F(bc) -= x D(ad)                   (exchange, fock_*)
// The raw sums are brought to true values by fockhalf.
//
// The table kernels (all but *_big) take quartets of at most 1296
// positions (s1 s2 s3 s4, or s1 s2 s3 for the s kernels, whose fourth
// shell has one function); a larger one is an internal error (fatal).
// fock_big and coul_big read the named values "four" and "half".
#pragma once

namespace xal {

constexpr int kFockTableMax = 1296;

// nfock matrices at once.
void fock_big(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
              int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void fock_nm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void fock_sm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void coul_big(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
              int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void coul_nm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void coul_sm(int nfock, int ncf, const double* X, double* F, const double* D, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);

// One matrix.
void fock_n1(int ncf, const double* X, double* F, const double* D, const int* map, int nij,
             int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void fock_s1(int ncf, const double* X, double* F, const double* D, const int* map, int nij,
             int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void coul_n1(int ncf, const double* X, double* F, const double* D, const int* map, int nij,
             int nkl, int slot, const int* labels, const int* sizes, const int* counts);

// Exchange terms times xfac (the hybrid functionals): F(ac) -= xfac x D(bd)
// and so on; Coulomb as above. fockx_n1 takes any quartet size (up to
// kFockTableMax positions the table walk, beyond it nested loops);
// fockx_big reads "four" and "half".
void fockx_big(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
               const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
               const int* counts);
void fockx_nm(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
              const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
              const int* counts);
void fockx_sm(double xfac, int nfock, int ncf, const double* X, double* F, const double* D,
              const int* map, int nij, int nkl, int slot, const int* labels, const int* sizes,
              const int* counts);
void fockx_n1(double xfac, int ncf, const double* X, double* F, const double* D, const int* map,
              int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);

// Open shell, one pair of matrices: Fa, Fb alpha and beta Fock matrices;
// Da, Db the spin densities, Dt = Da + Db. For |x| > 0.5:
//   Fa(ab) += 2x Dt(cd), Fa(cd) += 2x Dt(ab), the same into Fb   (Coulomb)
//   Fa(ac) -= y Da(bd), Fa(bd) -= y Da(ac),
//   Fa(bc) -= y Da(ad), Fa(ad) -= y Da(bc), the same with Db into Fb
// with y = x (fock_*U) or xfac x (fockx_*U); coul_*U add Coulomb only.
// *_bigU any quartet; *_nU at most 1296 positions; *_sU a fourth shell of
// one function and s1 s2 s3 at most 1296. The raw sums go to fockscalu.
void fock_bigU(int ncf, const double* X, double* Fa, double* Fb, const double* Da,
               const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,
               const int* labels, const int* sizes, const int* counts);
void fock_nU(int ncf, const double* X, double* Fa, double* Fb, const double* Da, const double* Db,
             const double* Dt, const int* map, int nij, int nkl, int slot, const int* labels,
             const int* sizes, const int* counts);
void fock_sU(int ncf, const double* X, double* Fa, double* Fb, const double* Da, const double* Db,
             const double* Dt, const int* map, int nij, int nkl, int slot, const int* labels,
             const int* sizes, const int* counts);
void fockx_bigU(double xfac, int ncf, const double* X, double* Fa, double* Fb, const double* Da,
                const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,
                const int* labels, const int* sizes, const int* counts);
void fockx_nU(double xfac, int ncf, const double* X, double* Fa, double* Fb, const double* Da,
              const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,
              const int* labels, const int* sizes, const int* counts);
void fockx_sU(double xfac, int ncf, const double* X, double* Fa, double* Fb, const double* Da,
              const double* Db, const double* Dt, const int* map, int nij, int nkl, int slot,
              const int* labels, const int* sizes, const int* counts);
void coul_bigU(int ncf, const double* X, double* Fa, double* Fb, const double* Dt, const int* map,
               int nij, int nkl, int slot, const int* labels, const int* sizes,
               const int* counts);
void coul_nU(int ncf, const double* X, double* Fa, double* Fb, const double* Dt, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);
void coul_sU(int ncf, const double* X, double* Fa, double* Fb, const double* Dt, const int* map,
             int nij, int nkl, int slot, const int* labels, const int* sizes, const int* counts);

}  // namespace xal
