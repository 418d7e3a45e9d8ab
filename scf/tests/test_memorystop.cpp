// A step that does not fit the work pool (basis, SCF, DFT, FORCE): status 9,
// the "***ERROR***" report naming the step on the output and standard
// error, and a memory card that is enough: the same deck with that card
// runs to its end.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "scf/tests/scfjob.h"

namespace {

using scfjob::Job;

TEST(MemoryStop, NamesTheStepAndACardThatIsEnough) {
  const struct {
    const char* tag;
    const char* memory;  // the card too small
    const char* geom;    // geometry options
    const char* scf;     // scf options
    const char* after;   // cards after the SCF
    const char* step;
  } cases[] = {
      {"basis", "mem=70000", "", "", "", "basi"},
      {"scf", "mem=200000", "", "", "forc", "scf"},
      {"dft", "mem=500000", "", " dft=b3lyp", "", "scf"},
      {"forc", "mem=400000", "", "", "forc", "forc"},
      {"uhf-forc", "mem=400000", " mult=3", "", "forc", "forc"},
  };
  const scfjob::Ref& water = scfjob::ref_of("water", "6-31g*");
  const std::regex card(R"(A memory card (mem=\d+) \(\d+ million words\) would be enough)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Job job(water, std::string("memory-") + c.tag, c.geom, c.scf, c.memory, "", c.after);
    job.run(9);
    const std::string err = scfjob::slurp(job.dir / "stderr.txt");
    const std::string report = "  ***ERROR*** Step " + std::string(c.step) + " needs a work pool of at least ";
    EXPECT_NE(job.out.find(report), std::string::npos) << job.out;
    EXPECT_NE(err.find(report), std::string::npos) << err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m, card)) << err;
    job.deck(water, c.geom, c.scf, m[1].str(), "", c.after);
    job.run(0);
  }
}

}  // namespace
