// Work pool.
//  PoolRequests   request sequences: indices, overflow at the pool's end
//  PoolElements   byte-size variants round up to whole words
//  PoolRelease    relmem floor, marks and their nesting
//  PoolLimits     the 100th/101st mark, the 19999th/20000th request
//  PoolAlloc      allocation sizes, word pointers, integer views
//  PoolEnv        the processor count from NUMBER_OF_PROCESSORS
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

// A pool of `words` words set up as the job does (meminit with base 0).
class PoolJob : public xaltest::FreshJob {
 protected:
  void make_pool(int words) {
    int st = -1;
    xal::allocwork(words, st);
    ASSERT_EQ(st, 0);
    xal::meminit(0);
  }
  int nreq() const {
    int n, m, l, a, h, b;
    xal::memstat(n, m, l, a, h, b);
    return n;
  }
};

// ---------------------------------------------------------------- requests

struct SeqCase {
  const char* why;
  std::vector<int> sizes;
  std::vector<int> first;  // indices returned before the stop, when any
  const char* stop;        // expected second report line, or nullptr
};

class PoolRequests : public PoolJob, public ::testing::WithParamInterface<SeqCase> {};

TEST_P(PoolRequests, IndicesAndOverflow) {
  const SeqCase& c = GetParam();
  make_pool(100);
  std::vector<int> got;
  const auto run = [&] {
    for (int n : c.sizes) {
      int idx = -1;
      xal::getmem(n, idx);
      got.push_back(idx);
    }
  };
  if (c.stop) {
    const auto t = xaltest::expect_termination(run);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(output().find("** Error no. 1 in getmem **"), std::string::npos);
    EXPECT_NE(output().find(c.stop), std::string::npos) << c.why << "\n" << output();
  } else {
    run();
  }
  EXPECT_EQ(got, c.first) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolRequests,
    ::testing::Values(
        SeqCase{"a zero-length request reserves nothing", {0, 10, 5}, {1, 1, 11}, nullptr},
        SeqCase{"a request ending at the last word fits", {40, 60}, {1, 41}, nullptr},
        SeqCase{"one word past the end stops", {40, 61, 0}, {1},
                " memory overflow request no., amount needed parameters:2 101"},
        SeqCase{"a single request too large", {101}, {},
                " memory overflow request no., amount needed parameters:1 101"},
        SeqCase{"full pool: a zero-length request still fits", {100, 0}, {1, 101}, nullptr}));

TEST_F(PoolJob, OverflowReportShowsTheRaisedCount) {
  make_pool(100);
  int idx;
  xal::getmem(30, idx);
  xaltest::expect_termination([] {
    int i;
    xal::getmem(71, i);
  });
  EXPECT_NE(output().find(" request number=   2 memory marks=  0"), std::string::npos)
      << output();
  EXPECT_NE(output().find(" high water=       30 total available memory=      100"),
            std::string::npos);
}

// ---------------------------------------------------------------- elements

struct ElemCase {
  const char* name;
  void (*fn)(int, int&);
  int n;
  int words;
};

class PoolElements : public PoolJob, public ::testing::WithParamInterface<ElemCase> {};

TEST_P(PoolElements, RoundUpToWords) {
  const ElemCase& c = GetParam();
  make_pool(100);
  int a, b;
  c.fn(c.n, a);
  xal::getmem(0, b);
  EXPECT_EQ(b - a, c.words) << c.name << "(" << c.n << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolElements,
    ::testing::Values(ElemCase{"getmem1", xal::getmem1, 9, 2}, ElemCase{"getmem1b", xal::getmem1b, 9, 2},
                      ElemCase{"getmem1", xal::getmem1, 8, 1}, ElemCase{"getmem1", xal::getmem1, 0, 0},
                      ElemCase{"getmem2", xal::getmem2, 9, 3}, ElemCase{"getmem2", xal::getmem2, 4, 1},
                      ElemCase{"getmem4", xal::getmem4, 9, 5}, ElemCase{"getmem4b", xal::getmem4b, 9, 5},
                      ElemCase{"getmem4", xal::getmem4, 2, 1}, ElemCase{"getmem8", xal::getmem8, 9, 9}));

// ---------------------------------------------------------------- release

TEST_F(PoolJob, RelmemNeverWithdrawsTheFirstRequest) {
  make_pool(100);
  int idx;
  for (int i = 0; i < 3; ++i) xal::getmem(10, idx);
  xal::relmem(5);
  EXPECT_EQ(nreq(), 1);
  xal::getmem(0, idx);
  EXPECT_EQ(idx, 11) << "request 1 keeps its 10 words";
  xal::relmem(1);
  EXPECT_EQ(nreq(), 1);
}

TEST_F(PoolJob, RelmemOnAnEmptyTableStaysEmpty) {
  make_pool(100);
  xal::relmem(1);
  EXPECT_EQ(nreq(), 0);
  int idx;
  xal::getmem(5, idx);
  EXPECT_EQ(idx, 1);
}

