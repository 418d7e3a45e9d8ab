// The editing operations on small molecules: bonds and their orders,
// connecting, breaking, removing, replacing, the chirality swap, standard
// bond lengths, hydrogen filling, attaching and fusing. Expected lengths
// come from the single-bond lengths and order factors by closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bmodel_fix.h"
#include "builder/core/edit.h"
#include "builder/core/fuse.h"
#include "builder/core/history.h"
#include "builder/core/structure.h"
#include "viewer/core/vectors.h"

namespace orvane {
namespace {

using testfix::make_bmodel;

constexpr double kCC = 2.93, kHH = 1.42;
const double kVal = 0.525 * 1.88972666351;

struct Atom {
  std::string symbol;
  double x, y, z;
};
struct Bond {
  int a, b, code;
};

// A builder molecule from lists (atoms by symbol, bohr; 0-based bonds).
std::unique_ptr<BModel> build(const std::vector<Atom>& atoms, const std::vector<Bond>& bonds) {
  auto m = make_bmodel({}, {});
  std::ostringstream err;
  EXPECT_TRUE(grow_bmodel_to(*m, int(atoms.size()) + 1, int(bonds.size()) + 1, err));
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    std::string s = atoms[i].symbol;
    m->atom_types[i] = get_atom_type_num(s);
    m->atom_sybyl_types[i] = 32;
    m->atom_uff_types[i] = 0;
    m->atom_coords[int(i)][0] = atoms[i].x;
    m->atom_coords[int(i)][1] = atoms[i].y;
    m->atom_coords[int(i)][2] = atoms[i].z;
  }
  m->n_atoms = int(atoms.size());
  for (std::size_t k = 0; k < bonds.size(); ++k) {
    m->bonds[int(k)][0] = bonds[k].a;
    m->bonds[int(k)][1] = bonds[k].b;
    m->bonds[int(k)][2] = bonds[k].code;
  }
  m->n_bonds = int(bonds.size());
  return m;
}

double dist(const BModel& m, int a, int b) { return get_distance(m.atom_coords[a], m.atom_coords[b]); }
int count_element(const BModel& m, int e) {
  int n = 0;
  for (int i = 0; i < m.n_atoms; ++i) n += m.atom_types[std::size_t(i)] == e ? 1 : 0;
  return n;
}
// The first two carbons.
std::pair<int, int> carbon_pair(const BModel& m) {
  int a = -1, b = -1;
  for (int i = 0; i < m.n_atoms; ++i)
    if (m.atom_types[std::size_t(i)] == 5) (a < 0 ? a : b) = i;
  return {a, b};
}
std::vector<double> all_distances(const BModel& m) {
  std::vector<double> d;
  for (int i = 0; i < m.n_atoms; ++i)
    for (int j = i + 1; j < m.n_atoms; ++j) d.push_back(dist(m, i, j));
  return d;
}

// An environment whose hooks count their calls.
struct Env {
  std::ostringstream err;
  UndoHistory history;
  int redraws = 0, infos = 0;
  std::vector<std::string> messages;
  EditEnv env;
  Env() {
    env.err = &err;
    env.history = &history;
    env.redraw = [this] { ++redraws; };
    env.info_update = [this] { ++infos; };
    env.message = [this](const char* t, const char* x) { messages.push_back(std::string(t) + "|" + x); };
  }
  ~Env() { destroy_history(history); }
};

TEST(BuilderEdit, StandardLengths) {
  // Single-bond lengths by closed form: sqrt(r1 r2) times the order factor.
  struct Case {
    const char *e1, *e2;
    int code;
    double want;
  } cases[] = {{"C", "C", 0, kCC},
               {"C", "C", 1, kCC * 0.8365517},
               {"C", "C", 2, kCC * 0.7765176},
               {"C", "C", 4, kCC * 0.9180645},
               {"C", "H", 0, std::sqrt(kCC * kHH)},
               {"Np", "Np", 0, kHH},
               {"Np", "C", 1, std::sqrt(kHH * kCC) * 0.8365517},
               {"C", "OO", 1, kVal},
               {"Mt", "Mt", 0, kHH}};
  for (const Case& c : cases) {
    auto m = build({{c.e1, 0, 0, 0}, {c.e2, 5, 1, -2}}, {{0, 1, c.code}});
    BuildState s;
    m->build->sel_full[1] = 1;
    optimize_bond(*m, s, 0);
    EXPECT_NEAR(dist(*m, 0, 1), c.want, 1e-5) << c.e1 << c.e2 << c.code;
    EXPECT_DOUBLE_EQ(m->atom_coords[0][0], 0.0);  // the unselected end stays
    EXPECT_EQ(s.modified, 1);
  }
  // The figures by name.
  EXPECT_NEAR(standard_bond_length(5, 5, 0), 2.93, 5e-4);
  EXPECT_NEAR(standard_bond_length(5, 5, 1), 2.451, 5e-4);
  EXPECT_NEAR(standard_bond_length(5, 0, 0), 2.040, 5e-4);
  EXPECT_NEAR(standard_bond_length(92, 92, 0), 1.42, 1e-6);
}

TEST(BuilderEdit, OptimizeBondMovesTheSelectedSide) {
  // H-C0-C1-H: the selected C1 side slides rigidly along the bond.
  auto m = build({{"H", -2, 0, 0}, {"C", 0, 0, 0}, {"C", 4, 0, 0}, {"H", 6, 1, 0}},
                 {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}});
  BuildState s;
  optimize_bond(*m, s, 1);  // nothing selected: nothing moves
  EXPECT_DOUBLE_EQ(dist(*m, 1, 2), 4.0);
  m->build->sel_full[2] = m->build->sel_full[3] = 1;
  const double h_off = dist(*m, 2, 3);
  optimize_bond(*m, s, 1);
  EXPECT_NEAR(dist(*m, 1, 2), kCC, 1e-6);  // the table holds floats
  EXPECT_NEAR(dist(*m, 2, 3), h_off, 1e-12);
  EXPECT_DOUBLE_EQ(m->atom_coords[0][0], -2.0);
  optimize_bond(*m, s, -1);  // ignored
  optimize_bond(*m, s, 3);
}

