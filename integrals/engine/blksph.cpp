#include "integrals/engine/blksph.h"

#include <utility>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "integrals/onel/sphtr.h"

namespace xal {

namespace {

bool spherical(int type) { return sphcounts(type).ncart != 0; }

}  // namespace

long sphscratch(int nq, const int type[4], const int ncart[4]) {
  // Pass t's size: nq times the final sizes up to t and the Cartesian ones
  // after it (after[t]: the product of the Cartesian sizes after t).
  long after[4];
  after[3] = 1;
  for (int t = 3; t > 0; --t) after[t - 1] = after[t] * ncart[t];
  long best = 0, before = nq;
  for (int t = 0; t < 4; ++t) {
    const SphCounts n = sphcounts(type[t]);
    before *= n.ncart != 0 ? n.nsph : ncart[t];
    if (n.ncart == 0) continue;
    long w = before * after[t];
    // The first-index d pass keeps three of its outputs out of the scratch.
    if (t == 0 && type[0] == 4) w = w / 5 * 2;
    best = w > best ? w : best;
  }
  return best;
}

void blksph(int nq, int ibat, int iscr, int t1, int t2, int t3, int t4, int f1, int f2, int f3,
            int f4, int n1, int n2, int n3, int n4) {
  (void)f4;
  const int type[4] = {t1, t2, t3, t4};
  const int nf[4] = {f1, f2, f3, f4};
  const int nc[4] = {n1, n2, n3, n4};
  if (nq <= 0 || n1 <= 0 || n2 <= 0 || n3 <= 0 || n4 <= 0) return;
  const long need = sphscratch(nq, type, nc);
  if (need == 0) return;
  const long cart = long(nq) * n1 * n2 * n3 * n4;
  const long end = pool_words();  // last word of the pool
  const bool overlap = iscr < ibat + cart && ibat < iscr + need;
  if (overlap || iscr + need - 1 > end)
    fatalerr(1, "blksph", " spherical scratch too small", int(need));
  double* a = bl(ibat);
  double* scr = bl(iscr);
  // Passes alternate between the batch and the scratch (each pass's output
  // fits the scratch: sphscratch); one copy back at the end if needed.
  double* cur = a;
  double* other = scr;
  long s[4] = {n1, n2, n3, n4};
  int nsph = 0;
  for (int t = 0; t < 4; ++t) nsph += spherical(type[t]) ? 1 : 0;
  // A first-index d and one more spherical index: the d's two combined
  // functions in the scratch, xy, xz, yz left in place (rows 3..5 of a), and
  // the second pass reads both parts and writes a (each output block lies
  // below the inputs not yet read), so no copy back. The words past the
  // result are then set as the in-place route leaves them.
  bool split = type[0] == 4 && nsph == 2;
  long lead = 0;  // n of the split first index
  for (int t = 0; t < 4; ++t) {
    long left = 1, right = 1;
    for (int k = 0; k < t; ++k) left *= s[k];
    for (int k = t + 1; k < 4; ++k) right *= s[k];
    if (spherical(type[t])) {
      const long inner = long(nq) * right;
      if (type[t] == 4 && t == 0) {
        if (split) {
          sphtrd_pair(scr, a, inner);
          lead = inner;
        } else {
          sphtrd_lead(scr, a, inner);  // in place: cur is still a
        }
      } else if (split) {
        // left = 5 L: the two combined rows from the scratch, then the three
        // kept ones from a + 3 lead.
        const long L = left / 5, ns = sphcounts(type[t]).nsph;
        sphtr_into(type[t], a, scr, inner, 2 * L);
        sphtr_into(type[t], a + 2 * L * ns * inner, a + 3 * lead, inner, 3 * L);
        const long done = 5 * L * ns * inner;
        vcopyl(a + done + lead, a + done, 5 * lead - done);
        split = false;
      } else {
        sphtr_into(type[t], other, cur, inner, left);
        std::swap(cur, other);
      }
    }
    s[t] = t < 3 ? nf[t] : spherical(type[3]) ? sphcounts(type[3]).nsph : s[3];
  }
  if (cur != a) vcopyl(cur, a, long(nq) * s[0] * s[1] * s[2] * s[3]);
}

}  // namespace xal