TEST_F(PoolJob, MarksRestoreAndNest) {
  make_pool(100);
  int idx;
  xal::getmem(0, idx);
  xal::relmark();  // no mark: nothing happens
  EXPECT_EQ(nreq(), 1);
  xal::mmark();
  for (int i = 0; i < 3; ++i) xal::getmem(5, idx);
  {
    xal::PoolMark inner;
    xal::getmem(7, idx);
    EXPECT_EQ(nreq(), 5);
  }
  EXPECT_EQ(nreq(), 4) << "the inner mark releases only its own request";
  xal::relmark();
  EXPECT_EQ(nreq(), 1);
  int n, m, l, a, h, b;
  xal::memstat(n, m, l, a, h, b);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(l, 0);   // last word of request 1 (zero length at base 0)
  EXPECT_EQ(h, 22);  // high-water mark stays
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, -1);
}

// ---------------------------------------------------------------- limits

TEST_F(PoolJob, HundredthMarkFitsNextStops) {
  make_pool(10);
  for (int i = 0; i < 100; ++i) xal::mmark();
  const auto t = xaltest::expect_termination(xal::mmark);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("** Error no. 1 in mmark **"), std::string::npos);
  EXPECT_NE(output().find(" too many marks, max=100 parameters:101 0"), std::string::npos);
  EXPECT_NE(output().find(" memory marks=101"), std::string::npos);
}

TEST_F(PoolJob, Request19999FitsNextStops) {
  make_pool(100000);
  int idx;
  for (int i = 0; i < 19999; ++i) xal::getmem(2, idx);
  EXPECT_EQ(idx, 2 * 19998 + 1);
  EXPECT_EQ(nreq(), 19999);
  const auto t = xaltest::expect_termination([] {
    int i;
    xal::getmem(1, i);
  });
  EXPECT_EQ(t.status, 1);
  const std::string out = output();
  EXPECT_NE(out.find(" number of requests exceeds maximum parameters:20000 20000"), std::string::npos);
  // At 20000 requests the status shows the high-water mark as the last word.
  EXPECT_NE(out.find(" request number=****"), std::string::npos) << out;
  EXPECT_NE(out.find(" last used address=    39999"), std::string::npos) << out;
}

// ---------------------------------------------------------------- allocation

TEST_F(PoolJob, AllocationSizes) {
  struct {
    std::int64_t words;
    int status, avail;
  } cases[] = {
      {0, 0, 0},
      {-5, 0, 0},
      {1000, 0, 1000},
      {std::int64_t(1) << 31, -1, 0},  // beyond 32-bit word indices
      {std::int64_t(3000) * 1000000, -1, 0},
  };
  for (const auto& c : cases) {
    int st = 99;
    xal::allocwork(c.words, st);
    EXPECT_EQ(st, c.status) << c.words;
    EXPECT_EQ(xal::pool_words(), c.avail) << c.words;
  }
  int st = 99;
  xal::freework(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(xal::pool_words(), 0);
}

TEST_F(PoolJob, WordPointersAndIntegerViews) {
  make_pool(50);
  int idx;
  xal::getmem(10, idx);
  double* a = xal::bl(idx);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(xal::bl(idx + 4), a + 4);
  for (int i = 0; i < 10; ++i) a[i] = i;
  EXPECT_EQ(*xal::bl(7), 6.0);
  for (int i = 1; i <= 20; ++i) xal::iputat(a, i, -i * 1000);
  int v = 0;
  xal::igetat(a, 20, v);
  EXPECT_EQ(v, -20000);
  xal::igetat(a, 3, v);
  EXPECT_EQ(v, -3000);
}

// ---------------------------------------------------------------- environment

TEST(PoolEnv, ProcessorCount) {
  const char* old = std::getenv("NUMBER_OF_PROCESSORS");
  const std::string saved = old ? old : "";
  struct {
    const char* value;
    int want;
  } cases[] = {{"8", 8}, {" 12", 12}, {"-3", 0}, {"x", 0}, {"0", 0}};
  for (const auto& c : cases) {
    ::setenv("NUMBER_OF_PROCESSORS", c.value, 1);
    EXPECT_EQ(xal::nprocenv(), c.want) << "'" << c.value << "'";
  }
  ::unsetenv("NUMBER_OF_PROCESSORS");
  EXPECT_EQ(xal::nprocenv(), int(::sysconf(_SC_NPROCESSORS_ONLN))) << "unset: online count";
  if (old) ::setenv("NUMBER_OF_PROCESSORS", saved.c_str(), 1);
}

TEST(PoolSystext, LeavesTheTextBlank) {
  std::string t(256, ' ');
  xal::systext(t);
  EXPECT_EQ(t, std::string(256, ' '));
}

}  // namespace
