// Closed-form integrals of the low classes: (ss|ss) and one p or sp shell
// with three s shells, the non-s shell in any position, from G_0 and G_1
// (the list form of the Boys function). Adds the primitive integrals of a list from the low-class
// quartet set-up into the block's buffer by position; the first call of a
// block (first set) overwrites and clears first.
//
// Components per quartet: 1 for (ss|ss), x y z for a p shell, s x y z for
// an sp shell (s = prefactor * (c_s/c_p) * G_0). Values are integrals / thr
// (see integrals/engine/twelblk.h). Class data from the block state's qrtclass
// (ICODE, NQ, NGCQ).
#pragma once

#include <array>

namespace xal {

struct BlockState;

struct SsintIn {
  int count = 0;
  const int* list = nullptr;    // qi5: position of each quartet (1-based)
  const double* qw6 = nullptr;  // prefactor
  const double* qw7 = nullptr;  // Boys argument
  const double* qc2 = nullptr;  // X (count, 3)
  const double* qc4 = nullptr;  // V (count, 3)
  double* values = nullptr;     // (count, components)
  double* gwork = nullptr;      // 2 * count reals for G_0, G_1
  double* qw2 = nullptr;        // count reals: s factors of an sp shell
  // sp shell: current primitive of each shell and the s/p coefficient
  // ratio tables; route 1 (pairs, primitives) through the pair maps
  // qi3 (bra) and qi4 (ket) of the positions, route 2 (primitives).
  std::array<int, 4> prim{};
  std::array<const double*, 4> ratio{};
  const int* qi3 = nullptr;
  const int* qi4 = nullptr;
  int nij = 0, nkl = 0;
};

// buffer(position, component), leading dimension npos.
void ssint_s1(BlockState& st, bool& first, int npos, const SsintIn& in, double* buffer);
void ssint_s2(BlockState& st, bool& first, int npos, const SsintIn& in, double* buffer);
// General contraction: buffer(u, position, component) += value *
// coef(u, position), u = 1..ncomb; no sp shells.
void ssfmint(BlockState& st, bool& first, int npos, const SsintIn& in, int ncomb,
             const double* coef, int ncomp, double* buffer);

}  // namespace xal
