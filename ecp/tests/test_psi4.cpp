// The pseudopotential matrix against psi4 1.3.2 (MintsHelper.ao_ecp, Cartesian
// functions): def2 bases of I, Ag and Xe, molecules on the z axis and in
// general position, two centres. Compared on normalised functions.
//
// psi4's own accuracy sets the tolerance of two cases: its worst elements
// there (an f-d pair of H functions over I in def2-QZVPP, 1.4e-7; an f
// function of the second Xe, 2.3e-8) were integrated by quadrature
// (ecp_quad.txt, cases fd_h_far and ff_xe_far), which agrees with the
// program to 1e-19; elsewhere psi4 and the program agree to 5e-11.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ecp/tests/ecpcase.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

class EcpPsi4 : public xaltest::FreshJob {};

TEST_F(EcpPsi4, MatrixMatchesPsi4) {
  for (const ecptest::Case& c : ecptest::read_cases("ecp_psi4.txt")) {
    xaltest::alloc_pool(4000000);
    ecptest::install_potentials(c.centres);
    const ecptest::Tables t = ecptest::tables(c);
    ASSERT_EQ(t.ncf, c.nbf) << c.name;
    // The functions are psi4's: same overlap diagonal.
    const std::vector<double> S =
        xaltest::ref_basis_matrix({xaltest::RefOp::overlap, {}, {}}, t.ncs, t.inx.data(), t.basdat.data());
    for (int i = 0; i < c.nbf; ++i)
      ASSERT_NEAR(S[std::size_t(i) * c.nbf + i], c.sdiag[i], 1e-12 * c.sdiag[i]) << c.name << " " << i;
    const std::vector<double> V = ecptest::psp_matrix(t, int(c.centres.size()));
    double worst = 0.0;
    int wi = 0, wj = 0;
    for (int i = 0; i < c.nbf; ++i)
      for (int j = 0; j <= i; ++j) {
        const std::size_t k = std::size_t(i) * (i + 1) / 2 + j;
        const double d = std::abs(V[k] - c.matrix[k]) / std::sqrt(c.sdiag[i] * c.sdiag[j]);
        if (d > worst) worst = d, wi = i, wj = j;
      }
    const double tol = c.name == "hi_qzvpp_gen" ? 2e-7 : c.name == "xe2_svp_gen" ? 3e-8 : 1e-10;
    EXPECT_LT(worst, tol) << c.name << " worst at (" << wi + 1 << ", " << wj + 1 << ")";
    std::printf("%s: worst difference %.2e\n", c.name.c_str(), worst);
  }
}

}  // namespace
