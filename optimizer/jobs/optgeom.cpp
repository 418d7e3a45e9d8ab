// Set-up of an optimisation pass: the sizes of the problem, the layout of
// the optimizer's arrays in one block of the work pool, the state views.
#include <algorithm>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/atoms.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "molecule/zmatfile.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optstate.h"

namespace xal {

void opt_sizes(OptSizes& s) {
  using W = std::int64_t;
  // The value -1 becomes 4 before any size is worked out from it.
  if (s.g == -1) s.g = 4;
  s.internal = std::abs(s.optcoord) == 1 || s.optcoord == 4;
  s.C = s.ncons + 1;
  if (s.internal) {
    s.Z = s.N;
    // P is used here before the 99 below is added. With ncons 2, P 30, fixed coordinates and
    // coordtype 1, C becomes 32 and P 129.
    if (s.nfix > 0) s.C = s.ncons + s.P;
    if (s.coordtype == 1) s.P += 99;
  } else {
    s.P = 0;
  }
  s.K = 3 * s.N;
  // With N 10, M 10 and no dummies or constraints this is 3 * max(10, 20) = 60; with M 50 it is 3
  // * max(10, 60) = 180.
  s.NDIM = 3 * std::max(s.N + 3 * s.ndum + s.ncons, std::min(s.M + 10, 2 * s.M));
  // Widened to 64 bits first, because products such as NDIM * NDIM can pass the int range for
  // large molecules.
  const W K = s.K, N = s.N, NDIM = s.NDIM, C = s.C, P = s.P, Z = s.Z, T = s.T, g = s.g;

  W R0 = NDIM * (C + 4 * NDIM) + NDIM + K + std::max(K * K, g + 1);
  if (g > 1) R0 += K * g + std::max(g + 1, K) + (g + 1) * (g + 1);
  W S = 0;
  if (s.internal) {
    // The largest of the three demands is taken, not their sum: they are met from one and the same
    // scratch area.
    W R1 = std::max({R0, K * K + 2 * K * P + 2 * P + P * std::max(K, P) + 2 * P * P, 3 * K * K + K * P});
    if (s.regen > 0) R1 += K * P;
    if (s.regen > 1) R1 += 7 * P;
    S = std::max(3 * K * K, 3 * Z) + R1;
  } else if (std::abs(s.optcoord) == 2) {
    S = R0 + std::max(3 * K * K, 3 * Z) + 36 * Z * Z + 6 * Z;
  } else {
    S = R0 + std::max(3 * K * K, 3 * Z);
  }
  W needed = S + 8 * NDIM + 2 * N + K * K + 13 * Z + 9 * T + N * T + std::max(C, NDIM) + 10 * C +
             7 * W(s.ncprim) + s.ncomp + 3;
  if (s.optcoord != 0) needed += 3 * NDIM + NDIM * NDIM + std::max(C, NDIM);
  if (s.internal) needed += 8 * P + N * N + P * NDIM;
  if (s.internal && s.regen > 0) needed += P * P;
  if (s.nfix + s.ndum > 0) needed += NDIM;
  if (s.ndum > 0) needed += 8 * W(s.ndum);
  if (T > 1) needed += 9 * T + N * T;
  if (g > 0) needed += 2 * K * g;
  // This total covers every array counted below plus at least S words of scratch; opt_layout hands
  // the surplus out as s.work.
  s.needed = needed;

  // The arrays of the layout, in words.
  W a = 8 * NDIM + N + K * K + std::max(NDIM, C);
  if (s.optcoord != 0) a += 4 * NDIM + NDIM * NDIM;
  if (s.internal) a += N * N + 8 * P + NDIM * P + (s.regen > 0 ? P * P : 0);
  if (Z > 0) a += 13 * Z;
  a += 7 * C + 3 + 3 * C + s.ncomp + 7 * W(s.ncprim);
  if (s.nfix + s.ndum > 0) a += NDIM;
  if (s.ndum > 0) a += 8 * W(s.ndum);
  a += N + 9 * T + N * T;
  if (g > 0) a += 2 * K * g;
  // Matches the allocations in opt_layout term by term. A new array there needs its words added
  // both here and to needed, or it eats into the scratch space.
  s.arrays = a;
}

void opt_layout(OptState& s, std::int64_t first) {
  const OptSizes& z = s.sz;
  using W = std::int64_t;
  // The next unused word. Both lambdas advance it, so the order of the calls below fixes the
  // address of each array, and an array whose room is false takes no words and becomes an empty
  // span.
  W at = first;
  auto reals = [&](W n, bool room = true) {
    if (!room) return std::span<double>{};
    auto v = pool_doubles(at, n);
    std::fill(v.begin(), v.end(), 0.0);
    at += n;
    return v;
  };
  // n integers over `words` words (one word an integer unless said).
  auto ints = [&](W n, bool room = true, W words = -1) {
    if (!room) return std::span<int>{};
    auto v = pool_start_ints(at, n);
    std::fill(v.begin(), v.end(), 0);
    at += words < 0 ? n : words;
    return v;
  };
  const W NDIM = z.NDIM, N = z.N, K = z.K, C = z.C, P = z.P, Z = z.Z, T = z.T;
  const bool ic = z.optcoord != 0, in = z.internal, rg = in && z.regen > 0;
  s.xc = reals(NDIM);
  s.xold = reals(NDIM);
  // This fits because a pool word holds 8 bytes, two ints: for N = 1 the two bounds fill exactly
  // one word.
  s.mollist = ints(N + 1, true, N);  // the N + 1 molecule bounds in N words
  s.charges = reals(NDIM);
  s.masses = reals(NDIM);
  s.grad = reals(NDIM);
  s.gold = reals(NDIM);
  s.hessc = reals(K * K);
  s.dxc = reals(NDIM);
  s.modevec = reals(NDIM);
  s.book = ints(std::max(NDIM, C));
  s.intval = reals(NDIM, ic);
  s.gint = reals(NDIM, ic);
  s.goldint = reals(NDIM, ic);
  s.hint = reals(NDIM * NDIM, ic);
  s.dint = reals(NDIM, ic);
  s.ic = ints(N * N, in);
  s.ptype = ints(P, in);
  s.patoms = ints(4 * P, in);
  s.pwt = reals(P, in);
  s.pref = reals(P, in);
  s.pval = reals(P, in);
  s.umat = reals(NDIM * P, in);
  // Empty without regeneration, as the P * P words are counted under the same condition in
  // opt_sizes.
  s.pmat = reals(P * P, rg);
  s.zval = reals(3 * Z, Z > 0);
  s.ziz = ints(4 * Z, Z > 0);
  s.zpar2 = reals(3 * Z, Z > 0);
  s.zmap = ints(3 * Z, Z > 0);
  s.ictyp = ints(C);
  s.rcon = reals(C);
  s.iconat = ints(4 * C);
  s.icskip = ints(C);
  s.ehist = reals(3);
  s.chist = reals(3 * C);
  s.ncompv = ints(z.ncomp);
  s.icompv = ints(5 * W(z.ncprim));
  s.wcomp = reals(z.ncprim);
  s.icflag = ints(z.ncprim);
  s.ifix = ints(NDIM, z.nfix + z.ndum > 0);
  s.dumatoms = ints(8 * W(z.ndum), z.ndum > 0);
  s.unique = ints(N);
  s.symops = reals(9 * T);
  s.atimage = ints(N * T);
  s.diisx = reals(K * z.g, z.g > 0);
  s.diisg = reals(K * z.g, z.g > 0);
  // Has to come last: it takes all words between the end of the arrays and the end of the block,
  // needed - arrays in number.
  s.work = pool_doubles(at, first + z.needed - at);
  // Strings live outside the pool, so they are not part of needed. Each starts as eight blanks.
  s.symbols.assign(std::size_t(NDIM), std::string(8, ' '));
  s.zsym.assign(std::size_t(Z), std::string(8, ' '));
  s.zvname.assign(3 * std::size_t(Z), std::string(8, ' '));
  s.ztext.assign(std::size_t(3 * N + 14 * Z), std::string(8, ' '));
}

void OPTGEOM(int nfree, double* work, bool& finished) {
  (void)work;
  OptState s;
  OptSizes& z = s.sz;
  constexpr int kUnit = 40;
  double rv = 0;
  std::string cv;
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, "OPTGEOM");
  rdcntrl(kUnit, 7, "$natoms", 1, z.M, rv, cv);
  rdcntrl(kUnit, 5, "$nmol", 1, z.nmol, rv, cv);
  jfio::close(kUnit);
  jfio::open_or_fail(kUnit, jfio::job_file(".sym"), io::Status::Old, "OPTGEOM");
  rdcntrl(kUnit, 7, "$natoms", 1, z.N, rv, cv);
  rdcntrl(kUnit, 7, "$ntrans", 1, z.T, rv, cv);
  jfio::close(kUnit);
  int ierr = 0;
  ChkZMAT(z.Z, ierr);
  ScanOPT(z.optcoord, z.regen, z.coordtype, z.nfix, z.ndum, z.ncons, z.ncomp, z.ncprim, z.nconn, z.g);
  // optcoord comes from ScanOPT, so this test must follow it, and opt_sizes must follow both
  // because it uses P.
  if (std::abs(z.optcoord) == 1 || z.optcoord == 4) z.P = getivalf(key::nprim);
  opt_sizes(z);
  // nfree and needed are in words. errstopi takes an int, so it gets the byte count only up to
  // 268435455 words (8 * 268435455 = 2147483640); memneed takes the word counts themselves.
  if (nfree < z.needed) {
    const std::int64_t bytes = 8 * z.needed;
    if (bytes <= INT32_MAX) errstopi(int(bytes), 6, "OPTGEOM");
    memneed(nfree, z.needed, 7, "OPTGEOM");
  }
  PoolWord first = 0;
  getmem(z.needed, first);
  // The spans in s point into the block just obtained. After relmem(1) below, use only plain
  // values such as z.needed and s.ncycle.
  opt_layout(s, first);
  optdrive(s, finished);
  // An unfinished optimisation passes on the number of the coming cycle, a finished one an empty
  // text.
  loop_pass("opti", finished ? "" : "cycle " + std::to_string(s.ncycle + 1));
  relmem(1);
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  intc::out("\n Optimize memory status:\n memory needed=" + fmt::I(z.needed, 9) + " high water=" +
            fmt::I(highw, 9) + " total available memory=" + fmt::I(avail, 9));
}

}  // namespace xal
