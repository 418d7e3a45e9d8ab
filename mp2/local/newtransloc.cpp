/*
 * Runs a local MP2 calculation from the results of the last SCF to the MP2 iterations. lmpsetup
 * checks that SCF, fixes the range of correlated orbitals and builds the pair, symmetry and
 * screening tables in one LmpSetup, which the later steps read as const. newtransloc then passes
 * the data on through files: the integral pass fills a half-transformed stream, lmp_bin_sort sorts
 * it into bins by pair, and the domain check turns the bins into the ".kij" files that the
 * iterations read. The order is fixed, since each step needs its predecessor's files or the
 * matrices "proj" and "ovl" in the store.
 */
#include "mp2/local/newtransloc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/basfun.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/optcheck.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/tapes.h"
#include "jobfiles/matstore.h"
#include "mp2/local/lmpairs.h"
#include "mp2/local/lmbins.h"
#include "mp2/local/lmdomain.h"
#include "mp2/local/lmweak.h"
#include "mp2/local/lmweakdom.h"
#include "mp2/local/lmppass.h"
#include "mp2/local/lmpproj.h"
#include "mp2/local/lmptabs.h"
#include "mp2/local/lmpiterate.h"
#include "mp2/canonical/intlmp2b.h"

namespace xal {

namespace {

constexpr int kOut = 6, kCtl = 1;
constexpr int kMaxShort = 32767;  // function and orbital numbers are 2-byte

void put(std::string_view s) { io::write_line(kOut, s); }
// Passes the text through fmt::ld first, so it is laid out like the lines composed of values; put
// writes its text as it stands.
void say(std::string_view s) { io::write_line(kOut, fmt::ld({s})); }

// " CPU-time  " and the elapsed time of a step, in minutes.
std::string minutes_line(double cpu, double wall) {
  // Both arguments are in seconds: 90 is printed as 1.50.
  return " CPU-time  " + fmt::F(cpu / 60.0, 10, 2) + " minutes elapsed time" + fmt::F(wall / 60.0, 10, 2) + " minutes";
}

// The wave function of the last SCF from the control file.
std::string last_wavefunc() {
  io::OpenSpec spec;
  // With status Old a missing control file is an error that ends in the fatalerr below, not a new
  // empty file.
  spec.status = io::Status::Old;
  const std::string path = jfio::job_file(".control");
  if (io::open(kCtl, path, spec) != 0) fatalerr(1, "newtransloc", "Unable to open file " + path);
  int iv = 0;
  double rv = 0.0;
  std::string wf;
  // iv and rv only fill the integer and real places of the call; the text in wf is the result.
  rdcntrl(kCtl, 9, "$wavefunc", 3, iv, rv, wf);
  io::close(kCtl);
  return wf;
}

// Reads len doubles from the named record. Counts are stored as doubles too, so a caller converts
// them itself, as lmpsetup does for nocc.
std::vector<double> tape_record(int tape, const char* name, int len) {
  std::vector<double> v(static_cast<std::size_t>(len));
  REA(v.data(), len, tape, name);
  return v;
}

}  // namespace

LmpSetup lmpsetup() {
  // Read before anything else, so that the table time printed below and newtransloc's total
  // include reading the card and the tapes.
  const double cpu0 = cpusecs();
  LmpSetup L;
  L.cpu0 = cpu0;
  L.wall0 = wallsecs();
  const int inp = getivalf(key::inp), iout = getivalf(key::iout);
  for (const char* line : {"==================================================", "            The Local MP2 Module  ",
                           "==================================================", " ",
                           "+++++++++++++ JOB PARAMETERS ++++++++++++++++++++"})
    io::write_line(iout, fmt::ld({line}));

  L.card = lmpcard(inp);
  const LmpCard& o = L.card;
  io::flush(kOut);

  // a closed-shell Hartree-Fock SCF with localized orbitals
  const std::string wf = last_wavefunc();
  // Only the first three characters count, so a longer name that starts with RHF passes. An empty
  // or shorter string compares unequal and stops the run.
  if (wf.compare(0, 3, "RHF") != 0)
    fatalerr(1, "newtransloc",
             "Local MP2 needs the localized orbitals of a closed-shell Hartree-Fock SCF (RHF); the last SCF gave " +
                 wf);
  // The record of localized orbitals is required: without it the messages are printed and the run
  // stops here, before loca_rhf is read below.
  if (tapefind_rescan(4, "loca_rhf") == 0) {
    put(" Canonical orbitals are used for integral screeing; results");
    put(" may be inaccurate for large molecules. Please use the LOCA");
    put(" option in SCF (say LOCA=PIPEK) to improve accuracy and");
    put(" performance for large systems");
    fatalerr(1, "newtransloc", "Please use localized orbitals in SCF for screening");
  }

  // the orbitals and the correlated range
  matreset();
  L.ncs = getivalf(key::ncs);
  L.ncf = getivalf(key::ncf);
  if (tapefind_rescan(4, "nocc_rhf") == 0)
    fatalerr(2, "newtransloc", "Program cannot find the number of MOs on " + jfio::job_file(".14"));
  // One record holds two values, the number of occupied orbitals and the SCF energy.
  const std::vector<double> nr = tape_record(4, "nocc_rhf", 2);
  L.nocc = int(nr[0]);
  L.escf = nr[1];
  L.nsym = getivalf(key::nsym);
  const int ncf = L.ncf, nocc = L.nocc;
  const std::vector<double> loca = tape_record(4, "loca_rhf", ncf * ncf);
  const std::vector<double> epsi = tape_record(4, "eval_rhf", ncf);
  // The core limit is taken from the card, else from the stored value, else it is -3.0. It is
  // compared with the orbital energies in epsi.
  double core = -3.0;
  if (o.core_given)
    core = o.core;
  else if (rvalexf(key::core))
    core = getrvalf(key::core);
  // ncore counts the orbitals left out at the low end. With ncore 2 and nocc 10 the range is 3 to
  // 10, so ncorr is 8.
  L.ncore = ifirstgt(nocc, epsi.data(), core);
  L.first = L.ncore + 1;
  L.last = nocc;
  // nofr moves only the start of the range; ncore keeps its value.
  if (o.nofr) L.first = 1;
  // An explicit range comes last and so overrides both the core limit and nofr. The bounds are
  // tested first because first - 1 and last later serve as offsets into loca and the centroid
  // records.
  if (o.orbs) {
    if (!(1 <= o.first && o.first <= o.last && o.last <= nocc))
      option_refused("newtransloc", "lmp2", "orbs",
                     std::to_string(o.first) + " " + std::to_string(o.last) + " is not a range 1 <= first <= last <= " +
                         std::to_string(nocc) + " of occupied orbitals");
    L.first = o.first;
    L.last = o.last;
  }
  // The SCF localised the orbitals above its own core bound (the stored
  // value, else its default).
  const double scf_core = rvalexf(key::core) ? getrvalf(key::core) : -3.0;
  // The check is for a range chosen on the card. With nofr a core value given there no longer sets
  // the range, so it does not call for the check by itself.
  if (o.orbs || (o.core_given && !o.nofr))
    lmp_range_check(nocc, lmp_localised_first(nocc, epsi.data(), scf_core), L.first, L.last,
                    o.orbs ? "orbs" : "core", core);
  L.ncorr = L.last - L.first + 1;
  if (L.ncorr < 1) fatalerr(1, "newtransloc", "No correlated occupied orbitals above the core limit", L.ncore, nocc);
  // Tables such as weaknum and istab1 and the domain lists hold std::int16_t, whose largest value
  // is 32767; larger numbers would not fit.
  if (ncf > kMaxShort || L.ncorr > kMaxShort)
    fatalerr(1, "newtransloc",
             "Local MP2 numbers basis functions and orbitals in 2 bytes: at most 32767 of each (functions, "
             "correlated orbitals)",
             ncf, L.ncorr);
  const int ncorr = L.ncorr;
  put(fmt::ld({"Number of contracted basis functions: ", ncf}));
  put(fmt::ld({"Number of correlated orbitals:        ", ncorr}));
  // loca is stored by columns, one orbital each. With ncf 100, first 3 and last 10 this copies
  // elements 200 to 999, which are 8 columns. The factors are widened before they are multiplied.
  L.occu.assign(loca.begin() + std::ptrdiff_t(std::size_t(ncf) * std::size_t(L.first - 1)),
                loca.begin() + std::ptrdiff_t(std::size_t(ncf) * std::size_t(L.last)));

  // symmetry of the localized orbitals
  double t0 = cpusecs();
  if (L.nsym >= 1) {
    const std::size_t nf = std::size_t(ncf);
    // The overlap is stored as a packed triangle, nf(nf+1)/2 values (5050 for 100 functions), and
    // is expanded to the full square that lmsymorb takes.
    const std::vector<double> sp = tape_record(1, "s matrix", int(nf * (nf + 1) / 2));
    std::vector<double> S(nf * nf);
    tri2sq(sp.data(), S.data(), 1.0, ncf);
    const int* funimg = pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(ncf)).data();
    L.orbimg.assign(std::size_t(L.nsym) * std::size_t(ncorr), 0);
    // This call can set L.nsym to 0. Code after it must therefore test L.nsym, not the stored
    // key::nsym.
    lmsymorb(ncf, ncorr, L.nsym, L.occu.data(), S.data(), funimg, L.orbimg, o.prin, o.eqor);
  }
  put(fmt::ld({"symmetry setup", (cpusecs() - t0) / 60.0}));
  // orbitals by decreasing coefficient per function
  {
    std::vector<double> t(L.occu.size());
    // Transposes occu to ncorr x ncf, so that the coefficients of one function lie side by side
    // for the sort. With ncorr 4, orbital 1 of function 2 (both 0-based) goes to element 9.
    for (int k = 0; k < ncorr; ++k)
      for (int mu = 0; mu < ncf; ++mu)
        t[std::size_t(k) + std::size_t(ncorr) * std::size_t(mu)] = L.occu[std::size_t(mu) + std::size_t(ncf) * std::size_t(k)];
    L.istab.assign(t.size(), 0);
    lmcsort(ncf, ncorr, t, L.istab);
  }
  if (o.prin >= 2) lmcstat(L.occu);
  for (double c : L.occu) L.maxcoef = std::max(L.maxcoef, std::fabs(c));
  if (o.prin >= 2) put(fmt::ld({"max MO coefficient: ", L.maxcoef}));

