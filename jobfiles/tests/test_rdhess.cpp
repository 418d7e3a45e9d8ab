// Hessian file reader.
//   RdHESS*    layouts read alike, the first section wins, the stops 42-47
//              (47: values left over on a row's last line),
//              a missing file, symmetry of the result, the round trip with
//              WrHESS
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "jobfiles/derivfiles.h"
#include "tests/support/xaltest.h"

namespace {

class Hess : public xaltest::FreshJob {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // reader opens it. Opening truncates, so each loop pass replaces the previous case.
  void write(const std::string& text) { std::ofstream("h.hess") << text; }
  static std::string fatal_message() {
    std::string m = xal::getchtrim("errm2");
    // The first character of errm2 is dropped before comparing. The empty check matters because
    // substr(1) on an empty string throws std::out_of_range.
    return m.empty() ? m : m.substr(1);
  }
};

// A 3x3 Hessian, lower triangle 1; 2 3; 4 5 6.
const double kFull3[9] = {1, 2, 4, 2, 3, 5, 4, 5, 6};

TEST_F(Hess, RdHESSLayoutsReadAlike) {
  // Between them the layouts vary leading junk, the marker's tail, value separators, a d exponent
  // and where rows break. In the third, the later section with dimension 2 must be ignored, and
  // the label is replaced while the 3 stays in column 16.
  const char* layouts[] = {
      "$hessian\nDimension      3\n1\n2 3\n4 5 6\n$end\n",
      "junk line\n$hessian approximate\nDimension      3\n1.0\n2.0\n3.0\n4.0\n5.0\n6.0\n$end\n",
      "$hessprim\nxxxxxxxxxxx    3\n1d0\n2 3 /\n4 5 6   \n$end\n$hessian\nDimension      2\n",
      "$hessian\nDimension      3\n1\n2,3\n4\n5 6\n$end\n",
  };
  for (const char* text : layouts) {
    write(text);
    // No expected element is -1, so an element left unwritten in either triangle fails. For
    // example, the file's single 4 must land in both H[2] and H[6].
    std::vector<double> H(9, -1.0);
    int istat = 5;
    xal::RdHESS("h.hess", 6, 3, 0, H.data(), istat);
    EXPECT_EQ(istat, 0) << text;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(H[std::size_t(k)], kFull3[k]) << text;
  }
}

TEST_F(Hess, RdHESSRoundTripsWrHESS) {
  const int n = 6;
  std::vector<double> H(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) H[std::size_t(i + n * j)] = 1.0 / (1 + i + j) + (i == j ? 2.0 : 0.0);
  xal::WrHESS("h.hess", 6, 0, n, H.data());
  std::vector<double> G(n * n, 0.0);
  int istat = -1;
  xal::RdHESS("h.hess", 6, n, 2, G.data(), istat);
  EXPECT_EQ(istat, 0);
  // Exact equality on values such as 1/3 means the written text must carry enough digits to
  // restore each double unchanged.
  EXPECT_EQ(G, H);
  EXPECT_NE(output().find(" Hessian read from file h.hess\n"), std::string::npos) << output();
}

TEST_F(Hess, RdHESSStops) {
  const struct {
    const char* text;
    int n;
    int num;
    const char* msg;
  } cases[] = {
      {"$hessian\nDimension      9\n", 12, 42,
       "Hessian dimension on file <h.hess> incompatible with current system"},
      {"nothing here\n", 3, 43, "No $hess marker found on Hessian file h.hess"},
      {"$hessian\nDimension      1\n1\n2\n$end\n", 1, 44,
       "No End-of-File $end found on Hessian file h.hess"},
      {"$hessian\nDimension      1\n1\n", 1, 44, "No End-of-File $end found on Hessian file h.hess"},
      {"$hessian\nDimension      2\n1\n2\n", 2, 45,
       "Unexpected end of Hessian file h.hess in row parameters:2 0"},
      {"$hessian\nDimension      2\n1\n2 x\n$end\n", 2, 46,
       "Unreadable value on Hessian file h.hess line parameters:4 0"},
      {"$hessian\nDimension\n1\n$end\n", 1, 42,
       "Hessian dimension on file <h.hess> incompatible with current system"},
      // Values left over on a row's last line: a doubled line would shift
      // every later row into the wrong place.
      {"$hessian\nDimension      3\n1\n2 3\n2 3\n4 5 6\n$end\n", 3, 47,
       "Line 6 of Hessian file h.hess holds more values than row 3 needs"},
      {"$hessian\nDimension      3\n1\n2\n3 99\n4 5 6\n$end\n", 3, 47,
       "Line 5 of Hessian file h.hess holds more values than row 2 needs"},
      {"$hessian\nDimension      2\n1 ignored\n2 3\n$end\n", 2, 47,
       "Line 3 of Hessian file h.hess holds more values than row 1 needs"},
      {"$hessian\nDimension      2\n1\n2 3 2*0\n$end\n", 2, 47,
       "Line 4 of Hessian file h.hess holds more values than row 2 needs"},
  };
  for (const auto& c : cases) {
    write(c.text);
    std::vector<double> H(std::size_t(c.n * c.n));
    int istat = 0;
    const auto t = xaltest::expect_termination(
        [&] { xal::RdHESS("h.hess", 6, c.n, 0, H.data(), istat); });
    EXPECT_EQ(fatal_message(), c.msg);
    EXPECT_EQ(xal::getchtrim("errm1"), "** Error no. " + std::to_string(c.num) + " in OPTIMIZE module **");
  }
}

TEST_F(Hess, RdHESSMissingFile) {
  double H[1] = {7.0};
  int istat = 0;
  // A missing file is reported through istat rather than by termination, and H keeps its 7.0. The
  // second argument is the length of the name, 9 here and 6 for h.hess.
  xal::RdHESS("none.hess", 9, 1, 0, H, istat);
  EXPECT_EQ(istat, -1);
  EXPECT_EQ(H[0], 7.0);
}

}  // namespace
