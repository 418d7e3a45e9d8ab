// Shell-quartet screening of a small block.
//  OneCentre.*    prtypes and prtypesl against the atoms of the four shells,
//                 triangular and rectangular blocks
//  Screening.*    schwtask: the edge cases by hand (empty block, flag already
//                 0, failing bra pair, failing ket pair, equality keeps, the
//                 factors of every word on a hand table, dmx_over), random blocks
//                 against a reference stated per quartet, the words that stop
//  Screening.PairValue  schwpair
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/pool.h"
#include "integrals/setup/blocking.h"
#include "integrals/setup/schwscr.h"
#include "integrals/setup/settings.h"
#include "tests/support/blockfix.h"
#include "tests/support/xaltest.h"

namespace {

// Shell atoms 1, 1, 2, 1, 2 (shells 1..5); pairs in packed order.
constexpr int kShells = 5;
// Slot 0 is a filler, so shell numbers index the array from 1, as the pair tables do.
const int kAtom[kShells + 1] = {0, 1, 1, 2, 1, 2};
constexpr int kPairs = kShells * (kShells + 1) / 2;

// Twelve words per shell, of which only the second is filled, with the atom number. The flag
// routines are tested with the other words left at zero.
std::vector<int> shell_table() {
  std::vector<int> inx(12 * kShells, 0);
  for (int s = 1; s <= kShells; ++s) inx[12 * (s - 1) + 1] = kAtom[s];
  return inx;
}

// Both vectors get their length from the member initialisers, so they are ready when the
// constructor hands their storage to pairijs. Pair p is read at index p - 1; pair 9, for example,
// is shells 4 and 3.
struct PairShells {
  std::vector<int> iis = std::vector<int>(kPairs), jjs = std::vector<int>(kPairs);
  PairShells() { xal::pairijs(kShells, iis.data(), jjs.data()); }
};

// Block-order positions of a small block.
template <class F>
void walk(int nbra, int nket, int m, F f) {
  // t advances over the ket pairs inside each bra row and is never reset. With m = 0 row v has v
  // entries, so three bra pairs give six positions and (3, 1) lands on t = 3. The callers' arrays
  // must use this same order.
  int t = 0;
  for (int v = 1; v <= nbra; ++v)
    for (int w = 1; w <= (m == 0 ? v : nket); ++w, ++t) f(v, w, t);
}

TEST(OneCentre, FlagsOfQuartetsOnOneAtom) {
  const PairShells ps;
  const std::vector<int> inx = shell_table();
  const struct {
    const char* what;
    std::vector<int> bra, ket;  // pair numbers; ket empty: triangular
  } cases[] = {
      {"triangle of one-atom and two-atom pairs", {1, 2, 3, 4, 6, 7, 10}, {}},
      {"bra and ket rows", {1, 3, 6, 15}, {2, 10, 4, 14, 12}},
      {"one quartet on one atom", {10}, {3}},
  };
  // An empty ket list selects the triangle: the bra pairs then serve as ket pairs too, and m = 0
  // is passed on.
  for (const auto& c : cases) {
    const bool tri = c.ket.empty();
    const xaltest::PairBlocks b = xaltest::make_pair_blocks({c.bra, tri ? c.bra : c.ket});
    const int nbra = int(c.bra.size()), m = tri ? 0 : int(c.ket.size());
    const int nket = tri ? nbra : m;
    const int T = tri ? nbra * (nbra + 1) / 2 : nbra * nket;
    std::vector<int> want(T);
    walk(nbra, nket, m, [&](int v, int w, int t) {
      const int p = c.bra[v - 1], q = tri ? c.bra[w - 1] : c.ket[w - 1];
      const int a[4] = {kAtom[ps.iis[p - 1]], kAtom[ps.jjs[p - 1]], kAtom[ps.iis[q - 1]],
                        kAtom[ps.jjs[q - 1]]};
      // Comparing all four atoms with the first is enough: a count of 4 means one common atom, and
      // the quartet is expected to be dropped.
      want[t] = std::count(a, a + 4, a[0]) == 4 ? 0 : 1;
    });
    // A flag already 0 stays 0.
    want[T - 1] = 0;
    std::vector<int> flags(T, 1), bc(nbra), kc(nket);
    flags[T - 1] = 0;
    // In the triangular case the ket block is the bra block itself and the ket range passed is
    // 1..0; the rectangular case takes block 2 and the range 1..m.
    const int b2 = tri ? 1 : 2, q1 = 1, q2 = tri ? 0 : m;
    xal::prtypes(ps.iis.data(), ps.jjs.data(), inx.data(), nbra, nket, m, 1, b2, b.table.data(),
                 b.ldb, 1, nbra, q1, q2, flags.data(), bc.data(), kc.data());
    EXPECT_EQ(flags, want) << c.what;
    // The pair-list form with its own tables (bra table shifted by a column).
    std::vector<int> bt(2 * (nbra + 1), 0);
    // The pairs go into the second row of a two-row table, starting at its second column. The call
    // therefore passes the bra range 2..nbra + 1, which shows up any code that assumes a range
    // starting at 1.
    for (int v = 0; v < nbra; ++v) bt[1 + 2 * (v + 1)] = c.bra[v];
    const std::vector<int>& kr = tri ? c.bra : c.ket;
    // The first call changed the flags in place, so they are set again before the second form is
    // compared with the same expected values.
    std::fill(flags.begin(), flags.end(), 1);
    flags[T - 1] = 0;
    xal::prtypesl(inx.data(), inx.data(), nbra, inx.data(), inx.data(), nket, m, 2, 1,
                  bt.data(), 2, kr.data(), 1, 2, nbra + 1, 1, tri ? 0 : m, flags.data(),
                  bc.data(), kc.data());
    EXPECT_EQ(flags, want) << c.what << " (pair-list form)";
  }
}

// Holds a Schwarz matrix S inside the pool and density data D in an ordinary vector. The tests
// change both directly, and run() then screens with whatever they hold at that moment.
class Screening : public xaltest::StateJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xaltest::alloc_pool(20000);
    // The pool must exist before this request. run() never passes S to schwtask, so its position
    // is published in the store and in twelcom, and S points at the same pool words: a later setS
    // needs no further call.
    xal::getmem(kShells * kShells, spos);
    xal::setival("schwarz", spos);
    xal::twelcom.schwarz = spos;
    S = xal::pool_doubles(spos, kShells * kShells).data();
    std::fill(S, S + kShells * kShells, 1.0);
    D.assign(2 * kShells * kShells, 0.0);  // "2pde" and "cph2" read a second array B
    st.scrwd = "fock";
    st.denmax = 1.0;
  }
  // Writes both triangles, so the value does not depend on the order in which a reader takes the
  // two shells; s() reads just one of them.
  void setS(int p, double v) {
    S[(ps.iis[p - 1] - 1) + kShells * (ps.jjs[p - 1] - 1)] = v;
    S[(ps.jjs[p - 1] - 1) + kShells * (ps.iis[p - 1] - 1)] = v;
  }
  double s(int p) const { return S[(ps.iis[p - 1] - 1) + kShells * (ps.jjs[p - 1] - 1)]; }
  double d(int a, int b) const { return D[(a - 1) + kShells * (b - 1)]; }
  // The second array starts 25 words after the first, right behind its 5 x 5 elements.
  double db(int a, int b) const { return D[kShells * kShells + (a - 1) + kShells * (b - 1)]; }
  // Runs schwtask over bra pairs against ket pairs (ket empty: triangle).
  int run(const std::vector<int>& bra, const std::vector<int>& ket, std::vector<int>& flags,
          std::vector<double>& fac) {
    const bool tri = ket.empty();
    const xaltest::PairBlocks b = xaltest::make_pair_blocks({bra, tri ? bra : ket});
    const int nbra = int(bra.size()), m = tri ? 0 : int(ket.size());
    const int nket = tri ? nbra : m;
    const int T = tri ? nbra * (nbra + 1) / 2 : nbra * nket;
    EXPECT_EQ(int(flags.size()), T);
    // The value -7 marks factors that schwtask did not write. resize fills new elements only, so a
    // caller must pass an empty vector for the marker to be reliable.
    fac.resize(T, -7.0);
    // The bra test needs the Schwarz value of the first ket pair, which is the first bra pair in a
    // triangle. When ket is empty, bra must therefore hold at least one pair.
    xal::setrval("x_kl_kl", s(tri ? bra.front() : ket.front()));
    // No valid count is negative, so a call that leaves kept alone cannot match an expected
    // result.
    int kept = -1;
    xal::schwtask(st, T, kShells, nbra, nket, m, 1, 1, b.ldb, 1, tri ? 1 : 2, b.table.data(),
                  ps.iis.data(), ps.jjs.data(), D.data(), flags.data(), fac.data(), kept);
    return kept;
  }
  // W of the word for pairs p, q, formed from its table.
  double weight(const std::string& w, int p, int q) const {
    const int i = ps.iis[p - 1], j = ps.jjs[p - 1], k = ps.iis[q - 1], l = ps.jjs[q - 1];
    // This start value is the rule for "coul"; the words below replace it. A word without a branch
    // of its own would silently get the "coul" weight.
    double f = 4 * std::max(d(i, j), d(k, l));
    if (w == "fock")
      f = std::max({4 * d(i, j), 4 * d(k, l), d(i, k), d(i, l), d(j, k), d(j, l)});
    if (w == "forc") f = 4 * d(i, j) * d(k, l) + d(i, k) * d(j, l) + d(i, l) * d(j, k);
    if (w == "shif")
      f = std::max({d(i, j), d(k, l), d(i, k) / 2, d(i, l) / 2, d(j, k) / 2, d(j, l) / 2});
    if (w == "giao")
      f = std::max(4 * d(i, j) * db(k, l) + d(i, k) * db(j, l) + d(i, l) * db(j, k),
                   4 * d(k, l) * db(i, j) + d(j, l) * db(i, k) + d(j, k) * db(i, l)) / 2;
    if (w == "2pde")
      f = std::max(4 * d(i, j) * db(k, l) + d(i, k) * db(j, l) + d(i, l) * db(j, k),
                   4 * d(k, l) * db(i, j) + d(j, l) * db(i, k) + d(j, k) * db(i, l));
    if (w == "cph2")
      f = std::max(d(i, k) * db(j, l) + d(i, l) * db(j, k), d(j, k) * db(i, l) + d(j, l) * db(i, k));
    // The weight is squared because the quartet test compares with tau, the square of thrint.
    return f * f;
  }
  PairShells ps;
  int spos = 0;
  double* S = nullptr;
  std::vector<double> D;
};