  // centroids and second moments of the correlated orbitals, by orbital
  // number
  t0 = cpusecs();
  std::vector<double> xyzr[4];
  const char* rec[4] = {"xcor_loc", "ycor_loc", "zcor_loc", "rr_loc"};
  for (int c = 0; c < 4; ++c) {
    // The records cover all nocc occupied orbitals. After the cut, entry 0 belongs to orbital
    // L.first, in step with the columns of occu.
    const std::vector<double> all = tape_record(4, rec[c], nocc);
    xyzr[c].assign(all.begin() + (L.first - 1), all.begin() + L.last);
  }
  put(fmt::ld({"sorting", (cpusecs() - t0) / 60.0}));
  // Kept apart from t0, which restarts at each step: the "SYM2" time further down runs from here
  // and so includes the "Plist" time.
  const double tsorted = cpusecs();
  t0 = tsorted;
  L.weak = o.weak;
  L.pairs = lmpclass(xyzr[0], xyzr[1], xyzr[2], xyzr[3], L.first, o.eps_neg, o.eps_weak, L.weak, o.prin);
  const LmpPairs& P = L.pairs;
  put(fmt::ld({"Plist: ", (cpusecs() - t0) / 60.0}));
  lmpprint(P, o.prin);
  io::write_line(iout, fmt::ld({"++++++++++++++++++++++++++++++++++++++++++++++++++"}));
  // The switch must be cleared before the tables below are sized. It also makes newtransloc skip
  // the weak-pair step.
  if (L.weak && P.nweak == 0) {
    L.weak = false;
    say(" There are no weak pairs in this system");
    say(" weak-option turnd off");
  }