TEST(BuilderEdit, AddBondRaisesOrders) {
  struct Case {
    int start, want;
  } cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 4}};
  for (const Case& c : cases) {
    auto m = build({{"C", 0, 0, 0}, {"C", 2.93, 0, 0}, {"H", -2, 0, 0}}, {{0, 1, c.start}, {0, 2, 0}});
    BuildState s;
    Env e;
    add_bond(*m, s, e.env, 1, 0, 0);
    EXPECT_EQ(m->n_bonds, 2);
    EXPECT_EQ(m->bonds[0][2], c.want) << c.start;
    const double len = c.want == c.start ? 2.93 : standard_bond_length(5, 5, c.want);
    EXPECT_NEAR(dist(*m, 0, 1), len, 1e-5) << c.start;
  }
  // A new bond, and refusals of a self bond and of a missing atom.
  auto m = build({{"C", 0, 0, 0}, {"C", 2.93, 0, 0}}, {});
  BuildState s;
  Env e;
  add_bond(*m, s, e.env, 0, 0, 0);
  add_bond(*m, s, e.env, 0, 7, 0);
  EXPECT_EQ(m->n_bonds, 0);
  add_bond(*m, s, e.env, 0, 1, 2);
  ASSERT_EQ(m->n_bonds, 1);
  EXPECT_EQ(m->bonds[0][2], 2);
  // Full rows grow instead of refusing.
  auto f = build({{"C", 0, 0, 0}, {"C", 2.93, 0, 0}, {"C", 5, 0, 0}}, {{0, 1, 0}});
  f->n_bonds = f->bond_capacity;
  for (int k = 1; k < f->n_bonds; ++k) {
    f->bonds[k][0] = 0;
    f->bonds[k][1] = 1;
    f->bonds[k][2] = 0;
  }
  const int cap = f->bond_capacity;
  add_bond(*f, s, e.env, 1, 2, 0);
  EXPECT_EQ(f->n_bonds, cap + 1);
  EXPECT_GT(f->bond_capacity, cap);
}

// Methyl-like piece: carbon at c with a free valence along dir (unit) at
// the valence length and, behind it, a hydrogen on the same line.
void add_piece(std::vector<Atom>& atoms, std::vector<Bond>& bonds, const double* c, const double* dir,
               int code) {
  const int base = int(atoms.size());
  atoms.push_back({"C", c[0], c[1], c[2]});
  atoms.push_back({"OO", c[0] + kVal * dir[0], c[1] + kVal * dir[1], c[2] + kVal * dir[2]});
  atoms.push_back({"H", c[0] - 2 * dir[0], c[1] - 2 * dir[1], c[2] - 2 * dir[2]});
  bonds.push_back({base, base + 1, code});
  bonds.push_back({base, base + 2, 0});
}