TEST_F(Screening, EdgeCases) {
  // thr = 2^-7: tau = 2^-14; S and D powers of two, so products are exact.
  st.thrint = std::ldexp(1.0, -7);
  std::fill(D.begin(), D.end(), 0.0625);  // W("fock") = 1/16, below denmax
  const double tau = std::ldexp(1.0, -14);
  struct Case {
    const char* what;
    std::vector<int> bra, ket;
    std::vector<std::pair<int, double>> svals;  // pair, Schwarz value
    std::vector<int> in, flags;
    int kept;
  };
  // Without an override each S is 1, so an entry of 1e-9 fails the bra or ket test by itself: 1e-9
  // * 1 * 1 is below 2^-14, about 6.1e-5.
  const std::vector<Case> cases = {
      {"no bra pairs", {}, {1}, {}, {}, {}, 0},
      {"everything kept", {1, 2}, {3, 4}, {}, {1, 1, 1, 1}, {1, 1, 1, 1}, 4},
      // Ket 2 fails the ket test but its flag is already 0: ket 3 is tested.
      {"a zero flag never ends its row", {1}, {3, 4, 5}, {{4, 1e-9}}, {1, 0, 1}, {1, 0, 1}, 2},
      {"a failing ket pair ends its row", {1, 2}, {3, 4, 5}, {{4, 1e-9}}, {1, 1, 1, 1, 1, 1},
       {1, 0, 0, 1, 0, 0}, 2},
      // Bra 3 fails: rows 3..4 go, bra 4 would pass; the zero flag in row 4
      // is counted once.
      {"a failing bra pair ends the block", {1, 2, 6, 7}, {3, 4}, {{6, 1e-9}},
       {1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 0, 0, 0, 0}, 4},
      {"triangle, failing bra pair", {1, 2, 6}, {}, {{6, 1e-9}}, {1, 1, 1, 1, 1, 1},
       {1, 1, 1, 0, 0, 0}, 3},
      // W*S*S = 2^-4 * 2^-5 * 2^-5 = tau: kept; the bra and ket tests
      // 2^-10 >= tau pass.
      {"estimate equal to tau keeps", {1}, {3, 4}, {{1, 1.0 / 32}, {3, 1.0 / 32}, {4, 1.0 / 64}},
       {1, 1}, {1, 0}, 1},
  };
  for (const auto& c : cases) {
    // setS values outlive a case, so S goes back to 1 before the next overrides.
    std::fill(S, S + kShells * kShells, 1.0);
    for (auto [p, v] : c.svals) setS(p, v);
    std::vector<int> flags = c.in;
    std::vector<double> fac;
    const int kept = run(c.bra, c.ket, flags, fac);
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_EQ(kept, c.kept) << c.what;
    // The largest factor is compared with denmax = 1 as well; all weights here are 1/16, so the
    // stored value stays at 1.
    EXPECT_EQ(xal::getrvalf("dmx_over"), 1.0) << c.what;
    walk(int(c.bra.size()), c.ket.empty() ? int(c.bra.size()) : int(c.ket.size()),
         int(c.ket.size()), [&](int v, int w, int t) {
           const int q = c.ket.empty() ? c.bra[w - 1] : c.ket[w - 1];
           // Only kept quartets receive a factor; dropped ones must still show the marker.
           EXPECT_EQ(fac[t], flags[t] ? weight("fock", c.bra[v - 1], q) : -7.0) << c.what;
         });
    if (c.what == std::string("estimate equal to tau keeps")) {
      // Confirms that the case really sits on the boundary. Its second quartet gives 2^-4 * 2^-5 *
      // 2^-6 = 2^-15, below tau, while its ket test gives 2^-11 and passes, so the quartet test
      // alone drops it.
      EXPECT_EQ(weight("fock", 1, 3) * s(1) * s(3), tau);
    }
  }
}

