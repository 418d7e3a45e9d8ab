// The bend and torsion lists built from neighbour lists against the full
// triple and quadruple searches (run here only), entry for entry and in
// order, on random bonded molecules of up to 60 atoms (trees with extra
// ring bonds, three- and four-membered rings among them, random
// numbering): the shared candidates, the UFF lists (torsions only about
// bonds whose central types have torsion values) and the Sybyl lists.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <tuple>
#include <vector>

#include "properties/ffld/fflists.h"
#include "properties/ffld/ffld.h"
#include "properties/ffld/tests/ffcase.h"

namespace {

// Graph holds one random bond matrix, and everything else in the test is derived from it. The
// neighbour lists under test and the slow searches read the same matrix, so they must agree in
// length, order and the direction of each entry. That matrix is then copied into a UFF and a Sybyl
// set-up with random atom types, and the lists their param calls build are compared with the slow
// ones shifted to 1-based atoms. The UFF torsions are first filtered by type.
struct Graph {
  int n;
  // n x n, element (i, j) at i + j * n; 0 means no bond, otherwise a bond code from 1 to 5. link
  // writes both halves, so bonded(i, j) equals bonded(j, i).
  std::vector<int> iconn;
  bool bonded(int i, int j) const { return iconn[std::size_t(i + j * n)] != 0; }
};

Graph random_molecule(std::mt19937& rng, int n) {
  Graph g{n, std::vector<int>(std::size_t(n * n), 0)};
  std::vector<int> deg(std::size_t(n), 0);
  auto link = [&](int a, int b) {
    // A refused link is dropped, not retried: a tree atom whose chosen partner already has six
    // bonds stays unattached at that point, so the graph can fall into several pieces.
    if (a == b || g.bonded(a, b) || deg[std::size_t(a)] >= 6 || deg[std::size_t(b)] >= 6) return;
    g.iconn[std::size_t(a + b * n)] = g.iconn[std::size_t(b + a * n)] = 1 + int(rng() % 5);
    ++deg[std::size_t(a)], ++deg[std::size_t(b)];
  };
  std::vector<int> label(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) label[std::size_t(i)] = i;
  std::shuffle(label.begin(), label.end(), rng);
  for (int i = 1; i < n; ++i)  // a tree on the shuffled labels
    link(label[std::size_t(i)], label[std::size_t(rng() % unsigned(i))]);
  const int extra = n / 4;
  // Self-pairs and existing bonds are dropped too, so n / 4 is an upper bound on the ring bonds;
  // below four atoms there are none.
  for (int e = 0; e < extra; ++e) link(int(rng() % unsigned(n)), int(rng() % unsigned(n)));
  return g;
}

// The full searches, 0-based atoms.
std::vector<std::array<int, 3>> slow_bends(const Graph& g) {
  std::vector<std::array<int, 3>> out;
  for (int i = 2; i < g.n; ++i)
    for (int j = 1; j < i; ++j)
      for (int k = 0; k < j; ++k) {
        // With i > j > k each atom is tried once as the apex, in the order j, k, i, and the
        // higher-numbered end comes first. The chain 0-1-2 gives {2, 1, 0}; a three-membered ring
        // gives all three entries.
        if (g.bonded(i, j) && g.bonded(j, k)) out.push_back({i, j, k});
        if (g.bonded(i, k) && g.bonded(k, j)) out.push_back({i, k, j});
        if (g.bonded(j, i) && g.bonded(i, k)) out.push_back({j, i, k});
      }
  return out;
}

std::vector<std::array<int, 4>> slow_torsions(const Graph& g) {
  std::vector<std::array<int, 4>> out;
  for (int i = 3; i < g.n; ++i)
    for (int j = 2; j < i; ++j)
      for (int k = 1; k < j; ++k)
        for (int l = 0; l < k; ++l) {
          // Four atoms form 4! / 2 = 12 chains once a chain and its reverse count as one. Each is
          // written with the higher-numbered end first, and their sequence here is part of the
          // expected order, so it cannot be rearranged.
          const std::array<std::array<int, 4>, 12> chains{{{k, i, j, l}, {k, j, i, l},
                                                           {j, i, k, l}, {j, i, l, k},
                                                           {i, j, k, l}, {i, j, l, k},
                                                           {j, k, i, l}, {i, k, j, l},
                                                           {i, l, j, k}, {i, l, k, j},
                                                           {j, l, i, k}, {i, k, l, j}}};
          for (const auto& c : chains)
            if (g.bonded(c[0], c[1]) && g.bonded(c[1], c[2]) && g.bonded(c[2], c[3]))
              out.push_back(c);
        }
  return out;
}

TEST(TermLists, NeighbourListsGiveTheFullSearchOrder) {
  std::mt19937 rng(20240601);
  int nbend_total = 0, ntors_total = 0;
  for (int trial = 0; trial < 40; ++trial) {
    // The first eight trials take n = 1 to 8, which covers the empty lists of the smallest
    // molecules; the later ones draw 8 to 60.
    const int n = trial < 8 ? trial + 1 : 8 + int(rng() % 53);
    const Graph g = random_molecule(rng, n);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", n " + std::to_string(n));
    const xal::ffld::Neighbours nb = xal::ffld::neighbours(n, g.iconn);

    const auto bends = slow_bends(g);
    const auto bc = xal::ffld::bend_candidates(nb);
    ASSERT_EQ(bc.size(), bends.size());
    for (std::size_t e = 0; e < bends.size(); ++e)
      EXPECT_EQ((std::array<int, 3>{bc[e].a, bc[e].b, bc[e].c}), bends[e]) << "bend " << e;
    const auto tors = slow_torsions(g);
    int nbonds = 0;
    const auto tc = xal::ffld::torsion_candidates(nb, nbonds);
    ASSERT_EQ(tc.size(), tors.size());
    for (std::size_t e = 0; e < tors.size(); ++e)
      EXPECT_EQ((std::array<int, 4>{tc[e].a, tc[e].b, tc[e].c, tc[e].d}), tors[e])
          << "torsion " << e;
    nbend_total += int(bends.size());
    ntors_total += int(tors.size());

    // The force fields' lists over the same candidates, 1-based.
    fftest::UffSetup u(n, int(bends.size()) + 1, int(tors.size()) + 1, 3 * n + 1);
    // Sybyl out-of-plane constants sit in vtors behind the torsions, hence the n extra places.
    fftest::SybSetup y(n, int(bends.size()) + 1, int(tors.size()) + n + 1);
    u.iconn = y.iconn = g.iconn;
    const int kUffTypes[] = {8, 9, 10, 1, 12, 21};  // C_3 C_R C_2 H_ N_3 F_
    for (int a = 0; a < n; ++a) {
      // Types are drawn without regard to the number of bonds; only which atoms enter the lists is
      // compared, not the parameters.
      u.itype[std::size_t(a)] = kUffTypes[rng() % 6];
      y.itype[std::size_t(a)] = 1 + int(rng() % 31);
    }
    u.param();
    // Placeholder geometry for the Sybyl param call: atoms 1.5 apart along x, so no two coincide,
    // and unrelated to the bonds.
    const fftest::Molecule line{std::vector<int>(std::size_t(n), 6), [&] {
      std::vector<double> x(std::size_t(3 * n), 0.0);
      for (int a = 0; a < n; ++a) x[std::size_t(3 * a)] = 1.5 * a;
      return x;
    }()};
    y.param(line);
    ASSERT_EQ(u.cnt.nbend, int(bends.size()));
    ASSERT_EQ(y.cnt.nbend, int(bends.size()));
    for (std::size_t e = 0; e < bends.size(); ++e) {
      const std::array<int, 3> want{bends[e][0] + 1, bends[e][1] + 1, bends[e][2] + 1};
      EXPECT_EQ((std::array<int, 3>{u.IB[e], u.JB[e], u.KB[e]}), want);
      EXPECT_EQ((std::array<int, 3>{y.IB[e], y.JB[e], y.KB[e]}), want);
    }
    // Only the two central atoms decide; filtering in sequence keeps the search order.
    std::vector<std::array<int, 4>> uff_tors;
    for (const auto& t : tors)
      if (xal::uff_row(u.itype[std::size_t(t[1])]).V != 0.0 &&
          xal::uff_row(u.itype[std::size_t(t[2])]).V != 0.0)
        uff_tors.push_back({t[0] + 1, t[1] + 1, t[2] + 1, t[3] + 1});
    ASSERT_EQ(u.cnt.ntors, int(uff_tors.size()));
    for (std::size_t e = 0; e < uff_tors.size(); ++e)
      EXPECT_EQ((std::array<int, 4>{u.IT[e], u.JT[e], u.KT[e], u.LT[e]}), uff_tors[e]);
    // Sybyl keeps every chain, whatever the types.
    ASSERT_EQ(y.cnt.ntors, int(tors.size()));
    for (std::size_t e = 0; e < tors.size(); ++e)
      EXPECT_EQ((std::array<int, 4>{y.IT[e], y.JT[e], y.KT[e], y.LT[e]}),
                (std::array<int, 4>{tors[e][0] + 1, tors[e][1] + 1, tors[e][2] + 1,
                                    tors[e][3] + 1}));
  }
  EXPECT_GT(nbend_total, 1000);  // the molecules are not trivial
  EXPECT_GT(ntors_total, 1000);
}

}  // namespace