TEST(BuilderEdit, RestrictedConnectOfTwoMolecules) {
  for (int code : {0, 1}) {
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    const double c1[3] = {0, 0, 0}, d1[3] = {1, 0, 0};
    const double c2[3] = {10, 6, -3}, d2[3] = {0, 0.6, 0.8};
    add_piece(atoms, bonds, c1, d1, code);  // atoms 0 C, 1 OO, 2 H
    add_piece(atoms, bonds, c2, d2, code);  // atoms 3 C, 4 OO, 5 H
    auto m = build(atoms, bonds);
    BuildState s;
    Env e;
    m->build->bdisp->connect_anim = std::uint8_t(code);  // animated for the double bond
    create_bond_between(*m, s, e.env, 1, 4);
    ASSERT_EQ(m->n_atoms, 4);
    EXPECT_EQ(count_element(*m, kFreeValence), 0);
    ASSERT_EQ(m->n_bonds, 3);
    const auto [ca, cb] = carbon_pair(*m);
    const int k = get_bond_number(*m, ca, cb);
    ASSERT_GE(k, 0);
    EXPECT_EQ(m->bonds[k][2], code);
    EXPECT_NEAR(dist(*m, ca, cb), standard_bond_length(5, 5, code), 1e-9);
    // The second molecule kept its shape and direction: its carbon's
    // partner lies along its old valence, and both hydrogens on that line.
    double u[3];
    normalize_2p(m->atom_coords[cb], m->atom_coords[ca], u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(u[c], d2[c], 1e-9) << code;
    for (int i = 0; i < 4; ++i) {
      if (i == ca || i == cb) continue;
      const int parent = get_bond_pair(*m, i);
      double w[3];
      normalize_2p(m->atom_coords[parent], m->atom_coords[i], w);
      const double sign = parent == cb ? -1.0 : 1.0;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(w[c], sign * d2[c], 1e-9) << code << " atom " << i;
      EXPECT_NEAR(dist(*m, parent, i), 2.0, 1e-9);
    }
    EXPECT_EQ(s.rotation_bond, -1);  // the picks cleared at the end
    // Animated: a turn of 90 degrees in 50 steps, a shift above 10 bohr in 50.
    EXPECT_EQ(e.redraws, code ? 100 : 0);
  }
  // Different codes: nothing happens.
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  const double c1[3] = {0, 0, 0}, c2[3] = {9, 0, 0}, d[3] = {1, 0, 0};
  add_piece(atoms, bonds, c1, d, 0);
  add_piece(atoms, bonds, c2, d, 1);
  auto m = build(atoms, bonds);
  BuildState s;
  Env e;
  create_bond_between(*m, s, e.env, 1, 4);
  EXPECT_EQ(m->n_atoms, 6);
  EXPECT_EQ(m->n_bonds, 4);
}

TEST(BuilderEdit, UnrestrictedConnects) {
  // C0(-H1) and C2(-H3): carbon to carbon bonds them directly; carbon to
  // hydrogen removes the hydrogen and bonds its carbon.
  struct Case {
    int a, b, atoms, ca, cb;
  } cases[] = {{0, 2, 4, 0, 2}, {0, 3, 3, 0, 2}, {1, 2, 3, 2, 0}};
  for (const Case& c : cases) {
    auto m = build({{"C", 0, 0, 0}, {"H", -2, 0, 0}, {"C", 0, 8, 0}, {"H", 0, 10, 0}},
                   {{0, 1, 0}, {2, 3, 0}});
    BuildState s;
    s.unrestricted = 1;
    Env e;
    create_bond_between(*m, s, e.env, c.a, c.b);
    EXPECT_EQ(m->n_atoms, c.atoms) << c.a << c.b;
    const int k = get_bond_number(*m, c.ca, c.cb);
    ASSERT_GE(k, 0) << c.a << c.b;
    EXPECT_EQ(m->bonds[k][2], 0);
    EXPECT_NEAR(dist(*m, c.ca, c.cb), kCC, 1e-6);
    EXPECT_EQ(m->atom_types[std::size_t(c.ca)], 5);
    EXPECT_EQ(m->atom_types[std::size_t(c.cb)], 5);
  }
}

TEST(BuilderEdit, RingClosureMovesNothing) {
  // A bent chain V-C0-C1-C2-C3-V closes into a ring between C0 and C3.
  auto m = build({{"C", 0, 0, 0}, {"C", 2.9, 0.5, 0}, {"C", 3.5, 3.3, 0.2}, {"C", 0.8, 4, 0.4},
                  {"OO", -0.7, -0.7, 0}, {"OO", 0.1, 4.9, 0.5}},
                 {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {0, 4, 0}, {3, 5, 0}});
  auto before = build({{"C", 0, 0, 0}, {"C", 2.9, 0.5, 0}, {"C", 3.5, 3.3, 0.2}, {"C", 0.8, 4, 0.4}},
                      {});
  BuildState s;
  Env e;
  create_bond_between(*m, s, e.env, 4, 5);
  ASSERT_EQ(m->n_atoms, 4);
  EXPECT_EQ(m->n_bonds, 4);
  EXPECT_GE(get_bond_number(*m, 0, 3), 0);
  const auto d0 = all_distances(*before), d1 = all_distances(*m);
  ASSERT_EQ(d0.size(), d1.size());
  for (std::size_t k = 0; k < d0.size(); ++k) EXPECT_NEAR(d1[k], d0[k], 1e-12) << k;
  EXPECT_EQ(s.rotation_bond, -1);
}

TEST(BuilderEdit, BreakBondOfADiatomic) {
  auto m = build({{"C", 0, 0, 0}, {"N", 2.6, 0, 0}}, {{0, 1, 2}});
  BuildState s;
  Env e;
  save_to_undo(e.history, *m, s, 0, e.err);
  break_bond(*m, s, e.env, 0);
  ASSERT_EQ(m->n_atoms, 4);
  ASSERT_EQ(m->n_bonds, 2);
  EXPECT_EQ(count_element(*m, kFreeValence), 2);
  for (int k = 0; k < 2; ++k) {
    const int heavy = m->bonds[k][0], v = m->bonds[k][1];
    EXPECT_EQ(m->atom_types[std::size_t(v)], kFreeValence);
    EXPECT_EQ(m->bonds[k][2], 2);
    EXPECT_NEAR(dist(*m, heavy, v), kVal, 1e-12);
    // Pointing at where the partner was, on the x axis.
    EXPECT_NEAR(m->atom_coords[v][0], heavy == 0 ? kVal : 2.6 - kVal, 1e-12);
    EXPECT_EQ(m->build->sel_full[std::size_t(v)], 0);
  }
  EXPECT_EQ(e.history.controls.undo_tip, "Undo Bond Break");
  break_bond(*m, s, e.env, 5);  // no such bond
  EXPECT_EQ(m->n_atoms, 4);
}

TEST(BuilderEdit, RemoveAtom) {
  // C0-C1-C2 with C1 removed: a valence on each unselected neighbour at
  // 0.525 A + 0.6 bohr along the old bond.
  const double reach = kVal + 0.6;
  struct Case {
    bool select0;
    int valences;
  } cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    auto m = build({{"C", 0, 0, 0}, {"C", 2.93, 0, 0}, {"C", 2.93, 2.93, 0}}, {{0, 1, 0}, {1, 2, 1}});
    BuildState s;
    Env e;
    if (c.select0) m->build->sel_full[0] = 1;
    remove_atom(*m, s, e.env, 1);
    EXPECT_EQ(m->n_atoms, 2 + c.valences);
    EXPECT_EQ(count_element(*m, kFreeValence), c.valences);
    EXPECT_EQ(m->n_bonds, c.valences);
    for (int k = 0; k < m->n_bonds; ++k) {
      const int j = m->bonds[k][0], v = m->bonds[k][1];
      EXPECT_NEAR(dist(*m, j, v), reach, 1e-12);
      const double centre[3] = {2.93, 0, 0};  // where C1 was
      EXPECT_NEAR(get_distance(m->atom_coords[v], centre), 2.93 - reach, 1e-12);
      EXPECT_EQ(m->bonds[k][2], j == 0 ? 0 : 1);
    }
  }
  // A free-valence neighbour is the one that moves; full bond rows grow.
  auto m = build({{"C", 0, 0, 0}, {"OO", 3, 0, 0}, {"C", 20, 0, 0}, {"C", 23, 0, 0}}, {{0, 1, 0}});
  m->n_bonds = m->bond_capacity;
  for (int k = 1; k < m->n_bonds; ++k) {
    m->bonds[k][0] = 2;  // filler rows between two far atoms
    m->bonds[k][1] = 3;
    m->bonds[k][2] = 0;
  }
  BuildState s;
  Env e;
  remove_atom(*m, s, e.env, 0);
  ASSERT_EQ(m->n_atoms, 4);
  EXPECT_EQ(get_bond_count(*m, 0), 1);
  EXPECT_NEAR(dist(*m, 0, 1), reach, 1e-12);
  EXPECT_NEAR(m->atom_coords[0][0], 0.0, 1e-12);  // the new valence sits where C was
  EXPECT_NEAR(m->atom_coords[1][0], reach, 1e-12);
  // In unrestricted building a free valence just goes.
  auto u = build({{"C", 0, 0, 0}, {"OO", 1, 0, 0}}, {{0, 1, 0}});
  s.unrestricted = 1;
  remove_atom(*u, s, e.env, 1);
  EXPECT_EQ(u->n_atoms, 1);
  EXPECT_EQ(u->n_bonds, 0);
}

