// The bins of the pair sort.
//  LmBins.Plan      the sizes: 2 records give est 2731; the bin length from
//      the stream raised to 100 entries when memory allows, "bin too
//      small" when memory is short; the record and file counts
//  LmBins.Reader    readbin: a record exactly full (no closing entry) read
//      whole, a record closed by (0, 0), only the records of the bin, an
//      element that arrives twice keeps the later value, "wrong index"
//  LmBins.Shells    lmshlfil completes flags to whole shells
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/units.h"
#include "mp2/local/lmbins.h"
#include "tests/support/xaltest.h"

namespace {

class LmBins : public xaltest::FreshJob {};

TEST_F(LmBins, Plan) {
  // 2 records: est = (8192 + 2) / 3 = 2731; 5 pairs, 4 orbitals
  xal::LmpBinPlan p = xal::lmp_bin_plan(8000000, 5, 4, 2, 1);
  EXPECT_EQ(p.est, 2731);
  EXPECT_EQ(p.lbin, (2 * 2731 + 1) / 4);
  EXPECT_EQ(p.nbl2, 2 * p.lbin);
  EXPECT_EQ(p.nbins, 5 + 4 * 2731 / p.nbl2 + 1);
  EXPECT_EQ(p.reclen, 4 * p.nbl2);
  EXPECT_EQ(p.nfiles, 1);
  // one record and 60 orbitals: (2 est + 1) / 60 = 45 entries, raised to 100
  p = xal::lmp_bin_plan(8000000, 100, 60, 1, 1);
  EXPECT_EQ(p.lbin, 100);
  // memory for 99 entries a pair: the stop
  const std::string out = stop_output([] { xal::lmp_bin_plan(99 * 50, 50, 4, 100, 1); });
  EXPECT_NE(out.find("bin too small"), std::string::npos) << out;
  EXPECT_NE(out.find(" lbinab 99 "), std::string::npos) << out;
}

TEST_F(LmBins, Reader) {
  xal::LmpBins b;
  b.nfiles = 1;
  b.lbin = 3;
  b.per_file = 10;
  const xal::io::OpenSpec spec{xal::io::Status::Replace, xal::io::Form::Unformatted, xal::io::Access::Direct, 24};
  ASSERT_EQ(xal::io::open(22, "t.bins", spec), 0);
  const auto el = [](int r, int c) { return std::int32_t(r | (c << 16)); };
  // record 1: bin 2, full; record 2: bin 1; record 3: bin 2, closed
  xal::lmwrbin(22, 1, std::vector<std::int32_t>{5, el(1, 2), -7, el(3, 1), 9, el(2, 2)});
  xal::lmwrbin(22, 2, std::vector<std::int32_t>{100, el(1, 1), 0, 0, 0, 0});
  xal::lmwrbin(22, 3, std::vector<std::int32_t>{4, el(1, 2), 0, 0, 77, el(3, 3)});
  b.dir = {2, 1, 2};
  std::vector<double> K(9, -1.0);
  xal::readbin(3, 2, b, 0.5, K);
  // (1,2) from record 1 replaced by record 3's 4; (3,3) after the closing
  // entry not read
  EXPECT_EQ(K, (std::vector<double>{0, 0, -3.5, 2.0, 4.5, 0, 0, 0, 0}));
  xal::readbin(3, 1, b, 0.5, K);
  EXPECT_EQ(K, (std::vector<double>{50, 0, 0, 0, 0, 0, 0, 0, 0}));
  xal::lmwrbin(22, 4, std::vector<std::int32_t>{1, el(4, 1), 0, 0, 0, 0});
  b.dir.push_back(3);
  const std::string out = stop_output([&] { xal::readbin(3, 3, b, 1.0, K); });
  EXPECT_NE(out.find("wrong index"), std::string::npos) << out;
}

TEST_F(LmBins, Shells) {
  // three shells: functions 1, 2-4, 5-9 (word 11 the offset, word 10 the last)
  std::vector<int> inx(36, 0);
  const int first[3] = {0, 1, 4}, last[3] = {1, 4, 9};
  for (int s = 0; s < 3; ++s) {
    inx[std::size_t(12 * s + 10)] = first[s];
    inx[std::size_t(12 * s + 9)] = last[s];
  }
  std::vector<std::int16_t> f = {0, 0, 1, 0, 0, 0, 0, 0, 1};
  xal::lmshlfil(f, inx.data(), 3);
  EXPECT_EQ(f, (std::vector<std::int16_t>{0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
