// Removal of nearly dependent functions from a domain.
//  LmRemDep.Cases  a well-conditioned domain (one diagonalisation, the
//      lines at print level 3); two identical functions (the later
//      removed, two passes); the lowest eigenvalue exactly at the
//      threshold (kept) and just below it (removed); a pair domain's
//      negative label; the stop when the last function would go
//  LmRemDep.Memo  a domain that starts from an earlier one's list ends as
//      that one did (the whole starting list, the count of its passes)
//      without a diagonalisation; another list is computed afresh
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "mp2/local/lmremdep.h"
#include "tests/support/xaltest.h"

namespace {

using I16 = std::vector<std::int16_t>;

class LmRemDep : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(100000);
  }
};

// The Gram matrix of the columns of V (rows x cols by columns).
std::vector<double> gram(const std::vector<double>& V, int rows, int cols) {
  std::vector<double> G(std::size_t(cols * cols), 0.0);
  for (int a = 0; a < cols; ++a)
    for (int b = 0; b < cols; ++b)
      for (int r = 0; r < rows; ++r)
        G[std::size_t(a + cols * b)] += V[std::size_t(r + rows * a)] * V[std::size_t(r + rows * b)];
  return G;
}

TEST_F(LmRemDep, Cases) {
  // five functions: 2 and 4 the same vector, the others independent
  const int nf = 5;
  const std::vector<double> V = {1, 0, 0, 0, 0.1,  0, 1, 0.2, 0, 0,  0.1, 0, 1, 0, 0,
                                 0, 1, 0.2, 0, 0,  0, 0, 0, 1, 0.3};
  const std::vector<double> ovl = gram(V, 5, nf);

  // well conditioned: 1, 3, 5
  int n = 3, count = 0;
  double secs = 0.0;
  I16 list = {1, 3, 5, 9};
  xal::lmremdep(n, list, ovl.data(), nf, 1e-7, 7, 3, count, secs);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(list, (I16{1, 3, 5, 9}));
  EXPECT_EQ(count, 1);
  EXPECT_NE(output().find(" 0 functions removed from domain for 7\n Dimension: 3\n AOs: 1 3 5\n"), std::string::npos)
      << output();

  // 1, 2, 3, 4: the later of the identical pair goes
  n = 4;
  count = 0;
  list = {1, 2, 3, 4};
  xal::lmremdep(n, list, ovl.data(), nf, 1e-7, -3, 3, count, secs);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((I16{list[0], list[1], list[2]}), (I16{1, 2, 3}));
  EXPECT_EQ(count, 2);
  EXPECT_NE(output().find(" 1 functions removed from domain for -3\n Dimension: 3\n AOs: 1 2 3\n"), std::string::npos)
      << output();

  // a diagonal block: lowest eigenvalue 0.25 exactly
  const std::vector<double> diag = {1, 0, 0, 0, 0.25, 0, 0, 0, 2};
  for (const auto& [thr, left] : {std::pair{0.25, 3}, std::pair{std::nextafter(0.25, 1.0), 2}}) {
    n = 3;
    list = {1, 2, 3};
    xal::lmremdep(n, list, diag.data(), 3, thr, 1, 1, count, secs);
    EXPECT_EQ(n, left) << thr;
    if (left == 2) EXPECT_EQ((I16{list[0], list[1]}), (I16{1, 3}));
  }

  // one function below the threshold: the domain would be empty
  const std::vector<double> tiny = {1e-9};
  const std::string out = stop_output([&] {
    int one = 1, c = 0;
    double s = 0.0;
    I16 l = {1};
    xal::lmremdep(one, l, tiny.data(), 1, 1e-7, -4, 1, c, s);
  });
  EXPECT_NE(out.find("The last function of the domain -4 is below the redundancy threshold"), std::string::npos)
      << out;
}

TEST_F(LmRemDep, Memo) {
  // six functions: 2 = 4 and 3 = 6, the others independent
  const int nf = 6;
  const std::vector<double> V = {1, 0, 0, 0, 0.1, 0,  0, 1, 0.2, 0, 0, 0,  0.1, 0, 1, 0, 0, 0.3,
                                 0, 1, 0.2, 0, 0, 0,  0, 0, 0, 1, 0.3, 0,  0.1, 0, 1, 0, 0, 0.3};
  const std::vector<double> ovl = gram(V, 6, nf);
  xal::LmremMemo memo;
  int n = 6, count = 0;
  double secs = 0.0;
  I16 first = {1, 2, 3, 4, 5, 6, 9};
  xal::lmremdep(n, first, ovl.data(), nf, 1e-7, -1, 1, count, secs, &memo);
  // one of 2 and 4 and one of 3 and 6 go (the null space is two-fold)
  EXPECT_EQ(n, 4);
  const I16 kept(first.begin(), first.begin() + 4);
  const auto has = [&kept](int f) { return std::count(kept.begin(), kept.end(), f) == 1; };
  EXPECT_TRUE(has(1) && has(5) && has(2) != has(4) && has(3) != has(6)) << ::testing::PrintToString(kept);
  EXPECT_EQ(count, 3);  // two removals and the last pass
  EXPECT_EQ(memo.done.size(), 1u);

  int again = 6, count2 = 0;
  double secs2 = 0.0;
  I16 second = {1, 2, 3, 4, 5, 6, 8};
  xal::lmremdep(again, second, ovl.data(), nf, 1e-7, -2, 1, count2, secs2, &memo);
  EXPECT_EQ(again, 4);
  // every starting entry as the first call left it, the rest untouched
  EXPECT_EQ((I16(second.begin(), second.begin() + 6)), (I16(first.begin(), first.begin() + 6)));
  EXPECT_EQ(second[6], 8);
  EXPECT_EQ(count2, 3);
  EXPECT_EQ(secs2, 0.0);
  EXPECT_EQ(memo.done.size(), 1u);

  // another start is its own case
  int three = 3, count3 = 0;
  I16 other = {2, 4, 5};
  xal::lmremdep(three, other, ovl.data(), nf, 1e-7, -3, 1, count3, secs2, &memo);
  EXPECT_EQ(three, 2);
  EXPECT_EQ((I16{other[0], other[1]}), (I16{2, 5}));
  EXPECT_EQ(count3, 2);
  EXPECT_EQ(memo.done.size(), 2u);
}

}  // namespace
