// Molecular dynamics: the "dyna" loop driver, the position-Verlet step and
// its random start, the trajectory file.
#include "optimizer/jobs/dynamics.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/optcheck.h"
#include "framework/optcard.h"
#include "framework/pool.h"
#include "framework/random.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/onel/symimg.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"

namespace xal {

namespace {

constexpr const char* kModule = "DYNAMICS module";
// .trajec, open while the loop runs: not unit 35, the SCF's DIIS file, which
// the SCF inside the loop closes with deletion.
constexpr int kTrajUnit = 37;
constexpr int kCtlUnit = 1;

// What the loop keeps between passes: the options of its first step, the
// pool words of the arrays and the frames written so far.
struct DynState {
  DynOptions opt;
  PoolWord first = 0;  // first pool word of the arrays (0: none reserved)
  int natoms = 0;
  std::string trajec;  // .trajec, open staged while the loop runs
};
DynState g_dyn;

int iout() { return getivalf(key::iout); }

// f: amu in electron masses.
double mass_factor() { return getrvalf(key::amu) / getrvalf(key::me); }

// The DYNA card with its continuation lines, read on every pass so that
// each pass leaves the deck after the same lines.
constexpr int kNopt = 4;
enum { kStep, kTemp, kMaxc, kSeed };
constexpr int kTypes[kNopt] = {11, 11, 1, 1};
// Every option takes a value ("temp" alone would be 0 K).
constexpr CardOptions kOptions{{.card = "dyna", .routine = kModule, .values_required = true},
                               "steptempmaxcseed", kTypes};

DynOptions read_card(int inp) {
  int ivals[3 * kNopt] = {};
  double rvals[3 * kNopt] = {};
  std::string cvals[kNopt];
  int found[kNopt] = {};
  xal::read_card(inp, kOptions, ivals, rvals, cvals, found);
  DynOptions o;
  if (found[kStep]) o.step = rvals[3 * kStep];
  if (found[kTemp]) o.temp = rvals[3 * kTemp];
  if (found[kMaxc]) o.maxc = ivals[3 * kMaxc];
  if (found[kSeed]) o.seed = ivals[3 * kSeed];
  return o;
}

DynArrays arrays_of(PoolWord first, int natoms) {
  const PoolWord n3 = 3 * PoolWord(natoms), n = natoms;
  DynArrays a;
  double* p = pool_doubles(first, 6 * n3 + 2 * n).data();
  a.x = p;
  a.xold = p + n3;
  a.xnew = p + 2 * n3;
  a.masses = p + 3 * n3;
  a.charges = a.masses + n;
  a.acc = a.charges + n;
  a.acc1 = a.acc + n3;
  a.acc2 = a.acc1 + n3;
  return a;
}

// The frames of this run go to a staged copy of .trajec, renamed over it
// when the run ends: a run that stops early leaves an earlier .trajec whole.
void open_trajectory() {
  if (io::is_open(kTrajUnit)) io::close(kTrajUnit, true);
  g_dyn.trajec = jfio::job_file(".trajec");
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.staged = true;
  if (io::open(kTrajUnit, g_dyn.trajec, spec) != 0)
    fatalerr(3, kModule, "Unable to write the trajectory file " + g_dyn.trajec);
}

void close_trajectory() {
  if (io::close(kTrajUnit) != 0) fatalerr(3, kModule, "Unable to replace " + g_dyn.trajec);
}

// The geometry of the next step into .coord (F20.14 positions): one the
// file cannot hold (a time step or temperature far too large) stops the
// run, naming the card's values, before the file is touched.
void write_coord(int k, int natoms, std::span<const std::string> labels, const DynArrays& a,
                 const double* xyz) {
  for (int i = 0; i < 3 * natoms; ++i)
    if (!std::isfinite(xyz[i]) || fmt::F(xyz[i], 20, 14).find('*') != std::string::npos)
      fatalerr(2, kModule,
               "Card dyna, options step and temp: step " + option_value_text(g_dyn.opt.step) + " and temp " +
                   option_value_text(g_dyn.opt.temp) + " move atom " + std::to_string(i / 3 + 1) + " to " +
                   fmt::ldreal(xyz[i], 8) + " bohr at dynamics step " + std::to_string(k) +
                   ", beyond what the coordinate file holds (F20.14): take a shorter time step");
  const int b[2] = {0, natoms};
  WrCoord(natoms, labels, xyz, 1, b, a.charges, a.masses);
  set_loop_geometry("dyna");
}

}  // namespace

const DynOptions& dyn_options() { return g_dyn.opt; }

void dyna_reset() {
  if (io::is_open(kTrajUnit)) io::close(kTrajUnit, true);
  g_dyn = DynState{};
}

void PInvSYM(int n, double* A, double thr, int& nrank, double* E, double* V) {
  eigql(n, n, A, E, V);
  nrank = 0;
  for (int k = 0; k < n; ++k)
    if (std::abs(E[k]) > thr) {
      E[k] = 1.0 / E[k];
      ++nrank;
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += V[i + k * n] * E[k] * V[j + k * n];
      A[i + j * n] = s;
    }
}

void DynVERLET(int n, const double* x, const double* xold, const double* acc, double dt,
               double* xnew) {
  const double dt2 = dt * dt;
  for (int i = 0; i < n; ++i) xnew[i] = 2.0 * x[i] - xold[i] + dt2 * acc[i];
}

double DynEKIN(int natoms, const double* masses, const double* xnew, const double* xold, double dt) {
  double s = 0.0;
  for (int a = 0; a < natoms; ++a)
    for (int c = 0; c < 3; ++c) {
      const double d = xnew[3 * a + c] - xold[3 * a + c];
      s += masses[a] * d * d;
    }
  return 0.125 * mass_factor() * s / (dt * dt);
}

void DynINIT(int natoms, const double* x, const double* masses, const double* acc, double dt,
             double temp, int& seed, double* xnew) {
  const int u = iout();
  if (seed == 0) {
    seed = int(100.0 * wallsecs());
    if (seed == 0) seed = int(::getpid());
    io::write_line(u, fmt::ld({"Random seed = ", seed}));
  }
  ranseed(seed);
  const double twopi = 2.0 * getrvalf(key::pi);
  const std::size_t n3 = 3 * std::size_t(natoms);
  std::vector<double> d(n3);
  double M = 0.0, R[3] = {0, 0, 0}, P[3] = {0, 0, 0};
  for (int a = 0; a < natoms; ++a) {
    M += masses[a];
    for (int c = 0; c < 3; ++c) {
      const double u1 = ranuni(), u2 = ranuni();
      const double g = std::sqrt(-2.0 * std::log(u1)) * std::cos(twopi * u2);
      d[3 * a + c] = g;
      R[c] += masses[a] * x[3 * a + c];
      P[c] += masses[a] * g;
    }
  }
  for (int c = 0; c < 3; ++c) {
    R[c] /= M;
    P[c] /= M;
  }
  for (int a = 0; a < natoms; ++a)
    for (int c = 0; c < 3; ++c) d[3 * a + c] -= P[c];

  // Inertia tensor and angular momentum about the centre of mass.
  double I[9] = {}, L[3] = {0, 0, 0};
  std::vector<double> r(n3);
  for (int a = 0; a < natoms; ++a) {
    double* ra = &r[3 * a];
    for (int c = 0; c < 3; ++c) ra[c] = x[3 * a + c] - R[c];
    const double m = masses[a], r2 = ra[0] * ra[0] + ra[1] * ra[1] + ra[2] * ra[2];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) I[i + 3 * j] += m * ((i == j ? r2 : 0.0) - ra[i] * ra[j]);
    const double* da = &d[3 * a];
    L[0] += m * (ra[1] * da[2] - ra[2] * da[1]);
    L[1] += m * (ra[2] * da[0] - ra[0] * da[2]);
    L[2] += m * (ra[0] * da[1] - ra[1] * da[0]);
  }
  int nrot = 0;
  double E[3], V[9];
  PInvSYM(3, I, 1.0e-4 * 100.0, nrot, E, V);
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = I[i] * L[0] + I[i + 3] * L[1] + I[i + 6] * L[2];
  for (int a = 0; a < natoms; ++a) {  // d := d - w x r
    const double* ra = &r[3 * a];
    d[3 * a] -= w[1] * ra[2] - w[2] * ra[1];
    d[3 * a + 1] -= w[2] * ra[0] - w[0] * ra[2];
    d[3 * a + 2] -= w[0] * ra[1] - w[1] * ra[0];
  }