TEST(BuilderEdit, RemoveAtomForceRenumbers) {
  // Removing atom 0 moves atom 3 into its slot with its flags and bonds.
  auto m = build({{"O", 0, 0, 0}, {"C", 2, 0, 0}, {"C", 4, 0, 0}, {"N", 6, 0, 0}},
                 {{0, 1, 0}, {1, 2, 0}, {2, 3, 2}});
  BuildState s;
  Env e;
  s.rotation_bond = 2;
  s.anchor_atom = 3;
  m->build->sel_full[3] = 1;
  remove_atom_force(*m, s, e.env, 0);
  ASSERT_EQ(m->n_atoms, 3);
  EXPECT_EQ(m->atom_types[0], 6);  // N
  EXPECT_DOUBLE_EQ(m->atom_coords[0][0], 6.0);
  EXPECT_EQ(m->atom_types[3], -1);
  EXPECT_EQ(m->build->sel_full[0], 1);
  EXPECT_EQ(m->build->sel_full[3], 0);
  EXPECT_EQ(s.anchor_atom, -1);
  ASSERT_EQ(m->n_bonds, 2);
  ASSERT_GE(s.rotation_bond, 0);
  EXPECT_EQ(m->bonds[s.rotation_bond][2], 2);
  EXPECT_EQ(get_bond_number(*m, 2, 0), s.rotation_bond);
  EXPECT_EQ(m->bonds[2][0], -1);
  remove_atom_force(*m, s, e.env, 9);
  EXPECT_EQ(m->n_atoms, 3);
}

TEST(BuilderEdit, ReplaceAtom) {
  auto m = build({{"C", 0, 0, 0}, {"OO", kVal, 0, 0}}, {{0, 1, 0}});
  BuildState s;
  Env e;
  e.env.new_atom = {7, 4, 16};  // O with its types
  replace_atom(*m, s, e.env, 1);
  EXPECT_EQ(m->atom_types[1], 7);
  EXPECT_EQ(m->atom_sybyl_types[1], 4);
  EXPECT_EQ(m->atom_uff_types[1], 16);
  EXPECT_NEAR(dist(*m, 0, 1), std::sqrt(2.93 * 2.74), 1e-5);
  EXPECT_EQ(m->build->sel_full[1], 1);
  replace_atom(*m, s, e.env, 2);
  EXPECT_NE(e.err.str().find("Attempted to replace an atom # > total atoms #\n"), std::string::npos);
}

