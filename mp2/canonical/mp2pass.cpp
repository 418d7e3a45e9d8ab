/*
 * Plans how the canonical MP2 step fits into pool memory and disk, and supplies index, copy and
 * conversion helpers. mp2npass turns a batch size into a pass count, which set_passes uses to cut
 * one of the two shells into ranges. kmatpass applies the same free-memory formula beforehand to
 * announce the pairs that need several passes. mp2sortplan shortens the bins until they all fit,
 * with mp2gran settling the pairs per granule. When memory or disk cannot hold a plan, the
 * planners stop the job, so callers get no error value to test.
 */
#include "mp2/canonical/mp2pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/optcheck.h"
#include "framework/pool.h"
#include "framework/units.h"

namespace xal {

namespace {
// The table holds 12 integers a shell and both s and w count from 1: word 10 of shell 2 is
// inx[21].
int word(const int* inx, int s, int w) { return inx[12 * (s - 1) + w - 1]; }

// Ranges of `chunk` functions over first..last; the last range ends at last.
void cut(int first, int last, int chunk, std::vector<FunRange>& r) {
  const int n = last - first + 1;
  // Rounded up, so a remainder gets its own shorter range: functions 1..10 in chunks of 3 give
  // 1-3, 4-6, 7-9 and 10-10.
  const int p = n / chunk + (n % chunk != 0);
  r.clear();
  for (int k = 1; k <= p; ++k) r.push_back({first + (k - 1) * chunk, k < p ? first + k * chunk - 1 : last});
}
}  // namespace

int mp2npass(std::int64_t need, int m, int n) {
  const std::int64_t lcore = getivalf(key::lcore);
  PoolWord used = 0;
  // The zero-length request yields the first free pool word; relmem(1) releases it at once, so the
  // probe leaves nothing allocated.
  getmem(0, used);
  relmem(1);
  const std::int64_t nn = std::int64_t(n) * n;
  const std::int64_t free = lcore - used - 1000000 - nn / 2 + 1 - nn / 8 + 1 - std::int64_t(n) * m;
  if (need <= free) return 1;
  if (free <= 0) {
    io::write_line(6, " mp2npass: batch of " + std::to_string(need) + " words, free memory " +
                          std::to_string(free) + " words");
    // The size passed on is lcore plus the shortfall need - free, the pool in which this batch
    // would fit in one pass.
    pool_memory_stop(lcore - free + need);
  }
  std::int64_t passes = need / free;
  // Rounds up: need 2,500,000 with free 1,000,000 divides to 2, which covers too little, so 3
  // passes result.
  if (passes * free < need) ++passes;
  if (passes > 2147483647) pool_memory_stop(lcore - free + need);
  return static_cast<int>(passes);
}

void set_passes(const int* inx, int ics, int kcs, int& npass, std::vector<FunRange>& ics_ranges,
                std::vector<FunRange>& kcs_ranges) {
  const int ifirst = word(inx, ics, 11) + 1, ilast = word(inx, ics, 10);
  const int kfirst = word(inx, kcs, 11) + 1, klast = word(inx, kcs, 10);
  const int ni = ilast - ifirst + 1, nk = klast - kfirst + 1;
  ics_ranges.assign(1, {ifirst, ilast});
  kcs_ranges.assign(1, {kfirst, klast});
  if (npass == 1) return;
  // The chunk is rounded down, so no range exceeds its share of the memory, but npass can grow: 10
  // functions for 4 passes give chunks of 2 and 5 passes. Callers must loop over the returned
  // npass.
  if (const int g = nk / npass; g > 0) {
    cut(kfirst, klast, g, kcs_ranges);
    npass = int(kcs_ranges.size());
    return;
  }
  if (const int c = ni / npass; c > 0) {
    cut(ifirst, ilast, c, ics_ranges);
    npass = int(ics_ranges.size());
    return;
  }
  fatalerr(1, "set_passes", " spliting over kcs & ics failed", 0, 0);
}

void shpairlim(const int* inx, int ics, int kcs, int& ifirst, int& ilast, int& kfirst, int& klast) {
  ifirst = word(inx, ics, 11) + 1;
  ilast = word(inx, ics, 10);
  kfirst = word(inx, kcs, 11) + 1;
  klast = word(inx, kcs, 10);
}

bool shpsym(int ics, int kcs, int nsym, const int* shimg, int& nskip, int& nkeep) {
  for (int k = 1; k <= nsym; ++k) {
    const int a = shimg[(k - 1) + 7 * (ics - 1)];
    const int b = shimg[(k - 1) + 7 * (kcs - 1)];
    const int hi = std::max(a, b), lo = std::min(a, b);
    // Pairs are ordered by the larger shell, then the smaller. For pair (5,2) an image (3,5) has
    // hi 5 and lo 3 > 2, so it is later and (5,2) is skipped. An image equal to the pair itself
    // does not skip it.
    if (a > ics || b > ics || (hi == ics && lo > kcs)) {
      ++nskip;
      return true;
    }
  }
  ++nkeep;
  return false;
}

void mp2gather(int lda, int ncol, const double* a, std::span<const int> list, double* b) {
  const std::size_t nsel = list.size();
  if (ncol < 1 || nsel < 1) return;
  for (int i = 0; i < ncol; ++i) {
    const double* ac = a + std::size_t(i) * lda;
    double* bc = b + std::size_t(i) * nsel;
    for (std::size_t j = 0; j < nsel; ++j) bc[j] = ac[list[j] - 1];
  }
}

// Source and target must not overlap, since each column goes through memcpy.
void mp2cpblk(int lda, int nrow, int ncol, const double* a, double* b) {
  if (ncol < 1 || nrow < 1) return;
  for (int c = 0; c < ncol; ++c)
    std::memcpy(b + std::size_t(c) * nrow, a + std::size_t(c) * lda, sizeof(double) * std::size_t(nrow));
}

// Lowering n while the granule count holds evens out the last granule: for b = 10, n = 7 gives 2
// granules, as do 6 and 5, but 4 gives 3, so n becomes 5.
void mp2gran(int& n, int b) {
  const auto granules = [b](int m) { return b / m + (b % m != 0); };
  const int k0 = granules(n);
  for (int m = n; m >= 1; --m)
    if (granules(m) != k0) {
      n = m + 1;
      return;
    }
}

// ints must be at least as long as reals, and each truncated value must fit an int, as the cast is
// undefined otherwise.
void rtoi4(std::span<const double> reals, std::span<int> ints) {
  for (std::size_t k = 0; k < reals.size(); ++k) ints[k] = static_cast<int>(reals[k]);
}

}  // namespace xal