  const double f = mass_factor(), dt2 = dt * dt;
  double E0 = 0.0;
  for (int a = 0; a < natoms; ++a)
    for (int c = 0; c < 3; ++c) E0 += masses[a] * d[3 * a + c] * d[3 * a + c];
  E0 *= 0.5 * f / dt2;
  const int nfree = 3 * natoms - nrot - 3;
  const double kT = getrvalf(key::bolt) * temp, Eh = 1.0e-18 / getrvalf(key::ajou);
  const double s = std::sqrt(kT / (Eh * E0 / nfree));
  for (std::size_t i = 0; i < n3; ++i) xnew[i] = x[i] + 0.5 * acc[i] * dt2 + s * d[i];
  io::write_line(u, fmt::ld({"Initial kinetic energy=", 4.0 * DynEKIN(natoms, masses, xnew, x, dt)}));
}

void DynSTEP(int k, int natoms, std::span<const std::string> labels, const DynArrays& a,
             bool& finished) {
  const int n3 = 3 * natoms;
  const double f = mass_factor();
  for (int i = 0; i < natoms; ++i)
    for (int c = 0; c < 3; ++c) a.acc[3 * i + c] /= a.masses[i] * f;
  const int inp = getivalf(key::inp);
  finished = false;
  if (k == 1) {
    DynOptions o = read_card(inp);
    // A zero step divides the energies by zero; a negative temperature has
    // no velocities.
    if (o.step == 0.0 || o.temp < 0.0)
      fatalerr(2, kModule,
               "The time step (step) must not be 0 and the temperature (temp) not below 0: step " +
                   fmt::ldreal(o.step, 8) + ", temp " + fmt::ldreal(o.temp, 8));
    g_dyn.opt = o;
    DynINIT(natoms, a.x, a.masses, a.acc, o.step, o.temp, g_dyn.opt.seed, a.xnew);
    write_coord(k, natoms, labels, a, a.xnew);
    cpyd(n3, a.x, a.xold);
    cpyd(n3, a.xnew, a.x);
    rzero(a.acc2, n3);
    cpyd(n3, a.acc, a.acc1);
  } else {
    read_card(inp);
    const double dt = g_dyn.opt.step;
    DynVERLET(n3, a.x, a.xold, a.acc, dt, a.xnew);
    write_coord(k, natoms, labels, a, a.xnew);
    const double T = DynEKIN(natoms, a.masses, a.xnew, a.xold, dt);
    jfio::open_or_fail(kCtlUnit, jfio::job_file(".control"), io::Status::Old, kModule);
    int iv = 0;
    double V = 0.0;
    std::string cv;
    rdcntrl(kCtlUnit, 7, "$energy", 2, iv, V, cv);
    jfio::close(kCtlUnit);
    io::write_line(iout(), fmt::ff("(a,3f16.7)", {"T,V,Etot=", T, V, T + V}));
    cpyd(n3, a.x, a.xold);
    cpyd(n3, a.xnew, a.x);
    cpyd(n3, a.acc1, a.acc2);
    cpyd(n3, a.acc, a.acc1);
  }
  if (k >= g_dyn.opt.maxc) finished = true;
}

