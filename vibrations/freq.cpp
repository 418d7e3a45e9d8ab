// The FREQUENCY module: card, job driver and the harmonic analysis.
#include "vibrations/freq.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/jobstat.h"
#include "framework/getmass.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/massproj.h"
#include "framework/optcard.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/fileio.h"
#include "jobfiles/symfile.h"
#include "molecule/symframe.h"
#include "vibrations/ckpt.h"
#include "optimizer/intcoords/optimizer.h"
#include "vibrations/freqout.h"
#include "vibrations/modesym.h"
#include "vibrations/thermo.h"
#include "vibrations/vibrations.h"

namespace xal {

namespace {

constexpr const char* kModule = "FREQUENCY module";
constexpr int kUnit = 1;
constexpr int kMaxIrrep = 16;  // K, the representations the module allows

// Eigenvalue of the mass-weighted Hessian <-> wavenumber.
constexpr double kFreqA = 3.94562, kFreqB = 5.89141e-7;
double eig_low(double lowf) { return kFreqB * (lowf / kFreqA) * (lowf / kFreqA); }
double wavenumber(double lambda) {
  const double nu = kFreqA * std::sqrt(std::abs(lambda) / kFreqB);
  return lambda < 0.0 ? -nu : nu;
}

void open_job_file(const char* ext) {
  jfio::open_or_fail(kUnit, jfio::job_file(ext), io::Status::Old, kModule);
}
double read_real(std::string_view key) { return ctl_real(kUnit, key); }
int read_int(std::string_view key) { return ctl_int(kUnit, key); }

// The card word of the line the deck stands on (lower case, 4 characters).
std::string card_word(int inp) {
  std::string line;
  if (io::read_line(inp, line) != 0) return "";
  io::backspace(inp);
  const auto p = line.find_first_not_of(' ');
  std::string w = p == std::string::npos ? "" : line.substr(p, 4);
  for (char& ch : w) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return w;
}

// The temperatures (or pressures) of the thermochemistry tables: the
// start, and with an end above it and a step, start + k step up to the
// first value at or beyond the end (ThermoChem's loop).
struct ThermoGrid {
  double start = 0, end = 0, step = 0;
  bool stepped() const { return step > 0.0 && end > start; }
  double count() const { return stepped() ? std::ceil((end - start) / step) + 1.0 : 1.0; }
  double last() const { return start + (count() - 1.0) * step; }
};
constexpr double kMaxTables = 10000;  // tables of one card
// The largest Cartesian Hessian element a molecule can have, hartree/bohr**2
// (the stiffest bonds give about 2; a damaged file more).
constexpr double kMaxHessElement = 1.0e3;
// The frequency table's F8.2 field: what lies outside it prints as stars.
constexpr double kMaxWavenumber = 99999.99, kMinWavenumber = -9999.99;

bool fits(double v, int w, int d) { return fmt::F(v, w, d).find('*') == std::string::npos; }

// After the card's own range stops (3 to 8): a step that leads away from
// the end (the tables would never end), and values the printed layouts
// cannot hold: the tables' F8.2 and, with an end, the range line's F10.5
// (start, end) and F9.5 (step).
void check_grid(const std::string& card, std::string_view word, const ThermoGrid& g,
                std::string_view unit) {
  if (g.step < 0.0)
    option_refused(kModule, card, word,
                   "the step " + option_value_text(g.step) + " " + std::string(unit) +
                       " leads away from the end: the steps must be above 0");
  const double last = g.stepped() ? g.last() : g.start;
  if (!fits(last, 8, 2))
    option_refused(kModule, card, word,
                   option_value_text(last) + " " + std::string(unit) +
                       " does not fit the tables' field (F8.2)");
  if (g.end != 0.0 && !(fits(g.start, 10, 5) && fits(g.end, 10, 5) && fits(g.step, 9, 5)))
    option_refused(kModule, card, word,
                   "the range " + option_value_text(g.start) + " to " + option_value_text(g.end) +
                       " by " + option_value_text(g.step) + " " + std::string(unit) +
                       " does not fit its printed line (F10.5, F10.5, F9.5)");
}

struct FreqSettings {
  double T = 0, Te = 0, Ts = 0, P = 0, Pe = 0, Ps = 0, lowf = 0;
  int iprint = 0, hessqual = 0;
};

void print_range(int iout, const char* what, const char* unit, const char* start, const char* end,
                 double a, double b, double c) {
  io::write_line(iout, std::string(" Thermodynamic properties will be computed at the") +
                           " following " + what + "(" + unit + "):");
  io::write_line(iout, std::string(start) + fmt::F(a, 10, 5) + end + fmt::F(b, 10, 5) + " Step: " +
                           fmt::F(c, 9, 5));
}

// The arrays of the analysis (doubles from the pool share, the rest here).
struct FreqArrays {
  double *xyz, *H, *D, *P, *ops, *chartab, *mchar, *scr, *props, *masses, *A, *eig, *V, *dmu,
      *grp;
  long long lgrp;
  std::vector<int> images;
  std::vector<std::string> symbols, names, labels, iract, ramact;
};

// The translations and rotations go by their count and their projection,
// whatever lowf is: of the eigenvectors V (n x n, columns, eigenvalues E
// ascending) of the projected mass-weighted Hessian, the ones lying most in
// the span of the rigid-body directions (as many as there are) get the
// eigenvalue 0, which SelMODES drops with any lowf above 0; the pairs are
// sorted again. Their eigenvalues are rounding noise of the projection,
// which a small lowf would keep as vibrations.
void zero_rigid_modes(int N, const double* xyz, const double* masses, double* V, double* E) {
  const std::size_t n = 3 * std::size_t(N);
  std::vector<double> t(6 * n);
  const int ntr = RigidVecs(N, masses, xyz, t.data());
  std::vector<double> weight(n, 0.0);
  for (std::size_t k = 0; k < n; ++k)
    for (int r = 0; r < ntr; ++r) {
      double p = 0.0;
      for (std::size_t i = 0; i < n; ++i) p += t[std::size_t(r) * n + i] * V[k * n + i];
      weight[k] += p * p;
    }
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::partial_sort(order.begin(), order.begin() + std::min<std::size_t>(std::size_t(ntr), n), order.end(),
                    [&](std::size_t x, std::size_t y) { return weight[x] > weight[y]; });
  for (int r = 0; r < ntr && std::size_t(r) < n; ++r) E[order[std::size_t(r)]] = 0.0;
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return E[x] < E[y]; });
  std::vector<double> Vs(n * n), Es(n);
  for (std::size_t k = 0; k < n; ++k) {
    Es[k] = E[order[k]];
    std::copy_n(V + order[k] * n, n, Vs.data() + k * n);
  }
  std::copy(Es.begin(), Es.end(), E);
  std::copy(Vs.begin(), Vs.end(), V);
}