namespace xal {

void kmatpass(const int* inx, int ncs, int ncf, int nact) {
  const std::int64_t lcore = getivalf(key::lcore);
  PoolWord used = 0;
  getmem(0, used);
  relmem(1);
  const std::int64_t nn = std::int64_t(nact) * nact, n2 = std::int64_t(ncf) * ncf;
  // The formula of mp2npass, with its two + 1 terms folded into the constant.
  const std::int64_t free = lcore - used - nn / 2 - nn / 8 - std::int64_t(nact) * ncf - 999998;
  const int iout = getivalf(key::iout);
  const auto first_line = [&] { return "  Because available memory limited to " + fmt::I(free, 9) + " Words"; };
  if (free < n2) {
    io::write_line(iout, first_line());
    pool_memory_stop(lcore - free + n2);
  }
  // At least 1 after the check above, so the division by per below is valid.
  const std::int64_t per = free / n2;
  const auto nfun = [inx](int s) { return inx[12 * (s - 1) + 9] - inx[12 * (s - 1) + 10]; };
  std::int64_t total = 0;
  int count = 0, li = 1, lk = 1;
  for (int ics = ncs; ics >= 1; --ics) {
    bool stop = false;
    for (int kcs = ics; kcs >= 1; --kcs) {
      const std::int64_t nik = std::int64_t(nfun(ics)) * nfun(kcs);
      // Each function pair needs one ncf x ncf matrix: 36 pairs with room for 10 matrices take 4
      // passes.
      const std::int64_t passes = nik / per + (nik % per != 0);
      if (passes < 2) {
        stop = true;
        break;
      }
      total += passes;
      ++count;
      li = ics;
      lk = kcs;
    }
    if (stop) break;
  }
  if (total <= 0) return;
  io::write_line(iout, first_line());
  io::write_line(iout, "  calculations of the K(ics,kcs)(ncf,ncf) matrices ");
  io::write_line(iout, "  for " + fmt::I(count, 4) + " shell-pairs ( sizes : " + fmt::I(nfun(li), 2) + " ," +
                           fmt::I(nfun(lk), 2) + "   and up )");
  io::write_line(iout, "  will be done in " + fmt::I(total, 5) + " passes ( instead of " + fmt::I(count, 4) + " )");
  io::write_line(iout, "");
  io::flush(iout);
}

}  // namespace xal

