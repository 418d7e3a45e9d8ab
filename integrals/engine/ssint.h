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

// First derivatives ("forc") of (ss|ss), one contraction: one pass of the
// general set-up's list, each quartet's [s0|s0], [p0|s0] and [s0|p0] formed
// as the recursion and the transfer form them (route 1 or 2, either
// direction) and summed into the four sections of the derivative batch as
// the derivative digestion sums them (integrals/deriv/digforc.h: D(nbls, 4,
// 4, 4), only its digested regions written).
struct SsforcIn {
  int count = 0;
  bool route1 = false;
  bool ket = false;             // ket built, transferred to the bra
  const int* list = nullptr;    // qi5: position of each quartet (1-based)
  const double* qw6 = nullptr;  // prefactor
  const double* qw7 = nullptr;  // Boys argument
  const double* X = nullptr;    // (count, 3) built side's P - A or Q - C
  const double* Y = nullptr;    // (count, 3) W - P or W - Q
  const double* C = nullptr;    // (count, 3) transfer coefficients
  const double* R = nullptr;    // transfer ratio: route 1 per quartet, route 2 one
  // Doubled exponents of A, B, C: route 1 per quartet, route 2 one each.
  const double *fa = nullptr, *fb = nullptr, *fc = nullptr;
  double* gwork = nullptr;      // 2 count reals: prefactor G_0, G_1
};

// first: the block's first digestion (stores, the unlisted quartets'
// regions cleared; then false), else adds.
void ssforc(const SsforcIn& in, bool& first, int nbls, double* bufq);

}  // namespace xal
