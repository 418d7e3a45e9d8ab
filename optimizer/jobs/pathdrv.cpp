// The "path" loop: the card, the pass set-up and the pass driver around
// the step routine, with the state in <job>.path between passes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/optcard.h"
#include "framework/optcheck.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "molecule/zmatfile.h"
#include "optimizer/jobs/looppass.h"
#include "optimizer/jobs/rpath.h"

namespace xal {

namespace {

constexpr const char* kModule = "REACTION PATH module";
constexpr int kUnit = 1;

enum Word { kCoor, kDmax, kSign, kIter, kDtol, kPrin, kPath, kWords };

// The values the $path line holds (dmax and dtol F9.6, iter I4); a step
// length below the field's last decimal would not move the geometry.
constexpr OptionRange kRanges[] = {
    {"dmax", 0, 0.000001, 99.999999, "a step length the $path line holds"},
    {"iter", 0, -999, 9999, "the field of the $path line"},
    {"dtol", 0, -9.999999, 99.999999, "the field of the $path line"},
};
constexpr OptTable<kWords> kTable{{.card = "path", .routine = kModule, .first_is_card = true, .values_required = true},
    "coordmaxsigniterdtolprinpath", {21, 11, 1, 1, 11, 1, 0}, kRanges};

// The options of the search as the $path line holds them.
struct PathOptions {
  std::string coord;
  double dmax = 0.15;
  int sign = 1, iter = 20;
  double dtol = 0.005;
};

// Sizes of a pass.
struct PathSizes {
  int NC = 0, N = 0, NM = 1, NT = 1, NZ = 0;
  bool zmat = false, mwgt = false;
};

void PATHDRV(const PathSizes& sz, const PathOptions& o, bool& goback, bool& done) {
  goback = false;
  done = false;
  const int N = sz.N, NC = std::max(sz.NC, sz.N), n3 = 3 * N;
  const int iout = getivalf(key::iout), icond = getivalf(key::icond);

  // Symmetry; one operation counts as c1.
  const LoopSymmetry sym = read_loop_symmetry(N, sz.NT);

  // The energy of the current geometry and the print level.
  double E = 0.0;
  int iprint = 2;
  {
    jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
    int flag = 1, iv = 0;
    double rv = 0.0;
    std::string cv;
    fdcntrl(kUnit, 7, "$energy", flag);
    if (flag == 0) rdcntrl(kUnit, 7, "$energy", 2, iv, E, cv);
    fdcntrl(kUnit, 6, "$print", flag);
    if (flag == 0) rdcntrl(kUnit, 6, "$print", 1, iprint, rv, cv);
    jfio::close(kUnit);
  }

  // The geometry: all centres (the dummy ones keep their positions).
  const std::string coordfile = jfio::job_file(".coord");
  std::vector<std::string> labels(std::size_t(NC), std::string(8, ' '));
  std::vector<double> x(3 * std::size_t(NC), 0.0), charges(std::size_t(NC), 0.0), masses(std::size_t(NC), 1.0);
  std::vector<int> imol(std::size_t(std::max(sz.NM, 1)) + 1, 0);
  const bool have_coord = io::file_exists(coordfile);
  if (have_coord || !sz.zmat) {
    jfio::open_or_fail(kUnit, coordfile, io::Status::Old, kModule);
    RdCoordF(kUnit, NC, labels, x.data(), 0, imol, charges.data(), masses.data());
    jfio::close(kUnit);
  }

  // The z-matrix: its signs and names always from .zmat, the rest from
  // the path file of a continued search.
  PathZmat z;
  ZmatTables zt(std::max(sz.NZ, 1));
  if (sz.zmat) {
    RdZMAT(sz.NZ, zt.zsym, zt.ztok, zt.zpar, zt.parval, zt.zval, zt.iz, zt.ivar, zt.zvname, zt.zsign, zt.nvar);
    z.nz = sz.NZ;
    z.iz.assign(zt.iz.begin(), zt.iz.begin() + 4 * sz.NZ);
    z.zval.assign(zt.zval.begin(), zt.zval.begin() + 3 * sz.NZ);
    z.ivar.assign(zt.ivar.begin(), zt.ivar.begin() + 3 * sz.NZ);
    z.zvar.assign(3 * std::size_t(sz.NZ), 0.0);
    z.zsym.assign(std::size_t(sz.NZ), std::string(8, ' '));
    atsymchk(sz.NZ, zt.zsym, z.zsym);
    z.names.assign(zt.zvname.begin(), zt.zvname.begin() + 3 * sz.NZ);
  }
  const int nwork = sz.zmat ? zt.nvar : n3;

  // A new search, or the state of the last pass.
  PathState s;
  PathVectors v;
  const std::string pathfile = jfio::job_file(".path");
  if (!io::file_exists(pathfile)) {
    s.dmax = o.dmax;
    s.sign = o.sign;
    s.iter = o.iter;
    s.dtol = o.dtol;
    s.iprint = iprint;
    s.nwork = nwork;
    E = 0.0;
    const std::size_t nvec = path_nvec(N, nwork, sz.NZ);
    for (auto* a : {&v.A, &v.B, &v.C, &v.D}) a->assign(nvec, 0.0);
    v.H.assign(nvec * nvec, 0.0);
    int istat = -1;
    RdHESS(jfio::job_file(".hess"), 0, n3, iprint, v.H.data(), istat);
    if (istat != 0) fatalerr(2, kModule, "No Hessian Matrix Available at Start of Path");
  } else {
    read_path_file(pathfile, N, nwork, sz.NZ, s, v, sz.zmat ? &z : nullptr);
  }

  // The energy gradient where the state needs it (.grad holds forces).
  std::vector<double> G(std::size_t(n3), 0.0);
  if (s.state == 4 || (s.state == 2 && s.k > 1)) {
    RdGRAD(N, G.data(), "save");
    for (double& g : G) g = -g;
  }

  PathPass p;
  p.N = N;
  p.symbols = std::span<const std::string>(labels.data(), std::size_t(N));
  p.x = x.data();
  p.masses = masses.data();
  p.mwgt = sz.mwgt;
  p.s = &s;
  p.v = &v;
  p.E = E;
  p.G = G.data();
  p.ntrans = sym.ntrans;
  p.ops = sym.ops.data();
  p.images = sym.images.data();
  p.R = sym.R.data();
  if (sz.zmat) {
    p.z = &z;
    p.zsign = zt.zsign;
  }
  rpath(p);

  if (p.stalled) {
    // No state to go on from: the file goes, the job ends with status 2.
    step_incomplete("REACTION PATH module",
                    "The line search of point " + std::to_string(s.k + 1) + " did not end after its " +
                        std::to_string(s.L / 2 + 1) + " trial energies - SEARCH HALTED: steps of dmax " +
                        option_value_text(s.dmax) + " are too short for this path (a larger dmax takes it)");
  }
  if (p.done) {
    ckpt_remove(pathfile);
    done = true;
    loop_pass("path", "");
    return;
  }
  write_path_file(pathfile, s, v, sz.zmat ? &z : nullptr);

  if (sz.zmat) {
    // The loop body's geometry card rebuilds .coord from the new .zmat.
    if (s.state != 2 && s.state != 4) WrZMAT(sz.NZ, z.zval, z.ivar, zt.zvname, zt.zsign, true);
  } else {
    WrCoord(NC, labels, x.data(), sz.NM, imol, charges.data(), masses.data());
  }
  set_loop_geometry("path");

  if (s.k > s.iter) {
    const std::string stars = " " + std::string(43, '*');
    const std::string box = "\n\n" + stars + "\n **  MAXIMUM REACTION PATH STEPS REACHED  **\n" + stars;
    io::write_lines(iout, box);
    io::write_lines(icond, box);
    // The path did not reach its end: the job ends with status 2.
    jobstat[kJobstatOptCycles] = 1;
    done = true;
  }
  // The passes up to the next point printed belong to it; right after the
  // start (state 1) the pass computes the point just counted.
  loop_pass("path", done ? "" : "point " + std::to_string(s.state == 1 ? s.k : s.k + 1));
  goback = s.L % 2 == 1 || (s.k == 1 && s.state == 2);
}

}  // namespace

void pathcard(int inp, int& nstep) {
  OptCard<Word, kWords> c;
  c.read(inp, kTable);
  if (nstep > 0) return;
  // A new loop: a path file now is an earlier search's (a job stopped
  // inside it, or one at its step limit), whose state the deck's cards and
  // geometry do not continue.
  const std::string pathfile = jfio::job_file(".path");
  if (io::file_exists(pathfile))
    fatalerr(6, kModule,
             "The path file " + pathfile + " is left from an earlier search (a job stopped inside it or at its "
             "step limit): delete it to start the search anew");
  if (c.given(kSign) && c.i(kSign) != 1 && c.i(kSign) != -1)
    option_refused(kModule, "path", "sign",
                   std::to_string(c.i(kSign)) + " is not 1 or -1 (the direction along the transition mode)");
  setival(key::isumscf, 1);
  PathOptions o;
  o.coord = c.given(kCoor) ? c.text(kCoor).substr(0, 20) : "mwgt";
  c.take(kDmax, o.dmax);
  c.take(kSign, o.sign);
  c.take(kIter, o.iter);
  c.take(kDtol, o.dtol);
  int iprint = 2;
  c.take(kPrin, iprint);
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kUnit, 6, "$print", 1, iprint, 0.0, "");
  WrPATH(kUnit, o.coord, o.dmax, o.sign, o.iter, o.dtol);
  jfio::close(kUnit);
}

