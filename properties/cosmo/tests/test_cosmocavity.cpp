// The cavity (cosmo_surf and its builder), against geometry computed here:
//   CosmoCavity.SingleAtom        area 4 pi R^2, volume 4 pi R^3 / 3, the
//                                 frame, segments on the sphere, the outer
//                                 copies, the distance limit; both cavity
//                                 types, three point sets
//   CosmoCavity.TwoSpheres        open cavity: the exposed part of each
//                                 solvent sphere (spherical caps) times
//                                 4 pi R^2, within 1.5 %
//   CosmoCavity.ThreeSpheres      the same from the Monte-Carlo fixture
//                                 (tools/make_cosmo_mc_areas.py)
//   CosmoCavity.Runs              runs of the basis-point list: from entry 1,
//                                 continued across atoms, free points only,
//                                 each in its best segment's run, areas
//                                 count x R^2 4 pi / nppa
//   CosmoCavity.Cones             a hydrogen clusters with the wide cone
//                                 (cos 4 theta), other atoms with cos 2 theta
//   CosmoCavity.Buried            an atom inside another: no segments, its frame
//   CosmoCavity.PointOnSphere     a grid point exactly on a neighbour's
//                                 sphere is free
//   CosmoCavity.TwoAtomSeam       one free circle of 2 pi: 21 arc points,
//                                 the record (1, 2, 21, npspher) with the
//                                 band areas, closed area above open
//   CosmoCavity.SeamRecords       water and a ring: records in pair order,
//                                 segments owned by the pair, kappa <= 1
//   CosmoCavity.CircleInsideThird no record for a circle inside a sphere
//   CosmoCavity.ParallelReference a tessellated grid (p along the bond)
//   CosmoCavity.TripleTable       the odd and the too-long table, the
//                                 ordering of the triple points
//   CosmoCavity.Capacity          message A at maxnps + 1 seeds, message B
//   CosmoCavity.Room              the SCF's room holds what the builder
//                                 makes (nspa 12, 42, 92; closed and open)
//   CosmoCavity.PointSets         which set each count takes, errors 1-3
//   CosmoCavity.SeamFile          written beside and renamed; no file for
//                                 an open cavity; the failures
//   CosmoCavity.Determinism       two calls, the same surface; input kept
//   CosmoCavity.ReportLines       the three lines of the report
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/keys.h"
#include "properties/cosmo/constsint.h"
#include "properties/cosmo/cosmoint.h"
#include "properties/cosmo/tests/cosmofix.h"

