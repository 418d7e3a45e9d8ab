// The step-by-step histories of a job (geometry optimisation, potential
// scan, reaction path), read from the job's printed output: the main
// program keeps no file of them once a run has ended.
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
};

// Reads the last optimisation, scan and reaction path of the job output
// `out_text` (the `.out`), with the optimisation's RMS values from the
// cycle lines of `log_text` (the `.log`). Points without an energy or with
// a geometry of another atom count than `natoms` end that history there;
// a history that then differs from what the output announces is dropped
// with a warning on `err` naming `out_path`.
Histories read_histories(const std::string& out_text, const std::string& log_text, int natoms,
                         const std::string& out_path, std::ostream& err);

// The viewer file's sections of the histories that have points.
void write_histories(std::ostream& out, const Histories& h);

}  // namespace xalconv
