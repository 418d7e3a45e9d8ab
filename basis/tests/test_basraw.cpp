// The raw basis dump: lines, labels and back-factors of the types it
// knows; types without labels are refused.
#include <sstream>

#include "basis/basis.h"
#include "basis/tests/bastest.h"

namespace {

using namespace xal;

class Raw : public bastest::BasisJob {
 protected:
  // One shell on atom 1 at (0, 0, 1.5); rows: exponent and coefficients.
  std::vector<std::string> dump(int type, int ngc, const std::vector<std::vector<double>>& rows) {
    // Only the words that matter for one shell are set: it starts at primitive 0 and ends at
    // rows.size(). The function range in words 10 and 11 stays 0.
    std::vector<int> inx(12, 0);
    inx[1] = 1;
    // Shell types count from 1, so type 1 takes entry 0 of kShellFuncs.
    inx[2] = kShellFuncs[std::size_t(type - 1)];
    inx[3] = ngc;
    inx[4] = int(rows.size());
    inx[11] = type;
    std::vector<double> bas(13 * rows.size(), 0.0);
    for (std::size_t p = 0; p < rows.size(); ++p) {
      // A row fills the exponent and coefficients from column 1 on and must hold at most 10
      // numbers, because x, y and z follow in columns 11 to 13.
      std::copy(rows[p].begin(), rows[p].end(), bas.begin() + std::ptrdiff_t(13 * p));
      bas[13 * p + 12] = 1.5;
    }
    wrbasraw(1, inx.data(), 0, bas.data());
    std::vector<std::string> lines;
    // Several dumps in one test each expect an exact line count, so every dump must start job.raw
    // afresh and not append to it.
    std::istringstream in(read_file("job.raw"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

constexpr const char* kHead =
    "Type   Exponent     Coefficient      Atom         x             y            z";
constexpr const char* kXyz = "    0.00000000    0.00000000    1.50000000";

TEST_F(Raw, OneHydrogenS) {
  const auto l = dump(1, 0, {{0.5, 1.0}});
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], kHead);
  EXPECT_EQ(l[1], std::string("S          0.50000000    1.00000000    1 ") + kXyz);
}

TEST_F(Raw, LabelsAndFactors) {
  // nlines includes the heading, and at is an index into the lines with the heading at 0.
  struct Case {
    const char* why;
    int type, ngc;
    std::vector<std::vector<double>> rows;
    std::size_t nlines;
    std::size_t at;
    std::string want;
  };
  const Case cases[] = {
      {"l, 3 primitives: 12 lines; Px takes the p coefficient over 2 sqrt(a)", 3, 0,
       {{4.0, 1.0, 2.0}, {1.0, 1.0, 3.0}, {0.25, 1.0, 0.5}}, 13, 4,
       "Px         4.00000000    0.50000000    1 "},
      {"l: a later primitive has no label", 3, 0,
       {{4.0, 1.0, 2.0}, {1.0, 1.0, 3.0}, {0.25, 1.0, 0.5}}, 13, 5,
       "           1.00000000    1.50000000    1 "},
      {"d6: Dxx over a times 0.433012702", 5, 0, {{2.0, 4.0}}, 7, 1,
       "Dxx        2.00000000    0.86602540    1 "},
      {"d6: Dxy divided back by 4a", 5, 0, {{2.0, 4.0}}, 7, 4,
       "Dxy        2.00000000    0.50000000    1 "},
      {"d: 0.25/a", 4, 0, {{0.5, 1.0}}, 6, 1, "Dz2-r2     0.50000000    0.50000000    1 "},
      {"f: 0.7905694150420948/a^(3/2)", 6, 0, {{4.0, 8.0}}, 8, 7,
       "Fxyz       4.00000000    0.79056942    1 "},
      {"f10: 0.6123724356957945/a^(3/2)", 7, 0, {{4.0, 8.0}}, 11, 10,
       "Fzzz       4.00000000    0.61237244    1 "},
      {"g15 as stored", 8, 0, {{3.0, 0.7}}, 16, 15, "Gzzzz      3.00000000    0.70000000    1 "},
      {"two contractions: the components twice, the second with word 3", 2, 1,
       {{4.0, 1.0, 8.0}}, 7, 4, "Px         4.00000000    2.00000000    1 "},
  };
  for (const Case& c : cases) {
    const auto l = dump(c.type, c.ngc, c.rows);
    ASSERT_EQ(l.size(), c.nlines) << c.why;
    EXPECT_EQ(l[c.at], c.want + kXyz) << c.why;
  }
}

TEST_F(Raw, TypesWithoutLabelsAreRefused) {
  // The second parameter in the message is the shell type. The dump helper looks up the function
  // count first, so kShellFuncs needs entries for these types too.
  EXPECT_EQ(fatal_of([&] { dump(9, 0, {{1.0, 1.0}}); }),
            "wrbasraw|no raw dump for shells of type h21 parameters:1 9");
  EXPECT_EQ(fatal_of([&] { dump(11, 0, {{1.0, 1.0}}); }),
            "wrbasraw|no raw dump for shells of type g parameters:1 11");
}

}  // namespace
