// A grid computation on its own thread: the same values as calcmos, a stop
// that keeps what is good, and a molecule freed while the computation runs
// (the job reads only what it holds).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "viewer/surf/gridvalues.h"
#include "viewer/surf/gridworker.h"
#include "viewer/surf/tests/surfcase.h"

namespace orvane {
namespace {

using test::read_fixture;

struct NoProgress : GridProgress {
  int update(const char*) override { return 0; }
};

// A job for selection sel of m at n points per axis.
std::unique_ptr<GridJob> plan(Model& m, int sel, int n) {
  DispBlock& d = *m.props->disp;
  d.orb_grid_sel = sel;
  d.mo_grid_points = n;
  set_grid_geometry(m);
  std::ostringstream out, err;
  return GridJob::plan(m, out, err);
}

TEST(GridWorker, GivesTheValuesOfCalcmos) {
  for (const int sel : {4, kSelDensity}) {
    SCOPED_TRACE(sel);
    auto a = read_fixture("water_631g.xlr"), b = read_fixture("water_631g.xlr");
    auto job = plan(*a, sel, 30);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->total_steps(), 60);
    EXPECT_EQ(job->first_step(), 0);
    GridWorker w(std::move(job));
    job = w.finish();
    EXPECT_TRUE(w.done());
    EXPECT_EQ(w.steps(), 60);
    ASSERT_EQ(job->apply(*a), 27000);
    b->props->disp->orb_grid_sel = sel;
    NoProgress p;
    std::ostringstream out, err;
    ASSERT_EQ(calcmos(*b, p, out, err), 27000);
    const ValueGrid &ga = *a->props->disp->mo_grid, &gb = *b->props->disp->mo_grid;
    for (int q = 0; q < 27000; ++q) ASSERT_EQ(ga.values[std::size_t(q)], gb.values[std::size_t(q)]) << q;
    EXPECT_EQ(a->props->disp->orb_sel, sel);
    // up to date now: nothing to plan
    EXPECT_FALSE(plan(*a, sel, 30));
  }
}

TEST(GridWorker, StoppedKeepsACompleteTable) {
  auto m = read_fixture("water_631g.xlr");
  DispBlock& d = *m->props->disp;
  // stopped in the basis stage: nothing kept, the next request evaluates again
  {
    GridWorker w(plan(*m, 4, 100));
    w.stop();
    EXPECT_EQ(w.finish()->apply(*m), 0);
  }
  EXPECT_EQ(d.orb_sel, -1);
  auto job = plan(*m, 4, 100);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->first_step(), 0);
  {
    GridWorker w(std::move(job));
    ASSERT_EQ(w.finish()->apply(*m), 1000000);
  }
  // stopped in the value stage: the table goes back to the grid
  job = plan(*m, 3, 100);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->first_step(), 100);
  EXPECT_FALSE(d.mo_grid->basis_values.valid());  // with the job meanwhile
  {
    GridWorker w(std::move(job));
    w.stop();
    EXPECT_EQ(w.finish()->apply(*m), -1);
  }
  EXPECT_EQ(d.orb_sel, -1);
  EXPECT_TRUE(d.mo_grid->basis_values.valid());
  job = plan(*m, 3, 100);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->first_step(), 100);
}

TEST(GridWorker, TheMoleculeMayGoWhileItRuns) {
  for (const bool reuse : {false, true}) {
    SCOPED_TRACE(reuse);
    auto m = read_fixture("water_631g.xlr");
    if (reuse) {
      NoProgress p;
      std::ostringstream out, err;
      m->props->disp->orb_grid_sel = 4;
      m->props->disp->mo_grid_points = 50;
      set_grid_geometry(*m);
      ASSERT_EQ(calcmos(*m, p, out, err), 125000);
    }
    auto job = plan(*m, kSelDensity, 50);
    ASSERT_TRUE(job);
    GridWorker w(std::move(job));
    m.reset();
    // the run goes on to its end on what the job holds
    EXPECT_TRUE(w.finish());
    EXPECT_TRUE(w.done());
  }
}

}  // namespace
}  // namespace orvane
