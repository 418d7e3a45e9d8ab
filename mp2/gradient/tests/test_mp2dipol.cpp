// The MP2 dipole moment.
//  Mp2Dipole.TwoCentreClosedForm  three s primitives on two centres: the
//      dipole of den0 + DDT against -sum D_ab P_ab S_ab + sum R_A (P the
//      Gaussian product centre, S from the overlap), the au and Debye
//      lines, DDT left as the total density; DDT = 0 gives the dipole of
//      den0 alone
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/onel/inton.h"
#include "jobfiles/matstore.h"
#include "mp2/gradient/mp2dipol.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;
using Vec = std::vector<double>;

class Mp2Dipole : public xaltest::FreshJob {};

// The format must take four doubles: the three components, then their norm, which is worked out
// here. The printed total is thus tied to the same vector as the components.
std::string line(const char* format, const double* d) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, d[0], d[1], d[2], std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  return buf;
}

TEST_F(Mp2Dipole, TwoCentreClosedForm) {
  xaltest::alloc_pool(400000);
  setrval("ithr", 1e-10);  // the one-electron screening of the job
  const std::vector<std::array<double, 3>> centres = {{0.1, -0.2, 0.3}, {0.4, 0.9, -1.3}};
  const double alpha[3] = {0.8, 0.3, 1.1};
  const int at[3] = {1, 1, 2};
  std::vector<xaltest::ShellSpec> shells;
  for (int s = 0; s < 3; ++s) shells.push_back({1, at[s], {alpha[s]}, {{1.0}}});
  const xaltest::BlockBasis b = xaltest::make_block_basis(centres, shells);
  const int ictr = xaltest::store_task_basis(b, 2);
  const int ncf = 3, ncs = 3, ntri = 6;
  // Kind 0 gives the overlap as a packed lower triangle, row by row with j <= i: 6 elements for
  // the 3 functions.
  Vec s(ntri);
  inton(0, 2, s.data(), b.inx.data(), 0, 0, bl(b.ibas), bl(b.inuc), ncs);
  struct Case {
    const char* name;
    double ddt_scale;
  };
  for (const Case& c : {Case{"relaxed", 1.0}, Case{"DDT = 0", 0.0}}) {
    SCOPED_TRACE(c.name);
    Vec d0(ntri), dd(ntri);
    for (int k = 0; k < ntri; ++k) {
      // The two densities differ element by element, so using one in place of the other shows up.
      // At k = 5 they are 0.9 and -0.10, total 0.80.
      d0[std::size_t(k)] = 0.4 + 0.1 * k;
      dd[std::size_t(k)] = c.ddt_scale * (0.05 - 0.03 * k);
    }
    matdef("den0", 's', ncf, ncf);
    matfrom("den0", d0.data(), ntri);
    matdef("DDT", 's', ncf, ncf);
    matfrom("DDT", dd.data(), ntri);
    double want[3] = {0, 0, 0};
    for (int i = 0, e = 0; i < ncf; ++i)
      for (int j = 0; j <= i; ++j, ++e) {
        // An off-diagonal element is stored once but stands for both (i, j) and (j, i), hence the
        // factor 2.
        const double w = (i == j ? 1.0 : 2.0) * (d0[std::size_t(e)] + dd[std::size_t(e)]) * s[std::size_t(e)];
        for (int x = 0; x < 3; ++x) {
          // A product of two s Gaussians is symmetric about P, so its dipole integral is exactly P
          // times its overlap. For i = 2, j = 0 the x component is (1.1 * 0.4 + 0.8 * 0.1) / 1.9 =
          // 0.2737.
          const double p = (alpha[i] * centres[std::size_t(at[i] - 1)][std::size_t(x)] +
                            alpha[j] * centres[std::size_t(at[j] - 1)][std::size_t(x)]) /
                           (alpha[i] + alpha[j]);
          want[x] -= w * p;
        }
      }
    // The nuclei enter with unit charge each and the opposite sign to the electrons.
    for (int x = 0; x < 3; ++x) want[x] += centres[0][std::size_t(x)] + centres[1][std::size_t(x)];
    const std::size_t before = output().size();
    double dip[3];
    mp2dipol(dip, ncf, pool_ints(ictr, 12 * ncs).data(), ncs);
    double debye[3];
    for (int x = 0; x < 3; ++x) {
      // dip comes back in Debye, while want stays in atomic units for the first printed line.
      debye[x] = want[x] / 0.39342658;
      EXPECT_NEAR(dip[x], debye[x], 1e-12);
    }
    const std::string out = output().substr(before);
    const std::string expect = "\n MP2 DIPOLE MOMENTS\n" + line("     dipole/au%10.6f%10.6f%10.6f  total%10.6f", want) +
                               "\n" + line("     dipole/D %10.6f%10.6f%10.6f    total%10.6f", debye) + "\n\n";
    EXPECT_EQ(out, expect);
    const std::span<const double> total = matview("DDT");
    for (int k = 0; k < ntri; ++k) EXPECT_DOUBLE_EQ(total[std::size_t(k)], d0[std::size_t(k)] + dd[std::size_t(k)]);
    // Both names are freed here because the next case defines them again.
    matrem("DDT");
    matrem("den0");
  }
}

}  // namespace
