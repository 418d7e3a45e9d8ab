// The strip tables against the rules they are built from: edges, strip
// sizes, the face rule and its eight exceptions, the winding, and the rows
// that are given as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "viewer/surf/cubetables.h"

namespace orvane::mc {
namespace {

// Corners run round the bottom square and then round the top one, while the bits of a case number
// run in x, y, z order. The two numberings agree for corners 0, 1, 4 and 5 and swap 2 with 3 and 6
// with 7.
constexpr int kPos[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Bit x + 2y + 4z of the case tells whether the corner is below the level. Corner 6 at (1, 1, 1)
// is bit 7, so in case 128 it is the single corner below.
bool below(int c, int corner_no) {
  const int* p = kPos[corner_no];
  return (c >> (p[0] + 2 * p[1] + 4 * p[2])) & 1;
}

// The sum counts the axes in which two corners differ: 1 for an edge, 2 for a face diagonal, 3 for
// a space diagonal and 0 for a corner with itself.
bool is_edge(int a, int b) {
  int d = 0;
  for (int x = 0; x < 3; ++x) d += std::abs(kPos[a][x] - kPos[b][x]);
  return d == 1;
}

using Pair = std::pair<int, int>;
using Strip = std::vector<Pair>;

// The pairs of case c stand in corner[] from count[c] up to count[c + 1], with a single -1 between
// strips. An empty range comes back as one empty strip, not as none; the loops over cases start at
// 1, past the empty case 0.
std::vector<Strip> strips_of(int c) {
  std::vector<Strip> out(1);
  for (int q = count[c]; q < count[c + 1];) {
    if (corner[q] == -1) {
      out.emplace_back();
      ++q;
      continue;
    }
    out.back().push_back({corner[q], corner[q + 1]});
    q += 2;
  }
  return out;
}

// Needs a case with at least one pair: substr(1) drops the blank before the first pair and would
// throw on an empty text.
std::string text_of(int c) {
  std::ostringstream s;
  bool first = true;
  for (const Strip& st : strips_of(c)) {
    if (!first) s << " |";
    first = false;
    for (const Pair& p : st) s << " " << p.first << "-" << p.second;
  }
  return s.str().substr(1);
}

// The tables write an edge from either end, as 0-1 in case 1 and 1-0 in case 2. Lower corner first
// makes both the same key in sets and maps.
Pair key(Pair p) { return p.first < p.second ? p : Pair{p.second, p.first}; }

std::array<double, 3> mid(Pair p) {
  return {(kPos[p.first][0] + kPos[p.second][0]) / 2.0, (kPos[p.first][1] + kPos[p.second][1]) / 2.0,
          (kPos[p.first][2] + kPos[p.second][2]) / 2.0};
}

// The triangles of a strip in drawing order (OpenGL's strip rule).
std::vector<std::array<Pair, 3>> triangles(const Strip& s) {
  std::vector<std::array<Pair, 3>> out;
  // Adding 2 on the left matters, as size() - 2 would wrap round for a strip of fewer than two
  // pairs. Five pairs give three triangles.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    // Odd triangles swap their first two vertices, or the winding would flip along the strip. The
    // second triangle of case 7 is 3-7, 1-5, 1-2.
    if (i % 2 == 0)
      out.push_back({s[i], s[i + 1], s[i + 2]});
    else
      out.push_back({s[i + 1], s[i], s[i + 2]});
  }
  return out;
}

// The faces, each as its corners in cyclic order.
const std::vector<std::array<int, 4>>& faces() {
  static const std::vector<std::array<int, 4>> f = {
      {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  return f;
}

// Boundary segments of a case's surface: triangle sides used once.
std::set<std::pair<Pair, Pair>> boundary(int c) {
  // A side shared by two triangles is inside the patch and counts 2. Case 3 has two triangles that
  // share 0-4 with 1-2, which leaves four boundary segments.
  std::map<std::pair<Pair, Pair>, int> uses;
  for (const Strip& s : strips_of(c))
    for (const auto& t : triangles(s))
      for (int e = 0; e < 3; ++e) {
        Pair u = key(t[e]), v = key(t[(e + 1) % 3]);
        if (v < u) std::swap(u, v);
        ++uses[{u, v}];
      }
  std::set<std::pair<Pair, Pair>> out;
  for (const auto& [side, n] : uses)
    if (n == 1) out.insert(side);
  return out;
}

// On a face with crossed edges e0..e3 (ring order), which corners the
// boundary cuts off: the corners whose two face edges are joined.
std::vector<int> cut_corners(int c, const std::array<int, 4>& f) {
  const auto b = boundary(c);
  std::vector<int> out;
  for (int i = 0; i < 4; ++i) {
    // The two edges of the face that meet at f[i]: to the next corner of the ring and, by i + 3,
    // to the previous one. They are ordered as boundary() stores them, or the lookup would miss.
    Pair u = key({f[i], f[(i + 1) % 4]}), v = key({f[i], f[(i + 3) % 4]});
    if (v < u) std::swap(u, v);
    if (b.count({u, v})) out.push_back(f[i]);
  }
  return out;
}

TEST(CubeTables, StartsOfTheLists) {
  EXPECT_EQ(count[0], 0);
  EXPECT_EQ(count[1], 0);
  EXPECT_EQ(count[255], 3296);
  for (int c = 1; c < 255; ++c) EXPECT_LT(count[c], count[c + 1]) << c;
}

TEST(CubeTables, TellingRows) {
  // Cases 1 and 254 cut the same three edges with the sides exchanged, so the last two pairs
  // change places and the winding turns over.
  const std::map<int, std::string> rows = {
      {1, "0-1 0-3 0-4"},
      {2, "1-5 1-2 1-0"},
      {3, "0-3 0-4 1-2 1-5"},
      {6, "1-2 1-0 1-5 | 3-2 3-7 3-0"},
      {7, "0-4 1-5 3-7 1-2 3-2"},
      {15, "1-5 2-6 0-4 3-7"},
      {60, "2-6 3-7 2-1 3-0 | 4-0 4-7 5-1 5-6"},
      {105, "0-1 0-3 0-4 | 2-3 2-1 2-6 | 5-4 5-6 5-1 | 7-6 7-4 7-3"},
      {107, "3-0 4-0 3-2 4-5 3-7 4-7 | 6-7 6-5 6-2"},
      {128, "6-7 6-2 6-5"},
      {254, "0-1 0-4 0-3"},
  };
  for (const auto& [c, text] : rows) EXPECT_EQ(text_of(c), text) << "case " << c;
}

TEST(CubeTables, EveryCaseCutsEachCrossedEdgeOnceInSmallStrips) {
  for (int c = 1; c < 255; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const auto strips = strips_of(c);
    EXPECT_GE(strips.size(), 1u);
    EXPECT_LE(strips.size(), 4u);
    std::set<Pair> used;
    for (const Strip& s : strips) {
      EXPECT_GE(s.size(), 3u);
      EXPECT_LE(s.size(), 7u);
      for (const Pair& p : s) {
        ASSERT_TRUE(is_edge(p.first, p.second)) << p.first << "-" << p.second;
        EXPECT_NE(below(c, p.first), below(c, p.second)) << p.first << "-" << p.second;
        used.insert(key(p));
      }
    }
    // every crossed edge of the cube carries a vertex
    int crossed = 0;
    for (int a = 0; a < 8; ++a)
      for (int b = a + 1; b < 8; ++b)
        if (is_edge(a, b) && below(c, a) != below(c, b)) ++crossed;
    // The pairs were checked above to be crossed edges, so equal numbers mean that none is left
    // out. Case 107 has nine, six in one strip and three in the other.
    EXPECT_EQ(int(used.size()), crossed);
  }
}

TEST(CubeTables, TrianglesWindCounterClockwiseFromAbove) {
  for (int c = 1; c < 255; ++c)
    for (const Strip& s : strips_of(c))
      for (const auto& t : triangles(s)) {
        const auto p0 = mid(t[0]), p1 = mid(t[1]), p2 = mid(t[2]);
        const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        // towards the at-or-above corners of the three edges
        double up[3] = {0, 0, 0};
        for (const Pair& e : t) {
          const int lo = below(c, e.first) ? e.first : e.second, hi = lo == e.first ? e.second : e.first;
          for (int x = 0; x < 3; ++x) up[x] += kPos[hi][x] - kPos[lo][x];
        }
        // The cross product must point to the upper side. Case 1 gives the normal (0.25, 0.25,
        // 0.25) and up (1, 1, 1), so 0.75. A triangle without area gives 0 and fails as well.
        EXPECT_GT(n[0] * up[0] + n[1] * up[1] + n[2] * up[2], 0.0) << "case " << c;
      }
}

TEST(CubeTables, SurfacePatchIsBoundedByTheCubeFaces) {
  for (int c = 1; c < 255; ++c)
    for (const auto& [u, v] : boundary(c)) {
      // Both edges of a segment must lie on one and the same face. A side used once that crosses
      // the inside of the cube would be a hole in the patch.
      const bool on_face = std::any_of(faces().begin(), faces().end(), [&](const auto& f) {
        auto in = [&](Pair p) {
          return std::count(f.begin(), f.end(), p.first) && std::count(f.begin(), f.end(), p.second);
        };
        return in(u) && in(v);
      });
      EXPECT_TRUE(on_face) << "case " << c;
    }
}

const std::set<int> kExceptions = {107, 109, 121, 151, 158, 182, 214, 233};

// Three corners of one side, each two on a face diagonal.
bool three_apart(int c, bool side_below) {
  std::vector<int> cs;
  for (int q = 0; q < 8; ++q)
    if (below(c, q) == side_below) cs.push_back(q);
  if (cs.size() != 3) return false;
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      int d = 0;
      for (int x = 0; x < 3; ++x) d += std::abs(kPos[cs[a]][x] - kPos[cs[b]][x]);
      if (d != 2) return false;
    }
  return true;
}

TEST(CubeTables, ExceptionsAreTheThreeDiagonalCornersAbove) {
  std::set<int> found;
  for (int c = 1; c < 255; ++c)
    if (three_apart(c, false)) found.insert(c);
  EXPECT_EQ(found, kExceptions);
}

TEST(CubeTables, FaceRuleKeepsBelowCornersApart) {
  for (int c = 1; c < 255; ++c) {
    // Stays -1 outside the exceptions, which turns cut_above off for the case.
    int highest = -1;
    if (kExceptions.count(c))
      for (int q = 0; q < 8; ++q)
        if (!below(c, q)) highest = q;
    for (const auto& f : faces()) {
      const bool d0 = below(c, f[0]) && below(c, f[2]) && !below(c, f[1]) && !below(c, f[3]);
      const bool d1 = below(c, f[1]) && below(c, f[3]) && !below(c, f[0]) && !below(c, f[2]);
      if (!d0 && !d1) continue;
      const bool cut_above = highest >= 0 && std::count(f.begin(), f.end(), highest);
      std::vector<int> want;
      // Picks the below corners, or the above ones when cut_above is set. In case 107 the highest
      // corner above is 6: face 4, 5, 6, 7 holds it and wants 4 and 6, while face 0, 3, 7, 4 wants
      // 0 and 7. The ring order matches that of cut_corners().
      for (int q : f)
        if (below(c, q) != cut_above) want.push_back(q);
      EXPECT_EQ(cut_corners(c, f), want) << "case " << c;
    }
  }
}

TEST(CubeTables, ExceptionsCutOffTheHighestCornerAndMirrorsGiveThreeTriangles) {
  for (int c : kExceptions) {
    // Taking c from 255 flips all eight bits, so above and below change places: 107 becomes 148,
    // with corners 3, 4 and 6 below.
    const int mirror = 255 - c;
    ASSERT_TRUE(three_apart(mirror, true));
    const auto ex = strips_of(c);
    std::vector<std::size_t> sizes;
    for (const Strip& s : ex) sizes.push_back(s.size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 6})) << "case " << c;
    int highest = -1;
    for (int q = 0; q < 8; ++q)
      if (!below(c, q)) highest = q;
    for (const Strip& s : ex)
      if (s.size() == 3)
        for (const Pair& p : s) EXPECT_TRUE(p.first == highest || p.second == highest) << c;
    const auto mi = strips_of(mirror);
    ASSERT_EQ(mi.size(), 3u) << "case " << mirror;
    for (const Strip& s : mi) EXPECT_EQ(s.size(), 3u) << "case " << mirror;
  }
}

}  // namespace
}  // namespace orvane::mc
