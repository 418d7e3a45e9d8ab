// The Z-vector equations of the MP2 gradient,
//   (e_a - e_i) Z_ai + [G(Z)]_ai = -L_ai,
// G(Z) = 4 C_v^T G(D(Z)) C_o, D(Z) = (C_v Z C_o^T + C_o Z^T C_v^T) / 2, solved
// over a subspace of at most 7 trial vectors (6 above 600 functions) on
// the two files .Zai and .Gai (records of nvirt nocc reals), each build
// from the change of Z since the last subspace solution, first at 1000
// times the final integral threshold.
#pragma once

#include <functional>
#include <span>

namespace xal {

// The Fock-type build of the solver: "Gmat" := G("DP") at threshold thr.
using GmatBuild = std::function<void(double thr)>;

// How a solve ended.
struct ZSolve {
  int iterations = 0;  // the last iteration (41 after 40 without convergence)
  bool converged = false;
  double maxdz = 0.0;
};

// The subspace limit: 6 above 600 functions, else 7.
int zsubspace_max(int ncf);

// The iterations of mp2cphf (its relaxation terms follow separately): the
// named matrices "virt" (ncf x nvirt), "occa" (ncf x nocc), "Yai" (L) and
// "Zai" (nvirt x nocc) exist; eocc holds e_i of the nocc occupied orbitals,
// evir e_a of the virtuals; zunit, gunit are open on .Zai and .Gai.
// Leaves "Zai" solved and "Gmat", "DP", "GZ", "dptm", "DelZ", "Gzold",
// "ttxx" defined (in that order). A singular subspace matrix stops (fatal
// 2, "DGESV", "singular matrix"); 40 iterations without convergence warn
// and go on with the last vector.
ZSolve mp2zsolve(int ncf, int nvirt, std::span<const double> eocc, std::span<const double> evir, int nocc,
                 double thresh, int iprint, int zunit, int gunit, const GmatBuild& gbuild);

// The orbital-relaxation terms after the iterations, with sym(M) = M + M^T:
// "DDT" += sym(C_v Z C_o^T)/2 + sym(C_a Zic C_c^T)/2 (the core term when
// ncore > 0, "Zic" nact x ncore, C_a = "occu", C_c = "coro"), "W" -=
// den0 G(D_relax) den0 / 2 + sym(C_v Z e_i C_o^T)/2 + sym(C_a Zic' C_c^T)/2
// (Zic' = `zicweps` of Zic), G built once at thresh; then the solver's
// named matrices are removed.
void mp2zrelax(int ncf, int nvirt, int nocc, int nact, int ncore, std::span<const double> eocc, double thresh,
               const GmatBuild& gbuild);

// The whole solve: mp2zsolve, then mp2zrelax, each build G(D) = J(D) -
// K(D)/2 integral-direct (mp2gmat). eocc: e_i of the nocc occupied
// orbitals, core first.
ZSolve mp2cphf(int ncf, int nact, int nvirt, std::span<const double> eocc, std::span<const double> evir,
               int nocc, double thresh, int iprint, int ncore, int zunit, int gunit);

// Helpers (column-major, 1-based record numbers).
void bexpand(double* bnew, const double* bold, int n);
void zdiagmul(const double* z, double* r, int nvirt, int nocc, const double* ea, const double* ei);
void zupdate(double* z, const double* l, const double* g, const double* ea, const double* ei, int nvirt,
             int nocc, bool with_l);
void bmatupd(const double* c, const double* src, double* dst, int n);
void wrzrec(int unit, int rec, const double* v, int len);
void rdzrec(int unit, int rec, double* v, int len);
// M := M + M^T for the n x n matrix M (scratch holds n*n reals).
void symadd(double* m, int n, std::span<double> scratch);

}  // namespace xal
