// Program main and job driver: the card loop and its dispatch.
#include "driver/driver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "driver/deckio.h"
#include "driver/jobcards.h"
#include "driver/jobenv.h"
#include "driver/jobstat.h"
#include "driver/modules.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "integrals/setup/settings.h"
#include "jobfiles/jobsumm.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "jobfiles/written.h"

namespace xal {

namespace {

DriverState g_state;

ModuleTable real_entries() {
  ModuleTable t;
  t.nuclrea = nuclrea;
  t.geomprep = geomprep;
  t.symload = symload;
  t.basmain = basrea;
  t.intecard = intecard;
  t.scfentry = scfentry;
  t.scfcheck = scf_card_check;
  t.guessinp = guessinp;
  t.guessmain = guessmain;
  t.FrcDrive = FrcDrive;
  t.optcard = optcard;
  t.OPTGEOM = OPTGEOM;
  t.dynamain = dynamain;
  t.scancard = scancard;
  t.SCANSET = SCANSET;
  t.pathcard = pathcard;
  t.PATHSET = PATHSET;
  t.freqcard = freqcard;
  t.FREQ = FREQ;
  t.numhcard = numhcard;
  t.HESSNUM = HESSNUM;
  t.numpcard = numpcard;
  t.POLNUM = POLNUM;
  t.polarmain = polarmain;
  t.hessmain = hessmain;
  t.newtransloc = newtransloc;
  t.nmrshift = nmrshift;
  t.cosmo_init = cosmo_init;
  t.rdffld = rdffld;
  t.FFIELD = FFIELD;
  t.rdqmmm = rdqmmm;
  t.qmmmdrv = qmmmdrv;
  t.rdpop = rdpop;
  t.POPML = POPML;
  t.rdprop = rdprop;
  t.PROPERTY = PROPERTY;
  t.nborun = nborun;
  t.rdsemi = rdsemi;
  t.SEMIEMP = SEMIEMP;
  t.slvcmp2 = [] { slvcmp2(); };
  t.symimg = [](bool reuse) { symimg(reuse); };
  t.tapescan = [](int tape, int limit) { tapescan(tape, limit); };
  t.JobSumm = [](int code) { JobSumm(code); };
  return t;
}

ModuleTable g_modules = real_entries();

// The free part of the pool for a module: getmem 0, relmem 1.
struct FreePool {
  int nfree;
  double* work;
};
FreePool free_pool(const DriverState& s) {
  int ioff = 0;
  getmem(0, ioff);
  relmem(1);
  return {s.lcore - ioff, bl(ioff)};
}

int real_atoms(const DriverState& s) { return s.natom - s.ndummy; }

void size_pool(DriverState& s) {
  slvmem(s.memreq + s.incore, s.incore, s.indisk);
  allocmem(s.memreq, s.ioffset);
  pool_sized_by_card(s.mem_card);
  s.lcore = int(s.memreq);  // allocmem checked the range
  setival(key::lcore, s.lcore);
  setival(key::incore, int(s.incore));
  setival(key::indisk, int(s.indisk));
  setival(key::ioffset, s.ioffset);
  if (s.incore < 0) fatalerr(1, "DRIVER", "negative in-core integral memory", int(s.incore));
  if (s.incore != 0) {
    int idx = 0;
    getmem(s.incore, idx);
    setival(key::incorex, idx);
  }
  s.sized = true;
}

// Times the step that ends now; prints it when it took over 0.03 minutes.
void step_timing(DriverState& s) {
  const double cpu = cpusecs(), wall = wallsecs();
  const double cmin = (cpu - s.cpu_prev) / 60.0, emin = (wall - s.wall_prev) / 60.0;
  s.cpu_prev = cpu;
  s.wall_prev = wall;
  if (!(emin > 0.03)) return;
  const int iout = getivalf(key::iout);
  drv::put(iout, "");
  drv::put(iout, drv::rule(72));
  drv::put(iout, fmt::ff("(a,a4,a,f9.2,a,f9.2)", {"Program step = ", s.step, " Master CPU time = ", cmin,
                                                   " Elapsed time = ", emin}));
  parstat(iout, cmin, emin);
  drv::put(iout, drv::rule(72));
  drv::put(iout, "");
  flushu(iout);
}

// The SCF a card needs (card word `card`): one run since the last geometry
// and basis cards and since the last loop pass that moved the geometry or
// set a field, so that nothing is taken from the density of another one.
void need_scf(const DriverState& s, const std::string& card) {
  if (!s.scf_done)
    fatalerr(1, "DRIVER",
             "No SCF has been run - the " + card + " card needs an scf card after the last geometry "
             "and basis cards");
  const std::string& loop = loop_geometry();
  if (!loop.empty())
    fatalerr(1, "DRIVER",
             "No SCF has been run since the " + loop + " card set a new geometry (or field) - the " + card +
                 " card needs an scf card after the " + loop + " card");
}

void geometry_step(DriverState& s, int inp) {
  ModuleTable& m = g_modules;
  m.nuclrea(inp, s.geom_read_card);
  const FreePool fp = free_pool(s);
  m.geomprep(fp.nfree, fp.work, s.natom, s.ndummy);
  m.symload(s.natom, real_atoms(s), fp.work, fp.work + 9, fp.work + 9 + 7 * std::ptrdiff_t(s.natom));
  s.basis_read = false;
  s.scf_done = false;
  s.scf_on_geometry = false;
}

void optimisation_step(DriverState& s, int inp) {
  ModuleTable& m = g_modules;
  LoopCounters& c = s.loops;
  const int nreal = real_atoms(s);
  if (c.ncycle == 0) checkloop(inp);
  if (nreal <= 1) {
    std::string line;
    io::read_line(inp, line);
    if (c.ncycle != 0) {
      c.ncycle = 0;
      seekjump(inp);
    } else {
      warnmsg("WARNING: there is only one atom in the system!", "Skipping the geometry optimization step");
      ++c.ncycle;
    }
    return;
  }
  const FreePool fp = free_pool(s);
  m.optcard(inp, c.ncycle, nreal);
  if (c.ncycle == 1) m.JobSumm(-2);
  // A force-field or semi-empirical step since the last pass computed at
  // the geometry it wrote: that geometry is no longer one without results.
  if (s.model_done && loop_geometry() == "opti") set_loop_geometry("");
  s.model_done = false;
  bool done = false;
  m.OPTGEOM(fp.nfree, fp.work, done);
  ++c.ncycle;
  if (done) {
    // An optimisation that wrote a geometry on its last pass stopped at its
    // cycle limit: that geometry is not a converged one.
    m.JobSumm(loop_geometry() == "opti" ? kSummCycleLimit : c.ncycle);
    c.ncycle = c.ffstate = c.nqmmm = 0;
    seekjump(inp);
  }
}

// The card handlers: each runs its card's action and returns false when
// the card ends the job.
using CardHandler = bool (*)(DriverState& s, int inp);

// An unconverged SCF before a card that needs its density: the step's
// warning; the job ends.
bool scf_incomplete(std::string_view heading) {
  if (jobstat[0] <= 0) return false;
  step_incomplete(heading, "incomplete SCF convergence in the preceding SCF step");
  return true;
}

// A module that works on the last SCF's density, run between a pool mark
// and its release; after an unconverged SCF the job ends instead.
bool density_module(DriverState& s, std::string_view heading, const std::string& card,
                    const std::function<void()>& module) {
  if (scf_incomplete(heading)) return false;
  need_scf(s, card);
  PoolMark mark;
  module();
  return true;
}

// The guess step of a "gues" card, or the default guess before an SCF.
void guess_step(DriverState& s, int inp) {
  const FreePool fp = free_pool(s);
  g_modules.guessinp(inp, s.guess_done);
  g_modules.guessmain(fp.nfree, fp.work, s.natom);
}

bool card_titl(DriverState&, int inp) {
  std::string line;
  io::read_cols(inp, line, 80);
  setchval(key::titl, line);
  return true;
}

bool card_file(DriverState&, int inp) {
  readfnam(inp);
  savfile();
  return true;
}

bool card_cpu(DriverState&, int inp) {
  rdcpucard(inp);
  return true;
}

bool card_text(DriverState&, int inp) {
  std::string line;
  if (io::read_cols(inp, line, 80) == 0) warnmsg("", line);
  return true;
}

bool card_calc(DriverState&, int inp) {
  jobparam(inp);
  matreset();
  return true;
}

// "geom" and "nucl".
bool card_geom(DriverState& s, int inp) {
  s.geom_read_card = true;
  geometry_step(s, inp);
  return true;
}

bool card_basi(DriverState& s, int inp) {
  matreset();
  if (s.basis_read) g_modules.symimg(true);
  g_modules.basmain(inp);
  s.basis_read = true;
  s.scf_done = false;
  return true;
}

bool card_inte(DriverState&, int inp) {
  g_modules.intecard(inp);
  return true;
}

bool card_gues(DriverState& s, int inp) {
  s.guess_done = true;
  guess_step(s, inp);
  return true;
}

bool card_scf(DriverState& s, int inp) {
  if (!s.guess_done) {
    // A card the SCF refuses stops before the default guess writes orbitals.
    g_modules.scfcheck(inp);
    guess_step(s, inp);
  }
  g_modules.scfentry(inp);
  s.lmp2_after_scf = false;
  s.guess_done = false;
  s.scf_done = true;
  s.scf_on_geometry = true;
  set_loop_geometry("");
  return true;
}

bool card_forc(DriverState& s, int) {
  if (scf_incomplete("DRIVER calling FORCE Module")) return false;
  // The forces are those of the last SCF's density: one must have run
  // on the present geometry and basis.
  need_scf(s, "forc");
  g_modules.FrcDrive();
  // lmp2 leaves the SCF's energy in $energy: these are its forces.
  if (s.lmp2_after_scf)
    warnmsg("", " The forces are those of the SCF, not of the local MP2 of the lmp2 card before them (lmp2 "
                "has no gradient and writes no $energy)");
  return true;
}

// "intc" and "freq".
bool card_freq(DriverState& s, int inp) {
  const FreePool fp = free_pool(s);
  g_modules.freqcard(inp);
  g_modules.FREQ(fp.nfree, fp.work);
  return true;
}

bool card_nbo(DriverState&, int inp) {
  g_modules.nborun(inp);
  return true;
}

// "pop " and "pop=".
bool card_pop(DriverState& s, int inp) {
  const FreePool fp = free_pool(s);
  g_modules.rdpop(inp);
  g_modules.POPML(fp.nfree, fp.work);
  return true;
}

bool card_semi(DriverState& s, int inp) {
  const FreePool fp = free_pool(s);
  g_modules.rdsemi(inp);
  g_modules.SEMIEMP(inp, fp.nfree, fp.work, real_atoms(s));
  s.model_done = true;
  return true;
}

bool card_opti(DriverState& s, int inp) {
  optimisation_step(s, inp);
  return true;
}

// "mass" and "nmr ".
bool card_nmr(DriverState& s, int) {
  // The shieldings of an unconverged density mean nothing.
  return density_module(s, "DRIVER calling NMR Module", "nmr", g_modules.nmrshift);
}

bool card_lmp2(DriverState& s, int) {
  if (!density_module(s, "DRIVER calling Local MP2 Module", "lmp2", g_modules.newtransloc))
    return false;
  s.lmp2_after_scf = true;
  return true;
}

bool card_numh(DriverState& s, int inp) {
  checkloop(inp);
  const FreePool fp = free_pool(s);
  g_modules.numhcard(inp);
  bool done = false;
  g_modules.HESSNUM(fp.nfree, fp.work, done);
  if (done) seekjump(inp);
  return true;
}

bool card_rest(DriverState&, int inp) {
  std::string line;
  io::read_line(inp, line);
  g_modules.tapescan(1, 0);
  g_modules.tapescan(4, 0);
  return true;
}

bool card_mp2(DriverState& s, int inp) {
  if (scf_incomplete("DRIVER calling MP2 Module")) return false;
  // a dual-basis MP2 follows the basis card of its extended basis
  std::string card;
  bool dual = false;
  if (io::read_line(inp, card) == 0) {
    io::backspace(inp);
    lowerc(card, int(card.size()));
    dual = card.find("dual") != std::string::npos;
  }
  if (dual && s.scf_on_geometry) {
    DriverState t = s;
    t.scf_done = true;
    need_scf(t, "mp2");
  } else {
    need_scf(s, "mp2");
  }
  g_modules.slvcmp2();
  s.lmp2_after_scf = false;  // a forc card now takes the MP2 gradient
  return true;
}

// "mem=" and "%mem".
bool card_mem(DriverState& s, int inp) {
  if (!s.sized) {
    rdmemcard(inp, s.memreq, s.incore, s.indisk);
    s.mem_card = true;
    return true;
  }
  // The pool is allocated once: a later memory card must not let
  // modules use more words than it holds.
  std::int64_t mem = s.memreq, core = s.incore, disk = s.indisk;
  rdmemcard(inp, mem, core, disk);
  if (mem != s.memreq || core != s.incore || disk != s.indisk) {
    warnmsg("**WARNING** in DRIVER", "  memory card ignored: the work pool is already allocated");
    job_notice("WARNING: memory card ignored: the work pool is already allocated (a memory card must come "
               "before the first card that computes)");
  }
  return true;
}

bool card_jump(DriverState&, int inp) {
  jumpcard(inp);
  return true;
}

bool card_clea(DriverState& s, int inp) {
  cleanfil(inp, s.loops.ncycle);
  return true;
}

bool card_stop(DriverState&, int) { return false; }

bool card_hess(DriverState& s, int) {
  return density_module(s, "DRIVER calling Analytical Hessian Module", "hess", g_modules.hessmain);
}

bool card_dyna(DriverState& s, int inp) {
  LoopCounters& c = s.loops;
  if (c.ndyn == 0) checkloop(inp);
  bool done = false;
  g_modules.dynamain(c.ndyn, done, real_atoms(s));
  ++c.ndyn;
  if (done) {
    const std::string msg =
        fmt::ff("(a,i8,a)", {"Molecular dynamics run finished after", c.ndyn, " timesteps"});
    drv::put(getivalf(key::iout), msg);
    drv::put(getivalf(key::icond), msg);
    c.ndyn = 0;
    seekjump(inp);
  }
  return true;
}

// "anfc" and "corr": no module does what these cards ask.
bool card_unavailable(DriverState&, int inp) {
  skip_card(inp);
  card_not_available();
}

bool card_ffld(DriverState& s, int inp) {
  LoopCounters& c = s.loops;
  if (c.nqmmm == 1) c.ffstate = 0;
  const FreePool fp = free_pool(s);
  g_modules.rdffld(inp, c.ffstate);
  g_modules.FFIELD(c.ffstate, fp.nfree, fp.work);
  s.model_done = true;
  return true;
}

bool card_prop(DriverState& s, int inp) {
  const FreePool fp = free_pool(s);
  g_modules.rdprop(inp);
  g_modules.PROPERTY(fp.nfree, fp.work);
  return true;
}

bool card_scan(DriverState& s, int inp) {
  LoopCounters& c = s.loops;
  if (c.nscan == 0) checkloop(inp);
  const FreePool fp = free_pool(s);
  g_modules.scancard(inp, c.nscan);
  bool done = false;
  g_modules.SCANSET(fp.nfree, fp.work, done, real_atoms(s));
  if (done) {
    c.nscan = 0;
    seekjump(inp);
  } else {
    ++c.nscan;
  }
  return true;
}

bool card_path(DriverState& s, int inp) {
  LoopCounters& c = s.loops;
  if (c.nscan == 0) checkloop(inp);
  const FreePool fp = free_pool(s);
  g_modules.pathcard(inp, c.nscan);
  bool goback = false, done = false;
  g_modules.PATHSET(fp.nfree, fp.work, goback, done);
  if (done) {
    c.nscan = 0;
    seekjump(inp);
  } else {
    ++c.nscan;
    if (goback) seekcard(inp, "path", 4);
  }
  return true;
}

bool card_qmmm(DriverState& s, int inp) {
  LoopCounters& c = s.loops;
  const FreePool fp = free_pool(s);
  g_modules.rdqmmm(inp, c.nqmmm);
  int result = 0;
  g_modules.qmmmdrv(fp.nfree, fp.work, result);
  ++c.nqmmm;
  if (result != 2) {
    s.geom_read_card = false;
    geometry_step(s, inp);
  }
  return true;
}

bool card_nump(DriverState& s, int inp) {
  checkloop(inp);
  const FreePool fp = free_pool(s);
  g_modules.numpcard(inp);
  bool done = false;
  g_modules.POLNUM(fp.nfree, fp.work, done);
  if (done) seekjump(inp);
  return true;
}

bool card_pola(DriverState& s, int) {
  // The response of an unconverged density is no polarizability.
  return density_module(s, "DRIVER calling POLAR Module", "pola", g_modules.polarmain);
}

bool card_cosm(DriverState&, int) {
  const std::string job = getchtrim(key::jobname);
  g_modules.cosmo_init(job, int(job.size()), 256);
  return true;
}

// The handlers by card number (the card table's order; entry 0 unused).
constexpr CardHandler kCardHandlers[] = {
    nullptr,
    card_titl, card_file, card_cpu,  card_text, card_calc, card_geom, card_basi,         // 1-7
    card_inte, card_gues, card_scf,  card_forc, card_freq, card_freq, card_nbo,          // 8-14
    card_pop,  card_pop,  card_semi, card_opti, card_nmr,  card_nmr,  card_lmp2,         // 15-21
    card_numh, card_rest, card_geom, card_mp2,  card_mem,  card_mem,  card_jump,         // 22-28
    card_clea, card_stop, card_hess, card_dyna, card_unavailable, card_unavailable,      // 29-34
    card_ffld, card_prop, card_scan, card_path, card_qmmm, card_nump, card_pola, card_cosm};  // 35-42
static_assert(std::size(kCardHandlers) == 43, "one handler for each of the 42 cards");

// Runs card number n; false when the card ends the job.
bool run_card(int n, DriverState& s, int inp) {
  if (n < 1 || n >= int(std::size(kCardHandlers))) return true;
  const bool go_on = kCardHandlers[n](s, inp);
  // The cards after a loop card (each pass), a geometry or a basis card
  // write the files of a new pass (jobfiles/written.h).
  static constexpr int kPassCards[] = {6, 7, 18, 22, 24, 32, 37, 38, 39, 40};
  if (std::find(std::begin(kPassCards), std::end(kPassCards), n) != std::end(kPassCards)) begin_pass();
  return go_on;
}

void end_of_job(DriverState& s) {
  // A step that did not do its work, or an optimisation that stopped at its
  // cycle limit: the job ends with status 2.
  s.exit_status = jobstat_exit_status();
  if (s.loops.ncycle == 0) {
    g_modules.JobSumm(-2);
    g_modules.JobSumm(jobstat[0] == 1 ? -1 : 0);
  }
  step_timing(s);
  const double elapsed = (wallsecs() - s.wall_start) / 60.0;
  const double cpu = cpusecs() / 60.0;
  const std::string date = pad(datetxt(), 24);
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  const int iout = getivalf(key::iout), ilog = getivalf(key::icond);
  for (int u : {iout, ilog}) drv::put(u, drv::rule(72));
  drv::put(iout, "Memory status:");
  drv::put(iout, fmt::ff("(a,i4,a,i3)", {"request number=", nreq, " memory marks=", nmark}));
  drv::put(iout, fmt::ff("(a,i9,a,i9)", {"high water=", highw, " total available memory=", avail}));
  const std::string total =
      fmt::ff("(a,f9.2,a,f9.2,a)", {"Total master CPU time = ", cpu, " Elapsed = ", elapsed, " min"});
  for (int u : {iout, ilog}) drv::put(u, total);
  const int nslv = getivalf(key::nslv);
  if (nslv >= 1) {
    const double all = cpu + getrvalf(key::cpuscum);
    const double eff = elapsed > 0 ? all / elapsed : 0.0;
    drv::put(iout, fmt::ff("(a,f9.2,a,f7.3,a,i3,a)", {"       Total CPU time = ", all, " Efficiency = ", eff,
                                                       " on ", nslv, " processors"}));
  }
  for (int u : {iout, ilog}) {
    drv::put(u, "Termination on " + date.substr(0, 24));
    drv::put(u, drv::rule(72));
    drv::put(u, "");
  }
  drv::check_job_files();
}

}  // namespace

const DriverState& driver_state() { return g_state; }
ModuleTable& module_table() { return g_modules; }
void reset_module_table() { g_modules = real_entries(); }

void parstat(int unit, double cpumin, double elapmin) {
  const int nslv = getivalf(key::nslv);
  const double cpus = rvalexf(key::cpus) ? getrvalf(key::cpus) : 0.0;
  if (nslv == 0 || cpus == 0.0) return;
  const double total = cpus + cpumin;
  const double eff = elapmin > 0 ? total / elapmin : 0.0;
  drv::put(unit, fmt::ff("(a,f9.2,a,f7.3,a,i3,a)", {"Total CPU time = ", total, "        Efficiency = ", eff,
                                                     " on ", nslv, " processors"}));
  const double imbal = rvalexf(key::imbal) ? getrvalf(key::imbal) : 0.0;
  const double reduce = rvalexf(key::reduce) ? getrvalf(key::reduce) : 0.0;
  const double bcast = rvalexf(key::bcast) ? getrvalf(key::bcast) : 0.0;
  if (imbal + reduce + bcast >= std::min(1.0, 0.6 * cpus))
    drv::put(unit, fmt::ff("(a,f7.2,a,f7.2,a,f6.2)", {"Time lost due to imbalance = ", imbal / (nslv * 60.0),
                                                       " Broadcast = ", bcast / 60.0, " Reduce = ", reduce / 60.0}));
  for (const char* k : {"cpus", "imbal", "bcast", "reduce"}) setrval(k, 0.0);
  flushu(unit);
}

void DRIVER() {
  g_state = DriverState{};
  written_reset();
  DriverState& s = g_state;

  std::string progname, inpname;
  cmdline(progname, inpname);
  setchval(key::progname, progname);
  int len = 0;
  leftjust(inpname, int(inpname.size()), len);
  inpname = rtrim(inpname.substr(0, std::size_t(len)));
  len = int(inpname.size());
  std::string job;
  int jlen = 0;
  Basename(inpname, 0, job, jlen);
  job = job.substr(0, std::size_t(jlen));
  if (len == jlen) inpname = inpname.substr(0, std::size_t(std::min(len, 252))) + ".inp";
  setchval(key::jobname, job);
  std::string host(256, ' ');
  hostenv(host, 256);
  setchval(key::hostname, rtrim(host));

  jobstart(inpname);
  tapeinit();
  s.wall_start = wallsecs();
  s.step = "INIT";
  setival(key::isumscf, 0);

  const int inp = getivalf(key::inp);
  std::string line;
  for (;;) {
    if (io::read_cols(inp, line, 80) != 0) break;
    const std::string word = card_word(line);
    if (word.empty()) continue;  // a blank line has no card word
    const int n = card_number(word);
    if (n == 0) {
      // The job goes on, but ends with status 2: the step did not run.
      step_incomplete("", "WARNING: unidentified input card: " + word);
      continue;
    }
    io::backspace(inp);
    drv::check_job_files();
    // The pool is sized before the first card that does work: a title,
    // the FILE card and the memory cards do none.
    if (!s.sized && n != 1 && n != 2 && n != 26 && n != 27) {
      size_pool(s);
      continue;  // the same card is read again
    }
    step_timing(s);
    s.step = word;
    pool_step(word);
    if (n >= 6 && n != 26 && n != 27) CheckScratch();
    if (!run_card(n, s, inp)) break;
  }
  end_of_job(s);
}

void slvmain() { DRIVER(); }

[[noreturn]] void progmain() {
  cpusecs();
  wallsecs();
  msgclear();
  int seed = 0;
  rndseed(seed);
  jobstat_reset();
  depotclr();
  matreset();
  intdefs();
  depotini();
  integral_defaults();
  physcon();
  slv_install(slv_default_targets());
  cphf_install_kernels();
  mp2_install_gradient();
  setchval(key::version, "3.3");
  setchval(key::revision, "19");
  setchval(key::archit, "linux64");
  setival(key::stderr, 1);
  io::OpenSpec scratch;
  scratch.status = io::Status::Scratch;
  io::open(0, "xal.err", scratch);
  setival(key::ncpus, nprocenv());
  slvmain();
  io::close_all();
  io::remove_job_scratch();
  throw Termination{g_state.exit_status, " JOB FINISHED"};
}

}  // namespace xal