namespace {

using cosmotest::Atom;
using cosmotest::kPi;
using cosmotest::Surface;
namespace key = xal::key;

double dist(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

class CosmoCavity : public cosmotest::CosmoJob {
 protected:
  // The stop of a cavity build: error number and message of cosmo_surf.
  void expect_surf_stop(Surface s, int maxnps, int errnum, const std::string& message) {
    stop_output([&] { surf(s, maxnps); });
    EXPECT_EQ(xal::getchtrim(key::errm1), "** Error no. " + std::to_string(errnum) + " in cosmo_surf **");
    EXPECT_EQ(xal::getchtrim(key::errm2), " " + message);
    xal::io::open(cosmotest::kLogUnit, (dir / "log.txt").string(),
                  {xal::io::Status::Unknown, {}, {}, 0, true});
  }
};

// An atom of atoms_of: x, y, z, nuclear charge, COSMO radius (bohr).
using Rows = std::vector<std::vector<double>>;

TEST_F(CosmoCavity, SingleAtom) {
  const struct {
    const char* card;
    int charge;
    double R;
  } cases[] = {
      {"cosm", 6, 3.78}, {"cosm lcav=0", 6, 3.78}, {"cosm nppa=1442", 1, 2.4566},
      {"cosm nppa=92 lcav=0 rsol=0", 8, 3.25}, {"cosm nspa=362 rout=0.5", 17, 3.87},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    card(std::string(c.card) + "\n");
    const Surface s = surf(atoms_of({{0.0, 0.0, 0.0, double(c.charge), c.R}}), 1000);
    const double R = c.R, rsolv = xal::getrvalf(key::c_rsolv), routf = xal::getrvalf(key::c_routf);
    EXPECT_NEAR(s.area, 4 * kPi * R * R, 1e-12 * s.area);
    EXPECT_NEAR(s.volume, 4 * kPi * R * R * R / 3, 1e-4 * s.volume);
    EXPECT_NEAR(s.area_sum(1, s.nps), s.area, 1e-12 * s.area);
    EXPECT_EQ(s.npspher, s.nps);
    EXPECT_EQ(s.npsd, 2 * s.nps);
    EXPECT_EQ(xal::getivalf(key::c_nip), 0);
    // The frame of a lone atom.
    const double want[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};  // T11, T21, T31, T12, ...
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s.tm[std::size_t(k)], want[k]) << k;
    EXPECT_DOUBLE_EQ(s.srad[0], R + rsolv);
    for (int x = 0; x < 3; ++x) EXPECT_LE(std::abs(s.xyzcav[std::size_t(x)]), 1e-5);
    // Segments on the inner sphere, outer copies on R + routf rsolv.
    const double g = (R + routf * rsolv) / R;
    for (int i = 0; i < s.nps; ++i) {
      const double* p = &s.cosurf[3 * std::size_t(i)];
      const double* q = &s.cosurf[3 * std::size_t(s.nps + i)];
      EXPECT_NEAR(dist(p, s.xyzcav.data()), R, 1e-12);
      EXPECT_NEAR(dist(q, s.xyzcav.data()), R + routf * rsolv, 1e-12);
      EXPECT_NEAR(s.ar[std::size_t(s.nps + i)], g * g * s.ar[std::size_t(i)], 1e-13);
      EXPECT_EQ(s.iatsp[std::size_t(s.nps + i)], 1);
      EXPECT_EQ(s.nar[std::size_t(s.nps + i)], s.nar[std::size_t(i)]);
      EXPECT_EQ(s.nsetf[std::size_t(s.nps + i)], s.nsetf[std::size_t(i)]);
    }
    const double disex = xal::getrvalf(key::c_disex);
    EXPECT_NEAR(s.disex2, 4 * disex * disex * R * R, 1e-12 * s.disex2);
  }
}

// Exposed fraction of solvent sphere i (radius si) next to sphere j at
// distance d: the cap beyond the contact ring, (1 + cos a) / 2.
double outside_two(double si, double sj, double d) {
  return 0.5 * (1.0 + (si * si + d * d - sj * sj) / (2 * si * d));
}

TEST_F(CosmoCavity, TwoSpheres) {
  // Measured largest deviation of the point counting: 0.18 % (row 1).
  const struct {
    double R1, R2, d;
    const char* card;
  } cases[] = {
      {3.78, 3.78, 2.9, "cosm lcav=0"},        {3.78, 2.4566, 2.05, "cosm lcav=0"},
      {3.25, 2.4566, 1.8, "cosm lcav=0"},      {3.0, 2.0, 4.2, "cosm lcav=0 rsol=0"},
      {3.78, 3.78, 6.5, "cosm lcav=0 rsol=0.5"}, {3.0, 1.5, 3.0, "cosm lcav=0 nppa=1442"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.d) + " " + c.card);
    card(std::string(c.card) + "\n");
    const Surface s = surf(atoms_of({{0.0, 0.0, 0.0, 6, c.R1}, {0.0, c.d * 0.8, c.d * 0.6, 7, c.R2}}),
                           1000);
    const double rs = xal::getrvalf(key::c_rsolv);
    const double s1 = c.R1 + rs, s2 = c.R2 + rs;
    const double ref = 4 * kPi * (c.R1 * c.R1 * outside_two(s1, s2, c.d) +
                                  c.R2 * c.R2 * outside_two(s2, s1, c.d));
    EXPECT_NEAR(s.area, ref, 0.015 * ref);
    EXPECT_NEAR(s.area_sum(1, s.nps), ref, 0.015 * ref);
    EXPECT_EQ(s.nps, s.npspher);
  }
}

TEST_F(CosmoCavity, ThreeSpheres) {
  // Measured largest deviation: 0.46 % ("triangle").
  std::ifstream f(xaltest::source_path("properties/cosmo/tests/data/cosmo_mc_areas.txt"));
  ASSERT_TRUE(f);
  int cases = 0;
  for (std::string line; std::getline(f, line);) {
    std::istringstream ls(line);
    std::string word, name;
    ls >> word >> name;
    if (word != "case") continue;
    double rsolv = 0.0;
    Rows rows;
    std::vector<double> frac;
    while (std::getline(f, line) && line != "end") {
      std::istringstream l2(line);
      l2 >> word;
      if (word == "rsolv") l2 >> rsolv;
      if (word == "atom") {
        std::vector<double> a(5);
        l2 >> a[0] >> a[1] >> a[2] >> a[4];
        a[3] = 6;
        rows.push_back(a);
      }
      if (word == "fraction")
        for (double x; l2 >> x;) frac.push_back(x);
    }
    SCOPED_TRACE(name);
    card("cosm lcav=0\n");
    xal::setrval(key::c_rsolv, rsolv);
    const Surface s = surf(atoms_of(rows), 1000);
    double ref = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) ref += 4 * kPi * rows[i][4] * rows[i][4] * frac[i];
    EXPECT_NEAR(s.area, ref, 0.015 * ref);
    EXPECT_NEAR(s.area_sum(1, s.nps), ref, 0.015 * ref);
    ++cases;
  }
  EXPECT_EQ(cases, 4);
}

