// Shell blocks, shell pairs and pair blocks of an integral task.
//
// Shells are 1-based; the shell table inx has 12 ints per shell with shell
// 1 word 1 at element 0. Block-end arrays nblock1(0..nbl1) are indexed
// directly. Pair blocks: inpairs[b - 1] is the pair count of block b and
// ipairs[(b - 1) + ldb*(k - 1)] its k-th packed pair index (column-major,
// ldb = nbl2). The Schwarz matrix S is ncs x ncs column-major.
#pragma once
#include <string_view>

namespace xal {

// True when both shells' first exponents are at most the upper and their
// last exponents at least the lower limit of the route-1 window of type t.
bool expwin(double e1a, double e2a, double e1b, double e2b, int t);

// Whether shells a and b may share a shell block: the same type, primitive
// count and contraction count, and on route 1 both in the exponent window
// of their type (expwin); on other routes the same element (integer part
// of the centre's charge, 0 without centre) and the same primitive data
// (exponents and coefficients of every primitive: the pairs of a route-2
// block share the first pair's exponents).
bool shells_alike(const int* inx, int a, int b, int iroute, const double* xnuc,
                  const double* basdat);

// First blocking: nblock1(0..nbl1) of ncs shells; prints its lines on
// twelcom.istat and returns nbl1. xnuc: 5 reals per atom; basdat: 13 per row.
int shlblock(int ncs, const int* inx, int iroute, const double* xnuc, const double* basdat,
             int* nblock1);

// Reserves ncs+1 ints for the block ends, stores the position under
// "nblock1" and runs shlblock with twelcom.iroute.
int blocking1(int ncs, const int* inx, const double* xnuc, const double* basdat);

// iis, jjs := row and column shell of every pair in packed order.
void pairijs(int ncs, int* iis, int* jjs);

// Stops (fatal error 1 of routine) when the pairs-per-block limit is below 1.
void limpair_check(int limpair, std::string_view routine);

// Result of a pass of the pair blocking.
struct PairCount {
  int nbl2 = 0;
  int maxpair = 0;
  int total = 0;     // pairs visited, ncs(ncs+1)/2
  int retained = 0;  // pairs put into blocks
};

// One pass of the pair blocking over the shell blocks: every pair with
// S(i, j) >= thr^2 (every pair when S is null) in blocks of at most
// twelcom.limpair pairs of one pair of shell blocks. Fills inpairs and
// ipairs (leading dimension ldb) when both are given. limpair below 1 stops.
PairCount pairwalk(int nbl1, const int* nblock1, int ncs, const double* S, double thr, int* inpairs,
                   int* ipairs, int ldb);

// Counting passes: stores "ncspairs" and prints the blocking lines; with S
// the Second Blocking Procedure with its heading and threshold line.
PairCount pblcnts(int nbl1, const int* nblock1, int ncs);
PairCount pblcount(int nbl1, const int* nblock1, int ncs, const double* S);

// Sorts the pairs of blocks 1..nblocks of a table of leading dimension ldb
// (counts[b - 1] pairs in block b) by non-increasing S, ties in order.
void pblksort(int ncs, const double* S, int ldb, int nblocks, const int* counts, int* table);
// The same over the task's blocking (ldb = nbl2).
void pblsort(int ncs, const double* S, int nbl2, const int* inpairs, int* ipairs);

// isympr(k, p) := packed index of the image of pair p under operation k;
// shimg holds 7 ints per shell (entry (k, s) at shimg[(k-1) + 7(s-1)]).
void pairimg(int ncs, const int* shimg, const int* iis, const int* jjs, int* isympr, int nsym);

// Plane-wave list: the super-blocks still computed analytically, from the
// shell values f (1-based shells at f[s-1]); prints the block counts and
// returns how many were listed.
int ftcsel(int nbl2, const int* ipairs, const int* f, int ccdd, int* list);

}  // namespace xal