  // pair symmetry
  const std::size_t npairs = P.pclass.size();
  L.pairmap.assign(npairs, 0);
  // A positive class is the number of a strong pair and is kept; anything else becomes 0. So 5
  // stays 5 and -2 gives 0.
  for (std::size_t p = 0; p < npairs; ++p) L.pairmap[p] = std::max(P.pclass[p], 0);
  L.weaknum.assign(std::size_t(ncorr) * std::size_t(ncorr), 0);
  if (L.weak) lmpairmat(ncorr, P.pclass, L.weaknum);
  // Strong pairs come first in this numbering, then the weak ones if included. With 30 strong and
  // 12 weak pairs npl is 42 and pairmult has 84 entries. lmp_bin_sort relies on this order when it
  // takes the first nstrong entries of pairuniq.
  const int npl = P.nstrong + (L.weak ? P.nweak : 0);
  L.pairmult.assign(2 * std::size_t(npl), 0);
  L.pairuniq.assign(std::size_t(npl), 0);
  L.unique = equip(L.pairmult, L.pairuniq, ncorr, L.orbimg, L.nsym, P.notstrong, P.pindex, L.pairmap, o.prin,
                   L.weaknum, L.weak, P.nstrong);
  if (o.prin >= 2) {
    put(fmt::ld({"number of symmetry unique pairs       : ", L.unique.nsu}));
    put(fmt::ld({"number of symmetry-unique strong pairs: ", L.unique.nsus}));
    put(fmt::ld({"number of symmetry unique n.d.   pairs: ", L.unique.nsund}));
    put(fmt::ld({"number of symmetry-unique weak pairs  : ", L.unique.nsu - L.unique.nsus}));
  }
  // no off-diagonal strong pair: nothing to share, the fraction is 1
  L.frac = L.nsym != 0 && P.nnd > 0 ? double(L.unique.nsund) / double(P.nnd) : 1.0;
  put(fmt::ld({"frac=", L.frac}));
  L.uniqmo.assign(2 * std::size_t(ncorr), 0);
  lmuniqmo(L.uniqmo, ncorr, L.nsym, L.orbimg, o.prin);
  // the screening matrix of the shell pairs
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(L.ncs)).data();
  L.shell_size.assign(std::size_t(L.ncs), 0);
  for (int k = 1; k <= L.ncs; ++k) shsize(inx, k, L.shell_size[std::size_t(k - 1)]);
  {
    // Pm and Dm are work arrays of this block and are released at its end; dsmx and maxdens are
    // kept in L.
    std::vector<double> Pm(std::size_t(ncf) * std::size_t(ncf)), Dm(std::size_t(ncf) * std::size_t(ncorr));
    L.dsmx.assign(std::size_t(L.ncs) * std::size_t(L.ncs), 0.0);
    L.maxdens = lmscreen(Pm, L.dsmx, ncf, L.shell_size, ncorr, P.notstrong, L.occu, o.prin, Dm);
  }
  if (o.prin >= 2) {
    put(fmt::ld({"max screening dens: ", L.maxdens}));
    put(fmt::ld({"max MO coefficient: ", L.maxcoef}));
    say("re-def.integ.thres=thres1*(maxdens/(MOmaxcoef)2)");
    put(fmt::ld({"   original integ.thres.=", o.thr}));
    // With maxdens 2 and maxcoef 0.5 the factor on thres1 is 8. The value is only printed here and
    // the card is not changed.
    put(fmt::ld({"  redefined integ.thres.=", o.thres1 * L.maxdens / (L.maxcoef * L.maxcoef)}));
    put(fmt::ld({"thresh=thres1= ", o.thr}));
  }
  // the strong partners per orbital and function
  put(fmt::ld({"SYM2", (cpusecs() - tsorted) / 60.0}));
  t0 = cpusecs();
  // The leading dimension of istab1, one more than maxj: with maxj 7, 10 orbitals and 100
  // functions the table has 8000 entries. mktab also reads istab, so lmcsort must have run.
  L.a = P.maxj + 1;
  L.istab1.assign(std::size_t(L.a) * std::size_t(ncorr) * std::size_t(ncf), 0);
  mktab(L.istab, L.istab1, ncf, ncorr, L.a, P.notstrong, o.prin);
  put(fmt::ld({"mktab", (cpusecs() - t0) / 60.0}));
  L.ndnum.assign(std::size_t(P.nstrong), 0);
  lmpairnum(P.notstrong, ncorr, L.ndnum);
  put(fmt::ld({"time for generating tables: ", (cpusecs() - cpu0) / 60.0, " min."}));
  io::flush(kOut);
  return L;
}