void WrTRAJ(int unit, int k, int natoms, std::span<const std::string> labels, const double* xyz) {
  io::write_line(unit, "Dynamics step: " + fmt::I(k, 8));
  for (int a = 0; a < natoms; ++a)
    io::write_line(unit, fmt::ff("(a8,2x,3f15.7)",
                                 {labels[std::size_t(a)], xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]}));
}

void PrtCOOR(int unit, int natoms, const double* xyz) {
  io::write_line(unit, fmt::ld({"Coordinates"}));
  for (int a = 0; a < natoms; ++a)
    io::write_line(unit, fmt::ld({a + 1, xyz[3 * a], xyz[3 * a + 1], xyz[3 * a + 2]}));
}

void dynamain(int& nstep, bool& done, int nreal) {
  const int u = iout();
  io::write_line(u, fmt::ld({"Dynamics program, step=", nstep}));
  setival(key::isumscf, 1);
  done = false;
  const int N = nreal;
  if (nstep == 0) {
    if (N < 2)
      fatalerr(1, kModule,
               "Molecular dynamics needs at least two atoms: a single atom has no motion to give a "
               "temperature");
    read_card(getivalf(key::inp));
    open_trajectory();
    PoolWord first = 0;
    getmem(20 * PoolWord(N), first);
    g_dyn.first = first;
    g_dyn.natoms = N;
    // The steps break the molecule's symmetry: the cards of the loop run
    // without it.
    loop_symmetry(false);
    loop_pass("dyna", "step 0");
    return;
  }
  const DynArrays a = arrays_of(g_dyn.first, N);
  std::vector<std::string> labels(std::size_t(N), std::string(8, ' '));
  int b[2] = {0, 0};
  jfio::open_or_fail(kCtlUnit, jfio::job_file(".coord"), io::Status::Old, kModule);
  RdCoordF(kCtlUnit, N, labels, a.x, -1, b, a.charges, a.masses);
  jfio::close(kCtlUnit);
  io::write_line(u, fmt::ld({"dynamain cycle=", nstep}));
  io::write_line(u, " ");
  need_loop_grad(kModule, 4, "the cards between dyna and jump");
  RdGRAD(N, a.acc, "save");
  DynSTEP(nstep, N, labels, a, done);
  WrTRAJ(kTrajUnit, nstep, N, labels, a.x);
  // The pass computes the forces at the geometry of trajectory step nstep.
  loop_pass("dyna", done ? "" : "step " + std::to_string(nstep));
  if (done) {
    close_trajectory();
    loop_symmetry(true);
  }
}

CardOptions card_options_dyna() { return kOptions; }

}  // namespace xal
