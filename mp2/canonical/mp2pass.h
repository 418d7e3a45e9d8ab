// Memory passes of one shell pair's integral batch, and the small helpers
// of the canonical MP2 step: the shell-pair symmetry test, a row gather, a
// block copy, the granule size and a real-to-integer conversion.
// Functions, shells and ranges are 1-based; matrices column-major.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace xal {

// A function range (first, last), inclusive.
struct FunRange {
  int first = 0;
  int last = 0;
};

// The number of memory passes (>= 1) for a batch of `need` words, with m
// basis functions and n correlated occupied orbitals: free = "lcore" - the
// first free pool word - 1,000,000 - n*n/2 + 1 - n*n/8 + 1 - n*m, passes =
// ceiling(need / free). A batch that needs more than a non-positive free
// stops through the memory stop (status 9) after the line with the values.
int mp2npass(std::int64_t need, int m, int n);

// Cuts the functions of shells ics and kcs (shell table `inx`) into pass
// ranges for npass passes: the kcs shell in chunks of nk/npass when that is
// at least 1, else the ics shell in chunks of ni/npass; the other shell
// whole. npass returns as the number of passes made. Neither shell with
// npass functions stops (fatal 1, "set_passes").
void set_passes(const int* inx, int ics, int kcs, int& npass, std::vector<FunRange>& ics_ranges,
                std::vector<FunRange>& kcs_ranges);

// The first and last functions of shells ics and kcs (shell table `inx`:
// word 11 + 1 and word 10 of each).
void shpairlim(const int* inx, int ics, int kcs, int& ifirst, int& ilast, int& kfirst, int& klast);

// True when symmetry maps (ics, kcs), ics >= kcs, onto a later pair (the
// pair is skipped, nskip counts it); false when the pair is processed
// (nkeep counts it). shimg: the image of shell s under operation k at
// (k - 1) + 7 (s - 1); nsym operations in use.
bool shpsym(int ics, int kcs, int nsym, const int* shimg, int& nskip, int& nkeep);

// B(j, i) = A(list(j), i), j = 1..list.size(), i = 1..ncol; A has leading
// dimension lda, B leading dimension list.size().
void mp2gather(int lda, int ncol, const double* a, std::span<const int> list, double* b);
// B(r, c) = A(r, c), r = 1..nrow, c = 1..ncol; A with leading dimension lda,
// B dense (leading dimension nrow).
void mp2cpblk(int lda, int nrow, int ncol, const double* a, double* b);

// n (pairs per granule) lowered to the smallest count that gives the same
// number of granules of b pairs.
void mp2gran(int& n, int b);

// ints[k] = reals[k] truncated toward zero.
void rtoi4(std::span<const double> reals, std::span<int> ints);

}  // namespace xal

namespace xal {

// The notice, before the transformation, of the shell pairs (walked from
// the last shell down) whose K matrices need more than one pass in the
// free pool (the pass planner's formula): their count, the sizes of the
// last of them and the passes in all, on the output unit ("iout"). Less
// free memory than one ncf x ncf matrix stops through the memory stop
// (status 9) after the first line of the notice.
void kmatpass(const int* inx, int ncs, int ncf, int nact);

}  // namespace xal

namespace xal {

// The sizes of the bin sort: bin length, granules, bins and the Yoshimine
// batches (the first takes granules 1 .. ngran - perbatch extra, each of
// the extra further ones the next perbatch).
struct Mp2SortPlan {
  std::int64_t lbin = 0, nblk = 0, nbins = 0;
  int ngr = 0, ngran = 0, extra = 0, perbatch = 0;
  double ldisk_gran = 0.0, need_disk = 0.0;  // entries of a granule, bytes of the sort
};

// The least disk limit of the mp2 card's maxd (10^9 bytes): 12.5 MW, the
// 10 MW the sort needs beyond small half-transformed integrals.
inline constexpr double kMp2MaxdLeast = 0.1;

// From mem words free for the bins, npairs pairs, dr off-diagonal and ds
// diagonal .htr records, the disk limit and the words the .htr file takes
// (maxdisk, htrwords). Stops: more than 45150 pairs or granules (fatal 3,
// "MP2 module"); a bin below 100 entries, or below 50 while fitting, (the
// line with mem and lbin on `iout`, then the memory stop, status 9, naming
// a pool of pool_words - mem words plus the bins of 100 entries and one
// pair matrix); less than 1e7
// words of disk left (fatal 5, "mp2trans").
Mp2SortPlan mp2sortplan(std::int64_t mem, int ncf, int npairs, std::int64_t dr, std::int64_t ds, double maxdisk,
                        double htrwords, int iout, std::int64_t pool_words);

}  // namespace xal