TEST(BuilderEdit, ChangeChiralityInvertsTheCentre) {
  // A tetrahedral carbon; the x branch carries an extra atom.
  for (int anim : {1, 0}) {
    auto m = build({{"C", 0, 0, 0}, {"C", 1.7, 1.7, 1.7}, {"F", 1.7, -1.7, -1.7},
                    {"Cl", -1.7, 1.7, -1.7}, {"Br", -1.7, -1.7, 1.7}, {"H", 3, 3, 2}},
                   {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 5, 0}});
    BuildState s;
    Env e;
    m->build->bdisp->chiral_anim = std::uint8_t(anim);
    auto tors = [&] {
      return xal_torsion(m->atom_coords[1], m->atom_coords[0], m->atom_coords[3], m->atom_coords[4]);
    };
    const double t0 = tors();
    const double far_before = dist(*m, 1, 5);
    change_chirality(*m, s, e.env, 0, 1);
    EXPECT_EQ(e.redraws, anim ? 12 : 0);
    EXPECT_NEAR(tors(), -t0, 1e-9);
    EXPECT_NEAR(dist(*m, 1, 5), far_before, 1e-12);
    EXPECT_NEAR(m->atom_coords[1][0], 1.7, 1e-9);  // x sits where F was
    EXPECT_NEAR(m->atom_coords[1][1], -1.7, 1e-9);
    EXPECT_NEAR(m->atom_coords[3][0], -1.7, 1e-12);  // the others stay
  }
}

TEST(BuilderEdit, HydrogenFillOfAMethylCarbon) {
  // A carbon on another carbon with three free valences, one on a double
  // bond of a second carbon that stays.
  const double t = kVal / std::sqrt(3.0);
  auto m = build({{"C", 0, 0, 0}, {"C", -2.93, 0, 0}, {"OO", t, t, t}, {"OO", t, -t, -t},
                  {"OO", t, t, -t}, {"OO", -2.93 - kVal, 0, 0}},
                 {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {1, 5, 1}});
  BuildState s;
  Env e;
  save_to_undo(e.history, *m, s, 0, e.err);
  EXPECT_EQ(hydro_fill(*m, s, e.env), 3);
  for (int h = 2; h <= 4; ++h) {
    EXPECT_EQ(m->atom_types[std::size_t(h)], 0);
    EXPECT_EQ(m->atom_sybyl_types[std::size_t(h)], 13);
    EXPECT_EQ(m->atom_uff_types[std::size_t(h)], 1);
    EXPECT_NEAR(dist(*m, 0, h), 2.040, 5e-4);
    EXPECT_NEAR(dist(*m, 0, h), std::sqrt(kCC * kHH), 1e-5);
  }
  EXPECT_EQ(m->atom_types[5], kFreeValence);
  EXPECT_EQ(atoms_selected(*m), 0);
  EXPECT_EQ(e.history.controls.undo_tip, "Undo Hydrogen Fill");
  // Nothing left to fill: no entry.
  UndoNode* last = e.history.last;
  EXPECT_EQ(hydro_fill(*m, s, e.env), 0);
  EXPECT_EQ(e.history.last, last);
}

TEST(BuilderEdit, AddAtomAndValences) {
  auto m = build({{"C", 0, 0, 0}}, {});
  BuildState s;
  Env e;
  int none = -1;
  const double p[3] = {1, 2, 3};
  add_atom(*m, s, e.env, nullptr, none, p);
  ASSERT_EQ(m->n_atoms, 2);
  EXPECT_EQ(m->atom_types[1], kFreeValence);
  EXPECT_EQ(m->atom_sybyl_types[1], 32);
  EXPECT_DOUBLE_EQ(m->atom_coords[1][2], 3.0);
  // A valence on the bare carbon, then on the valence's carbon again.
  remove_atom_force(*m, s, e.env, 1);
  const int v = add_valence(*m, s, e.env, 0);
  ASSERT_EQ(v, 1);
  EXPECT_NEAR(dist(*m, 0, 1), kVal, 1e-12);
  EXPECT_EQ(m->build->sel_full[1], 1);
  EXPECT_EQ(s.orient_atom, 0);
  const int w = add_valence(*m, s, e.env, 0);
  ASSERT_EQ(w, 2);
  double a[3], b[3];
  get_vector(m->atom_coords[0], m->atom_coords[1], a);
  get_vector(m->atom_coords[0], m->atom_coords[2], b);
  EXPECT_NEAR(vect_ang(a, b), 3.14159265358979, 1e-9);  // straight on
  // Deleting: a terminal atom on a single bond only.
  EXPECT_EQ(delete_valence(*m, s, e.env, 0), 0);
  EXPECT_EQ(delete_valence(*m, s, e.env, 2), 1);
  EXPECT_EQ(m->n_atoms, 2);
  // A one-atom fragment with a leftover connect_atom changes that atom.
  auto one = build({{"N", 0, 0, 0}}, {});
  one->atom_sybyl_types[0] = 5;
  one->atom_uff_types[0] = 7;
  int attach = -1;
  s.connect_atom = 1;
  add_atom(*m, s, e.env, one.get(), attach, p);
  EXPECT_EQ(attach, -1);  // no attachment atom: nothing
  attach = 0;
  add_atom(*m, s, e.env, one.get(), attach, p);
  EXPECT_EQ(m->n_atoms, 2);
  EXPECT_EQ(m->atom_types[1], 6);
  EXPECT_EQ(m->atom_sybyl_types[1], 5);
  EXPECT_NEAR(dist(*m, 0, 1), std::sqrt(2.93 * 2.74), 1e-5);
  // No target: the fragment goes to the inserter at the point.
  int inserted = 0;
  e.env.insert_model = [&](BModel&, BuildState&, const Molecule& f, const double* at) {
    inserted = f.n_atoms;
    EXPECT_DOUBLE_EQ(at[1], 2.0);
  };
  s.connect_atom = -1;
  add_atom(*m, s, e.env, one.get(), attach, p);
  EXPECT_EQ(inserted, 1);
}

