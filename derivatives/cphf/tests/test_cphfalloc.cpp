// cphfalloc: the super-block count and the label array of the job's task.
#include <gtest/gtest.h>

#include "derivatives/cphf/cphfalloc.h"
#include "framework/pool.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twelopts.h"
#include "tests/support/driver_run.h"
#include "tests/support/xaltest.h"

namespace {

class CphfAlloc : public drvtest::ScfCardRun {};

TEST_F(CphfAlloc, TaskCountAndLabels) {
  at_scf("%mem=8\ngeom=xal\no 0 0 0\nh 0 0.757 0.587\nh 0 -0.757 0.587\nbasis=6-31g*\nscf\nstop\n",
         [&] {
           xal::mmark();
           xal::TwelOpts o;
           o.thresh = 1e-10;
           o.task = 1;
           xal::twelopts(o);
           const int req = xaltest::pool_requests();
           int n = 0, lbl = 0;
           xal::cphfalloc(n, lbl);
           EXPECT_EQ(n, o.nblocks);
           EXPECT_EQ(xaltest::pool_requests(), req + 1);
           // The whole label area is a view of the request.
           const auto v = xal::pool_ints(lbl, std::max(o.maxlabels, 1));
           EXPECT_EQ(v.size(), std::size_t(std::max(o.maxlabels, 1)));
           xal::relmark();
         });
}

}  // namespace