TEST_F(Screening, FactorsOfTheWordsAndTheLargest) {
  st.thrint = 1e-10;
  st.denmax = 0.5;
  for (int a = 1; a <= kShells; ++a)
    for (int b = 1; b <= kShells; ++b) {
      // The first array is symmetric and the second is not: B(1, 2) is 0.5 but B(2, 1) is 0.65.
      // Exchanged indices in a product with B therefore change the factor.
      D[(a - 1) + kShells * (b - 1)] = 0.1 * (a + b) + 0.01 * a * b;
      D[kShells * kShells + (a - 1) + kShells * (b - 1)] = 0.3 * a + 0.05 * b * b;
    }
  for (const std::string w : {"fock", "coul", "forc", "shif", "giao", "2pde", "cph2"}) {
    st.scrwd = w;
    std::vector<int> flags(6, 1);
    std::vector<double> fac;
    // Pairs 2, 5 and 9 are shells (2,1), (3,2) and (4,3). With S at 1 and tau at 1e-20 all six
    // quartets survive, so every factor is written.
    EXPECT_EQ(run({2, 5, 9}, {}, flags, fac), 6) << w;
    const std::vector<int> pr = {2, 5, 9};
    double most = 0.5;
    walk(3, 3, 0, [&](int v, int u, int t) {
      EXPECT_DOUBLE_EQ(fac[t], weight(w, pr[v - 1], pr[u - 1])) << w;
      most = std::max(most, fac[t]);
    });
    // Without a factor above denmax, the next check would pass even if the maximum were never
    // updated.
    EXPECT_GT(most, 0.5);
    EXPECT_EQ(xal::getrvalf("dmx_over"), most) << w;
  }
  // "giao" weighs a quartet a quarter of "2pde" for the same A and B.
  std::vector<double> fg, fp;
  for (const std::string w : {"giao", "2pde"}) {
    st.scrwd = w;
    std::vector<int> flags(6, 1);
    run({2, 5, 9}, {}, flags, w == "giao" ? fg : fp);
  }
  for (std::size_t t = 0; t < fg.size(); ++t) EXPECT_DOUBLE_EQ(4 * fg[t], fp[t]) << t;
}

