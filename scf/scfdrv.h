// Pieces shared by the closed- and open-shell SCF drivers: the clock of
// the timing summary, the parameter block and iteration lines, the end
// messages, the .control lines and the memory status.
#pragma once
#include <string>
#include <string_view>

#include "framework/timers.h"

namespace xal {

// The symmetry table of the basis functions, or null without symmetry.
const double* scf_symfun_table();

// Elapsed-time accounts of the timing summary.
enum ScfAccount { kOneEl, kTwoEl, kDft, kFtc, kCosmo, kDiag, kDiis, kAccounts };

struct ScfClock {
  double wall0 = wallsecs(), cpu0 = cpusecs();
  double acc[kAccounts] = {};
  double mark = 0.0;
  void start() { mark = wallsecs(); }
  void stop(ScfAccount a) { acc[a] += wallsecs() - mark; }
  double wall_min() const { return (wallsecs() - wall0) / 60.0; }
  double cpu_min() const { return (cpusecs() - cpu0) / 60.0; }
  double mins(ScfAccount a) const { return acc[a] / 60.0; }
  // Total minus every account.
  double misc_min() const;
};

// The parameter block from " print level" on, then the iteration header.
void scf_param_tail(int iout, int prin, double tlin, double tconv, double diis, double shift,
                    double smin, double elapsed, int aufb);
void scf_iter_header(int iout);
// One iteration line.
std::string scf_iter_line(int k, double etot, double e2, double B, double ddens, double errsq,
                          const ScfClock& clk, char letter);
// The final integral threshold an SCF threshold of 10^-thre needs: two
// orders below it, 10^-(thre+2), and not below the tightest the "inte"
// card accepts. Unless the deck's "inte" card set the threshold, a final
// threshold tfin above it is tightened to it (and tnow with it when the
// run has no loose phase), said on the output; a threshold of the card is
// kept, with a warning.
void scf_final_threshold(int iout, double thre, double& tnow, double& tfin);
// The switch to full Fock builds at the final threshold: after the loose
// phase (B < 0.001 or 11 builds), every tenth tight pass while B > 2 tconv,
// after nodd builds, or when converged. On a switch: the DIIS subspace
// dropped when the threshold tightens, tnow := tfin, r := 1, state := 2;
// returns true. The line is printed once per stage: from nodd builds on
// every pass is a full one (all_full raised), and only a tightening or a
// converged pass prints it again.
bool scf_switch(int iout, double B, double tconv, int c, int nodd, bool converged, double& tnow,
                double tfin, int& r, int& state, bool& all_full, bool closed, int prin,
                int ntri, int& ndiis, ScfClock& clk);
// Level-shift control from the gap: gap <= gapm gives max(gapm - gap,
// smin), else smin when "lvsh" was given, 0 otherwise (nothing when smin is 0).
void scf_shift_control(int iout, double gap, double gapm, double smin, bool lvsh_given, int prin,
                       double& shift);
// Declares the least pool the SCF step takes once its matrices stand: what
// is in use and a block limit of the integral package on top.
void scf_pool_need();
// Stops when a part of the Fock matrix an SCF pass built (n values) holds
// a value that is not a finite number, naming that part and the pass, so
// that the eigen-solver never meets it.
void scf_finite_or_stop(const double* v, long long n, std::string_view part, int pass);
// "Attention: NO CONVERGENCE" and the two lines after it.
void scf_no_convergence(int iout, int k, double etot, double B);
// After a converged SCF: a warning when the lowest virtual orbital of the
// spin (eps[0..n-1], the first nocc occupied) lies below the highest
// occupied one, a sign of a converged excited state. spin: "" (closed
// shell), "alpha " or "beta ".
void scf_aufbau_check(const double* eps, int n, int nocc, std::string_view spin);
// $dft, $wavefunc, $energy, $escf, $xlow and the dipole into .control;
// with s2 also $<s2>; with a functional (nfun >= 1) $factor, the grid
// factor of the last exchange-correlation build.
void scf_write_control(int nfun, std::string_view method, double etot, double xlows,
                       const double* dipole, const double* s2mult = nullptr,
                       double factor = 0.0);
// The JOB INFORMATION heading and the time line.
void scf_job_information(int iout, const ScfClock& clk);
// " Memory status:" and its two lines.
void scf_memory_status(int iout);
// Unconverged flag and warning (the closed-shell text ends in a blank); an
// SCF that did not converge is a step that did not do its work (the job
// ends with status 2, framework/jobstat.h).
void scf_convergence_flag(bool converged, bool closed);

}  // namespace xal