const std::vector<Atom> kWater = {
    {"O", 8, 0.0, 0.0, 0.2217}, {"H", 1, 0.0, 1.4309, -0.8867}, {"H", 1, 0.0, -1.4309, -0.8867}};

TEST_F(CosmoCavity, Runs) {
  for (const char* c : {"cosm", "cosm nppa=362 nspa=42", "cosm nspa=1000"}) {
    SCOPED_TRACE(c);
    card(std::string(c) + "\n");
    molecule(kWater);
    const Surface s = cavity(1000);
    const double w = 4 * kPi / s.nppa;
    int F = 1;
    std::vector<int> seen(3 * std::size_t(s.nppa), 0);
    for (int i = 0; i < s.npspher; ++i) {
      const int a = s.iatsp[std::size_t(i)];
      const double R = s.srad[std::size_t(a - 1)] - xal::getrvalf(key::c_rsolv);
      EXPECT_EQ(s.nsetf[std::size_t(i)], F) << "segment " << i + 1;
      EXPECT_GT(s.nar[std::size_t(i)], 0);
      EXPECT_NEAR(s.ar[std::size_t(i)], s.nar[std::size_t(i)] * R * R * w, 1e-13);
      F += s.nar[std::size_t(i)];
      // The segment's direction, and each of its points.
      double dir[3];
      for (int x = 0; x < 3; ++x)
        dir[x] = (s.cosurf[3 * std::size_t(i) + std::size_t(x)] - s.xyzcav[3 * std::size_t(a - 1) + std::size_t(x)]) / R;
      for (int e = 0; e < s.nar[std::size_t(i)]; ++e) {
        const int k = s.nset[std::size_t(s.nsetf[std::size_t(i)] - 1 + e)];
        ASSERT_GE(k, 1);
        ASSERT_LE(k, s.nppa);
        EXPECT_EQ(seen[std::size_t((a - 1) * s.nppa + k - 1)]++, 0) << "point " << k << " twice";
        const std::vector<double> p = s.grid_point(a, k);
        // Free: outside every other solvent sphere.
        double x[3];
        for (int t = 0; t < 3; ++t) x[t] = s.xyzcav[3 * std::size_t(a - 1) + std::size_t(t)] + s.srad[std::size_t(a - 1)] * p[std::size_t(t)];
        for (int b = 1; b <= 3; ++b)
          if (b != a) {
            EXPECT_GE(dist(x, &s.xyzcav[3 * std::size_t(b - 1)]), s.srad[std::size_t(b - 1)]);
          }
        // In the run of the segment of its atom nearest to it.
        const double own = p[0] * dir[0] + p[1] * dir[1] + p[2] * dir[2];
        for (int j = 0; j < s.npspher; ++j) {
          if (s.iatsp[std::size_t(j)] != a) continue;
          double d2[3];
          for (int t = 0; t < 3; ++t)
            d2[t] = (s.cosurf[3 * std::size_t(j) + std::size_t(t)] - s.xyzcav[3 * std::size_t(a - 1) + std::size_t(t)]) / R;
          EXPECT_LE(p[0] * d2[0] + p[1] * d2[1] + p[2] * d2[2], own + 1e-12);
        }
      }
    }
  }
}

