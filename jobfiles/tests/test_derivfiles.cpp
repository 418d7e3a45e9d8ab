// Derivative files.
//  Gradient: bytes, round trip, disposal, and the three stops; a loop pass
//    takes only the gradient written in that pass (an earlier job's file,
//    one of an earlier pass, one read and deleted are refused).
//  Hessian: bytes by kind, the lower triangle only, long rows over several
//    lines read back exactly, the unknown kind; the frame after the matrix
//    (read back, passed over by RdHESS, absent from older files) and its
//    stops; the dimension alone.
//  DerivAat: .deriv sections by flag, .aat as written versus as read, and
//    sections shorter than the caller's count.
#include <filesystem>
#include <functional>
#include <sstream>

#include "framework/listread.h"
#include "jobfiles/derivfiles.h"
#include "jobfiles/tests/jftest.h"
#include "jobfiles/written.h"

namespace {

using namespace xal;
using Gradient = jftest::JobDir;

TEST_F(Gradient, BytesAndRoundTrip) {
  const double g[6] = {0.125, -1.5, 0.0, 1e-14, -2.0, 12345.5};
  WrGRAD(2, g);
  EXPECT_EQ(read_file("job.grad"),
            "$gradient\n"
            "              0.12500000000000   -1.50000000000000    0.00000000000000\n"
            "              0.00000000000001   -2.0000000000000012345.50000000000000\n"
            "$end\n");
  double back[6] = {};
  RdGRAD(2, back, "save");
  for (int m = 0; m < 6; ++m) EXPECT_NEAR(back[m], g[m], 5e-15 * std::max(1.0, std::abs(g[m])));
  EXPECT_TRUE(std::filesystem::exists(dir / "job.grad"));
  RdGRAD(2, back, "keep");
  EXPECT_TRUE(std::filesystem::exists(dir / "job.grad"));
  RdGRAD(2, back, "dele");
  EXPECT_FALSE(std::filesystem::exists(dir / "job.grad"));
}

TEST_F(Gradient, Stops) {
  double g[6];
  auto rd = [&] { RdGRAD(2, g, "save"); };
  const std::string r = "** Error no. ";
  EXPECT_EQ(fatal_of(rd), r + "6 in File IO routine <RdGRAD> **| Unable to find <grad> file!");
  put("job.grad", "$energy\n");
  EXPECT_EQ(fatal_of(rd),
            r + "7 in File IO routine <RdGRAD> **| No $gradient section found on <grad> file!");
  const std::string line = std::string(10, ' ') + "    1.00000000000000    2.00000000000000"
                                                   "    3.00000000000000\n";
  const std::string noend =
      r + "8 in File IO routine <RdGRAD> **| No End-Of-File marker ($end) found on <grad> file";
  put("job.grad", "$gradient\n" + line + line);
  EXPECT_EQ(fatal_of(rd), noend) << "file ends after the last atom";
  put("job.grad", "$gradient\n" + line + line + line);
  EXPECT_EQ(fatal_of(rd), noend) << "a data line where $end should stand";
}

TEST_F(Gradient, LoopTakesOnlyThisPassesFile) {
  written_reset();
  const double g[3] = {0.1, 0.2, 0.3};
  auto need = [] { need_loop_grad("DYNAMICS module", 4, "the cards between dyna and jump"); };
  const std::string none =
      "** Error no. 4 in DYNAMICS module **| No gradient file job.grad: the cards between dyna and jump "
      "computed no forces (a forc card is missing)";
  EXPECT_EQ(fatal_of(need), none) << "fresh folder";
  put("job.grad", "$gradient\n" + std::string(10, ' ') + std::string(60, '0') + "\n$end\n");
  EXPECT_EQ(fatal_of(need), none + "; the one there is an earlier job's") << "an earlier job's file";
  WrGRAD(1, g);
  EXPECT_TRUE(written_in_run("job.grad"));
  need();  // written in this pass
  begin_pass();
  EXPECT_EQ(fatal_of(need), none + "; the gradient there is the one of the previous pass")
      << "written in the pass before";
  WrGRAD(1, g);
  double back[3];
  RdGRAD(1, back, "delete");
  EXPECT_FALSE(written_in_run("job.grad"));
  EXPECT_EQ(fatal_of(need), none) << "read and deleted";
  written_reset();
}

using Hessian = jftest::JobDir;

TEST_F(Hessian, BytesByKind) {
  // By columns; the upper triangle differs to show that only H(i,j), j <= i, is written.
  const double H[9] = {1.0, 0.5, -0.25, 99.0, 2.0, 0.125, 99.0, 99.0, 3.0};
  const char* const heads[] = {"$hessian", "$hessian approximate", "$hessint", "$hessprim",
                               "$hessian forcefield"};
  for (int kind = 0; kind < 5; ++kind) {
    WrHESS("job.hess", 8, kind, 3, H);
    EXPECT_EQ(read_file("job.hess"), std::string(heads[kind]) +
                                         "\nDimension      3\n 1.0\n 0.5 2.0\n -0.25 0.125 3.0\n"
                                         "$end\n");
  }
  const double one = 2.5;
  WrHESS("one.hess", 8, 0, 1, &one);
  EXPECT_EQ(read_file("one.hess"), "$hessian\nDimension      1\n 2.5\n$end\n");
  EXPECT_EQ(fatal_of([&] { WrHESS("job.hess", 8, 5, 1, &one); }),
            "** Error no. 42 in OPTIMIZE module **| Unknown Hessian Type in routine <WrHESS>");
  // The refused write leaves the file it found as it was.
  EXPECT_EQ(read_file("job.hess"), "$hessian forcefield\nDimension      3\n 1.0\n 0.5 2.0\n -0.25 0.125 3.0\n$end\n");
}

TEST_F(Hessian, LongRowsContinueAndReadBackExactly) {
  constexpr int n = 9;
  std::vector<double> H(n * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) H[j * n + i] = (i + 1.0) / (3.0 * (j + 1)) - 0.01 * j;
  WrHESS("job.hess", 8, 0, n, H.data());
  std::istringstream in(read_file("job.hess"));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  EXPECT_EQ(line, "Dimension      9");
  int lines = 0;
  for (int i = 0; i < n; ++i) {
    // Row i+1 starts on a new line; it may continue over several.
    std::vector<double> row;
    while (int(row.size()) < i + 1) {
      ASSERT_TRUE(std::getline(in, line));
      ++lines;
      EXPECT_LE(line.size(), 80u);
      ListReader r(line);
      double v;
      while (r.next_real(v) == 0) row.push_back(v);
    }
    ASSERT_EQ(int(row.size()), i + 1) << "row " << i + 1;
    for (int j = 0; j <= i; ++j) EXPECT_EQ(row[j], H[j * n + i]) << i << "," << j;
  }
  EXPECT_GT(lines, n) << "some rows take more than one line";
  std::getline(in, line);
  EXPECT_EQ(line, "$end");
}

// The frame after the matrix: read back by RdHessFrame, passed over by
// RdHESS; a file without one, and the dimension on its own.
TEST_F(Hessian, FrameAfterTheMatrix) {
  const double H6[36] = {1.0};  // two atoms
  const double H[4] = {1.0, 0.5, 0.5, 2.0};
  const double xyz[6] = {0.0, 0.25, -1.5, 12345.125, -0.5, 3.0};
  WrHESS("job.hess", 8, 0, 6, H6, xyz);
  const std::string text = read_file("job.hess");
  EXPECT_NE(text.find("$end\n$frame\n"
                      "              0.00000000000000    0.25000000000000   -1.50000000000000\n"
                      "          12345.12500000000000   -0.50000000000000    3.00000000000000\n"
                      "$end\n"),
            std::string::npos)
      << text;
  double back[6] = {};
  EXPECT_TRUE(RdHessFrame("job.hess", 2, back));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(back[k], xyz[k]) << k;
  std::vector<double> G(36, -1.0);
  int istat = -1;
  RdHESS("job.hess", 8, 6, 0, G.data(), istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(G[0], 1.0);
  EXPECT_EQ(hess_dimension("job.hess"), 6);

  WrHESS("two.hess", 8, 0, 2, H);
  EXPECT_FALSE(RdHessFrame("two.hess", 2, back)) << "no frame: a file of an earlier writer";
  EXPECT_EQ(hess_dimension("two.hess"), 2);
  EXPECT_EQ(hess_dimension("none.hess"), -1);
  put("bad.hess", "$hessian\nDimension\n");
  EXPECT_EQ(hess_dimension("bad.hess"), 0);
  put("bad.hess", "no section\n");
  EXPECT_EQ(hess_dimension("bad.hess"), 0);
}

TEST_F(Hessian, DamagedFrameStops) {
  const std::string data = "              0.00000000000000    0.25000000000000   -1.50000000000000\n";
  const std::string head = "$hessian\nDimension      6\n$end\n$frame\n";
  const std::string r = "** Error no. 48 in OPTIMIZE module **| The $frame section of Hessian file job.hess ";
  const struct {
    std::string text, msg;
  } cases[] = {
      {head + data + "$end\n", r + "ends at line 6 after 1 atoms; the Hessian has 2"},
      {head + data, r + "ends at line 5 after 1 atoms; the Hessian has 2"},
      {head + data + data + data + "$end\n", r + "has no \"$end\" at line 7 after 2 atoms"},
      {head + data + "          x\n$end\n", r + "holds an unreadable line 6"},
  };
  double xyz[6];
  for (const auto& c : cases) {
    put("job.hess", c.text);
    EXPECT_EQ(fatal_of([&] { RdHessFrame("job.hess", 2, xyz); }), c.msg) << c.text;
  }
}

using DerivAat = jftest::JobDir;

TEST_F(DerivAat, DerivSectionsByFlag) {
  constexpr int n = 3;
  double d[3 * n], p[6 * n];
  for (int m = 0; m < 3 * n; ++m) d[m] = 0.5 * m - 1.0;
  for (int m = 0; m < 6 * n; ++m) p[m] = 0.25 * m;
  struct {
    bool dip, pol;
  } const rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& r : rows) {
    WrDERIV(n, d, p, r.dip, r.pol);
    double d2[3 * n] = {}, p2[6 * n] = {};
    bool gd = !r.dip, gp = !r.pol;
    RdDERIV(n, d2, p2, gd, gp);
    // A polarizability section alone is not read.
    EXPECT_EQ(gd, r.dip);
    EXPECT_EQ(gp, r.dip && r.pol);
    for (int m = 0; gd && m < 3 * n; ++m) EXPECT_DOUBLE_EQ(d2[m], d[m]);
    for (int m = 0; gp && m < 6 * n; ++m) EXPECT_DOUBLE_EQ(p2[m], p[m]);
  }
  EXPECT_EQ(read_file("job.deriv"), "$end\n");
  const std::string both = (WrDERIV(1, d, p, true, true), read_file("job.deriv"));
  EXPECT_EQ(both,
            "$dipole derivatives\n"
            "             -1.00000000000000   -0.50000000000000    0.00000000000000\n"
            "$polarizability derivatives\n"
            "              0.00000000000000    0.25000000000000    0.50000000000000\n"
            "              0.75000000000000    1.00000000000000    1.25000000000000\n"
            "$end\n");
  std::filesystem::remove(dir / "job.deriv");
  bool gd = true, gp = true;
  RdDERIV(n, d, p, gd, gp);
  EXPECT_FALSE(gd || gp) << "no file";
}

TEST_F(DerivAat, AatWrittenPerAtomReadByRows) {
  // Nine values per atom in the caller's order, lines of three.
  double a[18];
  for (int m = 0; m < 18; ++m) a[m] = m + 1.0;
  WrAAT(2, a);
  const std::string text = read_file("job.aat");
  EXPECT_EQ(text.substr(0, 12), "$aa tensors\n");
  EXPECT_EQ(text.substr(12, 71),
            "              1.00000000000000    2.00000000000000    3.00000000000000\n");
  double A[18] = {};
  bool got = false;
  RdAAT(6, A, got);
  ASSERT_TRUE(got);
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(A[c * 6 + i], a[3 * i + c]) << i << "," << c;
  std::filesystem::remove(dir / "job.aat");
  RdAAT(6, A, got);
  EXPECT_FALSE(got);
}

// A section with fewer data lines than the caller asks for stops the job
// instead of reading "$end" (or the next header) as a row of zeros.
TEST_F(DerivAat, ShortSectionsStop) {
  const std::string line = std::string(10, ' ') + "    1.00000000000000    2.00000000000000"
                                                   "    3.00000000000000\n";
  double buf[18];
  bool f1 = false, f2 = false;
  struct {
    const char* file;
    std::string text;
    std::function<void()> read;
  } const rows[] = {
      {"job.grad", "$gradient\n" + line + "$end\n$extra\n", [&] { RdGRAD(2, buf, "save"); }},
      {"job.aat", "$aa tensors\n" + line + line + "$end\n", [&] { RdAAT(3, buf, f1); }},
      {"job.deriv",
       "$dipole derivatives\n" + line + "$polarizability derivatives\n" + line + line + "$end\n",
       [&] { RdDERIV(2, buf, buf + 6, f1, f2); }},
  };
  for (const auto& r : rows) {
    put(r.file, r.text);
    const std::string msg = fatal_of(r.read);
    EXPECT_NE(msg.find("Fewer data lines than expected"), std::string::npos) << msg;
    EXPECT_NE(msg.find(r.file), std::string::npos) << msg;
  }
}

}  // namespace