// Each expected flag is worked out from scratch for its own quartet, with no early exits, whereas
// schwtask may clear the rest of a row or block at once.
TEST_F(Screening, RandomBlocksAgainstTheRuleOfEachQuartet) {
  std::mt19937 rng(16);
  std::uniform_real_distribution<double> ex(-14.0, 0.0), dx(-5.0, 0.0), u(0.0, 1.0);
  st.thrint = 1e-4;
  const double tau = 1e-8;
  for (int trial = 0; trial < 75; ++trial) {
    static const char* const kWords[] = {"fock", "coul", "forc", "2pde", "cph2", "shif", "giao"};
    // Words cycle with period 7 and block shapes with period 3, so every word is paired with both
    // triangles and rectangles over the trials.
    st.scrwd = kWords[trial % 7];
    st.denmax = std::pow(10.0, dx(rng) + 3);
    for (int p = 1; p <= kPairs; ++p) setS(p, std::pow(10.0, ex(rng) / 2));
    for (int a = 1; a <= kShells; ++a)
      for (int b = a; b <= kShells; ++b)
        for (int h = 0; h < 2; ++h)
          D[h * kShells * kShells + (a - 1) + kShells * (b - 1)] =
              D[h * kShells * kShells + (b - 1) + kShells * (a - 1)] = std::pow(10.0, dx(rng));
    std::vector<int> bra, ket;
    for (int p = 1; p <= kPairs; ++p) {
      if (u(rng) < 0.4) bra.push_back(p);
      if (trial % 3 && u(rng) < 0.4) ket.push_back(p);
    }
    // Every third trial is a triangle by design; elsewhere an empty ket list would be mistaken for
    // one, so the trial is skipped.
    if (bra.empty() || (trial % 3 && ket.empty())) continue;
    const bool tri = ket.empty();
    const std::vector<int>& kr = tri ? bra : ket;
    const int nbra = int(bra.size()), m = tri ? 0 : int(ket.size());
    const int T = tri ? nbra * (nbra + 1) / 2 : nbra * m;
    std::vector<int> in(T);
    for (int& f : in) f = u(rng) < 0.1 ? 0 : 1;
    const double den = st.denmax, xkl = s(kr.front());
    // Kept: flag set, no bra pair up to v fails the bra test, no flagged
    // ket up to w in the row fails the ket test, the quartet test passes.
    std::vector<int> want(T);
    int wkept = 0;
    walk(nbra, tri ? nbra : m, m, [&](int v, int w, int t) {
      bool keep = in[t] != 0;
      // Looks at all bra pairs up to v, because one failure also drops every later row.
      for (int x = 1; x <= v; ++x) keep = keep && !(tau > s(bra[x - 1]) * den * xkl);
      // First position of the current row: t = 4 with w = 2 gives r = 3. It lets the loop below
      // read the input flags of the earlier ket pairs.
      const int r = t - (w - 1);
      for (int y = 1; y <= w; ++y)
        keep = keep && !(in[r + y - 1] && tau > den * s(bra[v - 1]) * s(kr[y - 1]));
      // Written as a negated "greater than", so an estimate equal to tau keeps the quartet.
      keep =
          keep && !(tau > weight(st.scrwd, bra[v - 1], kr[w - 1]) * s(bra[v - 1]) * s(kr[w - 1]));
      want[t] = keep;
      wkept += keep;
    });
    std::vector<int> flags = in;
    std::vector<double> fac;
    ASSERT_EQ(run(bra, ket, flags, fac), wkept) << trial;
    ASSERT_EQ(flags, want) << trial;
  }
}

