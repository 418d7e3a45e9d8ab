/*
 * Computes the integrals shell pair by shell pair and passes each batch straight on to the
 * half-transformation, which packs its values into a stream of direct-access records. The stream
 * must be opened by lmp_open_htr before lmp_integral_pass and closed by lmp_close_htr after its
 * records have been read, since closing deletes them. The pass first lays out the orbitals and
 * partner lists for lmphalf, then takes one of two integral routes for the whole run. Pool memory
 * follows a stack: the large route holds one block through the loop, the small one releases a
 * block after each batch.
 */
#include "mp2/local/lmppass.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/engine/blkstate.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/intbook.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "mp2/canonical/intlmp2b.h"
#include "mp2/canonical/mp2blkset.h"
#include "mp2/canonical/mp2dual.h"
#include "mp2/canonical/mp2intsml.h"
#include "mp2/canonical/mp2pass.h"
#include "mp2/local/lmpfiles.h"
#include "mp2/local/lmptabs.h"

namespace xal {

namespace {

constexpr int kOut = 6, kTimingUnit = 91;

void put(std::string_view s) { io::write_line(kOut, s); }

// The pass's CPU and elapsed seconds, split at each lap into the time in
// the integral calls and the rest ("1st half transf.").
struct PassTimes {
  double cpu_int = 0.0, wall_int = 0.0, cpu_half = 0.0, wall_half = 0.0;
  double c0 = cpusecs(), w0 = wallsecs();
  // The time since the last lap goes to the integrals or to the rest.
  void lap(bool integrals) {
    // One reading of the clocks ends this interval and starts the next, so no time is lost or
    // counted twice between laps.
    const double c = cpusecs(), w = wallsecs();
    (integrals ? cpu_int : cpu_half) += c - c0;
    (integrals ? wall_int : wall_half) += w - w0;
    c0 = c;
    w0 = w;
  }
};

}  // namespace

LmpHtrStream lmp_open_htr(const std::string& prefix) {
  LmpHtrStream h;
  if (io::is_open(kHtrUnit)) io::close(kHtrUnit, true);
  // The record length in bytes, four for each word; lmp_records_per_file turns it into the number
  // of records a file takes.
  const std::int64_t L = 4 * kHtrRecordWords;
  h.per_file = lmp_records_per_file(L);
  put(fmt::ld({"record length: ", L, " number of records per file: ", h.per_file}));
  put(fmt::ld({"filelength:", double(h.per_file) * double(L)}));
  const io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, L};
  for (int k = 0; k < kHtrFiles; ++k) {
    // The files are opened by kHtrUnit and kHtrFiles but closed by the stream's u0 and nfiles, so
    // the two sets of values must agree.
    const std::string name = lmp_file_name(prefix, ".htr", k);
    if (io::open(kHtrUnit + k, name, spec) != 0) fatalerr(1, "newtransloc", "Unable to open file " + name);
  }
  return h;
}

void lmp_close_htr(const LmpHtrStream& h) {
  for (int k = 0; k < h.nfiles; ++k) io::close(h.u0 + k, true);
}

