// Bookkeeping of an integral pass shared by every consumer of the package:
// counters, label-array positions, block lists, position maps and the
// shell-pair maxima of a density.
#pragma once
#include <string_view>

namespace xal {

// Clears tpairs of the record (x is always 0).
void intcnt(double x);

// Starts the statistics of one integral pass for a 4-character task word:
// intcnt(0), the stability counts and the six quartet counters to 0, and
// for "fock" the Fock-time counter to 0 and tstart1 to the CPU clock, for
// any other word the integral-time counter to 0 and tstart2 to the clock.
void intreset(std::string_view word);

// Prints the pass summary on unit istat (timeb: the Fock-build seconds).
// A blank word prints the times; any other word the screening figures,
// nothing when no quartet was counted. A percentage of nothing prints 0.0.
void intstats(double thr, double timea, double timeb, std::string_view word);

// Positions (1-based) in a label array of rows x cols quartets: offsets,
// the four shell sizes, the per-row counts.
void intlabpt(int rows, int cols, int& p1, int& p2, int& p3);

// b := list(n), list 1-based.
void getblkno(int n, const int* list, int& b);

// map(i, j) = map(j, i) = i(i-1)/2 + j for j <= i; map n x n column-major.
void trimap(int n, int* map);

// Shell-pair maxima of |D| over a packed density D (ncf(ncf+1)/2), into
// maxima (ncs x ncs, column-major); work holds ncf ints. Stores the square of
// the overall maximum in twelcom.denmax.
void shdenmax(const int* inx, int ncf, int ncs, const double* d, double* maxima, int* work);

// Open shell: shdenmax on (|da| + |db|) / 2, formed in ncf(ncf+1)/2 pool
// words that are given back.
void shdenmaxU(const int* inx, int ncf, int ncs, const double* da, const double* db,
               double* maxima, int* work);

// The same over a square ncf x ncf matrix A, without absolute values and
// without touching twelcom.denmax.
void shmaxsq(const int* inx, int ncf, int ncs, const double* a, double* maxima, int* work);

}  // namespace xal