TEST_F(CosmoCavity, Cones) {
  // 12 seeds of a hydrogen at nspa 42 lie 37.4 degrees from the farthest
  // points: inside the hydrogen cone (cos 4 theta, 70.7 degrees), outside
  // the 35.4 degrees of cos 2 theta, which would add segments.
  const struct {
    const char* card;
    int charge, segments;
    double cone;
  } cases[] = {
      {"cosm nspa=50", 1, 12, std::cos(4 * std::sqrt(4.0 / 42))},
      {"cosm nspa=50", 6, 42, std::cos(2 * std::sqrt(4.0 / 42))},
      {"cosm", 1, 32, 0.6718759},
      {"cosm", 6, 92, 0.9142964},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " charge " + std::to_string(c.charge));
    card(std::string(c.card) + "\n");
    const Surface s = surf(atoms_of({{0.0, 0.0, 0.0, double(c.charge), 2.5}}), 1000);
    EXPECT_EQ(s.nps, c.segments);
    double lowest = 1.0;
    for (int i = 0; i < s.nps; ++i) {
      double dir[3];
      for (int x = 0; x < 3; ++x) dir[x] = (s.cosurf[3 * std::size_t(i) + std::size_t(x)] - s.xyzcav[std::size_t(x)]) / 2.5;
      for (int e = 0; e < s.nar[std::size_t(i)]; ++e) {
        const std::vector<double> p = s.grid_point(1, s.nset[std::size_t(s.nsetf[std::size_t(i)] - 1 + e)]);
        lowest = std::min(lowest, p[0] * dir[0] + p[1] * dir[1] + p[2] * dir[2]);
      }
      // The area element of 1082 points: R^2 * 0.0116140.
      if (s.nppa == 1082) {
        EXPECT_NEAR(s.ar[std::size_t(i)] / s.nar[std::size_t(i)], 2.5 * 2.5 * 0.0116140, 3e-7);
      }
    }
    EXPECT_GE(lowest, c.cone);
  }
}

TEST_F(CosmoCavity, Buried) {
  card("cosm\n");
  const double R1 = 3.78;
  const Surface s = surf(atoms_of({{0.0, 0.0, 0.0, 6, R1}, {0.0, 0.0, 0.4, 1, 1.2}}), 1000);
  for (int i = 0; i < s.npsd; ++i) EXPECT_EQ(s.iatsp[std::size_t(i)], 1);
  EXPECT_NEAR(s.area, 4 * kPi * R1 * R1, 1e-12 * s.area);
  EXPECT_NEAR(s.volume, 4 * kPi * R1 * R1 * R1 / 3, 1e-4 * s.volume);
  EXPECT_EQ(xal::getivalf(key::c_nip), 0);
  // Its frame all the same: a1 towards atom 1.
  EXPECT_NEAR(s.tm[9 + 6], -1.0, 1e-9);
}

TEST_F(CosmoCavity, PointOnSphere) {
  // Atom 1's grid point 12, (1, 0, 0) in its frame (a1 towards atom 3, a
  // small atom closest to it but not touching it), lies at distance 0.5
  // from atom 2: on its sphere it is free, a little inside it is buried.
  for (double s2 : {0.5, 0.5 + 1e-9, 0.5 - 1e-9}) {
    card("cosm rsol=0 ampr=0 nppa=12 nspa=12 lcav=0\n");
    const Surface s = surf(atoms_of({{0, 0, 0, 6, 1.0}, {1.0, 0.5, 0, 6, s2}, {1.05, 0, 0, 6, 0.02}}), 100);
    bool listed = false;
    for (int i = 0; i < s.npspher; ++i) {
      if (s.iatsp[std::size_t(i)] != 1) continue;
      for (int e = 0; e < s.nar[std::size_t(i)]; ++e)
        listed = listed || s.nset[std::size_t(s.nsetf[std::size_t(i)] - 1 + e)] == 12;
    }
    const std::vector<double> p = s.grid_point(1, 12);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(listed, s2 <= 0.5) << s2;
  }
}

