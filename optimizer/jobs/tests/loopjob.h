// Whole-program runs of the loop job types (dyna, path, scan) with the
// "scf " card replaced by a model: a function of the geometry in .coord
// that gives the energy and its gradient, written as the SCF and FORCE
// cards would ($energy of .control, the forces in .grad).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/cards.h"
#include "tests/support/driver_run.h"
#include "tests/support/jobdeck.h"

namespace loopjob {

// The value and energy of each "Current value:" line of a scan's log.
inline std::vector<std::pair<double, double>> scan_points(const std::string& log) {
  std::vector<std::pair<double, double>> v;
  for (const auto& row : jobdeck::fields_after(log, "  Current value:"))
    v.emplace_back(std::stod(row.at(0)), std::stod(row.at(3)));
  return v;
}

// E(x) with its gradient g (3N each, bohr, hartree).
using Model = std::function<double(const std::vector<double>& x, std::vector<double>& g)>;

class LoopJob : public drvtest::DriverRun {
 protected:
  // Runs the deck with each "scf " card evaluating the model at the N atoms
  // of .coord; every evaluation is counted and its geometry and energy kept.
  xal::Termination run_model(const std::string& deck, int N, Model model) {
    auto& m = xal::module_table();
    m.guessinp = [](int, bool) {};
    m.guessmain = [](int, double*, int) {};
    m.scfentry = [this, N, model](int inp) {
      xal::skip_card(inp);
      const std::vector<double> x = jobdeck::read_coord(N);
      std::vector<double> g(x.size(), 0.0);
      const double E = model(x, g);
      const double mu[3] = {0.0, 0.0, 0.0};
      jobdeck::write_results(N, E, g, mu);
      geometries.push_back(x);
      energies.push_back(E);
    };
    geometries.clear();
    energies.clear();
    ::testing::internal::CaptureStderr();
    const auto t = run(deck);
    err = ::testing::internal::GetCapturedStderr();
    return t;
  }
  std::string log() const { return file("job.log"); }

  std::vector<std::vector<double>> geometries;  // of every evaluation
  std::vector<double> energies;
  std::string err;  // standard error of the last run
};

}  // namespace loopjob
