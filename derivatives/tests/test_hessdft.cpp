// The memory plan of the Hessian's DFT step: passes of atoms from the free
// words, their even split, and the stop when one atom does not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derivatives/hessian/hessdft.h"
#include "tests/support/xaltest.h"

namespace {

class HessDftPlan : public xaltest::FreshJob {};

TEST_F(HessDftPlan, PassesFromFreeWords) {
  struct Row {
    bool closed;
    long long freew, last;
    int natoms;
    long long ntri;
    int npass, per;
  };
  // ntri 10: 30 words an atom closed, 60 open; remaining = free - last - 1.
  for (const Row& r : {Row{true, 1000, 100, 7, 10, 1, 7},   // 899 words: all seven
                       Row{true, 100 + 91, 100, 7, 10, 3, 3},  // 90 words: three atoms a pass
                       Row{true, 100 + 31, 100, 7, 10, 7, 1},  // exactly one atom
                       Row{false, 100 + 121, 100, 7, 10, 4, 2},
                       Row{false, 100 + 61 + 59, 100, 3, 10, 3, 1},
                       Row{true, 100 + 211, 100, 7, 10, 1, 7}}) {  // exactly all
    SCOPED_TRACE(std::to_string(r.freew) + (r.closed ? " closed" : " open"));
    int np = -1, per = -1;
    xal::HessDFTMem(r.closed, r.freew, r.last, r.natoms, r.ntri, np, per);
    EXPECT_EQ(np, r.npass);
    EXPECT_EQ(per, r.per);
  }
}

// Seven atoms in three passes: 3, 2 and 2 atoms, contiguous, covering all.
TEST_F(HessDftPlan, EvenSplit) {
  struct Row {
    int natoms, npass;
    std::vector<std::pair<int, int>> passes;
  };
  for (const Row& r : {Row{7, 3, {{1, 3}, {4, 5}, {6, 7}}}, Row{7, 1, {{1, 7}}},
                       Row{4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}}, Row{5, 2, {{1, 3}, {4, 5}}},
                       Row{6, 3, {{1, 2}, {3, 4}, {5, 6}}}}) {
    for (int p = 1; p <= r.npass; ++p)
      EXPECT_EQ(xal::HessDFTPassAtoms(r.natoms, r.npass, p), r.passes[std::size_t(p - 1)])
          << r.natoms << " atoms pass " << p;
  }
}

// Less than one atom's words: the four lines with the byte counts, then
// fatal 3 "not enough memory" under HESSDFT.
TEST_F(HessDftPlan, OneAtomTooManyStops) {
  for (bool closed : {true, false}) {
    int np = 0, per = 0;
    const long long need = closed ? 30 : 60;
    const std::string out =
        stop_output([&] { xal::HessDFTMem(closed, 100 + need, 100, 3, 10, np, per); });
    EXPECT_NE(out.find("Not enough memory in HessDFT!"), std::string::npos) << out;
    EXPECT_NE(out.find("Memory needed for one atom (bytes): " + std::to_string(need * 8)),
              std::string::npos) << out;
    EXPECT_NE(out.find("Free memory (bytes)               : " + std::to_string((need - 1) * 8)),
              std::string::npos) << out;
    EXPECT_NE(out.find("Please, increase memory allocation by at least 8 bytes"), std::string::npos)
        << out;
    EXPECT_NE(out.find("not enough memory"), std::string::npos);
    EXPECT_NE(out.find("HESSDFT"), std::string::npos);
  }
}

}  // namespace