// The bins are returned still open, because lmdomchk reads them next; newtransloc closes them
// afterwards.
LmpBins lmp_bin_sort(const LmpSetup& L, const LmpHtrStream& h, const std::string& prefix, LmpDomains& dom,
                     int& nkij) {
  const int nsus = L.unique.nsus;
  const std::int64_t lcore = getivalf(key::lcore), ff = pool_last_word() + 1;
  // What is left of the pool after its last used word, less three words per unique strong pair and
  // an ncorr x ncorr table. With lcore 1000000, ff 200000, nsus 100 and ncorr 10 this is 799600.
  // If it is too little, lmp_bin_plan stops with "bin too small".
  const std::int64_t sortmem = lcore - ff - 3 * std::int64_t(nsus) - std::int64_t(L.ncorr) * L.ncorr;
  if (L.card.prin >= 2) {
    put(fmt::ld({"Memory available for sort: ", sortmem}));
    put(fmt::ld({"Memory assigned for job: ", lcore - std::int64_t(getivalf(key::ioffset))}));
  }
  const double cpu0 = cpusecs(), wall0 = wallsecs();
  // The plan depends on the number of records in h, so the integral pass must have finished
  // writing the stream.
  const LmpBinPlan plan = lmp_bin_plan(sortmem, nsus, L.ncorr, h.nrec, L.card.prin);
  LmpBins bins = lmp_open_bins(prefix, plan);
  if (L.card.prin >= 2)
    put(" Yoshimine BinSort=" + fmt::I(plan.nbins, 20) + " bins" + fmt::I(plan.nbl2, 20) + " long Disk space needed=" +
        fmt::F(double(plan.nbins) * double(plan.reclen) / 1048576.0, 10, 2) + "MB");
  std::vector<int> label(L.pairuniq.begin(), L.pairuniq.begin() + L.pairs.nstrong);
  // Null when there is no symmetry, including the case where lmsymorb turned it off.
  const int* funimg = L.nsym > 0 ? pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(L.ncf)).data() : nullptr;
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(L.ncs)).data();
  nkij = binsloc(L, h, label, nsus, funimg, inx, bins, dom);
  if (L.card.prin >= 2) {
    io::write_line(getivalf(key::iout), fmt::ld({"CPU and elapsed time for bin sort phase 1: ", (cpusecs() - cpu0) / 60.0,
                                                 (wallsecs() - wall0) / 60.0, " min."}));
    // bins.dir has one entry per record written, so this gives the real use against the planned
    // plan.nbins above. 64 records of 16384 bytes make 1.00MB.
    put(" Yoshimine BinSort=" + fmt::I(std::int64_t(bins.dir.size()), 20) + " bins" + fmt::I(plan.nbl2, 20) +
        " long Disk space used=" + fmt::F(double(bins.dir.size()) * double(plan.reclen) / 1048576.0, 10, 2) + "MB");
  }
  return bins;
}