void PATHSET(int nfree, double* /*work*/, bool& goback, bool& done) {
  goback = false;
  done = false;
  PathSizes sz;
  PathOptions o;
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  sz.NC = ctl_int(kUnit, "$natoms");
  sz.NM = ctl_int(kUnit, "$nmol");
  RdPATH(kUnit, o.coord, o.dmax, o.sign, o.iter, o.dtol);
  jfio::close(kUnit);
  jfio::open_or_fail(kUnit, jfio::job_file(".sym"), io::Status::Old, kModule);
  sz.N = ctl_int(kUnit, "$natoms");
  sz.NT = ctl_int(kUnit, "$ntrans");
  jfio::close(kUnit);

  std::string word = o.coord.substr(0, std::min<std::size_t>(4, o.coord.size()));
  if (word == "zmat") {
    int ierr = 0;
    ChkZMAT(sz.NZ, ierr);
    if (ierr == -1 || sz.NZ <= 0)
      fatalerr(1, kModule, "Z-Matrix Path Requested but there is NO Z Matrix!!");
    need_zmat_geometry(kModule, 7, "path");
    sz.zmat = true;
  } else if (word == "mwgt") {
    sz.mwgt = true;
  }

  const long long N = sz.N, NC = sz.NC, NM = sz.NM, NT = sz.NT, NZ = sz.NZ;
  const long long LS = std::max(27 * N * N, 12 * NZ + 36 * NZ * NZ);
  const long long total = 5 * NC + NM + 19 * N + 9 * N * N + 9 * NT + N * NT + 16 * NZ + 9 * NZ * NZ + LS + 1;
  if (nfree < total) errstopi(int(std::min<long long>(8 * total, INT32_MAX)), 4, "PATH");
  const long long reserved = total - LS;
  PoolWord at = 0;
  getmem(PoolWord(reserved), at);
  PATHDRV(sz, o, goback, done);
  relmem(1);
  loop_memory_status("Reaction Path", reserved);
}

CardOptions card_options_path() { return kTable.options(); }

}  // namespace xal