namespace xal {

Mp2SortPlan mp2sortplan(std::int64_t mem, int ncf, int npairs, std::int64_t dr, std::int64_t ds, double maxdisk,
                        double htrwords, int iout, std::int64_t pool_words) {
  if (npairs > 45150) fatalerr(3, "MP2 module", "Too many granules or pairs for array allocator size", 0, npairs);
  Mp2SortPlan s;
  const std::int64_t n2 = std::int64_t(ncf) * ncf;
  // An entry is counted as 9/8 of a word: 9,000,000 words for 1000 pairs start at bins of 8000
  // entries.
  std::int64_t lbin = mem > 0 ? (8 * mem) / (9 * std::int64_t(npairs)) : 0;
  const auto stop = [&](std::int64_t l) {
    io::write_line(iout, " memory available for bins leads to bin size < 100, mem,lbin " + fmt::ld({mem, l}));
    // a pool with room for bins of 100 entries and one granule of one pair
    pool_memory_stop(pool_words - mem + (9 * 100 * std::int64_t(npairs)) / 8 + n2 + 115);
  };
  if (lbin < 100) stop(lbin);
  lbin = std::min(lbin, n2 + ncf);
  for (;;) {
    // Each pair of a granule needs a full ncf x ncf matrix beside its bin; the loop below also
    // holds the bins of one granule to 8388608 bytes unless it has a single pair.
    std::int64_t g = std::min<std::int64_t>(mem / (n2 + (9 * lbin) / 8 + 1), npairs);
    while (9 * lbin * g > 8388608 && g != 1) --g;
    s.ngr = int(std::max<std::int64_t>(g, 1));
    mp2gran(s.ngr, npairs);
    s.ngran = npairs / s.ngr + (npairs % s.ngr != 0);
    // The test uses ngr * ngran, which can exceed npairs: 11 pairs in granules of 6 count as 12. A
    // shorter bin changes the granule size too, so both are worked out again on each turn.
    if (mem > (9 * std::int64_t(s.ngr) * s.ngran * lbin) / 8 + 1) break;
    if (--lbin < 50) stop(lbin);
  }
  if (s.ngran > 45150) fatalerr(3, "MP2 module", "Too many granules or pairs for array allocator size", s.ngran, npairs);
  s.lbin = lbin;
  // An off-diagonal record counts as two entries and a diagonal one as one: dr = 495, ds = 10 and
  // lbin = 100 give 1001 / 100 + 1 = 11 bins a pair.
  s.nblk = (1 + ds + 2 * dr) / lbin + 1;
  s.nbins = std::int64_t(npairs) * s.nblk;
  const double remaining = maxdisk - htrwords;
  // The limit suggested is in 10^9 bytes: htrwords of 3e7 plus 1e7 words is 3.2e8 bytes, so maxd =
  // 0.32.
  if (remaining < 1e7) {
    // the smallest maxd (10^9 bytes) that leaves the 10 MW, rounded up to 0.01
    const double need = std::max(kMp2MaxdLeast, std::ceil((htrwords + 1e7) / 1.25e6) / 100.0);
    fatalerr(5, "mp2trans",
             "Less than 10 MW disk storage remains after half transformation (card mp2, option maxd: the "
             "half-transformed integrals take " + option_value_text(htrwords * 8) + " of the " + option_value_text(maxdisk * 8) +
                 " bytes; maxd=" + option_value_text(need) + " or more is needed)",
             std::int64_t(maxdisk), std::int64_t(remaining));
  }
  s.ldisk_gran = double(s.nblk) * double(lbin) * s.ngr;
  s.perbatch = s.ngran;
  s.need_disk = 9.0 * double(lbin) * double(s.nbins);
  if (double(lbin) * double(s.nbins) > remaining) {
    s.extra = int(double(lbin) * double(s.nbins) / remaining);
    // at least one granule per batch, and batches enough for all
    s.perbatch = std::max(1, int(remaining / s.ldisk_gran));
    s.need_disk = s.perbatch * s.ldisk_gran * 8;
  }
  return s;
}

}  // namespace xal
