// The pseudopotential matrix against psi4 1.3.2 (MintsHelper.ao_ecp, Cartesian
// functions): def2 bases of I, Ag and Xe, molecules on the z axis and in
// general position, two centres. Compared on normalised functions.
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
        xaltest::ref_basis_matrix({xaltest::RefOp::overlap}, t.ncs, t.inx.data(), t.basdat.data());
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
    EXPECT_LT(worst, 1e-10) << c.name << " worst at (" << wi + 1 << ", " << wj + 1 << ")";
    std::printf("%s: worst difference %.2e\n", c.name.c_str(), worst);
  }
}

}  // namespace
