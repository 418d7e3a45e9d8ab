// Bend and torsion candidates from neighbour lists, in the order of the
// full triple and quadruple searches.
#include "properties/ffld/fflists.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "framework/fatal.h"

namespace xal::ffld {

namespace {

// The twelve chains of a quadruple I > J > K > L in the order they are
// tested, as ranks (0 = I, the highest atom number, ... 3 = L).
constexpr std::array<std::array<int, 4>, 12> kChains{{
    {2, 0, 1, 3},  // K-I-J-L
    {2, 1, 0, 3},  // K-J-I-L
    {1, 0, 2, 3},  // J-I-K-L
    {1, 0, 3, 2},  // J-I-L-K
    {0, 1, 2, 3},  // I-J-K-L
    {0, 1, 3, 2},  // I-J-L-K
    {1, 2, 0, 3},  // J-K-I-L
    {0, 2, 1, 3},  // I-K-J-L
    {0, 3, 1, 2},  // I-L-J-K
    {0, 3, 2, 1},  // I-L-K-J
    {1, 3, 0, 2},  // J-L-I-K
    {0, 2, 3, 1},  // I-K-L-J
}};

constexpr int code4(int r0, int r1, int r2, int r3) { return ((r0 * 4 + r1) * 4 + r2) * 4 + r3; }

// Chain index (0..11) of a rank sequence read in either direction; -1 for
// sequences that are not chains of four distinct ranks.
constexpr std::array<int, 256> kChainOf = [] {
  std::array<int, 256> t{};
  for (int& v : t) v = -1;
  for (int p = 0; p < 12; ++p) {
    const auto& c = kChains[std::size_t(p)];
    t[std::size_t(code4(c[0], c[1], c[2], c[3]))] = p;
    t[std::size_t(code4(c[3], c[2], c[1], c[0]))] = p;
  }
  return t;
}();

}  // namespace

void capacity_stop(int errnum) {
  const char* what = errnum == 2   ? "More Bends in System than Dimensioned for"
                     : errnum == 3 ? "More Torsions in System than Dimensioned for"
                                   : "More Out-of-Plane Bends in System than Dimensioned for";
  fatalerr(errnum, "Force Field module", what);
}

std::vector<BendCand> bend_candidates(const Neighbours& nb) {
  // Key: the triple's atoms in descending order, then the test that finds
  // the bend (0: apex in the middle, listed I-J-K; 1: apex lowest, I-K-J;
  // 2: apex highest, J-I-K). In each case the higher end atom comes first.
  struct Keyed {
    int i, j, k, test;
    BendCand bend;
  };
  std::vector<Keyed> all;
  const int n = int(nb.first.size()) - 1;
  for (int b = 0; b < n; ++b) {
    const auto adj = nb.of(b);
    for (std::size_t p = 1; p < adj.size(); ++p)
      for (std::size_t q = 0; q < p; ++q) {
        const int a = adj[p], c = adj[q];  // a > c
        Keyed e{};
        if (b < c) {
          e = {a, c, b, 1, {a, b, c}};
        } else if (b > a) {
          e = {b, a, c, 2, {a, b, c}};
        } else {
          e = {a, b, c, 0, {a, b, c}};
        }
        all.push_back(e);
      }
  }
  std::sort(all.begin(), all.end(), [](const Keyed& x, const Keyed& y) {
    return std::tie(x.i, x.j, x.k, x.test) < std::tie(y.i, y.j, y.k, y.test);
  });
  std::vector<BendCand> out;
  out.reserve(all.size());
  for (const Keyed& e : all) out.push_back(e.bend);
  return out;
}

std::vector<TorsCand> torsion_candidates(const Neighbours& nb, int& nbonds) {
  struct Keyed {
    std::array<int, 4> desc;  // the four atoms, highest first
    int chain;
    TorsCand tors;
  };
  std::vector<Keyed> all;
  const int n = int(nb.first.size()) - 1;
  nbonds = 0;
  for (int b = 0; b < n; ++b)
    for (const int c : nb.of(b)) {
      if (c <= b) continue;
      const int bond = nbonds++;
      for (const int a : nb.of(b)) {
        if (a == c) continue;
        for (const int d : nb.of(c)) {
          if (d == b || d == a) continue;
          std::array<int, 4> atoms{a, b, c, d};
          std::array<int, 4> desc = atoms;
          std::sort(desc.begin(), desc.end(), std::greater<int>());
          auto rank = [&](int x) { return int(std::find(desc.begin(), desc.end(), x) - desc.begin()); };
          const int p = kChainOf[std::size_t(code4(rank(a), rank(b), rank(c), rank(d)))];
          const auto& ch = kChains[std::size_t(p)];
          const TorsCand t{desc[std::size_t(ch[0])], desc[std::size_t(ch[1])],
                           desc[std::size_t(ch[2])], desc[std::size_t(ch[3])], bond};
          all.push_back({desc, p, t});
        }
      }
    }
  std::sort(all.begin(), all.end(), [](const Keyed& x, const Keyed& y) {
    return std::tie(x.desc, x.chain) < std::tie(y.desc, y.chain);
  });
  std::vector<TorsCand> out;
  out.reserve(all.size());
  for (const Keyed& e : all) out.push_back(e.tors);
  return out;
}

}  // namespace xal::ffld
