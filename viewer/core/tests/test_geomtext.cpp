// The geometry texts against distances and angles worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/geomtext.h"
#include "viewer/core/rowarray.h"

namespace orvane {
namespace {

constexpr double kA = 0.52917706;  // angstrom per bohr

Rows2<double> rows(const std::vector<std::array<double, 3>>& xyz) {
  auto r = alloc_2d_double_array(int(xyz.size()), 3);
  for (std::size_t i = 0; i < xyz.size(); ++i)
    for (int k = 0; k < 3; ++k) r[int(i)][k] = xyz[i][std::size_t(k)];
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(GeomText, ZMatrixOfWaterAndAChain) {
  // O at the origin, H1 on z at 1.8 bohr, H2 in the xz plane.
  const double r2 = 1.8, th = 104.5 * M_PI / 180.0;
  const auto c = rows({{0, 0, 0}, {0, 0, 1.8}, {r2 * std::sin(th), 0, r2 * std::cos(th)}});
  std::string buf = "old";
  print_zmat(buf, c, std::vector<std::string>{"O", "H", "H"}, 3);
  const auto l = lines(buf);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "O ");
  char want[80];
  std::snprintf(want, sizeof want, "H    1 %9.4f", 1.8 * kA);
  EXPECT_EQ(l[1], want);
  // Third line: the H-H distance and the angle at the first H towards O.
  const double hh = 2.0 * r2 * std::sin(th / 2.0);
  const double at_h1 = (180.0 - 104.5) / 2.0;
  std::snprintf(want, sizeof want, "H    2 %9.4f   1 %9.4f", hh * kA, at_h1);
  EXPECT_EQ(l[2], want);

  // A fourth atom: its torsion against the three before it.
  const auto d = rows({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 2}});
  print_zmat(buf, d, std::vector<std::string>{"C", "C", "C", "Cl"}, 4);
  const auto m = lines(buf);
  ASSERT_EQ(m.size(), 4u);
  // +90 by the usual dihedral sign (clockwise seen along the middle bond).
  std::snprintf(want, sizeof want, "Cl   3 %9.4f   2 %9.4f   1 %9.4f", 2 * kA, 90.0, 90.0);
  EXPECT_EQ(m[3], want);

  print_zmat(buf, d, std::vector<std::string>{"Xe"}, 1);
  EXPECT_EQ(buf, "Xe\n");
  EXPECT_DOUBLE_EQ(zmat_angle(190.0), 170.0);
  EXPECT_DOUBLE_EQ(zmat_angle(180.0), 180.0);
}

TEST(GeomText, DeckGeometryAndCoordBlock) {
  const auto c = rows({{0, 0, 0}, {1.0, -2.0, 0.5}});
  std::string buf;
  print_inp(buf, c, std::vector<std::string>{"H", "Cl"}, 2);
  EXPECT_EQ(buf,
            "GEOM=XAL\n"
            "H     0.000000     0.000000     0.000000\n"
            "Cl    0.529177    -1.058354     0.264589\n");
  const std::vector<std::int32_t> el = {0, 16};
  const std::size_t n = print_coord(buf, c, std::vector<std::string>{"H", "Cl"}, el, 2);
  const auto l = lines(buf);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "$coord 0.529177");
  char want[160];
  std::snprintf(want, sizeof want, "H  %27.14f%20.14f%20.14f%20.14f%20.14f", 0.0, 0.0, 0.0, 1.0,
                double(1.008f));
  EXPECT_EQ(l[1], want);
  EXPECT_EQ(l[1].substr(l[1].size() - 16), "1.00800001621246");
  EXPECT_EQ(l[2].substr(0, 3), "Cl ");
  EXPECT_EQ(l[3], "$end");
  EXPECT_EQ(buf.substr(n), "$end");
}

}  // namespace
}  // namespace orvane
