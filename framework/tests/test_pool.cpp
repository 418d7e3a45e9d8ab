// Work pool.
//  PoolRequests   request sequences: indices, overflow at the pool's end
//  PoolSizes      negative and oversized requests stop
//  PoolElements   byte-size variants round up to whole words
//  PoolRelease    relmem floor, marks and their nesting
//  PoolLimits     the 100th/101st mark, the 19999th/20000th request
//  PoolAlloc      allocation sizes, word pointers, integer views
//  PoolEnv        the processor count from NUMBER_OF_PROCESSORS
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace {

// A pool of `words` words set up as the job does (meminit with base 0).
class PoolJob : public xaltest::FreshJob {
 protected:
  // ASSERT_EQ returns from this helper only, so after a failed allocation meminit is skipped but
  // the calling test runs on. Tests that call it again get a new pool and an empty request table,
  // whose first index is 1.
  void make_pool(int words) {
    int st = -1;
    xal::allocwork(words, st);
    ASSERT_EQ(st, 0);
    xal::meminit(0);
  }
  static int nreq() { return xaltest::pool_requests(); }
};

// ---------------------------------------------------------------- requests

struct SeqCase {
  const char* why;
  std::vector<int> sizes;
  // One entry for each request that returned. A request that stops adds none, so a sequence that
  // stops has fewer entries here than in sizes.
  std::vector<int> first;  // indices returned before the stop, when any
  const char* stop;        // expected second report line, or nullptr
};

class PoolRequests : public PoolJob, public ::testing::WithParamInterface<SeqCase> {};

TEST_P(PoolRequests, IndicesAndOverflow) {
  const SeqCase& c = GetParam();
  make_pool(100);
  std::vector<int> got;
  // The index is stored only after getmem returns. Because got is captured by reference, the
  // indices collected before a stop can still be compared once expect_termination has come back.
  const auto run = [&] {
    for (int n : c.sizes) {
      int idx = -1;
      xal::getmem(n, idx);
      got.push_back(idx);
    }
  };
  // With {40, 61, 0} the first request takes words 1 to 40 and the second would end at 40 + 61 =
  // 101, one past the pool of 100. The run ends there, so the trailing 0 is never requested and
  // got holds just {1}.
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

// The second request needs 30 + 71 = 101 words. The report counts it as request 2 although it
// failed, while the high-water mark stays at the 30 words that were really handed out.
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

// ---------------------------------------------------------------- sizes

struct SizeCase {
  const char* why;
  // The 64-bit reference parameter picks the 64-bit overload where a function has several.
  // ElemCase takes int& and so picks the versions that return an int index.
  void (*fn)(xal::PoolWord, xal::PoolWord&);
  std::vector<xal::PoolWord> sizes;  // the last one stops
  const char* stop;                  // expected second report line
};

class PoolSizes : public PoolJob, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PoolSizes, StopThroughTheFatalPath) {
  const SizeCase& c = GetParam();
  make_pool(1000);
  std::vector<xal::PoolWord> got;
  const auto t = xaltest::expect_termination([&] {
    for (xal::PoolWord n : c.sizes) {
      xal::PoolWord idx = -1;
      c.fn(n, idx);
      got.push_back(idx);
    }
  });
  EXPECT_EQ(t.status, 1);
  // Each size but the last must return and the last must stop, so exactly one index is missing. A
  // stop that came too early would leave got shorter still.
  EXPECT_EQ(got.size(), c.sizes.size() - 1) << c.why << ": nothing returned from the stop";
  EXPECT_NE(output().find(c.stop), std::string::npos) << c.why << "\n" << output();
}

constexpr xal::PoolWord kMaxWord = std::numeric_limits<xal::PoolWord>::max();

// The amount reported is the last word the request would need: 10 + 2^40 = 1099511627786, and 2^33
// four-byte elements at two to a word give 4294967296. After 3 words an aligned block starts at
// word 9 and would end at 8 + 995 = 1003. For 10 + kMaxWord the sum does not fit in 64 bits, and
// the report shows the largest value in place of a wrapped one. Negative sizes are reported as
// passed in, before any rounding: -1 elements rounded up to words would give 0 and be accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PoolSizes,
    ::testing::Values(
        SizeCase{"a negative size inside a sequence", xal::getmem, {100, -50},
                 " negative request size, request no., size parameters:2 -50"},
        SizeCase{"negative elements are not rounded to zero words", xal::getmem4, {-1},
                 " negative request size, request no., size parameters:1 -1"},
        SizeCase{"negative bytes", xal::getmem1, {-9},
                 " negative request size, request no., size parameters:1 -9"},
        SizeCase{"a size past 32 bits", xal::getmem, {10, xal::PoolWord(1) << 40},
                 " memory overflow request no., amount needed parameters:2 1099511627786"},
        SizeCase{"a size whose end would overflow 64 bits", xal::getmem, {10, kMaxWord},
                 " memory overflow request no., amount needed parameters:2 9223372036854775807"},
        SizeCase{"elements past 32 bits", xal::getmem4, {xal::PoolWord(1) << 33},
                 " memory overflow request no., amount needed parameters:1 4294967296"},
        SizeCase{"an aligned request past the end", xal::getmem_aligned, {3, 995},
                 " memory overflow request no., amount needed parameters:2 1003"}));

