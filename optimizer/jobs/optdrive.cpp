// One pass of an optimisation: the state restored from the checkpoint or a
// new optimisation started from the options file, the energy and forces of
// the loop body read, one cycle, and the new geometry, Hessian, checkpoint
// and status written.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "jobfiles/written.h"
#include "molecule/zmatfile.h"
#include "optimizer/intcoords/consrep.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/looppass.h"
#include "optimizer/jobs/optstate.h"

namespace xal {
namespace {

constexpr int kUnit = 40;
constexpr std::string_view kModule = "OPTIMIZE module";

// Passes in a row that found no gradient file.
int g_nograd = 0;
// The last pass wrote the checkpoint's geometry for the loop body again.
bool g_restored = false;
// The cycle limit counts the cycles of one run of the loop: from the cycle
// its first pass found (0 for a new optimisation, the checkpoint's for one
// continued from an earlier job or loop), the limit of the card that
// started it (its options file; the checkpoint keeps the other options).
bool g_new_run = true;
int g_first_cycle = 0, g_cycle_limit = 0;

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}
void remove_file(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The "$scan" record of .control.
struct ScanRecord {
  bool iszmat = false;
  std::string word;
  int a[4] = {0, 0, 0, 0};
};
ScanRecord read_scan() {
  ScanRecord r;
  double v1 = 0, v2 = 0, v3 = 0;
  jfio::open_or_fail(1, jfio::job_file(".control"), io::Status::Old, kModule);
  RdSCAN(1, r.iszmat, r.word, r.a[0], r.a[1], r.a[2], r.a[3], v1, v2, v3);
  jfio::close(1);
  return r;
}

// Does this job's scan card run the scan of .scan (the file written by
// this job)? An earlier job's .scan is not this optimisation's: with `say`
// a line on the output and the log says it is passed over.
bool scan_of_this_job(bool say) {
  const std::string f = jfio::job_file(".scan");
  if (!exists(f)) return false;
  if (ckpt_written_by_job(f)) return true;
  if (say) {
    const std::string line = "\n**WARNING** The scan file " + f +
                             " is an earlier job's (no scan card of this job wrote it): not used, the "
                             "optimization holds no scanned coordinate";
    intc::out(line);
    io::write_lines(getivalf(key::icond), line);
  }
  return false;
}

// What the optimisation of this pass is of: the card's options file, the
// scan this job runs.
OptState::Origin origin_now() {
  OptState::Origin o;
  RdOPTKEY(o.card);
  o.sections = opt_sections_hash();
  if (scan_of_this_job(false)) {
    const ScanRecord r = read_scan();
    o.scan = r.iszmat ? 2 : 1;
    std::copy(std::begin(r.a), std::end(r.a), o.scan_atoms);
    o.scan_word = r.word;
  }
  return o;
}

// Symmetry data of the pass (`.sym`; c1 with one operation).
void read_symmetry(OptState& s) {
  const int N = s.sz.N;
  int n = N, f = 0, u = 0, t = s.sz.T;
  std::string group;
  RdSYM(s.sz.T >= 2, n, s.rotmat, group, t, f, u, s.unique, s.symops, s.atimage);
  if (s.sz.T < 2) {
    t = 1;
    std::fill(s.symops.begin(), s.symops.begin() + 9, 0.0);
    s.symops[0] = s.symops[4] = s.symops[8] = 1.0;
    for (int a = 0; a < N; ++a) s.atimage[std::size_t(a)] = a + 1;
  }
  s.pgroup = group;
  s.ntrans = t;
  s.nq = u;
  s.ndeg = f;
}

void read_coord(OptState& s, int n, double* x) {
  jfio::open_or_fail(1, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoordF(1, n, s.symbols, x, 0, s.mollist, s.charges.data(), s.masses.data());
  jfio::close(1);
}

// The z-matrix of <job>.zmat into the state: labels, values, references,
// the map and the field signs (in the second parameter list), the names.
void read_zmatrix(OptState& s) {
  const int Z = s.sz.Z;
  ZmatTables t(Z);
  RdZMAT(Z, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign, t.nvar);
  std::copy_n(t.zsym.begin(), Z, s.zsym.begin());
  std::copy_n(t.zval.begin(), 3 * Z, s.zval.begin());
  std::copy_n(t.iz.begin(), 4 * Z, s.ziz.begin());
  std::copy_n(t.ivar.begin(), 3 * Z, s.zmap.begin());
  for (int k = 0; k < 3 * Z; ++k) s.zpar2[std::size_t(k)] = t.zsign[std::size_t(k)];
  std::copy_n(t.zvname.begin(), 3 * Z, s.zvname.begin());
  s.nzvar = t.nvar;
}

// A z-matrix optimisation moves the z-matrix variables; one whose values
// are all numbers has none. The stop names those numbers.
void refuse_zmatrix_without_variables(const OptState& s) {
  if (s.nzvar > 0) return;
  const int Z = s.sz.Z;
  static constexpr const char* kKinds[] = {"bond", "angle", "third value"};
  constexpr int kShown = 4;  // the numbers named; the rest are counted
  std::string values;
  int n = 0;
  for (int i = 0; i < Z; ++i)
    for (int c = 0; c < 3 && c < i; ++c) {
      if (++n > kShown) continue;
      if (n > 1) values += ", ";
      values += "line " + std::to_string(i + 1) + " " + rtrim(s.zsym[std::size_t(i)]) + " " + kKinds[c] + " " +
                fmt::ldreal(s.zval[std::size_t(c * Z + i)], 8);
    }
  if (n > kShown) values += " and " + std::to_string(n - kShown) + " more";
  fatal_detail("Give the values to optimise as names with their values under \"variables\" (h 1 r1 ... "
               "r1=0.96), or optimise in Cartesian or internal coordinates (coor=cart, or no coor=)");
  fatalerr(41, kModule,
           "Card opti, coor=zmat: the z-matrix of " + jfio::job_file(".zmat") +
               " has no variable to optimise, every value is a number (" + values + ")");
}

std::vector<int> zsign_of(const OptState& s) {
  std::vector<int> z(s.zpar2.size());
  for (std::size_t k = 0; k < z.size(); ++k) z[k] = int(s.zpar2[k]);
  return z;
}

// A new optimisation: options, sections, constraints, checks.
void start(OptState& s) {
  const int N = s.sz.N;
  std::copy_n(s.xold.begin(), 3 * N, s.xc.begin());
  RdOPTKEY(s.opt);
  const int oc = s.opt[opt::optcoord];
  if (std::abs(oc) == 2) {
    read_zmatrix(s);
    refuse_zmatrix_without_variables(s);
  }
  s.ncycle = -1;
  s.lagcyc = s.nosc = 0;
  s.losc = false;
  s.ndiis = 0;
  s.eold = 0.0;
  s.nprim = 0;
  s.natoms = N;
  s.ndum = s.sz.ndum;
  s.nfix = s.sz.nfix;
  s.ncomp = s.sz.ncomp;
  s.ncprim = s.sz.ncprim;
  const int iprnt = s.opt[opt::print];
  if (s.nfix > 0) {
    if (s.opt[opt::coordtype] == 1)
      RdOPTSURF(N, s.nmol, s.mollist, iprnt, s.nfix, s.ifix);
    else
      RdOPTFIX(N, s.nfix, s.ifix);
  }
  if (s.ndum > 0) {
    RdOPTDUM(s.ndum, 8, s.dumatoms);
    s.nfix += 3 * s.ndum;
    for (int k = 3 * N; k < 3 * (N + s.ndum); ++k) s.ifix[std::size_t(k)] = 1;
    for (int d = 0; d < s.ndum; ++d) s.symbols[std::size_t(N + d)] = "Du      ";
  }
  conrec con;
  if (s.sz.ncons > 0)
    RdOPTCONS(s.sz.C, s.opt[opt::contype], s.sz.ncons, s.ncomp, s.ncprim, oc, N, s.xc, con);
  if (scan_of_this_job(true)) {
    const ScanRecord r = read_scan();
    if (r.iszmat) {
      read_zmatrix(s);
      if (s.sz.Z != N)
        intc::stop9("\n  ***ERROR*** Optimized Z-Matrix Scan Unavailable if Z Matrix has Dummy Atoms");
      ScanZCONS(s.sz.C, con, N, s.xc.data(), r.word, s.zvname, s.ziz);
    } else {
      ScanCONS(s.sz.C, con, N, s.xc.data(), r.word, r.a[0], r.a[1], r.a[2], r.a[3]);
    }
  }
  opt_store_constraints(s, con);
  s.ncons_user = s.ncons;
  if (std::abs(oc) == 1 && s.sz.nconn > 0) {
    std::vector<int> iw(8);
    RdOPTCONN(N, s.sz.nconn, 8, iprnt, iw, s.ic);
  }
  ChkOPT(N + s.ndum, N, s.ndum, oc, s.opt[opt::coordtype], s.opt[opt::contype], con,
         s.opt[opt::linear], s.nfix, 8, s.dumatoms, s.opt[opt::gdiis], s.opt[opt::transition_state] == 1,
         s.opt[opt::usesym] == 1);
  if (s.nfix > 0) SymFIXAT(N, s.ifix, s.ntrans, s.atimage);
  if (s.ncons > 0) SymCONS(N, con, s.ntrans, s.atimage);
}

// The final constraint and fixed-atom tables on the log.
void final_tables(OptState& s) {
  const int log = getivalf(key::icond);
  if (s.nfix > 3 * s.ndum) {
    io::write_line(log, "");
    PrFIXAT(log, s.natoms, s.ifix);
  }
  if (s.ncons > 0) {
    io::write_line(log, "");
    PrCONS(log, s.natoms + s.ndum, s.xc.data(), opt_constraints(s));
  }
}

// The geometry of the next energy: .zmat (the loop's z-matrix card builds
// .coord from it; after the last cycle .coord stays, as the job summary and
// the cards after the loop read it) or .coord with the centres beyond the
// atoms as .coord holds them. The cards after the pass need an SCF of it.
void write_geometry(OptState& s, bool last) {
  const int N = s.sz.N;
  if (std::abs(s.opt[opt::optcoord]) == 2) {
    WrZMAT(s.sz.Z, s.zval, s.zmap, s.zvname, zsign_of(s), !last);
  } else {
    const int M = s.sz.M;
    if (M > N) {
      std::vector<double> xm(3 * std::size_t(M));
      read_coord(s, M, xm.data());
      std::copy(xm.begin() + 3 * N, xm.end(), s.xc.begin() + 3 * N);
    }
    WrCoord(std::max(M, N), s.symbols, s.xc.data(), s.nmol, s.mollist, s.charges.data(), s.masses.data());
  }
  set_loop_geometry("opti");
}

// Does the geometry the loop body is about to compute (.zmat of a z-matrix
// optimisation, else .coord as read into xcoord) equal the one the
// checkpoint's last pass wrote? A rerun of an interrupted job whose
// geometry card wrote the deck's start geometry again finds another one.
bool checkpoint_geometry(const OptState& s, const std::vector<double>& xcoord) {
  if (std::abs(s.opt[opt::optcoord]) == 2) {
    const int Z = s.sz.Z;
    ZmatTables t(Z);
    RdZMAT(Z, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign, t.nvar);
    // The checkpoint's z-matrix must be the job's: its lines and names.
    auto refuse = [&](const std::string& why) {
      fatalerr(1, kModule, "The checkpoint " + jfio::job_file(".optchk") + " " + why + ", " +
                               jfio::job_file(".zmat") + " another; delete it to start anew");
    };
    for (int k = 0; k < Z; ++k)
      if (t.zsym[std::size_t(k)].substr(0, 8) != s.zsym[std::size_t(k)].substr(0, 8))
        refuse("holds the z-matrix line " + std::to_string(k + 1) + " \"" + rtrim(s.zsym[std::size_t(k)]) + "\"");
    if (t.nvar != s.nzvar)
      refuse("holds a z-matrix of " + std::to_string(s.nzvar) + " variables");
    for (int k = 0; k < 4 * Z; ++k)
      if (t.iz[std::size_t(k)] != s.ziz[std::size_t(k)])
        refuse("holds the reference " + std::to_string(k / Z + 1) + " of z-matrix line " +
               std::to_string(k % Z + 1) + " as " + std::to_string(s.ziz[std::size_t(k)]));
    for (int k = 0; k < 3 * Z; ++k)
      if (t.ivar[std::size_t(k)] != s.zmap[std::size_t(k)])
        refuse("holds the variable of z-matrix parameter " + std::to_string(k + 1) + " as " +
               std::to_string(s.zmap[std::size_t(k)]));
    for (int k = 0; k < 3 * Z; ++k)
      if (double(t.zsign[std::size_t(k)]) != s.zpar2[std::size_t(k)])
        refuse("holds the sign of z-matrix parameter " + std::to_string(k + 1) + " as " +
               std::to_string(s.zpar2[std::size_t(k)]));
    for (int k = 0; k < 3 * Z; ++k)
      if (t.zvname[std::size_t(k)].substr(0, 8) != s.zvname[std::size_t(k)].substr(0, 8))
        refuse("names z-matrix parameter " + std::to_string(k + 1) + " \"" + rtrim(s.zvname[std::size_t(k)]) + "\"");
    // The z-matrix reader keeps five decimals of .zmat's values.
    for (int k = 0; k < 3 * Z; ++k)
      if (!(std::abs(t.zval[std::size_t(k)] - s.zval[std::size_t(k)]) <= 1e-4)) return false;
    return true;
  }
  return same_up_to_translation(s.sz.N, s.xc.data(), xcoord.data(), 1e-9);
}

// A Cartesian Hessian with its frame, the present coordinates.
void write_hessian(OptState& s, std::string_view ext, int kind, int n, const double* H) {
  const bool cartesian = kind <= 1;
  WrHESS(jfio::job_file(ext), 0, kind, n, H,
         cartesian ? std::span<const double>(s.xc.data(), std::size_t(n)) : std::span<const double>());
}

}  // namespace

void optdrive_reset() {
  g_nograd = 0;
  g_restored = false;
  optdrive_new_run();
}

void optdrive_new_run() {
  g_new_run = true;
  g_first_cycle = g_cycle_limit = 0;
}

void optdrive(OptState& s, bool& finished) {
  finished = false;
  s.ncint = 0;
  s.backflag = 0;
  const int N = s.sz.N;
  read_symmetry(s);
  double energy = 0.0;
  {
    jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
    double rv = 0;
    std::string cv;
    rdcntrl(kUnit, 7, "$natoms", 1, s.sz.M, rv, cv);
    int flag = 1;
    fdcntrl(kUnit, 7, "$energy", flag);
    int iv = 0;
    if (flag == 0) rdcntrl(kUnit, 7, "$energy", 2, iv, energy, cv);
    jfio::close(kUnit);
  }
  s.nmol = s.sz.nmol;
  read_coord(s, N, s.xold.data());
  const std::vector<double> xcoord(s.xold.begin(), s.xold.begin() + 3 * N);

  s.origin = origin_now();
  const bool restart = optchk_read(s);
  double rmsgrad = 1.0;
  if (!restart) start(s);
  // The deck's print level holds over the checkpoint's.
  if (restart) s.opt[opt::print] = s.origin.card[opt::print];
  // Z-matrix coordinates: each pass writes .zmat in place of .coord, which
  // the loop's geom=zmat card rebuilds; without it nothing is written.
  if (std::abs(s.opt[opt::optcoord]) == 2) need_zmat_geometry(kModule, 42, "opti");
  if (std::exchange(g_new_run, false)) {
    g_first_cycle = std::max(s.ncycle, 0);
    g_cycle_limit = (restart ? s.origin.card : s.opt)[opt::optcycle];
  }
  const bool restored = std::exchange(g_restored, false);
  if (restart && !checkpoint_geometry(s, xcoord)) {
    // The energy and forces of the loop body would belong to another
    // geometry than the state's: the body runs once more at the state's.
    const bool zmat = std::abs(s.opt[opt::optcoord]) == 2;
    const std::string chk = jfio::job_file(".optchk"), geo = jfio::job_file(zmat ? ".zmat" : ".coord");
    if (restored)
      fatalerr(2, kModule,
               "The geometry in " + geo + " is not the one the last pass wrote for the loop body: a card "
               "between opti and jump changes it");
    const std::string warn = "\n**WARNING** The geometry in " + geo + " is not the one the checkpoint " + chk +
                             " holds for optimization cycle " + std::to_string(s.ncycle + 1) +
                             "\n  The optimization goes on from the checkpoint's geometry (delete " + chk +
                             " to start anew from " + geo + ")";
    intc::out(warn);
    io::write_lines(getivalf(key::icond), warn);
    remove_file(jfio::job_file(".grad"));
    write_geometry(s, false);
    ++g_nograd;
    g_restored = true;
    return;
  }
  // QM/MM: the first two molecules are one for the step (the held bound
  // goes back before the geometry is written).
  const bool qmmm = s.opt[opt::qmmm] == 1 && s.nmol > 1;
  int held = 0;
  if (qmmm) {
    held = s.mollist[1];
    std::copy(s.mollist.begin() + 2, s.mollist.begin() + s.nmol + 1, s.mollist.begin() + 1);
    --s.nmol;
  }
  if (s.opt[opt::regenerate] == 2 && s.ncycle != -1) {
    std::fill(s.ic.begin(), s.ic.end(), 0);
    if (s.sz.nconn > 0) {
      std::vector<int> iw(8);
      RdOPTCONN(N, s.sz.nconn, 8, s.opt[opt::print], iw, s.ic);
    }
  }
  // The Cartesian Hessian: read or a unit matrix on the first pass, and on
  // every pass without updates.
  int& hstate = s.opt[opt::hessian];
  const int K = 3 * N;
  if (s.ncycle == -1 || s.opt[opt::update] == 0) {
    // Without a Hessian asked for (state -1), an earlier job's .hess of
    // another molecule is passed over: the start Hessian is the default one.
    const std::string hess = jfio::job_file(".hess");
    const bool passed_over =
        hstate == -1 && hess_of_other_molecule(hess, K, getivalf(key::iout),
                                               "not used (the optimization starts from its default Hessian)", true);
    if (hstate > -2 && !passed_over) {
      int istat = -1;
      RdHESS(hess, 0, K, s.opt[opt::print], s.hessc.data(), istat);
      hstate = istat == 0 ? 0 : -1;
    }
    if (hstate < 0) {
      unitmat(K, 1.0, s.hessc.data());
      if (hstate == -3) hstate = -1;
    }
  }
  // The forces of the loop body.
  if (s.ncycle >= 0) {
    const std::string gfile = jfio::job_file(".grad");
    // Only forces this pass wrote count: an earlier job's file is not of this geometry.
    if (!written_in_pass(gfile) || !exists(gfile)) {
      // One restart pass; a second pass in a row without forces would loop for ever.
      if (g_nograd >= 1)
        fatalerr(2, kModule, "No gradient file " + gfile +
                                 " on a second pass in a row: the loop computes no forces" +
                                 (exists(gfile) ? "; the one there is an earlier job's" : ""));
      ++g_nograd;
      intc::out("**WARNING** Gradient file NOT found - Assuming Job is a restart");
      return;
    }
    RdGRAD(N, s.grad.data(), "delete");
    for (int k = 0; k < K; ++k) s.grad[std::size_t(k)] = -s.grad[std::size_t(k)];
  }
  g_nograd = 0;
  if (std::abs(s.opt[opt::optcoord]) != 2) {
    std::fill(std::begin(s.rotmat), std::end(s.rotmat), 0.0);
    s.rotmat[0] = s.rotmat[4] = s.rotmat[8] = 1.0;
  }

  bool sdflag = false, cnvgd = false;
  OPTIMIZE(s, energy, sdflag, rmsgrad, cnvgd);
  // Nothing that is not a number goes to the files of the next pass.
  {
    auto finite = [](std::span<const double> v) {
      return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
    };
    const std::size_t nx = 3 * std::size_t(N + s.ndum);
    if (!finite(std::span<const double>(s.xc).first(nx)) || !finite(std::span<const double>(s.hessc).first(std::size_t(K) * K)) ||
        (std::abs(s.opt[opt::optcoord]) == 2 && !finite(std::span<const double>(s.zval).first(3 * std::size_t(s.sz.Z)))))
      fatalerr(2, kModule,
               "Optimization cycle " + std::to_string(s.ncycle) + " gives coordinates or a Hessian that are not "
               "finite numbers: nothing is written (a damaged checkpoint " + jfio::job_file(".optchk") +
               ": delete it to start anew)");
  }

  if (cnvgd) {
    if (hstate == 1) write_hessian(s, ".hess", 1, K, s.hessc.data());
    final_tables(s);
    for (const char* ext : {".opt", ".optchk", ".ffchk"}) remove_file(jfio::job_file(ext));
    if (scan_of_this_job(false) && read_scan().iszmat) {
      // The scanned z-matrix gets the final parameters of the relaxed point.
      ZmatTables t(s.sz.Z);
      RdZMAT(s.sz.Z, t.zsym, t.ztok, t.zpar, t.parval, t.zval, t.iz, t.ivar, t.zvname, t.zsign, t.nvar);
      UpdZMAT(s.sz.Z, s.xc.data(), t.zsym, t.zval, t.iz, t.ivar, t.zvname, t.zsign);
    }
    finished = true;
    return;
  }

  if (s.ncycle > 0) {
    if (s.opt[opt::update] != 0 && !sdflag) hstate = 1;
    if (s.opt[opt::optcoord] > 2) hstate = 2;
  }
  optchk_write(s);
  if (qmmm) {
    std::copy_backward(s.mollist.begin() + 1, s.mollist.begin() + s.nmol + 1, s.mollist.begin() + s.nmol + 2);
    s.mollist[1] = held;
    ++s.nmol;
  }
  const bool at_limit = s.ncycle - g_first_cycle >= g_cycle_limit;
  write_geometry(s, at_limit);
  if (std::abs(s.opt[opt::optcoord]) == 2)
    write_hessian(s, ".hint", 2, s.nzvar, s.hint.data());
  else if (hstate == 1)
    write_hessian(s, ".hess", 1, K, s.hessc.data());
  setrval(key::rmsg, rmsgrad);
  jfio::open_or_fail(kUnit, jfio::job_file(".control"), io::Status::Old, kModule);
  wrcntrl(kUnit, 9, "$hessqual", 1, s.opt[opt::update] == 0 ? 1 : -1, 0.0, "");
  jfio::close(kUnit);
  if (at_limit) {
    const std::string box = "\n\n *******************************************\n"
                            " **  MAXIMUM OPTIMIZATION CYCLES REACHED  **\n"
                            " *******************************************";
    intc::out(box);
    io::write_lines(getivalf(key::icond), box);
    // The optimisation did not converge: the job ends with status 2.
    jobstat[kJobstatOptCycles] = 1;
    finished = true;
  }
}

}  // namespace xal
