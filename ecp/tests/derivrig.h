// Test support of the pseudopotential derivative tests: a worker head over
// a case's tables (arrays of their own, sized for shells to i and
// projectors to l = 6 after two differentiations), the quadrature
// derivative cases, and the plain integrals of one primitive pair at a
// geometry (the reference of the finite differences).
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ecp/pspdint.h"
#include "ecp/tests/ecpcase.h"

namespace ecptest {

// A head for the workers over t (the potentials installed), its angular
// table of the bound the drivers use for `raise` (1 first, 2 second
// derivatives).
struct Rig {
  Rig(const Tables& t, int npsp, int raise);
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  Tables tab;
  xal::PspHead h;
  std::vector<double> P[6], Y1, Y2, radwork, F, D;
  std::vector<int> nterm;
  std::unique_ptr<xal::PspWork> w;
};

// The pair arguments of shells (i, j) over centre k with top power e, the
// threshold t and primitive-pair bound E0max into dst (owning the objects
// the arguments point to).
struct PairSetup {
  PairSetup(const Rig& r, int i, int j, int k, int e, double t, double E0max, double* dst);
  xal::PspPairShells s;
  xal::PspCentre c;
  int limA[3], limB[3];
  xal::PspPairArgs a;
};

// <a|U_C|b> over the components of shells i and j (one primitive each),
// a-major, from pspprim and pspaccum at the rig's geometry.
std::vector<double> plain_block(const Rig& r, int i, int j, int k, double t = 1e-15);

// A case of ecp/tests/data/ecp_dquad.txt: two one-primitive Cartesian
// shells and a potential, with the quadrature blocks (a-major, n_a x n_b):
// plain, and by direction t the blocks dA, dB, dC (minus the derivatives),
// xU (<x_t a|U|b>) and Ux (<a|U|x_t b>).
struct DerivQuad : QuadPair {
  int na = 0, nb = 0;
  std::vector<double> plain;
  std::array<std::vector<double>, 3> dA, dB, dC, xU, Ux;
  // The case as a job of three atoms (A, B, C), shells 1 (a) and 2 (b).
  Case as_case() const;
};
std::vector<DerivQuad> read_deriv_quad();

// Program type code of the Cartesian shell of angular momentum l.
int cartesian_type(int l);

}  // namespace ecptest