TEST_F(Screening, WordsThatStop) {
  st.thrint = 1e-10;
  // Two kinds of message are expected: one for words that are recognised but not handled here, one
  // for unknown words. Matching is exact, so capitals or a trailing blank make a word unknown.
  const struct {
    const char* word;
    const char* text;
  } cases[] = {
      {"cphf", "screening word cphf is not"},
      {"2pd1", "screening word 2pd1 is not"},           {"sch1", "unknown screening word: \"sch1\""},
      {"FOCK", "unknown screening word: \"FOCK\""},     {"fock ", "unknown screening word: \"fock \""},
      {"", "unknown screening word: \"\""},
  };
  for (const auto& c : cases) {
    st.scrwd = c.word;
    std::vector<int> flags(1, 1);
    std::vector<double> fac;
    xaltest::expect_termination([&] { run({1}, {2}, flags, fac); });
    EXPECT_NE(xal::getchtrim("errm2").find(c.text), std::string::npos) << c.word;
    // D is all zero in this test, so a weight formed from it would be 0 and the quartet test would
    // clear the flag. A flag still at 1 shows that the stop came first.
    EXPECT_EQ(flags[0], 1) << c.word;
  }
}

TEST_F(Screening, PairValue) {
  // Each pair gets its own value, p + 0.5, so the result names the pair that was looked up:
  // position 3 of block 2 is pair 7, hence 7.5.
  for (int p = 1; p <= kPairs; ++p) setS(p, 0.5 + p);
  const xaltest::PairBlocks b = xaltest::make_pair_blocks({{4, 9}, {12, 1, 7}});
  const struct {
    int p, blk;
    double v;
  } cases[] = {{1, 1, 4.5}, {2, 1, 9.5}, {1, 2, 12.5}, {2, 2, 1.5}, {3, 2, 7.5}};
  for (const auto& c : cases)
    EXPECT_EQ(xal::schwpair(kShells, c.p, b.ldb, c.blk, b.table.data(), ps.iis.data(),
                            ps.jjs.data(), S),
              c.v);
}

}  // namespace
