// The scf card's values that read as numbers but cannot be right.
//  ScfCardRanges  each refused at the card (closed and open shell, the
//                 plane-wave values), naming card, option and value, before
//                 any iteration; the ends of the ranges accepted
#include <gtest/gtest.h>

#include <string>

#include "scf/tests/scfjob.h"

namespace {

using scfjob::Job;

// Each row is run as its own water STO-3G job. The messages are matched as substrings, so the
// fuller rows pin the whole wording while the others need only the option, the value and "is
// outside".
TEST(ScfCardRanges, RefusedAtTheCard) {
  struct Case {
    // Goes into the job's name after "range-" and into the failure trace, so a new row needs a tag
    // of its own.
    const char* tag;
    const char* geom;  // " mult=3": the open-shell driver
    const char* scfopts;
    const char* message;
  };
  // A bare " thre" has to be reported as the value 0. The value -2147483648 is the smallest 32-bit
  // int, where subtracting one or negating overflows. The second number of rang has the range 0 to
  // 8, the first 1 to 8. The bound of pwgd is exclusive, so 0.1 itself is refused.
  const Case cases[] = {
      {"thre0", "", " thre=0",
       "Card scf, option thre: 0 is outside the accepted range 2 to 14 (convergence threshold "
       "10**(-thre))"},
      {"thre-neg", "", " thre=-5", "Card scf, option thre: -5 is outside"},
      {"thre-no-value", "", " thre", "Card scf, option thre: 0 is outside"},
      {"thre-too-tight", "", " thre=15", "Card scf, option thre: 15 is outside"},
      {"sthr-neg", "", " sthr=-3",
       "Card scf, option sthr: -3 is outside the accepted range 1 to 14 (linear-dependence "
       "threshold 10**(-sthr))"},
      {"iter0", "", " iter=0",
       "Card scf, option iter: 0 is outside the accepted range 1 to 10000 (iteration limit)"},
      {"iter-wraps", "", " iter=-2147483648", "Card scf, option iter: -2147483648 is outside"},
      {"uhf-thre", " mult=3", " thre=0", "Card scf, option thre: 0 is outside"},
      {"uhf-sthr", " mult=3", " sthr=-3", "Card scf, option sthr: -3 is outside"},
      {"uhf-iter", " mult=3", " iter=-2147483648", "Card scf, option iter: -2147483648 is outside"},
      {"anne-neg", " mult=3", " anne=-0.1",
       "Card scf, option anne: -0.1 is outside the accepted range 0 to 1 (starting smearing "
       "width, hartree)"},
      {"anne-huge", " mult=3", " anne=1e6", "Card scf, option anne: 1000000 is outside"},
      {"rang", "", " dft=svwn pwav rang=9",
       "Card scf, option rang: 9 is outside the accepted range 1 to 8 (plane-wave extent level)"},
      {"rang-loose", "", " dft=svwn pwav rang=(7,-1)", "Card scf, option rang: -1 is outside the accepted range 0 to 8"},
      {"expc", "", " dft=svwn pwav expc=11",
       "Card scf, option expc: 11 is outside the accepted range 1 to 10 (plane-wave classification level)"},
      {"pwgd", "", " dft=svwn pwav pwgd=0.1", "Card scf, option pwgd: 0.1 is not above 0.1 (plane-wave grid density)"},
  };
  const scfjob::Ref& water = scfjob::ref_of("water", "sto-3g");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Job job(water, std::string("range-") + c.tag, c.geom, c.scfopts);
    // 1 goes with a refused card; an accepted run that stops unconverged takes 2, as in the next
    // test.
    job.run(1);
    EXPECT_NE(job.out.find(c.message), std::string::npos) << job.out;
    EXPECT_NE(scfjob::slurp(job.dir / "stderr.txt").find(c.message), std::string::npos);
    // "SCFiter" heads the iteration table, so its absence shows that the refusal came before the
    // first pass.
    EXPECT_EQ(job.out.find("SCFiter"), std::string::npos);
  }
}

// The closed-shell job takes the lowest thre and sthr with the highest iter, the open-shell job
// the lowest anne and iter. These limits are inclusive, so a comparison that is off by one at any
// of them would refuse the card.
TEST(ScfCardRanges, EndsOfTheRangesAccepted) {
  const scfjob::Ref& water = scfjob::ref_of("water", "sto-3g");
  Job closed(water, "range-ends", "", " thre=2 sthr=1 iter=10000");
  closed.run(0);
  Job open(water, "range-ends-uhf", " mult=3", " anne=0 iter=1");
  open.run(2);  // accepted; one pass does not converge
}

}  // namespace