TEST(BuilderEdit, BondOrderCycle) {
  auto m = build({{"C", 0, 0, 0}, {"C", 2.93, 0, 0}}, {{0, 1, 0}});
  BuildState s;
  for (int want : {1, 2, 3, 4, 0}) {
    set_bond_order(*m, s, 0, -1);
    EXPECT_EQ(m->bonds[0][2], want);
    EXPECT_NEAR(dist(*m, 0, 1), standard_bond_length(5, 5, want), 1e-5);
  }
  set_bond_order(*m, s, 0, 2);
  EXPECT_EQ(m->bonds[0][2], 2);
  EXPECT_EQ(s.rotation_bond, -1);
}

TEST(BuilderEdit, AttachAFragmentAtAFreeValence) {
  // Model: H-C0 with a valence along +y; fragment: a carbon with a
  // valence (attachment atom) and a hydrogen, pointing anywhere.
  auto m = build({{"C", 0, 0, 0}, {"OO", 0, kVal, 0}, {"H", 0, -2, 0}}, {{0, 1, 0}, {0, 2, 0}});
  auto frag = build({{"C", 5, 5, 5}, {"H", 7, 5, 5}, {"OO", 5, 5 - kVal, 5}}, {{0, 1, 0}, {0, 2, 0}});
  ASSERT_EQ(find_attach_atom(frag.get()), 2);
  BuildState s;
  Env e;
  ASSERT_EQ(attachable(*m, 1, frag.get(), 2), 1);
  s.connect_atom = 1;
  int attach = -1;
  const double p[3] = {0, 0, 0};
  add_atom(*m, s, e.env, frag.get(), attach, p);
  EXPECT_EQ(attach, 2);
  ASSERT_EQ(m->n_atoms, 4);
  EXPECT_EQ(count_element(*m, kFreeValence), 0);
  ASSERT_EQ(m->n_bonds, 3);
  const auto [c1, c2] = carbon_pair(*m);
  const int k = get_bond_number(*m, c1, c2);
  ASSERT_GE(k, 0);
  EXPECT_EQ(m->bonds[k][2], 0);
  EXPECT_NEAR(dist(*m, c1, c2), kCC, 1e-6);
  // The new bond continues the old valence's direction (+y) from C0.
  double u[3];
  normalize_2p(m->atom_coords[0], m->atom_coords[c2 == 0 ? c1 : c2], u);
  EXPECT_NEAR(u[1], 1.0, 1e-9);
  EXPECT_EQ(s.rotation_bond, k);
  EXPECT_EQ(s.connect_atom, -1);
}

TEST(BuilderEdit, AttachRefusesPastTheAtomLimit) {
  auto m = build({{"C", 0, 0, 0}, {"OO", 0, kVal, 0}}, {{0, 1, 0}});
  std::ostringstream err;
  ASSERT_TRUE(grow_bmodel_to(*m, kMaxEditAtoms, 4, err));
  auto frag = build({{"C", 0, 0, 0}, {"OO", 1, 0, 0}, {"H", -2, 0, 0}}, {{0, 1, 0}, {0, 2, 0}});
  for (int i = 2; i < kMaxEditAtoms - 2; ++i) {
    m->atom_types[std::size_t(i)] = 0;
    for (int c = 0; c < 3; ++c) m->atom_coords[i][c] = 100.0 + i;
  }
  m->n_atoms = kMaxEditAtoms - 2;  // three more would make 32767
  BuildState s;
  Env e;
  s.connect_atom = 1;
  attach_models(*m, s, e.env, frag.get(), 1);
  EXPECT_EQ(m->n_atoms, kMaxEditAtoms - 2);
  ASSERT_EQ(e.messages.size(), 1u);
  EXPECT_EQ(e.messages[0], "Too many atoms|Exceeded the maximum number of atoms!\n");
  m->n_atoms = kMaxEditAtoms - 3;  // 32766 fits
  attach_models(*m, s, e.env, frag.get(), 1);
  EXPECT_EQ(e.messages.size(), 1u);
  EXPECT_EQ(m->n_atoms, kMaxEditAtoms - 3 + 3 - 2);
}

// Benzene in the xy plane about c, turned by phi; ring bonds code 4, C-H 0.
void add_benzene(std::vector<Atom>& atoms, std::vector<Bond>& bonds, double cx, double cy,
                 double phi) {
  const int base = int(atoms.size());
  const double r = 2.64, rh = 2.64 + 2.05;
  for (int k = 0; k < 6; ++k) {
    const double a = phi + k * 3.14159265358979323846 / 3.0;
    atoms.push_back({"C", cx + r * std::cos(a), cy + r * std::sin(a), 0.0});
  }
  for (int k = 0; k < 6; ++k) {
    const double a = phi + k * 3.14159265358979323846 / 3.0;
    atoms.push_back({"H", cx + rh * std::cos(a), cy + rh * std::sin(a), 0.0});
  }
  for (int k = 0; k < 6; ++k) bonds.push_back({base + k, base + (k + 1) % 6, 4});
  for (int k = 0; k < 6; ++k) bonds.push_back({base + k, base + 6 + k, 0});
}

