// Test support of the pseudopotential tests: a molecule, its shells and
// potentials as tables in the program's layout, with the potentials in the
// work pool and the store as the basis module leaves them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tests/support/psppot.h"

namespace ecptest {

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

// The head of a case of the quadrature files (ecp/tests/data/ecp_quad.txt,
// ecp_dquad.txt): the "case" line's two one-primitive Cartesian shells and
// centre, then the potential (on atom 3).
struct QuadPair {
  std::string name;
  int la = 0, lb = 0;
  double alpha = 0, beta = 0;
  std::array<double, 3> A{}, B{}, C{};
  Centre centre;
};
// head: the "case" line after its first word; in: the lines after it.
QuadPair read_quad_pair(std::istream& head, std::istream& in);

// pspints over the case: the packed matrix.
std::vector<double> psp_matrix(const Tables& t, int npsp, double thr = 1e-12);

}  // namespace ecptest
