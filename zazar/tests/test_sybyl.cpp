// zazar_sybyl's table rules and defaults, each against its closed-form
// energy (kcal/mol): the stretch, bend, torsion and out-of-plane sums are
// halved, van der Waals pairs use K ((r*/r)^12 - 2 (r*/r)^6).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zazar/zazar.h"

namespace {

using namespace xal::zazar;

// Sybyl type numbers.
constexpr int C3 = 1, C2 = 2, O3 = 8, O2 = 9, H = 13, Br = 14, I = 17, Si = 27;

const double kPi = std::acos(-1.0);

struct Atoms {
  std::vector<int> type;
  std::vector<double> xyz;
};

// A chain a-b-c-d: bonds r1, r2, r3, angles of 120 degrees, dihedral phi.
std::vector<double> chain(double r1, double r2, double r3, double phi_deg) {
  const double t = 60.0 * kPi / 180.0, p = phi_deg * kPi / 180.0;
  return {-r1 * std::cos(t), r1 * std::sin(t), 0.0,  0.0, 0.0, 0.0, r2, 0.0, 0.0,
          r2 + r3 * std::cos(t), r3 * std::sin(t) * std::cos(p), r3 * std::sin(t) * std::sin(p)};
}

double energy(const std::vector<int>& type, const std::vector<double>& start,
              const std::vector<double>& at, const std::vector<std::array<int, 3>>& bonds,
              double cutoff) {
  Molecule m;
  m.n = int(type.size());
  m.type = type;
  m.xyz = at;
  m.conn.assign(std::size_t(m.n * m.n), 0);
  for (const auto& [i, j, v] : bonds)
    m.conn[std::size_t(i - 1 + (j - 1) * m.n)] = m.conn[std::size_t(j - 1 + (i - 1) * m.n)] = v;
  return ff_energy(Field::Sybyl, m, cutoff, {}, start);
}

double half_k(double k, double d) { return 0.5 * k * d * d; }
double vdw(double eps, double rstar, double r) {
  const double a6 = std::pow(rstar / r, 6);
  return eps * (a6 * a6 - 2 * a6);
}

TEST(SybylRules, ClosedFormEnergies) {
  const std::vector<double> ab = {0, 0, 0, 1.6, 0, 0};
  const double deg = kPi / 180.0;
  auto bent = [&](double r, double ang) {
    return std::vector<double>{r, 0, 0, 0, 0, 0, r * std::cos(ang * deg), r * std::sin(ang * deg), 0};
  };
  struct Case {
    const char* name;
    std::vector<int> type;
    std::vector<double> start, at;
    std::vector<std::array<int, 3>> bonds;
    double cutoff, expect;
  };
  const Case cases[] = {
      {"C.3-C.3 1.54/633.6", {C3, C3}, ab, ab, {{1, 2, 1}}, 100, half_k(633.6, 0.06)},
      {"C.3-Br keeps its starting length, k 600", {C3, Br}, {0, 0, 0, 2.0, 0, 0},
       {0, 0, 0, 2.1, 0, 0}, {{1, 2, 1}}, 100, half_k(600, 0.1)},
      {"H-Si without an entry: 1.008/700", {Si, H}, {0, 0, 0, 1.1, 0, 0}, {0, 0, 0, 1.1, 0, 0},
       {{1, 2, 1}}, 100, half_k(700, 1.1 - 1.008)},
      {"H-H row 115: 0.742/500", {H, H}, {0, 0, 0, 0.8, 0, 0}, {0, 0, 0, 0.8, 0, 0}, {{1, 2, 1}},
       100, half_k(500, 0.8 - 0.742)},
      {"I-I row 150: 2.666/500", {I, I}, {0, 0, 0, 2.7, 0, 0}, {0, 0, 0, 2.7, 0, 0}, {{1, 2, 1}},
       100, half_k(500, 2.7 - 2.666)},
      {"O.2 apex keeps its starting angle, k 0.02", {Br, O2, Br}, bent(2.0, 100), bent(2.0, 110),
       {{1, 2, 1}, {2, 3, 1}}, 100, half_k(0.02, 10.0)},
      {"type -1 is OO: radius 0, eps 1", {C3, -1}, {0, 0, 0, 2.0, 0, 0}, {0, 0, 0, 2.0, 0, 0}, {},
       100, vdw(std::sqrt(0.107), 1.7000000476837158, 2.0)},
      {"type 0 is OO too", {0, C3}, {0, 0, 0, 2.0, 0, 0}, {0, 0, 0, 2.0, 0, 0}, {}, 100,
       vdw(std::sqrt(0.107), 1.7000000476837158, 2.0)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(energy(c.type, c.start, c.at, c.bonds, c.cutoff), c.expect, 1e-9) << c.name;
}

TEST(SybylRules, HydrogenOnO3HasNoTermWithO2) {
  // O.3-H and an O.2 atom 3.2 A from the oxygen on the far side of the
  // hydrogen, against the O.2 atom 60 A away: only the O-O pair changes.
  const std::vector<int> t = {O3, H, O2};
  const std::vector<std::array<int, 3>> b = {{1, 2, 1}};
  const std::vector<double> near = {0, 0, 0, 0.96, 0, 0, 3.2, 0, 0},
                            far = {0, 0, 0, 0.96, 0, 0, 60.0, 0, 0};
  const double rs = 2 * 1.5199999809265137;
  EXPECT_NEAR(energy(t, near, near, b, 100) - energy(t, far, far, b, 100),
              vdw(0.116, rs, 3.2) - vdw(0.116, rs, 60.0), 1e-9);
}

TEST(SybylRules, TorsionEntries) {
  // Bonds and angles stay, the cut-off of 2.2 A leaves out the 1-4 pairs:
  // the energy difference is the torsion's alone.
  struct Case {
    const char* name;
    std::vector<int> type;
    int central;       // bond value of b-c
    double phi0, phi1;  // degrees
    double expect;      // E(phi1) - E(phi0)
  };
  const Case cases[] = {
      {"C.2-C.2 single, entry 26 (V 1.424, n -2)", {Br, C2, C2, Br}, 1, 0, 90, 1.424},
      {"C.2=C.2 double, entry 25 (V 12.5, n -2)", {Br, C2, C2, Br}, 2, 0, 90, 12.5},
      {"H-C.2-C.3-H, entry 12 (V 0.274, n 3)", {H, C2, C3, H}, 1, 60, 0, 0.274},
  };
  for (const Case& c : cases) {
    const double r1 = c.type[0] == H ? 1.09 : 1.9, r2 = 1.45;
    const std::vector<std::array<int, 3>> b = {{1, 2, 1}, {2, 3, c.central}, {3, 4, 1}};
    const std::vector<double> x0 = chain(r1, r2, r1, c.phi0), x1 = chain(r1, r2, r1, c.phi1);
    EXPECT_NEAR(energy(c.type, x0, x1, b, 2.2) - energy(c.type, x0, x0, b, 2.2), c.expect, 1e-9)
        << c.name;
  }
}

TEST(SybylRules, OutOfPlaneEqualOnBothSides) {
  // A C.2 centre 0.1 A above and below the plane of its three neighbours.
  std::vector<double> up = {0, 0, 0.1, 1.9, 0, 0, -0.95, 1.645, 0, -0.95, -1.645, 0};
  std::vector<double> down = up;
  down[2] = -0.1;
  const std::vector<int> t = {C2, Br, Br, Br};
  const std::vector<std::array<int, 3>> b = {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}};
  std::vector<double> flat = up;
  flat[2] = 0.0;
  const double e_up = energy(t, flat, up, b, 100), e_down = energy(t, flat, down, b, 100);
  EXPECT_GT(e_up, energy(t, flat, flat, b, 100));
  EXPECT_NEAR(e_up, e_down, 1e-10);
}

}  // namespace