TEST_F(CosmoCavity, TwoAtomSeam) {
  for (const char* c : {"cosm", "cosm nppa=1442", "cosm rsol=1.0 nspa=362"}) {
    SCOPED_TRACE(c);
    card(std::string(c) + "\n");
    const Rows atoms = {{0.0, 0.0, 0.0, 6, 3.78}, {0.0, 2.2, 2.0, 8, 3.25}};
    const Surface open_s = [&] {
      xal::setival(key::c_lcavit, 0);
      Surface s = surf(atoms_of(atoms), 1000);
      xal::setival(key::c_lcavit, 1);
      return s;
    }();
    const Surface s = surf(atoms_of(atoms), 1000);
    EXPECT_GT(s.area, open_s.area);
    EXPECT_EQ(xal::getivalf(key::c_nip), 1);
    const Seam f = read_seam();
    ASSERT_EQ(f.nip, 1);
    // The whole circle free: 21 arc points, 11 apexes on side 1 (segments
    // of atom 2), then 10 on side 2 (atom 1), after the sphere segments.
    EXPECT_EQ(f.ints, (std::vector<int>{1, 2, 21, s.npspher}));
    EXPECT_EQ(s.nps, s.npspher + 21);
    for (int t = 0; t < 21; ++t) EXPECT_EQ(s.iatsp[std::size_t(s.npspher + t)], t < 11 ? 2 : 1) << t;
    const double rs = xal::getrvalf(key::c_rsolv);
    const double d = dist(&s.xyzcav[0], &s.xyzcav[3]);
    double o[6];
    xal::cosmo_bandarea(3.78, 3.25, d, rs, o[0], o[1], o[2], o[3], o[4], o[5]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.reals[std::size_t(k)], o[2 + k], 1e-12 * std::abs(o[2 + k]));
    // The seam segments cover the band: their areas against the two cone
    // halves of the closed form (measured 0.33 to 0.42 %).
    const double band = s.area_sum(s.npspher + 1, s.nps);
    EXPECT_NEAR(band, o[2] + o[3], 0.01 * (o[2] + o[3]));
    EXPECT_NEAR(s.area - open_s.area, band, 1e-9 * s.area);
  }
}

TEST_F(CosmoCavity, SeamRecords) {
  for (const char* c : {"cosm", "cosm rsol=0.5"}) {
    SCOPED_TRACE(c);
    card(std::string(c) + "\n");
    std::vector<Atom> ring;
    for (int k = 0; k < 6; ++k) {
      const double t = k * kPi / 3.0;
      ring.push_back({"C", 6, 2.64 * std::cos(t), 2.64 * std::sin(t), 0.0});
    }
    for (const auto& mol : {kWater, ring}) {
      molecule(mol);
      const Surface s = cavity();
      const Seam f = read_seam();
      EXPECT_EQ(f.nip, xal::getivalf(key::c_nip));
      EXPECT_GE(f.nip, 1);
      const double rs = xal::getrvalf(key::c_rsolv);
      int last_i = 0, last_j = 0, next = s.npspher;
      for (int r = 0; r < f.nip; ++r) {
        const int i = f.ints[4 * std::size_t(r)], j = f.ints[4 * std::size_t(r) + 1];
        const int n = f.ints[4 * std::size_t(r) + 2], n0 = f.ints[4 * std::size_t(r) + 3];
        EXPECT_LT(i, j);
        EXPECT_TRUE(i > last_i || (i == last_i && j > last_j)) << "record " << r + 1;
        EXPECT_GE(n0, next);
        for (int t = n0; t < n0 + n; ++t) {
          const int a = s.iatsp[std::size_t(t)];
          EXPECT_TRUE(a == i || a == j) << t;
        }
        next = n0 + n;
        last_i = i;
        last_j = j;
        // Four reals: the band values times one kappa in (0, 1].
        double o[6];
        const double R1 = s.srad[std::size_t(i - 1)] - rs, R2 = s.srad[std::size_t(j - 1)] - rs;
        xal::cosmo_bandarea(R1, R2, dist(&s.xyzcav[3 * std::size_t(i - 1)], &s.xyzcav[3 * std::size_t(j - 1)]),
                            rs, o[0], o[1], o[2], o[3], o[4], o[5]);
        const double kappa = f.reals[4 * std::size_t(r)] / o[2];
        EXPECT_GT(kappa, 0.0);
        EXPECT_LE(kappa, 1.0 + 1e-14);
        for (int k = 1; k < 4; ++k)
          EXPECT_NEAR(f.reals[4 * std::size_t(r) + std::size_t(k)], kappa * o[2 + k], 1e-12 * std::abs(o[2 + k]));
      }
      EXPECT_LE(next, s.nps);
    }
  }
}

TEST_F(CosmoCavity, CircleInsideThird) {
  card("cosm rsol=0\n");
  // The circle of atoms 1 and 2 (radius 1.118) lies inside sphere 3.
  const Surface s = surf(atoms_of({{-1.0, 0, 0, 6, 1.5}, {1.0, 0, 0, 6, 1.5}, {0, 0, 0, 6, 1.3}}), 1000);
  const Seam f = read_seam();
  ASSERT_EQ(f.nip, 2);
  EXPECT_EQ(f.ints[0], 1);
  EXPECT_EQ(f.ints[1], 3);
  EXPECT_EQ(f.ints[4], 2);
  EXPECT_EQ(f.ints[5], 3);
  EXPECT_GT(s.nps, s.npspher);
}

