// Fortran LAPACK entry points (OpenBLAS), with the hidden character lengths
// that gfortran passes after the arguments.
#pragma once
#include <cstddef>

extern "C" {
// Defined in framework/linalg.cpp: warns and returns (never ends the process).
void xerbla_(const char* srname, const int* info, std::size_t);
// Each character argument has its own length among the trailing size_t values, in the same order,
// so two option letters take two lengths of 1 here.
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, std::size_t, std::size_t);
void dsyevr_(const char* jobz, const char* range, const char* uplo, const int* n, double* a,
             const int* lda, const double* vl, const double* vu, const int* il, const int* iu,
             const double* abstol, int* m, double* w, double* z, const int* ldz, int* isuppz,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info, std::size_t,
             std::size_t, std::size_t);
// m is a result, the number of eigenvalues found, and has to be compared with the number wanted
// before w and z are used.
void dspevx_(const char* jobz, const char* range, const char* uplo, const int* n, double* ap,
             const double* vl, const double* vu, const int* il, const int* iu,
             const double* abstol, int* m, double* w, double* z, const int* ldz, double* work,
             int* iwork, int* ifail, int* info, std::size_t, std::size_t, std::size_t);
double dlamch_(const char* cmach, std::size_t);
// ipiv holds 1-based row numbers. An exact zero pivot stays in U and is reported as info > 0,
// whereas ludecomp replaces it by 1e-20, so swapping one for the other needs a check of info.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dpptrf_(const char* uplo, const int* n, double* ap, int* info, std::size_t);
void dtptri_(const char* uplo, const char* diag, const int* n, double* ap, int* info, std::size_t,
             std::size_t);
// b is destroyed as well as a: it comes back holding its Cholesky factor, so a matrix needed later
// must be passed as a copy.
void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a,
            const int* lda, double* b, const int* ldb, double* w, double* work, const int* lwork,
            int* info, std::size_t, std::size_t);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t);
void dposv_(const char* uplo, const int* n, const int* nrhs, double* a, const int* lda, double* b,
            const int* ldb, int* info, std::size_t);
// Takes the factors and the ipiv left by dgetrf_, and overwrites the factors with the inverse.
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
}
