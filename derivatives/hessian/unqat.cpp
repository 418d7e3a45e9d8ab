/*
 * Groups the atoms into sets equivalent under the symmetry operations and records how each atom
 * reaches the lowest-numbered one of its set. UnqAtLists does this on plain arrays, first finding
 * the unique atoms and then linking the others to them. SetUNQAT supplies its pool storage and
 * image table and publishes the result, so the symmetry values must be set before it runs.
 */
#include "derivatives/hessian/unqat.h"

#include <algorithm>
#include <cstddef>

#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"

namespace xal {

int UnqAtLists(int N, int nsym, const int* images, std::span<int> listunq, std::span<int> listall,
               std::span<int> listsym, std::span<int> listrea) {
  for (int i = 0; i < N; ++i) {
    listunq[i] = listall[i] = i + 1;
    listsym[i] = listrea[i] = 0;
  }
  if (nsym <= 0) {
    for (int i = 0; i < N; ++i) listrea[i] = i + 1;
    return N;
  }
  auto image = [&](int atom, int g) { return images[std::size_t(g - 1) * N + (atom - 1)]; };
  int natunq = 1;
  for (int i = 2; i <= N; ++i) {
    int m = i;
    for (int g = 1; g <= nsym; ++g) m = std::min(m, image(i, g));
    // An atom's lowest image is itself, then larger than every entry so far, or a lower atom
    // already listed. With atoms 2 and 3 exchanged, atom 3 gives m = 2 and adds nothing.
    if (m > listunq[natunq - 1]) listunq[natunq++] = m;
  }
  std::fill(listall.begin(), listall.begin() + N, 0);
  for (int k = 1; k <= natunq; ++k) {
    const int a = listunq[k - 1];
    listall[a - 1] = a;
    listrea[a - 1] = k;
  }
  for (int a = 1; a <= N; ++a) {
    if (listall[a - 1] != 0) continue;
    for (int g = 1; g <= nsym; ++g) {
      const int t = image(a, g);
      // Images of unique atoms handled earlier in this loop hold negative entries, so only a
      // positive one is a valid target.
      if (listall[t - 1] > 0) {
        listall[a - 1] = -t;
        listsym[a - 1] = g;
        break;
      }
    }
  }
  return natunq;
}

void SetUNQAT(int N) {
  int at[4];
  std::span<int> lists[4];
  for (int k = 0; k < 4; ++k) {
    getmem4(N, at[k]);
    lists[k] = pool_start_ints(at[k], N);
  }
  const int nsym = getivalf(key::nsym);
  const int* images = nsym > 0 ? pool_ints(getivalf(key::SymNuPr1), PoolWord(N) * nsym).data() : nullptr;
  const int natunq = UnqAtLists(N, nsym, images, lists[0], lists[1], lists[2], lists[3]);
  setival(key::natunq, natunq);
  setival(key::listunq, at[0]);
  setival(key::listall, at[1]);
  setival(key::listsym, at[2]);
  setival(key::listrea, at[3]);
}

}  // namespace xal
