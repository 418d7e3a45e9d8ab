/*
 * Decides which shell quartets of a small block need computing. prtypes and prtypesl clear the
 * flags of quartets on a single atom; schwtask clears those whose Schwarz values times a density
 * factor fall below the squared threshold. schwtask picks the density formula from the screening
 * word and passes it to schwloop, which walks the quartets, clears flags and counts. These steps
 * share the flags array and do not set a flag to nonzero, so the caller fills it beforehand, and
 * the one-centre test has to run before schwtask for the kept count to include it.
 */
#include "integrals/setup/schwscr.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/numeric.h"
#include "framework/pool.h"
#include "integrals/engine/blkstate.h"

namespace xal {

namespace {

// Two different negative markers, so that a bra pair on two atoms does not match a ket pair on two
// atoms in onecentre_flags.
constexpr int kTwoCentres = -12;
constexpr int kKetTwoCentres = -34;

inline int atom_of(const int* inx, int s) { return inx[12 * (s - 1) + 1]; }

inline int pair_at(const int* tab, int L, int b, int p) {
  return tab[(b - 1) + std::size_t(L) * (p - 1)];
}

inline int centre(int a, int b, int two) { return a == b ? a : two; }

// Step 3 of the one-centre test.
void onecentre_flags(int nbra, int nket, int m, const int* bracen, const int* ketcen,
                     int* flags) {
  std::size_t t = 0;
  for (int v = 1; v <= nbra; ++v) {
    // t runs in block order without a gap; for m = 0 row v has v entries, so 3 bra pairs give 6
    // quartets.
    const int nw = m == 0 ? v : nket;
    for (int w = 1; w <= nw; ++w, ++t)
      if (bracen[v - 1] == ketcen[w - 1]) flags[t] = 0;
  }
}

// In a triangular block the ket pairs are the bra pairs, so the bra centres are reused. The marker
// has to change, or two-centre pairs would compare equal and lose their flags.
void ketcopy(int nbra, const int* bracen, int* ketcen) {
  for (int w = 0; w < nbra; ++w)
    ketcen[w] = bracen[w] == kTwoCentres ? kKetTwoCentres : bracen[w];
}

// What one screening loop reads.
struct ScreenArgs {
  int T, n, nbra, nket, m, p1, q1, L, b1, b2;
  const int *ipairs, *iis, *jjs;
  const double *D, *S;
  double xklkl;
  int* flags;
  double* factors;
};

// A ket pair as the screening loop reads it: its shells k, l from 0, its
// Schwarz value, D(k, l) and the columns k and l of D (D(x, k) = ck[x]).
struct KetPair {
  double skl, dkl;
  const double *ck, *cl;
  std::size_t k, l;
};

// The screening loop; Fac(i, j, kp, dij) gives W from D (shells from 0),
// dij = D(i, j) read once per bra pair.
template <class Fac>
int schwloop(const BlockState& st, const ScreenArgs& a, Fac fac) {
  // The comparison is made in squares: fac returns a squared density factor, so the threshold is
  // squared to match.
  const double tau = st.thrint * st.thrint;
  const double denmax = st.denmax;
  const std::size_t n = std::size_t(a.n);
  double wmax = denmax;
  int kept = a.T;
  // The ket pairs' Schwarz values, D(k, l) and columns, looked up once for
  // all bra pairs (a per-thread buffer that grows to the largest block).
  static thread_local std::vector<KetPair> kets;
  const int nk = a.m != 0 ? a.nket : a.nbra;
  // The buffer does not shrink, so entries of earlier calls may remain past nk; the first nk are
  // rewritten below, as their pointers into D belong to this call.
  if (kets.size() < std::size_t(std::max(nk, 0))) kets.resize(std::size_t(nk));
  for (int w = 1; w <= nk; ++w) {
    const int pkl = pair_at(a.ipairs, a.L, a.b2, a.q1 + w - 1);
    const std::size_t k = std::size_t(a.iis[pkl - 1] - 1), l = std::size_t(a.jjs[pkl - 1] - 1);
    kets[std::size_t(w - 1)] = {a.S[k + n * l], a.D[k + n * l], a.D + n * k, a.D + n * l, k, l};
  }
  for (int v = 1; v <= a.nbra; ++v) {
    const int pij = pair_at(a.ipairs, a.L, a.b1, a.p1 + v - 1);
    const std::size_t i = std::size_t(a.iis[pij - 1] - 1), j = std::size_t(a.jjs[pij - 1] - 1);
    // Offset of row v: with m = 0 and v = 3 the row starts at 3 and holds 3 quartets, flags 3 to
    // 5.
    const int r = a.m != 0 ? (v - 1) * a.nket : v * (v - 1) / 2;
    const int nw = a.m != 0 ? a.nket : v;
    const double sij = a.S[i + n * j];
    // Bra pairs must come in non-increasing Schwarz order, and x_kl_kl must not be below a ket
    // value of the block: the first row to fail then ends the block, and the T - r quartets from
    // here on leave the count at once.
    if (tau > sij * denmax * a.xklkl) {
      std::fill(a.flags + r, a.flags + a.T, 0);
      kept -= a.T - r;
      break;
    }
    const double dij = a.D[i + n * j];
    for (int w = 1; w <= nw; ++w) {
      const int t = r + w - 1;
      // kept starts at T, so a flag cleared earlier is taken off here.
      if (a.flags[t] == 0) {
        --kept;
        continue;
      }
      const KetPair& kp = kets[std::size_t(w - 1)];
      const double skl = kp.skl;
      // The ket order matters in the same way. Using denmax in place of W spares the fac call;
      // failing at w = 3 of nw = 5 drops 3 quartets.
      if (tau > denmax * sij * skl) {
        std::fill(a.flags + t, a.flags + r + nw, 0);
        kept -= nw - w + 1;
        break;
      }
      const double W = fac(i, j, kp, dij);
      if (tau > W * sij * skl) {
        a.flags[t] = 0;
        --kept;
      } else {
        // Factors of dropped quartets are left unwritten, so a reader has to check the flag first.
        a.factors[t] = W;
        wmax = std::max(wmax, W);
      }
    }
  }
  setrval(key::dmx_over, wmax);
  return kept;
}

}  // namespace

void prtypes(const int* iis, const int* jjs, const int* inx, int nbra, int nket, int m, int b1,
             int b2, const int* ipairs, int L, int p1, int p2, int q1, int q2, int* flags,
             int* bracen, int* ketcen) {
  for (int p = p1; p <= p2; ++p) {
    const int ij = pair_at(ipairs, L, b1, p);
    bracen[p - p1] = centre(atom_of(inx, iis[ij - 1]), atom_of(inx, jjs[ij - 1]), kTwoCentres);
  }
  if (m != 0) {
    for (int q = q1; q <= q2; ++q) {
      const int kl = pair_at(ipairs, L, b2, q);
      ketcen[q - q1] =
          centre(atom_of(inx, iis[kl - 1]), atom_of(inx, jjs[kl - 1]), kKetTwoCentres);
    }
  } else {
    ketcopy(nbra, bracen, ketcen);
  }
  onecentre_flags(nbra, nket, m, bracen, ketcen, flags);
}

void prtypesl(const int* inx1, const int* inx2, int nbra, const int* inx3, const int* inx4,
              int nket, int m, int b1, int b2, const int* bt, int lb, const int* kt, int lk,
              int p1, int p2, int q1, int q2, int* flags, int* bracen, int* ketcen) {
  int s1 = 0, s2 = 0;
  for (int p = p1; p <= p2; ++p) {
    ijpair(pair_at(bt, lb, b1, p), s1, s2);
    bracen[p - p1] = centre(atom_of(inx1, s1), atom_of(inx2, s2), kTwoCentres);
  }
  if (m != 0) {
    for (int q = q1; q <= q2; ++q) {
      ijpair(pair_at(kt, lk, b2, q), s1, s2);
      ketcen[q - q1] = centre(atom_of(inx3, s1), atom_of(inx4, s2), kKetTwoCentres);
    }
  } else {
    ketcopy(nbra, bracen, ketcen);
  }
  onecentre_flags(nbra, nket, m, bracen, ketcen, flags);
}

void schwtask(const BlockState& st, int T, int n, int nbra, int nket, int m, int p1, int q1, int L,
              int b1, int b2, const int* ipairs, const int* iis, const int* jjs, const double* D,
              int* flags, double* factors, int& kept) {
  const std::string& word = st.scrwd;
  const std::string_view sw = word;  // compared inline, not through memcmp
  const bool fock = sw == "fock", coul = sw == "coul", forc = sw == "forc",
             pde = sw == "2pde", cph2 = sw == "cph2", shif = sw == "shif", giao = sw == "giao";
  if (!fock && !coul && !forc && !pde && !cph2 && !shif && !giao) {
    static const char* const kLater[] = {"cphf", "2pd1"};
    for (const char* w : kLater)
      if (word == w)
        fatalerr(1, "schwtask", "screening word " + word + " is not available in this build");
    fatalerr(1, "schwtask", "unknown screening word: \"" + word + "\"");
  }
  const std::size_t nn = std::size_t(n);
  const ScreenArgs a{T,
                     n,
                     nbra,
                     nket,
                     m,
                     p1,
                     q1,
                     L,
                     b1,
                     b2,
                     ipairs,
                     iis,
                     jjs,
                     D,
                     pool_doubles(st.plan.schwarz, std::int64_t(n) * n).data(),
                     getrvalf(key::x_kl_kl),
                     flags,
                     factors};
  if (fock) {
    // The largest weighted density decides: with D(i, j) = 0.2 and the others 0.1, f = 0.8 and W =
    // 0.64.
    kept = schwloop(st, a, [](std::size_t i, std::size_t j, const KetPair& kp, double dij) {
      // Pairwise maxima: the value of std::max over the list, in registers.
      const double f = std::max(
          std::max(std::max(4.0 * dij, 4.0 * kp.dkl), std::max(kp.ck[i], kp.cl[i])),
          std::max(kp.ck[j], kp.cl[j]));
      return f * f;
    });
  } else if (shif) {
    kept = schwloop(st, a, [](std::size_t i, std::size_t j, const KetPair& kp, double dij) {
      const double f = std::max(std::max(std::max(dij, kp.dkl), 0.5 * std::max(kp.ck[i], kp.cl[i])),
                                0.5 * std::max(kp.ck[j], kp.cl[j]));
      return f * f;
    });
  } else if (forc) {
    kept = schwloop(st, a, [](std::size_t i, std::size_t j, const KetPair& kp, double dij) {
      // Sums products of two densities instead of taking a maximum: 4 D(i,j) D(k,l) + D(i,k)
      // D(j,l) + D(i,l) D(j,k).
      const double f = 4.0 * dij * kp.dkl + kp.ck[i] * kp.cl[j] + kp.cl[i] * kp.ck[j];
      return f * f;
    });
  } else if (pde || cph2 || giao) {
    // Two densities: A, then B n*n words later.
    const std::size_t nb = nn * nn;
    const double* B = D + nb;
    auto b = [B, nn](std::size_t x, std::size_t y) { return B[x + nn * y]; };
    if (cph2) {
      kept = schwloop(st, a, [nb](std::size_t i, std::size_t j, const KetPair& kp, double) {
        // kp.ck points into A, and B lies nb words after A, so the shift gives the same column of
        // B. D(i, j) is not used here.
        const double *bck = kp.ck + nb, *bcl = kp.cl + nb;
        const double f = std::max(kp.ck[i] * bcl[j] + kp.cl[i] * bck[j],
                                  kp.ck[j] * bcl[i] + kp.cl[j] * bck[i]);
        return f * f;
      });
      return;
    }
    // "giao" halves the factor of "2pde".
    const double half = giao ? 0.5 : 1.0;
    kept = schwloop(st, a, [&](std::size_t i, std::size_t j, const KetPair& kp, double dij) {
      const double *bck = kp.ck + nb, *bcl = kp.cl + nb;
      const double f1 = 4.0 * dij * b(kp.k, kp.l) + kp.ck[i] * bcl[j] + kp.cl[i] * bck[j];
      // f2 is f1 with A and B exchanged, so the larger one covers both assignments.
      const double f2 = 4.0 * kp.dkl * b(i, j) + kp.cl[j] * bck[i] + kp.ck[j] * bcl[i];
      // The half is applied before the square, so W for "giao" is a quarter of the "2pde" value.
      const double f = half * std::max(f1, f2);
      return f * f;
    });
  } else {
    kept = schwloop(st, a, [](std::size_t, std::size_t, const KetPair& kp, double dij) {
      // No cross densities such as D(i, k) enter here.
      const double f = 4.0 * std::max(dij, kp.dkl);
      return f * f;
    });
  }
}

double schwpair(int n, int p, int L, int b, const int* ipairs, const int* iis, const int* jjs,
                const double* A) {
  const int ij = pair_at(ipairs, L, b, p);
  // The row is the pair's iis shell and the column its jjs shell; a non-symmetric A is read in
  // that order.
  return A[(iis[ij - 1] - 1) + std::size_t(n) * (jjs[ij - 1] - 1)];
}

}  // namespace xal
