// The small-memory MP2 integral route: for a strip of the i shell icsh and
// a strip of the k shell kcsh, every (ij|kl) with j and l over the shells
// of the task's second and fourth shell lists, as the X matrices
// X(l, j, k, i) = (ij|kl) / thresh (mp2scat.h's layout), with the lists
// of the j and l functions that received integrals; and the dump of X.
//
// The integral task must be set up for MP2 (twoinitm, task code 5) with
// symmetry off; the routes run the pair-list driver over their own
// blocking (mp2blkset.h) with the caller's block state, whose screening
// word, fixed shell pair and pair lists they set (the pair lists for the
// call only).
#pragma once
#include <span>
#include <cstdint>

#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/mp2pass.h"

namespace xal {

struct BlockState;

// One strip pair's results.
struct Mp2Ints {
  std::int64_t nint = 0;  // integrals delivered (parts x quartets x functions); 0: none
  int nj = 0, nl = 0;     // lengths of the j and l lists
};

// X (room for ncf^2 (kcf2 - kcf1 + 1)(icf2 - icf1 + 1) reals), jlist,
// llist, cols: ncf ints each (work in; jlist and llist return the
// functions that received integrals in increasing order, the entries past
// the counts holding leftover flags). fnsh: the shell of each function
// (function f at f - 1); dsmx: the ncs x ncs screening maxima; iprint < 0
// adds the dump. Columns of X that no integral touched keep their
// contents. Reserves and releases inside a pool mark.
Mp2Ints mp2intsml(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh, int icf1,
                  int icf2, int kcsh, int kcf1, int kcf2, const int* fnsh, const double* dsmx,
                  int iprint, double* X, int* jlist, int* llist, int* cols);

// One memory pass of the small route over the function ranges a (of icsh)
// and k (of kcsh): X, (a) (k) ncf^2 reals, taken from the pool (the caller
// releases it with relmem(1) when done with X) and filled by mp2intsml
// inside a pool mark.
Mp2Ints mp2intsml_pass(BlockState& st, Mp2Routes& r, const int* inx, double thresh, int icsh, const FunRange& a,
                       int kcsh, const FunRange& k, int ncf, const int* fnsh, const double* dsmx, int* jlist,
                       int* llist, int* cols, std::span<double>& X);

// The batch loop of the small route over super-blocks 1..nsuper of the
// state's pair lists: per super-block dmax_find_4b ("mp2 ") and the calls
// of calcint2l ("lmp2"), each batch scattered (mp2scatii for equal fixed
// shells, mp2scatik for different ones, mp2scatgc for several contraction
// parts) and its integrals counted into nint; the dump afterwards when
// iprint < 0.
void mp2intblk(BlockState& st, Mp2Routes& r, const int* inx, double thresh, double* X, int icsh,
               int icf1, int icf2, int kcsh, int kcf1, int kcf2, int* labels, int nsuper,
               const int* fnsh, const double* dsmx, std::int64_t& nint, int* jflag, int* lflag,
               int* cols, int iprint);

// The dump on the output: " lmp2 integrals for shell =" icsh kcsh; per i
// function (outer) and k function the line " X mat for icf,kcf=" i k and
// for j = 1..ncf (outer), l = 1..ncf the line j, l (I3 each), two blanks
// and X(l, j, k, i) thresh (F12.8), every column, touched or not; their
// sum is added to r.sum_tot, then " MP2 shells icsh,kcsh=" (2I3) "  sum="
// (F12.5) "  sum_tot=" (F15.5).
void mp2xprint(Mp2Routes& r, int icsh, int kcsh, const double* X, int icf1, int icf2, int kcf1,
               int kcf2, int ncf, double thresh);

// The same of a compact X(nl, nj, nk, ni) over the functions jlist(1..nj)
// and llist(1..nl) (the large route's), which the heading names.
void mp2xprint_compact(Mp2Routes& r, int icsh, int kcsh, const double* X, int icf1, int icf2,
                       int kcf1, int kcf2, const int* jlist, int nj, const int* llist, int nl,
                       double thresh);

}  // namespace xal
