// Dense reference matrices of the GIAO matrix tests: libint2 integrals over
// bases whose functions have their powers shifted and weighted, folded back
// onto the functions of a basis (spherical shells through the independent
// tables of tests/support/sphref.h).
#pragma once
#include <vector>

#include "derivatives/force/tests/d1test.h"
#include "nmr/tests/nmrref.h"

namespace nmrmat {

using d1test::TBasis;
using nmrref::Shift;

// One term of a side: the functions chi(+s) of the Cartesian components,
// each times c, times the component's power in direction wdir (when wdir
// >= 0) and, when dexp, times -2 alpha of the primitive.
struct SideTerm {
  Shift s{0, 0, 0};
  int wdir = -1;
  bool dexp = false;
  double c = 1.0;
};

// ncf x ncf, element (mu, nu) at [mu ncf + nu] (0-based): the sum over the
// pairs of <bra term of mu| op |ket term of nu>; matrix: every bra term
// with every ket term.
using TermPair = std::pair<SideTerm, SideTerm>;
std::vector<double> matrix_pairs(const xaltest::RefOperator& op, const TBasis& b,
                                 const std::vector<TermPair>& pairs);
std::vector<double> matrix(const xaltest::RefOperator& op, const TBasis& b,
                           const std::vector<SideTerm>& bra, const std::vector<SideTerm>& ket);

// <mu| op |nu> over the basis, as matrix() lays it out.
std::vector<double> plain(const xaltest::RefOperator& op, const TBasis& b);

// The atom (1-based, word 2) of every function.
std::vector<int> function_atoms(const TBasis& b);

// A C1 molecule of four atoms with every shell kind the GIAO code sees up
// to g (raised once they stay within libint2's h): s with two
// contractions, sp, spherical and Cartesian d and f, Cartesian and
// spherical g, p with two contractions; nuclei 5 reals an atom (charges 6,
// 7, 1, 8).
struct Molecule {
  TBasis b;
  std::vector<double> xnuc;
  int na = 0;
};
Molecule four_atoms();

}  // namespace nmrmat
