/*
 * Turns a threshold, basis positions and task settings into the block plan in twelcom that the
 * integral passes read. twoinits and twoinit prepare the record and call twotask, while twoinitm
 * settles the route and then goes through twoinits. twotask blocks the shell pairs twice: first
 * over all pairs, so that the Schwarz matrix can be computed, then again with that matrix for
 * screening and sorting. Both rounds run blocking_with, which hands its results on through pool
 * positions in twelcom and keys in the named-value store, so the order of the steps matters.
 */
#include "integrals/setup/twotask.h"

#include "integrals/engine/blkdrv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/onel/inton.h"
#include "integrals/setup/blkmem.h"
#include "integrals/setup/blksize.h"
#include "integrals/setup/blocking.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"
#include "framework/shlang.h"

namespace xal {

namespace {
int* ints_at(int pos, std::int64_t n) { return pool_ints(pos, n).data(); }

// Name of the last named task; four zero characters before the first.
std::string last_task_name(4, '\0');

SchwarzStep schwarz_step;  // empty: schwint

// A code without a case here keeps the name of the previous task, so its banner repeats that name.
std::string task_name(int iforwhat) {
  switch (iforwhat) {
    case 1: return "SCF ";
    case 2: return "GIAO";
    case 3: return "GRAD";
    case 4: return "HESS";
    case 5: return "LMP2";
    case 11: return "FTC ";
    case 13: return "FTCG";
    default: return last_task_name;
  }
}

// The pair arrays of a blocking: counting pass, the three tables, filling
// pass, the small-block counts, then the memory check (provisional) or the
// Schwarz order (final) and the block sizing. Returns nbl2.
int pair_blocks(int ncs, const int* inx, int nbl1, int lcore, int nsym, const double* S) {
  TwelCom& r = twelcom;
  const int* nblock1 = ints_at(getivalf(key::nblock1), ncs + 1);
  // S decides the round: null means the provisional blocking over all pairs, otherwise pairs are
  // screened by the Schwarz matrix.
  const PairCount c = S ? pblcount(nbl1, nblock1, ncs, S) : pblcnts(nbl1, nblock1, ncs);
  const int nbl2 = c.nbl2, nbl4 = nbl2 * (nbl2 + 1) / 2;
  const std::int64_t npair = std::int64_t(ncs) * (ncs + 1) / 2;
  r.maxpair = c.maxpair;
  getmem4(nbl2, r.inpairs);
  // ipairs is a rectangle of nbl2 lists with room for the largest one, so the filling pass must
  // accept the same pairs as the counting pass that gave nbl2 and maxpair.
  getmem4(std::int64_t(nbl2) * c.maxpair, r.ipairs);
  getmem4(nbl4, r.isbdat);
  int* inpairs = ints_at(r.inpairs, nbl2);
  int* ipairs = ints_at(r.ipairs, std::int64_t(nbl2) * c.maxpair);
  pairwalk(nbl1, nblock1, ncs, S, r.thrint, inpairs, ipairs, nbl2);
  if (S) pblsort(ncs, S, nbl2, inpairs, ipairs);
  getmem4(nbl4, r.isbnpc);
  const int* iis = ints_at(r.iis, npair);
  const int* jjs = ints_at(r.jjs, npair);
  if (!S) blkmemor(nbl2, ipairs, inpairs, iis, jjs, inx, lcore, r.iroute);
  blksizer(ints_at(r.isbnpc, nbl4), nbl2, ipairs, inpairs, iis, jjs, inx, ints_at(r.isbdat, nbl4), lcore, nsym,
           ncs, r.iroute);
  r.nbl2 = nbl2;
  return nbl2;
}

// Pair lists, then the pair images and the prices after the blocking.
PriceRange blocking_with(int lcore, int iprint, int ncs, const int* inx, int nbl1, int& nbl2,
                         int nsym, bool schwarz) {
  TwelCom& r = twelcom;
  const int npair = ncs * (ncs + 1) / 2;
  // The row and column shell tables come first because the block sizing, the pair images and the
  // prices all look pairs up in them.
  getmem4(npair, r.iis);
  getmem4(npair, r.jjs);
  pairijs(ncs, ints_at(r.iis, npair), ints_at(r.jjs, npair));
  const double* S = schwarz ? pool_doubles(getivalf(key::schwarz), std::int64_t(ncs) * ncs).data() : nullptr;
  nbl2 = pair_blocks(ncs, inx, nbl1, lcore, nsym, S);
  const int nbl4 = nbl2 * (nbl2 + 1) / 2;
  if (schwarz) {
    // Creates "ftc0" as 0 when it is absent, since getivalf stops on a missing key.
    int have = 0;
    ivalex(key::ftc0, have);
    if (!have) setival(key::ftc0, 0);
    const int ftc0 = getivalf(key::ftc0);
    if (ftc0 != 0) {
      const int ccdd = getivalf(key::ccdd);
      int list = 0;
      // The list length is known only after the selection, so room for all nbl4 super-blocks is
      // requested, then given back and requested again with the true count. This relies on the
      // second request starting at the same position with the entries still in place.
      getmem4(nbl4, list);
      const int count = ftcsel(nbl2, ints_at(r.ipairs, std::int64_t(nbl2) * r.maxpair), ints_at(ftc0, ncs), ccdd,
                                 ints_at(list, nbl4));
      relmem(1);
      getmem4(count, list);
      setival(key::nftcbl4, list);
      setival(key::nbl4ftc, count);
    }
  }
  if (nsym > 0) {
    getmem4(std::int64_t(nsym) * npair, r.isympr);
    pairimg(ncs, ints_at(getivalf(key::SymShPr), 7 * ncs), ints_at(r.iis, npair),
            ints_at(r.jjs, npair), ints_at(r.isympr, std::int64_t(nsym) * npair), nsym);
  }
  // One request holds two areas of nbl4 words: integers from isbflag and reals from isbflag +
  // nbl4. With nbl4 = 6 the reals start six words after the integers.
  getmem(2 * std::int64_t(nbl4), r.isbflag);
  int* dprice = pool_start_ints(r.isbflag, nbl4).data();
  return blkprice(inx, ints_at(r.iis, npair), ints_at(r.jjs, npair),
                  ints_at(r.ipairs, std::int64_t(nbl2) * r.maxpair), ints_at(r.inpairs, nbl2),
                  ints_at(r.isbnpc, nbl4), nbl2, iprint, dprice, pool_doubles(r.isbflag + nbl4, nbl4).data());
}
}  // namespace

// Weighs how often each element occurs against the size of its row in the periodic table. Only the
// charges are looked at, not the basis.
int routesel(const double* xnuc, int na) {
  if (na == 1) return 1;
  if (na >= 15) return 2;
  // Charges above the table's last element count in its last row.
  std::array<int, 119> count{};
  int zmax = 0;
  for (int a = 0; a < na; ++a) {
    const long z = std::lround(xnuc[5 * a]);
    // Centres whose charge rounds below 1 are left out of the element counts, yet they still count
    // in na further down.
    if (z < 1) continue;
    const int Z = int(std::min<long>(z, 118));
    ++count[Z];
    zmax = std::max(zmax, Z);
  }
  // Gives the last charge of the element's row in the periodic table, so 1 maps to 2 and 8 maps to
  // 10.
  auto W = [](int Z) { return Z <= 2 ? 2 : Z <= 10 ? 10 : Z <= 18 ? 18 : Z <= 36 ? 36 : Z <= 54 ? 54 : Z <= 86 ? 86 : 118; };
  int nk = 0;
  for (int Z = 1; Z <= zmax; ++Z) nk += count[Z] >= 1;
  // Also keeps nk from being zero in the divisions below.
  if (nk == 0) return 1;  // no positive charge: as one atom
  if (nk == 1) return 2;
  int dmax = 0, zd = 0, vmax = 0, zv = 0, sum = 0;
  for (int Z = 1; Z <= zmax; ++Z) {
    // On a tie >= lets the heavier element win, because Z rises through the loop; the weighted
    // maximum below works the same way.
    if (count[Z] >= dmax && count[Z] > 0) {
      dmax = count[Z];
      zd = Z;
    }
    const int v = count[Z] * W(Z);
    sum += v;
    if (v >= vmax && v > 0) {
      vmax = v;
      zv = Z;
    }
  }
  const int fd = dmax * W(zd), wmax = W(zmax), cv = count[zv];
  const int avg = sum / nk;
  // Water: two H and one O give sum = 2*2 + 1*10 = 14 and avg = 7, below wmax = 10, hence route 1.
  if (avg < wmax) return 1;
  const int t = na / nk;
  // Benzene: six C and six H give sum = 72, avg = 36 and t = 6. The tie in counts goes to carbon,
  // so dmax = 6 and fd = 60, hence route 2.
  if (dmax >= t && fd > avg) return 2;
  if (cv >= t && vmax > avg) return 2;
  if (dmax <= 3 || cv <= 3) return 1;
  if (dmax + cv < (2 * na) / nk) return 1;
  return fd + vmax > (2 * sum) / nk ? 2 : 1;
}

void taskprt(int iforwhat, int na, const double* xnuc, int& iroute) {
  // iroute is changed in place: twotask passes the record's own field, so the choice made here is
  // the one the blocking uses.
  if (iroute == 0) iroute = routesel(xnuc, na);
  last_task_name = task_name(iforwhat);
  const TwelCom& r = twelcom;
  const int u = r.istat;
  const std::string rule(49, '=');
  io::write_line(u, rule);
  io::write_line(u, "Blocking procedure for " + last_task_name + " integrals : route=" + fmt::I(iroute, 2));
  io::write_line(u, rule);
  io::write_line(u, fmt::ld({"    Maximum sizes of blocks upon restrictions :"}));
  io::write_line(u, fmt::ld({"         cache memory limit : ", r.cach}));
  io::write_line(u, fmt::ld({"         pairs/block2 limit : ", r.limpair}));
  if (r.limblks <= 0)
    io::write_line(u, fmt::ld({"         quart/block4 limit : adjusted"}));
  else
    io::write_line(u, fmt::ld({"         quart/block4 limit : ", r.limblks}));
  io::write_line(u, fmt::ld({"         memory       limit : ", r.limxmem}));
  io::write_line(u, rule);
}

void trioff(int* a, int n) {
  // For n = 4 the table is 0, 1, 3, 6.
  for (int i = 1; i <= n; ++i) a[i - 1] = i * (i - 1) / 2;
}

PriceRange blksym(int lcore, int iprint, int ncs, const int* inx, int nbl1, int& nbl2) {
  // Without a matrix no pair is screened out, and pair_blocks runs the memory check blkmemor.
  return blocking_with(lcore, iprint, ncs, inx, nbl1, nbl2, twelcom.nsym, false);
}

PriceRange blkschw(int lcore, int iprint, int ncs, const int* inx, int nbl1, int& nbl2) {
  // Needs the filled matrix under "schwarz" and the nsymx that twotask sets earlier.
  return blocking_with(lcore, iprint, ncs, inx, nbl1, nbl2, twelcom.nsymx, true);
}

int sets_lmax(const std::array<int, 24>& sets) {
  int lmax = 0;
  for (int n = 0; n < 4; ++n) {
    const int count = sets[6 * n + 2];
    const int* tab = ints_at(sets[6 * n], 12 * std::int64_t(count));
    // Because codes may not fall within a set, prev ends as that set's highest code; an empty set
    // contributes 0.
    int prev = 0;  // each set rises on its own
    for (int s = 1; s <= count; ++s) {
      const int c = shlang(tab, s);
      if (c < prev)
        fatalerr(1, "twotask", "the angular codes of the shells fall along the shell order at shell",
                 s, c);
      prev = c;
    }
    lmax = std::max(lmax, prev);
  }
  return lmax;
}

void set_schwarz_step(SchwarzStep step) { schwarz_step = std::move(step); }

void twotask(double thr, int inuc, int ibas, int na, int nbf, int nsh, int ncf, int ncs, int inx,
             int lcore, int nsym, int option, std::string& intmode) {
  TwelCom& r = twelcom;
  const double t0 = cpusecs();
  // Comes before any blocking because pair_blocks hands thrint to pairwalk.
  intthres(thr);
  r.tprep = 0.0;
  boystab();
  refuse_spherical_i(pool_ints(inx, 12 * std::int64_t(ncs)).data(), ncs, "twotask");
  putbas4(inx, ibas, ncs, ncf, nsh, nbf);
  const std::array<int, 24> sets = getbas4();
  r.inucx = inuc;
  r.ibasx = ibas;
  r.nax = na;
  r.nbfx = nbf;
  r.nshx = nsh;
  r.ncfx = ncf;
  r.ncsx = ncs;
  r.nsymx = nsym;
  r.symfac = 1.0 / (1.0 + nsym);
  int nmax = 0;
  for (int n = 0; n < 4; ++n) nmax = std::max(nmax, sets[6 * n + 3]);
  // sets_lmax also checks the shell order, so a badly ordered basis stops here, before any
  // blocking.
  datlog(sets_lmax(sets));
  getmem(nmax, r.itrioff);
  trioff(pool_start_ints(r.itrioff, nmax).data(), nmax);
  const double t1 = cpusecs();
  const double* xnuc = pool_doubles(inuc, 5 * std::int64_t(na)).data();
  // Must precede taskprt, which replaces the 0. The mark lets twoinitm recognise an automatic
  // route later, when "iroute" already holds 1 or 2.
  if (r.iroute == 0) setival(key::iroutesel, 1);
  taskprt(r.iforwhat, na, xnuc, r.iroute);
  setival(key::iroute, r.iroute);
  const int* shells = ints_at(inx, 12 * std::int64_t(ncs));
  const int nbl1 = blocking1(ncs, shells, xnuc, pool_doubles(ibas, 13 * std::int64_t(nsh)).data());
  int schwarz = 0;
  // Requested ahead of the PoolMark scope because the final blocking still reads the matrix after
  // that scope has ended.
  getmem(std::int64_t(ncs) * ncs, schwarz);
  setival(key::schwarz, schwarz);
  r.schwarz = schwarz;
  {
    // Bounds the pool use of the provisional blocking. blkschw below builds its own pair lists and
    // prices and puts their positions in the record.
    PoolMark mark;
    int nbl2 = 0;
    const PriceRange first = blksym(lcore, r.iprint, ncs, shells, nbl1, nbl2);
    r.tblk = cpusecs() - t1;
    r.nbl4 = nbl2 * (nbl2 + 1) / 2;
    intplan(first, option, intmode, 1);
    int work = 0;
    // The lower bound of 1 keeps the request from being empty; schwint sees the area as integers,
    // two per word.
    getmem(std::max(r.maxsize, 1), work);
    double* S = pool_doubles(schwarz, std::int64_t(ncs) * ncs).data();
    if (schwarz_step)
      schwarz_step(S, ncs, work);
    else
      schwint(r, shells, S, pool_start_ints(work, 2 * std::max(r.maxsize, 1)).data(), "sch1");
    relmem(1);
  }
  // Sets the thresholds from thr again, so the final blocking does not depend on what the Schwarz
  // step left in the record.
  intthres(thr);
  int nbl2 = 0;
  const PriceRange last = blkschw(lcore, r.iprint, ncs, shells, nbl1, nbl2);
  r.nbl4 = nbl2 * (nbl2 + 1) / 2;
  // Codes from 11 up, which include the FTC and FTCG tasks, bypass the planner here, so option has
  // no say in their final mode.
  if (r.iforwhat >= 11)
    intmode = "full-direct";
  else
    intplan(last, option, intmode, 0);
  r.intmode = intmode;
  const int u = r.istat;
  if (r.iforwhat == 5) {
    io::write_line(u, fmt::ld({" this is going to be a special integral task"}));
    io::write_line(u, fmt::ld({"       iforwhat=", r.iforwhat}));
    io::write_line(u, fmt::ld({"     blocking will be done on a request"}));
  }
  r.tprep = cpusecs() - t0;
  io::write_line(u, "  cpu time for preparation of 2-el. step :" + fmt::F(r.tprep / 60.0, 6, 2) + " min");
}

namespace {
// The returned block count: nbl4, or the plane-wave list length.
int block_count() {
  int have = 0;
  ivalex(key::ftc0, have);
  if (!have) setival(key::ftc0, 0);
  if (getivalf(key::ftc0) != 0) {
    // The value is dropped; the read stops the run if the list's key is missing.
    getivalf(key::nftcbl4);
    return getivalf(key::nbl4ftc);
  }
  return twelcom.nbl2 * (twelcom.nbl2 + 1) / 2;
}

// The cache size times the cache factor, computed in 64 bits: a product
// beyond a 32-bit word count stops instead of wrapping.
int scaled_cache(int cach, int ncache) {
  // With cach = 16384, a factor of 131071 still fits, while 131072 gives 2^31 and stops.
  const std::int64_t c = std::int64_t(cach) * ncache;
  if (ncache < 1 || c > std::numeric_limits<int>::max())
    fatalerr(1, "twoinit", "the cache size times the cache factor is out of range", cach, ncache);
  return int(c);
}

TaskResult task_result(const std::string& mode) {
  TaskResult out;
  out.intmode = mode;
  out.maxbuf = twelcom.maxbuf;
  out.maxlabels = twelcom.maxsize;
  out.nblocks = block_count();
  return out;
}
}  // namespace

TaskResult twoinits(int lcore, int nsym, int maxprice, int ncache, int iroute, int chec, int iprn,
                    double thr, int istat, int iforwhat, int storage) {
  TwelCom& r = twelcom;
  const int na = getivalf(key::na), ncf = getivalf(key::ncf), ncs = getivalf(key::ncs);
  const int ibas = getivalf(key::ibas), inuc = getivalf(key::inuc), nbf = getivalf(key::nbf);
  const int nsh = getivalf(key::nsh), ictr = getivalf(key::ictr);
  r.lcore = lcore;
  r.nsym = nsym;
  r.maxprice = maxprice;
  r.ncache = ncache;
  r.iroute = iroute;
  r.chec = chec;
  r.iprint = iprn;
  r.iprn = iprn;
  r.istat = istat;
  r.iforwhat = iforwhat;
  r.inuc = inuc;
  r.ibas = ibas;
  r.na = na;
  r.nbf = nbf;
  r.nsh = nsh;
  r.ncf = ncf;
  r.ncs = ncs;
  // The scaled size holds during twotask only and is put back below. It starts from cachcard, so
  // factors of successive set-ups do not multiply up.
  r.cach = scaled_cache(r.cachcard, ncache);
  std::string mode(11, ' ');
  twotask(thr, inuc, ibas, na, nbf, nsh, ncf, ncs, ictr, lcore, nsym, storage, mode);
  r.cach = r.cachcard;
  return task_result(mode);
}

bool route2_fills(int ncs, const int* inx, const double* xnuc, const double* basdat) {
  // A run is a stretch of neighbouring shells alike under a route, so its count is one more than
  // the number of breaks. A list of one shell gives 1 and 1, and thus true.
  int runs1 = 1, runs2 = 1;
  for (int s = 1; s < ncs; ++s) {
    runs1 += !shells_alike(inx, s, s + 1, 1, xnuc, basdat);
    runs2 += !shells_alike(inx, s, s + 1, 2, xnuc, basdat);
  }
  return runs2 <= runs1;
}

TaskResult twoinitm(double thr, int iforwhat) {
  constexpr int kMaxFunctions = 32767;
  const int ncf = getivalf(key::ncf);
  if (ncf > kMaxFunctions)
    fatalerr(1, "twoinitm",
             "the MP2 integral records hold function numbers up to 32767; the basis has more "
             "functions",
             ncf, kMaxFunctions);
  const int lcore = getivalf(key::lcore), nsym = getivalf(key::nsym);
  const int maxprice = getivalf(key::maxprice), ncache = getivalf(key::ncache);
  const int stored = getivalf(key::iroute), chec = getivalf(key::chec);
  const int iprn = getivalf(key::iprn), istat = getivalf(key::istat);
  // A nonzero stored route still counts as automatic when an earlier set-up chose it and left
  // "iroutesel" at 1.
  const bool automatic = stored == 0 || (ivalexf(key::iroutesel) && getivalf(key::iroutesel) == 1);
  int iroute = stored;
  if (automatic) {
    const int ncs = getivalf(key::ncs), na = getivalf(key::na);
    const double* xnuc = pool_doubles(getivalf(key::inuc), 5 * std::int64_t(na)).data();
    if (iroute == 0) iroute = routesel(xnuc, na);
    // The check can only lower 2 to 1; a route fixed by the user does not reach it.
    if (iroute == 2 && !route2_fills(ncs, ints_at(getivalf(key::ictr), 12 * std::int64_t(ncs)), xnuc,
                                     pool_doubles(getivalf(key::ibas), 13 * std::int64_t(getivalf(key::nsh))).data()))
      iroute = 1;
  }
  // iroute is nonzero by now, so twotask neither chooses again nor touches "iroutesel", but it
  // does overwrite "iroute" in the store.
  const TaskResult out = twoinits(lcore, nsym, maxprice, ncache, iroute, chec, iprn, thr, istat, iforwhat, 0);
  // The other tasks keep the route they had.
  setival(key::iroute, stored);
  return out;
}

TaskResult twoinit(int inx, int ncache, int iprint, double thr, int iforwhat, int storage) {
  TwelCom& r = twelcom;
  r.ncache = ncache;
  // Computed from cachcard, not from the current cach: repeated calls with 16384 and factor 2 give
  // 32768 each time.
  r.cach = scaled_cache(r.cachcard, ncache);
  r.iprint = iprint;
  r.iprn = iprint;
  std::string mode(11, ' ');
  r.iforwhat = iforwhat;
  // Basis, pool and route settings come from the record, so they must have been filled before, for
  // example by twoinits. A route chosen there is kept.
  twotask(thr, r.inuc, r.ibas, r.na, r.nbf, r.nsh, r.ncf, r.ncs, inx, r.lcore, r.nsym, storage, mode);
  return task_result(mode);
}

void twotask_reset() {
  // Leaves twelcom alone; integral_settings_reset restores that.
  last_task_name.assign(4, '\0');
  schwarz_step = {};
}

}  // namespace xal
