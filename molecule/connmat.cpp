// Connectivity from distances and homonuclear bond lengths.
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "framework/geomutil.h"
#include "molecule/connmat.h"

namespace xal {
namespace {

double dist(const double* xc, int i, int j) {
  const double dx = xc[3 * i] - xc[3 * j], dy = xc[3 * i + 1] - xc[3 * j + 1],
               dz = xc[3 * i + 2] - xc[3 * j + 2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Indices inside are 0-based; ic(i, j) at ic[i + n*j].
void ConnMAT(int n, const int* ian, const double* xc, double fact, int* ic, int& ierr) {
  ierr = -1;
  const std::size_t ld = std::size_t(n > 0 ? n : 0);
  // Reads and writes go through this column-wise accessor, and bond() sets both halves, so the
  // matrix stays symmetric wherever a bond changes.
  auto c = [&](int i, int j) -> int& { return ic[std::size_t(i) + ld * std::size_t(j)]; };
  auto bond = [&](int i, int j, int v) { c(i, j) = c(j, i) = v; };

  // Distance test.
  for (int i = 1; i < n; ++i) {
    // kBond is indexed by atomic number minus one, so this test also keeps the lookup inside the
    // table.
    if (ian[i] < 1 || ian[i] > 92) continue;
    for (int j = 0; j < i; ++j) {
      if (ian[j] < 1 || ian[j] > 92) continue;
      const double r = dist(xc, i, j);
      // The reference is the geometric mean of the two homonuclear lengths: for carbon and
      // hydrogen sqrt(2.93 * 1.42) = 2.04 bohr. The pair is bonded when r < ref / fact, so a
      // smaller fact reaches further. Coincident atoms are bonded without dividing by zero.
      const double ref = std::sqrt(double(kBond[ian[i] - 1]) * double(kBond[ian[j] - 1]));
      if (r == 0.0 || ref / r > fact) bond(i, j, 1);
    }
  }

  // Bonds bridging a straight chain i-k-j seen from j.
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      if (c(i, j) != 1) continue;
      for (int k = j + 1; k < i; ++k) {
        if (c(k, j) != 1 || c(i, k) != 1) continue;
        double theta = 0.0;
        bangle(n, i + 1, j + 1, k + 1, xc, theta, false, nullptr);
        if (theta < 0.002) {
          // The longer of i-j and i-k is dropped, and i-k on a tie. With j, k, i at 0, 2 and 4 on
          // a line, i-j (4) goes and i-k (2) stays.
          if (dist(xc, i, j) <= dist(xc, i, k))
            bond(i, k, 0);
          else
            bond(i, j, 0);
        }
      }
    }

  // Join the fragments into one connected set.
  ierr = 0;
  if (n < 2) {
    ierr = -1;
    return;
  }
  int si = -1, sj = -1;
  for (int i = 1; i < n && si < 0; ++i)
    for (int j = 0; j <= i; ++j)
      if (c(i, j) == 1) {
        si = i;
        sj = j;
        break;
      }
  if (si < 0) {
    // Two atoms without a bond are simply joined; larger sets need at least one bond to start
    // from.
    if (n == 2) {
      bond(0, 1, 1);
      return;
    }
    ierr = -1;
    return;
  }
  // The list is both the connected set and the queue of the search; next is never reset, so each
  // member's neighbours are scanned once.
  std::vector<int> list{si, sj};
  std::vector<char> member(ld, 0);
  member[std::size_t(si)] = member[std::size_t(sj)] = 1;
  std::size_t next = 0;
  while (int(list.size()) < n) {
    while (next < list.size()) {
      const int e = list[next++];
      for (int k = 0; k < n; ++k)
        if (c(e, k) == 1 && !member[std::size_t(k)]) {
          member[std::size_t(k)] = 1;
          list.push_back(k);
        }
    }
    if (int(list.size()) >= n) break;
    // Closest member / non-member pair; the first found at the minimum wins.
    // (Any distance qualifies, so far-apart fragments are joined too.)
    double best = std::numeric_limits<double>::infinity();
    int bs = -1, bo = -1;
    for (const int s : list)
      for (int o = 0; o < n; ++o) {
        if (member[std::size_t(o)]) continue;
        const double r = dist(xc, s, o);
        if (r < best) {
          best = r;
          bs = s;
          bo = o;
        }
      }
    bond(bs, bo, 1);
    // Exact equality works because dist repeats the same calculation. bo must still be a
    // non-member here, so that its other equally close members are bonded too.
    for (const int s : list)
      for (int o = 0; o < n; ++o)
        if (!member[std::size_t(o)] && dist(xc, s, o) == best) bond(s, o, 1);
    member[std::size_t(bo)] = 1;
    list.push_back(bo);
  }
}

}  // namespace xal
