/*
 * Keeps the books of an integral pass and condenses density matrices from basis functions to
 * shells. The statistics are cleared by intreset before a pass, and intstats prints what has been
 * gathered since. The density routines first map every function to its shell, then keep the
 * largest element of each shell pair for use in screening. Several of them hand back the square of
 * the overall maximum rather than the maximum itself.
 */
#include "integrals/setup/intbook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/blkstate.h"
#include "integrals/setup/denabs.h"
#include "integrals/setup/settings.h"

namespace xal {

void intcnt(PassStats& s, double /*x*/) { s.tpairs = 0.0; }

// The quartet counters are cleared for every word, but only one timer restarts: "fock" resets
// tfock and its start, any other word tint and its start. The other timer keeps its value.
void intreset(PassStats& r, std::string_view word) {
  intcnt(r, 0.0);
  r.nqstable = r.nqunstable = 0;
  if (word == "fock") {
    r.tfock = 0.0;
    r.tstart1 = cpusecs();
  } else {
    r.tint = 0.0;
    r.tstart2 = cpusecs();
  }
  r.nqall = r.nqsel = r.nqtot = r.nqcomp = r.nqnatural = r.nqswitched = 0;
}

namespace {
double percent(std::int64_t part, std::int64_t whole) {
  // An empty total gives 0 instead of a division by zero.
  return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}
}  // namespace

// A word of four blanks prints only the times, with timeb added for the second line. Any other
// word prints the screening counts, or nothing if either total is not positive.
void intstats(const TaskPlan& plan, const PassStats& r, double thr, double /*timea*/, double timeb,
              std::string_view word) {
  const int u = plan.istat;
  const std::string rule(54, '=');
  if (word == "    ") {
    const double t = plan.tprep + r.tint;
    io::write_line(u, rule);
    io::write_line(u, " Total time for two-electron integrals  = " + fmt::F(t, 10, 2) + " sec");
    io::write_line(u, " Total time for two-el.ineg. + fockmat  = " + fmt::F(t + timeb, 10, 2) + " sec");
    io::write_line(u, "");
    return;
  }
  if (r.nqall <= 0 || r.nqtot <= 0) return;
  auto counts = [](std::string_view lead, std::string_view mid, std::int64_t a, std::int64_t b,
                   double pc) {
    return std::string(lead) + fmt::I(a, 10) + std::string(mid) + fmt::I(b, 10) + " " +
           fmt::F(pc, 5, 1) + "%";
  };
  io::write_line(u, rule);
  io::write_line(u, "screening of shell quartets with threshold=" + fmt::E(thr, 15, 4, 2, 1));
  io::write_line(u, counts("  contracted level :  total=", " retained=", r.nqall, r.nqsel,
                           percent(r.nqsel, r.nqall)));
  io::write_line(u, counts("  primitive  level :  total=", " retained=", r.nqtot, r.nqcomp,
                           percent(r.nqcomp, r.nqtot)));
  io::write_line(u, counts("        numerically stable =", " unstable=", r.nqstable, r.nqunstable,
                           percent(r.nqunstable, r.nqstable + r.nqunstable)));
}

// The offsets are 1-based: an area of 4 * rows * cols, then one of 4 entries. For 2 rows and 3
// columns they are 1, 25 and 29.
void intlabpt(int rows, int cols, int& p1, int& p2, int& p3) {
  p1 = 1;
  p2 = 4 * rows * cols + 1;
  p3 = 4 * rows * cols + 5;
}

void getblkno(int n, const int* list, int& b) { b = list[n - 1]; }

// Both orders of a pair get the same packed number: for n = 3, (3, 2) and (2, 3) both hold 5.
void trimap(int n, int* map) {
  int k = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      ++k;
      map[(i - 1) + std::size_t(n) * (j - 1)] = k;
      map[(j - 1) + std::size_t(n) * (i - 1)] = k;
    }
}

void fnshmap(const int* inx, int ncf, int ncs, int* fnsh) {
  (void)ncf;
  for (int s = 1; s <= ncs; ++s) {
    const int* w = inx + 12 * (s - 1);
    // Word 11 is the function before the shell's first and word 10 its last: values 3 and 6 assign
    // functions 4, 5 and 6.
    for (int f = w[10] + 1; f <= w[9]; ++f) fnsh[f - 1] = s;
  }
}

// d is the packed lower triangle over functions, and work needs ncf entries for the function map.
// A largest magnitude of 0.5 is returned as 0.25.
double shdenmax(const int* inx, int ncf, int ncs, const double* d, double* maxima, int* work) {
  fnshmap(inx, ncf, ncs, work);
  std::fill(maxima, maxima + std::size_t(ncs) * ncs, 0.0);
  double top = 0.0;
  std::size_t ij = 0;
  for (int i = 1; i <= ncf; ++i)
    for (int j = 1; j <= i; ++j, ++ij) {
      const std::size_t I = work[i - 1] - 1, J = work[j - 1] - 1;
      const double v = std::abs(d[ij]);
      // Both halves of the table are updated together, so testing one of them is enough.
      double& m = maxima[J + ncs * I];
      if (v > m) {
        m = v;
        maxima[I + ncs * J] = v;
        top = std::max(top, v);
      }
    }
  return top * top;
}

// The two densities are merged as half the sum of their magnitudes, so 0.6 and -0.2 count as 0.4.
// The scratch array is taken from the pool and released before returning, so s must not be used
// afterwards.
double shdenmaxU(const int* inx, int ncf, int ncs, const double* da, const double* db,
                 double* maxima, int* work) {
  const PoolWord ntri = PoolWord(ncf) * (ncf + 1) / 2;
  int is = 0;
  getmem(ntri, is);
  double* s = pool_doubles(is, ntri).data();
  DenAbsSum(int(ntri), da, db, s);
  vscale(int(ntri), 0.5, s);
  const double top2 = shdenmax(inx, ncf, ncs, s, maxima, work);
  relmem(1);
  return top2;
}

void pair_maxima(BlockState& st, const int* inx, int ncf, int ncs, const double* d,
                 const double* db, double* maxima, int* work) {
  st.denmax =
      db ? shdenmaxU(inx, ncf, ncs, d, db, maxima, work) : shdenmax(inx, ncf, ncs, d, maxima, work);
}

// Recovers the squared maximum from an existing shell table without another pass over the density.
double denmax_of(const double* maxima, int ncs) {
  double m = 0.0;
  for (std::size_t e = 0; e < std::size_t(ncs) * std::size_t(ncs); ++e) m = std::max(m, maxima[e]);
  return m * m;
}

// Unlike shdenmax, this reads a full square matrix and takes no absolute values. The table starts
// at 0, so negative elements leave no trace, and it is symmetric only if the input's shell maxima
// are.
void shmaxsq(const int* inx, int ncf, int ncs, const double* a, double* maxima, int* work) {
  fnshmap(inx, ncf, ncs, work);
  std::fill(maxima, maxima + std::size_t(ncs) * ncs, 0.0);
  for (int c = 1; c <= ncf; ++c)
    for (int r = 1; r <= ncf; ++r) {
      double& m = maxima[(work[r - 1] - 1) + std::size_t(ncs) * (work[c - 1] - 1)];
      m = std::max(m, a[(r - 1) + std::size_t(ncf) * (c - 1)]);
    }
}

}  // namespace xal
