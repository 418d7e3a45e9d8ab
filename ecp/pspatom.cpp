// psp_of_atom: one atom's potential from the pseudopotential table in the pool.
#include <array>

#include "ecp/ecp.h"
#include "ecp/pspprim.h"
#include "framework/depot.h"
#include "framework/keys.h"

namespace xal {

bool psp_of_atom(int atom, PspAtom& p) {
  if (!ivalexf(key::npsp)) return false;
  const int npsp = getivalf(key::npsp);
  if (npsp <= 0) return false;
  const PspStore store = psp_store(npsp);
  std::array<int, 16> nterm{};
  int found = 0;
  for (int k = 1; k <= npsp; ++k) {
    PspCentre c;
    if (psp_centre(store, npsp, k, nterm.data(), c) == atom) found = k;
  }
  if (found == 0) return false;
  PspCentre c;
  // Read again because the scan left nterm with the counts of the last centre, not of the one
  // found.
  psp_centre(store, npsp, found, nterm.data(), c);
  p.core = store.rec[std::size_t(store.maxl + 6) * std::size_t(found - 1) + 1];
  // One cursor runs through the term arrays, so the local part must be taken before the
  // projectors, in rising l. With nloc = 2 and counts 1, 3, the projectors start at t = 2 and t =
  // 3.
  int t = 0;
  auto take = [&](int count) {
    std::vector<PspRadialTerm> v;
    for (int i = 0; i < count; ++i, ++t) v.push_back({c.nr[t], c.zeta[t], c.d[t]});
    return v;
  };
  p.local = take(c.nloc);
  p.proj.clear();
  for (int l = 0; l <= c.Lsl; ++l) p.proj.push_back(take(nterm[std::size_t(l)]));
  return true;
}

}  // namespace xal
