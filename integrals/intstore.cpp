/*
 * Fills the in-memory integral store in the pool and keeps the running counts in intstore. pstore
 * plans: it extends a range of super-blocks while their estimated sizes fit the space left, then
 * hands the range to slvfock1 as int_store's arguments. int_store computes the super-blocks in
 * calcint2 batches, and store_batch_core appends the quartets worth keeping. Sweep 0 over the
 * super-blocks comes before sweep 1, and twelcom.laststored and storpass record how far the
 * storing got.
 */
#include "integrals/intstore.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/blkdrv.h"
#include "integrals/intbook.h"
#include "integrals/intplan.h"
#include "integrals/settings.h"

namespace xal {

// nvalues and nquarts double as the next free positions in the value and label regions; nblocks
// already includes the super-block being filled, whose tables are at nblocks - 1.
IntStoreRec intstore;

namespace {

constexpr int kTimUnit = 91;
constexpr int kMax16 = 32767;

std::int64_t nbl4() { return std::int64_t(twelcom.nbl2) * (twelcom.nbl2 + 1) / 2; }

const int* state_array() { return pool_ints(twelcom.isbflag, nbl4()).data(); }
const double* integ_array() { return pool_doubles(getivalf(key::integbl), nbl4()).data(); }
const double* qrts_array() { return pool_doubles(getivalf(key::iqrtsbl), nbl4()).data(); }

// The processing-order list when the plane-wave flag is set, else none.
const int* order_list(int n) {
  if (!ivalexf(key::ftc0)) setival(key::ftc0, 0);
  if (getivalf(key::ftc0) == 0) return nullptr;
  return pool_ints(getivalf(key::nftcbl4), n).data();
}

int block_at(int p, const int* order) {
  int n = p;
  if (order) getblkno(p, order, n);
  return n;
}

// A super-block belongs to sweep 0 with a negative state, to sweep 1 with a
// positive one; state 0 is never stored (the Fock build always computes it).
bool in_sweep(int state, int pass) { return pass == 0 ? state < 0 : state > 0; }

bool in_memory() { return storcom.incint != 0; }

// Words of the in-memory regions.
double* region(int pos) { return bl(pos); }

// Appends the kept quartets of one calcint2 batch to the in-memory store.
// X(r, m, c) at X[r + nij (m + slot c)] (0-based); labels (4, nkl, nij).
void store_batch_core(const double* X, int nij, int nkl, int slot, const int* offs,
                      const int* sizes, const int* counts, int q0) {
  IntStoreRec& s = intstore;
  const StorCom& st = storcom;
  const int v = sizes[0] * sizes[1] * sizes[2] * sizes[3];
  // Four 16-bit offsets fill one 8-byte pool word, so the distance in words from the first label
  // region to the value region is taken as the number of quartets that fit.
  const std::int64_t qcap = std::int64_t(st.incint) - st.inclab1;
  const std::int64_t vcap = getivalf(key::intmem);
  double* val = region(st.incint);
  double* lab[4] = {region(st.inclab1), region(st.inclab2), region(st.inclab3), region(st.inclab4)};
  for (int r = 0; r < nij; ++r)
    for (int c = 0; c < counts[r]; ++c) {
      // The row r runs fastest in X, so one quartet's values lie nij apart: with nij = 3 and slot
      // = 2, the quartet r = 1, c = 1 starts at 7 and its second value is at 10.
      const double* x = X + r + std::size_t(nij) * std::size_t(slot) * std::size_t(c);
      double m = 0.0;
      for (int k = 0; k < v; ++k) m = std::max(m, std::abs(x[std::size_t(nij) * k]));
      // Values are in units of the threshold, so a quartet is dropped when even its largest value
      // is at most half the threshold. One larger value keeps the whole quartet, small values
      // included, since readers step by the full quartet size.
      if (m <= 0.5) continue;
      if (s.nquarts >= qcap || s.nvalues + v > vcap)
        fatalerr(1, "int_store", "in-core integral storage overrun", s.nquarts, int(s.nvalues));
      for (int k = 0; k < v; ++k) val[s.nvalues + k] = x[std::size_t(nij) * k];
      s.nvalues += v;
      const int* o = offs + 4 * (std::size_t(c) + std::size_t(nkl) * r);
      for (int i = 0; i < 4; ++i) put16(lab[i], s.nquarts, o[i]);
      ++s.nquarts;
    }
  const int b = s.nblocks - 1;
  // Rewritten after each batch with the total since q0: from q0 = 10, batches keeping 3 and 2
  // quartets write 3, then 5.
  pool_ints(st.incblk, storcom.incnblk)[std::size_t(b)] = s.nquarts - q0;
  const int pk[4] = {st.incpk1, st.incpk2, st.incpk3, st.incpk4};
  for (int i = 0; i < 4; ++i) put16(region(pk[i]), b, sizes[i]);
}

void tim(std::string_view text) { io::write_line(kTimUnit, text); }

std::string timie(std::string_view head, double cpu, double wall) {
  return std::string(head) + fmt::F(cpu / 60.0, 10, 2) + " elapsed=" + fmt::F(wall / 60.0, 10, 2) + " min";
}

}  // namespace

int getblkst(const int* state, int n, int& s) {
  s = state[n - 1];
  return s;
}

void blkinfo(int n, const double* integ, const double* qrts, int& nint, int& nq) {
  nint = int(integ[n - 1]);
  nq = int(qrts[n - 1]);
}

void int_store(IntStoreArgs& a) {
  IntStoreRec& s = intstore;
  TwelCom& r = twelcom;
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  r.taskwd = r.scrwd = "fock";
  const int* order = order_list(a.last);
  if (!in_memory())
    fatalerr(1, "int_store", "on-disk integral storage is not available in this build");
  const int* state = state_array();
  for (int p = a.first; p <= a.last; ++p) {
    const int n = block_at(p, order);
    int st = 0;
    // The range may hold super-blocks of the other sweep; pstore left them out of its sums by the
    // same test, so storing them here would break the space estimate.
    if (!in_sweep(getblkst(state, n, st), a.pass)) continue;
    if (s.nblocks >= storcom.incnblk)
      fatalerr(1, "int_store", "in-core block table overrun", s.nblocks, storcom.incnblk);
    ++s.nblocks;
    const int q0 = s.nquarts;
    bool more = false;
    do {
      int intpos = 0, nq = 0, slot = 0, ncomb = 0, iend = 0;
      calcint2(n, a.inx, a.thr, a.dens, r.taskwd, a.labels, intpos, nq, slot, ncomb, more, iend);
      if (iend == -1) break;
      // continue goes to the loop condition, so an empty batch still lets calcint2 deliver further
      // ones when more is set.
      if (slot <= 0) continue;
      int l1 = 0, l2 = 0, l3 = 0;
      intlabpt(nq, ncomb, l1, l2, l3);
      const double* X = pool_doubles(intpos, PoolWord(nq) * slot * ncomb).data();
      store_batch_core(X, nq, ncomb, slot, a.labels + (l1 - 1), a.labels + (l2 - 1),
                       a.labels + (l3 - 1), q0);
    } while (more);
    // A super-block with no kept quartet gives its table entry back, and the next one stored
    // reuses it.
    if (s.nquarts == q0) --s.nblocks;
  }
  tim(fmt::ld({std::string(53, '-')}));
  tim(fmt::ld({" In the int_store routine : scf type is ", r.intmode}));
  tim(fmt::ld({"  "}));
  tim(timie("  Timie for stored integrals    : cpu=", cpusecs() - cpu0, wallsecs() - wall0));
  tim(fmt::ld({std::string(53, '-')}));
  io::flush(kTimUnit);
}

void pstore(int nsb, const int* inx, double A, int* labels) {
  IntStoreRec& s = intstore;
  TwelCom& r = twelcom;
  intreset("fock");
  const double cpu0 = cpusecs();
  r.thrsto = A;
  s = IntStoreRec{};
  r.storpass = 0;
  int start = 1;
  const int incore = getivalf(key::incore), indisk = getivalf(key::indisk);
  const int intmem = getivalf(key::intmem);
  const int nslv = getivalf(key::nslv);
  if (nsb < nslv) fatalerr(1, "pstore ", "too many slaves for too few blocks", nslv, nsb);
  // Offsets are stored as first function - 1 in 16 bits, at most ncf - 1, so ncf = 32768 still
  // fits with 32767.
  if (r.ncf > kMax16 + 1)
    fatalerr(1, "pstore ", "too many basis functions for stored integrals", r.ncf, kMax16 + 1);
  int turns = nslv == 0 ? 1 : nslv;
  const int nper = nslv != 0 ? nsb / nslv : nsb;
  const int* order = order_list(nsb);
  const int ncs = r.ncs;
  int idm = 0;
  getmem(PoolWord(ncs) * ncs, idm);
  double* dm = pool_doubles(idm, PoolWord(ncs) * ncs).data();
  dmxunit(ncs, dm);
  const bool core = incore > 0;
  if (!core) fatalerr(1, "pstore ", "on-disk integral storage is not available in this build");
  const int* state = state_array();
  const double* integ = integ_array();
  const double* qrts = qrts_array();
  int maxsint = 0;
  for (int p = 1; p <= nsb; ++p) {
    int nint = 0, nq = 0;
    blkinfo(block_at(p, order), integ, qrts, nint, nq);
    maxsint = std::max(maxsint, nint);
  }
  setival(key::maxsint, maxsint);
  const std::int64_t qcap = std::int64_t(storcom.incint) - storcom.inclab1;
  const int iout = getivalf(key::iout);
  // A turn is spent only when a range comes out empty, because no super-block is left or the next
  // one does not fit; a range that holds something leaves turns unchanged.
  while (turns > 0) {
    std::int64_t P = 0, Q = 0;
    int B = 0, p = start;
    for (; p <= nsb; ++p) {
      const int n = block_at(p, order);
      int st = 0;
      if (!in_sweep(getblkst(state, n, st), r.storpass)) continue;
      int nint = 0, nq = 0;
      blkinfo(n, integ, qrts, nint, nq);
      // Room is measured against the counts really stored so far, not against earlier estimates.
      // With intmem = 1000 and 400 values stored the sum must stay below 600, so 500 + 100 ends
      // the range.
      const std::int64_t P1 = P + nint, Q1 = Q + nq;
      const int B1 = B + 1;
      if (P1 >= intmem - s.nvalues || Q1 >= qcap - s.nquarts || B1 > nper ||
          B1 > storcom.incnblk - s.nblocks)
        break;
      P = P1, Q = Q1, B = B1;
    }
    r.laststored = p - 1;
    if (r.laststored < start) {
      --turns;
      io::write_line(iout, "  Slave code: " + fmt::I(0, 9));
    }
    setival(key::intpack, int(std::min<std::int64_t>(P, 2147483647)));
    setival(key::qrtpack, int(Q));
    setival(key::blkpack, B);
    if (r.laststored >= start) {
      IntStoreArgs a{start, r.laststored, inx, dm, A, labels, r.storpass};
      slvfock1(a, 0);
    }
    // Sweep 1 begins only once sweep 0 has reached the last super-block. When the store fills
    // earlier, start stays on the super-block that did not fit and the remaining turns run out
    // there.
    if (r.laststored == nsb && r.storpass == 0) {
      r.storpass = 1;
      start = 1;
    } else {
      start = r.laststored + 1;
    }
  }
  setrval(key::imbal, 0.0);
  const int ns = std::max(nslv, 1);
  io::write_line(iout, fmt::ld({" in-core stored integrals=", s.nvalues}));
  io::write_line(iout, fmt::ld({"                 quartets=", s.nquarts}));
  io::write_line(iout, fmt::ld({"             super-blocks=", s.nblocks}));
  if (s.nquarts > 0)
    io::write_line(iout, fmt::ld({"     average quartet-size=", s.nvalues / s.nquarts}));
  io::write_line(iout, fmt::ld({" in-core memory available=", std::int64_t(incore) * ns}));
  io::write_line(iout, fmt::ld({" in-core memory for int. =", std::int64_t(intmem) * ns, " used=",
                                s.nvalues}));
  io::write_line(iout, fmt::ld({" in-core memory for qrt. =", std::int64_t(incore - intmem) * ns,
                                " used=", s.nquarts}));
  io::write_line(iout, fmt::ld({" in-core memory used     =", s.nvalues + s.nquarts}));
  relmem(1);
  const double cpu = cpusecs() - cpu0;
  io::write_line(iout, "  in-core stored integrals calculated in :" + fmt::F(cpu / 60.0, 6, 2) +
                           " min");
  io::flush(iout);
  intstats(A, cpu, cpu, "fock");
}

// Only the record is reset; the pool regions are not touched.
void intstore_reset() { intstore = IntStoreRec{}; }

}  // namespace xal