TEST_F(CosmoCavity, ParallelReference) {
  // Direction 1 of a tessellated grid is (-1, 0, 0), so the reference
  // vector of the last atom lies on its bond; the seam is built all the same.
  for (const char* c : {"cosm nppa=1442", "cosm nppa=362 ampr=0"}) {
    SCOPED_TRACE(c);
    card(std::string(c) + "\n");
    const Surface s = surf(atoms_of({{0, 0, 0, 6, 3.78}, {0.5, 1.0, 2.1, 6, 3.78}}), 1000);
    const Seam f = read_seam();
    ASSERT_EQ(f.nip, 1);
    EXPECT_EQ(f.ints[2], 21);
    EXPECT_EQ(s.nps, s.npspher + 21);
    for (int i = 0; i < 3 * s.npsd; ++i) ASSERT_TRUE(std::isfinite(s.cosurf[std::size_t(i)])) << i;
    for (int i = 0; i < s.npsd; ++i) ASSERT_GT(s.ar[std::size_t(i)], 0.0) << i;
    EXPECT_TRUE(std::isfinite(s.area));
  }
}

TEST_F(CosmoCavity, TripleTable) {
  const struct {
    int ntrp;
    const char* message;
  } bad[] = {{3, "COSMO problem: odd ntrp in consts.f: 3"},
             {1, "COSMO problem: odd ntrp in consts.f: 1"},
             {10002, "COSMO problem: ntrp  too big in consts.f: 10002"}};
  for (const auto& b : bad) {
    int st = 0;
    std::string msg(100, ' ');
    EXPECT_FALSE(xal::triple_count_ok(b.ntrp, st, msg));
    EXPECT_EQ(st, -1);
    EXPECT_EQ(msg, xal::pad(b.message, 100));
  }
  int st = 0;
  std::string msg(100, '#');
  for (int n : {0, 2, 10000}) EXPECT_TRUE(xal::triple_count_ok(n, st, msg));
  EXPECT_EQ(msg, std::string(100, '#'));

  using T = xal::TriplePoint;
  const double tp = 2 * kPi;
  const struct {
    std::vector<T> in, out;
    bool arcs;
  } cases[] = {
      {{{1.0, -1}, {-1.0, 1}}, {{-1.0, 1}, {1.0, -1}}, true},
      // A leading entering point goes past 2 pi.
      {{{0.5, -1}, {2.0, 1}}, {{2.0, 1}, {0.5 + tp, -1}}, true},
      {{{-2.0, -1}, {-1.0, -1}, {0.5, 1}, {1.0, 1}}, {{0.5, 1}, {1.0, 1}, {-2.0 + tp, -1}, {-1.0 + tp, -1}}, true},
      // Equal angles keep their order.
      {{{0.3, 1}, {0.3, -1}}, {{0.3, 1}, {0.3, -1}}, true},
      // Nothing but entering points: the moves end, no free arcs.
      {{{0.1, -1}, {0.2, -1}}, {}, false},
  };
  for (const auto& c : cases) {
    std::vector<T> t = c.in;
    EXPECT_EQ(xal::order_triple_points(t.data(), int(t.size())), c.arcs);
    if (!c.arcs) continue;
    for (std::size_t k = 0; k < t.size(); ++k) {
      EXPECT_DOUBLE_EQ(t[k].phi, c.out[k].phi) << k;
      EXPECT_EQ(t[k].type, c.out[k].type) << k;
    }
  }
}

