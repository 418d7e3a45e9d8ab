/*
 * Controls the course of an SCF run and reports on it, while the iteration state stays with the
 * caller and is changed through references. scf_final_threshold settles tnow and tfin before the
 * passes start; scf_switch later moves tnow down to tfin and restarts the DIIS history. Other
 * functions adjust the level shift, stop on unusable matrices and check the orbital order at the
 * end. A ScfClock collects the elapsed times that the output lines draw on. The results finally go
 * to the .control file and the job status.
 */
#include "scf/scfdrv.h"

#include <algorithm>
#include <cmath>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/fortfmt.h"
#include "framework/jobstat.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/setup/intecard.h"
#include "integrals/setup/settings.h"
#include "jobfiles/control.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "scf/diis.h"

namespace xal {

namespace {
void put(int unit, const std::string& s) { io::write_line(unit, s); }
}  // namespace

const double* scf_symfun_table() {
  return ivalexf(key::SymFunPr) ? bl(getivalf(key::SymFunPr)) : nullptr;
}

double ScfClock::misc_min() const {
  // What no account claimed is left over here. The clock has a single mark, so timed sections must
  // not nest: an inner start would shorten the outer interval and push its time into this
  // remainder.
  double misc = wall_min();
  for (int a = 0; a < kAccounts; ++a) misc -= mins(ScfAccount(a));
  return misc;
}

void scf_param_tail(int iout, int prin, double tlin, double tconv, double diis, double shift,
                    double smin, double elapsed, int aufb) {
  put(iout, " print level                     =" + fmt::I(prin, 5));
  put(iout, " threshold for linear dependency =" + fmt::E(tlin, 10, 3));
  put(iout, " SCF threshold                   =" + fmt::E(tconv, 10, 3));
  put(iout, " diis switch-on                  =" + fmt::F(diis, 10, 5));
  put(iout, " initial level shift             =" + fmt::F(shift, 8, 3));
  put(iout, " minimum level shift             =" + fmt::F(smin, 8, 3));
  put(iout, " Elapsed time before SCF (min)   =" + fmt::F(elapsed, 10, 2));
  if (aufb >= 1)
    put(iout, " aufbau occupancy enforced for first " + fmt::I(aufb, 2) + " iterations");
}

void scf_iter_header(int iout) {
  put(iout, std::string(67, ' ') + "timing/min");
  put(iout, "SCFiter    etot           e2     Brillouin  Delta-dens  Errsq     cpu   elapsed");
}

std::string scf_iter_line(int k, double etot, double e2, double B, double ddens, double errsq,
                          const ScfClock& clk, char letter) {
  // The numeric fields take 3+16+13+10+9+10+8+8 = 77 columns, where "timing/min" in the header
  // also ends. A changed width needs the same change in scf_iter_header.
  return fmt::I(k, 3) + fmt::F(etot, 16, 9) + fmt::F(e2, 13, 6) + fmt::E(B, 10, 3) +
         fmt::F(ddens, 9, 5) + fmt::E(errsq, 10, 3) + fmt::F(clk.cpu_min(), 8, 2) +
         fmt::F(clk.wall_min(), 8, 2) + " " + letter;
}

void scf_final_threshold(int iout, double thre, double& tnow, double& tfin) {
  // An SCF threshold of 10^-5 (thre = 5) asks for integrals at 10^-7, unless kInteThreMax is below
  // 7 and caps the exponent.
  const double need = std::pow(10.0, -std::min(thre + 2.0, kInteThreMax));
  // 10^-x from the card's x and from thre + 2 may differ in the last bit.
  if (!(tfin > need * (1.0 + 1e-9))) return;
  // A threshold chosen on the card is respected: both values stay as they are and only the warning
  // is given.
  if (ivalexf(key::ithrcard) && getivalf(key::ithrcard) == 1) {
    warnmsg("**WARNING** from SCF module",
            "  The final integral threshold" + fmt::D(tfin, 12, 4) +
                " of the inte card is above" + fmt::D(need, 12, 4) +
                ", two orders below the SCF threshold: the SCF may not converge");
    return;
  }
  // This test needs the old tfin. Equal values mean there is no loose phase, so tnow has to
  // follow; otherwise the run would start looser than its own final threshold. A larger tnow is
  // left alone for scf_switch to lower.
  if (tnow <= tfin) tnow = need;
  tfin = need;
  put(iout, " Final integral threshold sharpened to" + fmt::D(tfin, 12, 4) +
                " for the SCF threshold" + fmt::D(std::pow(10.0, -thre), 12, 4));
}

bool scf_switch(int iout, double B, double tconv, int c, int nodd, bool converged, double& tnow,
                double tfin, int& r, int& state, bool& all_full, bool closed, int prin,
                int ntri, int& ndiis, ScfClock& clk) {
  // Both flags are taken before tnow and all_full change, since the later steps depend on the
  // state at entry.
  const bool loose = tnow > tfin, every = c > nodd;
  // The r >= 1 guard is needed because 0 % 10 is also 0. A loose run switches at B = 0.0005 or at
  // c = 11, whichever comes first; a tight one at r = 10 or 20 while B is still above twice tconv.
  if (!((loose && (B < 0.001 || c >= 11)) || (r >= 1 && r % 10 == 0 && B > 2.0 * tconv) ||
        every || converged))
    return false;
  state = 2;
  if (loose || converged || !all_full)
    put(iout, " Switching to Full Fock Evaluation  Integral Threshold: " + fmt::D(tfin, 12, 4));
  // Raised after the print test, so the first pass beyond nodd still prints its line and the
  // following ones stay quiet.
  if (every) all_full = true;
  // The stored vectors belong to the looser integrals, so extrapolation starts afresh with ndiis =
  // 0. The call passes no matrices, and its time is charged to the DIIS account.
  if (loose) {
    double errest = 0.0;
    clk.start();
    diis(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ntri, false, closed,
         prin, errest, ndiis);
    clk.stop(kDiis);
    ndiis = 0;
    tnow = tfin;
  }
  // Restarting the count puts the next periodic full build off until the caller has brought r to
  // 10 again.
  r = 1;
  return true;
}

void scf_shift_control(int iout, double gap, double gapm, double smin, bool lvsh_given, int prin,
                       double& shift) {
  // A zero smin turns the control off and leaves the caller's shift unchanged.
  if (smin == 0.0) return;
  if (gap <= gapm)
    shift = std::max(gapm - gap, smin);
  else
    shift = lvsh_given ? smin : 0.0;
  if (prin >= 2) put(iout, fmt::ld({" level shift is ", shift}));
}

void scf_no_convergence(int iout, int k, double etot, double B) {
  put(iout, "Attention: NO CONVERGENCE");
  put(iout, " No convergence in " + fmt::I(k, 4) + " steps, Energy= " + fmt::F(etot, 18, 9) +
                " Eh");
  put(iout, "    Brillouin=" + fmt::E(B, 12, 5));
}

// The last used word is read at the time of the call, so matrices allocated later are not counted
// in the need.
void scf_pool_need() { pool_step_needs(pool_last_word() + twelcom.limxmem); }

void scf_finite_or_stop(const double* v, long long n, std::string_view part, int pass) {
  // Infinities and NaN are both caught, and the first one found ends the job.
  for (long long q = 0; q < n; ++q)
    if (!std::isfinite(v[q]))
      fatalerr(1, "scfmain",
               "The " + std::string(part) + " of the Fock matrix holds a value that is not a finite " +
                   "number (SCF pass " + std::to_string(pass) + ")");
}

void scf_aufbau_check(const double* eps, int n, int nocc, std::string_view spin) {
  // Without an occupied or a virtual orbital one of the searches below would run over an empty
  // range and its index would point at no valid element of that range.
  if (nocc < 1 || nocc >= n) return;
  // The extremes are searched for, so the energies need not be sorted. With nocc = 5, eps[4] =
  // -0.30 and eps[5] = -0.35, the warning names virtual orbital 6 and occupied orbital 5, counted
  // from 1.
  const int homo = int(std::max_element(eps, eps + nocc) - eps);
  const int lumo = int(std::min_element(eps + nocc, eps + n) - eps);
  if (!(eps[lumo] < eps[homo])) return;
  warnmsg("**WARNING** from SCF module",
          "  The " + std::string(spin) + "virtual orbital " + std::to_string(lumo + 1) + " (" +
              trim(fmt::F(eps[lumo], 12, 6)) + " Eh) lies below the occupied orbital " +
              std::to_string(homo + 1) + " (" + trim(fmt::F(eps[homo], 12, 6)) +
              " Eh): the SCF may have converged to an excited state");
}

void scf_write_control(int nfun, std::string_view method, double etot, double xlows,
                       const double* dipole, const double* s2mult, double factor) {
  constexpr int kUnit = 1;
  io::OpenSpec spec;
  // The file must already exist; a failed open stops the job before anything is written.
  spec.status = io::Status::Old;
  const std::string path = jfio::job_file(".control");
  if (io::open(kUnit, path, spec) != 0) fatalerr(1, "SCF Module", "Unable to open file " + path);
  // The second argument is the length of the keyword and must be changed with it. The fourth
  // selects which value counts: 1 the integer, 2 the real, 3 the text; the others are fillers.
  wrcntrl(kUnit, 4, "$dft", 1, nfun, 0.0, "");
  if (nfun >= 1) wrcntrl(kUnit, 7, "$factor", 2, 0, factor, "");
  wrcntrl(kUnit, 9, "$wavefunc", 3, 0, 0.0, pad(std::string(method), 20));
  wrcntrl(kUnit, 7, "$energy", 2, 0, etot, "");
  // The same energy is stored under both keywords.
  wrcntrl(kUnit, 5, "$escf", 2, 0, etot, "");
  wrcntrl(kUnit, 5, "$xlow", 2, 0, xlows, "");
  WrDIPOLE(kUnit, dipole);
  if (s2mult) WrS2(kUnit, s2mult[0], s2mult[1]);
  io::close(kUnit);
}

void scf_job_information(int iout, const ScfClock& clk) {
  put(iout, "");
  put(iout, std::string(61, '='));
  put(iout, "                    JOB INFORMATION                          ");
  put(iout, "");
  // The first time runs from the creation of the clock, so the driver must construct it when the
  // SCF starts; the second is the CPU time of the whole job.
  put(iout, " Time for SCF and total time=" + fmt::F(clk.cpu_min(), 10, 2) +
                fmt::F(cpusecs() / 60.0, 10, 2) + " min");
  put(iout, " Total SCF elapsed timings in minutes:");
}

void scf_memory_status(int iout) {
  int nreq = 0, nmark = 0;
  PoolWord lastw = 0, avail = 0, highw = 0, basem1 = 0;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  put(iout, "");
  put(iout, " Memory status:");
  // The address is printed relative to basem1, as a position within the pool.
  put(iout, " request number=" + fmt::I(nreq, 4) + " memory marks=" + fmt::I(nmark, 3) +
                " last used address=" + fmt::I(lastw - basem1, 9));
  put(iout, " high water=" + fmt::I(highw, 9) + " total available memory=" + fmt::I(avail, 9));
}

void scf_convergence_flag(bool converged, bool closed) {
  if (converged) {
    // The flag is written on success too, so a 1 left by an earlier step does not survive a
    // converged SCF.
    jobstat[0] = 0;
  } else {
    step_incomplete("SCFMAIN", closed ? "**WARNING** Incomplete SCF convergence "
                                      : "**WARNING** Incomplete SCF convergence");
    jobstat[0] = 1;
  }
}

}  // namespace xal
