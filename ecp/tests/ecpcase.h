// Test support of the pseudopotential tests: a molecule, its shells and
// potentials as tables in the program's layout, with the potentials in the
// work pool and the store as the basis module leaves them.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace ecptest {

struct Term {
  int n;
  double zeta, d;
};
struct Centre {
  int atom = 1, L = 0, ncore = 0;
  std::vector<std::vector<Term>> blocks;  // local, then l = 0 .. L-1
};
struct Shell {
  int atom = 1, type = 1;         // program shell type code
  std::vector<double> exps;
  std::vector<std::vector<double>> coefs;  // [contraction][primitive], program coefficients
  std::vector<double> pcoefs;     // L shells: the p coefficients
};
struct Case {
  std::string name;
  std::vector<std::array<double, 3>> xyz;
  std::vector<Shell> shells;
  std::vector<Centre> centres;
  int nbf = 0;
  std::vector<double> sdiag, matrix;  // reference: overlap diagonal, lower triangle by rows
};

// The cases of ecp/tests/data/<file>.
std::vector<Case> read_cases(const std::string& file);

// Tables of a case: inx (12 integers a shell), basdat (13 reals a
// primitive), xnuc (5 reals an atom); functions per contraction from the
// type (spherical d 5, ...), ncf returned.
struct Tables {
  std::vector<int> inx;
  std::vector<double> basdat, xnuc;
  int ncs = 0, ncf = 0;
};
Tables tables(const Case& c);

// Puts the potentials of c into the pool and the store ("npsp", "nradp",
// "maxlpsp" 6, "iiecpdat", "inrrad", "iarad", "icrad"), with the
// program's record layout. The pool must be allocated.
void install_potentials(const std::vector<Centre>& centres);

// pspints over the case: the packed matrix.
std::vector<double> psp_matrix(const Tables& t, int npsp, double thr = 1e-12);

}  // namespace ecptest