// A zero-length request moves no index, so all three return 1, yet each takes its own entry in the
// request table. Code that counts requests for a later relmem has to count these too.
TEST_F(PoolJob, ZeroSizesAreRequests) {
  make_pool(10);
  xal::PoolWord a = 0, b = 0, c = 0;
  xal::getmem(0, a);
  xal::getmem4(0, b);
  xal::getmem_aligned(0, c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(nreq(), 3);
  EXPECT_TRUE(xal::pool_ints(b, 0).empty());
}

TEST_F(PoolJob, NegativeReleaseStops) {
  make_pool(10);
  int idx;
  xal::getmem(1, idx);
  const auto t = xaltest::expect_termination([] { xal::relmem(-1); });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find("** Error no. 1 in relmem **"), std::string::npos) << output();
  // The refused release leaves the table as it was.
  EXPECT_EQ(nreq(), 1);
}

TEST_F(PoolJob, AnAddressBeyondAnIntIndexStopsItsIntCaller) {
  // 2^31 + 16 words of address space, never touched; skipped where the
  // machine cannot reserve them.
  int st = -1;
  // The 16 words beyond 2^31 matter: the one-word request at the end still fits in the pool, so
  // the stop can come only from the index and not from a memory overflow.
  xal::allocwork((xal::PoolWord(1) << 31) + 16, st);
  if (st != 0) GTEST_SKIP() << "no 16 GiB of address space here";
  xal::meminit(0);
  xal::PoolWord big = 0, wide = 0;
  // This request takes words 1 to 2^31, so the next free index is 2147483649, two above the
  // largest 32-bit int. The 64-bit overload returns it, the int overload must stop.
  xal::getmem(xal::PoolWord(1) << 31, big);
  xal::getmem(0, wide);
  EXPECT_EQ(wide, (xal::PoolWord(1) << 31) + 1) << "a 64-bit index is returned whole";
  const auto t = xaltest::expect_termination([] {
    int idx = 0;
    xal::getmem(1, idx);
  });
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(output().find(" pool address beyond a 32-bit index, request no., address parameters:3 2147483649"),
            std::string::npos)
      << output();
  xal::freework(st);
}

// ---------------------------------------------------------------- alignment

std::uintptr_t address_of(xal::PoolWord word) {
  return reinterpret_cast<std::uintptr_t>(xal::bl(word));
}

// Sixty-four bytes are eight words, so the aligned indices are 1, 9, 17 and so on. That holds only
// because word 1 itself lies on a 64-byte boundary, which the first loop checks for several pool
// sizes, odd ones included.
TEST_F(PoolJob, BaseAndAlignedRequestsOnSixtyFourBytes) {
  for (int words : {1, 7, 1000, 100003}) {
    make_pool(words);
    EXPECT_EQ(address_of(1) % 64, 0u) << words << " words";
  }
  make_pool(100);
  // From each free word, the aligned request starts on the next multiple
  // of eight words (plus one) and ends n words on.
  struct {
    // After 9 words the next free index is 10, which moves up to 17. After 8 words it is 9,
    // already aligned, and no padding is added. The case with n = 0 shows that an empty aligned
    // request still moves the next free index to the boundary.
    xal::PoolWord before, n, want;
  } cases[] = {{0, 5, 1}, {3, 10, 9}, {8, 1, 9}, {9, 0, 17}, {15, 2, 17}};
  for (const auto& c : cases) {
    // Clears the request table, so that each case starts again at index 1.
    xal::meminit(0);
    xal::PoolWord idx = 0, next = 0;
    xal::getmem(c.before, idx);
    xal::getmem_aligned(c.n, idx);
    EXPECT_EQ(idx, c.want) << c.before;
    EXPECT_EQ(address_of(idx) % 64, 0u) << c.before;
    xal::getmem(0, next);
    EXPECT_EQ(next, c.want + c.n) << "the block ends n words after its start";
    // Withdraws the zero-length probe and the aligned request. The next index returning to before
    // + 1 shows that the padding belongs to the aligned request and is not an entry of its own.
    xal::relmem(2);
    xal::getmem(0, next);
    EXPECT_EQ(next, c.before + 1) << "padding and block go with one release";
  }
}