void freqmain(int N, int NT, const std::string& group, FreqArrays& a, const FreqSettings& s,
              bool gotdip, bool gotpol, bool gotaat, FreqModes* out) {
  const int n = 3 * N;
  const std::size_t nn = std::size_t(n) * n;
  const int iout = getivalf(key::iout), icond = getivalf(key::icond);
  const int ip = s.iprint;
  const double lambda_low = eig_low(s.lowf);

  for (int i = 0; i < N; ++i) {
    std::string sym = a.symbols[i].substr(0, 2);
    int z = 0;
    symtoz(sym, z);
    if (a.masses[i] == 0.0) GetMASS(1, &z, a.masses + i);
  }
  MassWtH(N, a.masses, a.H);
  if (ip >= 5) {
    io::write_line(iout, "");
    io::write_line(iout, " Mass-Weighted Hessian Matrix:");
    prmat6(n, n, n, a.H);
  }
  ProjTRF(N, ip, a.xyz, a.masses, a.V, a.scr, a.H);
  if (ip >= 5) {
    io::write_line(iout, "");
    io::write_line(iout, " Projected Mass-Weighted Hessian Matrix:");
    prmat6(n, n, n, a.H);
  }
  for (std::size_t k = 0; k < nn; ++k) a.V[k] = a.H[k];
  int info = 0;
  eigsym(a.V, n, a.scr, a.scr, a.eig, info);
  if (info != 0)
    fatalerr(9, "FREQ", "Unable to diagonalize the mass-weighted Hessian, DSYEV info", info);
  if (ip >= 3) {
    io::write_line(iout, "");
    io::write_line(iout, " Vibrational Frequencies in atomic units");
    for (int i0 = 0; i0 < n; i0 += 6) {
      std::string line = " ";
      for (int i = i0; i < std::min(n, i0 + 6); ++i) {
        const double l = a.eig[i];
        line += fmt::F(l < 0.0 ? -std::sqrt(-l) : std::sqrt(l), 12, 6);
      }
      io::write_line(iout, line);
    }
  }
  zero_rigid_modes(N, a.xyz, a.masses, a.V, a.eig);
  int nconx = 0, m = 0, nneg = 0;
  SelMODES(n, 0, 0, a.V, a.eig, false, nullptr, lambda_low, nconx, m);
  NumNEG(m, a.eig, nneg);

  double* IR = a.props;
  double* raman = a.props + n;
  double* depol = a.props + 2 * n;
  double* rot = a.props + 3 * n;
  for (int k = 0; k < m; ++k) {
    a.eig[k] = wavenumber(a.eig[k]);
    if (!(a.eig[k] >= kMinWavenumber && a.eig[k] <= kMaxWavenumber))
      fatalerr(12, kModule,
               "The Hessian file " + jfio::job_file(".hess") + " gives a frequency of " +
                   fmt::ld({a.eig[k]}).substr(1) + " cm-1 with this job's masses, beyond what a molecule has (the table shows " +
                   "-9999.99 to 99999.99): it is damaged");
    double* v = a.V + std::size_t(k) * n;
    MassWtV(-1, N, a.masses, v);
    if (gotdip) IRInt(n, v, a.D, a.dmu + 3 * std::size_t(k), IR[k]);
    if (gotpol) RamanInt(n, v, a.P, raman[k], depol[k]);
    if (gotaat) RotStr(n, v, a.D, a.A, rot[k]);
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    s = 1.0 / std::sqrt(s);
    for (int i = 0; i < n; ++i) v[i] *= s;
  }

  int nirrep = 0;
  IrrepLBL(kMaxIrrep, NT, group, a.ops, a.lgrp, a.grp, nirrep, a.chartab, a.names);
  int ierr = 0;
  atimages(N, a.xyz, NT, a.ops, lambda_low, a.images.data(), ierr);
  ModeSYM(N, m, nirrep, NT, ip, a.ops, a.images.data(), a.chartab, a.names, a.V, a.eig, a.mchar,
          a.scr, a.scr + n, a.labels, a.iract, a.ramact);

  if (out) {
    out->natoms = N;
    out->nmodes = m;
    out->has_ir = gotdip;
    out->has_raman = gotpol;
    out->wavenumber.assign(a.eig, a.eig + m);
    out->ir.assign(std::size_t(m), 0.0);
    out->raman.assign(std::size_t(m), 0.0);
    for (int k = 0; k < m; ++k) {
      if (gotdip) out->ir[std::size_t(k)] = IR[k];
      if (gotpol) out->raman[std::size_t(k)] = raman[k];
    }
    out->modes.assign(a.V, a.V + std::size_t(m) * n);
    out->labels.assign(a.labels.begin(), a.labels.begin() + m);
  }
  PrtMODES(iout, N, a.symbols, m, a.V, a.eig, gotdip, IR, gotpol, raman, depol, gotaat, rot,
           a.labels, a.iract, a.ramact, a.dmu, 1);
  PrtFREQ(icond, m, a.eig, gotdip, IR, gotpol, raman, depol, gotaat, rot, a.labels, a.iract,
          a.ramact);
  ThermoChem(N, group, a.xyz, a.symbols, a.masses, s.T, s.Te, s.Ts, s.P, s.Pe, s.Ps, nneg, m,
             a.eig);
}