void newtransloc() {
  const LmpSetup L = lmpsetup();
  const std::string prefix = getchtrim(key::scrf);
  LmpHtrStream h = lmp_open_htr(prefix);
  lmp_integral_pass(L, h);
  LmpDomains dom;
  int nkij = 0;
  const LmpBins bins = lmp_bin_sort(L, h, prefix, dom, nkij);
  // The sort has read the whole stream by now; the steps below work from the bins.
  lmp_close_htr(h);
  const double pcpu = cpusecs(), pwall = wallsecs();
  lmpproj(L.ncf, L.ncorr, L.occu.data(), L.card.redu);

  // the domain check into the ".kij" files
  LmpSeqFiles kij = lmp_open_seq(prefix, ".kij", kBinsUnit + bins.nfiles - 1, nkij);
  // The bins take the units from kBinsUnit up, and u0 is the unit just before the first ".kij"
  // file. With two bin files u0 is kBinsUnit + 1 and the first ".kij" unit is kBinsUnit + 2.
  put(fmt::ld({nkij, kij.u0 + 1}));
  LmpDomCounts dc;
  const int* funimg = L.nsym > 0 ? pool_ints(getivalf(key::SymFunPr), 7 * PoolWord(L.ncf)).data() : nullptr;
  lmdomchk(L, dom, bins, matview("proj").data(), matview("ovl").data(), funimg, kij, dc);
  // nkij was an estimate made during the sort; from here on kij.nfiles is the count to use.
  lmp_trim_seq(kij);
  put(fmt::ld({"Number of files used for Kij-operators: ", kij.nfiles}));
  // Printed before the weak-pair step passes the same counters to lmdomprunel, so the line covers
  // the strong pairs alone.
  put(fmt::ld({dc.ndiag, " diagonalizations for ", dc.tdiag / 60.0, " min."}));
  lmp_close_bins(bins);
  // Also the start of the time printed after the iterations, which therefore includes the
  // weak-pair step.
  const double ecpu = cpusecs(), ewall = wallsecs();
  if (L.card.prin >= 2) {
    put(fmt::ld({" Projection of Internal Exchange Operators: "}));
    put(fmt::ld({"Removal of redundant basis functions:"}));
    put(minutes_line(ecpu - pcpu, ewall - pwall));
  }
  put(fmt::ld({"Total CPU and elapsed time through sort and projection"}));
  io::write_line(getivalf(key::iout), " CPU time :" + fmt::F((cpusecs() - L.cpu0) / 60.0, 10, 2) +
                                          "min. Elapsed time:" + fmt::F((wallsecs() - L.wall0) / 60.0, 10, 2) +
                                          "min.");
  // the ".orb" files start after the range reserved for ".kij"
  LmpSeqFiles orb = lmp_open_seq(prefix, ".orb", kBinsUnit + bins.nfiles - 1 + nkij, kij.nfiles);
  // The units of ".orb" are offset by the reserved nkij, while their number follows the trimmed
  // kij.nfiles. If 5 were reserved and 3 kept, two unit numbers stay unused between the two sets.
  put(fmt::ld({"orbitals", kij.nfiles, orb.u0 + 1}));
  // the weak pairs: their domains and multipole exchange matrices
  std::vector<std::int16_t> wlist, wsize;
  // Without weak pairs wlist and wsize stay empty and go to lmp_iterate that way.
  if (L.weak) {
    const double t0 = cpusecs();
    // Each orbital gets a column of ncf entries, room for a domain of all functions; wsize tells
    // how many are in use.
    wlist.assign(std::size_t(L.ncf) * std::size_t(L.ncorr), 0);
    wsize.assign(std::size_t(L.ncorr), 0);
    lmweakdom(L.occu.data(), L.ncorr, wlist, wsize, L.card.prin);
    // The pruning works on the lists that lmweakdom has just filled and must come before lmweakk,
    // so that the exchange matrices are built for the same domains that lmp_iterate receives.
    lmdomprunel(L.ncf, L.ncorr, L.card.prin, wlist, wsize, matview("ovl").data(), 1.0e-7, dc.ndiag, dc.tdiag);
    lmweakk(L, wlist, wsize, matview("proj").data(), kij);
    put(fmt::ld({"time weak pairs: ", (cpusecs() - t0) / 60.0}));
  }
  lmp_iterate(L, dom, wlist, wsize, kij, orb, prefix);
  put(fmt::ld({" MP2-iterations:"}));
  put(minutes_line(cpusecs() - ecpu, wallsecs() - ewall));
  lmp_close_seq(kij);
  lmp_close_seq(orb);
  // Clears the matrix store last, since "proj" and "ovl" are used up to the weak-pair step.
  matreset();
}

}  // namespace xal
