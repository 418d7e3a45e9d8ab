// The scratch-file families and the domain matrix routines.
//  LmpFiles.Names       suffixes .01 to .99, the stop at 100 files
//  LmpFiles.Direct      131042 records of 16384 bytes a file; record n's
//      unit and record; the stop past the last file of the family
//  LmpFiles.SeqRule     the switch at exactly 268,300,000 words (stays) and
//      one word more (moves on); a matrix larger than the limit; the stop
//      past the files opened
//  LmpFiles.Records     lmwrrec/lmrdrec round trips bit for bit, empty
//      records, the files of lmp_append
//  LmpFiles.Submatrix   lmsubmat with repeated indices, runs of
//      consecutive rows and rectangular lists; m or n zero leave the
//      target; lmdcopy
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/units.h"
#include "mp2/local/lmpfiles.h"
#include "tests/support/xaltest.h"

namespace {

class LmpFiles : public xaltest::FreshJob {};

TEST_F(LmpFiles, Names) {
  const struct {
    int l;
    const char* name;
  } cases[] = {{0, "job.kij"}, {1, "job.kij.01"}, {9, "job.kij.09"}, {10, "job.kij.10"}, {99, "job.kij.99"}};
  for (const auto& c : cases) EXPECT_EQ(xal::lmp_file_name("job", ".kij", c.l), c.name);
  EXPECT_EQ(xal::lmp_file_name("/s/x", ".htr", 4), "/s/x.htr.04");
  const std::string out = stop_output([] { xal::lmp_file_name("job", ".bins", 100); });
  EXPECT_NE(out.find("More than 100 files of the family .bins are not provided for"), std::string::npos) << out;
}

TEST_F(LmpFiles, Direct) {
  const std::int64_t R = xal::lmp_records_per_file(4 * xal::kHtrRecordWords);
  EXPECT_EQ(R, 131042);
  const struct {
    std::int64_t n;
    int unit;
    std::int64_t rec;
  } cases[] = {{1, 17, 1}, {R, 17, R}, {R + 1, 18, 1}, {5 * R, 21, R}};
  for (const auto& c : cases) {
    const xal::DirectPlace p = xal::lmp_direct_place(c.n, xal::kHtrUnit, xal::kHtrFiles, R, ".htr");
    EXPECT_EQ(p.unit, c.unit) << c.n;
    EXPECT_EQ(p.record, c.rec) << c.n;
  }
  const std::string out = stop_output([&] { xal::lmp_direct_place(5 * R + 1, 17, 5, R, ".htr"); });
  EXPECT_NE(out.find("Record 655211 is beyond the 5 files of the family .htr (131042 records each)"), std::string::npos)
      << out;
}

TEST_F(LmpFiles, SeqRule) {
  xal::LmpSeqFiles f{40, 3, ".kij"};
  const int n = 100;  // 10100 words a record
  f.words = xal::kSeqFileWords - 10100.0;
  EXPECT_EQ(f.next(n), 41);
  EXPECT_EQ(f.words, xal::kSeqFileWords);
  f.words = xal::kSeqFileWords - 10099.0;
  EXPECT_EQ(f.next(n), 42);
  EXPECT_EQ(f.words, 10100.0);
  // larger than a file: the next file, even when the current one is empty
  xal::LmpSeqFiles g{40, 3, ".kij"};
  EXPECT_EQ(g.next(16380), 42);
  EXPECT_EQ(g.words, 16380.0 + 16380.0 * 16380.0);
  EXPECT_EQ(g.next(1), 43);  // that file is over the limit already
  // past the third file
  const std::string out = stop_output([&] {
    xal::LmpSeqFiles h{40, 2, ".kij"};
    h.next(16380);
    h.next(16380);
  });
  EXPECT_NE(out.find("A record of the family .kij is past the 2 files opened for it"), std::string::npos) << out;
}

TEST_F(LmpFiles, Records) {
  const xal::io::OpenSpec seq{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Sequential, 0};
  ASSERT_EQ(xal::io::open(41, "t.kij", seq), 0);
  ASSERT_EQ(xal::io::open(42, "t.kij.01", seq), 0);
  const std::vector<double> a = {1.0 / 3.0, -2.5e-300, 7.0, 1e300};
  xal::lmwrrec(a.data(), 4, 41);
  xal::lmwrrec(nullptr, -1, 41);
  xal::lmwrrec(a.data(), 2, 41);
  xal::io::rewind(41);
  std::vector<double> b(4, 0.0);
  xal::lmrdrec(b.data(), 4, 41);
  EXPECT_EQ(b, a);
  xal::lmrdrec(nullptr, -3, 41);
  std::vector<double> c(2, 0.0);
  xal::lmrdrec(c.data(), 2, 41);
  EXPECT_EQ(c, (std::vector<double>{a[0], a[1]}));
  // reading past the end stops naming the file
  const std::string out = stop_output([&] { xal::lmrdrec(c.data(), 2, 41); });
  EXPECT_NE(out.find("Reading a record of 2 reals failed on"), std::string::npos) << out;
  EXPECT_NE(out.find("t.kij"), std::string::npos) << out;

  // lmp_append: the second matrix crosses the limit of 6 + 6 + 6 words
  ASSERT_EQ(xal::io::open(41, "t.kij", seq), 0);
  ASSERT_EQ(xal::io::open(42, "t.kij.01", seq), 0);
  xal::LmpSeqFiles f{40, 2, ".kij"};
  f.words = xal::kSeqFileWords - 6.0;
  const std::vector<double> m2 = {1, 2, 3, 4};
  xal::lmp_append(f, m2.data(), 2);
  xal::lmp_append(f, m2.data(), 1);
  EXPECT_EQ(f.file, 2);
  xal::io::rewind(41);
  xal::io::rewind(42);
  std::int64_t bytes = 0;
  ASSERT_EQ(xal::io::peek_record_length(41, bytes), 0);
  EXPECT_EQ(bytes, 32);
  ASSERT_EQ(xal::io::peek_record_length(42, bytes), 0);
  EXPECT_EQ(bytes, 8);
  xal::io::close(41, true);
  xal::io::close(42, true);
}

TEST_F(LmpFiles, Submatrix) {
  // source 3 x 3 with leading dimension 4: element (r, c) = 10 r + c
  std::vector<double> s(12, -1.0);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) s[std::size_t((r - 1) + 4 * (c - 1))] = 10 * r + c;
  std::vector<double> t(6, 0.0);
  const std::vector<std::int16_t> rows = {3, 1, 3}, cols = {2, 2};
  xal::lmsubmat(s.data(), t.data(), 4, 3, 2, rows, cols);
  EXPECT_EQ(t, (std::vector<double>{32, 12, 32, 32, 12, 32}));
  // runs of consecutive rows, a run at either end and one across a repeat
  const std::vector<std::int16_t> runrows = {1, 2, 3, 3, 1, 2}, runcols = {3, 1};
  std::vector<double> v(12, 0.0);
  xal::lmsubmat(s.data(), v.data(), 4, 6, 2, runrows, runcols);
  EXPECT_EQ(v, (std::vector<double>{13, 23, 33, 33, 13, 23, 11, 21, 31, 31, 11, 21}));
  std::vector<double> u(6, 5.0);
  xal::lmsubmat(s.data(), u.data(), 4, 0, 2, rows, cols);
  xal::lmsubmat(s.data(), u.data(), 4, 3, 0, rows, cols);
  EXPECT_EQ(u, std::vector<double>(6, 5.0));
  xal::lmdcopy(s.data(), u.data(), 3);
  EXPECT_EQ(u, (std::vector<double>{11, 21, 31, 5, 5, 5}));
  xal::lmdcopy(s.data(), u.data(), 0);
  EXPECT_EQ(u[0], 11);
}

}  // namespace
