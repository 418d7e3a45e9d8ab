// Row arrays: growth and shrinking keep the values that stay, failed growth
// leaves the array as it was.
#include <gtest/gtest.h>

#include <cstddef>

#include "viewer/core/memgate.h"
#include "viewer/core/rowarray.h"

namespace orvane {
namespace {

// Refuses every allocation of at least `limit` bytes.
bool refuse_large(std::size_t bytes, void* limit) {
  // The limit is read through the pointer at each request, so the variable must outlive the gate.
  // A block of exactly the limit is refused.
  return bytes < *static_cast<std::size_t*>(limit);
}
// With this gate in place, whatever still succeeds did so without asking for a new block.
bool refuse_all(std::size_t, void*) { return false; }

TEST(RowArray, TwoDimensionalGrowthKeepsRowsForEveryElementType) {
  auto ints = alloc_2d_int_array(2, 3);
  auto floats = alloc_2d_float_array(2, 3);
  auto doubles = alloc_2d_double_array(2, 3);
  auto chars = alloc_2d_char_array(2, 3);
  // An array that could not be allocated must not be indexed, so the test stops here.
  ASSERT_TRUE(ints && floats && doubles && chars);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // Every place gets its own value, 12 for row 1, column 2, so rows that change places are
      // noticed. The fractions 0.5 and 0.25 are exact in binary, which allows comparison without a
      // tolerance.
      ints[r][c] = 10 * r + c;
      floats[r][c] = 0.5f * float(10 * r + c);
      doubles[r][c] = 0.25 * (10 * r + c);
      chars[r][c] = char('a' + 3 * r + c);
    }
  // The arguments are the new row count, the columns and the old row count, which tells how many
  // rows to keep.
  ASSERT_TRUE(realloc_2d_int_array(ints, 5, 3, 2));
  ASSERT_TRUE(realloc_2d_float_array(floats, 5, 3, 2));
  ASSERT_TRUE(realloc_2d_double_array(doubles, 5, 3, 2));
  ASSERT_TRUE(realloc_2d_char_array(chars, 5, 3, 2));
  EXPECT_EQ(ints.rows(), 5);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(ints[r][c], 10 * r + c);
      EXPECT_EQ(floats[r][c], 0.5f * float(10 * r + c));
      EXPECT_EQ(doubles[r][c], 0.25 * (10 * r + c));
      EXPECT_EQ(chars[r][c], char('a' + 3 * r + c));
    }
  // The fresh rows are usable.
  for (int r = 2; r < 5; ++r) ints[r][2] = r;
  EXPECT_EQ(ints[4][2], 4);
}

TEST(RowArray, ShrinkingKeepsTheFirstRows) {
  auto a = alloc_2d_double_array(5, 3);
  for (int r = 0; r < 5; ++r) a[r][0] = r + 0.5;
  // Here the old count, 5, exceeds the new one, 2, so only the new count of rows may be copied.
  ASSERT_TRUE(realloc_2d_double_array(a, 2, 3, 5));
  EXPECT_EQ(a.rows(), 2);
  EXPECT_EQ(a[0][0], 0.5);
  EXPECT_EQ(a[1][0], 1.5);
}

TEST(RowArray, TriangularRowsGrowAndStay) {
  auto t = alloc_tri_double_array(4);
  ASSERT_TRUE(t);
  double v = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) t[i][j] = ++v;
  // Rows 0..3 hold 1..4 values one after another.
  EXPECT_EQ(t[3][3], 10.0);
  // Asking for the size the array already has must not move it: pointers to its rows stay good.
  const double* before = t[0];
  ASSERT_TRUE(realloc_tri_double_array(t, 4, 4));
  EXPECT_EQ(t[0], before);
  ASSERT_TRUE(realloc_tri_double_array(t, 6, 4));
  EXPECT_EQ(t.rows(), 6);
  // Counting starts again to replay the fill, 1 to 10, over the four old rows.
  v = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(t[i][j], ++v);
  for (int j = 0; j < 6; ++j) t[5][j] = j;  // row 5 has six places
  EXPECT_EQ(t[5][5], 5.0);
}