// ---------------------------------------------------------------- views

TEST_F(PoolJob, TypedViewsReadBackWhatWasWritten) {
  make_pool(200);
  // An integer request between two double requests, each written through
  // its own view and read back through fresh views.
  xal::PoolWord id1 = 0, ii = 0, id2 = 0;
  xal::getmem(7, id1);
  xal::getmem4(13, ii);  // 7 words
  xal::getmem(5, id2);
  auto d1 = xal::pool_doubles(id1, 7);
  auto iv = xal::pool_ints(ii, 13);
  auto d2 = xal::pool_doubles(id2, 5);
  ASSERT_EQ(iv.size(), 13u);
  for (std::size_t k = 0; k < d1.size(); ++k) d1[k] = 0.5 + double(k);
  for (std::size_t k = 0; k < iv.size(); ++k) iv[k] = -7 * int(k) + (1 << 30);
  for (std::size_t k = 0; k < d2.size(); ++k) d2[k] = -1e300 * double(k);
  const auto r1 = xal::pool_doubles(id1, 7);
  const auto ri = xal::pool_ints(ii, 13);
  const auto r2 = xal::pool_doubles(id2, 5);
  for (std::size_t k = 0; k < r1.size(); ++k) EXPECT_EQ(r1[k], 0.5 + double(k));
  for (std::size_t k = 0; k < ri.size(); ++k) EXPECT_EQ(ri[k], -7 * int(k) + (1 << 30));
  for (std::size_t k = 0; k < r2.size(); ++k) EXPECT_EQ(r2[k], -1e300 * double(k));
  // The integers lie two to a word from the request's first byte, as the
  // mixed-record accessors read them.
  int v = 0;
  // igetat counts from 1, so element 13 is the one written with k = 12.
  xal::igetat(xal::bl(ii), 13, v);
  EXPECT_EQ(v, -7 * 12 + (1 << 30));
  EXPECT_EQ(static_cast<void*>(xal::pool_doubles(id2, 5).data()), static_cast<void*>(xal::bl(id2)));
}

TEST_F(PoolJob, IntegerLifetimeStartedOverAWordRequest) {
  make_pool(20);
  xal::PoolWord w = 0;
  xal::getmem(4, w);
  const auto d = xal::pool_doubles(w, 4);
  for (double& x : d) x = 3.25;
  // The four words were written as doubles, and pool_start_ints makes them usable as eight
  // integers, two to a word. After this call they are read through pool_ints, no longer through d.
  const auto iv = xal::pool_start_ints(w, 8);
  for (int k = 0; k < 8; ++k) iv[std::size_t(k)] = k * k;
  EXPECT_EQ(xal::pool_ints(w, 8)[7], 49);
  // After the release the words hold doubles again.
  xal::relmem(1);
  xal::getmem(4, w);
  const auto d2 = xal::pool_doubles(w, 4);
  for (double& x : d2) x = -2.0;
  EXPECT_EQ(xal::pool_doubles(w, 4)[3], -2.0);
}

