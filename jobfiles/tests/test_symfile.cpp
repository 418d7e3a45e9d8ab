// Symmetry file.
//  Layout: the bytes of a small file (rotation written by rows).
//  RoundTrip: 21 centres (two image lines per operation), read back with
//    and without symmetry.
//  Errors: missing file or "$sym" line.
#include <numeric>

#include "jobfiles/symfile.h"
#include "jobfiles/tests/jftest.h"

namespace {

using namespace xal;
using SymFile = jftest::JobDir;

// A rotation about z by asin(0.6), by columns.
const double kR[9] = {0.8, 0.6, 0.0, -0.6, 0.8, 0.0, 0.0, 0.0, 1.0};
// Identity and the mirror y -> -y.
const double kOps[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, -1, 0, 0, 0, 1};

TEST_F(SymFile, Layout) {
  const int unique[2] = {1, 2};
  // One run of three per operation: the identity leaves 1 2 3, the mirror exchanges centres 2 and
  // 3.
  const int images[6] = {1, 2, 3, 1, 3, 2};
  // kR is stored by columns and the file has rows, so the first row printed is kR[0], kR[3],
  // kR[6], that is 0.8, -0.6, 0. Writing the array straight through would flip the sign of both
  // 0.6 entries.
  WrSYM(3, kR, "c2v", 2, 2, 2, unique, kOps, images);
  EXPECT_EQ(read_file("job.sym"),
            "$symmetry\n"
            "$group  c2v \n"
            "$natoms    3\n"
            "$ntrans    2\n"
            "$ndeg      2\n"
            "$rotation_matrix:\n"
            "    0.80000000000000   -0.60000000000000    0.00000000000000\n"
            "    0.60000000000000    0.80000000000000    0.00000000000000\n"
            "    0.00000000000000    0.00000000000000    1.00000000000000\n"
            "$sym_unique_atoms     2\n"
            "   1   2\n"
            "symmetry_operation:     1\n"
            "    1.00000000000000    0.00000000000000    0.00000000000000\n"
            "    0.00000000000000    1.00000000000000    0.00000000000000\n"
            "    0.00000000000000    0.00000000000000    1.00000000000000\n"
            "symmetry_operation:     2\n"
            "    1.00000000000000    0.00000000000000    0.00000000000000\n"
            "    0.00000000000000   -1.00000000000000    0.00000000000000\n"
            "    0.00000000000000    0.00000000000000    1.00000000000000\n"
            "$equivalent_atoms_array:\n"
            "   1   2   3\n"
            "   1   3   2\n"
            "$end\n");
}

TEST_F(SymFile, RoundTripTwentyOneCentres) {
  constexpr int n = 21;
  std::vector<int> unique(11), images(2 * n);
  // The odd centres 1, 3, ..., 21.
  for (int i = 0; i < 11; ++i) unique[i] = 2 * i + 1;
  for (int i = 0; i < n; ++i) {
    images[i] = i + 1;
    // Centre c goes to 22 - c: 1 and 21 change places, and 11 stays where it is.
    images[n + i] = n - i;  // a pairing of the centres
  }
  WrSYM(n, kR, "CS", 2, 30, 11, unique, kOps, images);
  const std::string text = read_file("job.sym");
  // The 21st image of the first operation stands alone on its line, and the second operation
  // begins a new one with 21 20 instead of filling it up.
  EXPECT_NE(text.find("$equivalent_atoms_array:\n   1   2   3   4   5   6   7   8   9  10  11  12"
                      "  13  14  15  16  17  18  19  20\n  21\n  21  20"),
            std::string::npos)
      << "20 images a line";
  // The line put in front makes the reader search for the "$sym" line; it cannot count on finding
  // it first.
  put("job.sym", "preamble line\n" + text);

  int nn = n, t = 0, f = 0, u = 0;
  double R[9] = {};
  std::string group;
  // u2 has room for all 21 centres and not just the 11 unique ones, because the read without
  // symmetry below fills every entry.
  std::vector<int> u2(n, -1), im2(2 * n, -1);
  std::vector<double> ops2(18, 9.0);
  RdSYM(true, nn, R, group, t, f, u, u2, ops2, im2);
  EXPECT_EQ(nn, n);
  // The group written as "CS" also comes back padded to four characters.
  EXPECT_EQ(group, "cs  ") << "lower case";
  EXPECT_EQ(t, 2);
  // 30 is not 3n - 6 = 57, so this read and the one without symmetry cannot be mistaken for each
  // other.
  EXPECT_EQ(f, 30);
  EXPECT_EQ(u, 11);
  // Only the first u entries carry the list, so the rest of u2 is left out of the comparison.
  EXPECT_EQ(std::vector<int>(u2.begin(), u2.begin() + 11), unique);
  EXPECT_EQ(im2, images);
  for (int m = 0; m < 9; ++m) EXPECT_DOUBLE_EQ(R[m], kR[m]) << m;
  for (int m = 0; m < 18; ++m) EXPECT_DOUBLE_EQ(ops2[m], kOps[m]) << m;

  // Without symmetry: c1, 3n - 6 coordinates, every centre unique.
  std::fill(ops2.begin(), ops2.end(), 9.0);
  // Both arrays are refilled so that the checks at the end can tell that this read leaves the
  // operations and images alone.
  std::fill(im2.begin(), im2.end(), -1);
  RdSYM(false, nn, R, group, t, f, u, u2, ops2, im2);
  std::vector<int> all(n);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(group, "c1  ");
  EXPECT_EQ(t, 2) << "the operation count stays as read";
  // 3 * 21 - 6 = 57, in place of the 30 in the file.
  EXPECT_EQ(f, 3 * n - 6);
  EXPECT_EQ(u, n);
  EXPECT_EQ(u2, all);
  EXPECT_DOUBLE_EQ(ops2[0], 9.0);
  EXPECT_EQ(im2[0], -1);
}

TEST_F(SymFile, TwoCentresWithoutSymmetryKeepOneCoordinate) {
  const int unique[1] = {1};
  const int images[2] = {1, 2};
  // ntrans is 1, so only the identity, the first nine values of kOps, belongs to this file.
  WrSYM(2, kR, "dinf", 1, 1, 1, unique, kOps, images);
  int n = 2, t = 0, f = 0, u = 0;
  double R[9];
  std::string group;
  std::vector<int> u2(2), im2(2);
  std::vector<double> ops(9);
  RdSYM(false, n, R, group, t, f, u, u2, ops, im2);
  // 3n - 6 would be 0 for n = 2; the count must not drop below the one stretch.
  EXPECT_EQ(f, 1);
  // The file lists centre 1 alone as unique, but without symmetry both centres are.
  EXPECT_EQ(u2, (std::vector<int>{1, 2}));
}

TEST_F(SymFile, Errors) {
  int n = 3, t, f, u;
  double R[9];
  std::string group;
  std::vector<int> u2(3), im2(3);
  std::vector<double> ops(9);
  const std::string msg =
      "** Error no. 5 in File IO routine <RdSYM> **| Unable to find or Unexpected End of <sym> "
      "file!";
  auto rd = [&] { RdSYM(true, n, R, group, t, f, u, u2, ops, im2); };
  // No job.sym has been written yet in this test.
  EXPECT_EQ(fatal_of(rd), msg);
  // The file now exists and even has $natoms and $end, but without a "$sym" line it ends in the
  // same message as a missing one.
  put("job.sym", "$natoms 3\n$end\n");
  EXPECT_EQ(fatal_of(rd), msg);
}

}  // namespace