TEST(RowArray, FreeingNoneOrEmptyIsHarmless) {
  Rows2<double> none;
  dealloc_2d_double_array(none, 0);
  // An array without rows is still valid, unlike one never allocated; only freeing it makes
  // valid() false, as the last line checks.
  auto empty = alloc_2d_int_array(0, 3);
  EXPECT_TRUE(empty.valid());
  EXPECT_EQ(empty.rows(), 0);
  dealloc_2d_int_array(empty, 0);
  TriRows<double> tnone;
  dealloc_tri_double_array(tnone, 0);
  Rows3<float> pnone;
  dealloc_3d_float_array(pnone, 0, 0);
  EXPECT_FALSE(none.valid() || empty.valid() || tnone.valid() || pnone.valid());
}

TEST(RowArray, ThreeDimensionalGrowthInRowsKeepsEveryValue) {
  auto a = alloc_3d_float_array(500, 100, 3);
  ASSERT_TRUE(a);
  // Since r * 3 + c stays below 300, no two places share a value, and the largest, 499299, is
  // still exact in a float.
  for (int p = 0; p < 500; ++p)
    for (int r = 0; r < 100; ++r)
      for (int c = 0; c < 3; ++c) a(p, r)[c] = float(p * 1000 + r * 3 + c);
  // New planes, rows and columns come first, then the old planes and rows. Here only the middle
  // dimension grows.
  ASSERT_TRUE(realloc_3d_float_array(a, 500, 200, 3, 500, 100));
  EXPECT_EQ(a.rows(), 200);
  int wrong = 0;
  for (int p = 0; p < 500; ++p)
    for (int r = 0; r < 100; ++r)
      for (int c = 0; c < 3; ++c) wrong += a(p, r)[c] != float(p * 1000 + r * 3 + c);
  EXPECT_EQ(wrong, 0);
  // Planes change too: the kept planes keep their rows.
  auto d = alloc_3d_double_array(2, 2, 2);
  d(1, 1)[1] = 7.0;
  ASSERT_TRUE(realloc_3d_double_array(d, 3, 2, 2, 2, 2));
  EXPECT_EQ(d(1, 1)[1], 7.0);
  auto i = alloc_3d_int_array(3, 2, 2);
  i(0, 1)[0] = 4;
  // Drops two planes and doubles the rows in one call; the value in the remaining plane must
  // survive both.
  ASSERT_TRUE(realloc_3d_int_array(i, 1, 4, 2, 3, 2));
  EXPECT_EQ(i(0, 1)[0], 4);
  EXPECT_EQ(i.planes(), 1);
}

TEST(RowArray, FailedGrowthLeavesTheArrayValidAndUnchanged) {
  auto a = alloc_2d_double_array(3, 3);
  auto t = alloc_tri_double_array(3);
  auto p = alloc_3d_float_array(2, 3, 3);
  a[2][2] = 9.0;
  t[2][2] = 8.0;
  p(1, 2)[2] = 7.0f;
  const double* row = a[0];
  {
    // The inner block limits the refusal to the calls within it.
    GateScope gate(refuse_all, nullptr);
    EXPECT_FALSE(realloc_2d_double_array(a, 300, 3, 3));
    EXPECT_FALSE(realloc_2d_double_array(a, 3, 4, 3));  // a new column count is a copy
    EXPECT_FALSE(realloc_tri_double_array(t, 30, 3));
    EXPECT_FALSE(realloc_3d_float_array(p, 2, 30, 3, 2, 3));
    // A refused first allocation shows as an invalid array, which the caller has to test for.
    EXPECT_FALSE(alloc_2d_int_array(2, 2).valid());
  }
  EXPECT_EQ(a.rows(), 3);
  // The same address, not just equal values, shows that the old block was never given up.
  EXPECT_EQ(a[0], row);
  EXPECT_EQ(a[2][2], 9.0);
  EXPECT_EQ(t.rows(), 3);
  EXPECT_EQ(t[2][2], 8.0);
  EXPECT_EQ(p.rows(), 3);
  EXPECT_EQ(p(1, 2)[2], 7.0f);
}

TEST(RowArray, ProbeAsksForOneBlockOfRowsTimesColumnsPlusRows) {
  // 10 by 10 needs 110 places, 440 bytes with four-byte floats, just under the limit of 441. One
  // more column makes 120 places or 480 bytes, which is refused.
  std::size_t limit = (10 * 10 + 10) * sizeof(float) + 1;
  GateScope gate(refuse_large, &limit);
  EXPECT_EQ(test_alloc_2d_float_array(10, 10), 1);
  EXPECT_EQ(test_alloc_2d_float_array(10, 11), 0);
}

}  // namespace
}  // namespace orvane
