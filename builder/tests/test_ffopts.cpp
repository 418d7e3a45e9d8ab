// The option windows' texts and what the typed texts set.
#include <gtest/gtest.h>

#include "builder/core/ffopts.h"

namespace orvane {
namespace {

// A fresh BuildDisp per row means the columns a tag does not own also check the defaults: 500
// steps, print 0, interval 40, 1e-6 and 3e-4. A tag that wrote into a neighbour's field would fail
// here.
TEST(OptimizerOptions, TypedTexts) {
  struct Case {
    // The tag picks the field: 0 steps, 1 print, 2 energy tolerance, 3 gradient tolerance, 5
    // animation interval.
    int tag;
    const char* text;
    int steps, print, anim;
    float etol, gtol;
  } cases[] = {
      {0, "250", 250, 0, 40, 1.0e-6f, 3.0e-4f},
      {0, "abc", 0, 0, 40, 1.0e-6f, 3.0e-4f},  // the next quick run fails at once
      {1, "3", 500, 3, 40, 1.0e-6f, 3.0e-4f},
      {2, "1e-8", 500, 0, 40, 1.0e-8f, 3.0e-4f},
      {3, "0.001", 500, 0, 40, 1.0e-6f, 1.0e-3f},
      {3, "x", 500, 0, 40, 1.0e-6f, 0.0f},
      {5, "0", 500, 0, 0, 1.0e-6f, 3.0e-4f},
      {4, "99", 500, 0, 40, 1.0e-6f, 3.0e-4f},  // no entry has this tag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.text);
    BuildDisp d;
    set_optimize_option(d, c.tag, c.text);
    EXPECT_EQ(d.ff_nsteps, c.steps);
    EXPECT_EQ(d.ff_print, c.print);
    EXPECT_EQ(d.ff_anim_update, c.anim);
    // Exact comparison holds because the expected values are floats too, rounded once from the
    // same decimal text.
    EXPECT_EQ(d.ff_etol, c.etol);
    EXPECT_EQ(d.ff_gtol, c.gtol);
  }
}

TEST(OptimizerOptions, ShownTexts) {
  BuildDisp d;
  EXPECT_EQ(vdw_cutoff_text(d), "10.0000");
  EXPECT_EQ(optimize_option_text(d, 0), "500");
  EXPECT_EQ(optimize_option_text(d, 1), "0");
  EXPECT_EQ(optimize_option_text(d, 2), "0.000001");
  EXPECT_EQ(optimize_option_text(d, 3), "0.000300");
  EXPECT_EQ(optimize_option_text(d, 5), "40");
  EXPECT_EQ(torsion_option_text(d.torsion_step), "15.00");
  set_vdw_cutoff(d, "7.5");
  EXPECT_EQ(d.ff_vdwc, 7.5f);
  // Text without a number sets 0; it does not keep the 7.5 typed before.
  set_vdw_cutoff(d, "none");
  EXPECT_EQ(d.ff_vdwc, 0.0f);
}

TEST(OptimizerOptions, TorsionClamps) {
  struct Case {
    const char* step;
    const char* cutoff;
    // The step is held in 0.5 to 180 and the cutoff in 0 to 100. double(22.3f) is expected because
    // the typed step passes through a float.
    double want_step, want_cutoff;
  } cases[] = {
      {"0.1", "-3", 0.5, 0.0},      {"400", "250", 180.0, 100.0},
      {"abc", "text", 0.5, 0.0},    {"22.3", "12.5", double(22.3f), 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    BuildDisp d;
    set_torsion_options(d, c.step, c.cutoff, false);
    EXPECT_EQ(d.torsion_step, c.want_step);
    EXPECT_EQ(d.torsion_cutoff, c.want_cutoff);
    EXPECT_EQ(d.torsion_scan_redraw, 0);
  }
}

}  // namespace
}  // namespace orvane
