// The bend and torsion candidates of a bonded molecule, shared by the two
// force fields. The lists come from neighbour lists and are sorted into
// the order of the full searches: bends as found by the triple loop
// I = 3..n, J = 2..I-1, K = 1..J-1 with its three tests, torsions as found
// by the quadruple loop I > J > K > L with its twelve chains, each entry in
// the direction that loop gives it. Internal to properties/ffld/.
#pragma once
#include <span>
#include <vector>

#include "properties/ffld/ffint.h"

namespace xal::ffld {

// Bend a-b-c, apex b; atoms 0-based.
struct BendCand {
  int a, b, c;
};
std::vector<BendCand> bend_candidates(const Neighbours& nb);

// Torsion a-b-c-d about the bond b-c; atoms 0-based. bond numbers the
// central bond (0..nbonds-1, one number per bonded pair), so that the
// torsions about one bond can be counted.
struct TorsCand {
  int a, b, c, d;
  int bond;
};
std::vector<TorsCand> torsion_candidates(const Neighbours& nb, int& nbonds);

// The list capacities: fatal 2 (bends), 3 (torsions) or 4 (inversions or
// out-of-plane terms) of the "Force Field module".
[[noreturn]] void capacity_stop(int errnum);

// The bend list of both force fields: nbend = 0, then for every bend a-b-c
// (1-based, apex b) in list order add(a, b, c), which appends it; a bend
// beyond maxbend stops before it is stored.
template <class Add>
void each_bend(int n, int maxbend, std::span<const int> iconn, int& nbend, Add add) {
  nbend = 0;
  if (n < 3) return;
  for (const BendCand& t : bend_candidates(neighbours(n, iconn))) {
    if (nbend == maxbend) capacity_stop(2);
    add(t.a + 1, t.b + 1, t.c + 1);
  }
}

}  // namespace xal::ffld