void freqinp(int N, int NT, FreqArrays& a, FreqModes* out) {
  const int n = 3 * N;
  const int iout = getivalf(key::iout);
  // 1. Symmetry data.
  {
    int nat = N, t = 0, f = 0, u = 0;
    double R[9];
    std::string grp;
    std::vector<int> unique(static_cast<std::size_t>(N));
    RdSYM(true, nat, R, grp, t, f, u, unique,
          std::span<double>(a.ops, 9 * std::size_t(NT)), a.images);
  }
  // 2. Settings.
  FreqSettings s;
  open_job_file(".control");
  s.T = read_real("$temp");
  s.Te = read_real("$tend");
  s.Ts = read_real("$tstep");
  s.P = read_real("$pres");
  s.Pe = read_real("$pend");
  s.Ps = read_real("$pstep");
  s.lowf = read_real("$lowF");
  s.iprint = read_int("$print");
  int flag = 1;
  fdcntrl(kUnit, 9, "$hessqual", flag);
  if (flag == 0) s.hessqual = read_int("$hessqual");
  jfio::close(kUnit);
  std::string group;
  {
    open_job_file(".sym");
    int iv = 0;
    double rv = 0.0;
    rdcntrl(kUnit, 6, "$group", 3, iv, rv, group);
    jfio::close(kUnit);
    group = rtrim(group);
    group.resize(4, ' ');
  }

  // 3, 4. Warnings and ranges.
  if (s.hessqual <= 0) {
    // On the output and in the log, where the frequencies are listed.
    for (const int u : {iout, getivalf(key::icond)}) {
      io::write_line(u, fmt::ld({"                    *** WARNING *** "}));
      if (s.hessqual < 0) {
        io::write_line(u, fmt::ld({"       Frequencies are calculated from a crude Hessian"}));
        io::write_line(u, fmt::ld({"            obtained during a geometry optimiaztion     "}));
      } else {
        io::write_line(u, fmt::ld({"   Frequencies are calculated from unknown quality Hessian"}));
        io::write_line(u, fmt::ld({"            obtained probably in previous steps           "}));
      }
      io::write_line(u, fmt::ld({"   "}));
    }
  }
  io::write_line(iout, "");
  if (s.Te != 0.0)
    print_range(iout, "Temperatures", "K", " Start Temperature: ", " End Temperature: ", s.T, s.Te,
                s.Ts);
  if (s.Pe != 0.0)
    print_range(iout, "Pressures", "atm", " Start Pressure: ", " End Pressure: ", s.P, s.Pe, s.Ps);

  // 5. Coordinates, charges (into the group-theory scratch) and masses.
  open_job_file(".coord");
  int b0[1] = {0};
  RdCoordF(kUnit, N, a.symbols, a.xyz, -1, b0, a.grp, a.masses);
  jfio::close(kUnit);
  // A mass of 0 takes the element's; one below 0 weights no Hessian.
  for (int i = 0; i < N; ++i)
    if (!(a.masses[i] >= 0.0))
      fatalerr(10, kModule,
               "The coordinate file " + jfio::job_file(".coord") + " gives centre " + std::to_string(i + 1) + " (" +
                   rtrim(a.symbols[std::size_t(i)]) + ") the mass " + fmt::ld({a.masses[i]}).substr(1) +
                   ": it is damaged");

  // 6, 7. Hessian and derivative data.
  const std::string hess = jfio::job_file(".hess");
  int istat = -1;
  RdHESS(hess, int(hess.size()), n, s.iprint, a.H, istat);
  if (istat == -1) fatalerr(1, kModule, "No <hess> file found");
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) {
      const double h = a.H[std::size_t(j) * n + i];
      if (!(std::abs(h) <= kMaxHessElement))
        fatalerr(11, kModule,
                 "The Hessian file " + hess + " gives element (" + std::to_string(i + 1) + "," +
                     std::to_string(j + 1) + ") the value " + fmt::ld({h}).substr(1) +
                     ", beyond the 1000 hartree/bohr**2 no molecule has: it is damaged");
    }
  // The FREQ card (no mode record asked for) on a Hessian no step of this
  // job wrote, an earlier run's: say so.
  if (out == nullptr && (!chvalexf(key::hessjob) || getchtrim(key::hessjob) != hess)) {
    const std::string note = "WARNING: freq analyses the Hessian in " + hess +
                             ", which no step of this job wrote (an earlier run left it)";
    warnmsg("", note);
    job_notice(note);
  }
  bool gotdip = false, gotpol = false, gotaat = false;
  RdDERIV(n, a.D, a.P, gotdip, gotpol);
  RdAAT(n, a.A, gotaat);

  freqmain(N, NT, group, a, s, gotdip, gotpol, gotaat, out);
}

