/*
 * Fills the integral store in two sweeps over the super-blocks, negative states first and positive
 * ones second. pstore plans each pass: it adds up block sizes until a limit is met, records the
 * reach in twelcom (laststored, storpass) and the planned counts in the depot, then hands the
 * range to int_store through slvfock1. int_store recomputes the batches of that range and appends
 * the kept quartets either to the pool regions of storcom or to disk buffers written group by
 * group. The counters in intstore run on across passes, and the planning of the next pass depends
 * on them. Builders later ask recompute which blocks remain theirs.
 */
#include "integrals/fock/intstore.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/batch.h"
#include "integrals/engine/blkdrv.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/sbwalk.h"
#include "integrals/fock/intdisk.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"

namespace xal {

IntStoreRec intstore;
std::array<int, 5> intbufmax{};

namespace {

constexpr int kTimUnit = 91;
// Largest signed 16-bit value. It bounds the basis size, since function labels are stored in 16
// bits, and on disk also the kept quartets of one block.
constexpr int kMax16 = 32767;

// Pairs of the nbl2 pair blocks, the diagonal included: nbl2 = 3 gives 6 super-blocks, the length
// of the state and count arrays.
std::int64_t nbl4(const TaskPlan& p) { return std::int64_t(p.nbl2) * (p.nbl2 + 1) / 2; }

const int* state_array(const TaskPlan& p) { return pool_ints(p.isbflag, nbl4(p)).data(); }
const double* integ_array(const TaskPlan& p) {
  return pool_doubles(getivalf(key::integbl), nbl4(p)).data();
}
const double* qrts_array(const TaskPlan& p) {
  return pool_doubles(getivalf(key::iqrtsbl), nbl4(p)).data();
}

// The processing-order list when the plane-wave flag is set, else none.
const int* order_list(int n) {
  if (!ivalexf(key::ftc0)) setival(key::ftc0, 0);
  if (getivalf(key::ftc0) == 0) return nullptr;
  return pool_ints(getivalf(key::nftcbl4), n).data();
}

// Turns a range position into a super-block number, which is the same when there is no order list.
// Pass limits such as laststored are positions, while the state and count arrays are indexed by
// the number, so the two must not be mixed.
int block_at(int p, const int* order) {
  int n = p;
  if (order) getblkno(p, order, n);
  return n;
}

// A super-block belongs to sweep 0 with a negative state, to sweep 1 with a
// positive one; state 0 is never stored (the Fock build always computes it).
bool in_sweep(int state, int pass) { return pass == 0 ? state < 0 : state > 0; }

// int_store picks memory or disk by this test, whereas pstore goes by incore > 0; both have to
// give the same answer for the planned limits to fit the store that is filled.
bool in_memory() { return storcom.incint != 0; }

// Words of the in-memory regions.
double* region(int pos) { return bl(pos); }

// fn(x, stride, m, o) for every part of one calcint2 batch (X(r, m, c) at
// X[r + nij (m + slot c)], 0-based; labels (4, nkl, nij)): x its first
// value, its v values stride apart, m their largest magnitude, o its
// offsets.
template <class Fn>
void each_stored_part(const double* X, int nij, int nkl, int slot, const int* offs,
                      const int* sizes, const int* counts, int v, Fn fn) {
  const BatchLayout l{1, nij, slot, nkl, offs, sizes, counts};
  const std::size_t stride = l.stride();
  for_each_part(l, [&](int r, int c, const int* o) {
    const double* x = X + l.first(r, c);
    double m = 0.0;
    for (int k = 0; k < v; ++k) m = std::max(m, std::abs(x[stride * k]));
    fn(x, stride, m, o);
  });
}

// Appends the kept quartets of one calcint2 batch to the in-memory store.
// X(r, m, c) at X[r + nij (m + slot c)] (0-based); labels (4, nkl, nij).
void store_batch_core(const double* X, int nij, int nkl, int slot, const int* offs,
                      const int* sizes, const int* counts, int q0) {
  IntStoreRec& s = intstore;
  const StorCom& st = storcom;
  const int v = sizes[0] * sizes[1] * sizes[2] * sizes[3];
  // The four 16-bit labels of a quartet fill one 8-byte word, so the distance in words from the
  // first label region to the value region is the number of quartets that fit.
  const std::int64_t qcap = std::int64_t(st.incint) - st.inclab1;
  const std::int64_t vcap = getivalf(key::intmem);
  double* val = region(st.incint);
  double* lab[4] = {region(st.inclab1), region(st.inclab2), region(st.inclab3), region(st.inclab4)};
  each_stored_part(X, nij, nkl, slot, offs, sizes, counts, v,
                   [&](const double* x, std::size_t stride, double m, const int* o) {
    // Values are in units of the threshold, so a quartet whose largest magnitude is 0.5 is
    // dropped, while one at 0.51 is kept with all its v values, the tiny ones included.
    if (m <= 0.5) return;
    if (s.nquarts >= qcap || s.nvalues + v > vcap)
      fatalerr(1, "int_store", "in-core integral storage overrun", s.nquarts, int(s.nvalues));
    // No position is stored with the values: a reader finds a quartet only by stepping through the
    // block sizes and quartet counts, so values and labels must be appended in the same order.
    for (int k = 0; k < v; ++k) val[s.nvalues + k] = x[stride * k];
    s.nvalues += v;
    for (int i = 0; i < 4; ++i) put16(lab[i], s.nquarts, o[i]);
    ++s.nquarts;
  });
  // The block was already counted when the walk opened it, hence the - 1. The count is rewritten
  // after each batch as the running total since q0, so the last batch leaves the full number.
  const int b = s.nblocks - 1;
  pool_ints(st.incblk, storcom.incnblk)[std::size_t(b)] = s.nquarts - q0;
  const int pk[4] = {st.incpk1, st.incpk2, st.incpk3, st.incpk4};
  for (int i = 0; i < 4; ++i) put16(region(pk[i]), b, sizes[i]);
}

void tim(std::string_view text) { io::write_line(kTimUnit, text); }

constexpr std::string_view kBufKeys[5] = {key::intbu72, key::intbu62, key::intbuf2, key::intbuf4,
                                          key::intbuf8};
// The last three classes share unit 164, so the records of a group lie there in the order I2, I4,
// R8, with empty ones left out. A reader must follow the same order.
constexpr int kClassUnit[5] = {166, 167, 164, 164, 164};

// One storage pass on disk: block tables, labels, class buffers and the
// value-group table (grown as needed: the table is not limited).
struct DiskPass {
  std::vector<std::int16_t> sizes, qcounts, labels;
  std::vector<std::int16_t> b16[3];  // classes 72, 62, I2
  std::vector<std::int32_t> b4;
  std::vector<double> b8;
  std::array<std::int64_t, 5> cap{};
  std::vector<int> pairs, counts;
  int nblk = 0, nquart = 0, ngrp = 0, first = 1;
  std::int64_t fill(int c) const {
    return c < 3 ? std::int64_t(b16[c].size()) : c == kCI4 ? std::int64_t(b4.size()) : std::int64_t(b8.size());
  }
};

// Writes out the current value group (also when it is empty).
void write_group(DiskPass& d) {
  IntStoreRec& s = intstore;
  ++d.ngrp;
  // A group is the range first..nblk of blocks counted from 1 within the pass; an empty group at
  // the start gives the pair (1, 0).
  d.pairs.push_back(d.first);
  d.pairs.push_back(d.nblk);
  d.first = d.nblk + 1;
  for (int c = 0; c < 5; ++c) {
    const std::int64_t n = d.fill(c);
    // The count is noted even when it is zero, because no record is written for an empty class and
    // the count is what shows that.
    d.counts.push_back(int(n));
    intbufmax[std::size_t(c)] = std::max<std::int64_t>(intbufmax[std::size_t(c)], n);
    if (n == 0) continue;
    if (c < 3)
      wri2arr(kClassUnit[c], d.b16[c].data(), n);
    else if (c == kCI4)
      wri4arr(164, d.b4.data(), n);
    else
      wrr8arr(164, d.b8.data(), n);
    ++s.records[std::size_t(c)];
    s.written[std::size_t(c)] += n;
  }
  for (auto& b : d.b16) b.clear();
  d.b4.clear();
  d.b8.clear();
}

// Bytes of values written to disk so far.
std::int64_t disk_bytes() {
  // Bytes by class: 10 values of I2, 5 of I4 and 2 of R8 make 20 + 20 + 16 = 56. pstore subtracts
  // this from the disk budget.
  const auto& w = intstore.written;
  return 2 * (w[kC72] + w[kC62] + w[kCI2]) + 4 * w[kCI4] + 8 * w[kCR8];
}

// The label that marks a class (0-based), -1 for none.
int cls_label(int c) { return c == kCR8 ? 0 : c == kCI4 ? 1 : c == kCI2 ? 2 : c == kC62 ? 3 : -1; }

// Appends the kept quartets of one batch to the class buffers (disk).
void store_batch_disk(DiskPass& d, const double* X, int nij, int nkl, int slot, const int* offs,
                      const int* sizes, const int* counts, int q0, double A) {
  IntStoreRec& s = intstore;
  const int v = sizes[0] * sizes[1] * sizes[2] * sizes[3];
  each_stored_part(X, nij, nkl, slot, offs, sizes, counts, v,
                   [&](const double* x, std::size_t stride, double m, const int* o) {
    // The largest magnitude chooses one class for the whole quartet, so the narrowing casts below
    // rest on that choice holding for each of its values. A negative class drops the quartet.
    const int cls = valclass(m, A);
    if (cls < 0) return;
    for (int k = 0; k < v; ++k) {
      const double y = x[stride * k];
      if (cls < 3)
        d.b16[cls].push_back(std::int16_t(valtrunc(y)));
      else if (cls == kCI4)
        d.b4.push_back(valtrunc(y));
      else
        d.b8.push_back(y);
    }
    ++s.nquarts;
    ++d.nquart;
    s.total += v;
    for (int i = 0; i < 4; ++i) {
      // Disk labels count from 1 because the sign carries the class, and an offset of 0 could not
      // be negated. An I2 quartet with offsets 0, 4, 0, 2 is stored as 1, 5, -1, 3.
      const int lb = o[i] + 1;
      d.labels.push_back(std::int16_t(i == cls_label(cls) ? -lb : lb));
    }
  });
  const int kept = s.nquarts - q0;
  if (kept > 0) {
    if (kept > kMax16)
      fatalerr(1, "int_store", "too many stored quartets in one block", kept, kMax16);
    // Only a block with kept quartets gets table entries, and each further batch rewrites the same
    // entry with the larger count. The number of a block that was given back is simply used again
    // by the next one.
    d.sizes.resize(4 * std::size_t(d.nblk));
    for (int i = 0; i < 4; ++i) d.sizes[4 * std::size_t(d.nblk - 1) + i] = std::int16_t(sizes[i]);
    d.qcounts.resize(std::size_t(d.nblk));
    d.qcounts[std::size_t(d.nblk - 1)] = std::int16_t(kept);
  }
}

std::string timie(std::string_view head, double cpu, double wall) {
  return std::string(head) + fmt::F(cpu / 60.0, 10, 2) + " elapsed=" + fmt::F(wall / 60.0, 10, 2) + " min";
}

}  // namespace

int getblkst(const int* state, int n, int& s) {
  s = state[n - 1];
  return s;
}

// With storpass 0 and laststored 10, a negative block at position 8 is left to the store, one at
// 12 is computed, and positive blocks are computed everywhere. With storpass 1 and laststored 10,
// all negative blocks are stored and positive ones only up to position 10.
bool recompute(const TaskPlan& plan, int p, int b) {
  const TwelCom& r = twelcom;
  int s = 0;
  getblkst(state_array(plan), b, s);
  if (s == 0) return true;
  if (s > 0) return !(r.storpass == 1 && p <= r.laststored);
  return p > r.laststored && r.storpass != 1;
}

void blkinfo(int n, const double* integ, const double* qrts, int& nint, int& nq) {
  nint = int(integ[n - 1]);
  nq = int(qrts[n - 1]);
}

void int_store(IntStoreArgs& a) {
  IntStoreRec& s = intstore;
  const TaskPlan& plan = a.plan ? *a.plan : twelcom;
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  PassStats own;
  BlockState bs(plan, a.stats ? *a.stats : own);
  const std::string word = "fock";
  bs.scrwd = word;
  bs.denmax = denmax_of(a.dens, plan.ncs);
  const int* order = order_list(a.last);
  const bool core = in_memory();
  DiskPass d;
  bool skipped = false;
  if (!core) {
    // A range may hold no block of the current sweep, in which case pstore has set the packed
    // block count to 0. The disk pass then walks an empty range and writes nothing.
    skipped = getivalf(key::blkpack) == 0;
    if (!skipped) {
      ++s.passes;
      const std::int64_t M = getivalf(key::maxsint);
      int p0 = 0;
      // A reservation of length zero, released at once, only reads where the free part of the pool
      // begins.
      getmem(0, p0);
      relmem(1);
      // One percent of two thirds of the free pool: 3000000 free words give x = 20000, and a share
      // of 50 then asks for 1000000 values. The lower bound M, the largest block, makes sure that
      // any single block fits into an empty buffer.
      const std::int64_t x = (2 * (std::int64_t(getivalf(key::lcore)) - p0) / 3) / 100;
      const std::int64_t U = std::max<std::int64_t>(M, 5000000);
      const int share[5] = {50, 10, 10, 25, 5};
      for (int c = 0; c < 5; ++c) d.cap[std::size_t(c)] = std::min(std::max(share[c] * x, M), U);
    }
  }
  const int* state = state_array(plan);
  const double* integ = integ_array(plan);
  const double* qrts = qrts_array(plan);
  int q0 = 0;
  BatchWalk w(word, a.thr, a.inx, a.dens, a.labels, a.first, skipped ? a.first - 1 : a.last);
  w.order = order;
  // A super-block of the sweep opens a block of the store (and on disk a
  // new value group when the classes would overflow).
  w.want = [&](int, int n) {
    int st = 0;
    if (!in_sweep(getblkst(state, n, st), a.pass)) return false;
    if (!core) {
      int nint = 0, nq = 0;
      blkinfo(n, integ, qrts, nint, nq);
      bool full = false;
      // The class of a quartet is unknown until it is computed, so the whole integral count of the
      // block is charged to every class. With a capacity of 1000000 and 990000 held, a block of
      // 20000 closes the group. This must come before the block is counted, or the group would
      // claim it.
      for (int c = 0; c < 5; ++c) full = full || d.fill(c) + nint > d.cap[std::size_t(c)];
      if (full) write_group(d);
      ++d.nblk;
    } else if (s.nblocks >= storcom.incnblk) {
      fatalerr(1, "int_store", "in-core block table overrun", s.nblocks, storcom.incnblk);
    }
    ++s.nblocks;
    q0 = s.nquarts;
    return true;
  };
  // A block that kept no quartet is given back.
  w.done = [&](int, int) {
    // An empty block would otherwise take up table space and a place in the group range; the
    // counters step back so that the next block reuses the number.
    if (s.nquarts != q0) return;
    --s.nblocks;
    if (!core) --d.nblk;
  };
  for_each_batch(bs, w, [&](const BatchView& v) {
    const int nq = v.b.nquart, slot = v.b.qsize, ncomb = v.b.ncomb;
    if (core)
      store_batch_core(v.values, nq, ncomb, slot, v.offsets, v.sizes, v.counts, q0);
    else
      store_batch_disk(d, v.values, nq, ncomb, slot, v.offsets, v.sizes, v.counts, q0, a.thr);
  });
  // Values still in the buffers would be lost without this last group. If no block was kept the
  // group is empty, no value record exists, and the tables below are left out as well.
  if (!core && !skipped && a.first <= a.last) write_group(d);
  if (!core && !skipped) {
    if (d.nblk > 0) {
      wrblkhdr(160, d.nblk, d.nquart, d.ngrp);
      wrqrtrec(165, d.pairs.data(), d.counts.data(), d.ngrp);
      wri2arr(161, d.sizes.data(), 4 * std::int64_t(d.nblk));
      wri2arr(162, d.qcounts.data(), d.nblk);
      wri2arr(163, d.labels.data(), 4 * std::int64_t(d.nquart));
    }
    // Publishes the longest record of each class so far, not just that of this pass.
    for (int c = 0; c < 5; ++c) setival(kBufKeys[c], intbufmax[std::size_t(c)]);
    std::string line = " Maximum record length: 72=" + fmt::I(intbufmax[0], 8);
    const char* tag[4] = {" 62=", " I2=", " I4=", " R8="};
    for (int c = 1; c < 5; ++c) line += tag[c - 1] + fmt::I(intbufmax[std::size_t(c)], 8);
    tim(line);
  }
  tim(fmt::ld({std::string(53, '-')}));
  tim(fmt::ld({" In the int_store routine : scf type is ", plan.intmode}));
  tim(fmt::ld({"  "}));
  if (!core) {
    int nrec = 0;
    for (int c : s.records) nrec += c;
    const std::string tail = " integrals written on disk in ";
    tim("  In " + fmt::I(s.passes, 4) + " passes " + fmt::I(s.total, 15) + tail + fmt::I(nrec, 5) +
        " records");
    const char* head[5] = {"  type I*2<10^-7:", "  type I*2<10^-6:", "  type I*2      :",
                           "  type I*4      :", "  type R*8      :"};
    for (int c = 0; c < 5; ++c)
      tim(head[c] + fmt::I(s.written[std::size_t(c)], 15) + tail +
          fmt::I(s.records[std::size_t(c)], 5) + " records");
  }
  tim(timie("  Timie for stored integrals    : cpu=", cpusecs() - cpu0, wallsecs() - wall0));
  tim(fmt::ld({std::string(53, '-')}));
  io::flush(kTimUnit);
}

void pstore(int nsb, const int* inx, double A, int* labels) {
  IntStoreRec& s = intstore;
  TwelCom& r = twelcom;
  PassStats stats;
  intreset(stats, "fock");
  const double cpu0 = cpusecs();
  r.thrsto = A;
  s = IntStoreRec{};
  r.storpass = 0;
  int start = 1;
  const int incore = getivalf(key::incore), indisk = getivalf(key::indisk);
  const int intmem = getivalf(key::intmem);
  const int nslv = getivalf(key::nslv);
  // With fewer blocks than slaves, nper below would be 0 and no block could ever be accepted.
  if (nsb < nslv) fatalerr(1, "pstore ", "too many slaves for too few blocks", nslv, nsb);
  if (r.ncf > kMax16)
    fatalerr(1, "pstore ", "too many basis functions for stored integrals", r.ncf, kMax16);
  // A turn is used up whenever a pass can take no further position, and the loop ends after one
  // such turn per slave, or one without slaves. With nsb = 100 and nslv = 8 a pass takes at most
  // 12 blocks.
  int turns = nslv == 0 ? 1 : nslv;
  const int nper = nslv != 0 ? nsb / nslv : nsb;
  const int* order = order_list(nsb);
  const int ncs = r.ncs;
  int idm = 0;
  getmem(PoolWord(ncs) * ncs, idm);
  double* dm = pool_doubles(idm, PoolWord(ncs) * ncs).data();
  // Unit density maxima keep the screening free of any particular density, so the stored quartets
  // can serve later builds with other densities.
  std::fill(dm, dm + std::size_t(ncs) * ncs, 1.0);
  const bool core = incore > 0;
  if (indisk > 0) intfopen();
  const std::int64_t I = indisk >= 1 ? std::int64_t(intmem) * 1000000 : 0;
  const std::int64_t T = indisk >= 1 ? std::int64_t(indisk) * 1000000 : 0;
  const int* state = state_array(r);
  const double* integ = integ_array(r);
  const double* qrts = qrts_array(r);
  int maxsint = 0;
  for (int p = 1; p <= nsb; ++p) {
    int nint = 0, nq = 0;
    blkinfo(block_at(p, order), integ, qrts, nint, nq);
    maxsint = std::max(maxsint, nint);
  }
  // int_store reads this as the least buffer size, so it must be set before the first pass.
  setival(key::maxsint, maxsint);
  const std::int64_t qcap = std::int64_t(storcom.incint) - storcom.inclab1;
  const int iout = getivalf(key::iout);
  while (turns > 0) {
    std::int64_t P = 0, Q = 0;
    int B = 0, p = start;
    for (; p <= nsb; ++p) {
      const int n = block_at(p, order);
      int st = 0;
      if (!in_sweep(getblkst(state, n, st), r.storpass)) continue;
      int nint = 0, nq = 0;
      blkinfo(n, integ, qrts, nint, nq);
      // The sums are tentative and are taken over only when the block fits; the block that breaks
      // the loop opens the next pass.
      const std::int64_t P1 = P + nint, Q1 = Q + nq;
      const int B1 = B + 1;
      if (core ? P1 >= intmem - s.nvalues || Q1 >= qcap - s.nquarts || B1 > nper ||
                     B1 > storcom.incnblk - s.nblocks
               : B1 > nper || Q1 >= maxsint || P1 >= 2147483647 ||
                     4.0 * double(P1) >= double(I - disk_bytes()) ||
                     T - I - 4 * (s.nquarts + Q1) <= 0)
        break;
      P = P1, Q = Q1, B = B1;
    }
    // Holds both after a break and after a full loop, where p is nsb + 1. Blocks of the other
    // sweep that were passed over lie within the range too.
    r.laststored = p - 1;
    if (r.laststored < start) {
      --turns;
      io::write_line(iout, "  Slave code: " + fmt::I(0, 9));
    }
    if (!core && p > nsb) P = 0;
    setival(key::intpack, int(std::min<std::int64_t>(P, 2147483647)));
    setival(key::qrtpack, int(Q));
    setival(key::blkpack, B);
    if (r.laststored >= start) {
      IntStoreArgs a{start, r.laststored, inx, dm, A, labels, r.storpass, &r, &stats};
      slvfock1(a, 0);
    }
    // The second sweep starts from position 1 again, and only after the first has covered the
    // whole range. If space runs out earlier, start stays put, the turns run down, and laststored
    // and storpass keep the point from which recompute takes over.
    if (r.laststored == nsb && r.storpass == 0) {
      r.storpass = 1;
      start = 1;
    } else {
      start = r.laststored + 1;
    }
  }
  setrval(key::imbal, 0.0);
  // The counters and sizes are those of one process, so the available amounts are multiplied by
  // the number of slaves.
  const int ns = std::max(nslv, 1);
  auto put = [iout](std::initializer_list<fmt::FArg> items) { io::write_line(iout, fmt::ld(items)); };
  const std::int64_t nv = core ? s.nvalues : s.total;
  put({core ? " in-core stored integrals=" : " on-disk stored integrals=", nv});
  put({"                 quartets=", s.nquarts});
  put({"             super-blocks=", s.nblocks});
  if (s.nquarts > 0) put({"     average quartet-size=", nv / s.nquarts});
  if (core) {
    put({" in-core memory available=", std::int64_t(incore) * ns});
    put({" in-core memory for int. =", std::int64_t(intmem) * ns, " used=", s.nvalues});
    put({" in-core memory for qrt. =", std::int64_t(incore - intmem) * ns, " used=", s.nquarts});
    put({" in-core memory used     =", s.nvalues + s.nquarts});
  } else {
    const std::int64_t wi = disk_bytes() / 1000000, wq = 4 * std::int64_t(s.nquarts) / 1000000;
    put({" on-disk memory available=", std::int64_t(indisk) * ns, "(*10^6)"});
    put({" on-disk memory for int. =", std::int64_t(intmem) * ns, " used=", wi, " (*10^6) "});
    put({" on-disk memory for qrt. =", std::int64_t(indisk - intmem) * ns, " used=", wq, " (*10^6) "});
    put({" on-disk memory used   =", wi + wq, " (*10^6)"});
  }
  // Gives back the unit density matrix, the one reservation made here; it has to outlive all
  // passes, since each is handed dm.
  relmem(1);
  const double cpu = cpusecs() - cpu0;
  io::write_line(iout, std::string(core ? "  in-core" : "  on-disk") +
                           " stored integrals calculated in :" + fmt::F(cpu / 60.0, 6, 2) + " min");
  io::flush(iout);
  intstats(r, stats, A, cpu, cpu, "fock");
}

// Unlike the clearing in pstore, this also forgets the longest record lengths.
void intstore_reset() {
  intstore = IntStoreRec{};
  intbufmax = {};
}

}  // namespace xal
