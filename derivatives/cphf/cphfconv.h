// Integral-threshold stages of the CPHF iterations and the convergence
// test and report of the nuclear-displacement solvers.
//
// Stage 1 builds with the loose threshold, stage 2 with 10 times the final
// one, stage 3 with the final one. Atoms of a batch count from 1 in the
// printed lists; arrays here are 0-based by atom position.
#pragma once
#include <vector>

namespace xal {

// Per-atom changes of one batch: previous and current largest density and
// Hessian changes per component (previous ones start at 100000).
struct CphfConvTrack {
  std::vector<double> prevD[3], prevH[3], curD[3], curH[3];
  void reset(int nat);
};

// The first stage and threshold of a solve: stage 3 at the final threshold
// when the two are equal, else stage 1 at the loose one.
void cphfstage0(double thrfinal, double thrloose, int& stage, double& thrcur);
// The header of a batch's iteration lines with the starting threshold
// ("Loose" in stage 1, "Final" in stage 3) on unit `iout`.
void cphfhead(int stage, double thrcur);

// Moves on to the next stage when the residual, the oscillation flag or
// the count of iterations at the current threshold says so, printing the
// new threshold.
void cphfthrs(int& stage, int& count, double resid, bool osc, double& thrcur, double& thrlast,
              double thrfinal, double thres);

// The convergence test of a batch of nat atoms: dens (3n per atom) the
// density changes, hblk (3nat x 3nat) the mass-weighted Hessian changes.
// Marks converged atoms in iflag (only in stage 3), returns the largest
// residual, whether it is at most thres, and the oscillation flag, and
// prints the two iteration lines and the converged-atom message.
void cphfconv(const double* dens, const double* hblk, double thres, int n, int iter, double cpu,
              double wall, int& allconv, int stage, int* iflag, double& resid, int nat,
              CphfConvTrack& track, bool& osc);
// The converged-atom count of the previous call back to 0 (program start).
void cphfconv_reset();

}  // namespace xal
