// The "dyna" loop on HF/STO-3G forces of water (the SCF and FORCE cards in
// the loop), 100 steps from 298.15 K with one seed:
//   EnergyConserved  T + V stays within 5e-5 Eh peak to peak at step 10,
//                    and halving the step lowers the spread about fourfold
//                    (the Verlet error goes with dt^2). Measured: 3.3e-5 at
//                    step 10, 7.9e-6 at step 5 (a numpy copy of the
//                    integrator on psi4 gradients gave 1.4e-5 to 2.3e-5 at
//                    step 10 over five seeds); the kinetic energy is near
//                    3e-3 Eh.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/jobdeck.h"

namespace {

class DynaQM : public drvtest::DriverRun {};

TEST_F(DynaQM, EnergyConservedAndTheSpreadFollowsTheStepSquared) {
  jobdeck::OneBlasThread one;
  const std::vector<jobdeck::Atom> water = {
      {"O", 0.0, 0.0, -0.1294}, {"H", 0.0, 1.4305, 1.0274}, {"H", 0.0, -1.4305, 1.0274}};
  auto spread = [&](const std::string& step) {
    jobdeck::fresh_job(dir);
    const std::string body = "dyna step=" + step + " temp=298.15 maxc=100 seed=1\nscf thre=8\nforc\njump\n";
    const auto t = run(jobdeck::deck(water, body));
    EXPECT_EQ(t.status, 0) << out();
    const std::vector<double> tv = jobdeck::numbers_after(out(), "T,V,Etot=");
    EXPECT_EQ(tv.size(), 3u * 99);
    double lo = 1e9, hi = -1e9, tmax = 0.0;
    for (std::size_t k = 0; k + 2 < tv.size(); k += 3) {
      lo = std::min(lo, tv[k + 2]);
      hi = std::max(hi, tv[k + 2]);
      tmax = std::max(tmax, tv[k]);
    }
    EXPECT_GT(tmax, 1e-3);  // the molecule moves
    return hi - lo;
  };
  const double s10 = spread("10"), s5 = spread("5");
  EXPECT_LT(s10, 5e-5);
  EXPECT_GT(s10 / s5, 3.0);
  EXPECT_LT(s10 / s5, 5.5);
}

}  // namespace