TEST_F(CosmoCavity, Capacity) {
  // Seeds of a lone carbon at nspa 92: 92 fit into 92, not into 91.
  card("cosm\n");
  const Surface one = atoms_of({{0, 0, 0, 6, 3.78}});
  EXPECT_EQ(surf(one, 92).nps, 92);
  expect_surf_stop(one, 91, 4,
                   "COSMO: consts: nps is greater than maxnps - use bigger maxnps if possible");
  // Water at nspa 42 (12 for hydrogen): its 66 seeds fit into 66, but the
  // closed cavity's segments pass that count: message B with both numbers
  // in five columns.
  card("cosm nspa=50\n");
  molecule(kWater);
  const Surface full = cavity(2000);
  ASSERT_GT(full.nps, 66);
  ASSERT_LE(full.nps, 2 * 66);
  Surface w;
  w.crad = full.crad;
  w.coord = full.coord;
  w.iz = full.iz;
  char num[32];
  std::snprintf(num, sizeof num, "%5d%5d", full.nps, 66);
  expect_surf_stop(w, 66, 4,
                   std::string(" nps is greater than maxnps (") + num +
                       ") --choose bigger maxnps if possible");
  // A capacity the count fits exactly passes.
  EXPECT_EQ(surf(w, full.nps).nps, full.nps);
  // Benzene at nspa 12: 144 seeds, but the closed cavity's segments would
  // pass twice that: refused as they come (message A), never written past
  // the arrays; with room for all of them, message B.
  card("cosm nspa=12\n");
  std::vector<Atom> ring;
  for (int k = 0; k < 12; ++k) {
    const double t = k * kPi / 3.0, r = k < 6 ? 2.64 : 4.69;
    ring.push_back({k < 6 ? "C" : "H", k < 6 ? 6.0 : 1.0, r * std::cos(t), r * std::sin(t), 0.0});
  }
  molecule(ring);
  const Surface b = cavity(3000);
  ASSERT_GT(b.nps, 2 * 144);
  Surface bz;
  bz.crad = b.crad;
  bz.coord = b.coord;
  bz.iz = b.iz;
  expect_surf_stop(bz, 144, 4,
                   "COSMO: consts: nps is greater than maxnps - use bigger maxnps if possible");
  const int room = (b.nps + 1) / 2;
  std::snprintf(num, sizeof num, "%5d%5d", b.nps, room);
  expect_surf_stop(bz, room, 4,
                   std::string(" nps is greater than maxnps (") + num +
                       ") --choose bigger maxnps if possible");
}

// The room the SCF gives the segment arrays holds what the builder makes,
// seams included, for every admissible nspa down to 12 (where the sphere
// estimate of cosmo_radii is short); an open cavity keeps that estimate.
TEST_F(CosmoCavity, Room) {
  std::vector<Atom> ring;
  for (int k = 0; k < 12; ++k) {
    const double t = k * kPi / 3.0, r = k < 6 ? 2.64 : 4.69;
    ring.push_back({k < 6 ? "C" : "H", k < 6 ? 6.0 : 1.0, r * std::cos(t), r * std::sin(t), 0.0});
  }
  for (const char* c : {"cosm nspa=12", "cosm nspa=42", "cosm", "cosm nspa=12 rsol=0.5", "cosm nspa=12 lcav=0"}) {
    card(std::string(c) + "\n");
    for (const auto& mol : {kWater, ring}) {
      SCOPED_TRACE(std::string(c) + (mol.size() == 3 ? ", water" : ", benzene"));
      molecule(mol);
      Surface s = cavity(5000);  // room to spare
      int mx = 0, nratom = 0;
      xal::cosmo_radii(int(mol.size()), s.crad.data(), s.coord.data(), s.iz.data(), mx, nratom);
      const int room = xal::cosmo_segment_room(nratom, s.crad.data(), s.coord.data(), mx);
      if (xal::getivalf(key::c_lcavit) == 0) {
        EXPECT_EQ(room, mx);
      } else {
        EXPECT_GE(room, mx);
      }
      EXPECT_GE(room, s.nps);
      EXPECT_EQ(surf(s, room).nps, s.nps);
    }
  }
}

TEST_F(CosmoCavity, PointSets) {
  card("cosm\n");
  const Surface one = atoms_of({{0, 0, 0, 6, 3.78}});
  std::vector<double> fixed(3 * 1082), tess(3 * 1442);
  xal::cosmo_sph1082(fixed.data());
  int st = 0;
  std::string msg(100, ' ');
  xal::cosmo_sphpts(1442, tess.data(), st, msg);
  EXPECT_EQ(surf(one, 1000).dirvec, fixed);
  xal::setival(key::c_nppa, 1442);
  EXPECT_EQ(surf(one, 1000).dirvec, tess);
  const std::string count =
      "COSMO: value of nspa, nsph, or nppa not allowed: it must be 10*3**k*4**l+2";
  xal::setival(key::c_nppa, 1000);
  expect_surf_stop(one, 1000, 3, count);
  xal::setival(key::c_nppa, 1082);
  xal::setival(key::c_nsph, 33);
  expect_surf_stop(one, 1000, 2, count);
  xal::setival(key::c_nspa, 2);
  expect_surf_stop(one, 1000, 1, count);
}

