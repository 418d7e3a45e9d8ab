/*
 * Derives the state of the result items from the counts and marker values of the property block,
 * and holds two independent helpers for the output file name and the axis ticks. The model is only
 * read.
 */
#include "viewer/calc/menustate.h"

#include <cmath>

#include "viewer/core/elements.h"

namespace orvane {

std::vector<ItemState> result_item_states(const Model& m, bool connectivity) {
  // A default block stands in for a molecule without properties, so the tests below need no null
  // check.
  static const PropBlock none;
  const PropBlock& p = m.props ? *m.props : none;
  const bool orbitals = p.n_orbitals > 0;
  // For the dipole and the long axis, 10000.0 marks a value that is not there.
  return {
      {"/Window/NMR", "NMR", p.n_nmr != 0},
      {"/Window/Orbitals", "Orbitals", orbitals},
      {"/Display/Orbital", "", orbitals},
      {"/Window/Vib. Frequencies", "Vibrational Frequencies", p.n_modes != 0},
      {"/Window/Dynamics Trajectory", "Dynamics Trajectory", p.traj_frames > 0},
      {"/Window/Optimization Hist.", "Optimization History", p.opt_steps != 0},
      {"/Window/Potential Scan", "Potential Scan", p.scan_steps != 0},
      {"/Window/Reaction Path", "Reaction Path", p.path_steps != 0},
      {"/Display/NICS", "Nuclear Independent Chemical Shift", p.n_nics != 0},
      {"/Display/Dipole Moment", "Dipole Moment", p.dipole[3] != 10000.0},
      {"/Display/Molecular Long Axis", "Molecular Long Axis", p.long_axis[0] != 10000.0},
      {"/Display/Bonding/File data", "", connectivity},
  };
}

std::string job_output_name(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  const auto slash = file_name.rfind('/');
  // A dot in a directory name does not count: "run.1/water" becomes "run.1/water.out", "a/b.mol"
  // becomes "a/b.out".
  const bool cut = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (cut ? file_name.substr(0, dot) : file_name) + ".out";
}

std::vector<double> axis_ticks(double lo, double hi) {
  std::vector<double> t;
  // trunc rounds towards zero, so -2.5 to 1.2 gives ticks at -2, -1, 0 and 1, while a lo of 2.5
  // starts below it at 2.
  for (double i = std::trunc(lo); i <= hi; i += 1.0) t.push_back(kBohrPerAngstrom * i);
  return t;
}

}  // namespace orvane
