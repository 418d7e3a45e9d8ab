// The bin sizes of the gradient's two sorts.
//  GradBinSize.Plans    f = 100 exactly runs, npair a multiple of f, a
//      short last pass, f = npair (one record per bin), a pool above 2^31
//      words; the report block of each sort
//  GradBinSize.TooSmall 99 entries stop with error 2 (the A-terms sort) or
//      3 (the reversed sort) and the message
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/units.h"
#include "mp2/gradient/gradsize.h"
#include "tests/support/xaltest.h"

namespace {

using namespace xal;

class GradBinSize : public xaltest::FreshJob {};

TEST_F(GradBinSize, Plans) {
  struct Case {
    const char* name;
    std::int64_t avail;
    int nidx, npair;
    int f;
    std::int64_t nbins;
    int npass;
  };
  const Case cases[] = {
      {"f = 100 exactly, npair a multiple", 1000, 8, 300, 100, 32, 4},
      {"short last pass", 1000, 8, 250, 100, 24, 3},
      {"f = npair", 100000, 8, 300, 300, 8, 1},
      {"pool above 2^31 words", 3000000000LL, 10, 5000, 5000, 10, 1},
      {"pool above 2^31 words, several passes", 3000000000LL, 2000000, 2000, 1200, 4000000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GradBinPlan p = gradbin_plan(c.avail, c.nidx, c.npair, 2, "ATerms");
    EXPECT_EQ(p.f, c.f);
    EXPECT_EQ(p.nbins, c.nbins);
    EXPECT_EQ(p.npass, c.npass);
  }
  const GradBinPlan p = gradbin_plan(1000, 8, 250, 2, "ATerms");
  gradbin_report(6, p, 8, false);
  gradbin_report(6, p, 8, true);
  EXPECT_EQ(output(),
            " Memory requirements for sort in MO basis:\n"
            " length of one bin:             1000 bytes\n"
            " number of bins:                  24\n"
            " memory for bins:               8000 bytes\n"
            " number of index pairs:            8\n"
            " Memory requirements for reversed Binsort:\n"
            " length of one bin:             1000 bytes\n"
            " number of bins:                  24\n"
            " memory for bins:               8000 bytes\n"
            " number of indexpairs:             8\n");
}

TEST_F(GradBinSize, TooSmall) {
  struct Case {
    int errnum;
    const char* sorter;
  };
  for (const Case& c : {Case{2, "ATerms"}, Case{3, "BinSoRev"}}) {
    SCOPED_TRACE(c.sorter);
    const std::string out = stop_output([&] { gradbin_plan(999, 8, 300, c.errnum, c.sorter); });
    EXPECT_NE(out.find("Error no. " + std::to_string(c.errnum) + " in MP2 Gradient"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("<") + c.sorter + "> Sort bin too small"), std::string::npos) << out;
    EXPECT_NE(out.find("99 300"), std::string::npos) << out;
  }
}

}  // namespace
