// Bonds with orders from coordinates and force-field types from bonds, also
// as the viewer-file reader derives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/core/bonds.h"
#include "viewer/core/connect.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/memgate.h"
#include "viewer/core/model.h"
#include "viewer/core/readers.h"

namespace orvane {
namespace {

// About 1.8897. The tests give lengths in Angstrom, and the model holds coordinates in bohr.
constexpr double kAngstrom = 1 / 0.52917706;  // bohr per Angstrom

// Coordinates are in Angstrom. The third one is w because z is taken by the atomic number.
struct Atom {
  int z;  // atomic number
  double x, y, w;
};
// Atoms are counted from 0, and code is the third column of the model's bond table. In the cases
// below 0 is a single bond, 1 the carbonyl, 2 the nitrile, 4 the benzene ring and 6 a hydrogen
// bond. The defaulted comparison lets whole vectors be compared.
struct Bond {
  int i, j, code;
  bool operator==(const Bond&) const = default;
};

// Builds a model with untyped atoms and exactly the bonds given. Its messages go to a local stream
// and are dropped.
std::unique_ptr<Model> make(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds = {}) {
  std::ostringstream err;
  auto m = create_model(err);
  for (const Atom& a : atoms) {
    while (m->n_atoms >= m->atom_capacity) resize_model(m.get(), err);
    // The loop before this has made room, so the new index is within the capacity when the arrays
    // are written.
    const int k = m->n_atoms++;
    // The model's element numbers start at 0, so carbon, atomic number 6, is stored as 5.
    m->atom_types[std::size_t(k)] = a.z - 1;
    // 32 here and 0 for UFF mark the atom as untyped, so the typing code is free to choose.
    m->atom_sybyl_types[std::size_t(k)] = 32;
    m->atom_uff_types[std::size_t(k)] = 0;
    m->atom_coords[k][0] = a.x * kAngstrom;
    m->atom_coords[k][1] = a.y * kAngstrom;
    m->atom_coords[k][2] = a.w * kAngstrom;
  }
  for (const Bond& b : bonds) {
    // The rows are written without a check against bond_capacity, so callers must pass only as
    // many bonds as a new model can hold.
    const int k = m->n_bonds++;
    m->bonds[k][0] = b.i;
    m->bonds[k][1] = b.j;
    m->bonds[k][2] = b.code;
  }
  return m;
}

// Sorting by atom pair makes comparisons independent of the order in which bonds were found. The
// two atoms of a bond are not swapped, so expected lists must give them in the order the detector
// stores, lower index first.
std::vector<Bond> bonds_of(const Molecule& m) {
  std::vector<Bond> out;
  for (int b = 0; b < m.n_bonds; ++b) out.push_back({m.bonds[b][0], m.bonds[b][1], m.bonds[b][2]});
  std::sort(out.begin(), out.end(),
            [](const Bond& a, const Bond& b) { return std::tie(a.i, a.j) < std::tie(b.i, b.j); });
  return out;
}

// Benzene, C-C 1.39 and C-H 1.09 Angstrom: carbons 0-5, hydrogens 6-11.
std::vector<Atom> benzene() {
  std::vector<Atom> a;
  for (int r : {0, 1})
    for (int k = 0; k < 6; ++k) {
      // The side of a regular hexagon equals its radius, so 1.39 is also the C-C length. The
      // hydrogens lie at 1.39 + 1.09 = 2.48 on the same rays, which pairs carbon k with hydrogen k
      // + 6.
      const double t = k * M_PI / 3, rad = r ? 2.48 : 1.39;
      a.push_back({r ? 1 : 6, rad * std::cos(t), rad * std::sin(t), 0});
    }
  return a;
}

std::vector<Bond> benzene_bonds(int ring_code) {
  std::vector<Bond> b;
  // The last ring bond joins 5 to 0. min and max store it as (0, 5), lower index first like the
  // others.
  for (int k = 0; k < 6; ++k) b.push_back({std::min(k, (k + 1) % 6), std::max(k, (k + 1) % 6), ring_code});
  for (int k = 0; k < 6; ++k) b.push_back({k, k + 6, 0});
  // The order must be that of bonds_of, for instance (0, 1), (0, 5), (0, 6), because the vectors
  // are compared element by element.
  std::sort(b.begin(), b.end(),
            [](const Bond& x, const Bond& y) { return std::tie(x.i, x.j) < std::tie(y.i, y.j); });
  return b;
}

std::vector<Atom> tetrahedron(int z, double edge) {
  // The corners are alternate corners of a cube. Any two differ by 2a in two coordinates, so their
  // distance is 2a times the root of 2, which is edge. For 2.05 this gives a of about 0.725.
  const double a = edge / (2 * std::sqrt(2.0));
  return {{z, a, a, a}, {z, a, -a, -a}, {z, -a, a, -a}, {z, -a, -a, a}};
}

// PF5: axial 1.58, equatorial 1.53 Angstrom.
std::vector<Atom> pf5() {
  // Phosphorus is atom 0 and the fluorines are 1 to 5, which the expected bond lists below depend
  // on.
  std::vector<Atom> a = {{15, 0, 0, 0}, {9, 0, 0, 1.58}, {9, 0, 0, -1.58}};
  for (int k = 0; k < 3; ++k)
    a.push_back({9, 1.53 * std::cos(2 * M_PI * k / 3), 1.53 * std::sin(2 * M_PI * k / 3), 0});
  return a;
}

// Two waters; the first one's hydrogen 1 is 1.9 Angstrom from the second oxygen.
const std::vector<Atom> kWaterDimer = {{8, 0, 0, 0},     {1, 0.96, 0, 0},    {1, -0.24, 0.93, 0},
                                       {8, 2.86, 0, 0},  {1, 3.10, 0.93, 0}, {1, 3.10, -0.93, 0}};

TEST(Connectivity, OrdersByDetector) {
  const std::vector<Atom> formaldehyde = {
      {6, 0, 0, 0}, {8, 1.21, 0, 0}, {1, -0.59, 0.94, 0}, {1, -0.59, -0.94, 0}};
  const std::vector<Atom> hcn = {{1, -1.07, 0, 0}, {6, 0, 0, 0}, {7, 1.16, 0, 0}};
  const std::vector<Atom> terminal_carbon = {{1, 0, 0, 0}, {6, 1.12, 0, 0}};
  std::vector<Bond> s4, pf5_single;
  // Every one of the six pairs is at the bond length, so each is expected, with -2 standing for an
  // order left undecided.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) s4.push_back({i, j, -2});
  for (int j = 1; j < 6; ++j) pf5_single.push_back({0, j, 0});
  // Mode 0 is the Sybyl path, 1 the UFF path and -1 the radius ratios. The result is the number of
  // bonds, hydrogen bonds included: the water dimer gives 4 O-H bonds and 1 hydrogen bond, so 5.
  const struct Case {
    const char* name;
    std::vector<Atom> atoms;
    int mode, result;
    std::vector<Bond> bonds;
  } cases[] = {
      {"benzene, Sybyl path", benzene(), 0, 12, benzene_bonds(4)},
      {"benzene, UFF path", benzene(), 1, 12, benzene_bonds(4)},
      {"benzene, radius ratios (order 1.5)", benzene(), -1, 12, benzene_bonds(4)},
      {"carbonyl by the terminal rule", formaldehyde, 0, 3, {{0, 1, 1}, {0, 2, 0}, {0, 3, 0}}},
      {"nitrile", hcn, 1, 2, {{0, 1, 0}, {1, 2, 2}}},
      {"terminal carbon", terminal_carbon, 0, 1, {{0, 1, 3}}},
      {"S-S undecided", tetrahedron(16, 2.05), 1, 6, s4},
      {"five-bonded P, UFF", pf5(), 1, 5, pf5_single},
      {"hydrogen bond", kWaterDimer, -1, 5,
       {{0, 1, 0}, {0, 2, 0}, {1, 3, 6}, {3, 4, 0}, {3, 5, 0}}},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    auto m = make(c.atoms);
    EXPECT_EQ(autodetect_bonds(*m, c.mode, err), c.result) << c.name;
    EXPECT_EQ(bonds_of(*m), c.bonds) << c.name;
    EXPECT_EQ(err.str(), "") << c.name;
  }
}

// A failing or empty detection keeps the bonds the model had.
TEST(Connectivity, NothingFoundKeepsTheBonds) {
  // The Sybyl path answers -1 here, the other two 0. The same PF5 and S4 geometries succeed on the
  // UFF path in the test above, so the failure belongs to the path and not to the input.
  const struct Case {
    const char* name;
    std::vector<Atom> atoms;
    int mode, result;
  } cases[] = {
      {"five-bonded P, Sybyl path", pf5(), 0, -1},
      {"over-coordinated S, Sybyl path", tetrahedron(16, 2.05), 0, -1},
      {"isolated atoms, Sybyl path", {{6, 0, 0, 0}, {6, 5, 0, 0}}, 0, -1},
      {"isolated atoms, UFF path", {{6, 0, 0, 0}, {6, 5, 0, 0}}, 1, 0},
      {"isolated atoms, radius ratios", {{6, 0, 0, 0}, {6, 5, 0, 0}}, -1, 0},
      {"free valence beyond the tables", {{6, 0, 0, 0}, {112, 1.0, 0, 0}}, 1, 0},
      {"free valence, radius ratios", {{6, 0, 0, 0}, {112, 1.0, 0, 0}}, -1, 0},
      // A hydrogen bond needs a hydrogen bonded to something else.
      {"lone hydrogen 1.9 A from an oxygen", {{8, 0, 0, 0}, {1, 1.9, 0, 0}}, -1, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    // The bond given at the start is what must survive. A detector that cleared the table before
    // it was sure of a result would fail the comparison below.
    auto m = make(c.atoms, {{0, 1, 2}});
    EXPECT_EQ(autodetect_bonds(*m, c.mode, err), c.result) << c.name;
    EXPECT_EQ(bonds_of(*m), (std::vector<Bond>{{0, 1, 2}})) << c.name;
  }
}

TEST(Connectivity, Getlic) {
  // Matrix values are one higher than the bond codes of the model for the single bond (0 becomes
  // 1) and the aromatic one (4 becomes 5), which leaves 0 free to mean no bond.
  ConnMatrix c(5);
  c.set(0, 1, 5);
  c.set(0, 2, 5);
  c.set(0, 3, 2);
  c.set(0, 4, 7);
  int high, n, v;
  // The results are the highest value in the row, the number of bonds and the rounded sum of their
  // orders. A 5 counts as 1.5, and a 7 counts as a bond but adds nothing to the sum.
  getlic(c, 0, high, n, v);
  EXPECT_EQ((std::array{high, n, v}), (std::array{7, 4, 5}));  // 1.5 + 1.5 + 2 + 0
  // Taking out the double bond leaves 1.5 + 1.5 + 0, so the sum is 3 over three bonds.
  c.set(0, 3, 0);
  getlic(c, 0, high, n, v);
  EXPECT_EQ((std::array{high, n, v}), (std::array{7, 3, 3}));
  // A negative value is no bond for getlic: the count falls to 2 and the highest value to 5.
  c.set(0, 4, -1);
  getlic(c, 0, high, n, v);
  EXPECT_EQ((std::array{high, n, v}), (std::array{5, 2, 3}));  // 3.0
  c.set(0, 1, 1);
  getlic(c, 0, high, n, v);
  EXPECT_EQ((std::array{high, n, v}), (std::array{5, 2, 3}));  // 2.5 away from zero
}

// Bonds of atom 0: (neighbour, value before, value after the correction).
TEST(Connectivity, AromaticCorrection) {
  // Atom 0 is the centre, and each other atom is bonded only to it. In the first case the sum 2 +
  // 2 + 1 = 5 falls to 1.5 + 1.5 + 1 = 4, and for the nitrogen with two N=C 4 falls to 3.
  const struct Case {
    const char* name;
    std::vector<int> z;
    std::vector<std::array<int, 3>> bonds;
  } cases[] = {
      {"carbon with two C=C (sum 5 over 4.5): one pass", {6, 6, 6, 1},
       {{1, 2, 5}, {2, 2, 5}, {3, 1, 1}}},
      {"carbon with C=O and three H: the last rule", {6, 8, 1, 1, 1},
       {{1, 2, 5}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}}},
      {"nitrogen over 3.0, double bond to oxygen only: left alone", {7, 8, 1, 1},
       {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}},
      {"nitrogen with two N=C (sum 4): aromatic", {7, 6, 6}, {{1, 2, 5}, {2, 2, 5}}},
  };
  for (const Case& c : cases) {
    ConnMatrix m(int(c.z.size()));
    for (const auto& b : c.bonds) m.set(0, b[0], b[1]);
    // The elements go in as atomic numbers, not as the model's numbers that start at 0.
    chkaromatic(c.z, m);
    for (const auto& b : c.bonds) {
      // Only the side of atom 0 was set, yet both directions are read, as the matrix has to stay
      // symmetric.
      EXPECT_EQ(m.get(0, b[0]), b[2]) << c.name << " bond to " << b[0];
      EXPECT_EQ(m.get(b[0], 0), b[2]) << c.name << " bond to " << b[0];
    }
  }
}

TEST(Typing, FromBonds) {
  const std::vector<Atom> formaldehyde = {
      {6, 0, 0, 0}, {8, 1.21, 0, 0}, {1, -0.59, 0.94, 0}, {1, -0.59, -0.94, 0}};
  const std::vector<Bond> formaldehyde_bonds = {{0, 1, 1}, {0, 2, 0}, {0, 3, 0}};
  std::vector<Atom> mo6 = {{42, 0, 0, 0}}, mo4 = {{42, 0, 0, 0}};
  std::vector<Bond> mo6_bonds, mo4_bonds;
  // The fluorines stand in a row 1 to 6 Angstrom away, which is no real geometry. That is harmless
  // because the typing goes by the bonds, and six or four of them choose UFF type 63 or 62.
  for (int k = 1; k <= 6; ++k) {
    mo6.push_back({9, double(k), 0, 0});
    mo6_bonds.push_back({0, k, 0});
  }
  for (int k = 1; k <= 4; ++k) {
    mo4.push_back({9, double(k), 0, 0});
    mo4_bonds.push_back({0, k, 0});
  }
  std::vector<Bond> pf5_bonds;
  for (int j = 1; j < 6; ++j) pf5_bonds.push_back({0, j, 0});
  // The last field is the result of the UFF typing, while the Sybyl typing must return 1 in each
  // case. With the free valence UFF returns -2 but still types the carbon as 8 and leaves the
  // other atom at 0.
  const struct Case {
    const char* name;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    std::vector<int> sybyl, uff;
    int uff_status;
  } cases[] = {
      {"formaldehyde", formaldehyde, formaldehyde_bonds, {2, 9, 13, 13}, {10, 19, 1, 1}, 1},
      {"benzene", benzene(), benzene_bonds(4),
       {3, 3, 3, 3, 3, 3, 13, 13, 13, 13, 13, 13}, {9, 9, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1}, 1},
      {"amide-coded carbon", {{6, 0, 0, 0}, {7, 1.3, 0, 0}}, {{0, 1, 3}}, {32, 32}, {9, 13}, 1},
      {"isolated carbon", {{6, 0, 0, 0}}, {}, {32}, {9}, 1},
      {"six-bonded Mo", mo6, mo6_bonds, {32, 16, 16, 16, 16, 16, 16}, {63, 21, 21, 21, 21, 21, 21},
       1},
      {"four-bonded Mo", mo4, mo4_bonds, {32, 16, 16, 16, 16}, {62, 21, 21, 21, 21}, 1},
      {"five-bonded P", pf5(), pf5_bonds, {12, 16, 16, 16, 16, 16}, {28, 21, 21, 21, 21, 21}, 1},
      {"bridging H, nitrogen sp", {{1, 0, 0, 0}, {7, 1, 0, 0}, {7, -1, 0, 0}},
       {{0, 1, 0}, {0, 2, 2}}, {13, 5, 7}, {2, 12, 15}, 1},
      {"free valence", {{6, 0, 0, 0}, {112, 1, 0, 0}}, {{0, 1, 0}}, {1, 32}, {8, 0}, -2},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    auto m = make(c.atoms, c.bonds);
    EXPECT_EQ(autodetect_ff_symbols(*m, 0, err), 1) << c.name;
    // Both typings run on one model. Their results are kept in separate arrays, so the second does
    // not overwrite the first.
    EXPECT_EQ(autodetect_ff_symbols(*m, 1, err), c.uff_status) << c.name;
    std::vector<int> s, u;
    for (int i = 0; i < m->n_atoms; ++i) {
      s.push_back(m->atom_sybyl_types[std::size_t(i)]);
      u.push_back(m->atom_uff_types[std::size_t(i)]);
    }
    EXPECT_EQ(s, c.sybyl) << c.name;
    EXPECT_EQ(u, c.uff) << c.name;
    // Typing may read the bonds but must leave them as they were.
    EXPECT_EQ(bonds_of(*m), c.bonds) << c.name;
  }
}

// Without re-typing only the untyped atoms change (UFF 0; Sybyl 0 and 32).
TEST(Typing, KeepsGivenTypes) {
  auto m = make({{6, 0, 0, 0}, {8, 1.21, 0, 0}, {6, -1.5, 0, 0}}, {{0, 1, 1}, {0, 2, 0}});
  // The value 32 means untyped in the Sybyl list but is a type like any other in the UFF list, so
  // it is kept there.
  const std::vector<std::int32_t> sybyl_in = {0, 32, 4}, uff_in = {0, 17, 32};
  std::vector<std::int32_t> out(3);
  EXPECT_EQ(tavs_ffld_atom_type(*m, sybyl_in, false, false, out), 1);
  EXPECT_EQ(out, (std::vector<std::int32_t>{2, 9, 4}));
  EXPECT_EQ(tavs_ffld_atom_type(*m, uff_in, true, false, out), 1);
  EXPECT_EQ(out, (std::vector<std::int32_t>{10, 17, 32}));
  // With re-typing on, the given types no longer count: 17 becomes 19 and 32 becomes 8, as the
  // bonds decide.
  EXPECT_EQ(tavs_ffld_atom_type(*m, uff_in, true, true, out), 1);
  EXPECT_EQ(out, (std::vector<std::int32_t>{10, 19, 8}));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Atoms are counted from 1 throughout, also in the keys of differ, whereas the model counts from
// 0.
struct PeerCase {
  std::string name;
  std::vector<std::pair<int, int>> pairs;  // 1-based
  std::vector<std::string> uff;
  std::map<int, std::pair<std::string, std::string>> differ;  // atom: our type, rule
};

// Each line starts with a key, and lines with other keys are passed over. A molecule line has to
// come before the rest, since the other keys fill the last entry of out.
std::vector<PeerCase> read_peer_fixture(const std::string& path) {
  std::ifstream in(path);
  std::vector<PeerCase> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "molecule") {
      out.emplace_back();
      w >> out.back().name;
    } else if (key == "bonds") {
      int n = 0;
      w >> n;
      // The pairs stand on lines of their own after the count. The count is tested before getline,
      // so the line after the last pair is not swallowed.
      for (int k = 0; k < n && std::getline(in, line); ++k) {
        std::istringstream p(line);
        int a = 0, b = 0;
        p >> a >> b;
        out.back().pairs.emplace_back(a, b);
      }
    } else if (key == "uff") {
      for (std::string t; w >> t;) out.back().uff.push_back(t);
    } else if (key == "differ") {
      int atom = 0;
      std::string ours, rule;
      w >> atom >> ours;
      // The rest of the line is kept with its leading blank, so it can be appended to a failure
      // message as it is.
      std::getline(w, rule);
      out.back().differ[atom] = {ours, rule};
    }
  }
  return out;
}

// Our UFF types of m are Open Babel's, or where the fixture says they
// differ, ours by its rule.
void expect_peer_uff(const Model& m, const PeerCase& c, const std::string& how) {
  // This guards the indexing of c.uff below. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(int(c.uff.size()), m.n_atoms) << c.name;
  for (int i = 0; i < m.n_atoms; ++i) {
    const std::string ours = uff_config_name[std::size_t(m.atom_uff_types[std::size_t(i)])];
    const auto d = c.differ.find(i + 1);
    if (d == c.differ.end()) {
      EXPECT_EQ(ours, c.uff[std::size_t(i)]) << c.name << how << " atom " << i + 1;
    } else {
      EXPECT_EQ(ours, d->second.first) << c.name << how << " atom " << i + 1 << d->second.second;
      // A listed difference must still be one. If both sides come to agree, this fails and the
      // entry has to be taken out of the fixture.
      EXPECT_NE(ours, c.uff[std::size_t(i)]) << c.name << how << " atom " << i + 1;
    }
  }
}

std::unique_ptr<Model> read_xyz(const std::string& path) {
  std::ifstream in(path);
  int n = 0;
  std::string line;
  in >> n;
  // The first getline only finishes the line with the count, and the second skips the comment line
  // of the XYZ format.
  std::getline(in, line);
  std::getline(in, line);
  std::vector<Atom> atoms;
  for (int k = 0; k < n; ++k) {
    std::string sym;
    Atom a{};
    in >> sym >> a.x >> a.y >> a.w;
    // The lookup counts elements from 0. The 1 is added because Atom holds atomic numbers and make
    // subtracts it again.
    a.z = get_atom_type_num(sym) + 1;
    atoms.push_back(a);
  }
  return make(atoms);
}

// Bonded pairs from the geometry by both typed paths equal Open Babel's
// connection table, and the UFF types its typing except where our rules
// decide otherwise (listed in the fixture).
TEST(Connectivity, AgreesWithOpenBabel) {
  const std::string dir = std::string(ORVANE_TEST_DATA) + "/connect/";
  const auto cases = read_peer_fixture(dir + "openbabel.txt");
  // A fixture that cannot be opened reads as an empty list, and the loop would then pass without
  // testing anything.
  ASSERT_FALSE(cases.empty());
  for (const PeerCase& c : cases) {
    for (int mode : {0, 1}) {
      std::ostringstream err;
      auto m = read_xyz(dir + c.name + ".xyz");
      ASSERT_EQ(int(c.uff.size()), m->n_atoms) << c.name;
      EXPECT_EQ(autodetect_bonds(*m, mode, err), int(c.pairs.size())) << c.name << " " << mode;
      std::vector<std::pair<int, int>> pairs;
      // The pairs are shifted to count from 1 and come out sorted, so the fixture has to list them
      // in ascending order too.
      for (const Bond& b : bonds_of(*m)) pairs.emplace_back(b.i + 1, b.j + 1);
      EXPECT_EQ(pairs, c.pairs) << c.name << " " << mode;
      // The typing is checked once, on the bonds that the UFF path has just found.
      if (mode != 1) continue;
      ASSERT_EQ(autodetect_ff_symbols(*m, 1, err), 1) << c.name;
      expect_peer_uff(*m, c, "");
    }
  }
}

// A viewer file of the same geometry without bonds: the reader finds the
// bonds, then types the atoms by them, as Open Babel does.
TEST(Connectivity, ViewerFileWithoutBondsIsTypedByItsBonds) {
  const std::string dir = std::string(ORVANE_TEST_DATA) + "/connect/";
  for (const PeerCase& c : read_peer_fixture(dir + "openbabel.txt")) {
    std::ifstream xyz(dir + c.name + ".xyz");
    int n = 0;
    std::string line;
    xyz >> n;
    std::getline(xyz, line);
    std::getline(xyz, line);
    std::string text = "$coord\n";
    // The columns are turned from symbol first to symbol last. The numbers stay text, so no digits
    // are lost on the way.
    for (int k = 0; k < n && std::getline(xyz, line); ++k) {
      std::istringstream w(line);
      std::string sym, x, y, z;
      w >> sym >> x >> y >> z;
      text += x + " " + y + " " + z + " " + sym + "\n";
    }
    text += "$end\n";
    std::istringstream in(text);
    std::ostringstream out, err;
    ReadFlags flags;
    // The content comes from the stream, and the path given names no real file.
    auto m = read_input_file(in, "/nonexistent/" + c.name + ".xlr", flags, out, err);
    ASSERT_TRUE(m) << c.name << err.str();
    EXPECT_EQ(flags.connectivity, 0) << c.name;
    EXPECT_EQ(m->n_bonds, int(c.pairs.size())) << c.name;
    expect_peer_uff(*m, c, " (read)");
  }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Turns down every request, whatever its size, so the first attempt to grow a table fails.
bool refuse_all(std::size_t, void*) { return false; }

// 249 bonds do not fit a table of 200 rows: with growth refused the typed
// paths report, return 0 and leave every row and the count as they were.
TEST(Connectivity, FailedGrowthKeepsTheBonds) {
  std::vector<Atom> chain;
  for (int a = 0; a < 250; ++a) chain.push_back({6, 1.48 * a, 0, 0});
  for (int mode : {0, 1, -1}) {
    // Neither bond joins neighbours in the chain, so neither can be mistaken for a detected one.
    auto m = make(chain, {{0, 5, 1}, {7, 9, 0}});
    // Lowering the capacity below is only sound if at least 200 rows were really allocated.
    ASSERT_GE(m->bond_capacity, 200);
    m->bond_capacity = 200;  // the rows beyond stay allocated, unused
    // Row 2 is the first one past the two bonds in use. It would change if detected bonds were
    // written into the table before the growth was known to succeed.
    const std::array<int, 3> row2 = {m->bonds[2][0], m->bonds[2][1], m->bonds[2][2]};
    std::ostringstream err;
    {
      // The braces keep the gate to the detection alone, because make has to allocate again for
      // the next mode.
      GateScope gate(refuse_all, nullptr);
      // The Sybyl path returns 0 here as well, unlike the -1 it gives when it finds no valid set
      // of bonds.
      EXPECT_EQ(autodetect_bonds(*m, mode, err), 0) << mode;
    }
    EXPECT_EQ(bonds_of(*m), (std::vector<Bond>{{0, 5, 1}, {7, 9, 0}})) << mode;
    EXPECT_EQ((std::array<int, 3>{m->bonds[2][0], m->bonds[2][1], m->bonds[2][2]}), row2)
        << mode;  // the rows past the count untouched
    EXPECT_NE(err.str().find("Cannot allocate memory for bonds!\n"), std::string::npos) << mode;
  }
}

}  // namespace
}  // namespace orvane
