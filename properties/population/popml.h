// Population analysis: the "pop" card, the module and its analyses
// (Mulliken and Löwdin charges, bond orders, valences, CHELP charges and
// charges from dipole derivatives).
//
// Conventions: atoms and basis functions are numbered from 1 in output and
// files; arrays are plain pointers to element 1. Full matrices by columns
// (element (i, j) of order n at [(i-1) + (j-1) n]). The functions of atom A
// are the nfa(A) consecutive ones after those of atoms 1..A-1.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xal {

// Reads the card and writes "$pop" (lower case, "standard" by default),
// "$pthrsh" (0.01) and "$print" (2) to <job>.control.
void rdpop(int inp);
// The module: sizes from .control and .basis, one pool request of
// popml_request words (fewer free words stop naming "POPML"), the
// analysis, "$print" 1 written back.
void POPML(int nfree, double* work);

// Sizes of one analysis: atoms analysed (natoms less both dummy counts),
// functions, shells, primitives, electrons, scratch words.
struct PopSizes {
  int natoms = 0, nbf = 0, nshell = 0, nprim = 0, nalpha = 0, nbeta = 0;
  // Open shell: beta electrons or a multiplicity other than 1 (a doublet
  // without beta electrons has only alpha density).
  bool open = false;
  long long scratch = 0;  // nbf (nbf + 1), at least 127008
};
PopSizes popsizes();
// The scratch words for nbf functions: nbf (nbf + 1), at least 127008.
long long popscratch(int nbf);
long long popml_request(const PopSizes& z);

// The arrays of the work-pool layout.
struct PopArrays {
  int* iz = nullptr;      // atomic numbers
  double* Z = nullptr;    // nuclear charges
  double* xyz = nullptr;  // 3 natoms
  double* basdat = nullptr;
  int* inx = nullptr;
  int* nfa = nullptr;
  double *S = nullptr, *Sh = nullptr, *D = nullptr, *W = nullptr, *v = nullptr, *BO = nullptr,
         *Db = nullptr;
  double* scratch = nullptr;
  long long scratch_at = 0;  // its pool word
  long long words = 0;       // words of the layout
  std::vector<std::string> symbols;
  std::string method;  // first 8 characters of $pop
  double thresh = 0.0;
  int iprint = 0;
  bool sqrt_ok = false;  // S positive definite: Sh holds S^1/2
};
// Carves the arrays from pool word `at` on (popml_request words; Db and
// its second block only for an open shell).
PopArrays poplayout(const PopSizes& z, long long at);
// The body up to the analysis: files read, D (and Db) in atom order, S,
// S^1/2 (when S is positive definite: smallest eigenvalue above 1e-12
// times the largest).
void popread(const PopSizes& z, PopArrays& a);
// popread, then popanal.
void popmain(const PopSizes& z, PopArrays& a);

// What the card's method word ($pop) and print level select.
struct PopChoice {
  bool mull = false, lowd = false, chelp = false, occ = false;
  // The orbitals serve an analysis (else only the dipole-derivative charges).
  bool orbitals() const { return mull || lowd || chelp || occ; }
};
PopChoice pop_choice(std::string_view method, int iprint);

// The analyses of one card, printed on units iout and icon. Open shell
// (`open`): D is the alpha density, Db the beta one, and D becomes the
// total density, then (Löwdin) S^1/2 D S^1/2; W, v, BO are overwritten.
// Sh is not read when sqrt_ok is false (Löwdin skipped with a line).
void popanal(std::string_view method, int natoms, std::span<const std::string> symbols,
             const double* Z, int nbf, int nalpha, bool open, double thresh, int iprint,
             const int* nfa, double* D, const double* Db, const double* S, const double* Sh,
             double* W, int* scratch, double* v, double* BO, bool sqrt_ok);

// For the product P (D S or S^1/2 D S^1/2): gross(A) = sum of P(mu, mu)
// over the functions of A, BO(A, K) = sum over mu of A, nu of K of
// P(mu, nu) P(nu, mu) for A != K, diagonal 0, and self(A) the same sum
// within A (BO and self of natoms^2 and natoms).
void popbonds(int natoms, int nbf, const int* nfa, const double* P, double* gross, double* BO,
              double* self);
// C := A B for n x n matrices (BLAS).
void popmul(int n, const double* A, const double* B, double* C);

// Charges from the dipole derivatives of <job>.deriv, when it has them.
void dipchrg(int natoms, std::span<const std::string> symbols, int iout, int icon,
             double* dipder, double* polder);

}  // namespace xal
