// The "hess" card's options and the CPHF settings they give: the named
// values "printh", "thr1", "threg2", "thref1", "thref2", "thres", "maxit",
// "noacc", "reset", "xlvsh", "resta", "savef", "wghtd", "delta", "scree";
// the derivative settings record (FORCOPT: print level, one-electron
// threshold, cache factor) and the integral package's block limits.
#pragma once

namespace xal {

// Banner, card, settings, option echo, sharpening for a nearly dependent
// basis. idft: functional number (0 or less Hartree-Fock); closed: closed
// shell. Returns the "grid" factor (0.0 without the option). Threshold
// exponents below 1 (or beyond 300, which underflow), "iter" and "rese"
// below 1 are refused naming the option.
double RdHessOpt(int idft, bool closed);

// For "xlows" (the smallest overlap eigenvalue; 0.1 without it) at most
// 5e-5: prints the near-dependency note and, when sharpen is set, tightens
// the thresholds by the value's range (the last range also loosens thres
// to 5e-5, not printed); without sharpen only says so.
void HesSharpThr(double& threg2, double& thref1, double& thref2, double& thres, bool sharpen);

}  // namespace xal
