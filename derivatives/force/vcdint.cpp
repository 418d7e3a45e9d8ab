/*
 * Scatters the blocks that Int1Pair delivers into full matrices, or contracts them with a packed
 * density into a 3 x 3 tensor. Both routines walk the whole square of shell blocks rather than a
 * triangle, since bra and ket are not interchangeable in these integrals. The offsets kept by the
 * walk turn positions inside a block into function numbers.
 */
#include "derivatives/force/vcdint.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "derivatives/force/int1pair.h"
#include "framework/fatal.h"

namespace xal {

namespace {

// Calls visit(a, ga, I0, b, gb, J0) for every pair of shell blocks, I0 and
// J0 the functions before the blocks (0-based offsets).
template <class Visit>
void block_pairs(const int* inx, int ncs, Visit visit) {
  int oa = 0;
  for (int a = 1; a <= ncs; ++a) {
    const int* wa = inx + 12 * (a - 1);
    // Word 4 is the number of contractions less one, so 0 gives one pass; a negative value gives
    // none and leaves the offset where it was.
    for (int ga = 0; ga <= wa[3]; ++ga) {
      int ob = 0;
      for (int b = 1; b <= ncs; ++b) {
        const int* wb = inx + 12 * (b - 1);
        for (int gb = 0; gb <= wb[3]; ++gb) {
          visit(a, ga, oa, b, gb, ob);
          ob += wb[2];
        }
      }
      oa += wa[2];
    }
  }
}

}  // namespace

void vcdint12(int, const int* inx, const double* basdat, const double*, int ncs, int ncf, int type,
              int atom, double* result) {
  const std::size_t nn = std::size_t(ncf) * std::size_t(ncf);
  std::fill_n(result, 3 * nn, 0.0);
  if (type != 1 && type != 2) fatalerr(1, "vcdint12", "integral type must be 1 or 2", type, type);
  const int kind = type == 1 ? 10 : 11;
  const auto w = std::make_unique<Int1PairWork>();
  std::vector<double> g_blk(kInt1PairMax);
  block_pairs(inx, ncs, [&](int a, int ga, int oa, int b, int gb, int ob) {
    if (type == 1 && inx[12 * (a - 1) + 1] != atom) return;
    Int1Pair(*w, a, b, ga, gb, basdat, g_blk.data(), inx, kind, 0, 0);
    const int na = inx[12 * (a - 1) + 2], nb = inx[12 * (b - 1) + 2], blk = na * nb;
    // The block runs fastest over the ket, the result fastest over the bra. With ncf = 10, bra
    // offset 3, ket offset 2 and c = 1 the target is 100 + 20 + 3 = 123.
    for (int c = 0; c < 3; ++c)
      for (int ka = 0; ka < na; ++ka)
        for (int kb = 0; kb < nb; ++kb)
          result[std::size_t(c) * nn + std::size_t(ob + kb) * ncf + std::size_t(oa + ka)] +=
              g_blk[c * blk + ka * nb + kb];
  });
}

void vcdints(int, const int* inx, const double* basdat, const double*, int ncs, int, int,
             const double* D, int atom, double* result) {
  std::fill_n(result, 9, 0.0);
  const auto w = std::make_unique<Int1PairWork>();
  std::vector<double> g_blk(kInt1PairMax);
  block_pairs(inx, ncs, [&](int a, int ga, int oa, int b, int gb, int ob) {
    if (inx[12 * (a - 1) + 1] != atom) return;
    Int1Pair(*w, a, b, ga, gb, basdat, g_blk.data(), inx, 9, 0, 0);
    const int na = inx[12 * (a - 1) + 2], nb = inx[12 * (b - 1) + 2], blk = na * nb;
    for (int ka = 0; ka < na; ++ka)
      for (int kb = 0; kb < nb; ++kb) {
        const int I = oa + ka + 1, J = ob + kb + 1;
        const int hi = std::max(I, J), lo = std::min(I, J);
        const double p = D[std::size_t(hi) * (hi - 1) / 2 + std::size_t(lo) - 1];
        for (int c = 0; c < 3; ++c)
          for (int d = 0; d < 3; ++d)
            result[d * 3 + c] -= p * g_blk[(3 * c + d) * blk + ka * nb + kb];
      }
  });
}

}  // namespace xal