TEST_F(PoolJob, ViewsOutsideTheArrayStop) {
  make_pool(10);
  // Valid words are 1 to 10. Three integers from word 10 need words 10 and 11, and 21 integers
  // from word 1 need 11 words. With kMaxWord the end of the view cannot be computed by plain
  // addition without overflow. The last case shows that a view of length zero is still refused
  // when its address is 12.
  struct {
    bool ints;
    xal::PoolWord addr, n;
  } cases[] = {{false, 0, 1}, {false, 10, 2}, {false, 1, -1}, {true, 10, 3}, {true, 1, 21},
               {false, 1, kMaxWord}, {true, 12, 0}};
  for (const auto& c : cases) {
    const auto t = xaltest::expect_termination([&] {
      if (c.ints)
        (void)xal::pool_ints(c.addr, c.n);
      else
        (void)xal::pool_doubles(c.addr, c.n);
    });
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(output().find(" pool view outside the work array"), std::string::npos)
        << c.addr << " " << c.n;
  }
  EXPECT_EQ(xal::pool_doubles(10, 1).size(), 1u) << "the last word is inside";
  EXPECT_EQ(xal::pool_ints(10, 2).size(), 2u);
}

// ---------------------------------------------------------------- elements

struct ElemCase {
  const char* name;
  void (*fn)(xal::PoolWord, int&);
  int n;
  // The expected number of words, measured as the distance between the index returned and the
  // index of a zero-length request made right after it. Nine two-byte elements are 18 bytes, hence
  // 3 words; nine four-byte elements are 36 bytes, hence 5.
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
  // Asking for more releases than there are requests is no error: the count goes from 3 to the
  // floor of 1, and the next free index is 11.
  xal::relmem(5);
  EXPECT_EQ(nreq(), 1);
  xal::getmem(0, idx);
  EXPECT_EQ(idx, 11) << "request 1 keeps its 10 words";
  // The zero-length request just made is number 2, and this withdraws it, leaving request 1.
  xal::relmem(1);
  EXPECT_EQ(nreq(), 1);
}

// The floor of one request must not create a request where there was none: the count stays 0 and
// the next index is still 1.
TEST_F(PoolJob, RelmemOnAnEmptyTableStaysEmpty) {
  make_pool(100);
  xal::relmem(1);
  EXPECT_EQ(nreq(), 0);
  int idx;
  xal::getmem(5, idx);
  EXPECT_EQ(idx, 1);
}

// The outer mark is set at 1 request. Three requests of 5 words make 4, and the 7 words under the
// inner mark make 5 and raise the high-water mark to 15 + 7 = 22. Leaving the block goes back to
// 4, relmark back to 1, and the high-water mark is not lowered by either.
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
  int n, m;
  xal::PoolWord l, a, h, b;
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
  // The count is raised before the limit is checked, so the status shows 101 marks, not 100.
  EXPECT_NE(output().find(" memory marks=101"), std::string::npos);
}

TEST_F(PoolJob, Request19999FitsNextStops) {
  // Large enough that the request limit is reached long before the memory runs out.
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
  // The 19999 requests fill 39998 words and the one-word request that stops adds one more, giving
  // 39999. The request number has a field of four characters, which 20000 does not fit, hence the
  // asterisks above.
  EXPECT_NE(out.find(" last used address=    39999"), std::string::npos) << out;
}

// ---------------------------------------------------------------- allocation

TEST_F(PoolJob, AllocationSizes) {
  // Zero and negative sizes succeed and give an empty pool. The two failing sizes come after the
  // pool of 1000 words, so the 0 expected from them also shows that a failed allocation does not
  // leave the earlier size in force.
  struct {
    std::int64_t words;
    int status, avail;
  } cases[] = {
      {0, 0, 0},
      {-5, 0, 0},
      {1000, 0, 1000},
      {std::int64_t(1) << 60, -1, 0},  // 8 EiB: the allocation fails
      {std::numeric_limits<std::int64_t>::max(), -1, 0},  // bytes beyond a size_t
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
  // Twenty integers fill exactly the ten words of the request and overwrite the doubles stored
  // above. The position counts from 1, so 20 is the last valid one here.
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
  // Copied before the first setenv, which may invalidate the text that getenv pointed to.
  // Afterwards old serves only to tell whether the variable was set.
  const std::string saved = old ? old : "";
  // A leading blank is accepted. A variable that is set but holds no positive number gives 0 and
  // does not fall back to the online count, which is used only when the variable is unset.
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
  // The environment is shared by the whole process, so the old value is put back for the tests
  // that follow. The checks above are EXPECTs and cannot leave the test before this line.
  if (old) ::setenv("NUMBER_OF_PROCESSORS", saved.c_str(), 1);
}

TEST(PoolSystext, LeavesTheTextBlank) {
  std::string t(256, ' ');
  xal::systext(t);
  EXPECT_EQ(t, std::string(256, ' '));
}

}  // namespace
