/*
 * Computes the exponent sums, their inverses and the Gaussian prefactors of a pair block's
 * primitive pairs into one pool array. The bra and ket entry points run the same routine and
 * differ only in the state fields that receive the position and the counts. The separate quartet
 * selection reads no state: it turns a block's flags into a list of kept quartets and the inverse
 * map.
 */
#include "integrals/engine/prepbl.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "basis/basis.h"
#include "framework/fatal.h"
#include "framework/pool.h"
#include "framework/timers.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/pairgeom.h"

namespace xal {

namespace {

// References into the block state, so results land there directly; the callers' brace lists must
// keep this member order.
struct Side {
  int &pos, &nprim, &npair;
};

// (alpha*beta)^(3/4) as the cube of the square root of the square root.
double pow34(double ab) {
  // For ab = 16 the two roots give 2 and the cube gives 8, which is 16^(3/4).
  const double r = std::sqrt(std::sqrt(ab));
  return r * r * r;
}

void prepare(BlockState& st, Side out, int b, const int* inx, const int* npairs, int ldb,
             const int* ishell, const int* jshell, const int* blocks) {
  const TaskPlan& plan = st.plan;
  if (plan.chec > 0) {
    // The position goes to a local, so the state's position and counts keep their earlier values.
    int pos = 0;
    getmem(0, pos);
    return;
  }
  // The elapsed clock of the one thread: a CPU-clock reading is a system
  // call of about a microsecond, as long as a small pair block's data.
  const double t0 = wallsecs();
  const int nb = npairs[b];
  const int first = blocks[b - 1];
  const PairShells f = pair_shells(inx, ishell[first], jshell[first]);
  // Taken from the first pair for the whole block: the array size rests on it, so the other pairs
  // must have the same primitive counts.
  const int npp = f.npi * f.npj;
  out.npair = nb;
  out.nprim = nb * npp;
  const double* bas = bl(plan.ibas);
  const double* nuc = bl(plan.inuc);
  // Pair t (1-based) of the block.
  auto pair_at = [&](int t) {
    const int p = blocks[(b - 1) + std::ptrdiff_t(ldb) * (t - 1)];
    return pair_shells(inx, ishell[p], jshell[p]);
  };
  const std::ptrdiff_t nbp = std::ptrdiff_t(nb) * npp;
  if (plan.iroute == 1) {
    getmem(int(3 * nbp), out.pos);
    double* P = bl(out.pos);
    double* RP = P + nbp;
    double* K = RP + nbp;
    for (int t = 1; t <= nb; ++t) {
      const PairShells s = pair_at(t);
      const double r2 = pair_distance2(nuc, s);
      for (int u = 0; u < s.npi; ++u) {
        const double a = bas[13 * (s.firsti + u)];
        for (int v = 0; v < s.npj; ++v) {
          const double be = bas[13 * (s.firstj + v)];
          const std::ptrdiff_t at = (t - 1) + std::ptrdiff_t(nb) * (u * s.npj + v);
          const double p = a + be, rp = 1.0 / p, x = a * be * rp * r2;
          P[at] = p;
          RP[at] = rp;
          K[at] = x > 32.0 ? 0.0 : pow34(a * be) * rp * std::exp(-x);
        }
      }
    }
  } else {
    // abrp and pref have a fixed length, so this test must come before they are filled; route 1
    // writes only to a pool request sized from npp.
    if (npp > kMaxPrimPairs)
      fatalerr(1, "prepbl", "more primitive pairs in a pair block than the basis reader allows",
               npp, kMaxPrimPairs);
    getmem(int(nbp + 2 * npp), out.pos);
    double* P = bl(out.pos);
    double* RP = P + npp;
    double* K = RP + npp;
    std::array<double, kMaxPrimPairs>& abrp = st.abrp;
    std::array<double, kMaxPrimPairs>& pref = st.pref;
    for (int u = 0; u < f.npi; ++u) {
      const double a = bas[13 * (f.firsti + u)];
      for (int v = 0; v < f.npj; ++v) {
        const double be = bas[13 * (f.firstj + v)];
        const int pp = u * f.npj + v;
        const double p = a + be, rp = 1.0 / p;
        P[pp] = p;
        RP[pp] = rp;
        // The factors free of the pair distance are computed once per block, which leaves at most
        // one exponential per pair and primitive pair below.
        abrp[pp] = a * be * rp;
        pref[pp] = pow34(a * be) * rp;
      }
    }
    for (int t = 1; t <= nb; ++t) {
      const double r2 = pair_distance2(nuc, pair_at(t));
      for (int pp = 0; pp < npp; ++pp) {
        const double x = r2 * abrp[pp];
        K[(t - 1) + std::ptrdiff_t(nb) * pp] = x > 32.0 ? 0.0 : std::exp(-x) * pref[pp];
      }
    }
  }
  st.stats.tpairs += wallsecs() - t0;
}

}  // namespace

void prepblij(BlockState& st, int b, const int* inx, const int* npairs, int ldb, const int* ishell,
              const int* jshell, const int* blocks) {
  prepare(st, {st.bpdij, st.bnppij, st.bnpij}, b, inx, npairs, ldb, ishell, jshell, blocks);
}

void prepblkl(BlockState& st, int b, const int* inx, const int* npairs, int ldb, const int* ishell,
              const int* jshell, const int* blocks) {
  prepare(st, {st.bpdkl, st.bnppkl, st.bnpkl}, b, inx, npairs, ldb, ishell, jshell, blocks);
}

int prselect(int kr, int r1, int r2, int c1, int c2, int* rows, int* cols, const int* flags,
             int* kept, int* map) {
  int k = 0, n = 0;
  for (int r = r1; r <= r2; ++r) {
    const int last = kr != 0 ? c2 : r;
    for (int c = c1; c <= last; ++c) {
      ++n;
      // n counts dropped quartets too, so flags 1, 0, 1 give kept = 1, 3 and map = 1, 0, 2.
      if (flags[n - 1] != 0) {
        ++k;
        rows[k - 1] = r - r1 + 1;
        cols[k - 1] = c - c1 + 1;
        kept[k - 1] = n;
        map[n - 1] = k;
      } else {
        map[n - 1] = 0;
      }
    }
  }
  return k;
}

}  // namespace xal