TEST(BuilderFuse, TwoBenzenesGiveNaphthalene) {
  for (int reversed : {0, 1}) {
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    add_benzene(atoms, bonds, 0, 0, 0.0);
    add_benzene(atoms, bonds, 15, 4, 0.7);
    if (reversed) std::swap(bonds[12].a, bonds[12].b);  // second ring's first bond turned
    auto m = build(atoms, bonds);
    BuildState s;
    Env e;
    ASSERT_EQ(fusable(*m, s, 0, 0), 1);
    EXPECT_EQ(s.fuse_records[0][kFuseBond], 0);
    EXPECT_EQ(s.fuse_records[0][kFuseXCount], 1);
    EXPECT_EQ(fusion_selected(s, 0, 0), 2);
    EXPECT_EQ(fusion_selected(s, 6, 0), 1);  // C0-H
    EXPECT_EQ(fusion_selected(s, 3, 0), 0);
    s.fuse_records[1][kFuseBond] = 12;
    EXPECT_EQ(fusable_match(*m, s, 12, 1), 1);  // symmetric: same orientation first
    fuse_selected_bonds(*m, s, e.env);
    EXPECT_EQ(m->n_atoms, 18);
    EXPECT_EQ(count_element(*m, 5), 10);
    EXPECT_EQ(count_element(*m, 0), 8);
    int cc = 0, ch = 0;
    for (int k = 0; k < m->n_bonds; ++k) {
      const int a = m->atom_types[std::size_t(m->bonds[k][0])];
      const int b = m->atom_types[std::size_t(m->bonds[k][1])];
      if (a == 5 && b == 5) {
        ++cc;
        EXPECT_NEAR(dist(*m, m->bonds[k][0], m->bonds[k][1]), 2.64, 1e-9) << k;
      }
      if ((a == 5) != (b == 5)) ++ch;
    }
    EXPECT_EQ(cc, 11);
    EXPECT_EQ(ch, 8);
    for (int i = 0; i < m->n_atoms; ++i) EXPECT_NEAR(m->atom_coords[i][2], 0.0, 1e-6) << i;
    // No two atoms on one place, every carbon with three bonds.
    for (int i = 0; i < m->n_atoms; ++i) {
      if (m->atom_types[std::size_t(i)] == 5) {
        EXPECT_EQ(get_bond_count(*m, i), 3) << i;
      }
      for (int j = i + 1; j < m->n_atoms; ++j) EXPECT_GT(dist(*m, i, j), 1.0);
    }
    EXPECT_EQ(s.fuse_records[0][kFuseBond], -1);
    EXPECT_EQ(s.fuse_records[1][kFuseBond], -1);
  }
}

TEST(BuilderFuse, FusableCases) {
  // 0 C, 1 C the bond; each case adds neighbours. Results and whether the
  // record is filled.
  struct Case {
    const char* what;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    int want;
    bool filled;
  };
  const std::vector<Atom> base = {{"C", 0, 0, 0}, {"C", 2.9, 0, 0}};
  auto with = [&](std::vector<Atom> extra) {
    std::vector<Atom> a = base;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  std::vector<Case> cases = {
      {"ethane", with({{"H", -1, 1, 0}, {"H", -1, -1, 0}, {"H", 4, 1, 0}, {"H", 4, -1, 0}}),
       {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 4, 0}, {1, 5, 0}}, 1, false},
      {"terminal end", with({{"H", -1, 1, 0}}), {{0, 1, 0}, {0, 2, 0}}, 0, false},
      {"ring-like ends", with({{"H", -1, 1, 0}, {"C", -1, -2, 0}, {"H", 4, 1, 0}, {"C", 4, -2, 0}, {"C", 1, -4, 0}}),
       {{0, 1, 4}, {0, 2, 0}, {0, 3, 4}, {1, 4, 0}, {1, 5, 4}, {3, 6, 0}, {5, 6, 0}}, 1, true},
      {"two non-terminal", with({{"C", -1, 1, 0}, {"C", -1, -2, 0}, {"H", 4, 1, 0}, {"C", 1, 3, 0}, {"C", 1, -4, 0}}),
       {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 4, 0}, {2, 5, 0}, {3, 6, 0}}, 0, false},
      {"no partner code", with({{"H", -1, 1, 0}, {"C", -1, -2, 0}, {"C", -2, -3, 0}, {"H", 4, 0, 0}}),
       {{0, 1, 0}, {0, 2, 0}, {0, 3, 1}, {3, 4, 0}, {1, 5, 0}}, 0, false},
      {"six terminal", with({{"H", -1, 1, 0}, {"H", -1, -1, 0}, {"H", -1, 0, 1}, {"H", -1, 0, -1},
                             {"H", 0, 1, 1}, {"H", 0, -1, -1}, {"C", 0, -2, 0}, {"C", 3, -3, 0}, {"H", 4, 1, 0}}),
       {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 6, 0}, {0, 7, 0}, {0, 8, 0},
        {8, 9, 0}, {1, 9, 0}, {1, 10, 0}}, 0, false},
  };
  for (const Case& c : cases) {
    auto m = build(c.atoms, c.bonds);
    BuildState s;
    EXPECT_EQ(fusable(*m, s, 0, 0), c.want) << c.what;
    EXPECT_EQ(s.fuse_records[0][kFuseBond] >= 0, c.filled) << c.what;
  }
}

