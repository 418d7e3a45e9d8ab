// dirdiff and its record file: the iteration sequence (it = 1 writes and
// compacts, it = 0 transfers nothing, it >= 2 returns the changes against
// the record and leaves the full vector in it), records kept apart, the
// strict threshold, a negative length, its own unit beside unit 41, and the
// failures (a record never written, a vector longer than the record, a unit
// that is open).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dft/dirdiff.h"
#include "framework/units.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

class DirDiff : public xaltest::FreshJob {};

struct Out {
  Vec x;
  std::vector<int> ix;
};

Out call(xal::DiffFile& f, int it, int rec, Vec x, double thr = 0.1) {
  const int m = int(x.size());
  Vec old(x.size(), -9.0);
  std::vector<int> ix(x.size(), -1);
  int cnt = -1;
  xal::dirdiff(f, it, m, thr, rec, old.data(), x.data(), ix.data(), cnt);
  x.resize(std::size_t(cnt));
  ix.resize(std::size_t(cnt));
  return {x, ix};
}

TEST_F(DirDiff, IterationSequence) {
  xal::DiffFile f(5);
  const Vec x1 = {0.5, 0.05, -0.2, 0.1, 0.0};
  const Vec x2 = {0.5, 0.3, -0.2, 0.25, 1.0};
  const Vec x3 = {0.0, 0.3, 0.7, 0.25, 1.0};
  const Vec r1 = {-1.0, 0.0, 0.0, 0.0, 2.0};

  Out o = call(f, 1, 2, x1);  // written and compacted; 0.1 is not above thr
  EXPECT_EQ(o.x, (Vec{0.5, -0.2}));
  EXPECT_EQ(o.ix, (std::vector<int>{1, 3}));
  o = call(f, 1, 1, r1);  // another record
  EXPECT_EQ(o.ix, (std::vector<int>{1, 5}));
  o = call(f, 0, 2, Vec(5, 9.0));  // compacted, not written
  EXPECT_EQ(o.x, Vec(5, 9.0));
  EXPECT_EQ(o.ix, (std::vector<int>{1, 2, 3, 4, 5}));
  o = call(f, 2, 2, x2);  // against x1: record 2 kept the it = 1 vector
  EXPECT_EQ(o.ix, (std::vector<int>{2, 4, 5}));
  EXPECT_EQ(o.x, (Vec{x2[1] - x1[1], x2[3] - x1[3], x2[4] - x1[4]}));
  o = call(f, 3, 2, x3);  // against x2: the record holds the last full vector
  EXPECT_EQ(o.ix, (std::vector<int>{1, 3}));
  EXPECT_EQ(o.x, (Vec{x3[0] - x2[0], x3[2] - x2[2]}));
  o = call(f, 2, 1, r1);  // record 1 untouched by record 2
  EXPECT_TRUE(o.x.empty());
}

TEST_F(DirDiff, OldHoldsTheRecordAndDifferencesFillX) {
  xal::DiffFile f(3);
  Vec x = {1.0, 2.0, 3.0}, old(3), y = {1.5, 2.0, 2.0};
  std::vector<int> ix(3);
  int cnt = 0;
  xal::dirdiff(f, 1, 3, 0.0, 1, old.data(), x.data(), ix.data(), cnt);
  xal::dirdiff(f, 2, 3, 0.0, 1, old.data(), y.data(), ix.data(), cnt);
  EXPECT_EQ(old, (Vec{1.0, 2.0, 3.0}));
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(y, (Vec{0.5, -1.0, -1.0}));  // kept values first, then the rest of the differences
  EXPECT_EQ(ix[0], 1);
  EXPECT_EQ(ix[1], 3);
}

TEST_F(DirDiff, ThresholdAndLengthEdges) {
  xal::DiffFile f(4);
  struct Case {
    double thr;
    std::vector<int> kept;
  };
  const Vec x = {0.25, -0.25, 0.5, 0.0};
  const Case cases[] = {{-1.0, {1, 2, 3, 4}}, {0.0, {1, 2, 3}}, {0.25, {3}}, {0.5, {}}};
  for (const Case& c : cases) EXPECT_EQ(call(f, 1, 1, x, c.thr).ix, c.kept) << "thr " << c.thr;

  Vec y = {3.0};
  std::vector<int> ix = {7};
  int cnt = -1;
  xal::dirdiff(f, 1, -2, 0.0, 1, nullptr, y.data(), ix.data(), cnt);
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(y[0], 3.0);
  EXPECT_EQ(ix[0], 7);
}

TEST_F(DirDiff, OwnUnitBesideUnitFortyOne) {
  xal::io::OpenSpec spec;
  spec.status = xal::io::Status::Replace;
  spec.form = xal::io::Form::Unformatted;
  spec.access = xal::io::Access::Direct;
  spec.reclen = 8;
  ASSERT_EQ(xal::io::open(41, "other.41", spec), 0);
  const double z = 4.0;
  ASSERT_EQ(xal::io::write_direct(41, 1, xal::io::bytes_of(z)), 0);
  {
    xal::DiffFile f(2);
    EXPECT_NE(f.unit(), 41);
    call(f, 1, 1, {1.0, 2.0});
    EXPECT_EQ(call(f, 2, 1, {1.0, 3.0}).x, (Vec{1.0}));
  }
  double back = 0.0;
  ASSERT_EQ(xal::io::read_direct(41, 1, xal::io::bytes_of_mut(back)), 0);
  EXPECT_EQ(back, 4.0);
  EXPECT_FALSE(xal::io::is_open(xal::DiffFile::kUnit));
  xal::io::close(41);
}

// Each failure in a job of its own (a fatal stop closes every unit).
TEST_F(DirDiff, RecordNeverWrittenStops) {
  xal::DiffFile f(3);
  call(f, 0, 1, {1.0, 2.0, 3.0});  // transfers nothing, so the it = 2 read finds no record
  xaltest::expect_termination([&] { call(f, 2, 1, {1.0, 2.0, 3.0}); });
  EXPECT_NE(output().find("Error Reading the difference file"), std::string::npos);
  EXPECT_NE(output().find("<dirdiff>"), std::string::npos);
}

TEST_F(DirDiff, VectorLongerThanTheRecordStops) {
  xal::DiffFile f(3);
  xaltest::expect_termination([&] { call(f, 1, 1, {1.0, 2.0, 3.0, 4.0}); });
  EXPECT_NE(output().find("Error Writing the difference file"), std::string::npos);
}

TEST_F(DirDiff, UnitInUseStops) {
  xal::DiffFile f(3);
  xaltest::expect_termination([] { xal::DiffFile g(3); });
  EXPECT_NE(output().find("Error Opening the difference file"), std::string::npos);
}

}  // namespace