LmpPassCounts lmp_integral_pass(const LmpSetup& L, LmpHtrStream& h) {
  const LmpCard& o = L.card;
  const int iout = getivalf(key::iout);
  const int ncf = L.ncf, ncs = L.ncs, ncorr = L.ncorr;
  const std::size_t nf = std::size_t(ncf);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  const int* shimg = L.nsym > 0 ? pool_ints(getivalf(key::SymShPr), 7 * PoolWord(ncs)).data() : nullptr;

  // the orbitals by row (orbital index first) and the partner table
  std::vector<double> tloca(L.occu.size());
  // Transposes occu from function first to orbital first, the order LmpHalfTables asks for. With
  // ncorr = 3, orbital 1 at function 2 (both from 0) lands at 1 + 3 * 2 = 7.
  for (int k = 0; k < ncorr; ++k)
    for (std::size_t mu = 0; mu < nf; ++mu)
      tloca[std::size_t(k) + std::size_t(ncorr) * mu] = L.occu[mu + nf * std::size_t(k)];
  std::vector<int> partners(std::size_t(L.a) * std::size_t(ncorr));
  lmpartab(ncorr, L.a, L.pairs.notstrong, partners);
  // tab points into tloca and may refer to partners without owning it, so both vectors must stay
  // unchanged until the loop ends.
  const LmpHalfTables tab{tloca.data(), L.maxcoef, L.istab, L.istab1, L.a, partners};
  LmpHalfWork w(ncf, ncorr, L.a);

  twoinitm(o.thr, 5);
  std::vector<int> shell_of(nf);
  mkbf2sh(shell_of, ncs, inx);
  if (o.prin >= 3) io::write_line(iout, fmt::ld({"Startup time=", cpusecs() - L.cpu0}));
  PassStats stats;
  intreset(stats, "fock");
  PassTimes times;
  BlockState st{twelcom, stats};
  Mp2Routes routes;
  // The loop below still skips symmetry-related pairs, because it works from L.nsym and from
  // shimg, which was fetched before this call.
  if (getivalf(key::nsym) > 0) symoff();

  std::vector<int> jl(nf), ll(nf), cols(nf);
  const bool big = !o.smal;
  std::int64_t nbig = 0;
  PoolWord istore = 0;
  std::vector<std::int16_t> lrecords;
  std::vector<int> lmap, jmap;
  if (big) {
    const std::int64_t lcore = getivalf(key::lcore), ioff = getivalf(key::ioffset);
    const std::int64_t top = pool_last_word() + 1;
    // Room kept free above the pool's present top: six ncf x ncf matrices and 2000000 words. What
    // remains is cut into nine parts of nbig words, of which the integral block takes four;
    // 90000000 words left give nbig = 10000000 and a block of 40000000.
    const std::int64_t held = top + 6 * std::int64_t(ncf) * ncf + 2000000;
    nbig = (lcore - held) / 9;
    if (nbig < 1) {
      // the pool that gives the largest shell pair's integrals their room
      const int maxsh = *std::max_element(L.shell_size.begin(), L.shell_size.end());
      // The nbig for which the block of 4 * nbig words holds maxsh * maxsh * ncf * ncf values. For
      // maxsh = 6 and ncf = 100 it is 90001, and 4 * 90001 = 360004 covers the 360000 values; the
      // 1 added makes up for the division's rounding.
      const std::int64_t want = (std::int64_t(maxsh) * maxsh * ncf * ncf) / 4 + 1;
      put(" The memory left for the BIG integral route is too small: use the smal option of the lmp2 card or a "
          "larger memory card");
      // Reverses the formula for nbig: a pool of this size gives (lcore - held) / 9 = want.
      pool_memory_stop(held + 9 * want);
    }
    // Rounded down to a whole number of groups of six: nbig = 10 gives 40 / 6 = 6 groups, 36
    // entries.
    lrecords.resize(std::size_t(6 * ((4 * nbig) / 6)));
    lmap.resize(nf);
    jmap.resize(nf);
    getmem(4 * nbig, istore);
    put(" BIG option used for integrals");
    io::write_line(iout, " memory assigned to the job:     " + fmt::ld({lcore - ioff}));
    io::write_line(iout, " memory available for integrals: " + fmt::ld({4 * nbig}) + "*2");
    io::write_line(iout, " lmp2int start:" + fmt::ld({istore - ioff, 4 * nbig}) + " long");
    io::write_line(iout, " end integral storage" + fmt::ld({istore + 8 * nbig - ioff}));
  }
  put(fmt::ld({"Startuptime:", (cpusecs() - L.cpu0) / 60.0}));

  LmpPassCounts n;
  int omitted = 0, kept = 0;
  std::vector<FunRange> ir, kr;
  for (int ics = 1; ics <= ncs; ++ics)
    for (int kcs = 1; kcs <= ics; ++kcs) {
      // Just pairs with kcs <= ics are visited, and a nonzero shpsym drops the pair before any
      // integral work.
      if (shpsym(ics, kcs, L.nsym, shimg, omitted, kept)) continue;
      if (big) {
        // The lap before the call books the time since the last lap as half-transformation, the
        // lap after it books the call itself as integrals. Both are needed around each integral
        // call, or the two sums mix.
        times.lap(false);
        const Lmp2Ints got = int_lmp2b_pair(st, routes, inx, o.thr, ics, kcs, shell_of.data(), L.dsmx.data(),
                                            ll.data(), jl.data(), lmap, jmap, lrecords, istore, nbig);
        times.lap(true);
        // Taken before the test for an empty pair, so the maxima cover each pair computed, not
        // just those transformed.
        n.maxind = std::max(n.maxind, got.records);
        n.maxstore = std::max(n.maxstore, got.values);
        if (got.nint <= 0 || got.nj == 0 || got.nl == 0) continue;
        ++n.retained;
        n.nints += double(got.nint);
        int i1, i2, k1, k2;
        // lmphalf needs the function numbers of the two shells, not the shell numbers; the large
        // route does the whole pair as one batch.
        shpairlim(inx, ics, kcs, i1, i2, k1, k2);
        lmphalf(ncf, ncorr, i1, i2, k1, k2, pool_doubles(istore, 4 * nbig).data(),
                std::span<const int>(jl.data(), std::size_t(got.nj)),
                std::span<const int>(ll.data(), std::size_t(got.nl)), false, tab, o.thr, o.thres1, o.trunc_unproj, w,
                h);
        continue;
      }
      int si = 0, sk = 0;
      shsize(inx, ics, si);
      shsize(inx, kcs, sk);
      // The small route may split a pair to limit memory: npass comes from the full size si * sk *
      // ncf * ncf, and set_passes turns it into function ranges for each shell. Each combination
      // of ranges is a batch of its own.
      int npass = mp2npass(std::int64_t(si) * sk * ncf * ncf, ncf, ncorr);
      set_passes(inx, ics, kcs, npass, ir, kr);
      for (const FunRange& a : ir)
        for (const FunRange& k : kr) {
          std::span<double> X;
          times.lap(false);
          const Mp2Ints got = mp2intsml_pass(st, routes, inx, o.thr, ics, a, kcs, k, ncf, shell_of.data(),
                                             L.dsmx.data(), jl.data(), ll.data(), cols.data(), X);
          times.lap(true);
          if (got.nint > 0) {
            ++n.retained;
            lmphalf(ncf, ncorr, a.first, a.last, k.first, k.last, X.data(),
                    std::span<const int>(jl.data(), std::size_t(got.nj)),
                    std::span<const int>(ll.data(), std::size_t(got.nl)), true, tab, o.thr, o.thres1,
                    o.trunc_unproj, w, h);
          }
          // Releases the batch that X views, so it must come after lmphalf. It stands outside the
          // test because the block is released for a batch without integrals too.
          relmem(1);
        }
    }
  // Books the work after the last integral call, which no lap in the loop has counted.
  times.lap(false);
  if (big) relmem(1);
  intstats(twelcom, stats, o.thr, 0.0, 0.0, "fock");
  // The last record is as a rule only partly filled; without this its values would be missing from
  // the files, and nrec below would not count it.
  skriv(h);
  // Files are filled in turn, so with per_file = 1000 record 1000 is still in file 1 and record
  // 1001 opens file 2. An empty stream is reported as one file.
  put(fmt::ld({h.nrec, " records written on ", h.nrec > 0 ? (h.nrec - 1) / h.per_file + 1 : 1, " files"}));
  if (o.prin >= 2) {
    put("");
    put(" Time Remzero: " + fmt::F(h.tpack / 60.0, 9, 2) + "min.");
    io::write_line(iout, fmt::ld({"Disk space for half-transformed integrals= ",
                                  double(h.nrec) * 4.0 * kHtrRecordWords / 1048576.0, "MB"}));
  }
  const std::string lines[2] = {"CPU times     Integrals:" + fmt::F(times.cpu_int / 60.0, 10, 2) +
                                    " 1st half transf.: " + fmt::F(times.cpu_half / 60.0, 10, 2) + " min",
                                "Elapsed times Integrals:" + fmt::F(times.wall_int / 60.0, 10, 2) +
                                    " 1st half transf.: " + fmt::F(times.wall_half / 60.0, 10, 2) + " min"};
  for (const std::string& line : lines) {
    if (o.prin >= 2) io::write_line(iout, line);
    if (io::is_open(kTimingUnit)) io::write_line(kTimingUnit, line);
  }
  if (o.prin >= 2) {
    put(fmt::ld({"max ind and instore values: ", n.maxind, n.maxstore, std::int64_t(ncf) * ncf}));
    put(fmt::ld({"*********************************************"}));
    put(fmt::ld({"Statistics from integral transformation"}));
    put(fmt::ld({"---------------------------------------------"}));
    put(fmt::ld({"shell pairs retained: ", n.retained, " out of ", ncs * (ncs + 1) / 2}));
    put(fmt::ld({"Actual number of integrals:", n.nints}));
    put(fmt::ld({"Number of transformed integrals:", h.nvalues}));
    put(fmt::ld({"*********************************************"}));
  }
  put(fmt::ld({"Total CPU and elaped time through halftransformation"}));
  io::write_line(iout, " CPU time :" + fmt::F((cpusecs() - L.cpu0) / 60.0, 10, 2) + "min. Elapsed time:" +
                           fmt::F((wallsecs() - L.wall0) / 60.0, 10, 2) + "min.");
  io::flush(kOut);
  return n;
}

}  // namespace xal