// The analysis of FREQ; the modes also into `out` when given.
void freq_analysis(int nfree, double* work, FreqModes* out);

}  // namespace

namespace freq_card {
enum Word { kFreq, kTemp, kPres, kLowf, kPrin, kWords };
constexpr OptTable<kWords> kFreqTable{{.card = "freq", .routine = kModule, .first_is_card = true, .values_required = true},
    "freqtemppreslowfprin", {0, 13, 13, 11, 1}};
constexpr OptTable<kWords> kIntcTable{{.card = "intc", .routine = kModule, .first_is_card = true, .values_required = true},
    "intctemppreslowfprin", {0, 13, 13, 11, 1}};
}  // namespace freq_card

void freqcard(int inp) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, "");
  io::write_line(iout, std::string(72, '='));
  io::write_line(iout, fmt::ld({"        Vibrational Frequency & Thermodynamics Module "}));
  io::write_line(iout, fmt::ld({" "}));
  io::flush(iout);

  using namespace freq_card;
  // "intc" is another word for the card: its table starts with that word.
  const std::string card = card_word(inp) == "intc" ? "intc" : "freq";
  OptCard<Word, kWords> c;
  c.read(inp, card == "intc" ? kIntcTable : kFreqTable);

  double T = 298.18, Te = 0.0, Ts = 0.0, P = 1.0, Pe = 0.0, Ps = 0.0;
  if (c.given(kTemp)) {
    T = c.r(kTemp, 0);
    Te = c.r(kTemp, 1);
    Ts = c.r(kTemp, 2);
    if (T < 0.0) fatalerr(3, kModule, "Thermodynamic Analysis meaningless below Zero Kelvin!");
    if (Te != 0.0 && Te < T) fatalerr(4, kModule, "Start Temperature must be LESS than end Temperature");
    if (Ts != 0.0 && Ts > Te - T) fatalerr(5, kModule, "Temperature step greater than Temperature range!");
  }
  if (c.given(kPres)) {
    P = c.r(kPres, 0);
    Pe = c.r(kPres, 1);
    Ps = c.r(kPres, 2);
    // A pressure of 0 would divide the translational entropy by zero.
    if (P <= 0.0) fatalerr(6, kModule, "Thermodynamic Analysis meaningless below Zero Pressure!");
    if (Pe != 0.0 && Pe < P) fatalerr(7, kModule, "Start Pressure must be LESS than end Pressure");
    if (Ps != 0.0 && Ps > Pe - P) fatalerr(8, kModule, "Pressure step greater than Pressure range!");
  }
  const ThermoGrid temps{T, Te, Ts}, press{P, Pe, Ps};
  check_grid(card, "temp", temps, "K");
  check_grid(card, "pres", press, "atm");
  const double tables = temps.count() * press.count();
  if (tables > kMaxTables) {
    const bool by_temp = temps.count() >= press.count();
    option_refused(kModule, card, by_temp ? "temp" : "pres",
                   "the temperatures and pressures give " + option_value_text(std::round(tables)) +
                       " tables of thermochemistry, more than " + std::to_string(kMaxTables));
  }
  const double lowf = c.given(kLowf) ? c.r(kLowf) : 15.0;
  // Modes below lowf are taken as translations and rotations: at 0 or
  // below those six (five) would count as vibrations.
  if (!(lowf > 0.0))
    option_refused(kModule, card, "lowf",
                   option_value_text(lowf) + " cm-1 is not above 0 (frequencies below it are taken "
                                             "as translations and rotations)");
  const int iprint = c.given(kPrin) ? c.i(kPrin) : 3;

  open_job_file(".control");
  const struct {
    const char* key;
    double v;
  } reals[] = {{"$temp", T}, {"$tend", Te}, {"$tstep", Ts}, {"$pres", P},
               {"$pend", Pe}, {"$pstep", Ps}, {"$lowF", lowf}};
  for (const auto& r : reals) wrcntrl(kUnit, int(std::string_view(r.key).size()), r.key, 2, 0, r.v, "");
  wrcntrl(kUnit, 6, "$print", 1, iprint, 0.0, "");
  jfio::close(kUnit);
}

