// The first-derivative workers of the pseudopotential drivers: the forces
// (Psp_Forc) and the derivative Fock matrices (Psp_Fder) of one shell pair.
// Both build the same centre list and passes over the centres; they differ
// in what a list entry is (an atom, or an atom's mapped position within a
// range) and in what they do with the contracted derivatives.
#include <algorithm>

#include "ecp/pspdint.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/units.h"

namespace xal {

namespace {

// The centre list and passes of one pair. entry(atom) is the list entry of
// an atom, 0 when it is out of range. done(s, q, G2) gets each pass's
// contracted (and spherical) derivatives with the list in g.icatom.
template <class Entry, class Done>
void psp_passes(const PspHead& h, int i, int j, const PspBig& g, double thr,
                const char* memword, const char* ptrword, Entry entry, Done done) {
  const PspPairShells s = psp_pair_shells(h, i, j);
  const int e = std::max({s.si.l + 1, s.sj.l + 1, 2});
  int* list = g.icatom;
  // Basis centres.
  int n = 0, pA = 0, pB = 0;
  const int kA = entry(s.atomA), kB = entry(s.atomB);
  if (kA != 0) list[n++] = kA, pA = n;
  if (kB != 0) {
    if (kB == kA) {
      pB = pA;
    } else {
      list[n++] = kB;
      pB = n;
    }
  }
  const int b0 = n;
  psp_full_list(h.store, h.npsp, list, n, entry);
  const int qall = n;
  if (qall == 0) return;
  // Memory: b words a list entry and direction.
  const long b = long(s.si.nc) * s.sj.nc *
                 std::max(long(s.si.np) * s.sj.np, long(s.si.ngc) * s.sj.ngc);
  int cap = qall;
  if (g.Q < 3 * qall * b) {
    cap = int(std::min<PoolWord>(g.Q / (3 * b), qall));
    if (qall == b0 || cap <= b0) psp_memory_stop(memword, 9 * b - g.Q);
  }
  for (int k0 = 1; k0 <= h.npsp;) {
    const int k1 = psp_pass(h.store, h.npsp, k0, b0, cap, list, n, entry);
    const int q = n;
    std::fill(g.G1, g.G1 + 3 * q * b, 0.0);
    std::fill(g.G2, g.G2 + 3 * q * b, 0.0);
    for (int k = k0; k <= k1; ++k) {
      const int ek = entry(psp_centre_atom(h.store, k));
      const int pC = ek != 0 ? psp_list_position(list, q, ek) : 0;
      if (ek != 0 && pC == 0) fatalerr(2, ptrword, "pointer to icatom is 0 !!!");
      if (pC == 0 && pA == 0 && pB == 0) continue;
      PspCentre c;
      PspPairArgs a;
      int limA[3], limB[3];
      psp_pair_args(h, s, k, e, thr, kPspNoE0Bound, g.G1, c, limA, limB, a);
      pspdpair(a, q, pA, pB, pC);
    }
    pspcontr(s.si, s.sj, h.basdat, 3 * q, g.G1, g.G2);
    if (s.spherical) pspsphtr(g.G2, 3 * q * s.si.ngc * s.sj.ngc, s.si, s.sj, g.G1);
    done(s, q, g.G2);
    k0 = k1 + 1;
  }
}

}  // namespace

[[noreturn]] void psp_memory_stop(const char* routine, PoolWord shortfall) {
  const int iout = getivalf(key::iout);
  io::write_line(iout, fmt::ld({}));
  io::write_line(iout, fmt::ld({std::string(routine) + ": not enough memory."}));
  io::write_line(iout, fmt::ld({"At least ", shortfall, " more words needed."}));
  io::write_line(iout, fmt::ld({}));
  fatalerr(1, routine, "Not enough memory");
}

void Psp_Forc(const PspHead& h, int i, int j, const PspBig& g, const double* D, double thr,
              double* F) {
  psp_passes(h, i, j, g, thr, "Psp_Forc", "Psp_forc", [](int atom) { return atom; },
             [&](const PspPairShells& s, int q, const double* G2) {
               psp_function_pairs(s, 3L * q, G2, [&](long mu, long nu, const double* x) {
                 double w = D[mu * (mu - 1) / 2 + nu - 1];
                 if (nu < mu) w *= 2.0;
                 for (int k = 0; k < q; ++k) {
                   double* f = F + 3 * (g.icatom[k] - 1);
                   for (int t = 0; t < 3; ++t) f[t] += w * x[3 * k + t];
                 }
               });
             });
}

void Psp_Fder(const PspHead& h, int i, int j, const PspBig& g, const PspFderTarget& t,
              double thr) {
  const long npos = t.nate - t.natb + 1;
  auto entry = [&](int atom) {
    const int p = t.map[atom - 1];
    return p >= t.natb && p <= t.nate ? p : 0;
  };
  psp_passes(h, i, j, g, thr, "Psp_Fder", "Psp_Fder", entry,
             [&](const PspPairShells& s, int q, const double* G2) {
               psp_function_pairs(s, 3L * q, G2, [&](long mu, long nu, const double* x) {
                 const long ij = mu * (mu - 1) / 2 + nu - 1;
                 for (int k = 0; k < q; ++k) {
                   const long at = 3 * ((g.icatom[k] - t.natb) + npos * ij);
                   for (int d = 0; d < 3; ++d) t.fda[at + d] -= x[3 * k + d];
                   if (!t.closed)
                     for (int d = 0; d < 3; ++d) t.fdb[at + d] -= x[3 * k + d];
                 }
               });
             });
}

}  // namespace xal
