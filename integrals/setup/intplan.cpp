/*
 * Decides which super-blocks of integrals are kept and which are recomputed in each pass. A
 * sparsity estimate and a tally of integrals by cost give a cost threshold; super-blocks above it
 * are stored while room lasts, then cheaper ones fill what is left. The outcome lives in the
 * shared record storcom, in the sign of the cost table (negative means stored) and in named depot
 * values. The re-plan repeats this for a subset of the quartets and reuses the sparsity and
 * largest cost already in storcom, so those must be set before it runs.
 */
#include "integrals/setup/intplan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"
#include "framework/units.h"
#include "integrals/onel/sphtr.h"
#include "integrals/setup/blkmem.h"
#include "integrals/setup/settings.h"

namespace xal {

StorCom storcom;

namespace {
int* ints_at(int pos, std::int64_t n) { return pool_ints(pos, n).data(); }

// Widened to 64 bits before the product, so a large shell count cannot overflow ahead of the
// halving.
std::int64_t npairs() { return std::int64_t(twelcom.ncsx) * (twelcom.ncsx + 1) / 2; }
std::int64_t nblock4() { return std::int64_t(twelcom.nbl2) * (twelcom.nbl2 + 1) / 2; }
std::int64_t ipairs_size() { return std::int64_t(twelcom.nbl2) * twelcom.maxpair; }
// Shell table of index set 1.
const int* set1_shells() { return ints_at(getbas4()[0], 12 * std::int64_t(twelcom.ncsx)); }

// Fractions of the largest cost, in rising order; storthr relies on that order when it takes the
// first level that fits.
constexpr std::array<double, 15> kLevels = {0,    0.001, 0.003, 0.005, 0.007, 0.01, 0.015, 0.03,
                                            0.05, 0.075, 0.1,   0.15,  0.25,  0.5,  0.75};

// Figures of one block pair: quartets Q, integrals N, cost per integral,
// small blocks. Block pairs in super-block order.
struct PairFigures {
  double Q = 0, N = 0;
  int F = 0;
};

// Q = G nq and N = F Q of block pair (a, b), nq from `combos` quartets.
PairFigures figures(const int* inx, int a, int b, double combos) {
  const TwelCom& r = twelcom;
  const int* ip = ints_at(r.ipairs, ipairs_size());
  const int* iis = ints_at(r.iis, npairs());
  const int* jjs = ints_at(r.jjs, npairs());
  // Column 1 of the pair table: the first pair stands for its whole block, so the shells of a
  // block must agree in size and contraction depth.
  const int pa = ip[a - 1], pb = ip[b - 1];
  const int sh[4] = {iis[pa - 1], jjs[pa - 1], iis[pb - 1], jjs[pb - 1]};
  double G = 1;
  int F = 1;
  for (int s : sh) {
    // Word 3 holds the extra general contractions, so a plain shell contributes a factor of 1;
    // word 2 is the number of functions.
    G *= inx[12 * (s - 1) + 3] + 1;
    F *= inx[12 * (s - 1) + 2];
  }
  // Shell sizes 3, 3, 1, 1 without extra contractions and 10 combinations give F = 9, Q = 10 and N
  // = 90.
  return {G * combos, double(F) * G * combos, F};
}

double all_combos(int a, int b) {
  const int* np = ints_at(twelcom.inpairs, twelcom.nbl2);
  const double na = np[a - 1], nb = np[b - 1];
  // Within one block a pair of pairs counts once: 4 pairs give 10 combinations, while blocks of 4
  // and 3 pairs give 12.
  return a == b ? na * (na + 1) / 2 : na * nb;
}

// Counts above each cost level and the mean quartet size (mean of the
// quotients that exist, 1 when none).
struct CostStat {
  std::array<double, 15> level{}, count{};
  double m = 1.0;
};
template <class Combos>
CostStat coststat(const int* inx, double s, Combos combos) {
  CostStat c;
  // Levels are cut to whole costs, so neighbours can coincide when the largest cost is small: for
  // 100 the first five are all 0.
  for (int t = 0; t < 15; ++t) c.level[t] = double(int(kLevels[t] * storcom.maxcost));
  const int nbl = twelcom.nbl2;
  const int* cost = ints_at(storcom.kbprice, nblock4());
  double n256 = 0, q256 = 0, n16 = 0, q16 = 0;
  int k = 0;
  for (int a = 1; a <= nbl; ++a)
    for (int b = 1; b <= a; ++b, ++k) {
      const PairFigures f = figures(inx, a, b, combos(a, b));
      // The test is strict and the levels rise, so the counts never increase with t. Costs must be
      // positive here, because a stored mark (negative) would drop the super-block from every
      // count.
      for (int t = 0; t < 15; ++t)
        if (cost[k] > c.level[t]) c.count[t] += f.N * s;
      if (f.F <= 256) {
        n256 += f.N * s;
        q256 += f.Q * s;
      }
      // Blocks of up to 16 integrals also entered the sums for 256, so small quartets weigh in
      // both quotients.
      if (f.F <= 16) {
        n16 += f.N * s;
        q16 += f.Q * s;
      }
    }
  int have = 0;
  double sum = 0;
  if (q256 > 0) sum += n256 / q256, ++have;
  if (q16 > 0) sum += n16 / q16, ++have;
  // Quotients of 81 and 9 integrals per quartet give m = 45; with no quartets in either group m
  // stays 1.
  c.m = have > 0 ? sum / have : 1.0;
  return c;
}

struct Capacity {
  bool core = false, disk = false;
  double cin = 0, cdisk = 0;
};
Capacity storcap(double m) {
  Capacity c;
  const int incore = getivalf(key::incore), indisk = getivalf(key::indisk);
  c.core = incore >= 2000000;
  c.disk = indisk >= 100;
  if (c.core || c.disk) {
    const int nslv = std::max(getivalf(key::nslv), 1);
    // A stored quartet takes one word besides its m integrals, as select charges N + Q, so only
    // m/(m + 1) of the memory holds integrals: m = 3 leaves three quarters.
    c.cin = m / (m + 1) * incore * nslv;
    c.cdisk = double(nslv) * indisk * 1.0e6;
  }
  return c;
}

// Runs before the mode is decided, so a plan that ends as full-direct does not keep in-core
// positions from an earlier one.
void clear_incore() {
  StorCom& s = storcom;
  s.incint = s.inclab1 = s.inclab2 = s.inclab3 = s.inclab4 = 0;
  s.incpk1 = s.incpk2 = s.incpk3 = s.incpk4 = 0;
  s.incnblk = 0;
}

// Prints the level table and returns the in-core and on-disk thresholds.
void storthr(const CostStat& c, const Capacity& cap, int& tin, int& tdisk) {
  const int u = twelcom.istat;
  for (int t = 0; t < 15; ++t)
    io::write_line(u, "  number of integ. more expensive than " + fmt::F(c.level[t], 8, 0) + " " +
                          fmt::F(c.count[t], 15, 0));
  // If no level fits, the threshold is the largest cost, which no super-block exceeds; the first
  // pass of select then stores nothing.
  tin = tdisk = storcom.maxcost;
  for (int t = 0; t < 15; ++t)
    if (c.count[t] < cap.cin) {
      // Steps back one level, so the candidates may exceed the memory and select's own room test
      // sets the limit. With counts 900, 700, 300 and room for 500 the result is level 1; the disk
      // rule below would take level 2.
      tin = int(c.level[std::max(t - 1, 0)]);
      break;
    }
  for (int t = 0; t < 15; ++t)
    if (c.count[t] < cap.cdisk) {
      tdisk = int(c.level[t]);
      break;
    }
  const std::string dash(48, '-');
  io::write_line(u, fmt::ld({dash}));
  io::write_line(u, fmt::ld({"store in-core more expensive than :", tin}));
  io::write_line(u, fmt::ld({"store on-disk more expensive than :", tdisk}));
  io::write_line(u, fmt::ld({dash}));
}

// Totals of the selection: all, stored, recalculated.
struct Tally {
  double big = 0, small = 0, N = 0, Q = 0;
};
struct Selection {
  Tally all, stored, recalc;
  int stored_count = 0;  // stored block pairs that enter the counts
  int counted = 0;       // block pairs that enter the counts
  double used = 0;
};

// Marks the block pairs to store under threshold thr and capacity C.
// size(a, b, N, Q) gives the storage a block pair needs; counts(a, b) whether
// it enters the big- and small-block counts.
template <class Fig, class Need, class Counts>
Selection select(int thr, double C, Fig fig, Need need, Counts counts) {
  // Works in two passes over the super-blocks, both in table order. With C = 100, threshold 50,
  // costs 80, 20, 60 and needs 40, 20, 30, the first pass stores the first and third (70 used) and
  // the second adds the middle one (90).
  Selection sel;
  const int nbl = twelcom.nbl2;
  int* cost = ints_at(storcom.kbprice, nblock4());
  const int* small = ints_at(storcom.kbsmall, nblock4());
  double* integ = pool_doubles(getivalf(key::integbl), nblock4()).data();
  double* qrts = pool_doubles(getivalf(key::iqrtsbl), nblock4()).data();
  std::vector<PairFigures> f;
  std::vector<double> s;
  for (int a = 1; a <= nbl; ++a)
    for (int b = 1; b <= a; ++b) f.push_back(fig(a, b));
  std::vector<std::pair<int, int>> ab;
  for (int a = 1; a <= nbl; ++a)
    for (int b = 1; b <= a; ++b) ab.push_back({a, b});
  // Integrals and quartets are always added, but the block counts only when counts accepts the
  // pair.
  auto add = [&](Tally& t, std::size_t k, double n, double q) {
    const bool c = counts(ab[k].first, ab[k].second);
    t.big += c;
    t.small += c ? small[k] : 0;
    t.N += n;
    t.Q += q;
  };
  std::vector<std::pair<double, double>> nq(f.size());
  for (std::size_t k = 0; k < f.size(); ++k) {
    // The two tables get the unscaled figures; only the storage need and the tallies use the
    // values returned by need.
    integ[k] = f[k].N;
    qrts[k] = f[k].Q;
    nq[k] = need(f[k]);
    add(sel.all, k, nq[k].first, nq[k].second);
    const double w = nq[k].first + nq[k].second;
    if (cost[k] > thr && sel.used + w < C) {
      // The sign change is the stored mark and keeps the price readable as the absolute value. A
      // super-block that does not fit is passed over, and a smaller one later can still be taken.
      cost[k] = -cost[k];
      sel.used += w;
      add(sel.stored, k, nq[k].first, nq[k].second);
      sel.stored_count += counts(ab[k].first, ab[k].second);
    } else {
      add(sel.recalc, k, nq[k].first, nq[k].second);
    }
  }
  for (std::size_t k = 0; k < f.size(); ++k) {
    const double w = nq[k].first + nq[k].second;
    // Stored entries are negative by now, so the test for a positive cost skips them.
    if (cost[k] > 0 && sel.used + w < C) {
      cost[k] = -cost[k];
      sel.used += w;
      // The super-block was already tallied as recalculated, so its share is moved, which keeps
      // stored plus recalculated equal to all.
      Tally moved;
      add(moved, k, nq[k].first, nq[k].second);
      sel.stored.big += moved.big, sel.recalc.big -= moved.big;
      sel.stored.small += moved.small, sel.recalc.small -= moved.small;
      sel.stored.N += moved.N, sel.recalc.N -= moved.N;
      sel.stored.Q += moved.Q, sel.recalc.Q -= moved.Q;
      sel.stored_count += counts(ab[k].first, ab[k].second);
    }
  }
  for (std::size_t k = 0; k < f.size(); ++k) sel.counted += counts(ab[k].first, ab[k].second);
  return sel;
}

void prediction(const std::string& title, const std::string& word, const Selection& s, int shown,
                int total_big) {
  const int u = twelcom.istat;
  auto I15 = [](double v) { return fmt::I(std::int64_t(v), 15); };
  auto F15 = [](double v) { return fmt::F(v, 15, 0); };
  io::write_line(u, "");
  io::write_line(u, title);
  io::write_line(u, "");
  io::write_line(u, " Total number of big blocks =" + fmt::I(total_big, 15));
  io::write_line(u, "  " + word + " stored big blocks =" + fmt::I(shown, 15));
  io::write_line(u, "    recalculated big blocks =" + I15(s.recalc.big));
  io::write_line(u, " Total number of small blks =" + I15(s.all.small));
  io::write_line(u, "          stored small blks =" + I15(s.stored.small));
  io::write_line(u, "    recalculated small blks =" + I15(s.recalc.small));
  io::write_line(u, " Total number of integrals  =" + F15(s.all.N));
  io::write_line(u, "          stored integrals  =" + F15(s.stored.N));
  io::write_line(u, "    recalculated integrals  =" + F15(s.recalc.N));
  io::write_line(u, " Total number of quartests  =" + F15(s.all.Q));
  io::write_line(u, "          stored quartests  =" + F15(s.stored.Q));
  io::write_line(u, "    recalculated quartests  =" + F15(s.recalc.Q));
}

void incolay(double stored_q, int B) {
  StorCom& s = storcom;
  const int incore = getivalf(key::incore), incorex = getivalf(key::incorex);
  const int nslv = std::max(getivalf(key::nslv), 1);
  // Quartets are spread over the processes with nslv + 1 spare. For 1000 stored quartets and 4
  // processes q = 255 and k = 63, so each label region has 64 words and the integrals start 256
  // words after incorex.
  const int q = int(nslv + 1 + stored_q / nslv);
  const int k = q / 4;
  s.inclab1 = incorex;
  s.inclab2 = s.inclab1 + k + 1;
  s.inclab3 = s.inclab2 + k + 1;
  s.inclab4 = s.inclab3 + k + 1;
  s.incint = s.inclab4 + k + 1;
  for (int* p : {&s.incpk1, &s.incpk2, &s.incpk3, &s.incpk4}) getmem2(B, *p);
  getmem4(B, s.incblk);
  s.incnblk = B;
  // What remains for integrals after the four label regions, 4(k + 1) words, and 4 more words.
  setival(key::intmem, incore - (4 * k + 8));
}

// Steps shared by the plan and the re-plan once storing is allowed: the
// capacities, the mode, the level table, the selection and the layout.
template <class Fig, class Need, class Counts>
void plan_storage(const CostStat& c, std::string& intmode, const std::string& title, Fig fig,
                  Need need, Counts counts, bool bounded) {
  const Capacity cap = storcap(c.m);
  clear_incore();
  intmode = cap.core || cap.disk ? "semi-direct" : "full-direct";
  if (intmode == "full-direct") return;
  const int nbl4 = twelcom.nbl2 * (twelcom.nbl2 + 1) / 2;
  int t1 = 0, t2 = 0;
  getmem(nbl4, t1);
  getmem(nbl4, t2);
  // Both positions must be published before select runs, since it finds the two tables through
  // these names.
  setival(key::integbl, t1);
  setival(key::iqrtsbl, t2);
  int tin = 0, tdisk = 0;
  storthr(c, cap, tin, tdisk);
  const std::string word = cap.core ? "in_core" : "on_disk";
  double C;
  // Memory takes precedence when both memory and disk are available. The disk figure is turned
  // from units of a million bytes into 8-byte words.
  if (cap.core)
    C = double(getivalf(key::incore) - 4) * std::max(getivalf(key::nslv), 1);
  else
    C = getivalf(key::indisk) * 1.0e6 * 0.125;
  const Selection s = select(cap.core ? tin : tdisk, C, fig, need, counts);
  // The per-block tables get half as many entries again as were stored, but no more than can
  // occur: 7 stored give 10, or 8 if only 8 super-blocks count.
  const int figure = int(15.0 * s.stored_count / 10.0);
  const int B = std::min(figure, bounded ? s.counted : nbl4);
  prediction(title, word, s, bounded ? figure : B, nbl4);
  if (cap.core)
    incolay(s.stored.Q, B);
  else
    setival(key::intmem, int(0.9 * getivalf(key::indisk)));
}

int task_code() { return twelcom.iforwhat; }
// Storing needs both the caller's consent and one of these three task codes; any other task
// recomputes everything.
bool storable(int storage) {
  const int t = task_code();
  return storage != 0 && (t == 1 || t == 2 || t == 11);
}
}  // namespace

// Forms approximate overlaps of all contracted functions in a temporary triangular table, counts
// those above a cutoff and turns the fraction into a sparsity figure, which it also prints.
double sparsest() {
  const TwelCom& r = twelcom;
  const int ncs = r.ncsx, ncf = r.ncfx;
  const std::array<int, 24> sets = getbas4();
  const int* inx = ints_at(sets[0], 12 * std::int64_t(ncs));
  const double* bas = pool_doubles(sets[1], 13 * std::int64_t(r.nshx)).data();
  int tri = 0;
  getmem(std::int64_t(ncf) * (ncf + 1) / 2, tri);
  double* S = pool_doubles(tri, std::int64_t(ncf) * (ncf + 1) / 2).data();
  std::fill(S, S + std::size_t(ncf) * (ncf + 1) / 2, 0.0);
  // Takes function numbers from 1 in either order and maps both to the same element.
  auto at = [&](int f, int g) -> double& {
    const int hi = std::max(f, g), lo = std::min(f, g);
    return S[std::size_t(hi) * (hi - 1) / 2 + lo - 1];
  };
  // Cartesian block of a shell pair (second shell fastest), reduced to the
  // spherical functions; type 13 has no kernel: its leading components.
  std::vector<double> blk(28 * 28), work(28 * 28);
  for (int A = 1; A <= ncs; ++A)
    for (int B = 1; B <= A; ++B) {
      const int* wa = inx + 12 * (A - 1);
      const int* wb = inx + 12 * (B - 1);
      const int ta = wa[11], tb = wb[11];
      const int ca = angn(angcode(ta)), cb = angn(angcode(tb));
      const int na = wa[2], nb = wb[2];
      const int ga = wa[3] + 1, gb = wb[3] + 1;
      for (int ka = 0; ka < ga; ++ka)
        for (int kb = 0; kb < gb; ++kb) {
          std::fill(blk.begin(), blk.begin() + ca * cb, 0.0);
          for (int p = wa[0]; p < wa[4]; ++p)
            for (int q = wb[0]; q < wb[4]; ++q) {
              const double* x = bas + 13 * p;
              const double* y = bas + 13 * q;
              const double a = x[0], b = y[0], mu = a * b / (a + b);
              double R2 = 0;
              for (int u = 10; u < 13; ++u) R2 += (x[u] - y[u]) * (x[u] - y[u]);
              // One factor serves every component of the primitive pair; angular parts are left
              // out, so this is an estimate and not an exact overlap. It decays with distance:
              // exponents 1 and 1 with R2 = 4 give exp(-2).
              const double e =
                  std::pow(0.6366197723675 * mu / std::sqrt(a * b), 1.5) * std::exp(-mu * R2);
              for (int i = 0; i < ca; ++i)
                for (int j = 0; j < cb; ++j) {
                  // In an SP shell the first component is the s function with its own coefficient;
                  // the other three share the p coefficient in word 2.
                  const double cx = ta == kShellSP && i > 0 ? x[2] : x[1 + ka];
                  const double cy = tb == kShellSP && j > 0 ? y[2] : y[1 + kb];
                  blk[std::size_t(i) * cb + j] += cx * cy * e;
                }
            }
          // The first index is reduced before the second, because the second call needs the new
          // row count ra. A shell that is not transformed keeps its Cartesian count.
          const int ra = sphtr_slow(ta, work.data(), blk.data(), cb) ? sphcounts(ta).nsph : ca;
          const int rb = sphtr_fast(tb, work.data(), blk.data(), ra) ? sphcounts(tb).nsph : cb;
          for (int i = 0; i < std::min(na, ra); ++i)
            for (int j = 0; j < std::min(nb, rb); ++j) {
              const int f = wa[10] + ka * na + i + 1, g = wb[10] + kb * nb + j + 1;
              // On the diagonal shell pair (f, g) and (g, f) share an element, so only the lower
              // half is written.
              if (A == B && g > f) continue;
              at(f, g) = blk[std::size_t(i) * rb + j];
            }
        }
    }
  const std::size_t n = std::size_t(ncf) * (ncf + 1) / 2;
  const double cut = std::sqrt(r.thrint);
  std::size_t big = 0;
  for (std::size_t k = 0; k < n; ++k) big += std::abs(S[k]) >= cut;
  relmem(1);
  const double frac = n > 0 ? double(big) / double(n) : 0.0;
  // Half of the overlaps above the cutoff gives 0.45; a fraction of 0.8 would give 1.152 and is
  // capped at 1.
  double s = std::min(1.8 * frac * frac, 1.0);
  const int u = r.istat;
  io::write_line(u, "");
  io::write_line(u, " estimated sparsity of integrals =" + fmt::F(s, 5, 2));
  io::write_line(u, "");
  // The returned value is also divided by the symmetry operations plus one, so it can be below the
  // printed one: 0.45 with nsymx = 3 becomes 0.1125.
  return std::min(s / (r.nsymx + 1), 1.0);
}

void intplan(const PriceRange& prices, int storage, std::string& intmode, int sparsity_only) {
  StorCom& st = storcom;
  const TwelCom& r = twelcom;
  st.mincost = prices.dmin;
  st.maxcost = prices.dmax;
  st.sparse = sparsest();
  if (sparsity_only == 1) return;
  // These positions must be recorded before the statistics and the selection, which reach the cost
  // and small-block tables through storcom.
  st.kbpairs = r.inpairs;
  st.kbprice = r.isbflag;
  st.kbsmall = r.isbnpc;
  const double s = st.sparse;
  const int* inx = set1_shells();
  const CostStat c = coststat(inx, s, all_combos);
  const int u = r.istat;
  const std::string dots(72, '.');
  io::write_line(u, dots);
  io::write_line(u, " Integral statistics");
  io::write_line(u, "");
  io::write_line(u, "  total number of integrals to calc.=" + fmt::F(c.count[0], 18, 0));
  io::write_line(u, "  computational cost/integral : min.=" + fmt::I(st.mincost, 3) + " , max=" +
                        fmt::I(st.maxcost, 6));
  io::write_line(u, "  computational cost/big-block: min.=" + fmt::F(prices.emin, 15, 0) + " max=" +
                        fmt::F(prices.emax, 15, 0));
  io::write_line(u, dots);
  if (!storable(storage)) {
    intmode = "full-direct";
    st.incint = 0;
    return;
  }
  const int ncf = r.ncfx, ncs = r.ncsx;
  // Share of quartets assumed to need storage: s = 0.2 gives the floor 0.5, s = 0.5 gives 0.75.
  // Small bases with few functions per shell count all quartets.
  double f = std::clamp(1.5 * s, 0.5, 1.0);
  if (double(ncf) / ncs <= 2.5 && ncf <= 100) f = 1.0;
  plan_storage(
      c, intmode, "   Prediction for integral storage ",
      [inx](int a, int b) { return figures(inx, a, b, all_combos(a, b)); },
      [s, f](const PairFigures& p) { return std::make_pair(p.N * s, p.Q * f); },
      [](int, int) { return true; }, false);
}

void intreplan(int storage, std::string& intmode) {
  StorCom& st = storcom;
  TwelCom& r = twelcom;
  // The block-pair tables of the task in force: the plane-wave task (11)
  // gets no first plan that would have recorded them.
  st.kbpairs = r.inpairs;
  st.kbprice = r.isbflag;
  st.kbsmall = r.isbnpc;
  const int nbl = r.nbl2, nbl4 = nbl * (nbl + 1) / 2;
  int* cost = ints_at(st.kbprice, nbl4);
  // Removes the stored marks of an earlier plan; otherwise the tally and the selection would both
  // skip those super-blocks.
  for (int k = 0; k < nbl4; ++k) cost[k] = std::abs(cost[k]);
  int have = 0;
  ivalex(key::ftc0, have);
  // Creates the entry as 0 when it is absent, so the read below finds a value and 0 means that
  // there are no flags.
  if (!have) setival(key::ftc0, 0);
  const int ftc0 = getivalf(key::ftc0);
  const int* flags = ftc0 != 0 ? ints_at(ftc0, r.ncsx) : nullptr;
  const int* ip = ints_at(r.ipairs, ipairs_size());
  const int* np = ints_at(r.inpairs, nbl);
  const int* iis = ints_at(r.iis, npairs());
  const int* jjs = ints_at(r.jjs, npairs());
  auto flag = [&](int s) { return flags ? flags[s - 1] : 1; };
  // Pair combinations of block pair (a, b) that pass the flag test.
  std::vector<double> cnt(nbl4, 0.0);
  for (int a = 1, k = 0; a <= nbl; ++a)
    for (int b = 1; b <= a; ++b, ++k)
      for (int x = 1; x <= np[a - 1]; ++x) {
        const int p = ip[(a - 1) + std::size_t(nbl) * (x - 1)];
        const int fp = flag(iis[p - 1]) + flag(jjs[p - 1]);
        // Stopping at x in a diagonal block pair counts each combination once, as all_combos does.
        for (int y = 1; y <= (a == b ? x : np[b - 1]); ++y) {
          const int q = ip[(b - 1) + std::size_t(nbl) * (y - 1)];
          // Flags 1, 0 and 1, 0 sum to 2 and count; a single flagged shell does not. Without a
          // flag table every sum is 4, so all combinations count.
          cnt[k] += fp + flag(iis[q - 1]) + flag(jjs[q - 1]) > 1;
        }
      }
  auto combos = [&](int a, int b) { return cnt[std::size_t(a) * (a - 1) / 2 + b - 1]; };
  const int* inx = set1_shells();
  const CostStat c = coststat(inx, st.sparse, combos);
  if (!storable(storage)) {
    intmode = "full-direct";
    r.intmode = intmode;
    st.incint = 0;
    return;
  }
  // Here the needs are not scaled by sparsity, and super-blocks without a counted combination stay
  // out of the block counts and the table bound.
  plan_storage(
      c, intmode, "Prediction for non-FTC integral storage ",
      [&](int a, int b) { return figures(inx, a, b, combos(a, b)); },
      [](const PairFigures& p) { return std::make_pair(p.N, p.Q); },
      [&](int a, int b) { return combos(a, b) > 0; }, true);
  r.intmode = intmode;
}

// Only the record returns to its defaults; pool memory its positions referred to is not released
// here.
void storcom_reset() { storcom = StorCom{}; }

}  // namespace xal
