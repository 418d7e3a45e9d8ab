// Layered QM/MM: the QMMM card, its driver and the layer step that
// combines E = E_MM(full) - E_MM(model) + E_QM(model) and its gradient
// over the cycle of cards FFLD, QMMM, FFLD, QMMM, <QM cards>, QMMM.
//
// Conventions:
// - N atoms of the full system (named integer "nqmmm", set at the run's
//   first QMMM card); the QM region is atoms 1..nQM (the first molecule of
//   .coord), the MM region nQM+1..N; the model system is the QM region and
//   one hydrogen link atom per QM-MM bond, atoms nQM+1..nModel (named
//   integer "nlink" = nModel - nQM).
// - Bohr and hartree. .grad holds forces; the running sums hold gradients.
// - State (first record of <jobname>.qmmm, unit 40): 0 the next card
//   collects the force field of the full system, 1 that of the model
//   system, 2 the quantum-chemical result of the model system. The layer
//   file belongs to the run: the first QMMM card of a run starts at 0.
// - Each card checks that the calculation before it is the one its state
//   expects ($wavefunc "Force Field" and $natoms N at 0, nModel at 1,
//   another wave function with nModel at 2) before it changes a file. The
//   card at state 1 removes .grad after it has taken the model system's
//   force-field gradient, so the card at state 2 refuses a QM step that
//   wrote no gradient (no forc card) instead of adding that one again.
// - Fatal "QM/MM module": 1 too many QM-MM bonds, 2 a card out of the
//   cycle's order, 3 a model system larger than N, 4 an element beyond
//   the link-length table (Z above 92), 5 a layer file of another system.
#pragma once
#include <span>
#include <string>

namespace xal {

// Reads the QMMM card (words qmmm, prin; print level 2 by default); the
// print level goes to $print with the results of qmmmdrv.
void rdqmmm(int inp, int& npass);
// One layer step in the free pool; result: the new state.
void qmmmdrv(int nfree, double* work, int& result);

// The arrays of the layer step (pool views; symbols beside them).
struct QmmmArrays {
  std::span<double> xyz;          // 3N current coordinates
  std::span<int> bounds;          // molecule bounds b(0..nmol)
  std::span<int> iz;              // N atomic numbers of the full system
  std::span<double> charges;      // N
  std::span<double> masses;       // N
  std::span<double> symops;       // 9T
  std::span<int> images;          // N T
  std::span<int> unique;          // N
  std::span<double> saved_xyz;    // 3N full system
  std::span<double> saved_charges;
  std::span<double> saved_masses;
  std::span<double> grad;         // 3N gradient just read (sign reversed)
  std::span<double> comb;         // 3N combined gradient (sign reversed)
  std::span<double> hess;         // 9N^2, written as zeros
  std::span<int> pairs;           // 2N: link k holds (QM atom, MM atom)
  std::span<double> factors;      // N link factors
  std::span<std::string> symbols;        // N current labels (8 characters)
  std::span<std::string> saved_symbols;  // N
};

// The layer step: reads .sym, .control, .coord, .grad and the layer file,
// combines, writes the layer file, .grad (state 0), $natoms, $energy
// (state 0), .coord and the named value "na" with the masses. n: current
// atoms in, the next system's out; nmol likewise.
void qmmmstep(int& n, int& N, int& nmol, int T, const QmmmArrays& a, int& state);
// The QM-MM bonds of the full system: pairs (i QM, j MM, 1-based) whose
// link length sqrt(L_i L_j) over their distance is above `ratio`, the
// factors sqrt(L_H L_i) / sqrt(L_i L_j), nQM = bounds[1], nModel; sets
// "nlink".
void qmmmlink(int N, std::span<const int> bounds, std::span<const int> iz,
              std::span<const double> xyz, double ratio, std::span<int> pairs,
              std::span<double> factors, int& nQM, int& nModel);
// The combination of one card (state in and out); see qmmm.cpp.
void qmmmcomb(int N, int nQM, int nModel, std::span<std::string> symbols,
              std::span<double> charges, std::span<double> masses, std::span<double> xyz,
              double E, double& Etotal, int iprint, std::span<double> saved_xyz,
              std::span<const double> g, std::span<double> G, std::span<const int> pairs,
              std::span<const double> factors, int& state);

// The link length of element z (bohr, single-precision values widened);
// -1 beyond the table (z above 92 or below 0).
double qmmm_link_length(int z);
// The state of the layer file <jobname>.qmmm, -1 when there is none.
int qmmm_layer_state();

}  // namespace xal
