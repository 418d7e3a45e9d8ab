// Test harness that plays an integral block routine's primitive loop over
// one block: pair data of the bra and ket ranges, the quartet mask and
// density factors, position and pair-number lists, boa_max / doc_max, the
// per-quartet gathers of P - R, k/(2 zeta) and g_u/(2 eta), and the
// coefficient products, then for every primitive pair combination the
// quartet set-up, the recursion data and the engine (general classes) or
// the closed forms (low classes).
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "integrals/engine/blkstab.h"
#include "integrals/engine/blkstate.h"

namespace xaltest {

// One shell: angular code (1 s, 2 p, 3 sp, 4 d, 5 f, 6 g, 7 h), exponents,
// coefficients per contraction (coefs[g][primitive]; an sp shell has the s
// row then the p row), centre; shells with the same id are the same shell.
struct HShell {
  int code = 1;
  std::vector<double> exps;
  std::vector<std::vector<double>> coefs;
  std::array<double, 3> c{};
  int id = 0;
};

struct HPair {
  const HShell* a;
  const HShell* b;
};

enum class HPath { automatic, natural, switched };

struct HBlock {
  std::vector<HPair> bra, ket;  // a diagonal block: ket empty (the bra pairs)
  int route = 1;
  std::string word = "fock";
  HPath path = HPath::automatic;  // general classes: the direction
  std::vector<int> mask;          // per quartet; empty: all computed
  std::vector<double> dens;       // per quartet; empty: all 1
  // The block state to run in (thresholds copied from twelcom's); null: a
  // state of the run's own.
  xal::BlockState* state = nullptr;
};

// Pair numbers of computed-quartet position pos (1-based): bra[pos-1],
// ket[pos-1].
struct HPositions {
  std::vector<int> bra, ket;
};

// General classes: calls fn for each primitive pair combination (ijp, klp)
// with a non-empty list (count, qi5, recef(count, NIJ, NKL), the direction
// used).
// Sets up the class with qrtlims and datlog in the block's state (or one
// of its own over twelcom); thr from twelcom's thresholds.
HPositions run_general_block(
    const HBlock& blk,
    const std::function<void(int ijp, int klp, int count, const int* list, const double* recef,
                             const xal::TwelCase& tc)>& fn);

// Low classes: the contracted buffer. Segmented: (positions, components);
// general contraction: (combinations, positions, components), combination
// u = ((g1 * n2 + g2) * n3 + g3) * n4 + g4 fastest over shell 4.
std::vector<double> run_low_block(const HBlock& blk, HPositions& pos);

}  // namespace xaltest