long long freq_work_words(int N, int NT) {
  return 64LL * N + 18LL * N * N + std::max(48LL, 9LL * N * N) + 284LL * NT + 4LL * N * NT + 811;
}

void FREQ(int nfree, double* work) { freq_analysis(nfree, work, nullptr); }

void freq_modes(int nfree, double* work, FreqModes& out) { freq_analysis(nfree, work, &out); }

namespace {

void freq_analysis(int nfree, double* work, FreqModes* out) {
  open_job_file(".sym");
  int iv = 0;
  double rv = 0.0;
  std::string group;
  int N = 0, NT = 0;
  rdcntrl(kUnit, 7, "$natoms", 1, N, rv, group);
  rdcntrl(kUnit, 7, "$ntrans", 1, NT, rv, group);
  rdcntrl(kUnit, 6, "$group", 3, iv, rv, group);
  jfio::close(kUnit);
  // The arrays are sized from these counts: a damaged file stops here
  // (its atoms are real centres of .control; the geometry set-up writes at
  // most kMaxOps operations).
  open_job_file(".control");
  int centres = 0;
  std::string cv;
  rdcntrl(kUnit, 7, "$natoms", 1, centres, rv, cv);
  jfio::close(kUnit);
  if (N < 1 || N > centres || NT < 1 || NT > kMaxOps)
    fatalerr(2, kModule,
             "The symmetry file " + jfio::job_file(".sym") + " gives $natoms " + std::to_string(N) + " and $ntrans " +
                 std::to_string(NT) + " for the " + std::to_string(centres) + " centres of " +
                 jfio::job_file(".control") + ": it is damaged");
  if (group.substr(0, 3) == "c*v") NT = 12;
  if (group.substr(0, 3) == "d*h") NT = 24;

  const long long n = 3LL * N;
  const long long need = freq_work_words(N, NT);
  if (nfree < need) errstopi(int(std::min<long long>(8 * need, INT32_MAX)), 4, "FREQ");

  FreqArrays a;
  double* p = work;
  auto take = [&](long long words) {
    double* q = p;
    p += words;
    return q;
  };
  a.xyz = take(n);
  a.H = take(n * n);
  a.D = take(3 * n);
  a.P = take(6 * n);
  take((long long)N * NT);  // the image words (the images are kept as integers in a.images)
  a.ops = take(9LL * NT);
  a.chartab = take(16LL * NT);
  a.mchar = take((long long)NT * n);
  a.scr = take(std::max(48LL, n * n));
  a.props = take(4 * n);
  a.masses = take(N);
  a.A = take(3 * n);
  a.eig = take(n);
  a.V = take(n * n);
  a.dmu = take(3 * n);
  a.lgrp = 259LL * NT + 811;
  a.grp = take(a.lgrp);
  std::fill(work, p, 0.0);
  a.images.assign(std::size_t(N) * NT, 0);
  a.symbols.assign(std::size_t(N), std::string(8, ' '));
  a.names.assign(std::size_t(NT), std::string(4, ' '));
  a.labels.assign(std::size_t(n), "???");
  a.iract.assign(std::size_t(n), "???");
  a.ramact.assign(std::size_t(n), "???");
  freqinp(N, NT, a, out);
}

}  // namespace
CardOptions card_options_freq() { return freq_card::kFreqTable.options(); }

CardOptions card_options_intc() { return freq_card::kIntcTable.options(); }

}  // namespace xal
