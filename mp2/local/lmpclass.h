// The classes of the pairs of localized orbitals, from the pair energy
// estimate e = 0.625 w(i)^3 w(j)^3 / R^6 of their centroids and spreads,
// and the tables by pair that the later steps use.
//
// Orbitals are the correlated ones, numbered 1..n; pair (i, j), i >= j,
// has the number p = i(i-1)/2 + j. Tables of two orbitals are n x n by
// columns: (i, j) at (i-1) + (j-1) n.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace xal {

struct LmpPairs {
  int n = 0;                          // correlated orbitals
  std::vector<int> pclass;            // by p: -1 neglected, 0 weak, s > 0 strong number
  std::vector<int> ilist, jlist;      // strong pairs in p order, then the weak ones (1-based)
  std::vector<int> pindex;            // n x n: the pair number p of (i, j) and (j, i)
  std::vector<std::int8_t> notstrong; // n x n: 0 strong, -1 otherwise
  int maxj = 0;                       // most strong partners of one orbital (itself included)
  int nstrong = 0, nweak = 0, nneg = 0;
  int nnd = 0;                        // nstrong - n
  double eneg = 0.0;                  // minus the summed estimate below the cut
  int listed() const { return int(ilist.size()); }
};

// The estimate of one pair from the centroids and spreads (i != j).
double lmp_pair_estimate(double wi, double wj, double r2);

// Classes the pairs: strong e >= tauw, weak taun <= e < tauw, else
// neglected (diagonal pairs: e = 1000). Eneg sums the pairs left out:
// the neglected ones and, without weak pairs, the weak ones (below the cut,
// taun with weak pairs, else tauw, and not strong: with taun above tauw
// there are no weak pairs and every pair below tauw is neglected). x, y, z, rr: centroids and second moments of the n
// correlated orbitals; `first` is the orbital number of the first (for the
// messages). Writes "r2x", "r2y", "r2z", "Rijx", "Rijy", "Rijz" and
// "Rijinv" to tape 4 and prints the counts on unit 6. A second moment
// below the squared centroid distance stops naming the orbital.
LmpPairs lmpclass(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                  std::span<const double> rr, int first, double taun, double tauw, bool weak, int prin);

// The pair tables at print levels 2 and 3 (unit 6).
void lmpprint(const LmpPairs& p, int prin);

}  // namespace xal