TEST_F(CosmoCavity, SeamFile) {
  card("cosm\n");
  const Rows two = {{0, 0, 0, 6, 3.78}, {0, 0, 3.0, 6, 3.78}};
  const std::string name = xal::getchtrim(key::c_sude);
  surf(atoms_of(two), 1000);
  const std::string first = read_file("xal_scr_job.cosmo_sude");
  EXPECT_FALSE(std::filesystem::exists(name + ".new"));
  // Layout: the count, four reals, four integers.
  std::istringstream is(first);
  std::string l1, l2, l3, rest;
  std::getline(is, l1);
  std::getline(is, l2);
  std::getline(is, l3);
  EXPECT_EQ(l1, " 1");
  EXPECT_EQ(std::count(l2.begin(), l2.end(), ' '), 4);
  EXPECT_EQ(l3.substr(0, 5), " 1 2 ");
  EXPECT_FALSE(std::getline(is, rest));
  // An open cavity records no seams and leaves the file as it was.
  xal::setival(key::c_lcavit, 0);
  surf(atoms_of(two), 1000);
  EXPECT_EQ(xal::getivalf(key::c_nip), 0);
  EXPECT_EQ(read_file("xal_scr_job.cosmo_sude"), first);
  // A lone atom in a closed cavity: no pairs, no file.
  xal::setival(key::c_lcavit, 1);
  std::filesystem::remove(name);
  surf(atoms_of({{0, 0, 0, 6, 3.78}}), 1000);
  EXPECT_EQ(xal::getivalf(key::c_nip), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
  // A folder that does not exist: the open fails.
  xal::setchval(key::c_sude, (dir / "nowhere" / "x.cosmo_sude").string());
  expect_surf_stop(atoms_of(two), 1000, 4, "COSMO: writsude  cannot open file sude");
  // Every unit from 10 to 99 open: no free unit.
  xal::setchval(key::c_sude, name);
  surf(atoms_of(two), 1000);
  const std::string good = read_file("xal_scr_job.cosmo_sude");
  for (int u = 10; u <= 99; ++u)
    if (!xal::io::is_open(u)) {
      ASSERT_EQ(xal::io::open(u, "/dev/null"), 0) << u;
    }
  expect_surf_stop(atoms_of({{0, 0, 0, 6, 3.78}, {0, 0, 2.5, 6, 3.78}}), 1000, 4,
                   "COSMO: get_file: cannot find free filehandle");
  EXPECT_EQ(read_file("xal_scr_job.cosmo_sude"), good);
}

TEST_F(CosmoCavity, Determinism) {
  card("cosm\n");
  molecule(kWater);
  const Surface a = cavity();
  const std::string fa = read_file("xal_scr_job.cosmo_sude");
  const Surface b = cavity();
  EXPECT_EQ(a.cosurf, b.cosurf);
  EXPECT_EQ(a.ar, b.ar);
  EXPECT_EQ(a.iatsp, b.iatsp);
  EXPECT_EQ(a.nset, b.nset);
  EXPECT_EQ(a.nsetf, b.nsetf);
  EXPECT_EQ(a.tm, b.tm);
  EXPECT_EQ(a.area, b.area);
  EXPECT_EQ(a.volume, b.volume);
  EXPECT_EQ(read_file("xal_scr_job.cosmo_sude"), fa);
  // The input coordinates are those of the molecule; the cavity's are
  // perturbed by at most ampran.
  for (std::size_t i = 0; i < kWater.size(); ++i) {
    EXPECT_EQ(a.coord[3 * i + 1], kWater[i].y);
    EXPECT_EQ(a.coord[3 * i + 2], kWater[i].z);
    for (int x = 0; x < 3; ++x) {
      EXPECT_NE(a.xyzcav[3 * i + std::size_t(x)], a.coord[3 * i + std::size_t(x)]);
      EXPECT_LE(std::abs(a.xyzcav[3 * i + std::size_t(x)] - a.coord[3 * i + std::size_t(x)]), 1e-5);
    }
  }
}

TEST_F(CosmoCavity, ReportLines) {
  card("cosm\n");
  molecule(kWater);
  const std::size_t before = output().size();
  const Surface s = cavity();
  char want[256];
  std::snprintf(want, sizeof want,
                "      No. of surface segments =%10d\n"
                "      Surface area (au)       =%15.4f\n"
                "      Cavity volume (au)      =%15.4f\n"
                " \n",
                s.nps, s.area, s.volume);
  EXPECT_EQ(output().substr(before), want);
}

}  // namespace
