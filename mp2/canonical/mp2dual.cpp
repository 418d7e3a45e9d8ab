/*
 * Locates the small basis inside the extended one. mks2bmap reads the small basis from tape, has
 * check_if_included match it shell by shell, and leaves both maps in the pool under names in the
 * store. mp2list24 then copies the shell map into two of the integral task's lists, so it must run
 * after mks2bmap.
 */
#include "mp2/canonical/mp2dual.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "jobfiles/tapes.h"
#include "mp2/canonical/mp2pass.h"

namespace xal {

namespace {
int word(const int* inx, int s, int w) { return inx[12 * (s - 1) + w - 1]; }
bool same(double a, double b) { return std::fabs((a - b) / std::max(a, b)) <= 0x1p-52; }
}  // namespace

void mkbf2sh(std::span<int> map, int ncs, const int* inx) {
  for (int c = 1; c <= ncs; ++c)
    for (int f = word(inx, c, 11) + 1; f <= word(inx, c, 10); ++f) map[std::size_t(f - 1)] = c;
}

void check_if_included(const double* bas, const int* inx, int ncs, const double* bas_sm, const int* inx_sm,
                       int ncs_sm, std::span<int> shmap, std::span<int> fnmap) {
  for (int s = 1; s <= ncs_sm; ++s) {
    const double* ps = bas_sm + 13 * std::size_t(word(inx_sm, s, 1));
    const int as = word(inx_sm, s, 2);
    int found = 0;
    // The search ends at the first match, so two small shells with the same atom and first
    // primitive get the same extended shell. mks2bmap then stops, because their functions repeat
    // in the map.
    for (int b = 1; b <= ncs && found == 0; ++b) {
      const double* pb = bas + 13 * std::size_t(word(inx, b, 1));
      if (word(inx, b, 2) == as && same(ps[0], pb[0]) && same(ps[1], pb[1])) found = b;
    }
    if (found == 0) fatalerr(1, "check_if_included", "shell of small basis not found in ext. basis", s);
    shmap[std::size_t(s - 1)] = found;
    // Word 11 is the count of functions before the shell and word 10 its last function. If these
    // are 3 and 6 and the found shell has 8 before it, functions 4..6 map to 9..11.
    for (int f = word(inx_sm, s, 11) + 1; f <= word(inx_sm, s, 10); ++f)
      fnmap[std::size_t(f - 1)] = word(inx, found, 11) + (f - word(inx_sm, s, 11));
  }
}

void mp2list24(int n) {
  const std::span<const int> map = pool_ints(getivalf("map_s2b"), n);
  for (const char* k : {"2", "4"}) {
    const std::span<int> list = pool_ints(getivalf(std::string("list_") + k), n);
    std::copy(map.begin(), map.end(), list.begin());
    setival(std::string("ncs_") + k, n);
  }
}

bool map_increases(std::span<const int> map) {
  for (std::size_t k = 1; k < map.size(); ++k)
    if (map[k] <= map[k - 1]) return false;
  return true;
}

void mks2bmap(int ncs, const int* inx, int& ncs_sm, int& ncf_sm) {
  ncs_sm = getivalf(key::ncs_sm);
  ncf_sm = getivalf(key::ncf_sm);
  const int nsh_sm = getivalf(key::nsh_sm);
  PoolWord ish = 0, ifn = 0;
  getmem4(ncs_sm, ish);
  getmem4(ncf_sm, ifn);
  setival("map_s2b", pool_detail::narrow(ish));
  setival("maf_s2b", pool_detail::narrow(ifn));
  std::vector<double> dat(13 * std::size_t(nsh_sm)), inxr(12 * std::size_t(ncs_sm));
  std::vector<int> inx_sm(inxr.size());
  REA(dat.data(), 13 * nsh_sm, 4, "smallbas");
  REA(inxr.data(), 12 * ncs_sm, 4, "smallinx");
  // The shell table is read from tape as reals and converted to integers before use.
  rtoi4(inxr, inx_sm);
  const std::span<int> fnmap = pool_ints(ifn, ncf_sm);
  check_if_included(pool_doubles(getivalf(key::ibas), 13 * PoolWord(getivalf(key::nsh))).data(), inx, ncs, dat.data(), inx_sm.data(), ncs_sm,
                    pool_ints(ish, ncs_sm), fnmap);
  // mixdens in mp2getmix.cpp places a packed lower triangle through this map, which needs the
  // larger small-basis index to stay the larger one.
  if (!map_increases(fnmap))
    fatalerr(1, "mks2bmap", "the functions of the small basis do not keep their order in the extended basis");
}

}  // namespace xal
