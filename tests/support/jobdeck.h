// Whole-program runs of the module tests: decks, the numbers of an
// output, the files a loop body reads and writes, one BLAS thread.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/coordfile.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/resultsec.h"
#include "tests/support/blas_threads.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"

namespace jobdeck {

// One BLAS thread while it lives (blas_threads.h).
using xaltest::OneBlasThread;

using Atom = xaltest::FixtureAtom;

// "titl", the geometry card in bohr with the atoms, the basis card (the
// geometry input needs a card such as "basi" behind its atoms), `body`,
// "stop".
inline std::string deck(const std::vector<Atom>& atoms, const std::string& body,
                        const std::string& geom = "geom=xal bohr",
                        const std::string& basis = "sto-3g",
                        const std::string& title = "module test") {
  std::ostringstream d;
  d << "titl " << title << "\n" << geom << "\n" << xaltest::atom_lines(atoms);
  d << "basis=" << basis << "\n" << body << "stop\n";
  return d.str();
}

// Lines of `text` beginning with `label`, each split after the label.
inline std::vector<std::vector<std::string>> fields_after(const std::string& text,
                                                          const std::string& label) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) {
    if (l.compare(0, label.size(), label) != 0) continue;
    std::istringstream ls(l.substr(label.size()));
    std::vector<std::string> row;
    for (std::string w; ls >> w;) row.push_back(w);
    rows.push_back(row);
  }
  return rows;
}

// All numbers after `label` on every such line, in order.
inline std::vector<double> numbers_after(const std::string& text, const std::string& label) {
  std::vector<double> v;
  for (const auto& row : fields_after(text, label))
    for (const std::string& w : row) v.push_back(std::stod(w));
  return v;
}

inline std::vector<std::string> words_after(const std::string& text, const std::string& label) {
  std::vector<std::string> v;
  for (const auto& row : fields_after(text, label))
    for (const std::string& w : row) v.push_back(w);
  return v;
}

// A fresh program (load-time state, the real module entries) in an
// emptied job folder (its scratch folder kept), for the next job of a test.
inline void fresh_job(const std::filesystem::path& dir) {
  xaltest::reset_program_state();
  xal::reset_module_table();
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "scr") std::filesystem::remove_all(e.path());
}

// Reads the N atoms of job.coord (unit 47; the file layer uses 40 and 41).
inline std::vector<double> read_coord(int N) {
  std::vector<double> x(3 * std::size_t(N));
  std::vector<std::string> lab(std::size_t(N), std::string(8, ' '));
  int b0[1] = {0};
  EXPECT_EQ(xal::io::open(47, "job.coord", {xal::io::Status::Old}), 0);
  xal::RdCoord(47, N, lab, x.data(), -1, b0);
  xal::io::close(47);
  return x;
}

// What the SCF and FORCE cards leave: $energy, $dipole, .grad (forces).
inline void write_results(int N, double E, const std::vector<double>& g, const double mu[3],
                          bool write_grad = true) {
  EXPECT_EQ(xal::io::open(47, "job.control", {xal::io::Status::Old}), 0);
  xal::wrcntrl(47, 7, "$energy", 2, 0, E, "");
  xal::WrDIPOLE(47, mu);
  xal::io::close(47);
  if (!write_grad) return;
  std::vector<double> f(g);
  for (double& v : f) v = -v;
  xal::WrGRAD(N, f.data());
}

}  // namespace jobdeck
