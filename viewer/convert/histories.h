// What a job records only in its printed output: the step-by-step
// histories (geometry optimisation, potential scan, reaction path), whose
// files the main program removes once a run has ended, and the NMR
// shieldings, which it writes to no file.
#pragma once
#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace xalconv {

struct HistoryPoint {
  double energy = 0.0;
  double value1 = 0.0, value2 = 0.0;  // RMSG and RMSD; the scanned value; the distance
  std::vector<std::array<double, 3>> xyz;  // angstrom, one per atom
};

struct Histories {
  std::vector<HistoryPoint> opt, scan, path;
  std::array<int, 4> scan_atoms{0, 0, 0, 0};  // 1-based, 0 = none
  // Whether the last optimisation converged: 1 yes, 0 no (stopped at its
  // cycle limit, cut short, or the job did not finish), -1 not known (no log).
  int opt_converged = -1;
};

// Whether the job ran to its normal end: its output holds the end-of-job
// lines ("Termination on ...") and no error stop.
bool job_finished(const std::string& out_text);

// Reads the last optimisation, scan and reaction path of the job output
// `out_text` (the `.out`), with the optimisation's RMS values from the
// cycle lines of `log_text` (the `.log`) and whether it converged (the
// log's job summary after the last cycle says "CONVERGED GEOMETRY" and the
// job finished). Points without an energy or with
// a geometry of another atom count than `natoms` end that history there;
// a history that then differs from what the output announces is dropped
// with a warning on `err` naming `out_path`.
Histories read_histories(const std::string& out_text, const std::string& log_text, int natoms,
                         const std::string& out_path, std::ostream& err);

// The viewer file's sections of the histories that have points; for an
// optimisation whose end is known also "$optimization converged= yes|no".
void write_histories(std::ostream& out, const Histories& h);

// One nucleus of the NMR step: symbol and atom number (1-based) as printed,
// isotropic shielding and anisotropy (ppm).
struct NmrShift {
  std::string symbol;
  int atom = 0;
  double iso = 0.0, aniso = 0.0;
};

// The last NMR step's lines of the log ("O   Atom=   1 Isotropic
// shielding= ... Anisotropy= ..."); a new step starts where an atom number
// does not rise.
std::vector<NmrShift> read_nmr_shifts(const std::string& log_text);

}  // namespace xalconv
