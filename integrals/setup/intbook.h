// Bookkeeping of an integral pass shared by every consumer of the package:
// counters, label-array positions, block lists, position maps and the
// shell-pair maxima of a density.
#pragma once
#include <string_view>

namespace xal {

struct BlockState;
struct PassStats;
struct TaskPlan;

// Clears tpairs of the statistics (x is always 0).
void intcnt(PassStats& s, double x);

// Starts the statistics s of one integral pass for a 4-character task word:
// intcnt(0), the stability counts and the six quartet counters to 0, and
// for "fock" the Fock-time counter to 0 and tstart1 to the CPU clock, for
// any other word the integral-time counter to 0 and tstart2 to the clock.
void intreset(PassStats& s, std::string_view word);

// Prints the pass summary of s on the plan's unit istat (timeb: the
// Fock-build seconds; the plan's set-up time tprep). A blank word prints
// the times; any other word the screening figures, nothing when no quartet
// was counted. A percentage of nothing prints 0.0.
void intstats(const TaskPlan& plan, const PassStats& s, double thr, double timea, double timeb,
              std::string_view word);

// Positions (1-based) in a label array of rows x cols quartets: offsets,
// the four shell sizes, the per-row counts.
void intlabpt(int rows, int cols, int& p1, int& p2, int& p3);

// b := list(n), list 1-based.
void getblkno(int n, const int* list, int& b);

// map(i, j) = map(j, i) = i(i-1)/2 + j for j <= i; map n x n column-major.
void trimap(int n, int* map);

// fnsh(f) := the shell (from 1) of basis function f for the functions of
// the ncs shells of inx (words 11 and 10 of a shell: first - 1 and last);
// other entries are not touched.
void fnshmap(const int* inx, int ncf, int ncs, int* fnsh);

// Shell-pair maxima of |D| over a packed density D (ncf(ncf+1)/2), into
// maxima (ncs x ncs, column-major); work holds ncf ints. Returns the square
// of the overall maximum (the block state's denmax).
double shdenmax(const int* inx, int ncf, int ncs, const double* d, double* maxima, int* work);

// Open shell: shdenmax on (|da| + |db|) / 2, formed in ncf(ncf+1)/2 pool
// words that are given back.
double shdenmaxU(const int* inx, int ncf, int ncs, const double* da, const double* db,
                 double* maxima, int* work);

// The shell-pair maxima of a pass's density into maxima (ncs x ncs) and
// the square of their largest into the state's denmax: shdenmax of d (db
// null: closed shell) or shdenmaxU of d and db (open shell). work: ncf ints.
void pair_maxima(BlockState& st, const int* inx, int ncf, int ncs, const double* d,
                 const double* db, double* maxima, int* work);

// The square of the largest entry of an ncs x ncs table of shell-pair
// maxima: the denmax shdenmax returns for the table it fills.
double denmax_of(const double* maxima, int ncs);

// The same over a square ncf x ncf matrix A, without absolute values and
// without an overall maximum.
void shmaxsq(const int* inx, int ncf, int ncs, const double* a, double* maxima, int* work);

}  // namespace xal