TEST(BuilderFuse, MatchCases) {
  // Record 0: an aromatic ring bond of benzene. Second bonds: the same
  // ring, a ring of single bonds (compatible), a ring with a double bond
  // next to the pick (not compatible).
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  add_benzene(atoms, bonds, 0, 0, 0.0);
  add_benzene(atoms, bonds, 20, 0, 0.0);
  add_benzene(atoms, bonds, 0, 20, 0.0);
  for (int k = 12; k < 18; ++k) bonds[std::size_t(k)].code = 0;  // second ring single
  for (int k = 24; k < 30; ++k) bonds[std::size_t(k)].code = 0;  // third ring single ...
  bonds[25].code = 1;                                            // ... with a double bond at its pick
  struct Case {
    int bond, want;
  } cases[] = {{3, 0}, {12, 1}, {24, 0}};
  for (const Case& c : cases) {
    auto m = build(atoms, bonds);
    BuildState s;
    ASSERT_EQ(fusable(*m, s, 0, 0), 1);
    EXPECT_EQ(fusable_match(*m, s, c.bond, 1), c.want) << c.bond;
    EXPECT_EQ(s.fuse_records[1][kFuseBond] >= 0, c.want != 0) << c.bond;
    EXPECT_EQ(atoms_selected(*m), 0);
  }
  // Reversed: x with one terminal bond, y with two, against p with two and
  // q with one (four-membered rings 0-1-6-3 and 7-8-13-11); fused, x pairs
  // with the second bond's second atom. Marked by elements: x's ring
  // neighbour Si, y's Ge, that second atom N.
  auto f = build({{"C", 0, 0, 0}, {"C", 2.9, 0, 0}, {"H", -1, 1, 0}, {"Si", -1, -2, 0}, {"H", 4, 1, 0},
                  {"H", 4, 0, 1}, {"Ge", 4, -2, 0},
                  {"C", 30, 0, 0}, {"N", 32.9, 0, 0}, {"H", 29, 1, 0}, {"H", 29, 0, 1}, {"C", 29, -2, 0},
                  {"H", 34, 1, 0}, {"C", 34, -2, 0}},
                 {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {1, 4, 0}, {1, 5, 0}, {1, 6, 0},
                  {7, 8, 0}, {7, 9, 0}, {7, 10, 0}, {7, 11, 0}, {8, 12, 0}, {8, 13, 0},
                  {3, 6, 0}, {11, 13, 0}});
  Env e;
  BuildState s;
  ASSERT_EQ(fusable(*f, s, 0, 0), 1);
  EXPECT_EQ(fusable_match(*f, s, 6, 1), 2);
  fuse_selected_bonds(*f, s, e.env);
  ASSERT_EQ(f->n_atoms, 7);  // x, y, their three H and one H each of N and C7 gone
  int si = -1, ge = -1, n = -1;
  for (int i = 0; i < f->n_atoms; ++i) {
    const int el = f->atom_types[std::size_t(i)];
    if (el == 13) si = i;
    if (el == 31) ge = i;
    if (el == 6) n = i;
  }
  ASSERT_TRUE(si >= 0 && ge >= 0 && n >= 0);
  EXPECT_GE(get_bond_number(*f, si, n), 0);
  EXPECT_LT(get_bond_number(*f, ge, n), 0);
  EXPECT_EQ(count_element(*f, 0), 1);
  clear_fuse_bonds(s);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(s.fuse_records[r][kFuseBond], -1);
    EXPECT_EQ(s.fuse_records[r][kFuseXCount], 0);
    EXPECT_EQ(fusion_selected(s, 0, r), 0);
  }
}

TEST(BuilderEdit, ConnectableAndAttachAtom) {
  // 0 C with valences 1 and 2; 3 C with valence 4 on a double bond.
  auto m = build({{"C", 0, 0, 0}, {"OO", 1, 0, 0}, {"OO", -1, 0, 0}, {"C", 9, 0, 0}, {"OO", 10, 0, 0}},
                 {{0, 1, 0}, {0, 2, 0}, {3, 4, 1}});
  BuildState s;
  struct Case {
    int anchor, t, unrestricted, want;
  } cases[] = {{1, 2, 0, 0}, {1, 2, 1, 0}, {1, 4, 0, 0}, {1, 4, 1, 1}, {4, 4, 0, 0}, {-1, 4, 0, 0}};
  for (const Case& c : cases) {
    s.anchor_atom = c.anchor;
    s.unrestricted = c.unrestricted;
    EXPECT_EQ(connectable(*m, s, c.t), c.want) << c.anchor << " " << c.t << " " << c.unrestricted;
  }
  // The attachment atom: a free valence first, else a terminal single bond
  // that is not an O-H hydrogen, else any terminal single bond.
  auto oh = build({{"O", 0, 0, 0}, {"H", 1, 0, 0}, {"C", -2, 0, 0}, {"H", -3, 0, 0}},
                  {{0, 1, 0}, {0, 2, 0}, {2, 3, 0}});
  EXPECT_EQ(find_attach_atom(oh.get()), 3);
  auto water = build({{"O", 0, 0, 0}, {"H", 1, 0, 0}, {"H", -1, 0, 0}}, {{0, 1, 0}, {0, 2, 0}});
  EXPECT_EQ(find_attach_atom(water.get()), 1);
  auto co = build({{"C", 0, 0, 0}, {"O", 2, 0, 0}}, {{0, 1, 1}});
  EXPECT_EQ(find_attach_atom(co.get()), -1);
  EXPECT_EQ(find_attach_atom(nullptr), -1);
  EXPECT_EQ(attachable(*m, 4, co.get(), 1), 1);  // double on double
  EXPECT_EQ(attachable(*m, 1, co.get(), 1), 0);
  EXPECT_EQ(attachable(*m, 0, co.get(), 1), 0);  // not terminal
}

}  // namespace
}  // namespace orvane
