/*
 * Screens shell quartets by Schwarz values times a density maximum, in two stages. dmax_find_4b
 * first puts one density figure for the whole super-block into the block state. dmxpair then uses
 * that figure to discard whole rows cheaply, and computes the quartet's own maximum only for what
 * remains. Both stages must work with the same screening word and density matrix, and denmax must
 * be set before dmxpair reads it.
 */
#include "integrals/setup/dmxpair.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/setup/pairlst2.h"

namespace xal {

namespace {

// The word is decoded once per call, which spares the quartet loop repeated string comparisons.
enum class Word { fock, forc, coul, shif, cphf, hess, mp2, mp2d, other };

// Matches are exact, including the trailing blank of "mp2 "; without it the word falls to other.
// "lmp2" shares a value with "mp2 ", so code that must tell them apart has to look at the string.
Word word_of(std::string_view w) {
  if (w == "fock") return Word::fock;
  if (w == "forc") return Word::forc;
  if (w == "coul") return Word::coul;
  if (w == "shif") return Word::shif;
  if (w == "cphf") return Word::cphf;
  if (w == "hess") return Word::hess;
  if (w == "mp2 " || w == "lmp2") return Word::mp2;
  if (w == "mp2d") return Word::mp2d;
  return Word::other;
}

[[noreturn]] void unknown(std::string_view routine, std::string_view w) {
  fatalerr(1, routine, "unknown screening word \"" + std::string(w) + "\"");
}

// get_maxscreen with the word decided.
double maxscreen(Word w, std::string_view word, const double* D, std::size_t n, int i, int j,
                 int k, int l, const std::array<int, 2>& fx) {
  auto d = [D, n](int a, int b) { return D[std::size_t(a - 1) + n * std::size_t(b - 1)]; };
  switch (w) {
    case Word::fock:
      return std::max({16.0 * d(i, j), 16.0 * d(k, l), d(i, k), d(i, l), d(j, k), d(j, l)});
    // The value is a squared sum of products, not a single element: with every density entry 1 it
    // is (1 + 1 + 4)^2 = 36, where "fock" gives 16.
    case Word::forc: {
      const double x = d(i, k) * d(j, l) + d(i, l) * d(j, k) + 4.0 * d(i, j) * d(k, l);
      return x * x;
    }
    case Word::coul: return 16.0 * std::max(d(i, j), d(k, l));
    case Word::shif:
      return std::max({d(i, j), d(k, l), d(i, k) / 2, d(i, l) / 2, d(j, k) / 2, d(j, l) / 2});
    case Word::cphf: return std::max({d(i, k), d(i, l), d(j, k), d(j, l)});
    case Word::mp2:
    case Word::mp2d: {
      auto is = [&](int a, int b) {
        return (a == fx[0] && b == fx[1]) || (a == fx[1] && b == fx[0]);
      };
      // A separate flag is needed because a matched entry may itself be 0. Later matches overwrite
      // earlier ones: with fixed pair (2, 5) and quartet (2, 5, 5, 2), the first test gives d(2,
      // 5) and the last replaces it by d(5, 2).
      bool any = false;
      double dq = 0.0;
      if (is(i, k)) dq = d(l, j), any = true;
      if (is(i, l)) dq = d(k, j), any = true;
      if (is(j, k)) dq = d(l, i), any = true;
      if (is(j, l)) dq = d(k, i), any = true;
      // No cross pair is the fixed pair: the largest of the four.
      return any ? dq : std::max({d(l, j), d(k, j), d(l, i), d(k, i)});
    }
    case Word::hess: fatalerr(1, "get_maxscreen", "no hess type screening");
    case Word::other: break;
  }
  unknown("get_maxscreen", word);
}

// Smallest and largest of the two shells over positions 1..n of block b.
struct ShellRange {
  // The inverted start values make an untouched range empty, so rectmax returns 0 for it.
  int lo1 = 100000, hi1 = -100000, lo2 = 100000, hi2 = -100000;
  void add(int a, int b) {
    lo1 = std::min(lo1, a), hi1 = std::max(hi1, a);
    lo2 = std::min(lo2, b), hi2 = std::max(hi2, b);
  }
};

// Largest D(a, b) over a in [a1, a2], b in [b1, b2]; 0 over an empty range.
double rectmax(const double* D, std::size_t n, int a1, int a2, int b1, int b2) {
  // The rectangle can include shell combinations that occur in no pair, so the result may exceed
  // what any real quartet needs; that only weakens the early rejection.
  double m = 0.0;
  for (int b = b1; b <= b2; ++b)
    for (int a = a1; a <= a2; ++a) m = std::max(m, D[std::size_t(a - 1) + n * std::size_t(b - 1)]);
  return m;
}

}  // namespace

double get_maxscreen(const double* D, int n, int i, int j, int k, int l, std::string_view word,
                     const std::array<int, 2>& fixed) {
  return maxscreen(word_of(word), word, D, std::size_t(n), i, j, k, l, fixed);
}

void dmax_find_4b(BlockState& st, int s, const double* D, int n, std::string_view word) {
  // This return comes before the word is decoded, so small tasks do not have their word checked
  // here.
  if (st.plan.nax <= 50) {
    st.denmax = 1.0;
    return;
  }
  const Word w = word_of(word);
  if (w == Word::mp2d) {
    st.denmax = getrvalf(key::dmx_mp2d);
    return;
  }
  if (w == Word::hess) fatalerr(1, "dmax_find_4b", "not ready for hessian");
  // "lmp2" is refused here although get_maxscreen accepts it.
  if (w == Word::other || (w == Word::mp2 && word != "mp2 ")) unknown("dmax_find_4b", word);
  const PairList& pl = *st.pairs;
  int b1 = 0, b2 = 0;
  pairshl(pool_ints(pl.nblock4, 2 * PoolWord(pl.nsuper)).data(), s, b1, b2);
  // The shells of each side's pairs; "mp2 ": the partners of the fixed
  // shells (the other shell of a pair; both when neither is fixed).
  const bool mp2 = w == Word::mp2;
  // For "mp2 " only the second range is used afterwards, so a partner is added in both places.
  // With fixed shell 3, pairs (7, 3) and (3, 1) give partners 7 and 1, a range of 1 to 7. When
  // neither shell is fixed, adding both orders puts both shells into that range.
  auto range = [&](const PairSide& side, int b, int fixed) {
    ShellRange r;
    for (int p = 1; p <= side.count(b); ++p) {
      int a = 0, c = 0;
      ijpair(side.pair(b, p), a, c);
      if (!mp2)
        r.add(a, c);
      else if (a == fixed)
        r.add(c, c);
      else if (c == fixed)
        r.add(a, a);
      else
        r.add(a, c), r.add(c, a);
    }
    return r;
  };
  const ShellRange ij = range(pl.ij, b1, st.mp2pair[0]), kl = range(pl.kl, b2, st.mp2pair[1]);
  const std::size_t nn = std::size_t(n);
  auto mx = [&](int a1, int a2, int c1, int c2) { return rectmax(D, nn, a1, a2, c1, c2); };
  if (mp2) {
    st.denmax = mx(ij.lo2, ij.hi2, kl.lo2, kl.hi2);
    return;
  }
  // Each maximum is taken on its own, so the six may come from different quartets. For a
  // non-negative D the combination is then no smaller than the value of any single quartet.
  const double dij = mx(ij.lo1, ij.hi1, ij.lo2, ij.hi2), dkl = mx(kl.lo1, kl.hi1, kl.lo2, kl.hi2);
  const double dik = mx(ij.lo1, ij.hi1, kl.lo1, kl.hi1), dil = mx(ij.lo1, ij.hi1, kl.lo2, kl.hi2);
  const double djk = mx(ij.lo2, ij.hi2, kl.lo1, kl.hi1), djl = mx(ij.lo2, ij.hi2, kl.lo2, kl.hi2);
  switch (w) {
    case Word::forc: {
      const double x = 4.0 * dij * dkl + dik * djl + dil * djk;
      st.denmax = x * x;
      break;
    }
    case Word::fock: st.denmax = std::max({djl, 16.0 * dkl, djk, dil, dik, 16.0 * dij}); break;
    case Word::coul: st.denmax = std::max(16.0 * dij, 16.0 * dkl); break;
    case Word::shif: st.denmax = std::max({dkl, djl / 2, djk / 2, dil / 2, dik / 2, dij}); break;
    case Word::cphf: st.denmax = std::max({djk, djl, dil, dik}); break;
    default: unknown("dmax_find_4b", word);
  }
}

// The first pair of each side is read before any loop, so nij must be at least 1, and nkl too when
// kr is not 0. The count nq must equal nij * nkl, or nij(nij+1)/2 for a diagonal super-block,
// since the fills run up to it.
void dmxpair(const BlockState& st, int nq, int n, const int* iis, const int* jjs,
             const PairSide& bra, int b1, int f1, int nij, const PairSide& ket, int b2, int f2,
             int nkl, int kr, const double* D, int* flags, double* factors) {
  const TaskPlan& plan = st.plan;
  const std::size_t ncs = std::size_t(plan.ncsx);
  const double* X = pool_doubles(plan.schwarz, std::int64_t(ncs) * std::int64_t(ncs)).data();
  const double T = st.thrint * st.thrint, dmxall = st.denmax;
  const std::string& word = st.scrwd;
  const Word w = word_of(word);
  auto x_of = [&](int p) { return X[std::size_t(iis[p - 1] - 1) + ncs * std::size_t(jjs[p - 1] - 1)]; };
  const int* bt = bra.table();
  // On a diagonal super-block the ket arguments are ignored and both sides read the bra table.
  const int* kt = kr != 0 ? ket.table() : bt;
  const std::size_t lb = std::size_t(bra.blpred), lk = std::size_t(kr != 0 ? ket.blpred : bra.blpred);
  const int kb = kr != 0 ? b2 : b1, k1 = kr != 0 ? f2 : f1;
  auto bra_pair = [&](int v) { return bt[std::size_t(b1 - 1) + lb * std::size_t(f1 + v - 2)]; };
  auto ket_pair = [&](int u) { return kt[std::size_t(kb - 1) + lk * std::size_t(k1 + u - 2)]; };
  const double Xb = x_of(bra_pair(1)), Xk = kr != 0 ? x_of(ket_pair(1)) : Xb;
  // The first pairs carry the largest Schwarz values of their blocks; if they fail together, no
  // other combination can pass.
  if (Xb * dmxall * Xk < T) {
    std::fill(flags, flags + nq, 0);
    return;
  }
  double dmax = 0.0;
  int q = 0;
  for (int v = 1; v <= nij; ++v) {
    const int pv = bra_pair(v), i = iis[pv - 1], j = jjs[pv - 1];
    const double Xv = x_of(pv);
    // Diagonal rows grow by one: three bra pairs give rows starting at 0, 1 and 3, six quartets in
    // all.
    const int nw = kr != 0 ? nkl : v;
    if (Xk * dmxall * Xv < T) {
      // Later bra pairs have no larger Schwarz value, so this row and all that follow are cleared
      // in one go.
      std::fill(flags + q, flags + nq, 0);
      break;
    }
    const int q0 = q;
    for (int u = 1; u <= nw; ++u) {
      q = q0 + u - 1;
      if (flags[q] == 0) continue;
      const int pu = ket_pair(u), k = iis[pu - 1], l = jjs[pu - 1];
      const double Xw = x_of(pu);
      if (dmxall * Xv * Xw < T) {
        std::fill(flags + q, flags + q0 + nw, 0);
        break;
      }
      const double dq = maxscreen(w, word, D, std::size_t(n), i, j, k, l, st.mp2pair);
      if (Xv * dq * Xw < T) {
        flags[q] = 0;
      } else {
        // Factors are written only for kept quartets; other entries retain their previous
        // contents, so read them only where the flag is set.
        factors[q] = dq;
        dmax = std::max(dmax, dq);
      }
    }
    // The inner loop may have stopped early, so q is set to the start of the next row explicitly.
    q = q0 + nw;
  }
  setrval(key::dmx_over, dmax);
}

}  // namespace xal
